// The log-off dialog: which markets it offers, which it logs off, what the interactive
// windows, the message window and the frame are told, and when it refuses.
#include "core/WindowTypes.h"
#include "SignOffSession.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace kzt_log_off_dialog_test {

using namespace signoff_test;

namespace {

// Fixture built on the shared sign-off session, whose LogOn, recorded message boxes,
// interactive-window message counts and frame state the tests below drive and check.
class LogOffDialogTest : public SignOffSession {
protected:
    // Shows the dialog and clicks the rows given (each click adds or removes a row).
    void Toggle(CLogOffDlg& dialog, std::initializer_list<int> rows)
    {
        // Each click lands on the centre of the row's rectangle in the list viewport, so the
        // dialog must already be shown. With multi-selection, each click flips only that row.
        QListWidget* list = dialog.List();
        for (int row : rows) {
            const QRect r = list->visualItemRect(list->item(row));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        }
    }
    // Collects row texts from top to bottom, so comparisons also check the order of the rows.
    static std::vector<QString> Items(const CLogOffDlg& dialog)
    {
        std::vector<QString> items;
        for (int i = 0; i < dialog.List()->count(); ++i)
            items.push_back(dialog.List()->item(i)->text());
        return items;
    }
    // Returns the indices of selected rows in ascending order.
    static std::vector<int> Selected(const CLogOffDlg& dialog)
    {
        std::vector<int> rows;
        for (int i = 0; i < dialog.List()->count(); ++i)
            if (dialog.List()->item(i)->isSelected())
                rows.push_back(i);
        return rows;
    }
};

TEST_F(LogOffDialogTest, OffersTheLoggedOnMarketsWithTraderAndUserAndSelectsTheFirst)
{
    struct Case {
        bool cm, zora;
        std::vector<QString> items;
    };
    // Each item reads as market name, " - ", the logged-on name, then a hyphen and a number; the
    // 25-character name appears whole, not cut.
    const Case cases[] = {
        {true, true, {QStringLiteral("CM - ZENA DOR-101"), QStringLiteral("ZORA - 1234567890123456789012345-202")}},
        {false, true, {QStringLiteral("ZORA - 1234567890123456789012345-202")}},
        {true, false, {QStringLiteral("CM - ZENA DOR-101")}},
    };
    for (const Case& c : cases) {
        // Both flags are cleared before every case because LogOn leaves them set from the previous
        // iteration.
        gApp.m_MarketSession[0].m_bLoggedOn = 0;
        gApp.m_MarketSession[1].m_bLoggedOn = 0;
        if (c.cm)
            LogOn(0, "ZENA DOR");
        if (c.zora)
            LogOn(1, "1234567890123456789012345");   // a full 25-character name
        CLogOffDlg dialog;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("LOGOFF"));
        EXPECT_EQ(Items(dialog), c.items);
        // The first row is preselected even when it is ZORA, the only market offered.
        EXPECT_EQ(Selected(dialog), std::vector<int>{0});
        EXPECT_EQ(dialog.List()->selectionMode(), QAbstractItemView::MultiSelection);
    }
}

TEST_F(LogOffDialogTest, OkWithTheFirstItemLogsOffTheCapitalMarketAlone)
{
    LogOn(0);
    LogOn(1);
    gApp.m_nCurrentMarket = 0;
    gApp.m_nFirstLogonMarket = 1;
    // Queues the answer to the settings question the dialog asks while logging off a market other
    // than the first one logged on.
    m_boxes.pushAnswer(IDYES);
    CLogOffDlg dialog;
    dialog.show();
    // Clicking OK without touching the list logs off only the preselected row 0, the capital
    // market.
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);

    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(LoggedOn(0));
    EXPECT_TRUE(LoggedOn(1));
    // Not the first market logged on: the user is asked about the settings.
    EXPECT_EQ(m_boxes.texts(), std::vector<QString>{QStringLiteral("Do You Want To Save the Settings")});
    EXPECT_EQ(m_interactive[0].Count(WM_LOGOFF), 1);
    EXPECT_EQ(m_interactive[1].Count(WM_LOGOFF), 0);
    EXPECT_EQ(m_closed, std::vector<int>{0});          // its databases closed in every thread
    EXPECT_EQ(gApp.m_nCurrentMarket, 1);               // the lending market is the current one now
    EXPECT_EQ(gApp.m_MarketSession[0].m_lUserId, 0u);  // its session record is cleared
    EXPECT_EQ(m_shortDescLoads, 1);
    EXPECT_FALSE(FramePostedLogOff());
    EXPECT_EQ(Accelerators(), 128);
    EXPECT_FALSE(m_logon.isEnabled());
    EXPECT_EQ(gApp.m_bLogonWindowActive, 0);
    // The message window gets one text per market logged off, each ending in a space.
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"CM Market Logged OFF "});
}

TEST_F(LogOffDialogTest, BothMarketsSelectedLogsBothOffAndBringsTheLogonWindowBack)
{
    LogOn(0, "CM TRADER", "cmpass01");
    LogOn(1, "ZORA TRADER", "zorapass");
    {
        // The z-order entry is appended while holding the registry lock; logging off every market
        // must leave the list empty.
        auto lock = gApp.LockRegistry();
        gApp.m_WndZOrder.append(WNDZORDER{nullptr, 1});
    }
    CLogOffDlg dialog;
    dialog.show();
    // Clicking row 1 adds it to the preselected row 0.
    Toggle(dialog, {1});
    ASSERT_EQ(Selected(dialog), (std::vector<int>{0, 1}));
    // Space on the OK button activates it as a click would.
    QTest::keyClick(dialog.OkButton(), Qt::Key_Space);

    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_FALSE(LoggedOn(0));
    EXPECT_FALSE(LoggedOn(1));
    EXPECT_EQ(m_interactive[0].Count(WM_LOGOFF), 1);
    EXPECT_EQ(m_interactive[1].Count(WM_LOGOFF), 1);
    EXPECT_TRUE(gApp.m_WndZOrder.isEmpty());
    // Both sessions are released, the last one too, and neither password survives.
    for (int m = 0; m < 2; ++m) {
        EXPECT_EQ(gApp.m_MarketSession[m].m_lUserId, 0u) << m;
        const u8 none[16] = {};
        EXPECT_EQ(std::memcmp(gApp.m_MarketSession[m].m_byPwdDigest, none, 16), 0) << m;
    }
    // With no market left, short descriptions are not reloaded, the frame is told to log off, the
    // logged-off accelerator count is installed, and the logon control and window come back.
    EXPECT_EQ(m_shortDescLoads, 0);
    EXPECT_TRUE(FramePostedLogOff());
    EXPECT_EQ(Accelerators(), CLogOffDlg::kLoggedOffAccelerators);
    EXPECT_TRUE(m_logon.isEnabled());
    EXPECT_EQ(gApp.m_bLogonWindowActive, 1);
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"CM Market Logged OFF ", "F&O Market Logged OFF "}));
}

TEST_F(LogOffDialogTest, TheLendingMarketAloneIsLoggedOffWithItsOwnText)
{
    LogOn(0);
    LogOn(1);
    gApp.m_nCurrentMarket = 1;
    gApp.m_nFirstLogonMarket = 0;
    // After an IDNO answer the log-off of the lending market still goes ahead.
    m_boxes.pushAnswer(IDNO);
    CLogOffDlg dialog;
    dialog.show();
    Toggle(dialog, {0, 1});   // off the first, on the second
    ASSERT_EQ(Selected(dialog), std::vector<int>{1});
    dialog.OnOK();

    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_TRUE(LoggedOn(0));
    EXPECT_FALSE(LoggedOn(1));
    EXPECT_EQ(m_interactive[1].Count(WM_LOGOFF), 1);
    EXPECT_EQ(m_interactive[0].Count(WM_LOGOFF), 0);
    // The current market moves back to CM, the only market still logged on.
    EXPECT_EQ(gApp.m_nCurrentMarket, 0);
    EXPECT_FALSE(FramePostedLogOff());
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"F&O Market Logged OFF "});
}

TEST_F(LogOffDialogTest, OfflineOrderEntryRefusesAndLogsNothingOff)
{
    LogOn(0);
    LogOn(1);
    // Offline order entry blocks the whole pass before any market is told or logged off.
    m_bOffline = true;
    CLogOffDlg dialog;
    dialog.show();
    Toggle(dialog, {1});
    dialog.OnOK();

    // The dialog stays open after the refusal message, so the user can still cancel, which gives
    // IDCANCEL.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(LoggedOn(0));
    EXPECT_TRUE(LoggedOn(1));
    const auto texts = m_boxes.texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), QStringLiteral("Off-line order entry is in progress, can not log out"));
    EXPECT_EQ(m_interactive[0].Count(WM_LOGOFF) + m_interactive[1].Count(WM_LOGOFF), 0);
    EXPECT_FALSE(FramePostedLogOff());
    EXPECT_TRUE(MessageTexts().empty());
    dialog.reject();
    EXPECT_EQ(dialog.result(), IDCANCEL);
}

TEST_F(LogOffDialogTest, ARefusedSettingsSaveStopsThePassButKeepsWhatWasDone)
{
    LogOn(0);
    LogOn(1);
    Recorder watch;
    // 0 from this market watch window refuses the settings save for market 1; every other market
    // gets 1.
    watch.answer = [](int market) { return market == 1 ? 0 : 1; };   // refuses the lending market
    // Registering the recorder puts it among the windows asked during log-off.
    ASSERT_EQ(gApp.RegisterWindow(WindowType::MarketWatch, &watch), 0);
    CLogOffDlg dialog;
    dialog.show();
    Toggle(dialog, {1});
    dialog.OnOK();

    // The pass stops at the refusal: CM stays logged off and told, market 1 stays logged on, and
    // the frame hears nothing.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(LoggedOn(0));
    EXPECT_TRUE(LoggedOn(1));
    EXPECT_EQ(m_interactive[1].Count(WM_LOGOFF), 0);
    EXPECT_FALSE(FramePostedLogOff());

    // Once the window takes it, OK again finishes the pass.
    watch.answer = nullptr;
    dialog.OnOK();
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_FALSE(LoggedOn(1));
    EXPECT_EQ(m_interactive[0].Count(WM_LOGOFF), 1);   // not told twice
    EXPECT_TRUE(FramePostedLogOff());
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"CM Market Logged OFF ", "F&O Market Logged OFF "}));
    // Unregistering keeps the stack-allocated recorder from being reached after this test returns.
    gApp.RemoveRegisteredWindow(WindowType::MarketWatch, &watch);
}

TEST_F(LogOffDialogTest, CancelAndEscapeLeaveEveryMarketLoggedOn)
{
    LogOn(0);
    LogOn(1);
    // Both the Cancel button and Escape in the list close the dialog with IDCANCEL, ask no
    // question and log nothing off.
    for (const bool escape : {false, true}) {
        CLogOffDlg dialog;
        dialog.show();
        if (escape)
            QTest::keyClick(dialog.List(), Qt::Key_Escape);
        else
            QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), IDCANCEL) << escape;
        EXPECT_FALSE(dialog.isVisible());
    }
    EXPECT_TRUE(LoggedOn(0));
    EXPECT_TRUE(LoggedOn(1));
    EXPECT_TRUE(m_boxes.texts().empty());
    EXPECT_TRUE(MessageTexts().empty());
}

} // namespace

} // namespace kzt_log_off_dialog_test
