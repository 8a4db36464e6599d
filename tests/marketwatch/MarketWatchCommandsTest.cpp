// The market watch's commands: the CSV export with its headings, the context menu's offers,
// portfolios from rows, the order fields of the current row, the descriptor hook, and the
// rows and layout a log-off save hands on.
#include "core/ORDER_INIT_DATA.h"
#include "marketwatch/CMarketWatch.h"
#include "marketwatch/MarketWatchPeers.h"
#include "marketwatch/CMwPriceRules.h"
#include "support/FakeServices.h"
#include "controls/CGridCtrl.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzMessageBox.h"
#include "platform/KzPrinterDefaults.h"
#include "session/CAppSession.h"
#include "shell/UtilityUi.h"

#include "MarketWatchFixture.h"

#include "marketwatch/CMwImportFile.h"
#include "core/ByteReader.h"
#include "core/ByteWriter.h"
#include "settings/AppSettingsFields.h"
#include "settings/KzPaths.h"
#include "WatchSession.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QDropEvent>
#include <QTest>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <tuple>

using namespace kztest;
using namespace mw;

namespace {

// The descriptor band: records what it was asked to show and how often to hide.
class RecordedDescriptors final : public kz::SecurityDescriptors {
public:
    bool Show(QWidget*, const QRect& band, u32 token, int market) override
    {
        shown.push_back({token, market});
        bands.push_back(band);
        return true;
    }
    void Hide() override { ++hidden; }
    std::vector<std::pair<u32, int>> shown;
    std::vector<QRect> bands;
    int hidden = 0;

private:
    kz::Installed<kz::SecurityDescriptors> m_Installed{this};
};

// The security list as "Create Portfolio" reaches it: the entries are read during the send (the
// block stays the sender's).
class PortfolioReceiver : public KzWindow {
public:
    struct Entry {
        i32 token;
        std::string letter, symbol, series;
        i32 settlementDate;
    };
    std::vector<Entry> got;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_SECURITY_LIST_PORTFOLIO)
            return KzWindow::WindowProc(message, wParam, lParam);
        HGLOBAL block = reinterpret_cast<HGLOBAL>(lParam);
        const auto* bytes = static_cast<const uint8_t*>(kz::GlobalLock(block));
        const std::size_t count = std::min<std::size_t>(wParam, kz::GlobalSize(block) / CMarketWatch::kPortfolioEntrySize);
        for (std::size_t i = 0; bytes && i < count; ++i) {
            const uint8_t* at = bytes + CMarketWatch::kPortfolioEntrySize * i;
            const auto text = [at](std::size_t off, std::size_t width) {
                const char* c = reinterpret_cast<const char*>(at + off);
                return std::string(c, strnlen(c, width));
            };
            hostmsg::ByteReader in(at, CMarketWatch::kPortfolioEntrySize);
            got.push_back({in.I32(0), text(4, 2), text(13, 11), text(24, 4), in.I32(28)});
        }
        kz::GlobalUnlock(block);
        return 1;
    }
};

class MarketWatchCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kztest::StartWatchSession();
        m_old = GetKovaPlusDB();
        SetKovaPlusDB(&m_db);
        m_db.Add(11, "EQUITY", "ALPHA", "EQ");
        m_db.Add(12, "EQUITY", "BETA", "EQ");
        m_db.Add(13, "EQUITY", "GAMMA", "BE");
        gApp.RegisterWindow(WindowType::MktWatchThrdHndlr, &m_handler);
        m_blocks = kz::LiveBlockCount();
    }
    void TearDown() override
    {
        m_watch.reset();
        PumpAll();
        gApp.RemoveRegisteredWindow(WindowType::MktWatchThrdHndlr, &m_handler);
        SetKovaPlusDB(m_old);
        CMarketWatch::SetRowsLoaded(false);
        EXPECT_EQ(kz::LiveBlockCount(), m_blocks);
    }
    CMarketWatch& Open()
    {
        m_watch = std::make_unique<CMarketWatch>();
        m_watch->CreateEndpoint();
        m_watch->resize(900, 400);
        CMarketWatch::SetRowsLoaded(true);
        return *m_watch;
    }
    void Add(int row, const char* symbol, const char* series, int type = 1)
    {
        MWSECURITYKEY k;
        std::strncpy(k.instrument, "EQUITY", sizeof k.instrument - 1);
        std::strncpy(k.symbol, symbol, sizeof k.symbol - 1);
        std::strncpy(k.series, series, sizeof k.series - 1);
        ASSERT_EQ(m_watch->AddSecurity(k, row, type, 0, 0, 1, 0), 0);
        PumpAll();
    }
    static QStringList Actions(QMenu* menu)
    {
        QStringList out;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator())
                continue;
            out << a->text();
            if (a->menu())
                for (const QString& sub : Actions(a->menu()))
                    out << a->text() + QStringLiteral(" > ") + sub;
        }
        return out;
    }

    CKovaPlusDB* m_old = nullptr;
    MarketWatchDb m_db;
    WatchRecorder m_handler;
    kz::MessageBoxRecorder m_boxes;
    long long m_blocks = 0;
    std::unique_ptr<CMarketWatch> m_watch;
};

TEST_F(MarketWatchCommandsTest, ExportWritesTheExportHeadingsAndQuotesAsTheGridDoes)
{
    CMarketWatch& w = Open();
    Add(0, "ALPHA", "EQ");
    w.GetGrid()->SetCellText(0, col::UpdateIndicator, QStringLiteral("say \"hi\", then"), 0);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("watch.csv"));
    AnsweredFileDialogs files(path);
    w.GetGrid()->SelectRange(0, 0, 0, kColumns - 1);
    EXPECT_EQ(w.OnMenuCommand(CMarketWatch::kCmdExportFull + 1), 1);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_GE(lines.size(), 2);
    SCOPED_TRACE(lines[1].toStdString());
    EXPECT_EQ(lines[0], QByteArray("Market Type,Instrument Name,Symbol,Series,Settlement Date,Update Indicator,Buy Volume,"
                                   "Buy Price,Sell Price,Sell Volume,Last Traded Price,Traded Quantity,Last Trade More Or "
                                   "Less Indicator,Percentage Change From Prev Close,Price Change in Rupees,High Price,"
                                   "Low Price"));
    EXPECT_EQ(lines[1], QByteArray("N,EQUITY,ALPHA,EQ,,\"say \"\"hi\"\", then\",0,0.00,0.00,0,0.00,0, ,0.00,0.00,0.00,0.00"));
    // The screen keeps its own headings.
    EXPECT_EQ(w.GetGrid()->GetColumnHeading(col::BuyVol), QStringLiteral("Buy Vol"));

    QString heading;
    EXPECT_EQ(CMarketWatch::GetExportHeading(17, heading), 1);
    EXPECT_EQ(CMarketWatch::GetExportHeading(18, heading), 0);
}

TEST_F(MarketWatchCommandsTest, TheMenuOffersWhatTheRowAndThePaneListAllow)
{
    CMarketWatch& w = Open();
    Add(0, "ALPHA", "EQ");
    w.SetMenuRow(0);
    std::unique_ptr<QMenu> menu(w.BuildContextMenu());
    QStringList items = Actions(menu.get());
    EXPECT_FALSE(items.contains(QStringLiteral("&Copy"))); // no selection
    EXPECT_FALSE(items.contains(QStringLiteral("&Export > &Selected")));
    EXPECT_TRUE(items.contains(QStringLiteral("&View Details for N EQUITY ALPHA EQ ")));
    EXPECT_TRUE(items.contains(QStringLiteral("Transa&ct on N EQUITY ALPHA EQ  > Ou&tstanding Orders")));
    EXPECT_FALSE(items.contains(QStringLiteral("Transa&ct on N EQUITY ALPHA EQ  > MB&O")));
    EXPECT_TRUE(items.contains(QStringLiteral("&New Market Watch")));
    // One open pane: nothing to close, and the only window's own pane is not offered for deletion.
    EXPECT_FALSE(items.filter(QStringLiteral("C&lose Market Watch")).size());
    EXPECT_FALSE(items.filter(QStringLiteral("&Delete Market Watch")).size());

    // Five panes: no new one; two or more open: Close lists them.
    for (int i = 0; i < 4; ++i)
        ShellUtility().OpenPane(QString(), 20);
    w.GetGrid()->SelectRange(0, 0, 0, 3);
    w.SetMenuRow(5); // an empty row: no row commands
    menu.reset(w.BuildContextMenu());
    items = Actions(menu.get());
    EXPECT_FALSE(items.contains(QStringLiteral("&New Market Watch")));
    EXPECT_TRUE(items.contains(QStringLiteral("&Copy")));
    EXPECT_TRUE(items.contains(QStringLiteral("&Export > &Selected")));
    EXPECT_EQ(items.filter(QStringLiteral("&View Details")).size(), 0);
    EXPECT_EQ(items.filter(QStringLiteral("C&lose Market Watch > ")).size(), 5);
}

TEST_F(MarketWatchCommandsTest, PortfoliosTakeTheSelectedSecuritiesAndRefuseAnEmptySelection)
{
    CMarketWatch& w = Open();
    Add(0, "ALPHA", "EQ");
    Add(1, "BETA", "EQ", 4); // an auction row never goes into a portfolio
    Add(2, "GAMMA", "BE");
    // No security list and no main frame to open one: the entries are dropped.
    w.GetGrid()->SelectRange(0, 0, 2, 3);
    EXPECT_EQ(w.CreatePortfolio(), 0);

    PortfolioReceiver list;
    list.CreateEndpoint();
    gApp.RegisterWindow(WindowType::SecurityList, &list);
    const long long blocks = kz::LiveBlockCount();
    EXPECT_EQ(w.OnMenuCommand(CMarketWatch::kCmdPortfolioFull), 1);
    ASSERT_EQ(list.got.size(), 2u);
    EXPECT_EQ(list.got[0].token, 11);
    EXPECT_EQ(list.got[0].letter, "N");
    EXPECT_EQ(list.got[0].settlementDate, -1);
    EXPECT_EQ(list.got[1].symbol, "GAMMA");
    EXPECT_EQ(list.got[1].series, "BE");
    EXPECT_EQ(kz::LiveBlockCount(), blocks) << "the sender frees the entries after the send";
    EXPECT_EQ(w.GetGrid()->GetSelStartRow(), -1); // Full clears the selection afterwards
    EXPECT_TRUE(m_boxes.texts().empty());

    list.got.clear();
    w.GetGrid()->SelectRange(5, 0, 7, 3);
    EXPECT_EQ(w.OnMenuCommand(CMarketWatch::kCmdPortfolioFull + 1), 1);
    EXPECT_TRUE(list.got.empty());
    gApp.RemoveRegisteredWindow(WindowType::SecurityList, &list);
    ASSERT_EQ(m_boxes.texts().size(), 1u);
    EXPECT_EQ(m_boxes.texts()[0], QString::fromLatin1(CMarketWatch::kNoPortfolioRowsText));
}

TEST_F(MarketWatchCommandsTest, BuyTakesTheSellSideAndSellTheBuySide)
{
    CMarketWatch& w = Open();
    Add(0, "ALPHA", "EQ");
    CGridCtrl& g = *w.GetGrid();
    g.SetCellText(0, col::BuyVol, QStringLiteral("150"), 0);
    g.SetCellText(0, col::BuyPrice, QStringLiteral("2.01"), 0);
    g.SetCellText(0, col::SellPrice, QStringLiteral("2.03"), 0);
    g.SetCellText(0, col::SellVol, QStringLiteral("75"), 0);
    g.SetCurrentRow(0, 1);
    MWORDERFIELDS buy, sell;
    ASSERT_TRUE(w.GetOrderFields(1, buy));
    ASSERT_TRUE(w.GetOrderFields(2, sell));
    EXPECT_EQ(buy.quantity, QStringLiteral("75"));
    EXPECT_EQ(buy.price, QStringLiteral("2.03"));
    EXPECT_EQ(sell.quantity, QStringLiteral("150"));
    EXPECT_EQ(sell.price, QStringLiteral("2.01"));
    EXPECT_TRUE(buy.security);
    EXPECT_EQ(buy.symbol, QStringLiteral("ALPHA"));
    EXPECT_EQ(buy.marketTypeLetter, QStringLiteral("N"));
    // The record the order commands get: the side's quantity and price and the row's security,
    // marked as coming from a market watch; side and mode stay as the command set them.
    for (const i16 side : {i16(1), i16(2)}) {
        ORDER_INIT_DATA record{};
        record.nSide = side;
        record.nMode = 5;
        ASSERT_TRUE(w.GetOrderRecord(&record));
        EXPECT_STREQ(record.szQuantity, side == 1 ? "75" : "150");
        EXPECT_STREQ(record.szPrice, side == 1 ? "2.03" : "2.01");
        EXPECT_STREQ(record.szBook, "N");
        EXPECT_STREQ(record.szInstrument, "EQUITY");
        EXPECT_STREQ(record.szSymbol, "ALPHA");
        EXPECT_STREQ(record.szSeries, "EQ");
        EXPECT_EQ(record.nSide, side);
        EXPECT_EQ(record.nMode, 5);
        EXPECT_EQ(record.nSource, 1);
    }
    // The row of a token, wherever it stands: the current row first, then from the top.
    Add(3, "BETA", "EQ");
    g.SetCellText(3, col::BuyVol, QStringLiteral("9"), 0);
    g.SetCellText(3, col::BuyPrice, QStringLiteral("5.10"), 0);
    for (const auto& [token, side, quantity, price] :
         {std::tuple{11u, i16(1), "75", "2.03"}, std::tuple{12u, i16(2), "9", "5.10"}}) {
        ORDER_INIT_DATA record{};
        record.nSide = side;
        ASSERT_TRUE(w.FillRecordFromRow(record, token));
        EXPECT_STREQ(record.szQuantity, quantity);
        EXPECT_STREQ(record.szPrice, price);
    }
    ORDER_INIT_DATA untouched{};
    std::strcpy(untouched.szPrice, "ORD PRICE");
    EXPECT_FALSE(w.FillRecordFromRow(untouched, 99));
    EXPECT_STREQ(untouched.szPrice, "ORD PRICE");
    g.SetCurrentRow(0, 1);

    // A spread row names no security.
    g.SetCellText(0, col::Mkt, QString(CMwPriceRules::MarketTypeLetter(5)), 0);
    ORDER_INIT_DATA spread{};
    std::strcpy(spread.szSymbol, "OLD");
    ASSERT_TRUE(w.GetOrderRecord(&spread));
    EXPECT_STREQ(spread.szSymbol, "");
    EXPECT_STREQ(spread.szBook, "");
    EXPECT_STREQ(spread.szPrice, "2.03");
}

// An order record that names its security (as the outstanding orders window's new order does)
// takes the quantity and price of that security's row, wherever the current row is; a security
// in no row, an unknown one or the placeholders leave the record as it was.
TEST_F(MarketWatchCommandsTest, ARecordNamingASecurityTakesTheQuantityAndPriceOfItsRow)
{
    CMarketWatch& w = Open();
    Add(0, "ALPHA", "EQ");
    Add(4, "BETA", "EQ");
    CGridCtrl& g = *w.GetGrid();
    g.SetCellText(0, col::SellVol, QStringLiteral("75"), 0);
    g.SetCellText(0, col::SellPrice, QStringLiteral("2.03"), 0);
    g.SetCellText(4, col::BuyVol, QStringLiteral("40"), 0);
    g.SetCellText(4, col::BuyPrice, QStringLiteral("7.05"), 0);
    g.SetCellText(4, col::SellPrice, QStringLiteral("7.10"), 0);
    g.SetCellText(4, col::SellVol, QStringLiteral("25"), 0);
    g.SetCurrentRow(0, 1);
    struct Case {
        const char* symbol;
        const char* series;
        i16 side;
        bool filled;
        const char* quantity;
        const char* price;
    } cases[] = {
        {"BETA", "EQ", 1, true, "25", "7.10"},
        {"BETA", "EQ", 2, true, "40", "7.05"},
        {"ALPHA", "EQ", 1, true, "75", "2.03"},
        {"GAMMA", "BE", 1, false, "ORD QTY", "ORD PRICE"},  // known, in no row
        {"DELTA", "EQ", 2, false, "ORD QTY", "ORD PRICE"},  // not in the database
        {"BETA", "BE", 1, false, "ORD QTY", "ORD PRICE"},   // another series
        {"SYMBOL", "SE", 1, false, "ORD QTY", "ORD PRICE"}, // the placeholders
        {"", "", 1, false, "ORD QTY", "ORD PRICE"},
    };
    for (const Case& c : cases) {
        ORDER_INIT_DATA record{};
        record.nSide = c.side;
        record.nMode = 5;
        std::strcpy(record.szInstrument, "EQUITY");
        std::strcpy(record.szSymbol, c.symbol);
        std::strcpy(record.szSeries, c.series);
        std::strcpy(record.szQuantity, "ORD QTY");
        std::strcpy(record.szPrice, "ORD PRICE");
        EXPECT_EQ(w.FillRecordFromRow(record), c.filled) << c.symbol << " " << c.side;
        EXPECT_STREQ(record.szQuantity, c.quantity) << c.symbol << " " << c.side;
        EXPECT_STREQ(record.szPrice, c.price) << c.symbol << " " << c.side;
        EXPECT_STREQ(record.szSymbol, c.symbol);
        EXPECT_STREQ(record.szSeries, c.series);
    }
    EXPECT_EQ(g.GetCurrentRow(), 0);
}

TEST_F(MarketWatchCommandsTest, ViewDetailsAsksTheDescriptorForTheRowsTokenOnly)
{
    CMarketWatch& w = Open();
    Add(2, "BETA", "EQ");
    {
        RecordedDescriptors descriptors;
        EXPECT_EQ(w.ShowDescriptor(0), 0); // an empty row
        EXPECT_EQ(w.ShowDescriptor(2), 1);
        ASSERT_EQ(descriptors.shown.size(), 1u);
        EXPECT_EQ(descriptors.shown[0], (std::pair<u32, int>{12u, 0}));
        EXPECT_EQ(descriptors.bands[0].height(), 65);
        EXPECT_EQ(w.GetGrid()->GetCurrentRow(), 2);
    }
    // Without the descriptor band there is nothing to show.
    EXPECT_EQ(w.ShowDescriptor(2), 0);
}

TEST_F(MarketWatchCommandsTest, ANewMarketWatchBeyondFivePanesIsRefused)
{
    CMarketWatch& w = Open();
    for (int i = 0; i < 4; ++i)
        ShellUtility().OpenPane(QString(), 20);
    EXPECT_EQ(w.OnMenuCommand(CMarketWatch::kCmdNewWatch), 1);
    ASSERT_EQ(m_boxes.texts().size(), 1u);
    EXPECT_EQ(m_boxes.texts()[0], QString::fromLatin1(CMarketWatch::kMaxPanesText));
}

} // namespace

namespace {

class MarketWatchImportTest : public MarketWatchCommandsTest {
protected:
    void SetUp() override
    {
        MarketWatchCommandsTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(kz::Paths::setDriveRoot(u'Q', m_dir.filePath(QStringLiteral("drive"))));
        SetRecordField(gApp.m_Config[0].m_ConnectionSettings.LogDrive, QStringLiteral("Q"));
        QDir().mkpath(QFileInfo(CMarketWatch::ImportLogPath()).path());
    }
    QString File(const QByteArray& text)
    {
        const QString path = m_dir.filePath(QStringLiteral("import%1.csv").arg(++m_files));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return path;
    }
    QTemporaryDir m_dir;
    int m_files = 0;
};

TEST_F(MarketWatchImportTest, RecordsFillRowsAndUnknownSecuritiesGoToTheLog)
{
    CMarketWatch& w = Open();
    w.GetGrid()->SetCurrentRow(2, 1);
    const QString path = File("Mkt,Instrument,Symbol,Series,Settlement Date,Update Indicator\n"
                              "N,EQUITY,ALPHA,EQ,,?\n"
                              "N,EQUITY,NOSUCH,EQ,,?\n"
                              ",,,,,\n"
                              "N,EQUITY,GAMMA,BE,,?\n"
                              "N,EQUITY,FARTOOLONGSYMBOL,EQ,,?\n");
    AnsweredFileDialogs files(path);
    EXPECT_EQ(w.OnMenuCommand(CMarketWatch::kCmdImport), 1);
    EXPECT_EQ(w.GetRowToken(2), 11u);
    EXPECT_EQ(w.GetRowToken(3), 0u); // not known: an empty row
    EXPECT_EQ(w.GetRowToken(4), 0u); // a blank line takes a row
    EXPECT_EQ(w.GetRowToken(5), 13u);
    EXPECT_EQ(w.GetRowToken(6), 0u);
    EXPECT_TRUE(m_boxes.texts().empty());
    QFile log(CMarketWatch::ImportLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray bytes = log.readAll();
    const QByteArray tail("\nSecurity does not exist.(Check if insufficient data to Import )\n");
    // Two records of fixed width: the unknown symbol and the one too long for the key.
    ASSERT_EQ(bytes.size(), 2 * (7 + 2 + 11 + 2 + 3 + 2 + 10 + 2 + 3 + 2 + 4 + 2 + tail.size()));
    EXPECT_EQ(bytes.left(7), QByteArray("EQUITY\0", 7));
    EXPECT_EQ(bytes.mid(9, 6), QByteArray("NOSUCH"));
    EXPECT_EQ(bytes.mid(9 + 11 + 2 + 3 + 2, 4), QByteArray("NULL"));
    EXPECT_TRUE(bytes.contains(tail));
}

TEST_F(MarketWatchImportTest, FilesThatCannotBeImportedAreRefusedWithTheirMessage)
{
    CMarketWatch& w = Open();
    const struct {
        const char* name;
        QByteArray text;
        const char* message;
    } cases[] = {
        {"headings only", "Mkt,Instrument,Symbol,Series\n", "Import File does not contain any records."},
        {"the window's own export", "Market Type,Instrument Name,Symbol,Series\nN,EQUITY,ALPHA,EQ\n",
         "Insufficient fields. Cannot Import Market Watch"},
        {"Symbol last, with the line end", "Mkt,Instrument,Symbol\nN,EQUITY,ALPHA\n",
         "Insufficient fields. Cannot Import Market Watch"},
        {"only blank records", "Mkt,Instrument,Symbol,Series\n,,,\n\n", "Import File does not contain any records."},
    };
    for (const auto& c : cases) {
        m_boxes.clear();
        EXPECT_EQ(w.ImportFile(File(c.text)), 0) << c.name;
        ASSERT_EQ(m_boxes.boxes().size(), 1u) << c.name;
        EXPECT_EQ(m_boxes.boxes()[0].text, QString::fromLatin1(c.message)) << c.name;
        EXPECT_EQ(m_boxes.boxes()[0].caption, QStringLiteral("Import")) << c.name;
    }
    m_boxes.clear();
    EXPECT_EQ(w.ImportFile(m_dir.filePath(QStringLiteral("missing.csv"))), 0);
    ASSERT_EQ(m_boxes.texts().size(), 1u);
    EXPECT_EQ(m_boxes.texts()[0], QStringLiteral("Error Opening File. Cannot Import"));
    EXPECT_EQ(w.GetRowToken(0), 0u);
}

TEST_F(MarketWatchImportTest, AtMostFiveHundredRecordsAreRead)
{
    QByteArray text = "Mkt,Instrument,Symbol,Series,x\n";
    for (int i = 0; i < 600; ++i)
        text += "N,EQUITY,ALPHA,EQ,\n";
    const CMwImportFile::Parsed p = CMwImportFile::Parse(text);
    EXPECT_EQ(p.records.size(), 500u);
    EXPECT_EQ(CMwImportFile::CountImportHeaders(QStringList{"Mkt", "Mkt", "Mkt"}), 3);
}

} // namespace

namespace {

// The index broadcast only hides the descriptor band of a row whose underlying is one of its
// indexes; every whole record counts, the first fifteen too, and a count beyond the bytes is not
// read.
TEST_F(MarketWatchCommandsTest, AnIndexBroadcastHidesTheDescriptorOfItsUnderlyingsRow)
{
    m_db.indexTokens = {{"Kesta 50", 26000}, {"Bank Index", 26009}};
    m_db.securities[11].asset_token = 26009;
    CMarketWatch& w = Open();
    Add(0, "ALPHA", "EQ");
    RecordedDescriptors descriptors;
    const int& hidden = descriptors.hidden;
    ASSERT_EQ(w.ShowDescriptor(0), 1);

    std::vector<std::pair<std::string, int32_t>> records;
    for (int i = 0; i < 14; ++i)
        records.push_back({"Other " + std::to_string(i), 100});
    records.push_back({"Kesta 50", 1});
    testhost::Bytes m = testhost::MarketWatchFeed::IndexValues(records);
    EXPECT_EQ(w.OnIndexData(m.data(), m.size()), 15);
    EXPECT_EQ(hidden, 0);
    EXPECT_EQ(w.DescriptorRow(), 0);

    // More than fifteen records: only those from the sixteenth on count, so the underlying's
    // index among the first fifteen changes nothing.
    records.insert(records.begin(), {"Bank Index", 2});
    m = testhost::MarketWatchFeed::IndexValues(records);
    EXPECT_EQ(w.OnIndexData(m.data(), m.size()), 1);
    EXPECT_EQ(hidden, 0);
    records.push_back({"Bank Index", 3});
    m = testhost::MarketWatchFeed::IndexValues(records);
    // A count that claims more records than arrived reads only the whole ones.
    hostmsg::ByteWriter(m).I16(38, 40);
    EXPECT_EQ(w.OnIndexData(m.data(), m.size()), 2);
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(w.DescriptorRow(), -1);
    EXPECT_EQ(w.OnIndexData(m.data(), 39), 0);
}

// A price change of a row that the shown descriptor band covers takes the band away; the band's
// own row and a row far from it leave it standing.
TEST_F(MarketWatchCommandsTest, APriceChangeUnderTheDescriptorHidesIt)
{
    CMarketWatch& w = Open();
    Add(0, "ALPHA", "EQ");
    Add(1, "BETA", "EQ");
    Add(20, "GAMMA", "BE");
    w.show();
    QApplication::processEvents();
    RecordedDescriptors descriptors;
    struct Case {
        const char* name;
        i32 token;
        bool hides;
    } cases[] = {{"the band's own row", 11, false}, {"a row far below", 13, false}, {"the row under the band", 12, true}};
    ASSERT_EQ(w.ShowDescriptor(0), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = descriptors.hidden;
        mw::MWSNAPSHOT s;
        s.token = c.token;
        s.marketType = 1;
        s.buyPrice = 10100;
        s.sellPrice = 10200;
        s.buyVolume = s.sellVolume = 5;
        s.lastTradedPrice = 10150;
        w.ApplySnapshot(s, 0);
        EXPECT_EQ(descriptors.hidden - before, c.hides ? 1 : 0);
        EXPECT_EQ(w.DescriptorRow(), c.hides ? -1 : 0);
    }
}

} // namespace

namespace {

// A primary inquiry window as the market watch sees one: a window of kind 9 that may be shown.
class InquiryStandIn final : public QWidget, public KzWindow {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_INQUIRY_READY)
            ++ready;
        return KzWindow::WindowProc(message, wParam, lParam);
    }
    int ready = 0;
};

struct DoubleClickCase {
    const char* what;
    bool inquiryShown;
    bool sheetOpen;
    int inquiryReady;   // WM_INQUIRY_READY the inquiry window got
    bool orderStarted;  // a record went to the order initiator (for the sheet)
    bool detailsShown;  // "View Details" opened the band
};

} // namespace

// A left double click on a row hands the row to a shown primary inquiry window, else to the open
// offline order sheet (source 2, mode 10, the row's security); with neither, its details show.
TEST_F(MarketWatchCommandsTest, ADoubleClickPassesTheRowOnElseShowsItsDetails)
{
    const DoubleClickCase cases[] = {
        {"neither", false, false, 0, false, true},
        {"offline sheet open", false, true, 0, true, false},
        {"inquiry shown", true, true, 1, false, false},
        {"inquiry registered but hidden", false, false, 0, false, true},
    };
    for (const DoubleClickCase& c : cases) {
        SCOPED_TRACE(c.what);
        CMarketWatch& w = Open();
        w.show();
        Add(0, "ALPHA", "EQ");
        Add(3, "BETA", "EQ");
        w.GetGrid()->SetCellText(3, col::SellPrice, QStringLiteral("4.10"), 0);
        InquiryStandIn inquiry;
        inquiry.CreateEndpoint();
        gApp.RegisterWindow(WindowType::ComInquiryWnd, &inquiry);
        if (c.inquiryShown)
            inquiry.show();
        RecordingWindow sheet("sheet");
        if (c.sheetOpen)
            ASSERT_TRUE(gApp.ClaimSingleInstance(SingleInstanceSlot::OfflineOrderEntry, &sheet));
        RecordedOrders orders;
        RecordedDescriptors descriptors;

        const QRect cell = w.GetGrid()->GetVisibleCellRect(3, col::Symbol, 0);
        ASSERT_TRUE(cell.isValid());
        QTest::mouseDClick(w.GetGrid()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        PumpAll();

        EXPECT_EQ(w.GetGrid()->GetCurrentRow(), 3);
        EXPECT_EQ(inquiry.ready, c.inquiryReady);
        ASSERT_EQ(orders.started.size(), c.orderStarted ? 1u : 0u);
        if (c.orderStarted) {
            EXPECT_EQ(orders.started[0].nSource, 2);
            EXPECT_EQ(orders.started[0].nMode, 10);
            EXPECT_EQ(orders.started[0].nSide, 1);
            EXPECT_STREQ(orders.started[0].szSymbol, "BETA");
            EXPECT_STREQ(orders.started[0].szPrice, "4.10");
        }
        EXPECT_EQ(descriptors.shown.size(), c.detailsShown ? 1u : 0u);
        // WM_MW_OFFLINE_ORDER takes the same way and says whether a window took the row.
        EXPECT_EQ(w.SendMessage(WM_MW_OFFLINE_ORDER, 0, 0), c.inquiryShown || c.sheetOpen ? 1 : 0);

        gApp.ReleaseSingleInstance(SingleInstanceSlot::OfflineOrderEntry, &sheet);
        gApp.RemoveRegisteredWindow(WindowType::ComInquiryWnd, &inquiry);
        m_watch.reset();
        PumpAll();
    }
}

namespace {

QByteArray Entries(std::initializer_list<std::pair<i32, i16>> rows)
{
    QByteArray bytes(qsizetype(6 * rows.size()), '\0');
    std::size_t at = 0;
    for (const auto& [token, type] : rows) {
        hostmsg::ByteWriter(reinterpret_cast<uint8_t*>(bytes.data()), std::size_t(bytes.size())).I32(at, token).I16(at + 4, type);
        at += 6;
    }
    return bytes;
}

} // namespace

// What a drop carries is the dragging window's word: only whole entries of a known market type
// count, and never more than a watch has rows.
TEST_F(MarketWatchCommandsTest, DroppedRowsAreReadOnlyAsFarAsTheyGo)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        std::size_t expected;
    };
    QByteArray many;
    for (int i = 0; i < 600; ++i)
        many += Entries({{11, 0}});
    const Case cases[] = {
        {"two rows", Entries({{11, 0}, {12, 2}}), 2},
        {"a partial entry after a whole one", Entries({{11, 0}}) + QByteArray("\x0c\x00\x00", 3), 1},
        {"an unknown market type", Entries({{11, 7}, {12, -1}, {13, 1}}), 1},
        {"empty", QByteArray(), 0},
        {"more rows than a watch holds", many, std::size_t(kMaxRowPosition)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QMimeData data;
        data.setData(QLatin1String(CMarketWatch::kSecurityRowsMimeType), c.bytes);
        EXPECT_EQ(CMarketWatch::DroppedSecurityItems(&data).size(), c.expected);
    }
    QMimeData text;
    text.setText(QStringLiteral("39"));
    EXPECT_TRUE(CMarketWatch::DroppedSecurityItems(&text).empty()) << "the kind alone carries no rows";
}

// A drop of security rows on the grid's viewport, as Qt delivers it: the rows land from the row
// under the cursor on, after the drop; data of another kind is refused.
TEST_F(MarketWatchCommandsTest, SecurityRowsDroppedOnTheGridLandFromTheRowUnderTheCursor)
{
    CMarketWatch& w = Open();
    w.show();
    QWidget* viewport = w.GetGrid()->viewport();
    const QPoint at = w.GetGrid()->GetVisibleCellRect(4, col::Symbol, 0).center();
    const auto drop = [&](QMimeData& data) {
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &enter);
        QDropEvent dropped(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &dropped);
        QCoreApplication::processEvents();
        PumpAll();
        return enter.isAccepted() && dropped.isAccepted();
    };
    QMimeData rows;
    rows.setText(QStringLiteral("39"));
    rows.setData(QLatin1String(CMarketWatch::kSecurityRowsMimeType), Entries({{12, 0}, {13, 0}}));
    EXPECT_TRUE(drop(rows));
    EXPECT_EQ(w.GetRowToken(4), 12u);
    EXPECT_EQ(w.GetRowToken(5), 13u);
    EXPECT_EQ(w.GetRowToken(0), 0u);

    QMimeData watchRows; // a kind without the market watch's mask bits (7) is not for it
    watchRows.setText(QStringLiteral("32"));
    watchRows.setData(QLatin1String(CMarketWatch::kSecurityRowsMimeType), Entries({{11, 0}}));
    EXPECT_FALSE(drop(watchRows));
    EXPECT_EQ(w.GetRowToken(4), 12u);
}

TEST_F(MarketWatchCommandsTest, PrintShowsThePreviewWithTitleEndLineAndNoHeading)
{
    CMarketWatch& w = Open();
    Add(0, "ALPHA", "EQ");
    RecordedPrinting printing;
    w.GetGrid()->SelectRange(0, 0, 0, kColumns - 1);
    EXPECT_EQ(w.OnMenuCommand(CMarketWatch::kCmdPrintFull), 1);
    EXPECT_TRUE(printing.printed.empty()) << "the user prints from the preview";
    ASSERT_EQ(printing.previewed.size(), 1u);
    const QStringList& lines = printing.previewed[0];
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("Market Watch"));
    EXPECT_EQ(lines[1], QStringLiteral("End of Market Watch"));
    EXPECT_EQ(lines[2], QString());
    EXPECT_TRUE(lines.join(QLatin1Char('\n')).contains(QStringLiteral("ALPHA")));
}

namespace mwprintpage {

// A printer that notes the page set-up the preview opens with.
class PageNotingPrinting final : public kz::Printing {
public:
    bool Available() override { return true; }
    bool PrintLines(const QStringList&, bool) override { return true; }
    bool PreviewLines(const QStringList&, bool) override
    {
        pages.push_back(kz::PrinterDefaults::Current());
        return true;
    }
    bool PrintRaw(const std::string&, const std::string&, int) override { return true; }
    int PageLength() override { return 60; }
    int AskPrintChoice(const QString&, bool*) override { return 0; }
    std::vector<kz::PrinterDefaults> pages;

private:
    kz::Installed<kz::Printing> m_Installed{this};
};

} // namespace mwprintpage

// Every print range opens its preview on landscape A4, whatever page the printer had before.
TEST_F(MarketWatchCommandsTest, PrintPreviewsOnLandscapeA4)
{
    CMarketWatch& w = Open();
    Add(0, "ALPHA", "EQ");
    w.GetGrid()->SelectRange(0, 0, 0, kColumns - 1);
    mwprintpage::PageNotingPrinting printing;
    for (int id = CMarketWatch::kCmdPrintFull; id <= CMarketWatch::kCmdPrintFull + 2; ++id) {
        kz::PrinterDefaults::Set(kz::PrinterDefaults::kPortrait, kz::PrinterDefaults::kPrinterPaper);
        EXPECT_EQ(w.OnMenuCommand(id), 1);
        ASSERT_EQ(printing.pages.size(), std::size_t(id - CMarketWatch::kCmdPrintFull + 1));
        EXPECT_EQ(printing.pages.back().orientation, kz::PrinterDefaults::kLandscape) << id;
        EXPECT_EQ(printing.pages.back().paper, kz::PrinterDefaults::kPaperA4) << id;
    }
    kz::PrinterDefaults::Reset();
}
