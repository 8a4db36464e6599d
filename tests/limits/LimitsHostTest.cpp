// The limits pages end to end: the lending market's interactive window made by its worker
// thread, talking to the test host on 127.0.0.1, whose limits service answers.
#include "LimitsFixture.h"

#include "AdminService.h"
#include "LimitsService.h"
#include "LogonService.h"
#include "TestUsers.h"
#include "hostcomm/HostCommServices.h"
#include "hostcomm/ThreadWindowMakers.h"
#include "limits/CBranchLimits.h"
#include "limits/COrdLim.h"
#include "limits/CUserLimits.h"
#include "support/HostLink.h"

#include <QComboBox>

namespace {

using namespace limitstest;
using testhost::LimitsService;
using testhost::TestHost;
using testhost::TestUser;

// Generous: the wait ends as soon as the page shows its answer; a machine busy with other
// builds may take seconds to run the worker that carries it.
constexpr int kWait = 60000;

// Each test starts a test host, installs the limits and admin services, and registers three users
// and three branches for market 1. It then routes market 1's interactive traffic to the host and
// starts the worker that creates the real ZORA interactive window.
class LimitsAgainstHost : public LimitsFixture
{
protected:
    TestHost host{2};
    testhost::TestUsers users;
    LimitsService limits{users};
    testhost::AdminService admin{users};

    void SetUp() override
    {
        LimitsFixture::SetUp();
        // The fixture's ZORA sink is removed and market 0 logged off, so only market 1 talks, and
        // it does so through the worker's window.
        gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveZORA, nullptr);
        gApp.m_MarketSession[0].m_bLoggedOn = 0;
        ASSERT_TRUE(host.Start());
        limits.Install(host);
        admin.Install(host);
        // Only 4000 is signed on and has user type 4. User 15 is the only one named DEALER
        // FIFTEEN, the name the user page test waits for.
        for (int32_t id : {4000, 15, 16}) {
            TestUser u;
            u.market = 1;
            u.userId = id;
            u.memberId = "AB12";
            u.name = id == 15 ? "DEALER FIFTEEN" : "USER";
            u.userType = id == 4000 ? 4 : 0;
            u.branchId = 7;
            u.signedOn = id == 4000;
            users.Add(u);
        }
        // Branch 7 holds the values its query later shows: 5.0e8 as 50.00 and -1.0 as Unlimited.
        // The ZZ9 branch belongs to another member, so the AB12 list has two entries.
        limits.AddBranch({"AB12", 7, "NORTH", 5.0e8, 1.0e8, -1.0, 0.0});
        limits.AddBranch({"AB12", 12, "SOUTH", -1.0, 0.0, -1.0, 0.0});
        limits.AddBranch({"ZZ9", 3, "OTHER", -1.0, 0.0, -1.0, 0.0});

        gApp.BuildRoutingTables();
        gApp.m_MarketSession[1].m_bDownloadDone = 1;
        gApp.m_Config[1].m_ConnectionSettings = CONNECTION_SETTINGS{};
        // The route to the host is set and the worker started only after the routing tables are
        // built and market 1 is marked downloaded. The worker's window must exist before a test
        // opens any page.
        kztest::RouteInteractiveToHost(host, 1);
        kztest::UseNetworkWindows();
        ASSERT_NE(kztest::StartInteractiveWorker(), nullptr);
        ASSERT_TRUE(kz::IsWindow(gApp.GetNetworkWindow(NetworkWindowSlot::InteractiveZORA).hWnd));
    }

    void TearDown() override
    {
        // The worker stops first and then the host. Only after that does the fixture check that
        // every block was freed.
        kztest::StopWorkers();
        host.Stop();
        LimitsFixture::TearDown();
    }

    // Every request with the given code that the host received must also have passed its checksum,
    // sequence and length checks.
    std::vector<Bytes> HostGot(int16_t code) const
    {
        std::vector<Bytes> out;
        for (const auto& r : host.Received(1))
            if (r.code == code) {
                EXPECT_TRUE(r.checksumOk && r.sequenceOk && r.lengthOk);
                out.push_back(r.message);
            }
        return out;
    }
    static bool WaitFor(const std::function<bool()>& done) { return kz::PumpUntil(done, kWait); }
};

TEST_F(LimitsAgainstHost, BranchLimitsAreListedReadSetAndUploaded)
{
    CBranchLimits page;
    auto* list = qobject_cast<QComboBox*>(page.Item(CBranchLimits::IDC_BRANCH_LIST));
    // Opening the page alone sends a single 44-byte 5122 list request.
    ASSERT_TRUE(WaitFor([&] { return list->count() == 2; }));
    ASSERT_EQ(HostGot(5122).size(), 1u);
    EXPECT_EQ(HostGot(5122)[0].size(), 44u);

    page.Click(CBranchLimits::IDC_QUERY);
    ASSERT_TRUE(WaitFor([&] { return page.Text(CBranchLimits::IDC_BRANCH_NAME) == "NORTH"; }));
    // Shown limits are in units of 1e7: 5.0e8 shows as 50.00, and the 60 typed below is stored as
    // 6.0e8.
    EXPECT_EQ(page.Text(CBranchLimits::IDC_BUY_SET), "50.00");
    EXPECT_EQ(page.Text(CBranchLimits::IDC_SELL_SET), "Unlimited");

    page.SetText(CBranchLimits::IDC_BUY_NEW, "60");
    page.Click(CBranchLimits::IDC_MODIFY);
    ASSERT_TRUE(WaitFor([&] { return page.Status() == "Modify Successful"; }));
    EXPECT_EQ(limits.GetBranch("AB12", 7).buySet, 6.0e8);
    EXPECT_EQ(HostGot(5716)[0].size(), 102u);

    gApp.m_MarketSession[1].m_wLimitsValue = 50;
    // Branch 99 does not exist. It gets the host's code 16054 while the lines after it still go
    // through. 25.5 is stored as 2.55e8 and 2 as 2.0e7 on the same scale.
    const QString path = WriteFile("b.csv", "AB12,12,Unlimited,25.5\nAB12,99,1,1\nAB12,7,1,2\n");
    page.SetText(CBranchLimits::IDC_UPLOAD_FILE, path);
    page.Click(CBranchLimits::IDC_UPLOAD);
    // The upload button's caption going back to Upload marks the end of the run. Results are
    // written back into the input file itself.
    ASSERT_TRUE(WaitFor([&] { return page.Text(CBranchLimits::IDC_UPLOAD) == "Upload"; }));
    EXPECT_EQ(ReadFile(path), "AB12,12,Unlimited,25.5,Success\nAB12,99,1,1,16054\nAB12,7,1,2,Success\n");
    EXPECT_EQ(limits.GetBranch("AB12", 12).sellSet, 2.55e8);
    EXPECT_EQ(limits.GetBranch("AB12", 7).sellSet, 2.0e7);
    const auto alphas = limits.SetAlphas();
    // The host logs the alpha of each set request in order: blanks for the modify, then BB for
    // each of the three upload lines, the failed one included.
    EXPECT_EQ(alphas, (std::vector<std::string>{"  ", "BB", "BB", "BB"}));
}

TEST_F(LimitsAgainstHost, BulkUpdateRefusedByTheHostStopsAUserUpload)
{
    CUserLimits page;
    auto* list = qobject_cast<QComboBox*>(page.Item(CUserLimits::IDC_USER_LIST));
    // All three registered users are listed. User 15's query shows branch 7's buy limit of 50.00.
    ASSERT_TRUE(WaitFor([&] { return list->count() == 3; }));
    list->setCurrentIndex(list->findText("15"));
    page.Click(CUserLimits::IDC_QUERY);
    ASSERT_TRUE(WaitFor([&] { return page.Text(CUserLimits::IDC_USER_NAME) == "DEALER FIFTEEN"; }));
    EXPECT_EQ(page.Text(CUserLimits::IDC_BRANCH_BUY_SET), "50.00");

    // The host refuses bulk updates from the second line on.
    const QString path = WriteFile("u.csv", "AB12,7,15,10,Unlimited\nAB12,7,16,10,10\nAB12,7,4000,1,1\n");
    limits.FailNext(5719, LimitsService::kBulkUpdateNotAllowed, 1);
    page.SetText(CUserLimits::IDC_UPLOAD_FILE, path);
    page.Click(CUserLimits::IDC_UPLOAD);
    ASSERT_TRUE(WaitFor([&] { return page.Text(CUserLimits::IDC_UPLOAD) == "Upload"; }));
    // After the refusal the page stops. Line three gets no result and is never sent, so the host
    // saw two 5719 requests. The status counts one success and one failure.
    EXPECT_EQ(page.Status(), "Upload process stopped. See file for details. (2 Records Processed: 1 Successful: 1 Failed)");
    EXPECT_EQ(ReadFile(path), "AB12,7,15,10,Unlimited,Success\nAB12,7,16,10,10,16488\nAB12,7,4000,1,1\n");
    // User 15's typed buy limit of 10 was stored as 1.0e8.
    EXPECT_EQ(limits.GetUserLimits(1, 15).buySet, 1.0e8);
    EXPECT_EQ(HostGot(5719).size(), 2u);
}

TEST_F(LimitsAgainstHost, OrderLimitsAreSetAndReadBack)
{
    testhost::LogonService logon(host, users);
    // User 15's quantity limit is preset to 700, so checking its limits shows a value distinct
    // from the default 100000.
    users.Update(1, 15, [](TestUser& u) { u.quantityLimit = 700; });
    COrdLim page;
    auto* box = qobject_cast<QComboBox*>(page.Item(COrdLim::IDC_USER));
    // The user list, then the own limits (100000 of 100 lakhs by default).
    ASSERT_TRUE(WaitFor([&] { return box->count() == 3 && page.Text(COrdLim::IDC_QUANTITY) == "100000"; }));
    EXPECT_EQ(HostGot(5133).size(), 1u);
    EXPECT_EQ(HostGot(5133)[0].size(), 48u);
    box->setCurrentIndex(box->findText("15"));
    page.Click(COrdLim::IDC_CHECK_LIMITS);
    ASSERT_TRUE(WaitFor([&] { return page.Text(COrdLim::IDC_QUANTITY) == "700"; }));
    page.SetText(COrdLim::IDC_VALUE, "3");
    page.SetText(COrdLim::IDC_QUANTITY, "250");
    page.Click(COrdLim::IDC_SET);
    ASSERT_TRUE(WaitFor([&] { return page.Status() == "Update successful"; }));
    // The quantity is stored as typed, while the value 3 is scaled to 3.0e7.
    EXPECT_EQ(users.Find(1, 15)->quantityLimit, 250.0);
    EXPECT_EQ(users.Find(1, 15)->valueLimit, 3.0e7);
}

} // namespace
