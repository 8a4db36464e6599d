// The user-administration dialogs end to end: the lending market's interactive window made by
// its worker thread, talking to the test host on 127.0.0.1, whose user administration answers
// from its users.
#include "UserAdminFixture.h"

#include "AdminService.h"
#include "TestUsers.h"
#include "logon/CResetPassword.h"
#include "logon/CResetUserDlg.h"
#include "logon/CUnlockUser.h"
#include "hostcomm/ThreadWindowMakers.h"
#include "session/CKPlusThread.h"
#include "session/CThreadWnd.h"
#include "platform/KzWindowMessages.h"
#include "support/HostLink.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace kzt_user_admin_host_test {

namespace {

using namespace useradmintest;
using testhost::AdminService;
using testhost::TestHost;
using testhost::TestUser;

// The bound that every WaitFor hands to kz::PumpUntil; each wait in these tests gives up and fails
// its ASSERT once it is reached.
constexpr int kWait = 10000;

// Swaps the fixture's recording sink for the real interactive window made by a worker thread, so
// each dialog's requests go over the link to the test host and its replies come back through that
// window.
class UserAdminAgainstHost : public UserAdminFixture
{
protected:
    TestHost host{2};
    testhost::TestUsers users;
    // The service answers from `users`, so `users` has to be declared above it and is constructed
    // first; users added after Install are still seen, because the service reads the store when a
    // request arrives.
    AdminService admin{users};

    void SetUp() override
    {
        UserAdminFixture::SetUp();
        // The base SetUp put the recording sink in the interactive slot; clearing it leaves the
        // slot to the window that the worker started below creates, which the last ASSERT checks
        // is live.
        gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveZORA, nullptr);
        ASSERT_TRUE(host.Start());
        admin.Install(host);
        // Member AB12: the manager who is logged on, a disabled (locked) dealer, a signed-on
        // dealer, an inactive one. Another member's user is never listed.
        users.Add(User(kSelfZORA, 4, true, false));
        // User 11 is locked and not signed on, 12 is signed on, and 13 is neither; the tests below
        // rely on these three states.
        users.Add(User(11, 0, false, true));
        users.Add(User(12, 0, true, false));
        users.Add(User(13, 0, false, false));
        // Id 99 belongs to member ZZ9, so every combo below is expected to hold only 11, 12 and
        // 13: neither this user nor the logged-on manager 4000 is listed.
        TestUser other = User(99, 0, false, true);
        other.memberId = "ZZ9";
        users.Add(other);

        gApp.BuildRoutingTables();
        gApp.m_MarketSession[1].m_bDownloadDone = 1;
        gApp.m_Config[1].m_ConnectionSettings = CONNECTION_SETTINGS{};
        kztest::RouteInteractiveToHost(host, 1);
        kztest::UseNetworkWindows();
        ASSERT_NE(kztest::StartInteractiveWorker(), nullptr);
        ASSERT_TRUE(kz::IsWindow(gApp.GetNetworkWindow(NetworkWindowSlot::InteractiveZORA).hWnd));
    }

    // The worker and the host are stopped first, and the base TearDown runs last, because it
    // compares the live blocks with the count taken at SetUp.
    void TearDown() override
    {
        kztest::StopWorkers();
        host.Stop();
        // The reply timeout is a setting of the class rather than of one dialog, so it is put back
        // to 0 after every test.
        CUnlockUser::SetReplyTimeout(0);
        UserAdminFixture::TearDown();
    }

    // Builds a user of member AB12, branch 7, market 1, whose password is "Old1pass", with the
    // given type and its signed-on and locked states.
    static TestUser User(int32_t id, int16_t type, bool signedOn, bool locked)
    {
        TestUser u;
        u.market = 1;
        u.userId = id;
        u.memberId = "AB12";
        u.password = "Old1pass";
        u.userType = type;
        u.branchId = 7;
        u.signedOn = signedOn;
        u.locked = locked;
        return u;
    }

    // The requests of a code that reached the host (internal form).
    std::vector<Bytes> HostGot(int16_t code) const
    {
        // Keeps only the market-1 requests with this code, in the order they arrived, and fails
        // the test for any of them that did not pass the host's checksum, sequence and length
        // checks.
        std::vector<Bytes> out;
        for (const auto& r : host.Received(1))
            if (r.code == code) {
                EXPECT_TRUE(r.checksumOk && r.sequenceOk && r.lengthOk);
                out.push_back(r.message);
            }
        return out;
    }

    static QStringList Items(QComboBox* c)
    {
        QStringList out;
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    }
    static void Click(UserAdminDlg& d, int id) { QTest::mouseClick(d.GetDlgItem(id), Qt::LeftButton); }
    // Pumps events until `done` holds or kWait runs out, and returns whether `done` held.
    static bool WaitFor(const std::function<bool()>& done) { return kz::PumpUntil(done, kWait); }
};

TEST_F(UserAdminAgainstHost, ResetPasswordOfADisabledUserGivesItANewPasswordToChange)
{
    CResetPassword dialog;
    dialog.show();
    auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(CResetPassword::IDC_USERID));
    // Three entries once the list reply has arrived; their order is checked on the next line.
    ASSERT_TRUE(WaitFor([&] { return combo->count() == 3; }));
    EXPECT_EQ(Items(combo), (QStringList{"11", "12", "13"}));

    // A signed-on user is active: refused by the terminal without a reset request.
    combo->setCurrentIndex(1);
    // Index 1 is user 12, who is signed on; it reads ACTIVE and the reset button stays disabled,
    // and the single 5740 counted at the end shows no request was sent for this user.
    Click(dialog, CResetPassword::IDC_CHECK_STATUS);
    ASSERT_TRUE(WaitFor([&] { return dialog.GetDlgItemText(CResetPassword::IDC_USER_STATUS) == "ACTIVE"; }));
    EXPECT_FALSE(dialog.GetDlgItem(CResetPassword::IDC_RESET)->isEnabled());

    // Index 0 is user 11, who is locked, so the status reads DISABLED and a reset is allowed.
    combo->setCurrentIndex(0);
    Click(dialog, CResetPassword::IDC_CHECK_STATUS);
    ASSERT_TRUE(WaitFor([&] { return dialog.GetDlgItemText(CResetPassword::IDC_USER_STATUS) == "DISABLED"; }));
    QTest::keyClicks(dialog.GetDlgItem(CResetPassword::IDC_PASSWORD), "New2pass");
    Click(dialog, CResetPassword::IDC_RESET);
    ASSERT_TRUE(WaitFor([&] {
        return dialog.GetDlgItemText(CResetPassword::IDC_STATUS) == "Password has been reset successfully.";
    }));
    // After the reset, user 11 is inactive: the host keeps the new password, requires it to be
    // changed, and clears the lock.
    EXPECT_EQ(dialog.GetDlgItemText(CResetPassword::IDC_USER_STATUS), QStringLiteral("INACTIVE"));
    const auto user = users.Find(1, 11);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->password, "New2pass");
    EXPECT_TRUE(user->mustChangePassword);
    EXPECT_FALSE(user->locked);

    // Exactly one reset request was sent: 56 bytes, with 'D' at byte 42 and, at 52, the value
    // AdminService::StampOf gives for user 11.
    const auto resets = HostGot(5740);
    ASSERT_EQ(resets.size(), 1u);
    EXPECT_EQ(resets[0].size(), 56u);
    EXPECT_EQ(resets[0][42], 'D');
    EXPECT_EQ(hostmsg::GetU32BE(resets[0].data() + 52), AdminService::StampOf(11));
    // The user list is requested once, with the member id padded to five characters at offset 38.
    const auto lists = HostGot(5135);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(Text(lists[0], 38, 5), "AB12 ");
}

TEST_F(UserAdminAgainstHost, ResetPasswordRefusalsOfTheHostReachTheStatusLine)
{
    // Only a corporate manager may reset: with none signed on the host refuses.
    users.Update(1, kSelfZORA, [](TestUser& u) { u.userType = 5; });
    CResetPassword dialog;
    dialog.show();
    auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(CResetPassword::IDC_USERID));
    ASSERT_TRUE(WaitFor([&] { return combo->count() == 3; }));
    // Index 2 is user 13, who is neither signed on nor locked, so the status reads INACTIVE; the
    // reset is then pressed with no password typed.
    combo->setCurrentIndex(2);
    Click(dialog, CResetPassword::IDC_CHECK_STATUS);
    ASSERT_TRUE(WaitFor([&] { return dialog.GetDlgItemText(CResetPassword::IDC_USER_STATUS) == "INACTIVE"; }));
    Click(dialog, CResetPassword::IDC_RESET);
    ASSERT_TRUE(WaitFor([&] {
        return dialog.GetDlgItemText(CResetPassword::IDC_STATUS) ==
               "Invalid user. Only Corporate manager can reset the password.";
    }));

    // An id the host has no user for, typed by hand, is reported on the status line after the
    // status check.
    combo->setEditText(QStringLiteral("555"));
    Click(dialog, CResetPassword::IDC_CHECK_STATUS);
    ASSERT_TRUE(WaitFor([&] { return dialog.GetDlgItemText(CResetPassword::IDC_STATUS) == "User does Not Exist"; }));
}

TEST_F(UserAdminAgainstHost, ResetUserSignsTheUserOffAndASecondResetIsRefused)
{
    CResetUserDlg dialog;
    dialog.show();
    auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(CResetUserDlg::IDC_USERID));
    ASSERT_TRUE(WaitFor([&] { return combo->count() == 3; }));
    EXPECT_EQ(Items(combo), (QStringList{"11", "12", "13"})) << "own id and other members' users left out";

    // Resets user 12, who is signed on: the host signs the user off, and the reset button stays
    // enabled for another try.
    combo->setCurrentIndex(1);
    Click(dialog, CResetUserDlg::IDC_RESET);
    ASSERT_TRUE(WaitFor([&] { return dialog.GetDlgItemText(CResetUserDlg::IDC_STATUS) == "User ID: 12  reset successfully."; }));
    EXPECT_FALSE(users.Find(1, 12)->signedOn);
    EXPECT_TRUE(dialog.GetDlgItem(CResetUserDlg::IDC_RESET)->isEnabled());

    // Resetting the same user a second time is refused as already reset, and the combo stays
    // usable.
    combo->setEditText(QStringLiteral("12"));
    Click(dialog, CResetUserDlg::IDC_RESET);
    ASSERT_TRUE(WaitFor([&] { return dialog.GetDlgItemText(CResetUserDlg::IDC_STATUS) == "User is already reset"; }));
    EXPECT_TRUE(combo->isEnabled());

    // Id 4711 is no user of the host, and the refusal comes back as an invalid dealer id.
    combo->setEditText(QStringLiteral("4711"));
    Click(dialog, CResetUserDlg::IDC_RESET);
    ASSERT_TRUE(WaitFor([&] { return dialog.GetDlgItemText(CResetUserDlg::IDC_STATUS) == "Invalid Dealer Id entered"; }));

    // All three presses reached the host as 5723 requests, so each refusal above came from the
    // host and not from the dialog; each request is 210 bytes, and the first carries user 12 at
    // offset 38.
    const auto resets = HostGot(5723);
    ASSERT_EQ(resets.size(), 3u);
    EXPECT_EQ(resets[0].size(), 210u);
    EXPECT_EQ(hostmsg::GetU32BE(resets[0].data() + 38), 12u);
}

TEST_F(UserAdminAgainstHost, UnlockOfALockedUserIsRequestedOnceAndARepeatIsADuplicate)
{
    admin.SetAddresses(11, {"10.0.0.1", "10.0.0.2", "10.0.0.3"});
    CUnlockUser dialog;
    dialog.show();
    auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(CUnlockUser::IDC_USERID));
    ASSERT_TRUE(WaitFor([&] { return combo->count() == 3; }));
    // With no selection made, the first entry, user 11, is current.
    EXPECT_EQ(combo->currentText(), QStringLiteral("11"));

    Click(dialog, CUnlockUser::IDC_GET_DETAILS);
    ASSERT_TRUE(WaitFor([&] { return dialog.GetDlgItemText(CUnlockUser::IDC_PRIMARY_IP) == "10.0.0.1"; }));
    auto* list = qobject_cast<QTreeWidget*>(dialog.GetDlgItem(CUnlockUser::IDC_SECONDARY_IPS));
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("10.0.0.3"));
    EXPECT_EQ(list->topLevelItem(1)->text(0), QStringLiteral("10.0.0.2"));

    // Two presses before any answer: the host takes the first and calls the second a duplicate.
    Click(dialog, CUnlockUser::IDC_SEND_REQUEST);
    Click(dialog, CUnlockUser::IDC_SEND_REQUEST);
    ASSERT_TRUE(WaitFor([&] { return admin.UnlockRequests().size() == 2; }));
    ASSERT_TRUE(WaitFor([&] { return dialog.GetDlgItemText(CUnlockUser::IDC_STATUS) == "Duplicate request for user 11"; }));
    EXPECT_FALSE(dialog.GetDlgItem(CUnlockUser::IDC_SEND_REQUEST)->isEnabled());
    // The first request as the host read it: user 11, the member id and the reason padded with
    // blanks, and the stamp the service holds for user 11.
    const auto seen = admin.UnlockRequests()[0];
    EXPECT_EQ(seen.userId, 11);
    EXPECT_EQ(seen.memberId, "AB12 ");
    EXPECT_EQ(seen.reason, "VSAT/LL DOWN             ");
    EXPECT_EQ(seen.value, AdminService::StampOf(11));

    // Approved by the exchange: asking again finds the user unlocked.
    ASSERT_TRUE(admin.ApproveUnlock(11));
    // Moving down and back up through the keyboard re-selects user 11, as a user would, before the
    // details are asked for again.
    QTest::keyClick(combo, Qt::Key_Down);
    QTest::keyClick(combo, Qt::Key_Up);
    Click(dialog, CUnlockUser::IDC_GET_DETAILS);
    ASSERT_TRUE(WaitFor([&] { return dialog.LockStatus() == 'N'; }));
    // No wait follows this press: "User already unlocked" is already on the status line right
    // after the click, so the dialog refuses from the 'N' lock status it holds, without asking the
    // host.
    Click(dialog, CUnlockUser::IDC_SEND_REQUEST);
    EXPECT_EQ(dialog.GetDlgItemText(CUnlockUser::IDC_STATUS), QStringLiteral("User already unlocked"));
}

TEST_F(UserAdminAgainstHost, UnlockDetailsOfAnUnknownUserNameItAndGiveExitBack)
{
    CUnlockUser dialog;
    dialog.show();
    auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(CUnlockUser::IDC_USERID));
    ASSERT_TRUE(WaitFor([&] { return combo->count() == 3; }));
    combo->setCurrentIndex(combo->findText(QStringLiteral("13")));
    // Makes the service fail only the next 5118 request with kUserNotFound; the dialog then names
    // the user, with a trailing blank, and leaves Exit enabled.
    admin.FailNext(5118, AdminService::kUserNotFound);
    Click(dialog, CUnlockUser::IDC_GET_DETAILS);
    ASSERT_TRUE(WaitFor([&] { return dialog.GetDlgItemText(CUnlockUser::IDC_STATUS) == "User 13 not found. "; }));
    EXPECT_TRUE(dialog.GetDlgItem(CUnlockUser::IDC_EXIT)->isEnabled());
}

} // namespace

} // namespace kzt_user_admin_host_test
