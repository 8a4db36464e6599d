// The sign-off bar: its layout over the frame, its three states driven by buttons and keys,
// the idle unlock by password, the forced log-off after three wrong passwords, the permanent
// sign-off of one or two markets, and the frame's runner and closer.
#include "SignOffSession.h"

#include "core/WindowTypes.h"
#include "logon/CSignOff.h"
#include "shell/MdiHost.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace kzt_sign_off_test {

using namespace signoff_test;

namespace {

// Adds an owner widget that stands in for the frame, and the one bar under test. Each test, or
// each case within a test, opens a new bar through Open. Declaring m_owner before m_bar means
// m_bar is destroyed first.
class SignOffTest : public SignOffSession {
protected:
    void SetUp() override
    {
        SignOffSession::SetUp();
        m_owner.setGeometry(0, 0, 1000, 700);
        m_owner.show();
    }
    void TearDown() override
    {
        // The bar goes first, while its owner is still on screen and gApp still holds the state
        // that the base TearDown resets.
        m_bar.reset();
        m_owner.hide();
        // Undoes the 1280 by 1024 screen that the layout test installs, so later tests see the
        // default metrics.
        ScreenMetrics::Reset();
        SignOffSession::TearDown();
    }

    // Opens a bar over the owner window as the frame would, locked or with the choice.
    CSignOff& Open(bool locked)
    {
        // Replaces any earlier bar. A CSignOff& returned by an earlier Open is left dangling once
        // this runs, so each test keeps only the latest reference.
        m_bar = std::make_unique<CSignOff>(&m_owner);
        // The start state is set before show(), so the bar is already in the locked or choice
        // state once it is visible.
        m_bar->SetStartLocked(locked);
        m_bar->show();
        return *m_bar;
    }
    // The cast suits only the button ids (kEnter, kExitConfirm, kPermanent, kTemporary,
    // kExitChoice). kPassword and kPrompt are not buttons.
    void Click(int id) { QTest::mouseClick(static_cast<QPushButton*>(m_bar->Control(id)), Qt::LeftButton); }
    void Type(const char* password)
    {
        // Types the whole text and then presses Return. With "" only Return reaches the edit,
        // which is how the idle-lock test presses Enter with nothing typed.
        auto* edit = static_cast<QLineEdit*>(m_bar->Control(CSignOff::kPassword));
        QTest::keyClicks(edit, QString::fromLatin1(password));
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // isVisibleTo the bar reflects the bar's own showing and hiding of the control, even after the
    // bar itself has been hidden.
    bool Visible(int id) const { return m_bar->Control(id)->isVisibleTo(m_bar.get()); }
    // Ended, and with which result.
    bool Ended() const { return !m_bar->isVisible(); }

    QWidget m_owner;
    std::unique_ptr<CSignOff> m_bar;
};

TEST_F(SignOffTest, BarSpansTheFrameBottomAndPlacesItsControlsByTheFrameWidth)
{
    struct Case {
        int width;
        bool minimised;
    };
    // 1281 is one wider than the screen set below, 800 is narrower than the default owner, and the
    // minimised case uses the screen size instead of a width.
    const Case cases[] = {{1000, false}, {1281, false}, {800, false}, {0, true}};
    ScreenMetrics screen;
    screen.cxScreen = 1280;
    screen.cyScreen = 1024;
    // The screen size matters only for the minimised owner: the bar is then laid out over the
    // whole 1280 by 1024 screen.
    ScreenMetrics::Set(screen);
    for (const Case& c : cases) {
        if (c.minimised) {
            m_owner.showMinimized();
        } else {
            m_owner.showNormal();
            m_owner.setGeometry(0, 0, c.width, 700);
        }
        CSignOff& bar = Open(false);
        // When minimised, the expected outer rectangle is the screen, so the bar sits at y 1024 -
        // 86 = 938 with width 1280.
        const QRect outer = c.minimised ? QRect(0, 0, 1280, 1024) : m_owner.frameGeometry();
        const int w = c.minimised ? 1280 : c.width;
        EXPECT_EQ(bar.FrameWasIconic(), c.minimised);
        EXPECT_EQ(bar.geometry(), QRect(0, outer.y() + outer.height() - 86, outer.x() + outer.width(), 50)) << w;
        // The expected control positions are derived from the width. For w 1000: u = 283 and v =
        // 193, giving Enter at x 283, ExitConfirm at 641, Permanent at 193, Temporary at 461,
        // ExitChoice at 729, the password edit at 463 and the prompt at 338. For w 800: u = 216
        // and v = 143.
        const int u = (w - 150) / 3, v = (w - 225) / 4;
        const std::pair<int, QRect> places[] = {
            {CSignOff::kPassword, QRect(w / 2 - 37, 19, 100, 22)},
            {CSignOff::kEnter, QRect(u, 19, 75, 22)},
            {CSignOff::kExitConfirm, QRect(2 * u + 75, 19, 75, 22)},
            {CSignOff::kPermanent, QRect(v, 19, 75, 22)},
            {CSignOff::kTemporary, QRect(2 * v + 75, 19, 75, 22)},
            {CSignOff::kExitChoice, QRect(3 * v + 150, 19, 75, 22)},
            {CSignOff::kPrompt, QRect(u + 55, 2, 259, 15)},
        };
        for (const auto& [id, rect] : places)
            EXPECT_EQ(bar.Control(id)->geometry(), rect) << "width " << w << " control " << id;
        // The bar is dropped so that the next case builds a new one for the owner's new size.
        m_bar.reset();
    }
    // The owner is restored from the minimised last case before TearDown hides it.
    m_owner.showNormal();
}

TEST_F(SignOffTest, ChoiceStateOffersThreeButtonsAndExitEndsTheBar)
{
    LogOn(0);
    // Opening unlocked must clear the leftover lock flag, which is checked below.
    gApp.m_bTerminalLocked = 1;   // left over: the bar starts unlocked
    CSignOff& bar = Open(false);
    EXPECT_TRUE(bar.ChoiceShown());
    EXPECT_FALSE(bar.PasswordShown());
    EXPECT_EQ(bar.PromptText(), QStringLiteral("SIGN OFF"));
    for (int id : {CSignOff::kPermanent, CSignOff::kTemporary, CSignOff::kExitChoice})
        EXPECT_TRUE(Visible(id) && bar.Control(id)->isEnabled()) << id;
    for (int id : {CSignOff::kEnter, CSignOff::kExitConfirm, CSignOff::kPassword})
        EXPECT_FALSE(Visible(id)) << id;
    EXPECT_EQ(gApp.m_bTerminalLocked, 0);
    EXPECT_TRUE(bar.CursorConfined());
    // The password edit takes at most 8 characters and shows them masked.
    EXPECT_EQ(static_cast<QLineEdit*>(bar.Control(CSignOff::kPassword))->maxLength(), 8);
    EXPECT_EQ(static_cast<QLineEdit*>(bar.Control(CSignOff::kPassword))->echoMode(), QLineEdit::Password);

    // Exit from the choice only ends the bar. The result is IDCANCEL, the cursor is released and
    // the market stays logged on.
    Click(CSignOff::kExitChoice);
    EXPECT_TRUE(Ended());
    EXPECT_EQ(bar.result(), IDCANCEL);
    EXPECT_FALSE(bar.CursorConfined());
    EXPECT_TRUE(LoggedOn(0));
}

// Sequences of buttons (P Permanent, T Temporary, x Exit of the confirmation), Esc (e) and the
// window system's close (c), from the choice or from the idle lock.
TEST_F(SignOffTest, StatesFollowButtonsEscapeAndClose)
{
    // Open_ means the bar is still shown after the steps; Cancelled means it ended with IDCANCEL.
    enum End { Open_, Cancelled };
    struct Case {
        bool locked;
        const char* steps;
        End end;
        bool choice, password, confirm;
        const char* prompt;
        int terminalLocked;
    };
    const char* confirm = "Are You Sure You Want To Sign Off ?";
    const char* lockedText = "Enter Your Password or Sign Off";
    // In both start states, the flags and the prompt expected after each step sequence. A locked
    // start or a Temporary click leaves the terminal locked whatever Esc or Exit does next.
    const Case cases[] = {
        {false, "P", Open_, false, false, true, confirm, 0},
        {false, "Px", Cancelled, false, false, false, "", 0},
        {false, "Pe", Cancelled, false, false, false, "", 0},
        {false, "e", Cancelled, false, false, false, "", 0},
        {false, "c", Open_, true, false, true, confirm, 0},     // close asks first
        {false, "ce", Cancelled, false, false, false, "", 0},
        {false, "cx", Cancelled, false, false, false, "", 0},
        {false, "T", Open_, false, true, false, lockedText, 1},
        {false, "Te", Open_, false, true, false, lockedText, 1}, // Esc never unlocks
        {true, "", Open_, false, true, false, lockedText, 1},
        {true, "eee", Open_, false, true, false, lockedText, 1},
        {true, "c", Open_, false, true, true, confirm, 1},
        {true, "cx", Open_, false, true, false, lockedText, 1},  // Exit goes back to the password
        {true, "ce", Open_, false, true, false, lockedText, 1},
        {true, "cc", Open_, false, true, true, confirm, 1},
    };
    // A real password digest is stored so that the lock has something to check against, although
    // no case types it.
    LogOn(0, "TRADER", "rightpw1");
    for (const Case& c : cases) {
        CSignOff& bar = Open(c.locked);
        // Each character of steps is one action. Any character not handled by the switch is
        // skipped.
        for (const char* s = c.steps; *s; ++s) {
            switch (*s) {
            case 'P': Click(CSignOff::kPermanent); break;
            case 'T': Click(CSignOff::kTemporary); break;
            case 'x': Click(CSignOff::kExitConfirm); break;
            case 'e': QTest::keyClick(&bar, Qt::Key_Escape); break;
            // close() goes through the bar's close handling, which first asks for confirmation
            // instead of ending the bar.
            case 'c': bar.close(); break;
            }
        }
        const std::string label = std::string(c.locked ? "locked " : "choice ") + c.steps;
        EXPECT_EQ(Ended(), c.end == Cancelled) << label;
        if (c.end == Cancelled) {
            EXPECT_EQ(bar.result(), IDCANCEL) << label;
        } else {
            EXPECT_EQ(bar.ChoiceShown(), c.choice) << label;
            EXPECT_EQ(bar.PasswordShown(), c.password) << label;
            EXPECT_EQ(bar.ConfirmationShown(), c.confirm) << label;
            EXPECT_EQ(bar.PromptText(), QString::fromLatin1(c.prompt)) << label;
            // The password edit is visible only in the locked state and only while no confirmation
            // is shown. Enter appears only with the confirmation.
            EXPECT_EQ(Visible(CSignOff::kPassword), c.password && !c.confirm) << label;
            EXPECT_EQ(Visible(CSignOff::kEnter), c.confirm) << label;
        }
        EXPECT_EQ(gApp.m_bTerminalLocked, c.terminalLocked) << label;
        // In every case the sign-off-in-progress flag follows the terminal-lock flag.
        EXPECT_EQ(gApp.m_bSignOffInProgress, c.terminalLocked) << label;
        EXPECT_TRUE(LoggedOn(0)) << label;
        // The bar is destroyed and both flags are cleared by hand, so the next case starts
        // unlocked whatever this case left behind.
        m_bar.reset();
        gApp.m_bTerminalLocked = 0;
        gApp.m_bSignOffInProgress = 0;
    }
}

TEST_F(SignOffTest, CloseDuringAMessageDownloadDoesNothing)
{
    LogOn(0);
    CSignOff& bar = Open(true);
    // While a message download is in progress, close is ignored: no confirmation appears and the
    // locked prompt stays. The same close shows the confirmation once the flag is cleared.
    gApp.m_bMsgDownloadInProgress = 1;
    bar.close();
    EXPECT_FALSE(bar.ConfirmationShown());
    EXPECT_EQ(bar.PromptText(), QStringLiteral("Enter Your Password or Sign Off"));
    gApp.m_bMsgDownloadInProgress = 0;
    bar.close();
    EXPECT_TRUE(bar.ConfirmationShown());
}

TEST_F(SignOffTest, OnlyThePasswordOfAMarketStillLoggedOnUnlocks)
{
    struct Case {
        const char* what;
        // 1 makes each market's record hold the MD5 digest of its stored password; 0 makes it hold
        // the password text itself.
        int digestValid;
        bool cmOn, zoraOn;
        const char* cmStored;    // the password behind CM's record (digest or text)
        const char* zoraStored;
        const char* typed;
        bool unlocks;
    };
    const Case cases[] = {
        {"capital market's password", 1, true, true, "cmpass01", "zorapw02", "cmpass01", true},
        {"lending market's password", 1, true, true, "cmpass01", "zorapw02", "zorapw02", true},
        {"digest comparison is exact", 1, true, true, "cmpass01", "zorapw02", "CMPASS01", false},
        {"a logged-off market's password", 1, true, false, "cmpass01", "zorapw02", "zorapw02", false},
        {"nobody logged on", 1, false, false, "cmpass01", "zorapw02", "cmpass01", false},
        {"wrong password", 1, true, true, "cmpass01", "zorapw02", "cmpass0", false},
        {"no digest stored", 1, true, false, nullptr, nullptr, "x", false},
        {"text, any case", 0, true, false, "Secret12", nullptr, "sECRET12", true},
        {"text of the other market", 0, false, true, nullptr, "ZoraPass", "ZORAPASS", true},
        {"text of a logged-off market", 0, true, false, "Secret12", "ZoraPass", "zorapass", false},
        {"empty stored text", 0, true, true, "", "", "a", false},
        {"empty typed text", 0, true, true, "", "", "", false},
        {"empty typed, digests", 1, true, true, "cmpass01", "zorapw02", "", false},
    };
    for (const Case& c : cases) {
        // PasswordMatches reads only global state, so each case sets the digest mode and both
        // markets' records before calling it.
        gApp.m_bPwdDigestValid = c.digestValid;
        const char* stored[2] = {c.cmStored, c.zoraStored};
        const bool on[2] = {c.cmOn, c.zoraOn};
        for (int m = 0; m < 2; ++m) {
            CMarketSession& s = gApp.m_MarketSession[m];
            s.m_bLoggedOn = on[m] ? 1 : 0;
            // The record is zeroed first so nothing from the previous case remains. A null stored
            // password leaves it all zero.
            std::memset(s.m_byPwdDigest, 0, 16);
            if (!stored[m])
                continue;
            if (c.digestValid == 1)
                Digest(stored[m], s.m_byPwdDigest);
            else
                std::memcpy(s.m_byPwdDigest, stored[m], std::strlen(stored[m]));
        }
        // Taken together, the cases show the digest comparison is exact, the text comparison
        // ignores case, a logged-off market's password never unlocks, and empty typed or stored
        // text never matches.
        EXPECT_EQ(CSignOff::PasswordMatches(QString::fromLatin1(c.typed)), c.unlocks) << c.what;
    }
}

TEST_F(SignOffTest, TheRightPasswordTypedAtTheIdleLockUnlocks)
{
    LogOn(0, "TRADER", "cmpass01");
    LogOn(1, "TRADER", "zorapw02");
    CSignOff& bar = Open(true);
    EXPECT_EQ(gApp.m_bTerminalLocked, 1);
    Type("");                       // Enter with nothing typed does nothing
    EXPECT_FALSE(Ended());
    EXPECT_EQ(bar.FailedPasswords(), 0);
    // The lending market's password unlocks even though the current market is CM: any logged-on
    // market's password is accepted.
    Type("zorapw02");
    EXPECT_TRUE(Ended());
    EXPECT_EQ(bar.result(), IDOK);
    EXPECT_EQ(gApp.m_bTerminalLocked, 0);
    EXPECT_EQ(gApp.m_bSignOffInProgress, 0);
    EXPECT_TRUE(LoggedOn(0));
    EXPECT_TRUE(LoggedOn(1));
    // A successful unlock shows no message box and posts no texts to the message window.
    EXPECT_TRUE(m_boxes.texts().empty());
    EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(SignOffTest, TwoWrongPasswordsWarnTwiceAndTheRightOneStillUnlocks)
{
    LogOn(0, "TRADER", "cmpass01");
    CSignOff& bar = Open(true);
    auto* edit = static_cast<QLineEdit*>(bar.Control(CSignOff::kPassword));
    // Each wrong password raises the count by one, shows the invalid-password prompt, clears the
    // edit and keeps it available for another try.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        Type("wrongpw");
        EXPECT_FALSE(Ended()) << attempt;
        EXPECT_EQ(bar.FailedPasswords(), attempt);
        EXPECT_EQ(bar.PromptText(), QStringLiteral("Invalid Password confirmation - Please confirm"));
        EXPECT_TRUE(edit->text().isEmpty());
        EXPECT_TRUE(edit->isVisibleTo(&bar));
    }
    Type("cmpass01");
    EXPECT_TRUE(Ended());
    EXPECT_EQ(bar.result(), IDOK);
    EXPECT_TRUE(LoggedOn(0));
    EXPECT_EQ(gApp.m_bTerminalLocked, 0);

    // The next lock counts from nought again.
    CSignOff& next = Open(true);
    // The failure count belongs to the bar instance, so the new bar starts at 0. `bar` above now
    // refers to the destroyed bar.
    EXPECT_EQ(next.FailedPasswords(), 0);
    Type("wrongpw");
    EXPECT_EQ(next.FailedPasswords(), 1);
    EXPECT_FALSE(Ended());
}

TEST_F(SignOffTest, TheThirdWrongPasswordLogsEveryLoggedOnMarketOff)
{
    struct Case {
        bool cm, zora;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {true, true, {"CM Market Logged OFF ", "F&O Market Logged OFF "}},
        {false, true, {"F&O Market Logged OFF "}},
        {true, false, {"CM Market Logged OFF "}},
    };
    for (const Case& c : cases) {
        // Each case gets a new frame, all markets logged off, and empty recorders, boxes and
        // closed-database lists.
        ResetSession();
        if (c.cm)
            LogOn(0, "TRADER", "cmpass01");
        if (c.zora)
            LogOn(1, "TRADER", "zorapw02");
        CSignOff& bar = Open(true);
        Type("guess001");
        Type("guess002");
        EXPECT_FALSE(Ended());
        // The third failure ends the bar with IDOK, yet every market that was logged on is now
        // logged off.
        Type("guess003");
        EXPECT_TRUE(Ended());
        EXPECT_EQ(bar.result(), IDOK);
        EXPECT_FALSE(LoggedOn(0));
        EXPECT_FALSE(LoggedOn(1));
        // WM_LOGOFF reaches the interactive window only of a market that was logged on: for
        // example, one message for ZORA alone in the second case.
        EXPECT_EQ(m_interactive[0].Count(WM_LOGOFF), c.cm ? 1 : 0);
        EXPECT_EQ(m_interactive[1].Count(WM_LOGOFF), c.zora ? 1 : 0);
        // Nothing is asked: the forced log-off saves nothing.
        EXPECT_TRUE(m_boxes.texts().empty());
        EXPECT_TRUE(FramePostedLogOff());
        // Logging off switches the frame to the logged-off accelerator table and brings the logon
        // window back, enabled and active.
        EXPECT_EQ(Accelerators(), CLogOffDlg::kLoggedOffAccelerators);
        EXPECT_TRUE(m_logon.isEnabled());
        EXPECT_EQ(gApp.m_bLogonWindowActive, 1);
        EXPECT_EQ(gApp.m_bTerminalLocked, 0);
        // Destroying the frame before pumping lets only the posted texts reach the message window.
        // There is one text per market logged off, CM before F&O, each with a trailing blank.
        EXPECT_EQ(MessageTexts(), c.texts);
        // The old passwords open nothing any more.
        EXPECT_FALSE(CSignOff::PasswordMatches(QStringLiteral("cmpass01")));
        EXPECT_FALSE(CSignOff::PasswordMatches(QStringLiteral("zorapw02")));
        m_bar.reset();
    }
}

TEST_F(SignOffTest, AWindowRefusingItsSettingsCannotKeepAMarketBehindABrokenLock)
{
    LogOn(0, "TRADER", "cmpass01");
    Recorder watch;
    // Answering 0 to WM_APPLY_SETTINGS is how this window refuses.
    watch.answer = [](int) { return 0; };
    ASSERT_EQ(gApp.RegisterWindow(WindowType::MarketWatch, &watch), 0);
    Open(true);
    Type("guess001");
    Type("guess002");
    Type("guess003");
    EXPECT_TRUE(Ended());
    EXPECT_FALSE(LoggedOn(0));
    EXPECT_EQ(m_interactive[0].Count(WM_LOGOFF), 1);
    // The refusing window still gets exactly one settings message, and the forced log-off goes
    // ahead regardless.
    EXPECT_EQ(watch.Count(WM_APPLY_SETTINGS), 1);
    EXPECT_EQ(watch.All()[0].lParam, 3);   // the save mode that saves nothing
    EXPECT_TRUE(Log().contains(QStringLiteral("refused the log-off"))) << Log().toStdString();
    // The log records the refusal but none of the typed guesses.
    EXPECT_FALSE(Log().contains(QStringLiteral("guess")));
    // watch is a local and is destroyed when the test ends, so it is removed from the registry
    // first.
    gApp.RemoveRegisteredWindow(WindowType::MarketWatch, &watch);
}

TEST_F(SignOffTest, PermanentSignOffOfTheOnlyMarketBringsTheLogonWindowBack)
{
    LogOn(1, "TRADER", "zorapw02");
    // ZORA is made the current market, so the permanent sign-off acts on the one market logged on.
    gApp.m_nCurrentMarket = 1;
    CSignOff& bar = Open(false);
    Click(CSignOff::kPermanent);
    EXPECT_TRUE(bar.ConfirmationShown());
    QTest::keyClick(&bar, Qt::Key_Return);   // Enter is the default button

    EXPECT_TRUE(Ended());
    // A sign-off that logs the last market off ends the bar with kEndedByLogOff rather than IDOK.
    EXPECT_EQ(bar.result(), CSignOff::kEndedByLogOff);
    EXPECT_FALSE(LoggedOn(1));
    EXPECT_EQ(m_interactive[1].Count(WM_LOGOFF), 1);
    EXPECT_TRUE(FramePostedLogOff());
    EXPECT_EQ(Accelerators(), CLogOffDlg::kLoggedOffAccelerators);
    EXPECT_TRUE(m_logon.isEnabled());
    EXPECT_EQ(gApp.m_bLogonWindowActive, 1);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"F&O Market Logged OFF "});
}

TEST_F(SignOffTest, PermanentSignOffIsRefusedWhileOfflineEntryRunsOrAWindowRefuses)
{
    LogOn(0);
    // The Peers object reports this flag to the log-off as offline entry being active.
    m_bOffline = true;
    CSignOff& bar = Open(false);
    Click(CSignOff::kPermanent);
    // Enter is refused with the offline-entry box, and the bar stays open with the market logged
    // on.
    Click(CSignOff::kEnter);
    EXPECT_FALSE(Ended());
    EXPECT_EQ(m_boxes.texts(), std::vector<QString>{QStringLiteral("Off-line order entry is in progress, can not log out")});
    EXPECT_TRUE(LoggedOn(0));

    m_bOffline = false;
    Recorder watch;
    watch.answer = [](int) { return 0; };
    ASSERT_EQ(gApp.RegisterWindow(WindowType::MarketWatch, &watch), 0);
    // Once offline entry ends, a window refusing its settings still blocks the sign-off. Nothing
    // is sent or posted, and the confirmation stays shown.
    Click(CSignOff::kEnter);
    EXPECT_FALSE(Ended());
    EXPECT_TRUE(LoggedOn(0));
    EXPECT_EQ(m_interactive[0].Count(WM_LOGOFF), 0);
    EXPECT_FALSE(FramePostedLogOff());
    EXPECT_TRUE(bar.ConfirmationShown());
    gApp.RemoveRegisteredWindow(WindowType::MarketWatch, &watch);
}

TEST_F(SignOffTest, PermanentSignOffWithTwoMarketsRunsTheLogOffDialog)
{
    LogOn(0);
    LogOn(1);
    // Cancelled: the bar comes back, keeping the cursor.
    CSignOff& bar = Open(false);
    Click(CSignOff::kPermanent);
    // The recorder answers the next box with IDCANCEL. With two markets, Enter opens the LOGOFF
    // dialog as a box rather than logging off directly.
    m_boxes.pushAnswer(IDCANCEL);
    Click(CSignOff::kEnter);
    ASSERT_EQ(m_boxes.boxes().size(), 1u);
    EXPECT_TRUE(m_boxes.boxes()[0].dialog);
    EXPECT_EQ(m_boxes.boxes()[0].text, QStringLiteral("LOGOFF"));
    EXPECT_FALSE(Ended());
    // After the dialog is cancelled, the bar is shown again and still confines the cursor.
    EXPECT_FALSE(bar.BarHidden());
    EXPECT_TRUE(bar.CursorConfined());
    EXPECT_TRUE(bar.ConfirmationShown());

    // Logged off there: the bar ends and the terminal is no longer locked.
    gApp.m_bTerminalLocked = 1;
    // IDOK stands for a log-off done in the dialog. The bar then ends with IDOK and clears the
    // lock set just above.
    m_boxes.pushAnswer(IDOK);
    Click(CSignOff::kEnter);
    EXPECT_TRUE(Ended());
    EXPECT_EQ(bar.result(), IDOK);
    EXPECT_EQ(gApp.m_bTerminalLocked, 0);
}

// A log-off that brings the logon window back ends the open bar (the frame's peers call this).
TEST_F(SignOffTest, ALogOffEndsTheOpenBar)
{
    LogOn(0);
    // Current() is set only while a bar is open, and EndWithLogOff clears it again along with the
    // lock.
    EXPECT_EQ(CSignOff::Current(), nullptr);
    CSignOff& bar = Open(true);
    EXPECT_EQ(CSignOff::Current(), &bar);
    bar.EndWithLogOff();
    EXPECT_TRUE(Ended());
    EXPECT_EQ(bar.result(), CSignOff::kEndedByLogOff);
    EXPECT_EQ(CSignOff::Current(), nullptr);
    EXPECT_EQ(gApp.m_bTerminalLocked, 0);
}

} // namespace

} // namespace kzt_sign_off_test
