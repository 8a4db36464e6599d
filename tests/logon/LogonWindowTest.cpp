// The logon window: form checks and password policy, the wait for the host and its 30-second
// timer, host replies (errors, 16053, managers, administrators, progress), logon completion,
// a second market's logon, Esc, Exit and the configuration and database paths. The window is
// made by the window factory in a headless MDI area; the conversations are scripted fakes.
#include "shell/CAppFactory.h"
#include "session/CAppSession.h"
#include "controls/CGButton.h"
#include "controls/CGEdit.h"
#include "shell/CKOVAMain.h"
#include "logon/CLogon.h"
#include "hostcomm/CNetworkWindow.h"
#include "shell/CMDIChild.h"
#include "session/CUtilBlocks.h"
#include "platform/KzMessageBox.h"
#include "shell/MdiHost.h"
#include "settings/CAppRegistry.h"
#include "settings/KzSettings.h"
#include "support/RecordingWindow.h"
#include "support/TempDatabases.h"
#include "localdb/CRDMDB.h"
#include "shell/SessionUi.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QComboBox>
#include <QMdiArea>
#include <QTemporaryDir>
#include <QTest>
#include "hostcomm/BroadcastSettings.h"
#include "settings/AppSettingsFields.h"

#include <gtest/gtest.h>
#include "support/ColourBlocks.h"
#include "controls/CGStatic.h"
#include <QImage>
#include <QPixmap>

#include <cstring>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace kzt_logon_window_test {

namespace {

// What the fake conversation does with the next reply it is handed.
struct ScriptedReply {
    // Left at its defaults, a step is a success with status 0, no text and the session's user type
    // untouched; ProcessReply falls back to this when the script has run out, so extra replies
    // count as successes.
    int result = 1;              // 1 the conversation goes on, 0 it stopped
    i16 code = 0;                // status code
    const char* text = nullptr;  // status text (null: none)
    // Any other value, such as 1 or 6 in the manager and administrator cases, is written into the
    // market's m_nUserType before the window looks at the reply.
    int userType = -100;         // user type written into the session record; -100 leaves it
};

// One SendSignOn call as the window made it; the fields are std::string copies, so they can be
// compared after the window has cleared its form.
struct SignOnCall {
    std::string user, member, password, newPassword;
};

// Plays the host's side of one market's conversation: it records every sign-on, dealer sign-on and
// reply length, and answers each reply with the next scripted step.
class FakeHelper : public CLogonHelper {
public:
    explicit FakeHelper(int market) : m_nMarket(market) {}

    // The call is recorded before the post is judged, so signOns also counts a sign-on whose post
    // failed.
    int SendSignOn(const char* user, const char* member, const char password[9], const char newPassword[9]) override
    {
        signOns.push_back({user, member, password, newPassword});
        // Only a successful post sets m_bSignOnSent; the timeout, error and Esc cases then expect
        // the window to have cleared it again.
        if (postSucceeds)
            gApp.m_MarketSession[m_nMarket].m_bSignOnSent = 1;
        return postSucceeds ? 1 : 0;
    }
    // The dealer sign-on always counts as posted and marks the market as waiting; variants keeps
    // the dealer id exactly as the window passed it.
    int SendSignOnVariant(int variant, const char* dealerId) override
    {
        variants.push_back({variant, dealerId});
        gApp.m_MarketSession[m_nMarket].m_bSignOnSent = 1;
        return 1;
    }
    // The order matters: BeginReply, the recorded length, the onReply hook (the database writes of
    // an update), then the scripted step's user type, code and text, all before the result reaches
    // the window.
    int ProcessReply(uint8_t*, std::size_t length) override
    {
        // Called before m_nStatusCode and the status text are set below, so it runs at the start
        // of every reply ahead of the new values.
        BeginReply();
        replyLengths.push_back(length);
        if (onReply)
            onReply();
        // With an empty script, step keeps its defaults: result 1, code 0, no text, user type left
        // as it is.
        ScriptedReply step;
        if (!script.empty()) {
            step = script.front();
            script.pop_front();
        }
        // -100 is the marker for leaving the session's user type alone.
        if (step.userType != -100)
            gApp.m_MarketSession[m_nMarket].m_nUserType = static_cast<i16>(step.userType);
        m_nStatusCode = step.code;
        // A null text leaves the helper's status text as it was; after a host error the window is
        // expected to have cleared it (see the host-error case).
        if (step.text)
            SetStatusText(step.text);
        return step.result;
    }
    // Uses TextBeforeFirstDot itself, so the shown text is cut as the window cuts it: "Invalid
    // user id. Please check and retry." shows as "Invalid user id ", and a text with no full stop
    // in its first 78 characters shows nothing.
    std::unique_ptr<char[]> CopyTextBeforeDot(const char* text) override { return TextBeforeFirstDot(text); }
    // Counted so the logon-complete case can check that exactly one user-data request follows a
    // completed logon.
    int SendUserDataRequest() override
    {
        ++userDataRequests;
        return 1;
    }
    // Every user-type reply is accepted.
    int ProcessUserTypeReply(uint8_t*, std::size_t) override { return 1; }

    int m_nMarket;
    // Set to false to make SendSignOn fail the way a post that cannot be delivered does.
    bool postSucceeds = true;
    // Consumed from the front, one step per reply that reaches this helper.
    std::deque<ScriptedReply> script;
    std::vector<SignOnCall> signOns;
    std::vector<std::pair<int, std::string>> variants;
    // One entry per reply handed to this market's helper, in arrival order; a reply for an unknown
    // market adds nothing here.
    std::vector<std::size_t> replyLengths;
    int userDataRequests = 0;
    // What the conversation does with the database for each reply (an update's writes).
    std::function<void()> onReply;
};

// Plain pointers to the helpers the view owns after UseHelper; Open sets them and TearDown nulls
// them, so they are valid only while that view exists.
FakeHelper* g_helpers[2] = {};

// Stands in for the main frame and the interactive windows: records the application's messages
// and the requests to close, and answers none of them.
class RecordingWindow : public kztest::RecordingWindow {
public:
    using kztest::RecordingWindow::RecordingWindow;

protected:
    // Keeps WM_CLOSE and the application's own messages (WM_USER and above), so the WM_CLOSE and
    // WM_LOGOFF counts in the cases are not mixed with ordinary window traffic.
    bool Records(UINT message) const override { return message >= WM_USER || message == WM_CLOSE; }
    // Every recorded message is answered with 0.
    LRESULT Answer(UINT) const override { return 0; }
};

// Three rounds of Qt events and posted platform messages, so that a message posted while another
// is handled (a click that posts, a reply that posts) is delivered before the case checks the
// result.
void Pump()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        kz::PumpMessages();
    }
}

// Each case gets its own settings folder, a reset session, an 800x600 screen, default profiles for
// both markets and counting services; several cases call TearDown and SetUp themselves to run more
// than one logon in a loop.
class LogonWindowTest : public ::testing::Test {
protected:
    // m_host is given m_area's address; m_area is declared before m_host, so it is already
    // constructed when m_host uses it.
    LogonWindowTest() : m_host(&m_area) {}

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Registry and settings writes go to this case's temporary folder, so profiles written
        // here never reach another case.
        kz::Settings::setStorageFolder(m_dir.path());
        gApp.ResetForTest();
        // The connection records outlive the session reset; a test may change them.
        m_savedConfig[0] = gApp.m_Config[0];
        m_savedConfig[1] = gApp.m_Config[1];
        // A scale of 1 in both directions is what the layout case's numbers assume.
        gApp.m_fXFactor = gApp.m_fYFactor = 1.0f;
        // Profile 0 makes the form open on the CM market unless a case changes it before Open.
        gApp.m_ConnectionProfile = 0;
        gApp.m_bLogonWindowActive = 1;
        gApp.m_nBroadcastNotReady = 0;
        // No password digest yet; the logon-complete case expects it to become valid.
        gApp.m_bPwdDigestValid = 0;
        // With the common database marked open, openCommonDB is not called unless a case clears
        // this flag.
        gApp.m_bCommonDBOpen = 1;
        ScreenMetrics sm;
        sm.cxScreen = 800;
        sm.cyScreen = 600;
        // These metrics drive the form's layout: 600 / 4.5 gives the first row at 133 in the
        // layout case.
        ScreenMetrics::Set(sm);
        m_area.setGeometry(0, 0, 800, 600);
        m_area.show();
        CMdiHost::Set(&m_host);

        CAppRegistry registry(gApp);
        registry.WriteDefaultProfile(0, QStringLiteral("CMProfile"));
        // With a default profile for each market the configuration check passes; cases that write
        // an empty profile make the configuration sheet run.
        registry.WriteDefaultProfile(1, QStringLiteral("ZORAProfile"));

        // Kept both to restore in TearDown and so the address case can call the real
        // applyAddresses.
        m_savedServices = CLogon::Services();
        LogonWindowServices services = m_savedServices;
        // Counts each call and answers 1 or 0 as m_bCommonDBOpens says, so the failure case can
        // fail the first open and let the second succeed.
        services.openCommonDB = [this](int) { ++m_nCommonDBOpens; return m_bCommonDBOpens ? 1 : 0; };
        // By default the security table counts as filled, so the form is not locked after the
        // first successful reply.
        services.checkSecurityTable = [] { return 1; };
        // Stands in for the modal configuration sheet: it counts runs, lets a case act during the
        // run (write a profile), and answers with m_nConfigurationAnswer.
        services.runConfiguration = [this](QWidget*) {
            ++m_nConfigurationRuns;
            if (m_onConfiguration)
                m_onConfiguration();
            return m_nConfigurationAnswer;
        };
        // Records which market was handed addresses, in place of touching an interactive window.
        services.applyAddresses = [this](int market) { m_appliedAddresses.push_back(market); };
        CLogon::SetServices(services);

        gApp.m_pMainFrame = &m_frame;
        for (int m = 0; m < 2; ++m)
            gApp.SetNetworkWindow(m, &m_interactive[m]);
        // Runs before any case calls Open, which creates the window through the factory.
        RegisterLogonView();
    }

    void TearDown() override
    {
        // Destroys every MDI child the factory made, so no logon window survives into the next
        // case or the next loop round.
        for (QMdiSubWindow* w : m_area.subWindowList())
            if (auto* frame = dynamic_cast<CMDIChild*>(w))
                frame->DestroyWindow();
        // Objects scheduled with deleteLater are freed now, before the services and helpers they
        // may still use are swapped out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Pump();
        CLogon::SetServices(m_savedServices);
        // The helpers died with the view; clearing the pointers keeps a later Helper call from
        // reaching freed memory unnoticed.
        g_helpers[0] = g_helpers[1] = nullptr;
        gApp.m_pMainFrame = nullptr;
        // The network windows are unhooked before the recording windows behind them are destroyed.
        for (int m = 0; m < 2; ++m)
            gApp.SetNetworkWindow(m, nullptr);
        m_frame.DestroyWindow();
        m_interactive[0].DestroyWindow();
        m_interactive[1].DestroyWindow();
        CMdiHost::Set(nullptr);
        // The second reset follows the window's teardown; the saved connection records are written
        // back only afterwards, since the reset leaves them alone.
        gApp.ResetForTest();
        gApp.m_Config[0] = m_savedConfig[0];
        gApp.m_Config[1] = m_savedConfig[1];
        ScreenMetrics::Reset();
        kz::Settings::setStorageFolder(QString());
    }

    // Creates the window through the factory, finds it by its window type and gives each of the
    // two markets a FakeHelper; it uses EXPECT rather than ASSERT because it returns a value, so
    // on failure m_view stays null and the loop is skipped.
    CLogon* Open()
    {
        CAppFactory factory;
        EXPECT_NE(factory.CreateLogonWindow(TRUE), nullptr);
        m_view = dynamic_cast<CLogon*>(gApp.GetTaskInfo(CLogon::kWindowType, 0).pWnd);
        EXPECT_NE(m_view, nullptr);
        // The m_view check keeps the loop from handing helpers to a window that was not found.
        for (int market = 0; m_view && market < 2; ++market) {
            auto helper = std::make_unique<FakeHelper>(market);
            g_helpers[market] = helper.get();
            m_view->UseHelper(market, std::move(helper));
        }
        Pump();
        return m_view;
    }

    // Clears the field and types the text key by key, so the field's per-key rules (digits only,
    // upper case, length) apply as they would to a user.
    void Type(int slot, const QString& text)
    {
        CGEdit* e = m_view->Edit(slot);
        ASSERT_NE(e, nullptr);
        e->clear();
        QTest::keyClicks(e, text);
        Pump();
    }

    // All four fields are typed every time; an empty newPassword clears the New Password field
    // instead of leaving an earlier value.
    void Fill(const QString& user, const QString& member, const QString& password, const QString& newPassword = {})
    {
        Type(CLogon::kUserId, user);
        Type(CLogon::kMemberId, member);
        Type(CLogon::kPassword, password);
        Type(CLogon::kNewPassword, newPassword);
    }

    void Click(int slot)
    {
        m_view->Button(slot)->click();
        Pump();
    }

    // Reads the field's text, which is what the field kept after its own rules, not what was
    // typed.
    QString Text(int slot) const { return m_view->Edit(slot)->text(); }
    bool Enabled(int slot) const { return m_view->Edit(slot)->isEnabled(); }

    // Sends a block of zero bytes as WM_DATA_BLOCK with the market in wParam; FakeHelper ignores
    // the content and records only the length, 60 unless a case asks for another.
    void Reply(int market, std::size_t length = 60)
    {
        std::vector<unsigned char> message(length, 0);
        CUtilBlocks blocks;
        blocks.SendBlockToWindow(m_view, WM_DATA_BLOCK, u16(market), message.data(), i16(length));
    }

    // Delivers the logon timer's message at once instead of waiting the 30 seconds.
    void Expire() { m_view->SendMessage(WM_TIMER, CLogon::kLogonTimerId, 0); }

    // A sign-on with the user's own password, posted and waiting for the host.
    void SignOnAndWait(int market = 0)
    {
        // The count before is taken so the helper also works for a second sign-on in the same
        // case.
        const std::size_t before = g_helpers[market]->signOns.size();
        Fill(QStringLiteral("4711"), QStringLiteral("AB123"), QStringLiteral("secret1"));
        Click(CLogon::kConfirm);
        ASSERT_EQ(g_helpers[market]->signOns.size(), before + 1);
        // A posted sign-on starts the timer; without it the wait would never end on silence.
        ASSERT_TRUE(m_view->IsTimerRunning());
    }

    // Dereferences the pointer Open stored, so it may only be used after Open.
    FakeHelper& Helper(int market) { return *g_helpers[market]; }

    QTemporaryDir m_dir;
    QMdiArea m_area;
    CSimpleMdiHost m_host;
    RecordingWindow m_frame{"MainFrame"};
    // One recording window per market, named alike; the per-market WM_LOGOFF counts come from
    // these.
    RecordingWindow m_interactive[2] = {RecordingWindow("Interactive"), RecordingWindow("Interactive")};
    // Collects the texts of the message boxes the window raises, so cases can compare them instead
    // of answering real boxes.
    kz::MessageBoxRecorder m_boxes;
    LogonWindowServices m_savedServices;
    CLogon* m_view = nullptr;
    int m_nCommonDBOpens = 0;
    // What openCommonDB answers; the common-database case turns it off and on.
    bool m_bCommonDBOpens = true;
    int m_nConfigurationRuns = 0;
    // A configuration sheet is cancelled unless a case asks for OK or another answer.
    int m_nConfigurationAnswer = IDCANCEL;
    // Runs inside runConfiguration, after the run has been counted, so it sees the new count.
    std::function<void()> m_onConfiguration;
    std::vector<int> m_appliedAddresses;
    ConfigRecords m_savedConfig[2];
};

// --- The form and its checks ----------------------------------------------------------------------

TEST_F(LogonWindowTest, FormOpensOnTheProfileMarketWithItsFieldsLimitsAndHiddenDealerId)
{
    // Profile 1 is the second market; the form must open on it.
    gApp.m_ConnectionProfile = 1;
    Open();
    EXPECT_EQ(Text(CLogon::kMarket), QStringLiteral("ZORA"));
    EXPECT_FALSE(Enabled(CLogon::kMarket));
    EXPECT_EQ(m_view->GetFormMarket(), 1);
    // The market field offers both markets, even while it is disabled.
    EXPECT_EQ(m_view->Edit(CLogon::kMarket)->CompletionList().size(), 2);
    EXPECT_TRUE(m_view->Edit(CLogon::kDealerId)->isHidden());
    EXPECT_FALSE(m_view->Edit(CLogon::kDealerId)->isEnabled());
    EXPECT_EQ(m_view->Edit(CLogon::kPassword)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(m_view->Edit(CLogon::kNewPassword)->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(m_view->Button(CLogon::kUpload)->isEnabled());
    EXPECT_FALSE(m_view->Button(CLogon::kReport)->isEnabled());
    // The window reports 1001 as its id.
    EXPECT_EQ(m_view->GetWindowId(), 1001);

    // Digits only in User ID (at most 5); Member ID upper-cases what is typed.
    Type(CLogon::kUserId, QStringLiteral("a1b2345678"));
    // "a1b2345678" loses its letters, leaving "12345678", and the 5-digit limit keeps "12345".
    EXPECT_EQ(Text(CLogon::kUserId), QStringLiteral("12345"));
    Type(CLogon::kMemberId, QStringLiteral("ab-12x"));
    // Lower-case letters are upper-cased and the '-' is dropped: "ab-12x" becomes "AB12X".
    EXPECT_EQ(Text(CLogon::kMemberId), QStringLiteral("AB12X"));
    Type(CLogon::kPassword, QStringLiteral("123456789"));
    // Nine characters typed, eight kept: the password field takes at most 8.
    EXPECT_EQ(Text(CLogon::kPassword), QStringLiteral("12345678"));
}

// One refused form: the market, the four fields as typed, the status text the refusal must show,
// and the field it must empty.
struct FormCase {
    const char* name;
    int market;
    const char* user;
    const char* member;
    const char* password;
    const char* newPassword;
    // One of the CLogon status texts; it is compared as Latin-1.
    const char* status;
    // What the refused field holds afterwards.
    int emptiedSlot;
};

// Runs the same refused-form case once for each FormCase below.
class LogonFormChecks : public LogonWindowTest, public ::testing::WithParamInterface<FormCase> {};

TEST_P(LogonFormChecks, RefusedFormShowsItsTextAndSendsNothing)
{
    const FormCase& c = GetParam();
    gApp.m_ConnectionProfile = c.market;
    Open();
    Fill(c.user, c.member, c.password, c.newPassword);
    Click(CLogon::kConfirm);
    EXPECT_EQ(m_view->GetStatusText(), QString::fromLatin1(c.status));
    EXPECT_TRUE(Helper(c.market).signOns.empty());
    EXPECT_FALSE(m_view->IsTimerRunning());
    // A refused form must not mark the logon as requested.
    EXPECT_EQ(gApp.m_bLogonRequested.load(), 0);
    // -1 means the refusal empties no field, so nothing is checked.
    if (c.emptiedSlot >= 0) {
        EXPECT_TRUE(Text(c.emptiedSlot).isEmpty());
    }
    // A refusal leaves the user free to correct every field from User ID to New Password.
    for (int slot = CLogon::kUserId; slot <= CLogon::kNewPassword; ++slot)
        EXPECT_TRUE(Enabled(slot)) << slot;
}

// The case name becomes the test name, so a failure shows which refusal broke.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogonFormChecks,
    ::testing::Values(
        FormCase{"NoUser", 0, "", "AB123", "secret1", "", CLogon::kTextNoUserId, CLogon::kUserId},
        FormCase{"UserZero", 0, "0", "AB123", "secret1", "", CLogon::kTextNoUserId, CLogon::kUserId},
        FormCase{"UserZeros", 0, "000", "AB123", "secret1", "", CLogon::kTextNoUserId, CLogon::kUserId},
        FormCase{"NoMember", 0, "4711", "", "secret1", "", CLogon::kTextNoMember, -1},
        FormCase{"NoPasswords", 0, "4711", "AB123", "", "", CLogon::kTextNoPassword, -1},
        FormCase{"NewWithoutCurrent", 0, "4711", "AB123", "", "NEWPASS1", CLogon::kTextNoPassword, -1},
        FormCase{"DefaultCM", 0, "4711", "AB123", "QWPRZD", "", CLogon::kTextMustChange, CLogon::kPassword},
        FormCase{"DefaultZORA", 1, "4711", "AB123", "Bimo@TR4", "", CLogon::kTextMustChange, CLogon::kPassword},
        FormCase{"ShortNew", 0, "4711", "AB123", "secret1", "short12", CLogon::kTextPolicy, CLogon::kNewPassword},
        FormCase{"SameAsCurrent", 0, "4711", "AB123", "SAMEPAS1", "SAMEPAS1", CLogon::kTextSameAsCurrent,
                 CLogon::kNewPassword},
        FormCase{"NewIsDefault", 1, "4711", "AB123", "secret1", "Bimo@TR4", CLogon::kTextNewNotValid,
                 CLogon::kNewPassword},
        FormCase{"AcceptedNewAsksRetype", 0, "4711", "AB123", "secret1", "NEWPASS1", CLogon::kTextRetype,
                 CLogon::kNewPassword}),
    [](const ::testing::TestParamInfo<FormCase>& info) { return std::string(info.param.name); });

// A password that only starts the way a default one does is the user's own and is sent as it is.
TEST_F(LogonWindowTest, OnlyTheWholeDefaultPasswordForcesTheChange)
{
    Open();
    // The leading characters of the default are the user's own password.
    Fill(QStringLiteral("4711"), QStringLiteral("AB123"), QStringLiteral("QWP"));
    Click(CLogon::kConfirm);
    ASSERT_EQ(Helper(0).signOns.size(), 1u);
    EXPECT_EQ(Helper(0).signOns[0].password, "QWP");
    EXPECT_EQ(Helper(0).signOns[0].newPassword, "");
    // The window must not enter its forced-change state for a prefix.
    EXPECT_FALSE(m_view->MustChangePassword());
    EXPECT_EQ(m_view->GetStatusText(), QString::fromLatin1(CLogon::kTextSending));
}

// After a default password the form keeps asking for a new password until the new one has been
// typed twice.
TEST_F(LogonWindowTest, ForcedChangeNeedsTheNewPasswordTwiceThenSignsOnWithIt)
{
    Open();
    Fill(QStringLiteral("4711"), QStringLiteral("AB123"), QStringLiteral("QWPRZD"));
    Click(CLogon::kConfirm);
    // The default password was refused and the change is now required.
    ASSERT_TRUE(m_view->MustChangePassword());

    // Without the new password the change is asked for again, nothing is sent.
    Click(CLogon::kConfirm);
    EXPECT_EQ(m_view->GetStatusText(), QString::fromLatin1(CLogon::kTextMustChange));
    EXPECT_TRUE(Helper(0).signOns.empty());

    Type(CLogon::kNewPassword, QStringLiteral("NEWPASS1"));
    Click(CLogon::kConfirm);
    EXPECT_EQ(m_view->GetStatusText(), QString::fromLatin1(CLogon::kTextRetype));
    // Stage 2 means the new password is waiting for its confirmation; the field is cleared for the
    // retype.
    EXPECT_EQ(m_view->GetNewPasswordStage(), 2);
    EXPECT_TRUE(Text(CLogon::kNewPassword).isEmpty());
    EXPECT_TRUE(Helper(0).signOns.empty());

    Type(CLogon::kNewPassword, QStringLiteral("NEWPASS1"));
    Click(CLogon::kConfirm);
    ASSERT_EQ(Helper(0).signOns.size(), 1u);
    const SignOnCall& call = Helper(0).signOns[0];
    EXPECT_EQ(call.user, "4711");
    EXPECT_EQ(call.member, "AB123");
    // The sign-on after a forced change carries an empty current password and the new one.
    EXPECT_EQ(call.password, "");
    EXPECT_EQ(call.newPassword, "NEWPASS1");

    // Waiting for the host: the timer runs, the fields are disabled, the logon is requested.
    EXPECT_TRUE(m_view->IsTimerRunning());
    EXPECT_EQ(gApp.m_bLogonRequested.load(), 1);
    // While the host is waited on, every field from Market to Dealer ID is disabled.
    for (int slot = CLogon::kMarket; slot <= CLogon::kDealerId; ++slot)
        EXPECT_FALSE(Enabled(slot)) << slot;
    // Confirm while the sign-on is in flight does nothing.
    Click(CLogon::kConfirm);
    // A second Confirm while the sign-on is in flight must not post it again.
    EXPECT_EQ(Helper(0).signOns.size(), 1u);
}

TEST_F(LogonWindowTest, ConfirmationMustMatchAndTwoMisesResetTheForm)
{
    struct Case {
        const char* name;
        const char* first;
        const char* second;
    };
    // An empty confirmation counts as a wrong one: it must not sign on without the new password.
    const Case cases[] = {{"wrong", "NEWPASS2", "NEWPASS3"}, {"empty", "", ""}, {"emptyThenWrong", "", "OTHERPW1"}};
    // Each round opens its own window; TearDown and SetUp at the end reset the session and form
    // for the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        Fill(QStringLiteral("4711"), QStringLiteral("AB123"), QStringLiteral("secret1"), QStringLiteral("NEWPASS1"));
        Click(CLogon::kConfirm);
        // The new password was accepted and now waits for its confirmation.
        ASSERT_EQ(m_view->GetNewPasswordStage(), 2);

        Type(CLogon::kNewPassword, QString::fromLatin1(c.first));
        Click(CLogon::kConfirm);
        // The first miss only complains; the stage and the rest of the form stay.
        EXPECT_EQ(m_view->GetStatusText(), QString::fromLatin1(CLogon::kTextBadConfirm));
        EXPECT_EQ(m_view->GetNewPasswordStage(), 2);
        EXPECT_EQ(Text(CLogon::kUserId), QStringLiteral("4711"));

        Type(CLogon::kNewPassword, QString::fromLatin1(c.second));
        Click(CLogon::kConfirm);
        // The second miss drops the form back to stage 1 and empties it, so no sign-on can go out
        // with an unconfirmed new password.
        EXPECT_EQ(m_view->GetStatusText(), QString::fromLatin1(CLogon::kTextTwiceWrong));
        EXPECT_EQ(m_view->GetNewPasswordStage(), 1);
        EXPECT_TRUE(Text(CLogon::kUserId).isEmpty());
        EXPECT_TRUE(Text(CLogon::kPassword).isEmpty());
        EXPECT_TRUE(Helper(0).signOns.empty());
        TearDown();
        SetUp();
    }
}

// A miss followed by the right confirmation still signs on, with the old password and the
// confirmed new one.
TEST_F(LogonWindowTest, ConfirmationRightOnTheSecondTrySignsOn)
{
    Open();
    Fill(QStringLiteral("4711"), QStringLiteral("AB123"), QStringLiteral("secret1"), QStringLiteral("NEWPASS1"));
    Click(CLogon::kConfirm);
    Type(CLogon::kNewPassword, QStringLiteral("NEWPASS9"));
    Click(CLogon::kConfirm);
    Type(CLogon::kNewPassword, QStringLiteral("NEWPASS1"));
    Click(CLogon::kConfirm);
    ASSERT_EQ(Helper(0).signOns.size(), 1u);
    EXPECT_EQ(Helper(0).signOns[0].password, "secret1");
    EXPECT_EQ(Helper(0).signOns[0].newPassword, "NEWPASS1");
}

// Broadcast settings from the settings file that cannot work are named at logon, with the market
// and the setting, and the logon goes on: orders need no broadcast.
TEST_F(LogonWindowTest, UnusableBroadcastSettingsAreNamedAndTheLogonGoesOn)
{
    // The connection record that the broadcast check reads; the fields are set directly, not
    // through a profile.
    CONNECTION_SETTINGS& r = gApp.m_Config[0].m_ConnectionSettings;
    SetRecordField(r.PrimaryMarketProtocol, QStringLiteral("UDP"));
    // 999 is outside 0 to 255, so this is no IPv4 address.
    SetRecordField(r.PrimaryMarketAddressUDP, QStringLiteral("999.1.1.1"));
    // -70000 is outside the port range 0 to 65535.
    SetRecordField(r.PrimaryMarketCallDataUDP, QStringLiteral("-70000"));
    SetRecordField(r.LocalIPAddress, QStringLiteral("127.0.0.1"));
    Open();
    Fill(QStringLiteral("4711"), QStringLiteral("AB123"), QStringLiteral("secret1"));
    Click(CLogon::kConfirm);
    // Both unusable settings are named in one box, not one box each.
    ASSERT_EQ(m_boxes.texts().size(), 1u);
    const QString box = m_boxes.texts().front();
    EXPECT_TRUE(box.contains(QStringLiteral("CM Broadcast Multicast \"999.1.1.1\""))) << box.toStdString();
    EXPECT_TRUE(box.contains(QStringLiteral("CM Broadcast Port ID \"-70000\""))) << box.toStdString();
    // The sign-on still goes out after the box.
    EXPECT_EQ(Helper(0).signOns.size(), 1u);

    // Mended, the next logon says nothing.
    m_boxes.clear();
    SetRecordField(r.PrimaryMarketAddressUDP, QStringLiteral("239.50.0.1"));
    SetRecordField(r.PrimaryMarketCallDataUDP, QStringLiteral("7301"));
    // An empty list from CheckMarketBroadcast means no box on the next logon.
    EXPECT_TRUE(hostcomm::CheckMarketBroadcast(0).empty());
}

TEST_F(LogonWindowTest, SignOnThatCannotBePostedShowsFatalErrorAndKeepsTheForm)
{
    Open();
    // The post fails the way an undeliverable message does: SendSignOn returns 0 and the market is
    // not marked as waiting.
    Helper(0).postSucceeds = false;
    Fill(QStringLiteral("4711"), QStringLiteral("AB123"), QStringLiteral("secret1"));
    Click(CLogon::kConfirm);
    EXPECT_EQ(m_view->GetStatusText(), QString::fromLatin1(CLogon::kTextFatal));
    EXPECT_FALSE(m_view->IsTimerRunning());
    EXPECT_EQ(gApp.m_bLogonRequested.load(), 0);
    // The form is left as typed, so the user can retry without retyping.
    EXPECT_TRUE(Enabled(CLogon::kUserId));
    EXPECT_EQ(Text(CLogon::kUserId), QStringLiteral("4711"));
}

TEST_F(LogonWindowTest, TypingAKeyEmptiesTheStatusLineButEnterSubmits)
{
    Open();
    Fill(QStringLiteral(""), QStringLiteral("AB123"), QStringLiteral("secret1"));
    Click(CLogon::kConfirm);
    ASSERT_EQ(m_view->GetStatusText(), QString::fromLatin1(CLogon::kTextNoUserId));
    // Typing into any field clears a refusal's text from the status line.
    QTest::keyClicks(m_view->Edit(CLogon::kUserId), QStringLiteral("4711"));
    Pump();
    EXPECT_TRUE(m_view->GetStatusText().isEmpty());
    // Return in a field acts as Confirm: the sign-on goes out and the status shows the sending
    // text.
    QTest::keyClick(m_view->Edit(CLogon::kUserId), Qt::Key_Return);
    Pump();
    EXPECT_EQ(Helper(0).signOns.size(), 1u);
    EXPECT_EQ(m_view->GetStatusText(), QString::fromLatin1(CLogon::kTextSending));
}

// --- What the fields take: what the sign-on carries ----------------------------------------------

// Characters as a keyboard of any layout sends them: each key with its own text.
void TypeKeys(QWidget* w, const QString& text)
{
    // For ASCII the key code is the upper-cased character, which is how Qt numbers letter keys;
    // any other character goes as Key_unknown with its text, as a keyboard of another layout would
    // send it.
    for (const QChar c : text) {
        const int key = c.unicode() < 128 ? int(c.toUpper().unicode()) : int(Qt::Key_unknown);
        // Press and release are sent as a pair, the field's rules acting on the press.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
    Pump();
}

// An input method's composed text, as a CJK input method commits it.
void Compose(QWidget* w, const QString& text)
{
    // A commit string with no key press, the way an input method hands over composed text.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(w, &commit);
    Pump();
}

// One character the sign-on cannot carry: the field, what was typed, what the field kept and the
// sentence the status line must show.
struct WireCase {
    const char* name;
    int slot;
    const char* typed;   // UTF-8, a character at a time
    const char* kept;    // what the field holds
    const char* status;  // the sentence the refusal leaves on the status line
};

class LogonFieldsWire : public LogonWindowTest, public ::testing::WithParamInterface<WireCase> {};

// The field refuses the character as it is typed and says which characters it takes.
TEST_P(LogonFieldsWire, ACharacterTheSignOnCannotCarryIsRefusedAsTypedAndSaid)
{
    const WireCase& c = GetParam();
    Open();
    CGEdit* e = m_view->Edit(c.slot);
    e->setFocus();
    TypeKeys(e, QString::fromUtf8(c.typed));
    EXPECT_EQ(Text(c.slot), QString::fromUtf8(c.kept));
    EXPECT_EQ(m_view->GetStatusText(), QString::fromLatin1(c.status));
}

// In each case the typed text ends with a character the field does not take; kept is the same text
// without it.
INSTANTIATE_TEST_SUITE_P(
    Fields, LogonFieldsWire,
    ::testing::Values(
        WireCase{"PasswordCyrillic", CLogon::kPassword, "Demo@12\xD0\x94", "Demo@12",
                 "The Password takes only letters A-Z, digits and keyboard signs"},
        WireCase{"PasswordLatin1Letter", CLogon::kPassword, "Demo\xC3\xA9", "Demo",
                 "The Password takes only letters A-Z, digits and keyboard signs"},
        WireCase{"PasswordBlank", CLogon::kPassword, "Demo ", "Demo",
                 "The Password takes only letters A-Z, digits and keyboard signs"},
        WireCase{"NewPasswordCjk", CLogon::kNewPassword, "Secret1\xE6\xBC\xA2", "Secret1",
                 "The New Password takes only letters A-Z, digits and keyboard signs"},
        WireCase{"UserIdCyrillic", CLogon::kUserId, "100\xD0\x94", "100", "The User Id takes only digits"},
        WireCase{"UserIdLetter", CLogon::kUserId, "100a", "100", "The User Id takes only digits"},
        WireCase{"MemberIdSign", CLogon::kMemberId, "DEM%", "DEM", "The Member Id takes only letters A-Z and digits"},
        WireCase{"MemberIdCyrillic", CLogon::kMemberId, "DEM\xD0\x94", "DEM",
                 "The Member Id takes only letters A-Z and digits"}),
    [](const ::testing::TestParamInfo<WireCase>& info) { return std::string(info.param.name); });

TEST_F(LogonWindowTest, ThePasswordSentIsExactlyWhatTheFieldTook)
{
    // What a probe typed: before, the non-Latin letters went to the host as '?', so different
    // passwords arrived as the same bytes.
    Open();
    Type(CLogon::kUserId, QStringLiteral("4711"));
    Type(CLogon::kMemberId, QStringLiteral("AB123"));
    m_view->Edit(CLogon::kPassword)->setFocus();
    // The non-ASCII characters are refused as typed; of the ASCII ones, "%s\"'Demo" are the first
    // 8 the field takes, and "@123" falls past the 8-character limit.
    TypeKeys(m_view->Edit(CLogon::kPassword), QString::fromUtf8("\xD0\x94%s\"'\xE6\xBC\xA2" "Demo@123"));
    EXPECT_EQ(Text(CLogon::kPassword), QStringLiteral("%s\"'Demo"));
    Click(CLogon::kConfirm);
    ASSERT_EQ(Helper(0).signOns.size(), 1u);
    EXPECT_EQ(Helper(0).signOns[0].password, "%s\"'Demo");
    // No character was replaced with '?' on the way to the sign-on.
    EXPECT_EQ(Helper(0).signOns[0].password.find('?'), std::string::npos);
}

TEST_F(LogonWindowTest, PastedOrComposedTextTheSignOnCannotCarryIsRefusedWhole)
{
    Open();
    CGEdit* password = m_view->Edit(CLogon::kPassword);
    password->setFocus();
    TypeKeys(password, QStringLiteral("Ab1"));
    // A CJK input method commits its letters without a key of their own.
    Compose(password, QString::fromUtf8("\xE6\xBC\xA2\xE5\xAD\x97"));
    EXPECT_EQ(Text(CLogon::kPassword), QStringLiteral("Ab1"));
    EXPECT_EQ(m_view->GetStatusText(), QStringLiteral("The Password takes only letters A-Z, digits and keyboard signs"));
    // Pasted: refused whole, not cut to what fits.
    QApplication::clipboard()->setText(QString::fromUtf8("x\xD0\x94y"));
    // A paste holding a character the field refuses is refused whole, not cut down to its ASCII
    // part.
    QTest::keyClick(password, Qt::Key_V, Qt::ControlModifier);
    Pump();
    EXPECT_EQ(Text(CLogon::kPassword), QStringLiteral("Ab1"));
    // What the sign-on carries still goes in by either way.
    Compose(password, QStringLiteral("#2"));
    QApplication::clipboard()->setText(QStringLiteral("z!"));
    QTest::keyClick(password, Qt::Key_V, Qt::ControlModifier);
    Pump();
    // "Ab1", the composed "#2" and the pasted "z!" make "Ab1#2z!", seven characters, within the
    // limit of 8.
    EXPECT_EQ(Text(CLogon::kPassword), QStringLiteral("Ab1#2z!"));
}

// --- Configuration and database ----------------------------------------------------------------------

TEST_F(LogonWindowTest, MissingConfigurationRunsTheSheetAndCancelResetsTheForm)
{
    // An empty default profile for market 0 makes Confirm run the configuration sheet.
    CAppRegistry(gApp).WriteDefaultProfile(0, QString());
    Open();
    Fill(QStringLiteral("4711"), QStringLiteral("AB123"), QStringLiteral("secret1"));
    Click(CLogon::kConfirm);
    ASSERT_EQ(m_boxes.texts().size(), 1u);
    EXPECT_EQ(m_boxes.texts()[0], QString::fromLatin1(CLogon::kBoxNoConfiguration));
    // Cancel answers the sheet once; the form is reset and no sign-on goes out.
    EXPECT_EQ(m_nConfigurationRuns, 1);
    EXPECT_TRUE(Helper(0).signOns.empty());
    EXPECT_TRUE(Text(CLogon::kUserId).isEmpty());

    // A cancelled sheet hands no market its addresses.
    EXPECT_TRUE(m_appliedAddresses.empty());

    // OK hands the interactive window the new addresses and goes on without checking again.
    m_nConfigurationAnswer = IDOK;
    Fill(QStringLiteral("4711"), QStringLiteral("AB123"), QStringLiteral("secret1"));
    Click(CLogon::kConfirm);
    EXPECT_EQ(m_nConfigurationRuns, 2);
    EXPECT_EQ(m_appliedAddresses, std::vector<int>{0});
    EXPECT_EQ(Helper(0).signOns.size(), 1u);
}

// The program's own hand-over: the saved profile's interactive X.25 address, local address and
// call data reach the market's interactive window.
struct AddressedWindow : CNetworkWindow {
    // Stands in for a market's interactive window and records each set of addresses handed to it.
    AddressedWindow() : CNetworkWindow(1) {}
    void SetAddresses(const char* remote, const char* local, const char* callData) override
    {
        got.push_back({remote, local, callData});
    }
    std::vector<std::vector<std::string>> got;
};

TEST_F(LogonWindowTest, TheSavedProfilesAddressesReachTheInteractiveWindow)
{
    // The profile's key under the application's settings; the local address is read from there.
    const QString profile = kz::Settings::joinKey(CAppRegistry::AppSettingsKey(), QStringLiteral("ZORAProfile"));
    ASSERT_TRUE(kz::Settings::createKey(profile));
    ASSERT_TRUE(kz::Settings::writeValue(profile, QStringLiteral("LocalAddress"), QStringLiteral("77")));
    // The interactive X.25 values live in the session's record only.
    CONNECTION_SETTINGS& record = gApp.m_Config[1].m_ConnectionSettings;
    // The X.25 address and call data are taken from the session's record.
    SetRecordField(record.InteractiveX25Address, QStringLiteral("40012345"));
    SetRecordField(record.InteractiveX25CallData, QStringLiteral("C1"));
    // The record's local address is "11", but the expected hand-over carries the profile's "77".
    SetRecordField(record.LocalAddress, QStringLiteral("11"));
    AddressedWindow window;
    ASSERT_TRUE(window.CreateEndpoint());
    // The real applyAddresses finds the interactive window through the session, so the recording
    // one is put in its place.
    gApp.SetNetworkWindow(1, &window);
    ASSERT_TRUE(m_savedServices.applyAddresses);
    // These are the services saved before SetUp replaced them, so this call runs the real
    // hand-over.
    m_savedServices.applyAddresses(1);
    ASSERT_EQ(window.got.size(), 1u);
    // The order is remote address, local address, call data: "40012345", "77", "C1".
    EXPECT_EQ(window.got[0], (std::vector<std::string>{"40012345", "77", "C1"}));

    // A market without a profile passes nothing.
    CAppRegistry(gApp).WriteDefaultProfile(1, QString());
    m_savedServices.applyAddresses(1);
    EXPECT_EQ(window.got.size(), 1u);
    // The recording window is put back before this one is destroyed, so the session never points
    // at a destroyed window.
    gApp.SetNetworkWindow(1, &m_interactive[1]);
    window.DestroyWindow();
}

TEST_F(LogonWindowTest, ASheetEndedOtherwiseIsFollowedByAnotherCheck)
{
    CAppRegistry(gApp).WriteDefaultProfile(0, QString());
    // Neither OK nor Cancel: the first time nothing was saved, the second time a profile was.
    m_nConfigurationAnswer = IDRETRY;
    m_onConfiguration = [this] {
        // The second run saves a profile, so the check that follows it passes.
        if (m_nConfigurationRuns == 2)
            CAppRegistry(gApp).WriteDefaultProfile(0, QStringLiteral("CMProfile"));
    };
    Open();
    Fill(QStringLiteral("4711"), QStringLiteral("AB123"), QStringLiteral("secret1"));
    Click(CLogon::kConfirm);
    // Two runs and two boxes: the first check found no profile, the second found none either, and
    // the third found the saved one.
    EXPECT_EQ(m_nConfigurationRuns, 2);
    EXPECT_EQ(m_boxes.texts().size(), 2u);
    // Only OK hands over addresses, even when the logon goes on after a later check.
    EXPECT_TRUE(m_appliedAddresses.empty()) << "only OK passes addresses";
    EXPECT_EQ(Helper(0).signOns.size(), 1u);
}

TEST_F(LogonWindowTest, CommonDatabaseIsOpenedOnceAndItsFailureStopsTheLogon)
{
    // The common database counts as not open, so Confirm must open it first.
    gApp.m_bCommonDBOpen = 0;
    m_bCommonDBOpens = false;
    Open();
    Fill(QStringLiteral("4711"), QStringLiteral("AB123"), QStringLiteral("secret1"));
    Click(CLogon::kConfirm);
    ASSERT_EQ(m_boxes.texts().size(), 1u);
    // A failed open stops the logon with a box and keeps the form as typed.
    EXPECT_EQ(m_boxes.texts()[0], QString::fromLatin1(CLogon::kBoxCommonDB));
    EXPECT_TRUE(Helper(0).signOns.empty());
    EXPECT_EQ(Text(CLogon::kUserId), QStringLiteral("4711"));

    m_bCommonDBOpens = true;
    Click(CLogon::kConfirm);
    EXPECT_EQ(Helper(0).signOns.size(), 1u);
    EXPECT_EQ(gApp.m_bCommonDBOpen, 1);
    // One failed open and one successful one; after the success the flag is set, so later Confirms
    // do not open it again.
    EXPECT_EQ(m_nCommonDBOpens, 2);
}

// --- The wait and the host's replies --------------------------------------------------------------------

TEST_F(LogonWindowTest, SilenceForThirtySecondsResetsTheFormAndTheSessionRecord)
{
    Open();
    SignOnAndWait();
    // Set so the reset can be seen to clear the user id.
    gApp.m_MarketSession[0].m_lUserId = 4711;
    // The 30 seconds pass without a reply.
    Expire();
    EXPECT_EQ(m_view->GetStatusText(), QString::fromLatin1(CLogon::kTextTimeout));
    EXPECT_FALSE(m_view->IsTimerRunning());
    EXPECT_EQ(gApp.m_MarketSession[0].m_bSignOnSent.load(), 0u);
    EXPECT_EQ(gApp.m_MarketSession[0].m_lUserId, 0u);
    // 0xFFFF is the value ResetForTest leaves here, so the session's reset ran.
    EXPECT_EQ(gApp.m_MarketSession[0].m_wMWRefreshMs, 0xFFFF);   // Reset ran
    EXPECT_EQ(gApp.m_bLogonRequested.load(), 0);
    // The form is emptied and open again for every field from User ID to New Password.
    for (int slot = CLogon::kUserId; slot <= CLogon::kNewPassword; ++slot) {
        EXPECT_TRUE(Enabled(slot)) << slot;
        EXPECT_TRUE(Text(slot).isEmpty()) << slot;
    }
    // The form takes the next logon.
    SignOnAndWait();
}

TEST_F(LogonWindowTest, FirstSuccessfulReplyStopsTheTimerAndProgressTextsShowWhole)
{
    Open();
    SignOnAndWait();
    // A successful step with a progress text.
    Helper(0).script.push_back({1, 0, "Updating Local Database...", 0});
    Reply(0);
    // The first successful reply stops the timer.
    EXPECT_FALSE(m_view->IsTimerRunning());
    EXPECT_EQ(m_view->GetStatusText(), QStringLiteral("Updating Local Database..."));
    // A late timer message finds nothing to do.
    Expire();
    EXPECT_EQ(m_view->GetStatusText(), QStringLiteral("Updating Local Database..."));
    EXPECT_FALSE(Enabled(CLogon::kUserId));
}

TEST_F(LogonWindowTest, HostErrorShowsItsTextUpToTheFirstFullStopAndResetsTheForm)
{
    Open();
    SignOnAndWait();
    // A failed step with an error code and a text.
    Helper(0).script.push_back({0, 16001, "Invalid user id. Please check and retry.", 0});
    Reply(0);
    // The text is shown up to its first full stop, which becomes a blank.
    EXPECT_EQ(m_view->GetStatusText(), QStringLiteral("Invalid user id "));
    EXPECT_FALSE(m_view->IsTimerRunning());
    EXPECT_TRUE(Text(CLogon::kUserId).isEmpty());
    EXPECT_TRUE(Enabled(CLogon::kUserId));
    EXPECT_EQ(gApp.m_bLogonRequested.load(), 0);
    EXPECT_EQ(gApp.m_MarketSession[0].m_bSignOnSent.load(), 0u);
    // The window has also cleared the helper's copy of the status text.
    EXPECT_EQ(Helper(0).GetStatusText(), nullptr);
    // A text without a full stop in its first 78 characters shows nothing.
    SignOnAndWait();
    // The full stop sits after 78 characters, outside the part the cut looks at, so nothing is
    // shown.
    static const std::string longText = std::string(78, 'x') + ".";
    Helper(0).script.push_back({0, 16001, longText.c_str(), 0});
    Reply(0);
    EXPECT_TRUE(m_view->GetStatusText().isEmpty());
    EXPECT_TRUE(Enabled(CLogon::kUserId));
}

TEST_F(LogonWindowTest, PasswordExpiredKeepsTheIdsAndPasswordAndAsksForTheNewOne)
{
    Open();
    SignOnAndWait();
    // The code the window treats as a request to change the password.
    Helper(0).script.push_back({0, CLogon::kHostErrorChangePassword, "Password has expired. Change it.", 0});
    Reply(0);
    EXPECT_EQ(m_view->GetStatusText(), QStringLiteral("Password has expired "));
    // Unlike other errors, this one keeps User ID, Member ID and Password, empties only New
    // Password and gives it the focus.
    EXPECT_EQ(Text(CLogon::kUserId), QStringLiteral("4711"));
    EXPECT_EQ(Text(CLogon::kMemberId), QStringLiteral("AB123"));
    EXPECT_EQ(Text(CLogon::kPassword), QStringLiteral("secret1"));
    EXPECT_TRUE(Text(CLogon::kNewPassword).isEmpty());
    for (int slot = CLogon::kUserId; slot <= CLogon::kNewPassword; ++slot)
        EXPECT_TRUE(Enabled(slot)) << slot;
    EXPECT_EQ(m_view->focusWidget(), m_view->Edit(CLogon::kNewPassword));

    // The next Confirm runs the new-password stages and signs on with it.
    Type(CLogon::kNewPassword, QStringLiteral("NEWPASS1"));
    Click(CLogon::kConfirm);
    Type(CLogon::kNewPassword, QStringLiteral("NEWPASS1"));
    Click(CLogon::kConfirm);
    ASSERT_EQ(Helper(0).signOns.size(), 2u);
    // The second sign-on carries the current password and the new one.
    EXPECT_EQ(Helper(0).signOns[1].password, "secret1");
    EXPECT_EQ(Helper(0).signOns[1].newPassword, "NEWPASS1");
}

TEST_F(LogonWindowTest, StepFailingWithoutTextIsEndedByTheTimerBeforeTheFirstSuccess)
{
    Open();
    SignOnAndWait();
    // A failed step without code or text.
    Helper(0).script.push_back({0, 0, nullptr, 0});
    Reply(0);
    // Nothing shown, the form still waits...
    EXPECT_EQ(m_view->GetStatusText(), QString::fromLatin1(CLogon::kTextSending));
    EXPECT_TRUE(m_view->IsTimerRunning());
    EXPECT_FALSE(Enabled(CLogon::kUserId));
    // ...until the timer gives the form back.
    Expire();
    EXPECT_EQ(m_view->GetStatusText(), QString::fromLatin1(CLogon::kTextTimeout));
    EXPECT_TRUE(Enabled(CLogon::kUserId));
    EXPECT_EQ(gApp.m_MarketSession[0].m_bSignOnSent.load(), 0u);
}

TEST_F(LogonWindowTest, StepFailingWithoutTextAfterASuccessIsEndedByEsc)
{
    Open();
    SignOnAndWait();
    // A success first, which stops the timer, then a failure without text.
    Helper(0).script.push_back({1, 0, nullptr, 0});
    Helper(0).script.push_back({0, 0, nullptr, 0});
    Reply(0);
    Reply(0);
    // The timer is stopped and the form still locked: only the user can end this wait.
    ASSERT_FALSE(m_view->IsTimerRunning());
    ASSERT_FALSE(Enabled(CLogon::kUserId));
    // The window kept the focus while waiting, so Esc reaches it.
    QTest::keyClick(m_view, Qt::Key_Escape);
    Pump();
    EXPECT_TRUE(Enabled(CLogon::kUserId));
    EXPECT_EQ(gApp.m_bLogonRequested.load(), 0);
    EXPECT_EQ(gApp.m_MarketSession[0].m_bSignOnSent.load(), 0u);
    // Esc while a logon is going on tells the main frame to log off, with 0 in wParam.
    ASSERT_EQ(m_frame.Count(WM_LOGOFF), 1u);
    EXPECT_EQ(m_frame.All().back().wParam, 0u);
    // After Esc the form takes a new sign-on.
    SignOnAndWait();
}

TEST_F(LogonWindowTest, EscInAnIdleFormOnlyClearsIt)
{
    Open();
    Fill(QStringLiteral("4711"), QStringLiteral("AB123"), QStringLiteral("secret1"));
    gApp.m_MarketSession[0].m_lUserId = 99;
    // Esc on a form that has no logon going on empties the form and nothing else.
    m_view->CloseTask();
    Pump();
    EXPECT_TRUE(Text(CLogon::kUserId).isEmpty());
    EXPECT_EQ(m_frame.Count(WM_LOGOFF), 0u);
    // The session record is left as it was; no logoff reaches the frame.
    EXPECT_EQ(gApp.m_MarketSession[0].m_lUserId, 99u);
    EXPECT_TRUE(m_view->isVisible());
}

TEST_F(LogonWindowTest, ManagerIsAskedForTheDealerIdAndConfirmSendsTheDealerSignOn)
{
    Open();
    SignOnAndWait();
    // A failed step that writes user type 1 makes the window ask for a dealer id.
    Helper(0).script.push_back({0, 0, nullptr, 1});
    Reply(0);
    EXPECT_EQ(m_view->GetStatusText(), QString::fromLatin1(CLogon::kTextDealerId));
    EXPECT_FALSE(m_view->IsTimerRunning());
    EXPECT_TRUE(m_view->Edit(CLogon::kDealerId)->isVisible());
    // Only the Dealer ID field is open; the other fields stay disabled with their text.
    EXPECT_TRUE(Enabled(CLogon::kDealerId));
    for (int slot = CLogon::kUserId; slot <= CLogon::kNewPassword; ++slot)
        EXPECT_FALSE(Enabled(slot)) << slot;
    EXPECT_EQ(Text(CLogon::kUserId), QStringLiteral("4711"));
    // The first sign-on no longer counts as waiting; the dealer sign-on will start the wait again.
    EXPECT_EQ(gApp.m_MarketSession[0].m_bSignOnSent.load(), 0u);

    Type(CLogon::kDealerId, QStringLiteral("1234"));
    Click(CLogon::kConfirm);
    ASSERT_EQ(Helper(0).variants.size(), 1u);
    // Confirm now sends the dealer sign-on, not another ordinary sign-on.
    EXPECT_EQ(Helper(0).variants[0].second, "1234");
    EXPECT_EQ(Helper(0).signOns.size(), 1u);
    EXPECT_TRUE(m_view->IsTimerRunning());

    // A refused dealer sign-on shows its text and asks again.
    Helper(0).script.push_back({0, 16273, "Dealer not found. Retry.", 1});
    Reply(0);
    EXPECT_EQ(m_view->GetStatusText(), QStringLiteral("Dealer not found "));
    EXPECT_TRUE(Enabled(CLogon::kDealerId));
    // The refused dealer id is emptied for the next try.
    EXPECT_TRUE(Text(CLogon::kDealerId).isEmpty());
    Type(CLogon::kDealerId, QStringLiteral("5678"));
    Click(CLogon::kConfirm);
    ASSERT_EQ(Helper(0).variants.size(), 2u);
    EXPECT_EQ(Helper(0).variants[1].second, "5678");
}

TEST_F(LogonWindowTest, AdministratorIsRefusedAndTheInteractiveLinkLoggedOff)
{
    Open();
    SignOnAndWait();
    // A successful step that writes user type 6, the type the window refuses.
    Helper(0).script.push_back({1, 0, nullptr, 6});
    Reply(0);
    EXPECT_EQ(m_view->GetStatusText(), QStringLiteral("Admin user not supported "));
    EXPECT_FALSE(m_view->IsTimerRunning());
    EXPECT_TRUE(Enabled(CLogon::kUserId));
    EXPECT_TRUE(Text(CLogon::kUserId).isEmpty());
    // Only the interactive window of the market that signed on is logged off.
    EXPECT_EQ(m_interactive[0].Count(WM_LOGOFF), 1u);
    EXPECT_EQ(m_interactive[1].Count(WM_LOGOFF), 0u);
}

TEST_F(LogonWindowTest, RepliesOfAnUnknownMarketAreFreedAndIgnored)
{
    Open();
    SignOnAndWait();
    // Market 7 lies outside the two the window knows: its reply reaches no helper and does not
    // touch the wait.
    Reply(7);
    EXPECT_TRUE(Helper(0).replyLengths.empty());
    EXPECT_TRUE(Helper(1).replyLengths.empty());
    EXPECT_TRUE(m_view->IsTimerRunning());
    Reply(0, 90);
    // A reply of a known market goes through with its length as sent.
    ASSERT_EQ(Helper(0).replyLengths.size(), 1u);
    EXPECT_EQ(Helper(0).replyLengths[0], 90u);
}

TEST_F(LogonWindowTest, NoSecurityInTheDatabaseLocksTheFormAgainstTimerAndLinkLoss)
{
    LogonWindowServices services = CLogon::Services();
    // An empty security table.
    services.checkSecurityTable = [] { return 0; };
    CLogon::SetServices(services);
    Open();
    SignOnAndWait();
    Helper(0).script.push_back({1, 0, nullptr, 0});
    Reply(0);
    // After the first successful reply the empty table locks the form.
    EXPECT_TRUE(m_view->IsFormLocked());
    m_view->SendMessage(WM_INTERACTIVE_CLOSED, 0, 0);
    // While the form is locked, a closed interactive connection does not give the form back.
    EXPECT_NE(m_view->GetStatusText(), QString::fromLatin1(CLogon::kTextInteractiveClosed));
    // Esc still gives the form back.
    m_view->CloseTask();
    EXPECT_FALSE(m_view->IsFormLocked());
    EXPECT_TRUE(Enabled(CLogon::kUserId));
}

// The check's box runs a modal loop in which the host's next replies arrive. They must not
// raise the box again, must not be lost, and are handled in order once the box is answered.
TEST_F(LogonWindowTest, RepliesArrivingWhileTheNoSecurityBoxIsOpenWaitForItAndRaiseNoSecondBox)
{
    int checks = 0;
    std::vector<std::size_t> seenDuringBox;
    LogonWindowServices services = CLogon::Services();
    // Runs inside the box's own event loop, in the middle of handling the first reply; the two
    // replies sent here arrive while that box is open.
    services.checkSecurityTable = [&] {
        ++checks;
        // What the box's own event loop lets in while the user reads it.
        Reply(0, 61);
        Reply(0, 62);
        seenDuringBox = Helper(0).replyLengths;
        EXPECT_TRUE(m_view->IsFormLocked());
        EXPECT_FALSE(m_view->IsTimerRunning());
        // The two replies are held while the box is open, neither handled nor dropped.
        EXPECT_EQ(m_view->PendingReplyCount(), 2u);
        return 0;
    };
    CLogon::SetServices(services);
    Open();
    SignOnAndWait();
    for (int i = 0; i < 3; ++i)
        Helper(0).script.push_back({1, 0, nullptr, 0});
    Reply(0, 60);
    EXPECT_EQ(checks, 1);
    // While the box was open only the first reply had reached the helper.
    EXPECT_EQ(seenDuringBox, (std::vector<std::size_t>{60}));
    // Once the box is answered, the held replies are handled in arrival order, and the check does
    // not run for them again.
    EXPECT_EQ(Helper(0).replyLengths, (std::vector<std::size_t>{60, 61, 62}));
    EXPECT_EQ(m_view->PendingReplyCount(), 0u);
    EXPECT_TRUE(m_view->IsFormLocked());
}

// A local-database update brings thousands of records, each its own reply. The check of the
// security table walks the whole table: it runs once a logon, whatever it answers, and the lists
// take in what the update brought once, when the logon completes. The next logon checks again.
TEST_F(LogonWindowTest, SecurityTableIsCheckedOnceALogonAndTheListsRefilledOnceAtItsEnd)
{
    // Both answers of the check: 1 for a filled table, 0 for an empty one.
    for (int held : {1, 0}) {
        SCOPED_TRACE(held);
        int checks = 0;
        int refills = 0;
        LogonWindowServices services = CLogon::Services();
        services.checkSecurityTable = [&] { ++checks; return held; };
        services.refreshSymbolLists = [&] { ++refills; return 1; };
        CLogon::SetServices(services);
        Open();
        SignOnAndWait();
        // Each update record arrives as its own reply.
        constexpr int kUpdateReplies = 400;
        for (int i = 0; i < kUpdateReplies; ++i) {
            Helper(0).script.push_back({1, 0, "Updating Local Database...", 0});
            Reply(0);
        }
        EXPECT_EQ(Helper(0).replyLengths.size(), std::size_t(kUpdateReplies));
        // Of 400 successful replies only the first one checks the table.
        EXPECT_EQ(checks, 1);
        // The lists are not refilled during the update, only when the logon completes.
        EXPECT_EQ(refills, 0);
        // An empty table locks the form, a filled one marks the table as checked.
        EXPECT_EQ(m_view->IsFormLocked(), held == 0);
        EXPECT_EQ(m_view->SecurityTableChecked(), held == 1);
        m_view->SendMessage(WM_LOGON_COMPLETE, 0, 0);
        EXPECT_EQ(refills, 1);
        EXPECT_EQ(gApp.m_MarketSession[0].m_bLoggedOn.load(), 1u);

        // The market logs off and the window is offered again.
        gApp.m_MarketSession[0].m_bLoggedOn = 0;
        gApp.m_bLogonWindowActive = 1;
        m_view->RefreshForm(false);
        SignOnAndWait();
        for (int i = 0; i < 3; ++i) {
            Helper(0).script.push_back({1, 0, "Updating Local Database...", 0});
            Reply(0);
        }
        // The second logon's first reply checked once more.
        EXPECT_EQ(checks, 2);
        // The next round needs a fresh window, session and services.
        TearDown();
        SetUp();
    }
}

// The same with the real lists over a real security table, into which each update reply stores
// one security: after the logon the lists hold every stored symbol once, sorted, whether the logon
// began with an empty table (the user is told so once) or with one already filled.
TEST_F(LogonWindowTest, SymbolListsHoldEverySecurityTheLogonsUpdateStored)
{
    // Builds a security record with the fields the lists read; the strncpy limits leave the last
    // byte of each field at zero.
    const auto stored = [](int32_t token, const std::string& symbol) {
        ldb_security_info r{};
        r.token = token;
        std::strncpy(r.instrument_name, "EQUITY", sizeof r.instrument_name - 1);
        std::strncpy(r.symbol, symbol.c_str(), sizeof r.symbol - 1);
        std::strncpy(r.series, "EQ", sizeof r.series - 1);
        r.expiry_date = -1;
        r.strike_price = -1;
        return r;
    };
    // Rounds with an empty table and with 60 securities stored before the logon.
    for (int before : {0, 60}) {
        SCOPED_TRACE(before);
        CRDMDB db;
        kztest::TempDatabases dbs{db};
        // Each round uses its own database folder under the case's temporary folder.
        ASSERT_TRUE(dbs.Open(m_dir.filePath(QStringLiteral("db%1").arg(before)).toStdString(),
                             std::chrono::milliseconds(200)));
        gApp.m_pDB = &db;
        std::set<std::string> cm;
        std::set<std::string> lending;
        int32_t next = 1;
        // Capital-market securities with a few repeated symbols, then now and then a lending one.
        const auto storeNext = [&] {
            const int32_t n = next++;
            const bool lend = n % 7 == 0;
            const int32_t token = lend ? 150000 + n : n;
            const std::string symbol = (lend ? "LZO" : (n % 3 == 0 ? "azo" : "AZO")) + std::to_string(n % 50);
            // The store must succeed; the symbol then goes into the list it is expected in.
            ASSERT_EQ(db.UpdtSecInLDB(stored(token, symbol), 0), 0);
            (lend ? lending : cm).insert(symbol);
        };
        for (int i = 0; i < before; ++i)
            storeNext();

        int walks = 0;
        LogonWindowServices services = CLogon::Services();
        // Both real walks over the table are counted together: one check and one refill are
        // expected.
        services.checkSecurityTable = [&] { ++walks; return sessionui::CheckSecurityTable(); };
        services.refreshSymbolLists = [&] { ++walks; return sessionui::RefreshSymbolLists(); };
        CLogon::SetServices(services);
        Open();
        SignOnAndWait();
        // The sign-on's reply stores nothing; the update's replies follow.
        Helper(0).script.push_back({1, 0, "Updating Local Database...", 0});
        Reply(0);
        // From here on each reply stores one security before the window handles it.
        Helper(0).onReply = storeNext;
        for (int i = 0; i < 200; ++i) {
            Helper(0).script.push_back({1, 0, "Updating Local Database...", 0});
            Reply(0);
        }
        m_view->SendMessage(WM_LOGON_COMPLETE, 0, 0);

        EXPECT_EQ(walks, 2);
        // The empty-table box appears once, and only in the round that began with no securities.
        EXPECT_EQ(m_boxes.texts(), before == 0 ? std::vector<QString>{"No Security in LDB. Please Upload"}
                                               : std::vector<QString>{});
        const auto items = [](QComboBox* list) {
            std::vector<std::string> out;
            for (int i = 0; list && i < list->count(); ++i)
                out.push_back(list->itemText(i).toStdString());
            return out;
        };
        // std::set keeps the symbols sorted by byte value, so the upper-case "AZO" symbols come
        // before the lower-case "azo" ones, and the lists must be in that order.
        EXPECT_EQ(items(gApp.m_pSymbolList), std::vector<std::string>(cm.begin(), cm.end()));
        EXPECT_EQ(items(gApp.m_pSymbolList2), std::vector<std::string>(lending.begin(), lending.end()));
        // The hook is removed before the database it writes to is closed.
        Helper(0).onReply = nullptr;
        gApp.m_pDB = nullptr;
        dbs.Close();
        m_boxes.clear();
        TearDown();
        SetUp();
    }
}

TEST_F(LogonWindowTest, InteractiveConnectionClosedGivesTheFormBack)
{
    Open();
    SignOnAndWait();
    gApp.m_MarketSession[0].m_lUserId = 4711;
    // The window answers WM_INTERACTIVE_CLOSED with 1.
    EXPECT_EQ(m_view->SendMessage(WM_INTERACTIVE_CLOSED, 0, 0), 1);
    EXPECT_EQ(m_view->GetStatusText(), QString::fromLatin1(CLogon::kTextInteractiveClosed));
    EXPECT_TRUE(Enabled(CLogon::kUserId));
    // The fields open again, while the market field stays disabled.
    EXPECT_FALSE(Enabled(CLogon::kMarket));
    EXPECT_EQ(gApp.m_MarketSession[0].m_bSignOnSent.load(), 0u);
    EXPECT_EQ(gApp.m_MarketSession[0].m_lUserId, 0u);
}

// --- Logon complete -------------------------------------------------------------------------------------

TEST_F(LogonWindowTest, LogonCompleteStoresTheDigestMarksTheMarketAndSavesTheIds)
{
    struct Case {
        const char* newPassword;
        const char* digested;
    };
    // The digest is made from the password in force after the logon: the current one, or the new
    // one when it was changed.
    const Case cases[] = {{"", "secret1"}, {"NEWPASS1", "NEWPASS1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.digested);
        Open();
        gApp.m_bLogonWindowActive = 1;
        Fill(QStringLiteral("4711"), QStringLiteral("AB123"), QStringLiteral("secret1"), QString::fromLatin1(c.newPassword));
        Click(CLogon::kConfirm);
        // A new password needs its confirmation before the sign-on goes out.
        if (*c.newPassword) {
            Type(CLogon::kNewPassword, QString::fromLatin1(c.newPassword));
            Click(CLogon::kConfirm);
        }
        ASSERT_EQ(Helper(0).signOns.size(), 1u);
        Helper(0).script.push_back({1, 0, nullptr, 0});
        Reply(0);
        m_view->SendMessage(WM_LOGON_COMPLETE, 0, 0);

        unsigned char expected[16] = {};
        // The expected digest over the same password, computed the way the window is expected to
        // compute it.
        CMD5().Compute(c.digested, int32_t(std::strlen(c.digested)), expected, CMD5::kModeCompute);
        const CMarketSession& s = gApp.m_MarketSession[0];
        EXPECT_EQ(std::memcmp(s.m_byPwdDigest, expected, 16), 0);
        EXPECT_EQ(gApp.m_bPwdDigestValid.load(), 1);
        EXPECT_EQ(s.m_bLoggedOn.load(), 1u);
        EXPECT_EQ(s.m_bSignOnSent.load(), 0u);
        EXPECT_EQ(gApp.m_bLogonRequested.load(), 0);
        // Completion closes the offer of the window and clears the sign-on and request flags.
        EXPECT_EQ(gApp.m_bLogonWindowActive.load(), 0);
        EXPECT_EQ(Helper(0).userDataRequests, 1);
        EXPECT_TRUE(Text(CLogon::kUserId).isEmpty());
        EXPECT_TRUE(Text(CLogon::kPassword).isEmpty());
        EXPECT_TRUE(m_view->GetStatusText().isEmpty());
        CAppRegistry registry(gApp);
        QString user, member;
        // The ids of a completed logon are saved in the registry for the market.
        EXPECT_EQ(registry.ReadUserId(user, 0), QStringLiteral("4711"));
        EXPECT_EQ(registry.ReadMemberId(member, 0), QStringLiteral("AB123"));
        TearDown();
        SetUp();
    }
}

TEST_F(LogonWindowTest, LogonCompleteWhileTheWindowIsNotOfferedMarksNothing)
{
    Open();
    SignOnAndWait();
    // The window is no longer on offer, so completion must do nothing.
    gApp.m_bLogonWindowActive = 0;
    m_view->SendMessage(WM_LOGON_COMPLETE, 0, 0);
    EXPECT_EQ(gApp.m_MarketSession[0].m_bLoggedOn.load(), 0u);
    EXPECT_EQ(Helper(0).userDataRequests, 0);
    // The form keeps what was typed.
    EXPECT_EQ(Text(CLogon::kUserId), QStringLiteral("4711"));
}

TEST_F(LogonWindowTest, BroadcastWarningsFollowTheNotReadyMarkets)
{
    struct Case {
        int notReady;
        std::vector<QString> boxes;
    };
    const QString cm = QStringLiteral("CM - Unable to connect to Broadcast Circuit");
    const QString zora = QStringLiteral("ZORA - Unable to connect to Broadcast Circuit");
    // m_nBroadcastNotReady holds one bit per market: 1 names CM, 2 names ZORA, 3 both, in that
    // order.
    const Case cases[] = {{0, {}}, {1, {cm}}, {2, {zora}}, {3, {cm, zora}}};
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notReady);
        m_boxes.clear();
        gApp.m_nBroadcastNotReady = c.notReady;
        gApp.m_bLogonWindowActive = 0;
        m_view->SendMessage(WM_LOGON_COMPLETE, 0, 0);
        EXPECT_EQ(m_boxes.texts(), c.boxes);
        // Each completion clears the markets it warned about.
        EXPECT_EQ(gApp.m_nBroadcastNotReady.load(), 0);
    }
}

// --- A second market -----------------------------------------------------------------------------------

TEST_F(LogonWindowTest, SecondLogonIsForTheOtherMarketWithTheSameMemberId)
{
    CMarketSession& cm = gApp.m_MarketSession[0];
    // Market 0 is logged on, so the next logon is for the other market.
    cm.m_bLoggedOn = 1;
    // The five characters with a trailing blank and the terminating zero: 6 bytes.
    std::memcpy(cm.m_szBrokerId, "AB12 ", 6);
    Open();
    EXPECT_EQ(Text(CLogon::kMarket), QStringLiteral("ZORA"));
    EXPECT_EQ(m_view->GetFormMarket(), 1);
    // Upload is disabled while a market is logged on.
    EXPECT_FALSE(m_view->Button(CLogon::kUpload)->isEnabled());

    // Lower case is upper-cased as typed, so only a different id is refused.
    Fill(QStringLiteral("4711"), QStringLiteral("ab13"), QStringLiteral("secret1"));
    Click(CLogon::kConfirm);
    ASSERT_EQ(m_boxes.texts().size(), 1u);
    EXPECT_EQ(m_boxes.texts()[0], QString::fromLatin1(CLogon::kBoxMemberMismatch));
    EXPECT_TRUE(Helper(1).signOns.empty());
    EXPECT_EQ(Text(CLogon::kMemberId), QStringLiteral("AB13"));

    // "ab12" becomes "AB12", which matches the stored "AB12 " apart from its trailing blank.
    Type(CLogon::kMemberId, QStringLiteral("ab12"));
    Click(CLogon::kConfirm);
    ASSERT_EQ(Helper(1).signOns.size(), 1u);
    EXPECT_EQ(Helper(1).signOns[0].member, "AB12");
    EXPECT_TRUE(Helper(0).signOns.empty());
    // The window now counts the second market as the one being logged on.
    EXPECT_EQ(m_view->GetMarket(), 1);

    // Upload does nothing while a market is logged on.
    m_view->OnUpload();
}

TEST_F(LogonWindowTest, MarketFieldListIsClearedAndRefilled)
{
    Open();
    CGEdit* market = m_view->Edit(CLogon::kMarket);
    ASSERT_EQ(market->CompletionList().size(), 2);
    // A hidden window is filled again when it is shown.
    m_view->hide();
    m_view->ClearFirstField();
    EXPECT_TRUE(market->CompletionList().isEmpty());
    EXPECT_TRUE(market->text().isEmpty());
    m_view->show();
    EXPECT_EQ(market->CompletionList().size(), 2);
    EXPECT_FALSE(market->text().isEmpty());
    // One already showing gets no show event: the field is filled at once, so that the next
    // Submit goes to the market the field shows and not to the last one logged on.
    m_view->ClearFirstField();
    EXPECT_EQ(market->CompletionList().size(), 2);
    EXPECT_EQ(market->text(), CAppRegistry::MarketName(0));
}

// --- Exit, Cancel and layout ------------------------------------------------------------------------

TEST_F(LogonWindowTest, ExitClosesTheApplicationOnlyWhenNoSignOnIsInFlight)
{
    Open();
    SignOnAndWait();
    // Exit does nothing while a sign-on is in flight.
    m_view->OnExit();
    Pump();
    EXPECT_EQ(m_frame.Count(WM_CLOSE), 0u);
    // Cancel while waiting leaves the form as it is.
    m_view->OnCancel();
    EXPECT_EQ(Text(CLogon::kUserId), QStringLiteral("4711"));

    // The timeout ends the wait, so Cancel and Exit act again.
    Expire();
    Fill(QStringLiteral("4711"), QStringLiteral("AB123"), QStringLiteral("secret1"));
    Click(CLogon::kCancel);
    EXPECT_TRUE(Text(CLogon::kUserId).isEmpty());
    Click(CLogon::kExit);
    Pump();
    // With no sign-on in flight, Exit asks the main frame to close.
    EXPECT_EQ(m_frame.Count(WM_CLOSE), 1u);
}

TEST_F(LogonWindowTest, FormIsLaidOutFromTheScreenSize)
{
    Open();
    // 800 x 600 screen, scale 1: rows from 600 / 4.5 = 133, 40 apart; fields 420..520.
    const QRect user = m_view->Edit(CLogon::kUserId)->geometry();
    // The User ID row is the second one: 133 + 40.
    EXPECT_EQ(user.top(), 173);
    EXPECT_EQ(user.left(), 420);
    // QRect's right is inclusive: a field from 420 that is 100 wide ends at 519.
    EXPECT_EQ(user.right(), 519);
    EXPECT_EQ(user.height(), 15);
    EXPECT_EQ(m_view->GetStatic(CLogon::kNewPassword)->geometry().left(), 245);
    const QRect confirm = m_view->Button(CLogon::kConfirm)->geometry();
    // 133 + 200 + 30 = 363.
    EXPECT_EQ(confirm.top(), 133 + 200 + 30);
    EXPECT_EQ(confirm.left(), 150);
    EXPECT_EQ(m_view->Button(CLogon::kExit)->geometry().left(), 550);
    EXPECT_EQ(m_view->GetStatic(CLogon::kStatusLine)->geometry().top(), confirm.top() + 100);
}

// The colour-changed message takes the record into the form's background and the text of its
// labels and banners; the status line keeps its own green.
TEST_F(LogonWindowTest, AppliedColoursPaintTheFormAndItsLabels)
{
    // The colour record sent for this window type must be exactly the size of COLOR_LOGON.
    static_assert(ColourRecordBytes(CLogon::kWindowType) == sizeof(COLOR_LOGON));
    CLogon* view = Open();
    const COLOR_LOGON builtIn{KzRgb(165, 164, 143), KzRgb(255, 255, 255)};
    EXPECT_TRUE(kztest::SameColours(view->Colours(), builtIn));
    // Kept to show that applying colours does not change the status line.
    const COLORREF statusText = view->GetStatic(CLogon::kStatusLine)->GetTextColor();
    const auto c = kztest::DistinctColours<COLOR_LOGON>();
    kztest::ApplyColourRecord(*view, *view, c);
    // A pixel near the corner shows the background colour that was applied.
    EXPECT_EQ(QColor(view->grab().toImage().pixel(2, 2)), kztest::AsQColor(c.clrBack));
    // The two labels, the greeting and the version line take the applied text colour.
    for (int slot : {0, 1, int(CLogon::kGreeting), int(CLogon::kVersionLine)})
        EXPECT_EQ(view->GetStatic(slot)->GetTextColor(), c.clrText) << slot;
    EXPECT_EQ(view->GetStatic(CLogon::kStatusLine)->GetTextColor(), statusText);
}

} // namespace

} // namespace kzt_logon_window_test
