// The client master and the debarred client list on a real local database in the test's folder.
#include "LimitsFixture.h"

#include "limits/CClientMasterUpdt.h"
#include "limits/CDebarredCliList.h"
#include "localdb/CRDMDB.h"
#include "localdb/ldb_records_clients.h"
#include "support/TempDatabases.h"

namespace {

using namespace limitstest;

// Each test gets a fresh database in the fixture's temporary folder. It also gets the session
// callbacks that the client records use for the broker id, the current market and the debarred
// flag.
class ClientMaster : public LimitsFixture
{
protected:
    CRDMDB db;
    kztest::TempDatabases dbs{db};

    void SetUp() override
    {
        LimitsFixture::SetUp();
        // ASSERT_TRUE ends SetUp, and so the test, if the database in the db subfolder does not
        // open.
        ASSERT_TRUE(dbs.Open(dir.filePath("db").toStdString(), std::chrono::milliseconds(200)));
        // Points the application at this fixture's database. TearDown clears the pointer again
        // before the database is closed.
        gApp.m_pDB = &db;
        LdbClientSession session;
        // The callbacks read gApp on every call, so a later LogOn or a change of market is seen
        // without installing the session again.
        session.brokerId = [](int market) { return std::string(gApp.m_MarketSession[market].m_szBrokerId); };
        session.currentMarket = [] { return gApp.m_nCurrentMarket; };
        // This callback only ever sets the flag to 1.
        session.debarredClientsPresent = [] { gApp.m_bDebarredClientsPresent = 1; };
        SetLdbClientSession(session);
    }
    void TearDown() override
    {
        // An empty session goes in first, so no callback keeps reading gApp once the fixture's
        // state is reset. The steps run in the reverse of SetUp's order.
        SetLdbClientSession(LdbClientSession{});
        gApp.m_pDB = nullptr;
        dbs.Close();
        LimitsFixture::TearDown();
    }
    // All four fields are set every time, so blanks in one case clear what the previous case left.
    // Fill(d, "", "", "", "") is the unfiltered search.
    static void Fill(CClientMasterUpdt& d, const char* account, const char* name, const char* participant, const char* pan)
    {
        d.SetText(CClientMasterUpdt::IDC_ACCOUNT, account);
        d.SetText(CClientMasterUpdt::IDC_NAME, name);
        d.SetText(CClientMasterUpdt::IDC_PARTICIPANT, participant);
        d.SetText(CClientMasterUpdt::IDC_PAN, pan);
    }
};

// The second add differs in name and PAN but is still refused, so the account number alone makes
// it a duplicate. Each refused add leaves the table as it was, so the final unfiltered search
// finds one row: account, participant, name, PAN.
TEST_F(ClientMaster, AddSearchAndDuplicate)
{
    CClientMasterUpdt d;
    // A new dialog starts on market 1, the market the fixture made current.
    EXPECT_EQ(d.Market(), 1);
    Fill(d, "C001", "ALICE", "", "ABCDE1234F");
    d.OnAdd();
    EXPECT_EQ(d.Status(), " Add Successful ");
    Fill(d, "C001", "BOB", "", "PAN_EXEMPT");
    d.OnAdd();
    EXPECT_EQ(d.Status(), " Account No. Already Exists ");
    Fill(d, "C002", "BOB", "", "ABCDE123");
    d.OnAdd();
    EXPECT_EQ(d.Status(), "Invalid PAN Number");
    Fill(d, "C002", " BOB", "", "ABCDE1234F");
    d.OnAdd();
    EXPECT_EQ(d.Status(), "Invalid Client Name");
    Fill(d, "C002", "BOB", "NOSUCH", "ABCDE1234F");
    d.OnAdd();
    EXPECT_EQ(d.Status(), " Participant is Invalid.");
    Fill(d, "", "", "", "");
    d.OnSearch();
    ASSERT_EQ(d.Rows().size(), 1);
    EXPECT_EQ(d.Rows()[0], (QStringList{"C001", "", "ALICE", "ABCDE1234F"}));
}

TEST_F(ClientMaster, UploadWritesAResultLineForEveryLineAndSaveWritesFixedLines)
{
    // The lines are applied in order. Line three has no trailing comma. Line four repeats the C001
    // that line one has just stored.
    const QString path = WriteFile("clients.csv", "C001,ALICE,,ABCDE1234F,\n"
                                                  "C002,BOB,,ABCDE123,\n"
                                                  "C003,CAROL,,PAN_EXEMPT\n"
                                                  "C001,AGAIN,,ABCDE1234F,\n");
    CClientMasterUpdt d;
    d.SetText(CClientMasterUpdt::IDC_FILE, path);
    d.OnUpload();
    EXPECT_EQ(d.Status(), QStringLiteral("Error in 2 records.Check error code in <%1>").arg(dir.filePath("clients.out")));
    // Every input line is copied to the .out file with CR LF endings, whether it passed or not.
    // Only failures get a code appended: 16578 for the short PAN and 811 for the clash with the
    // stored C001.
    EXPECT_EQ(ReadFile(dir.filePath("clients.out")), "C001,ALICE,,ABCDE1234F,\r\n"
                                                     "C002,BOB,,ABCDE123,16578\r\n"
                                                     "C003,CAROL,,PAN_EXEMPT\r\n"
                                                     "C001,AGAIN,,ABCDE1234F,811\r\n");
    EXPECT_EQ(ReadFile(path).left(5), "C001,") << "the input is left as it was";

    const QString saved = dir.filePath("saved.txt");
    // SaveTo writes the stored records in the fixed-width SaveLine form, not the upload file. So
    // only C001 and C003 appear, and C003 regains its trailing comma.
    ASSERT_TRUE(d.SaveTo(saved));
    EXPECT_EQ(ReadFile(saved), "C001      ,ALICE               ,            ,ABCDE1234F,\r\n"
                               "C003      ,CAROL               ,            ,PAN_EXEMPT,\r\n");
}

// OnDelete acts on the rows selected from the last search, so a search and a selection must come
// first. The rows being empty afterwards shows the record is gone.
TEST_F(ClientMaster, DeleteReportsItsRealResult)
{
    CClientMasterUpdt d;
    Fill(d, "C001", "ALICE", "", "ABCDE1234F");
    d.OnAdd();
    Fill(d, "", "", "", "");
    d.OnSearch();
    d.SelectRows({0});
    d.OnDelete();
    EXPECT_EQ(d.Status(), " Delete Successful ");
    EXPECT_TRUE(d.Rows().empty());
}

// The flag in gApp is set when a debarred record is added. It must survive a search that finds
// nothing, and it drops to 0 only when the last record is deleted.
TEST_F(ClientMaster, TheDebarredFlagFollowsTheTableNotAFilteredSearch)
{
    CDebarredCliList d;
    // ACCOUNT, and then the logged-on member's id AB12, are refused as account numbers. Nothing is
    // stored before the valid D001 add.
    Fill(d, "ACCOUNT", "X", "", "ABCDE1234F");
    d.OnAdd();
    EXPECT_EQ(d.Status(), "Account Number cannot be ACCOUNT");
    Fill(d, "AB12", "X", "", "ABCDE1234F");
    d.OnAdd();
    EXPECT_EQ(d.Status(), "Client Account Number cannot be trading member's own Trading Member Id.");
    Fill(d, "D001", "DAN", "", "ABCDE1234F");
    d.OnAdd();
    EXPECT_EQ(d.Status(), " Add Successful ");
    EXPECT_EQ(gApp.m_bDebarredClientsPresent, 1);
    Fill(d, "ZZZ", "", "", "");
    d.OnSearch();
    EXPECT_EQ(d.Status(), "No records found.");
    EXPECT_EQ(gApp.m_bDebarredClientsPresent, 1) << "debarred records still exist";
    Fill(d, "", "", "", "");
    d.OnSearch();
    d.SelectRows({0});
    d.OnDelete();
    EXPECT_EQ(gApp.m_bDebarredClientsPresent, 0);
}

} // namespace

#include "limits/CClientDetails.h"

#include <QFontMetrics>

#include <QTreeWidget>

namespace {

// An order window as far as the client list sees it: it takes the selection block.
class ClientCaller : public kztest::RecordingWindow
{
public:
    ClientCaller() : RecordingWindow("caller") {}

protected:
    // Marks WM_CLIENT_SELECTED as the message whose posted block is recorded, which BlocksOf later
    // returns.
    bool CarriesBlock(UINT message) const override { return message == WM_CLIENT_SELECTED; }
};

TEST_F(ClientMaster, TheClientListAnswersTheWindowThatOpenedIt)
{
    {
        // The adding dialog lives in its own scope, so it is destroyed before the list dialog
        // reads the database.
        CClientMasterUpdt d;
        Fill(d, "C001", "WILHELMINA WAXWORTHY", "", "ABCDE1234F"); // a name of the full 20 characters
        d.OnAdd();
        Fill(d, "C002", "BOB", "", "ABCDE1234F");
        d.OnAdd();
    }
    ClientCaller caller;
    CClientDetails list;
    list.SetMarket(1);
    list.SetCallerWindowType(20);
    list.SetCallerWindow(caller.GetSafeHwnd());
    ASSERT_TRUE(list.FillList());
    ASSERT_EQ(list.List()->topLevelItemCount(), 2);
    // The dialogs' shared font; the columns at least 75, 190, 95 and 100 pixels, and wide
    // enough for their headings and cells.
    ASSERT_NE(gApp.GetFont(6), nullptr);
    EXPECT_EQ(list.List()->font(), *gApp.GetFont(6));
    const int widths[] = {75, 190, 95, 100};
    const QFontMetrics metrics(list.List()->font());
    // Each column must reach its minimum width and be strictly wider than its heading and every
    // cell in the dialogs' font. The 20-character name is the widest name cell.
    for (int c = 0; c < 4; ++c) {
        EXPECT_GE(list.List()->columnWidth(c), widths[c]) << "column " << c;
        EXPECT_GT(list.List()->columnWidth(c), metrics.horizontalAdvance(list.List()->headerItem()->text(c))) << "column " << c;
        for (int r = 0; r < 2; ++r)
            EXPECT_GT(list.List()->columnWidth(c), metrics.horizontalAdvance(list.List()->topLevelItem(r)->text(c)))
                << "row " << r << " column " << c;
    }
    // Row 1 is selected before row 0. The answer shows that the upper row wins, not the first or
    // the last one selected.
    list.List()->topLevelItem(1)->setSelected(true);
    list.List()->topLevelItem(0)->setSelected(true);
    list.accept();
    // accept posts the block to the caller; PumpAll delivers it before the recorded blocks are
    // read.
    PumpAll();
    const auto blocks = caller.BlocksOf(WM_CLIENT_SELECTED);
    ASSERT_EQ(blocks.size(), 1u);
    ASSERT_EQ(blocks[0].size(), 76u);
    EXPECT_STREQ(reinterpret_cast<const char*>(blocks[0].data()), "C001") << "the upper of two selected rows";
    // The account is at offset 0 and the participant at 37, as in SelectionBlock's record. Since
    // C001 was stored with no participant, AB12 is found there.
    EXPECT_STREQ(reinterpret_cast<const char*>(blocks[0].data() + 37), "AB12") << "no participant: the member id";

    // A second list closed with reject still posts WM_CLIENT_SELECTED to the same caller. It is
    // the second message recorded, and its wParam is 1.
    CClientDetails again;
    again.SetMarket(1);
    again.SetCallerWindow(caller.GetSafeHwnd());
    again.reject();
    PumpAll();
    const auto params = caller.Params(WM_CLIENT_SELECTED);
    ASSERT_EQ(params.size(), 2u);
    EXPECT_EQ(params[1], WPARAM(1));
}

} // namespace

#include <QLineEdit>
#include <QTest>

namespace {

TEST_F(ClientMaster, FieldsKeepToTheirCharactersAsTyped)
{
    CClientMasterUpdt d;
    struct Case { int id; const char* typed; const char* kept; };
    const Case cases[] = {
        {CClientMasterUpdt::IDC_ACCOUNT, "ab-1", "AB1"},
        {CClientMasterUpdt::IDC_NAME, " al ice", "AL ICE"},
        {CClientMasterUpdt::IDC_PAN, "abcde1234f", "ABCDE1234F"},
        {CClientMasterUpdt::IDC_PAN, "abc1", "ABC"},
        {CClientMasterUpdt::IDC_PAN, "pan_exempt", "PAN_EXEMPT"},
    };
    // Each case clears the field and types into it key by key, so the edit's own filtering
    // applies. Letters are upper-cased, and characters the field refuses are dropped: the
    // account's hyphen, the name's leading blank, and in a PAN a digit in the fourth place.
    for (const Case& c : cases) {
        auto* edit = qobject_cast<QLineEdit*>(d.Item(c.id));
        edit->clear();
        QTest::keyClicks(edit, c.typed);
        EXPECT_EQ(edit->text(), c.kept) << c.typed;
    }
    CDebarredCliList debarred;
    auto* pan = qobject_cast<QLineEdit*>(debarred.Item(CClientMasterUpdt::IDC_PAN));
    // The debarred list's PAN field does not keep PAN_EXEMPT as typed. This matches the upload
    // rule that refuses PAN_EXEMPT for debarred clients.
    QTest::keyClicks(pan, "pan_exempt");
    EXPECT_NE(pan->text(), "PAN_EXEMPT");
}

} // namespace
