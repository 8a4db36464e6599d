// The market watch's commands: the CSV export with its headings, the context menu's offers,
// portfolios from rows, the order fields of the current row, the descriptor hook, and the
// rows and layout a log-off save hands on.
#include "core/ORDER_INIT_DATA.h"
#include "marketwatch/CMarketWatch.h"
#include "marketwatch/MarketWatchHooks.h"
#include "controls/CGridCtrl.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzMessageBox.h"
#include "session/CAppSession.h"
#include "shell/UtilityUi.h"

#include "MarketWatchFixture.h"

#include "marketwatch/CMwImportFile.h"
#include "core/ByteReader.h"
#include "core/ByteWriter.h"
#include "settings/AppSettingsFields.h"
#include "settings/KzPaths.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace kztest;
using namespace mw;

namespace {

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
        gApp.ResetForTest();
        gApp.m_PaneList = QList<std::array<int, 2>>(5, std::array<int, 2>{0, -1});
        gApp.m_PaneNames = QStringList(5, QString());
        gApp.m_bRoutingHold = 0;
        gApp.m_nCurrentMarket = 0;
        gApp.m_MarketSession[0].m_bLoggedOn = 1;
        m_old = GetKovaPlusDB();
        SetKovaPlusDB(&m_db);
        m_db.Add(11, "EQUITY", "ALPHA", "EQ");
        m_db.Add(12, "EQUITY", "BETA", "EQ");
        m_db.Add(13, "EQUITY", "GAMMA", "BE");
        gApp.RegisterWindow(WindowType::MktWatchThrdHndlr, &m_handler);
        MarketWatchHooks::Get() = MarketWatchHooks{};
        m_blocks = kz::LiveBlockCount();
    }
    void TearDown() override
    {
        m_watch.reset();
        PumpAll();
        MarketWatchHooks::Get() = MarketWatchHooks{};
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
    MarketWatchHooks::Get().chooseExportFile = [&](QWidget*) { return path; };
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
    // Without the order initiator wired there is no record to fill.
    ORDER_INIT_DATA record{};
    EXPECT_FALSE(w.GetOrderRecord(&record));
}

TEST_F(MarketWatchCommandsTest, ViewDetailsAsksTheDescriptorForTheRowsTokenOnly)
{
    CMarketWatch& w = Open();
    Add(2, "BETA", "EQ");
    std::vector<std::pair<u32, int>> asked;
    MarketWatchHooks::Get().openSecurityDescriptor = [&](QWidget*, const QRect& band, u32 token, int market) {
        EXPECT_EQ(band.height(), 65);
        asked.push_back({token, market});
        return true;
    };
    EXPECT_EQ(w.ShowDescriptor(0), 0); // an empty row
    EXPECT_EQ(w.ShowDescriptor(2), 1);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], (std::pair<u32, int>{12u, 0}));
    EXPECT_EQ(w.GetGrid()->GetCurrentRow(), 2);
    MarketWatchHooks::Get().openSecurityDescriptor = nullptr;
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
    MarketWatchHooks::Get().chooseImportFile = [&](QWidget*) { return path; };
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
    m_db.indexTokens = {{"Nifty 50", 26000}, {"Bank Index", 26009}};
    m_db.securities[11].asset_token = 26009;
    CMarketWatch& w = Open();
    Add(0, "ALPHA", "EQ");
    int hidden = 0;
    MarketWatchHooks::Get().openSecurityDescriptor = [](QWidget*, const QRect&, u32, int) { return true; };
    MarketWatchHooks::Get().hideSecurityDescriptor = [&] { ++hidden; };
    ASSERT_EQ(w.ShowDescriptor(0), 1);

    std::vector<std::pair<std::string, int32_t>> records;
    for (int i = 0; i < 14; ++i)
        records.push_back({"Other " + std::to_string(i), 100});
    records.push_back({"Nifty 50", 1});
    testhost::Bytes m = testhost::MarketWatchFeed::IndexValues(records);
    EXPECT_EQ(w.OnIndexData(m.data(), m.size()), 15);
    EXPECT_EQ(hidden, 0);
    EXPECT_EQ(w.DescriptorRow(), 0);

    records.insert(records.begin(), {"Bank Index", 2});
    m = testhost::MarketWatchFeed::IndexValues(records);
    // A count that claims more records than arrived reads only the whole ones.
    hostmsg::ByteWriter(m).I16(38, 40);
    EXPECT_EQ(w.OnIndexData(m.data(), m.size()), 16);
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(w.DescriptorRow(), -1);
    EXPECT_EQ(w.OnIndexData(m.data(), 39), 0);
}

} // namespace
