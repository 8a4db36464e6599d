// A lending security whose symbol and series the capital market also lists, typed into a market
// watch row by keys against a real common database: the lending record is found by its key with
// the settlement date, the date is asked for until it is typed, and the capital-market security
// of the same symbol and series still comes back for EQUITY. Run with and without instrument
// records, since a security master loaded before them stores no instrument names.
#include "marketwatch/CMarketWatch.h"
#include "controls/CGEdit.h"
#include "controls/CGridCtrl.h"
#include "core/ByteWriter.h"
#include "core/UtilTime.h"
#include "localdb/CRDMDB.h"
#include "localdb/LdbHooks.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindowMessages.h"
#include "platform/recordstore/Task.h"
#include "session/CAppSession.h"

#include "MarketWatchFixture.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace kztest;
using namespace mw;

namespace {

constexpr int32_t kCmToken = 41;
constexpr int32_t kLendingToken = 150041;
constexpr const char* kSymbol = "VELMORA";
constexpr const char* kSeries = "EQ";
constexpr const char* kMaturity = "25DEC2027";
// A second pair whose lending security has no maturity date (stored as 0).
constexpr int32_t kCmUndatedPairToken = 42;
constexpr int32_t kLendingUndatedToken = 150042;
constexpr const char* kUndatedSymbol = "TORVANE";

int32_t HostDate(const char* text)
{
    return static_cast<int32_t>(UtilTime::ParseHostDateText(text));
}

void Put(char* dst, std::size_t width, const char* src)
{
    std::memset(dst, 0, width);
    std::memcpy(dst, src, strnlen(src, width - 1));
}

// The security list as the market watch asks it: its selected rows, answered as a data block.
class SelectedSecuritiesList : public KzWindow {
public:
    std::vector<std::pair<i32, i16>> selected;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_SECURITY_LIST_ITEMS || wParam != 0 || selected.empty())
            return KzWindow::WindowProc(message, wParam, lParam);
        const std::size_t size = 4 + CMarketWatch::kSecurityListItemSize * selected.size();
        HGLOBAL block = kz::GlobalAlloc(static_cast<long long>(size));
        auto* bytes = static_cast<uint8_t*>(kz::GlobalLock(block));
        hostmsg::ByteWriter out(bytes, size);
        out.U32(0, uint32_t(selected.size()));
        for (std::size_t i = 0; i < selected.size(); ++i)
            out.I32(4 + 6 * i, selected[i].first).I16(8 + 6 * i, selected[i].second);
        kz::GlobalUnlock(block);
        return reinterpret_cast<LRESULT>(block);
    }
};

// The common database of a workstation whose security master lists one symbol and series on both
// markets; `instruments` says whether the instrument master came before the securities.
class LendingCommonDatabase {
public:
    explicit LendingCommonDatabase(bool instruments)
    {
        char tmpl[] = "/tmp/kz_mwlend_XXXXXX";
        m_folder = mkdtemp(tmpl);
        kz::recordstore::Task::SetLockWait(std::chrono::milliseconds(200));
        LdbEnvironment env;
        env.messageBox = [](const std::string&, const std::string&) {};
        SetLdbEnvironment(env);
        m_db.InitTFS(m_folder.c_str());
        m_open = m_db.OpenDatabase(m_folder.c_str(), m_folder.c_str(), 0, "ComKovaZoraDB", "s", "Comm0",
                                   m_folder.c_str(), -1) == 0;
        if (instruments) {
            m_db.UpdtInstrLDB(1, 100, "EQUITY", "Equities", 0);
            m_db.UpdtInstrLDB(51, 100, "ZORINS", "Lending securities", 0);
        }
        Security(kCmToken, instruments ? "EQUITY" : "", kSymbol, -1, 0);
        Security(kLendingToken, instruments ? "ZORINS" : "", kSymbol, HostDate(kMaturity), HostDate(kMaturity));
        Security(kCmUndatedPairToken, instruments ? "EQUITY" : "", kUndatedSymbol, -1, 0);
        Security(kLendingUndatedToken, instruments ? "ZORINS" : "", kUndatedSymbol, 0, 0);
    }
    ~LendingCommonDatabase()
    {
        m_db.CloseThreadDatabases();
        SetLdbEnvironment(LdbEnvironment{});
        std::filesystem::remove_all(m_folder);
    }
    bool IsOpen() const { return m_open; }
    CRDMDB& Db() { return m_db; }

private:
    void Security(int32_t token, const char* instrument, const char* symbol, int32_t expiry, int32_t maturity)
    {
        ldb_security_info s{};
        s.token = token;
        Put(s.instrument_name, sizeof s.instrument_name, instrument);
        Put(s.symbol, sizeof s.symbol, symbol);
        Put(s.series, sizeof s.series, kSeries);
        s.expiry_date = expiry;
        s.maturity_date = maturity;
        s.strike_price = -1;
        std::memcpy(s.option_type, "XX", 3);
        for (auto& m : s.market) {
            m.status = 2;
            m.eligibility = '1';
        }
        s.update_time = 100;
        m_db.UpdtSecInLDB(s, 0);
    }

    std::string m_folder;
    CRDMDB m_db;
    bool m_open = false;
};

class LendingRowEditTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        gApp.ResetForTest();
        gApp.m_PaneList = QList<std::array<int, 2>>(5, std::array<int, 2>{0, -1});
        gApp.m_PaneNames = QStringList(5, QString());
        gApp.m_bRoutingHold = 0;
        // Both markets logged on: no instrument is typed for the user.
        gApp.m_MarketSession[0].m_bLoggedOn = 1;
        gApp.m_MarketSession[1].m_bLoggedOn = 1;
        gApp.m_MarketSession[1].m_wMWRefreshMs = 60000;
        gApp.m_nCurrentMarket = 1;
        m_common = std::make_unique<LendingCommonDatabase>(GetParam());
        ASSERT_TRUE(m_common->IsOpen());
        m_old = GetKovaPlusDB();
        SetKovaPlusDB(&m_common->Db());
        gApp.RegisterWindow(WindowType::MktWatchThrdHndlr, &m_handler);
        gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveZORA, &m_net);
        m_watch = std::make_unique<CMarketWatch>();
        m_watch->CreateEndpoint();
        m_watch->resize(900, 400);
        m_watch->show();
        m_watch->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_watch.get()));
        CMarketWatch::SetRowsLoaded(true);
    }
    void TearDown() override
    {
        m_watch.reset();
        PumpAll();
        gApp.RemoveRegisteredWindow(WindowType::MktWatchThrdHndlr, &m_handler);
        gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveZORA, nullptr);
        SetKovaPlusDB(m_old);
        CMarketWatch::SetRowsLoaded(false);
        m_common.reset();
    }

    // What a person does: keys go to whichever editor has the focus.
    static void Type(const QString& text)
    {
        QWidget* w = QApplication::focusWidget();
        ASSERT_NE(w, nullptr);
        QTest::keyClicks(w, text);
        PumpAll();
    }
    static void Press(Qt::Key key)
    {
        QWidget* w = QApplication::focusWidget();
        ASSERT_NE(w, nullptr);
        QTest::keyClick(w, key);
        QApplication::processEvents();
        PumpAll();
    }
    // F4, then the instrument, symbol and series with Tab between them.
    void TypeKey(const QString& instrument)
    {
        m_watch->OnMarketWatchKey();
        PumpAll();
        ASSERT_TRUE(m_watch->GetGrid()->IsEditingRow());
        ASSERT_EQ(QApplication::focusWidget(), m_watch->Editor(col::Instrument));
        Type(instrument);
        Press(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), m_watch->Editor(col::Symbol));
        Type(QString::fromLatin1(kSymbol));
        Press(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), m_watch->Editor(col::Series));
        Type(QString::fromLatin1(kSeries));
    }
    QString Cell(int row, int column) const { return m_watch->GetGrid()->GetCellText(row, column); }

    std::unique_ptr<LendingCommonDatabase> m_common;
    CKovaPlusDB* m_old = nullptr;
    WatchRecorder m_handler;
    WatchRecorder m_net;
    kz::MessageBoxRecorder m_boxes;
    std::unique_ptr<CMarketWatch> m_watch;
};

} // namespace

TEST_P(LendingRowEditTest, LendingSecurityTypedWithItsSettlementDateTakesTheLendingToken)
{
    TypeKey(QStringLiteral("ZORINS"));
    CGEdit* date = m_watch->Editor(col::SettlementDate);
    EXPECT_TRUE(date->isEnabled()) << "a lending instrument asks for the settlement date";
    Press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), date);
    Type(QString::fromLatin1(kMaturity).toLower());
    Press(Qt::Key_Return);

    EXPECT_FALSE(m_watch->GetGrid()->IsEditingRow());
    EXPECT_EQ(m_watch->GetRowToken(0), u32(kLendingToken));
    EXPECT_EQ(m_watch->GetRowMessage(0), QString());
    EXPECT_EQ(Cell(0, col::Instrument), QStringLiteral("ZORINS"));
    EXPECT_EQ(Cell(0, col::Symbol), QString::fromLatin1(kSymbol));
    EXPECT_EQ(Cell(0, col::SettlementDate), QString::fromLatin1(kMaturity));
    const auto regs = m_handler.Registrations();
    ASSERT_EQ(regs.size(), 1u);
    EXPECT_EQ(+regs[0].token, kLendingToken);
    EXPECT_TRUE(m_boxes.texts().empty());

    // F1 on the row hands the order window the key that names this security, date included.
    MWORDERFIELDS order;
    ASSERT_TRUE(m_watch->GetOrderFields(1, order));
    EXPECT_EQ(order.instrument, QStringLiteral("ZORINS"));
    EXPECT_EQ(order.symbol, QString::fromLatin1(kSymbol));
    EXPECT_EQ(order.settlementDate, QString::fromLatin1(kMaturity));
}

TEST_P(LendingRowEditTest, LendingSecurityWithoutTheDateAsksForItAndAddsNothing)
{
    TypeKey(QStringLiteral("ZORINS"));
    Press(Qt::Key_Return);
    EXPECT_TRUE(m_watch->GetGrid()->IsEditingRow());
    EXPECT_EQ(QApplication::focusWidget(), m_watch->Editor(col::SettlementDate));
    EXPECT_EQ(m_watch->GetRowToken(0), 0u);
    EXPECT_EQ(m_watch->GetRowMessage(0), QString::fromLatin1(CMarketWatch::kNoSettlementDateText));
    EXPECT_TRUE(m_handler.Registrations().empty());

    // The placeholder's word is no date either; the real date then completes the row.
    m_watch->Editor(col::SettlementDate)->setText(QStringLiteral("DDMMMYYYY"));
    EXPECT_FALSE(m_watch->ValidateRowEditors());
    m_watch->Editor(col::SettlementDate)->clear();
    Type(QString::fromLatin1(kMaturity));
    Press(Qt::Key_Return);
    EXPECT_FALSE(m_watch->GetGrid()->IsEditingRow());
    EXPECT_EQ(m_watch->GetRowToken(0), u32(kLendingToken));
}

TEST_P(LendingRowEditTest, EquityOfTheSameSymbolAndSeriesTakesTheCapitalMarketToken)
{
    TypeKey(QStringLiteral("EQUITY"));
    EXPECT_FALSE(m_watch->Editor(col::SettlementDate)->isEnabled());
    EXPECT_TRUE(m_watch->Editor(col::SettlementDate)->text().isEmpty());
    Press(Qt::Key_Return);
    EXPECT_FALSE(m_watch->GetGrid()->IsEditingRow());
    EXPECT_EQ(m_watch->GetRowToken(0), u32(kCmToken));
    EXPECT_EQ(Cell(0, col::Instrument), QStringLiteral("EQUITY"));
    EXPECT_EQ(Cell(0, col::SettlementDate), QString());
}

TEST_P(LendingRowEditTest, ReadKeysCarryTheDateOnlyForLendingInstruments)
{
    m_watch->OnMarketWatchKey();
    PumpAll();
    struct Case {
        const char* instrument;
        const char* date;
        int32_t expected;
    } cases[] = {{"ZORINS", kMaturity, HostDate(kMaturity)}, {"ZORINS", "", -1}, {"EQUITY", "", -1}};
    for (const Case& c : cases) {
        m_watch->Editor(col::Instrument)->setText(QString::fromLatin1(c.instrument));
        m_watch->FillCompletionLists(1, 0);
        m_watch->Editor(col::Symbol)->setText(QString::fromLatin1(kSymbol));
        m_watch->Editor(col::Series)->setText(QString::fromLatin1(kSeries));
        m_watch->Editor(col::SettlementDate)->setText(QString::fromLatin1(c.date));
        MWSECURITYKEY key;
        int type = 0;
        m_watch->ReadRowEditors(key, type);
        EXPECT_STREQ(key.instrument, c.instrument);
        EXPECT_EQ(+key.settlementDate, c.expected) << c.instrument << " " << c.date;
        EXPECT_EQ(+key.strikePrice, -1);
        EXPECT_STREQ(key.optionType, "XX");
        EXPECT_EQ(type, 1);
    }
}

// The security list hands over stored records: each goes into a row as its own market's security,
// also where the other market lists the same symbol and series and the lending one has no date.
TEST_P(LendingRowEditTest, SecurityListRecordsGoIntoRowsAsTheirOwnMarketsSecurity)
{
    SelectedSecuritiesList list;
    list.CreateEndpoint();
    gApp.RegisterWindow(WindowType::SecurityList, &list);
    list.selected = {{kLendingToken, 0}, {kCmToken, 0}, {kLendingUndatedToken, 0}, {kCmUndatedPairToken, 0}};
    m_watch->GetGrid()->SetCurrentRow(0, 1);
    m_watch->PostMessage(WM_ADD_SELECTED_SECURITIES, 0, 0);
    PumpAll();
    gApp.RemoveRegisteredWindow(WindowType::SecurityList, &list);
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(m_watch->GetRowToken(row), u32(list.selected[std::size_t(row)].first)) << "row " << row;
        EXPECT_EQ(m_watch->GetRowMessage(row), QString()) << "row " << row;
    }
    EXPECT_EQ(Cell(0, col::Instrument), QStringLiteral("ZORINS"));
    EXPECT_EQ(Cell(0, col::SettlementDate), QString::fromLatin1(kMaturity));
    EXPECT_EQ(Cell(1, col::SettlementDate), QString());
}

// Enter on a typed row whose field is missing or wrong adds nothing: the row says what is wrong
// and the cursor stands in that field. A date the calendar does not have is refused as a date,
// not as a security; a real date of a security not listed is told as such.
TEST_P(LendingRowEditTest, TheRowSaysWhichFieldIsWrongAndWhy)
{
    const QString symbol = QString::fromLatin1(kSymbol), series = QString::fromLatin1(kSeries);
    struct Case {
        const char* name;
        QString instrument, symbol, series, date;
        int field;
        const char* said;
    };
    const Case cases[] = {
        {"no such day", QStringLiteral("ZORINS"), symbol, series, QStringLiteral("31FEB2027"), col::SettlementDate,
         CMarketWatch::kBadSettlementDateText},
        {"no leap day in 2027", QStringLiteral("ZORINS"), symbol, series, QStringLiteral("29feb2027"),
         col::SettlementDate, CMarketWatch::kBadSettlementDateText},
        {"no such month", QStringLiteral("ZORINS"), symbol, series, QStringLiteral("25DEX2027"), col::SettlementDate,
         CMarketWatch::kBadSettlementDateText},
        {"not a date", QStringLiteral("ZORINS"), symbol, series, QStringLiteral("2512"), col::SettlementDate,
         CMarketWatch::kBadSettlementDateText},
        {"no date", QStringLiteral("ZORINS"), symbol, series, QString(), col::SettlementDate,
         CMarketWatch::kNoSettlementDateText},
        {"no symbol", QStringLiteral("ZORINS"), QString(), series, QString::fromLatin1(kMaturity), col::Symbol,
         CMarketWatch::kNoSymbolText},
        {"no series", QStringLiteral("EQUITY"), symbol, QString(), QString(), col::Series, CMarketWatch::kNoSeriesText},
        {"no such instrument", QStringLiteral("ZQX"), symbol, series, QString(), col::Instrument,
         CMarketWatch::kBadInstrumentText},
        {"a leap day of no security", QStringLiteral("ZORINS"), symbol, series, QStringLiteral("29FEB2028"),
         col::SettlementDate, CMarketWatch::kNoSecurityText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_watch->OnMarketWatchKey();
        PumpAll();
        m_watch->Editor(col::Instrument)->setText(c.instrument);
        m_watch->FillCompletionLists(1, 0);
        m_watch->Editor(col::Symbol)->setText(c.symbol);
        m_watch->Editor(col::Series)->setText(c.series);
        m_watch->Editor(col::SettlementDate)->setText(c.date);
        m_watch->Editor(col::Symbol)->setFocus();
        Press(Qt::Key_Return);
        EXPECT_TRUE(m_watch->GetGrid()->IsEditingRow());
        EXPECT_EQ(m_watch->GetRowMessage(0), QString::fromLatin1(c.said));
        if (c.field != col::SettlementDate || c.said != CMarketWatch::kNoSecurityText)
            EXPECT_EQ(QApplication::focusWidget(), m_watch->Editor(c.field));
        EXPECT_EQ(m_watch->GetRowToken(0), 0u);
    }
    EXPECT_TRUE(m_handler.Registrations().empty());
    EXPECT_TRUE(m_boxes.texts().empty());

    // The real date then adds the security and the row's message goes.
    m_watch->Editor(col::SettlementDate)->setText(QString::fromLatin1(kMaturity));
    Press(Qt::Key_Return);
    EXPECT_FALSE(m_watch->GetGrid()->IsEditingRow());
    EXPECT_EQ(m_watch->GetRowToken(0), u32(kLendingToken));
    EXPECT_EQ(m_watch->GetRowMessage(0), QString());
}

// 10,000 characters typed into the instrument: the editor keeps no more than an instrument's
// name holds, Tab moves on to the symbol, and Enter says the instrument is wrong and goes back to it.
TEST_P(LendingRowEditTest, AFloodOfCharactersInTheInstrumentIsBoundedAndRefusedWithItsReason)
{
    m_watch->OnMarketWatchKey();
    PumpAll();
    ASSERT_EQ(QApplication::focusWidget(), m_watch->Editor(col::Instrument));
    m_watch->Editor(col::Instrument)->clear();
    Type(QString(10000, QLatin1Char('W')));
    EXPECT_LE(m_watch->Editor(col::Instrument)->text().size(), 6);
    Press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), m_watch->Editor(col::Symbol));
    Type(QString::fromLatin1(kSymbol));
    Press(Qt::Key_Return);
    EXPECT_TRUE(m_watch->GetGrid()->IsEditingRow());
    EXPECT_EQ(m_watch->GetRowMessage(0), QString::fromLatin1(CMarketWatch::kBadInstrumentText));
    EXPECT_EQ(QApplication::focusWidget(), m_watch->Editor(col::Instrument));
    EXPECT_TRUE(m_handler.Registrations().empty());
}

INSTANTIATE_TEST_SUITE_P(InstrumentMaster, LendingRowEditTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return i.param ? std::string("WithInstruments") : std::string("WithoutInstruments");
                         });
