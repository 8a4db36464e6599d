// The user-administration dialogs on their own: what they send to the lending market's
// interactive window, and what they show for the replies routed to them.
#include "UserAdminFixture.h"

#include "core/CommandIds.h"
#include "logon/CResetPassword.h"
#include "logon/CResetUserDlg.h"
#include "logon/CUnlockUser.h"
#include "logon/LogonDefaults.h"
#include "settings/KzSettingNames.h"
#include "shell/CAppCommands.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <memory>

namespace kzt_user_admin_dialogs_test {

namespace {

using namespace useradmintest;

// Looks the control up by its dialog id and casts it to T. A missing control or one of another
// type records a non-fatal failure naming the id, and the test carries on with the null pointer.
template <class T>
T* Item(UserAdminDlg& d, int id)
{
    T* w = qobject_cast<T*>(d.GetDlgItem(id));
    EXPECT_NE(w, nullptr) << "item " << id;
    return w;
}

// Copies the combo's texts in display order, so comparing the lists checks order as well as
// contents. An empty combo gives an empty list.
QStringList Items(QComboBox* c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

// Adds nothing to the fixture; it only gives the dialog-wide and menu-command tests their own
// suite name.
class UserAdminDialogs : public UserAdminFixture
{
};

// ---------------------------------------------------------------------------------------------
// What every dialog does on opening, and how it treats a user-id list.

struct OpeningCase
{
    // Label handed to SCOPED_TRACE so a failure names the case.
    const char* name;
    // Factory rather than an instance, so each case builds a fresh dialog inside the loop and
    // controls when it is destroyed.
    std::function<std::unique_ptr<UserAdminDlg>()> make;
    // Key under which the application's task registry must file the open dialog.
    int windowType;
    // Transaction code expected in the single request sent on opening.
    int16_t request;
    int16_t reply;
    // Written into market session 1 before the dialog is built, because the opening request is
    // built from it.
    int16_t userType;
    // Expected big-endian 16-bit value at offset 44: 7 for the branch-manager reset cases, 0 for
    // the corporate-manager cases and for unlock.
    uint16_t branch;
    int combo;
};

// The two reset dialogs run once each with user types 4 and 5, so the branch field can be seen to
// follow the type. Unlock is tried only with type 5 and still expects branch 0.
const OpeningCase kOpenings[] = {
    {"reset user, corporate manager", [] { return std::make_unique<CResetUserDlg>(); }, 63, 5126, 5127, 4, 0,
     CResetUserDlg::IDC_USERID},
    {"reset user, branch manager", [] { return std::make_unique<CResetUserDlg>(); }, 63, 5126, 5127, 5, 7,
     CResetUserDlg::IDC_USERID},
    {"reset password, corporate manager", [] { return std::make_unique<CResetPassword>(); }, 66, 5135, 5136, 4, 0,
     CResetPassword::IDC_USERID},
    {"reset password, branch manager", [] { return std::make_unique<CResetPassword>(); }, 66, 5135, 5136, 5, 7,
     CResetPassword::IDC_USERID},
    {"unlock, branch manager", [] { return std::make_unique<CUnlockUser>(); }, 67, 5116, 5117, 5, 0,
     CUnlockUser::IDC_USERID},
};

TEST_F(UserAdminDialogs, OpeningRegistersTheDialogUnderItsTypeAndAsksForTheMembersUserIds)
{
    for (const OpeningCase& c : kOpenings) {
        SCOPED_TRACE(c.name);
        gApp.m_MarketSession[1].m_nUserType = c.userType;
        // Drops captured traffic from earlier cases so the single-request check sees only this
        // dialog's opening request.
        net->Clear();
        {
            // The inner block ends the dialog's life before the registry check below, so removal
            // on destruction is what gets tested.
            std::unique_ptr<UserAdminDlg> dialog = c.make();
            // Registration is already in place after construction, before any event has been
            // pumped.
            EXPECT_EQ(gApp.GetTaskCount(c.windowType), 1);
            EXPECT_EQ(gApp.GetTaskInfo(c.windowType, 0).pWnd, static_cast<KzWindow*>(dialog.get()));
            // The request is checked only after pending events run, so it may be queued rather
            // than sent from the constructor.
            PumpAll();
            const auto requests = net->Requests();
            ASSERT_EQ(requests.size(), 1u);
            const Bytes& r = requests[0];
            // 46 bytes: a 38-byte header, the member id at 38..42, one zero byte at 43, and the
            // two-byte branch at 44..45.
            ASSERT_EQ(r.size(), 46u);
            EXPECT_EQ(hostmsg::GetTransactionCode(r.data()), c.request);
            EXPECT_EQ(hostmsg::GetMessageLength(r.data()), 46);
            // Two blanks at offsets 6..7 inside the header.
            EXPECT_EQ(Text(r, 6, 2), "  ");
            EXPECT_EQ(Text(r, 38, 5), "AB12 ") << "member id blank-padded to five";
            EXPECT_EQ(hostmsg::GetU16BE(r.data() + 44), c.branch);
            EXPECT_EQ(r[43], 0);
        }
        // Checked after the block closes, when the dialog has been destroyed.
        EXPECT_EQ(gApp.GetTaskCount(c.windowType), 0) << "the closed dialog leaves the registry";
    }
}

TEST_F(UserAdminDialogs, UserListsLeaveOutTheSessionsOwnIdsAndRepeats)
{
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<UserAdminDlg>()> make;
        int16_t reply;
        int combo;
        // Status-line control, expected to stay empty after a well-formed list.
        int status;
        QStringList expected;
    };
    // Reset password leaves out the users logged on in either market, the others only the
    // lending market's own. The unlock list is sorted as text and drops repeats only of the
    // ids it already held before the reply.
    const Case cases[] = {
        {"reset password", [] { return std::make_unique<CResetPassword>(); }, 5136, CResetPassword::IDC_USERID,
         CResetPassword::IDC_STATUS, {"300", "20", "1000"}},
        {"reset user", [] { return std::make_unique<CResetUserDlg>(); }, 5127, CResetUserDlg::IDC_USERID,
         CResetUserDlg::IDC_STATUS, {"300", "20", "5000", "1000"}},
        {"unlock", [] { return std::make_unique<CUnlockUser>(); }, 5117, CUnlockUser::IDC_USERID,
         CUnlockUser::IDC_STATUS, {"1000", "20", "300", "300", "5000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<UserAdminDlg> dialog = c.make();
        dialog->show();
        PumpAll();
        // Six ids arrive: 300, the session's lending-market id, 20, the other market's id, 300
        // again and 1000. Reset password keeps 300, 20, 1000 in arrival order. Reset user keeps
        // kSelfCM, which its expected list shows as 5000. Unlock sorts as text, so "1000" < "20" <
        // "300" < "5000", and it keeps both 300s because its combo was empty before the reply.
        Deliver(*dialog, ListReply(c.reply, 6, {300, kSelfZORA, 20, kSelfCM, 300, 1000}));
        auto* combo = Item<QComboBox>(*dialog, c.combo);
        EXPECT_EQ(Items(combo), c.expected);
        // The first entry is selected once a list is filled.
        EXPECT_EQ(combo->currentIndex(), 0);
        EXPECT_TRUE(dialog->GetDlgItemText(c.status).isEmpty());

        // A second list adds only what is new.
        Deliver(*dialog, ListReply(c.reply, 2, {20, 77}));
        // 20 was already held, so every dialog, unlock included, drops it here. 77 is new and is
        // added.
        EXPECT_EQ(Items(combo).count(QStringLiteral("20")), 1);
        EXPECT_TRUE(Items(combo).contains(QStringLiteral("77")));
    }
}

TEST_F(UserAdminDialogs, AListAnnouncingMoreIdsThanAllowedOrThanReceivedFillsNothing)
{
    struct Case
    {
        const char* name;
        uint16_t count;
        std::vector<uint32_t> ids;
    };
    // Ids 10 to 1009: all distinct and well formed, so only the announced count can cause the
    // rejection.
    std::vector<uint32_t> thousand(1000);
    for (uint32_t i = 0; i < 1000; ++i)
        thousand[i] = 10 + i;
    // The first case announces more than the dialogs allow. The other two announce more ids than
    // the message carries, one with none at all.
    const Case lies[] = {
        {"1,000 ids", 1000, thousand},
        {"three announced, two sent", 3, {11, 12}},
        {"65,535 announced, none sent", 65535, {}},
    };
    for (const Case& lie : lies) {
        SCOPED_TRACE(lie.name);
        {
            // Each dialog gets its own block, so it is destroyed before the next one is built.
            CResetPassword dialog;
            dialog.show();
            Deliver(dialog, ListReply(5136, lie.count, lie.ids));
            EXPECT_EQ(Item<QComboBox>(dialog, CResetPassword::IDC_USERID)->count(), 0);
            // With nothing listed, focus is put on Exit.
            EXPECT_EQ(dialog.focusWidget(), dialog.GetDlgItem(CResetPassword::IDC_EXIT));
        }
        {
            CResetUserDlg dialog;
            dialog.show();
            Deliver(dialog, ListReply(5127, lie.count, lie.ids));
            EXPECT_EQ(Item<QComboBox>(dialog, CResetUserDlg::IDC_USERID)->count(), 0);
            EXPECT_EQ(dialog.focusWidget(), dialog.GetDlgItem(CResetUserDlg::IDC_EXIT));
            // Reset user also writes something to its status line; the text itself is not pinned
            // down here.
            EXPECT_FALSE(dialog.GetDlgItemText(CResetUserDlg::IDC_STATUS).trimmed().isEmpty());
        }
        {
            CUnlockUser dialog;
            dialog.show();
            Deliver(dialog, ListReply(5117, lie.count, lie.ids));
            EXPECT_EQ(Item<QComboBox>(dialog, CUnlockUser::IDC_USERID)->count(), 0);
            // Unlock leaves Get Details disabled, since there is no user to choose.
            EXPECT_FALSE(dialog.GetDlgItem(CUnlockUser::IDC_GET_DETAILS)->isEnabled());
        }
    }
    // Checked once after every case, so it only proves that at least one drop was logged.
    EXPECT_TRUE(AppLog().contains(QStringLiteral("User list dropped")));
}

// ---------------------------------------------------------------------------------------------
// Reset password

class ResetPasswordDialog : public UserAdminFixture
{
protected:
    // Owned by the fixture and destroyed first in TearDown.
    std::unique_ptr<CResetPassword> dialog;
    // Non-owning pointer to the dialog's user-id combo; valid until TearDown resets the dialog.
    QComboBox* combo = nullptr;

    // The dialog is shown and made active so focus, default buttons and Return behave as on
    // screen. It receives the list 11, 12, 13, then captured traffic is cleared so each test
    // counts only its own requests.
    void SetUp() override
    {
        UserAdminFixture::SetUp();
        dialog = std::make_unique<CResetPassword>();
        dialog->show();
        QApplication::setActiveWindow(dialog.get());
        PumpAll();
        Deliver(*dialog, ListReply(5136, 3, {11, 12, 13}));
        combo = Item<QComboBox>(*dialog, CResetPassword::IDC_USERID);
        net->Clear();
    }
    void TearDown() override
    {
        // Destroys the dialog before the base teardown, the reverse of SetUp's order.
        dialog.reset();
        UserAdminFixture::TearDown();
    }
    // Builds a 56-byte 5323 status reply for one user: the status letter at 42 and a big-endian
    // 32-bit value at 52..55, which a later reset must send back unchanged.
    Bytes StatusReply(uint32_t user, char letter, uint32_t value = 0xA1B2C3D4)
    {
        Bytes m = UserReply(5323, user, 0, 56);
        m[42] = uint8_t(letter);
        hostmsg::PutU32BE(m.data() + 52, value);
        return m;
    }
    // Current text of any control, looked up by its id.
    QString Field(int id) { return dialog->GetDlgItemText(id); }
    // The Reset button, checked for enabled and default state and clicked directly.
    QPushButton* Reset() { return Item<QPushButton>(*dialog, CResetPassword::IDC_RESET); }
};

TEST_F(ResetPasswordDialog, CheckStatusAsksForTheChosenUser)
{
    // Index 1 is "12", since the reset-password list keeps arrival order 11, 12, 13.
    combo->setCurrentIndex(1);
    QTest::mouseClick(dialog->GetDlgItem(CResetPassword::IDC_CHECK_STATUS), Qt::LeftButton);
    PumpAll();
    const auto requests = net->Requests();
    ASSERT_EQ(requests.size(), 1u);
    // 42 bytes: the 38-byte header plus the big-endian user id at 38..41.
    ASSERT_EQ(requests[0].size(), 42u);
    EXPECT_EQ(hostmsg::GetTransactionCode(requests[0].data()), 5322);
    EXPECT_EQ(hostmsg::GetU32BE(requests[0].data() + 38), 12u);

    // With the edit text empty the click sends nothing, so the total stays at the one request from
    // the first click.
    combo->setEditText(QString());
    QTest::mouseClick(dialog->GetDlgItem(CResetPassword::IDC_CHECK_STATUS), Qt::LeftButton);
    PumpAll();
    EXPECT_EQ(net->Requests().size(), 1u) << "nothing is asked for an empty user id";
}

TEST_F(ResetPasswordDialog, AnActiveUserIsRefusedAndNothingIsSent)
{
    // Status letter 'A' is shown as ACTIVE and refused at once.
    Deliver(*dialog, StatusReply(11, 'A'));
    EXPECT_EQ(Field(CResetPassword::IDC_STATUS_USERID), QStringLiteral("11"));
    EXPECT_EQ(Field(CResetPassword::IDC_USER_STATUS), QStringLiteral("ACTIVE"));
    EXPECT_EQ(Field(CResetPassword::IDC_STATUS), QStringLiteral("Password can not be reset for ACTIVE user."));
    EXPECT_FALSE(Reset()->isEnabled());
    EXPECT_TRUE(Field(CResetPassword::IDC_PASSWORD).isEmpty());

    // The disabled button cannot be clicked, so the handler is called directly to show that it
    // checks the status itself.
    dialog->OnReset(); // as the button's handler would run if it were reached
    PumpAll();
    // Requests(5740) returns only requests carrying that transaction code.
    EXPECT_TRUE(net->Requests(5740).empty());
    EXPECT_EQ(Field(CResetPassword::IDC_STATUS), QStringLiteral("Password can not be reset for ACTIVE user."));
}

TEST_F(ResetPasswordDialog, ADisabledUserIsResetWithTheTypedPasswordAndTheStatusValueEchoed)
{
    // 'D' is a status that allows a reset. The value is chosen so the echo can be traced byte by
    // byte.
    Deliver(*dialog, StatusReply(11, 'D', 0x01020304));
    EXPECT_EQ(Field(CResetPassword::IDC_USER_STATUS), QStringLiteral("DISABLED"));
    ASSERT_TRUE(Reset()->isEnabled());
    EXPECT_TRUE(Reset()->isDefault());
    EXPECT_EQ(dialog->focusWidget(), Reset());

    auto* password = Item<QLineEdit>(*dialog, CResetPassword::IDC_PASSWORD);
    QTest::keyClicks(password, "Ab9x");
    QTest::keyClick(dialog.get(), Qt::Key_Return); // "&Reset" is the default button
    PumpAll();
    const auto sent = net->Requests(5740);
    ASSERT_EQ(sent.size(), 1u);
    const Bytes& r = sent[0];
    // 56 bytes: user id at 38..41, the letter at 42, the password at 43..50 blank-padded to eight
    // ("Ab9x" plus four blanks), a zero at 51, and the echoed value at 52..55.
    ASSERT_EQ(r.size(), 56u);
    EXPECT_EQ(hostmsg::GetMessageLength(r.data()), 56);
    EXPECT_EQ(hostmsg::GetU32BE(r.data() + 38), 11u);
    EXPECT_EQ(r[42], 'D');
    EXPECT_EQ(Text(r, 43, 8), "Ab9x    ");
    EXPECT_EQ(r[51], 0);
    EXPECT_EQ(Text(r, 52, 4), std::string("\x01\x02\x03\x04", 4)) << "the status value goes back as received";
    // Reset stays disabled while the request is awaited.
    EXPECT_FALSE(Reset()->isEnabled());
    EXPECT_EQ(Field(CResetPassword::IDC_STATUS), QStringLiteral("Sending Reset Password Request to Host."));

    // A bare 38-byte 5741 header with no error counts as success and turns the shown status to
    // INACTIVE.
    Deliver(*dialog, testhost::TestHost::MakeMessage(5741, 38));
    EXPECT_EQ(Field(CResetPassword::IDC_USER_STATUS), QStringLiteral("INACTIVE"));
    EXPECT_EQ(Field(CResetPassword::IDC_STATUS), QStringLiteral("Password has been reset successfully."));
    EXPECT_FALSE(Reset()->isEnabled()) << "a new reset needs a new status";
    // The typed password must not appear anywhere in the application log.
    EXPECT_FALSE(AppLog().contains(QStringLiteral("Ab9x")));
}

TEST_F(ResetPasswordDialog, TheDefaultInitialPasswordIsNeverShownButSentWhenNoneIsTyped)
{
    struct Case
    {
        const char* name;
        const char* setting;   // null: the built-in value
        std::string expected;
    };
    // The built-in case must run first: the setting written by the second case is never removed
    // inside the loop. "Kz7#pw" is six characters, so two blanks pad it to eight. Its '#' could
    // not be typed into the password field, but the default is sent without that filter.
    const Case cases[] = {
        {"built-in default", nullptr, "Bimo@TR4"},
        {"firm's setting", "Kz7#pw", "Kz7#pw  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only a case with a setting writes the key, under the application settings path.
        if (c.setting) {
            ASSERT_TRUE(kz::Settings::createKey(QString::fromLatin1(kz::reg::kAppSettingsKey)));
            ASSERT_TRUE(kz::Settings::writeValue(QString::fromLatin1(kz::reg::kAppSettingsKey),
                                                 QString::fromLatin1(kz::logon::kDefaultPasswordZORAName),
                                                 QString::fromLatin1(c.setting)));
        }
        net->Clear();
        // Letter 'I' enables Reset without putting any text in the password field.
        Deliver(*dialog, StatusReply(13, 'I'));
        EXPECT_EQ(Field(CResetPassword::IDC_USER_STATUS), QStringLiteral("INACTIVE"));
        EXPECT_TRUE(Field(CResetPassword::IDC_PASSWORD).isEmpty()) << "the default is not put on the screen";
        // Clicked with nothing typed, so the dialog has to fall back on the default.
        QTest::mouseClick(Reset(), Qt::LeftButton);
        PumpAll();
        const auto sent = net->Requests(5740);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(Text(sent[0], 43, 8), c.expected);
        // The letter sent back is the one the status reply held.
        EXPECT_EQ(sent[0][42], 'I');
        Deliver(*dialog, testhost::TestHost::MakeMessage(5741, 38));
        EXPECT_EQ(Field(CResetPassword::IDC_USER_STATUS), QStringLiteral("INACTIVE")) << "stays inactive";
    }
    // Only the built-in value's leading text is searched, which is enough to show it was never
    // logged.
    EXPECT_FALSE(AppLog().contains(QStringLiteral("Bimo")));
}

TEST_F(ResetPasswordDialog, ThePasswordTakesOnlyLettersAndDigitsUpToEight)
{
    // An 'I' status makes the password field usable.
    Deliver(*dialog, StatusReply(11, 'I'));
    auto* password = Item<QLineEdit>(*dialog, CResetPassword::IDC_PASSWORD);
    struct Case
    {
        const char* typed;
        const char* shown;
    };
    // Blanks and punctuation are dropped and letters and digits kept. "Pass 1234567" becomes
    // "Pass1234567", eleven characters, and is cut to the first eight, "Pass1234". "--" leaves
    // nothing.
    const Case cases[] = {{"ab c", "abc"}, {"x!y@1#", "xy1"}, {"Pass 1234567", "Pass1234"}, {"--", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        password->clear();
        QTest::keyClicks(password, c.typed);
        EXPECT_EQ(password->text(), QString::fromLatin1(c.shown));
        // Filtering must leave the cursor at the end, so typing continues after the last kept
        // character.
        EXPECT_EQ(password->cursorPosition(), password->text().size());
    }
}

TEST_F(ResetPasswordDialog, ChoosingAnotherUserClearsTheStatusAndDisablesReset)
{
    Deliver(*dialog, StatusReply(11, 'I'));
    // Reset was enabled by the status reply; the typed text shows that the password field is
    // cleared as well.
    QTest::keyClicks(Item<QLineEdit>(*dialog, CResetPassword::IDC_PASSWORD), "abc");
    ASSERT_TRUE(Reset()->isEnabled());
    // With focus in the user id, Check Status becomes the default button instead of Reset.
    combo->setFocus();
    EXPECT_TRUE(Item<QPushButton>(*dialog, CResetPassword::IDC_CHECK_STATUS)->isDefault())
        << "in the user id, Enter asks for the status";
    // Down moves the selection from 11 to 12. The change clears the four fields and disables
    // Reset.
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(combo->currentText(), QStringLiteral("12"));
    for (int id : {CResetPassword::IDC_STATUS_USERID, CResetPassword::IDC_USER_STATUS, CResetPassword::IDC_STATUS,
                   CResetPassword::IDC_PASSWORD})
        EXPECT_TRUE(Field(id).isEmpty()) << id;
    EXPECT_FALSE(Reset()->isEnabled());
}

TEST_F(ResetPasswordDialog, HostRefusalsAreExplainedInTheStatusLine)
{
    struct Case
    {
        int16_t code;
        int16_t error;
        const char* text;
    };
    // Error codes arrive on status (5323), reset (5741) or list (5136) replies. 16260, 16264 and
    // 16271 share one text, as do 16684 and 17015. 16999 has no text of its own and gets "Unknown
    // Error.".
    const Case cases[] = {
        {5323, 16001, "Invalid user. Only Corporate manager can reset the password."},
        {5741, 16017, "Please re-submit your value."},
        {5741, 16063, "Invalid user status Password cannot be changed."},
        {5323, 16104, "System could not complete your transaction - ADMIN notified"},
        {5741, 16134, "Control disabled User."},
        {5323, 16260, "User is deleted."},
        {5323, 16264, "User is deleted."},
        {5741, 16271, "User is deleted."},
        {5323, 16273, "User does Not Exist"},
        {5741, 16684, "Can not change status, User should be dealer/Branch Manager/Admin/Inquiry."},
        {5741, 17015, "Can not change status, User should be dealer/Branch Manager/Admin/Inquiry."},
        {5136, 16999, "Unknown Error."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // A header-only 38-byte message that carries the error code.
        Deliver(*dialog, testhost::TestHost::MakeMessage(c.code, 38, c.error));
        EXPECT_EQ(Field(CResetPassword::IDC_STATUS), QString::fromLatin1(c.text));
        EXPECT_FALSE(Reset()->isEnabled());
    }
    // Because the 5136 case was refused, the list stays exactly as SetUp filled it.
    EXPECT_EQ(Items(combo), (QStringList{"11", "12", "13"})) << "a refused list changes nothing";
}

// At 50 bytes the letter at 42 still fits, but the value at 52..55 does not, so the whole reply is
// ignored.
TEST_F(ResetPasswordDialog, AStatusReplyTooShortForItsFieldsIsDropped)
{
    Bytes cut = StatusReply(11, 'I');
    cut.resize(50);
    // The header length is set to the new size, so the reply is consistently short rather than
    // mislabelled.
    hostmsg::SetMessageLength(cut.data(), 50);
    Deliver(*dialog, cut);
    EXPECT_TRUE(Field(CResetPassword::IDC_USER_STATUS).isEmpty());
    EXPECT_FALSE(Reset()->isEnabled());
    // No status letter is kept from the dropped reply.
    EXPECT_EQ(dialog->StatusLetter(), 0);
}

// ---------------------------------------------------------------------------------------------
// Reset user

class ResetUserDialog : public UserAdminFixture
{
protected:
    // Owned by the fixture and destroyed first in TearDown.
    std::unique_ptr<CResetUserDlg> dialog;
    // Non-owning pointer to the user-id combo; valid while the dialog lives.
    QComboBox* combo = nullptr;

    // Same order as the reset-password fixture, with the reset-user list reply 5127.
    void SetUp() override
    {
        UserAdminFixture::SetUp();
        dialog = std::make_unique<CResetUserDlg>();
        dialog->show();
        QApplication::setActiveWindow(dialog.get());
        PumpAll();
        Deliver(*dialog, ListReply(5127, 3, {11, 12, 13}));
        combo = Item<QComboBox>(*dialog, CResetUserDlg::IDC_USERID);
        net->Clear();
    }
    void TearDown() override
    {
        dialog.reset();
        UserAdminFixture::TearDown();
    }
    QString Status() { return dialog->GetDlgItemText(CResetUserDlg::IDC_STATUS); }
    // Returned as a plain widget, since the tests only click it and read its enabled state.
    QWidget* Reset() { return dialog->GetDlgItem(CResetUserDlg::IDC_RESET); }
};

TEST_F(ResetUserDialog, OpensOnTheLendingMarketWithTheListShown)
{
    // The lending-market radio button is checked on opening.
    EXPECT_TRUE(Item<QRadioButton>(*dialog, CResetUserDlg::IDC_ZORA)->isChecked());
    EXPECT_EQ(combo->currentText(), QStringLiteral("11"));
    EXPECT_EQ(dialog->focusWidget(), dialog->GetDlgItem(CResetUserDlg::IDC_EXIT));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Reset User Id"));

    // Switching to the other market empties the combo and asks for a new list. SetUp cleared the
    // traffic, so exactly one 5126 request is expected.
    QTest::mouseClick(dialog->GetDlgItem(CResetUserDlg::IDC_CM), Qt::LeftButton);
    PumpAll();
    EXPECT_EQ(combo->count(), 0) << "the list is asked for again";
    EXPECT_EQ(net->Requests(5126).size(), 1u);
}

TEST_F(ResetUserDialog, TheUserIdKeepsOnlyTheDigitsBeforeTheFirstOtherCharacter)
{
    // Cleared first so the typed characters are all that the field holds.
    combo->setEditText(QString());
    QTest::keyClicks(combo->lineEdit(), "12a");
    EXPECT_EQ(combo->currentText(), QStringLiteral("12"));
    // Setting the text directly is filtered too: "12a3" loses everything from 'a' on, including
    // the 3.
    combo->setEditText(QStringLiteral("12a3"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("12"));
    // A leading non-digit leaves nothing.
    combo->setEditText(QStringLiteral("x45"));
    EXPECT_EQ(combo->currentText(), QString());
}

TEST_F(ResetUserDialog, AResetIsSentAndItsSuccessNamesTheUser)
{
    // The id need not be in the list.
    combo->setEditText(QStringLiteral("4711"));
    QTest::mouseClick(Reset(), Qt::LeftButton);
    PumpAll();
    const auto sent = net->Requests(5723);
    ASSERT_EQ(sent.size(), 1u);
    // 210 bytes: the user id at 38..41, and the remaining 168 bytes from 42 on all zero.
    ASSERT_EQ(sent[0].size(), 210u);
    EXPECT_EQ(hostmsg::GetMessageLength(sent[0].data()), 210);
    EXPECT_EQ(hostmsg::GetU32BE(sent[0].data() + 38), 4711u);
    EXPECT_EQ(std::count(sent[0].begin() + 42, sent[0].end(), 0), 210 - 42) << "the rest is zero";
    // The combo and Reset stay disabled until a reply arrives.
    EXPECT_FALSE(combo->isEnabled());
    EXPECT_FALSE(Reset()->isEnabled());

    // Both 5724 and 5585 count as success. The second pass starts with the controls already given
    // back, so it shows that a success reply alone produces the same result.
    for (int16_t code : {int16_t(5724), int16_t(5585)}) {
        SCOPED_TRACE(code);
        Deliver(*dialog, UserReply(code, 4711));
        EXPECT_EQ(Status(), QStringLiteral("User ID: 4711  reset successfully."));
        EXPECT_TRUE(combo->isEnabled());
        EXPECT_TRUE(Reset()->isEnabled());
        // After success the selection returns to the first listed id.
        EXPECT_EQ(combo->currentText(), QStringLiteral("11"));
    }
}

TEST_F(ResetUserDialog, RefusalsShowTheirTextAndGiveTheControlsBack)
{
    struct Case
    {
        int16_t error;
        const char* text; // null: the status line stays as it was
    };
    // 16001 has no text here, so the status line must keep whatever it held before the reply.
    const Case cases[] = {
        {16148, "Invalid Dealer Id entered"}, {16560, "User can not log off self"},
        {16561, "Control user signed on"},    {16562, "User is already reset"},
        {16563, "Not authorised to reset the user"}, {16001, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        combo->setEditText(QStringLiteral("12"));
        QTest::mouseClick(Reset(), Qt::LeftButton);
        PumpAll();
        ASSERT_FALSE(Reset()->isEnabled());
        // Captured after the click, so it holds whatever sending the reset left in the status
        // line.
        const QString before = Status();
        Deliver(*dialog, UserReply(5724, 12, c.error));
        EXPECT_EQ(Status(), c.text ? QString::fromLatin1(c.text) : before);
        EXPECT_TRUE(combo->isEnabled());
        EXPECT_TRUE(Reset()->isEnabled());
    }
}

// ---------------------------------------------------------------------------------------------
// Unlock user

class UnlockUserDialog : public UserAdminFixture
{
protected:
    std::unique_ptr<CUnlockUser> dialog;
    QComboBox* combo = nullptr;

    // No list is delivered here, so tests can see the dialog's state before any reply.
    void SetUp() override
    {
        UserAdminFixture::SetUp();
        dialog = std::make_unique<CUnlockUser>();
        dialog->show();
        QApplication::setActiveWindow(dialog.get());
        PumpAll();
        combo = Item<QComboBox>(*dialog, CUnlockUser::IDC_USERID);
    }
    void TearDown() override
    {
        dialog.reset();
        // The timeout is reset after the dialog is gone, so a value set by one test does not carry
        // into the next.
        CUnlockUser::SetReplyTimeout(0);
        UserAdminFixture::TearDown();
    }
    QString Status() { return dialog->GetDlgItemText(CUnlockUser::IDC_STATUS); }
    bool Enabled(int id) { return dialog->GetDlgItem(id)->isEnabled(); }
    // Pumps after clicking, so any request the handler queues is captured.
    void Click(int id)
    {
        QTest::mouseClick(dialog->GetDlgItem(id), Qt::LeftButton);
        PumpAll();
    }
    // A details reply: addresses (blank-padded to 18), the value at 314, the lock letter.
    static Bytes Details(uint32_t user, const std::vector<std::string>& addresses, char lock,
                         uint32_t value = 0x0BADF00D)
    {
        // 319 bytes: fifteen 18-byte address slots from 44 to 313, the value at 314..317 and the
        // lock letter at 318.
        Bytes m = UserReply(5119, user, 0, 319);
        // Blanks every slot first, so slots without an address read as blank.
        std::memset(m.data() + 44, ' ', 15 * 18);
        for (size_t i = 0; i < addresses.size(); ++i)
            std::memcpy(m.data() + 44 + i * 18, addresses[i].data(), addresses[i].size());
        hostmsg::PutU32BE(m.data() + 314, value);
        m[318] = uint8_t(lock);
        return m;
    }
    // The unlock list is sorted as text ("12" before "4711"), so 4711 is found by its text rather
    // than by its index. Traffic is cleared before asking, so only the details request is
    // captured.
    void ListAndAskDetails()
    {
        Deliver(*dialog, ListReply(5117, 2, {4711, 12}));
        combo->setCurrentIndex(combo->findText(QStringLiteral("4711")));
        net->Clear();
        Click(CUnlockUser::IDC_GET_DETAILS);
    }
};

TEST_F(UnlockUserDialog, OpensWithTheReasonsInCapitalsAndTheDetailsControlsDisabled)
{
    auto* reasons = Item<QComboBox>(*dialog, CUnlockUser::IDC_REASON);
    // The reasons are shown in capitals, and the first one is preselected.
    EXPECT_EQ(Items(reasons), (QStringList{"VSAT/LL DOWN", "VSAT/LL FLUCTUATION", "VSAT/LL SLOW"}));
    EXPECT_EQ(reasons->currentIndex(), 0);
    for (int id : {CUnlockUser::IDC_PRIMARY_IP, CUnlockUser::IDC_REASON, CUnlockUser::IDC_SEND_REQUEST,
                   CUnlockUser::IDC_SECONDARY_IPS, CUnlockUser::IDC_GET_DETAILS})
        EXPECT_FALSE(Enabled(id)) << id;
    // The list request is still awaited, hence this message and the disabled controls.
    EXPECT_EQ(Status(), QStringLiteral("Request sent to Host - Please Wait..."));

    // The list reply enables Get Details, clears the status line and moves focus to the user id.
    Deliver(*dialog, ListReply(5117, 2, {4711, 12}));
    EXPECT_TRUE(Enabled(CUnlockUser::IDC_GET_DETAILS));
    EXPECT_TRUE(Status().isEmpty());
    EXPECT_EQ(dialog->focusWidget(), combo);
}

TEST_F(UnlockUserDialog, DetailsShowTheAddressesLastFirstAndTheUnlockCarriesReasonMemberAndValue)
{
    ListAndAskDetails();
    const auto asked = net->Requests(5118);
    ASSERT_EQ(asked.size(), 1u);
    // 42 bytes: the header plus the user id at 38..41.
    ASSERT_EQ(asked[0].size(), 42u);
    EXPECT_EQ(hostmsg::GetU32BE(asked[0].data() + 38), 4711u);
    // While the details are awaited even Exit is disabled.
    for (int id : {CUnlockUser::IDC_SEND_REQUEST, CUnlockUser::IDC_GET_DETAILS, CUnlockUser::IDC_EXIT})
        EXPECT_FALSE(Enabled(id)) << id;

    Deliver(*dialog, Details(4711, {"10.1.1.1", "10.2.2.2", "10.3.3.3", "10.4.4.4", "", "10.9.9.9"}, 'Y'));
    EXPECT_EQ(dialog->GetDlgItemText(CUnlockUser::IDC_PRIMARY_IP), QStringLiteral("10.1.1.1"));
    auto* list = Item<QTreeWidget>(*dialog, CUnlockUser::IDC_SECONDARY_IPS);
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows << list->topLevelItem(i)->text(0);
    EXPECT_EQ(rows, (QStringList{"10.4.4.4", "10.3.3.3", "10.2.2.2"})) << "ends at the first blank address";
    for (int id : {CUnlockUser::IDC_PRIMARY_IP, CUnlockUser::IDC_REASON, CUnlockUser::IDC_SEND_REQUEST,
                   CUnlockUser::IDC_SECONDARY_IPS, CUnlockUser::IDC_GET_DETAILS, CUnlockUser::IDC_EXIT})
        EXPECT_TRUE(Enabled(id)) << id;
    // Focus moves to the reason, and Send is made the default button.
    EXPECT_EQ(dialog->focusWidget(), dialog->GetDlgItem(CUnlockUser::IDC_REASON));
    EXPECT_TRUE(Item<QPushButton>(*dialog, CUnlockUser::IDC_SEND_REQUEST)->isDefault());

    QTest::keyClick(dialog->GetDlgItem(CUnlockUser::IDC_REASON), Qt::Key_Down); // "VSAT/LL FLUCTUATION"
    // Pressed twice with no reply in between; each press sends a request.
    Click(CUnlockUser::IDC_SEND_REQUEST);
    Click(CUnlockUser::IDC_SEND_REQUEST);
    const auto sent = net->Requests(5427);
    ASSERT_EQ(sent.size(), 2u) << "each press sends";
    const Bytes& r = sent[0];
    // 112 bytes: user id at 38..41, 36 zero bytes at 42..77, the echoed value at 78..81, the
    // member id at 82..86 padded to five, and the reason at 87..111 padded to 25. "VSAT/LL
    // FLUCTUATION" is nineteen characters, so six blanks follow it.
    ASSERT_EQ(r.size(), 112u);
    EXPECT_EQ(hostmsg::GetMessageLength(r.data()), 112);
    EXPECT_EQ(hostmsg::GetU32BE(r.data() + 38), 4711u);
    EXPECT_EQ(std::count(r.begin() + 42, r.begin() + 78, 0), 36);
    EXPECT_EQ(hostmsg::GetU32BE(r.data() + 78), 0x0BADF00Du);
    EXPECT_EQ(Text(r, 82, 5), "AB12 ");
    EXPECT_EQ(Text(r, 87, 25), "VSAT/LL FLUCTUATION      ");

    // Success disables Send and moves focus to Exit.
    Deliver(*dialog, UserReply(5428, 4711));
    EXPECT_FALSE(Enabled(CUnlockUser::IDC_SEND_REQUEST));
    EXPECT_EQ(Status(), QStringLiteral("Unlock Request Sent successfully"));
    EXPECT_EQ(dialog->focusWidget(), dialog->GetDlgItem(CUnlockUser::IDC_EXIT));
    // The same reply code carrying 16811 names the user in the status line.
    Deliver(*dialog, UserReply(5428, 4711, 16811));
    EXPECT_EQ(Status(), QStringLiteral("Duplicate request for user 4711"));
}

TEST_F(UnlockUserDialog, AnUnlockedUserOrAnInvalidAddressSendsNothing)
{
    ListAndAskDetails();
    // Lock letter 'N' still enables the reason, but Send only reports that the user is already
    // unlocked.
    Deliver(*dialog, Details(4711, {"10.1.1.1"}, 'N'));
    EXPECT_TRUE(Enabled(CUnlockUser::IDC_REASON)) << "the reason can be chosen";
    Click(CUnlockUser::IDC_SEND_REQUEST);
    EXPECT_EQ(Status(), QStringLiteral("User already unlocked"));

    Click(CUnlockUser::IDC_GET_DETAILS);
    // A blank primary address refuses the details: Send stays disabled while Get Details and Exit
    // are given back.
    Deliver(*dialog, Details(4711, {"", "10.2.2.2"}, 'Y'));
    EXPECT_EQ(Status(), QStringLiteral("Invalid IP Address"));
    EXPECT_FALSE(Enabled(CUnlockUser::IDC_SEND_REQUEST));
    EXPECT_TRUE(Enabled(CUnlockUser::IDC_GET_DETAILS));
    EXPECT_TRUE(Enabled(CUnlockUser::IDC_EXIT));
    // No lock status is kept from the refused reply.
    EXPECT_EQ(dialog->LockStatus(), 0);
    // Called directly because the button is disabled; the handler itself must send nothing.
    dialog->OnSendRequest();
    PumpAll();
    EXPECT_TRUE(net->Requests(5427).empty());
}

TEST_F(UnlockUserDialog, ErrorRepliesNameTheUserAndGiveExitBack)
{
    struct Case
    {
        int16_t error;
        const char* text;
    };
    // 16001 has no text of its own and leaves the status line empty.
    const Case cases[] = {
        {16273, "User 4711 not found. "},
        {16810, "User 4711 Already Unlocked "},
        {16811, "Duplicate request for user 4711"},
        {16001, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // Each pass delivers the list again. Both ids are already held, so nothing new is added to
        // the combo.
        ListAndAskDetails();
        ASSERT_FALSE(Enabled(CUnlockUser::IDC_EXIT));
        Deliver(*dialog, UserReply(5119, 4711, c.error));
        EXPECT_EQ(Status(), QString::fromLatin1(c.text));
        EXPECT_TRUE(Enabled(CUnlockUser::IDC_EXIT));
        EXPECT_TRUE(Enabled(CUnlockUser::IDC_USERID));
        // Get Details is re-enabled only by a change of selection.
        EXPECT_FALSE(Enabled(CUnlockUser::IDC_GET_DETAILS)) << "until another user is chosen";
        // Down then Up moves away from 4711 and back to it, and that selection change re-enables
        // Get Details.
        QTest::keyClick(combo, Qt::Key_Down);
        QTest::keyClick(combo, Qt::Key_Up);
        EXPECT_TRUE(Enabled(CUnlockUser::IDC_GET_DETAILS));
    }
}

TEST_F(UnlockUserDialog, ADetailsRequestWithoutReplyGivesExitBackAfterItsTimeOut)
{
    // The reply timeout is a static setting, shortened here so the test runs quickly; TearDown
    // sets it back to 0.
    CUnlockUser::SetReplyTimeout(50);
    ListAndAskDetails();
    ASSERT_FALSE(Enabled(CUnlockUser::IDC_EXIT));
    // Waits for the timeout to give Exit back, with a limit of 10000.
    ASSERT_TRUE(kz::PumpUntil([&] { return Enabled(CUnlockUser::IDC_EXIT); }, 10000));
    EXPECT_TRUE(Enabled(CUnlockUser::IDC_GET_DETAILS));
    EXPECT_EQ(Status(), QStringLiteral("No reply from Host - Please try again."));

    // A late or cut reply changes nothing after that; the details reply still shows when whole.
    Bytes cut = Details(4711, {"10.1.1.1"}, 'Y');
    // At 300 bytes the reply ends before the value at 314 and the lock letter at 318.
    cut.resize(300);
    hostmsg::SetMessageLength(cut.data(), 300);
    Deliver(*dialog, cut);
    EXPECT_TRUE(dialog->GetDlgItemText(CUnlockUser::IDC_PRIMARY_IP).isEmpty());
    // The dropped reply is logged under its transaction code.
    EXPECT_TRUE(AppLog().contains(QStringLiteral("TCode - 5119")));
}

TEST_F(UnlockUserDialog, EscapeClosesTheDialogWhileADetailsReplyIsAwaited)
{
    ListAndAskDetails();
    ASSERT_FALSE(Enabled(CUnlockUser::IDC_EXIT));
    // Escape rejects the dialog even though Exit is disabled.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

// ---------------------------------------------------------------------------------------------
// The menu commands

TEST_F(UserAdminDialogs, CommandsOpenTheirDialogsOnlyForTheUserTypesAllowed)
{
    // Registers the user-administration command handlers; they are cleared again at the end so
    // later tests do not see them.
    InstallUserAdminCommands();
    struct Case
    {
        int command;
        int16_t userType;
        const char* dialog; // null: refused by the guard
        int16_t request;
    };
    // Reset password is allowed only for type 4. Reset user is allowed for types 4 and 5. Unlock
    // is allowed for type 4 and refused for type 3. Type 0 is refused wherever it is tried.
    const Case cases[] = {
        {CommandId::ResetPassword, 4, "Reset Password", 5135}, {CommandId::ResetPassword, 5, nullptr, 0}, {CommandId::ResetPassword, 0, nullptr, 0},
        {CommandId::ResetUserId, 4, "Reset User Id", 5126},  {CommandId::ResetUserId, 5, "Reset User Id", 5126}, {CommandId::ResetUserId, 0, nullptr, 0},
        {CommandId::UnlockUser, 4, "Unlock User", 5116},    {CommandId::UnlockUser, 3, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.command << " type " << c.userType);
        // Logs on afresh with each case's user type before its command runs.
        LogOn(c.userType);
        boxes.clear();
        net->Clear();
        // OnCommand reports the command as handled whether or not the guard lets it open a dialog.
        EXPECT_TRUE(CAppCommands::OnCommand(c.command));
        PumpAll();
        const auto shown = boxes.boxes();
        // If allowed, exactly one box is shown, marked as a dialog with the expected title, and it
        // sends its opening request.
        if (c.dialog) {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_TRUE(shown[0].dialog);
            EXPECT_EQ(shown[0].text, QString::fromLatin1(c.dialog));
            ASSERT_EQ(net->Requests().size(), 1u);
            EXPECT_EQ(hostmsg::GetTransactionCode(net->Requests()[0].data()), c.request);
        } else {
            // If refused, either nothing is shown or a box that is not a dialog, and no request
            // goes out.
            EXPECT_TRUE(shown.empty() || !shown[0].dialog);
            EXPECT_TRUE(net->Requests().empty());
        }
    }
    // Empty handlers replace the installed ones.
    for (int id : {CommandId::ResetUserId, CommandId::ResetPassword, CommandId::UnlockUser})
        CAppCommands::SetCommandHandler(id, {});
}

} // namespace

} // namespace kzt_user_admin_dialogs_test
