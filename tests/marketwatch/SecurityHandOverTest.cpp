// Securities reaching a market watch from outside its row editors, over the real local database
// holding the demo exchange's securities as its logon stores them: a lending security (stored
// without a maturity date) typed into a row, the security list's bulk hand-over, and the focus
// on the row of a security record.
#include "marketwatch/CMarketWatch.h"
#include "controls/CGridCtrl.h"
#include "core/ByteWriter.h"
#include "localdb/CRDMDB.h"
#include "logon/LogonLdbUpdate.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"

#include "LogonMessages.h"
#include "LogonService.h"
#include "MarketWatchFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>

using namespace kztest;
using namespace mw;

namespace {

// The security list as the market watch asks it: the rows it holds, answered as a data block.
class SecurityListStandIn : public KzWindow {
public:
    std::vector<std::pair<i32, i16>> listed, selected;
    int asked = 0;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_SECURITY_LIST_ITEMS)
            return KzWindow::WindowProc(message, wParam, lParam);
        ++asked;
        const auto& rows = wParam == 1 ? listed : selected;
        if (rows.empty())
            return 0;
        const std::size_t size = 4 + CMarketWatch::kSecurityListItemSize * rows.size();
        HGLOBAL block = kz::GlobalAlloc(static_cast<long long>(size));
        auto* bytes = static_cast<uint8_t*>(kz::GlobalLock(block));
        hostmsg::ByteWriter out(bytes, size);
        out.U32(0, uint32_t(rows.size() + extraCount));
        for (std::size_t i = 0; i < rows.size(); ++i)
            out.I32(4 + 6 * i, rows[i].first).I16(8 + 6 * i, rows[i].second);
        kz::GlobalUnlock(block);
        return reinterpret_cast<LRESULT>(block);
    }
    // Added to the count the block claims: a count beyond the block must not be read past it.
    uint32_t extraCount = 0;
};

class SecurityHandOverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/kz_mwho_XXXXXX";
        m_folder = mkdtemp(tmpl);
        gApp.ResetForTest();
        gApp.m_PaneList = QList<std::array<int, 2>>(5, std::array<int, 2>{0, -1});
        gApp.m_PaneNames = QStringList(5, QString());
        gApp.m_bRoutingHold = 0;
        gApp.m_nCurrentMarket = 1;
        gApp.m_MarketSession[0].m_bLoggedOn = 0;
        gApp.m_MarketSession[1].m_bLoggedOn = 1;
        gApp.m_MarketSession[1].m_wMWRefreshMs = 60000;
        m_db.InitTFS(m_folder.c_str());
        ASSERT_EQ(m_db.OpenDatabase(m_folder.c_str(), m_folder.c_str(), 0, "ComKovaZoraDB", "s", "Comm0", m_folder.c_str(), -1), 0);
        m_old = GetKovaPlusDB();
        SetKovaPlusDB(&m_db);
        // The demo exchange's lending securities, stored as its logon stores them.
        for (const auto& s : testhost::LogonService::MakeSecurities(1, 3, 700000000)) {
            const Bytes m = testhost::logon::BuildSecurity(1, s);
            ASSERT_EQ(kz::logon::ApplySecurityUpdate(m_db, m.data(), m.size(), 1), 0);
        }
        gApp.RegisterWindow(WindowType::MktWatchThrdHndlr, &m_handler);
        gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveZORA, &m_net);
        m_list.CreateEndpoint();
        gApp.RegisterWindow(WindowType::SecurityList, &m_list);
        m_blocks = kz::LiveBlockCount();
    }
    void TearDown() override
    {
        m_watch.reset();
        PumpAll();
        gApp.RemoveRegisteredWindow(WindowType::SecurityList, &m_list);
        gApp.RemoveRegisteredWindow(WindowType::MktWatchThrdHndlr, &m_handler);
        gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveZORA, nullptr);
        SetKovaPlusDB(m_old);
        m_db.CloseThreadDatabases();
        CMarketWatch::SetRowsLoaded(false);
        std::filesystem::remove_all(m_folder);
        EXPECT_EQ(kz::LiveBlockCount(), m_blocks) << "every block handed over is freed";
    }

    CMarketWatch& Open()
    {
        m_watch = std::make_unique<CMarketWatch>();
        m_watch->CreateEndpoint();
        m_watch->resize(900, 400);
        return *m_watch;
    }

    // The demo exchange's lending securities settle on 25DEC2027 (host seconds).
    static constexpr int32_t kDemoSettlement = 1514160000;

    // A lending security's key names its settlement date, as the row edit takes it.
    static MWSECURITYKEY Key(const char* instrument, const char* symbol, const char* series)
    {
        MWSECURITYKEY k;
        std::strncpy(k.instrument, instrument, sizeof k.instrument - 1);
        std::strncpy(k.symbol, symbol, sizeof k.symbol - 1);
        std::strncpy(k.series, series, sizeof k.series - 1);
        if (std::strcmp(instrument, "ZORINS") == 0)
            k.settlementDate = kDemoSettlement;
        return k;
    }

    // The 52-byte security record of WM_MW_FOCUS_RECORD.
    static std::vector<unsigned char> TextRecord(const char* letter, const char* instrument, const char* symbol,
                                                 const char* series, const char* date)
    {
        std::vector<unsigned char> r(CMarketWatch::kSecurityTextRecordSize, 0);
        auto put = [&r](std::size_t at, std::size_t width, const char* text) {
            std::memcpy(r.data() + at, text, std::min(width - 1, std::strlen(text)));
        };
        put(0, 2, letter);
        put(2, 7, instrument);
        put(9, 11, symbol);
        put(20, 3, series);
        put(23, 12, date);
        put(35, 11, "-1");
        put(46, 3, "XX");
        put(49, 3, "0");
        return r;
    }

    std::string m_folder;
    CRDMDB m_db;
    CKovaPlusDB* m_old = nullptr;
    WatchRecorder m_handler;
    WatchRecorder m_net;
    SecurityListStandIn m_list;
    kz::MessageBoxRecorder m_boxes;
    long long m_blocks = 0;
    std::unique_ptr<CMarketWatch> m_watch;
};

} // namespace

TEST_F(SecurityHandOverTest, DemoLendingSecurityGoesIntoARowByItsSettlementDate)
{
    ldb_security_info stored{};
    ASSERT_EQ(m_db.GetSecurityInfo(150002, &stored), 0);
    EXPECT_EQ(+stored.expiry_date, kDemoSettlement) << "the demo exchange's maturity date";

    CMarketWatch& w = Open();
    EXPECT_EQ(w.AddSecurity(Key("ZORINS", "ZDEMO00002", "SL"), 0, 1, 0, 1, 0, 1), 0);
    PumpAll();
    EXPECT_EQ(w.GetRowToken(0), 150002u);
    EXPECT_EQ(w.GetRowMessage(0), QString());
    EXPECT_EQ(w.GetGrid()->GetCellText(0, col::Symbol), QStringLiteral("ZDEMO00002"));
    // A date that is not the security's finds nothing.
    MWSECURITYKEY dated = Key("ZORINS", "ZDEMO00003", "SL");
    dated.settlementDate = 900000000;
    EXPECT_EQ(w.AddSecurity(dated, 1, 1, 1, 1, 0, 1), -1);
    EXPECT_EQ(w.GetRowToken(1), 0u);
}

TEST_F(SecurityHandOverTest, SelectedAndListedRowsFillTheRowsFromTheCurrentOne)
{
    CMarketWatch& w = Open();
    w.GetGrid()->SetCurrentRow(2, 1);
    // The middle one has left the security master: it takes no row.
    m_list.selected = {{150003, 0}, {150999, 0}, {150001, 1}};
    w.PostMessage(WM_ADD_SELECTED_SECURITIES, 0, 0);
    PumpAll();
    EXPECT_EQ(m_list.asked, 1);
    EXPECT_EQ(w.GetRowToken(2), 150003u);
    EXPECT_EQ(w.GetRowType(2), 1);
    EXPECT_EQ(w.GetRowToken(3), 150001u);
    EXPECT_EQ(w.GetRowType(3), 2);
    EXPECT_EQ(w.GetGrid()->GetCellText(3, col::Mkt), QStringLiteral("O"));
    EXPECT_EQ(w.GetGrid()->GetCurrentRow(), 4);
    EXPECT_TRUE(m_boxes.texts().empty());

    // The portfolio list's rows go on from there; one already shown is told once and still added.
    m_list.listed = {{150002, 0}, {150003, 0}, {150003, 0}};
    w.PostMessage(WM_ADD_LISTED_SECURITIES, 0, 0);
    PumpAll();
    EXPECT_EQ(w.GetRowToken(4), 150002u);
    EXPECT_EQ(w.GetRowToken(5), 150003u);
    EXPECT_EQ(w.GetRowToken(6), 150003u);
    EXPECT_EQ(m_boxes.texts(), (std::vector<QString>{QString::fromLatin1(CMarketWatch::kDuplicateText)}));
}

TEST_F(SecurityHandOverTest, ACountBeyondTheBlockIsNotReadAndNoListAddsNothing)
{
    CMarketWatch& w = Open();
    m_list.selected = {{150001, 0}};
    m_list.extraCount = 1000;
    EXPECT_EQ(w.OnAddSecurityListItems(false), 1);
    EXPECT_EQ(w.GetRowToken(0), 150001u);
    EXPECT_EQ(w.GetRowToken(1), 0u);

    gApp.RemoveRegisteredWindow(WindowType::SecurityList, &m_list);
    EXPECT_EQ(w.OnAddSecurityListItems(true), 0);
    gApp.RegisterWindow(WindowType::SecurityList, &m_list);
}

TEST_F(SecurityHandOverTest, FocusRecordMakesTheSecuritysRowCurrentAndAddsNothing)
{
    CMarketWatch& w = Open();
    ASSERT_EQ(w.AddSecurity(Key("ZORINS", "ZDEMO00001", "SL"), 0, 1, 0, 1, 0, 1), 0);
    ASSERT_EQ(w.AddSecurity(Key("ZORINS", "ZDEMO00002", "SL"), 5, 2, 0, 1, 0, 1), 0);
    ASSERT_EQ(w.AddSecurity(Key("ZORINS", "ZDEMO00002", "SL"), 7, 1, 0, 1, 0, 1), 0);
    PumpAll();
    w.GetGrid()->SetCurrentRow(0, 1);

    struct Case {
        const char* letter;
        const char* symbol;
        int row; // -1: no row holds it, the current row stays
    } cases[] = {{"N", "ZDEMO00002", 7}, {"O", "ZDEMO00002", 5}, {"N", "ZDEMO00003", -1}, {"D", "ZDEMO00001", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.letter) + " " + c.symbol);
        w.GetGrid()->SetCurrentRow(0, 1);
        const auto record = TextRecord(c.letter, "ZORINS", c.symbol, "SL", "25DEC2027");
        HGLOBAL block = kz::GlobalAlloc(static_cast<long long>(record.size()));
        std::memcpy(kz::GlobalLock(block), record.data(), record.size());
        kz::GlobalUnlock(block);
        w.PostMessage(WM_MW_FOCUS_RECORD, WPARAM(record.size()) << 16, reinterpret_cast<LPARAM>(block));
        PumpAll();
        EXPECT_EQ(w.GetGrid()->GetCurrentRow(), c.row < 0 ? 0 : c.row);
    }
    EXPECT_EQ(w.GetRowToken(1), 0u);
    // A record shorter than its layout is refused unread.
    const auto record = TextRecord("N", "ZORINS", "ZDEMO00002", "SL", "25DEC2027");
    EXPECT_EQ(w.FocusSecurityRow(record.data(), record.size() - 1), -1);
}
