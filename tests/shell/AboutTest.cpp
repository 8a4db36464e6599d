// The About box and the splash window.
#include "shell/CAboutDlg.h"
#include "shell/CSplashWnd.h"
#include "platform/KzMessageBox.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <gtest/gtest.h>

namespace kzt_about_test {

// The constructor alone fills every field: both version lines keep their tab padding, the blank
// field stays empty, the maker label is bold and the warning text is non-empty.
TEST(AboutTest, ShowsProgramAndMarketVersions)
{
    CAboutDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("About KOVAZORA"));
    EXPECT_EQ(dlg.GetDlgItemText(CAboutDlg::IDC_VERSION), QStringLiteral("KOVAZORA Version\t\t - 1. 3. 3"));
    EXPECT_EQ(dlg.GetDlgItemText(CAboutDlg::IDC_MARKET_VERSION), QStringLiteral("ZORA Market Version\t\t - 1. 0. 33"));
    EXPECT_TRUE(dlg.GetDlgItemText(CAboutDlg::IDC_BLANK).isEmpty());
    EXPECT_EQ(dlg.GetDlgItemText(CAboutDlg::IDC_TECH_SUPPORT), QStringLiteral("Tech Support..."));
    EXPECT_TRUE(dlg.GetDlgItem(CAboutDlg::IDC_MAKER)->font().bold());
    EXPECT_FALSE(dlg.GetDlgItemText(CAboutDlg::IDC_WARNING).isEmpty());
}

// The recorder captures each message box instead of showing it, so two clicks must leave exactly
// two identical texts, meaning a repeated click never changes the support message.
TEST(AboutTest, TechSupportShowsTheSameMessageEachTime)
{
    kz::MessageBoxRecorder boxes;
    CAboutDlg dlg;
    auto* button = qobject_cast<QPushButton*>(dlg.GetDlgItem(CAboutDlg::IDC_TECH_SUPPORT));
    ASSERT_NE(button, nullptr);
    button->click();
    button->click();
    ASSERT_EQ(boxes.texts().size(), 2u);
    EXPECT_EQ(boxes.texts()[0], boxes.texts()[1]);
    EXPECT_TRUE(boxes.texts()[0].startsWith(QStringLiteral("Please contact the Support Team at  ")));
    EXPECT_TRUE(boxes.texts()[0].contains(QStringLiteral(" / Ext: ")));
}

// At construction the market version reads with tabs and a dash, but after OK it reads with a
// colon, so clicking OK both accepts the dialog and runs the data exchange that rewrites the
// field.
TEST(AboutTest, OkRunsTheDataExchange)
{
    CAboutDlg dlg;
    qobject_cast<QPushButton*>(dlg.GetDlgItem(CAboutDlg::IDC_OK))->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.GetDlgItemText(CAboutDlg::IDC_MARKET_VERSION), QStringLiteral("ZORA Market Version: 1. 0. 33"));
}

// Enabling the splash creates no window by itself, and while none is shown PreTranslateAppMessage
// returns false, so keys go through untouched.
TEST(SplashTest, StartUpShowsNoSplashAndSwallowsNothing)
{
    CSplashWnd::EnableSplashScreen(true);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
    EXPECT_FALSE(CSplashWnd::PreTranslateAppMessage(&key));

    // Shown on request, the first key hides it and is swallowed.
    CSplashWnd::ShowSplashScreen(nullptr);
    ASSERT_NE(CSplashWnd::Current(), nullptr);
    EXPECT_EQ(CSplashWnd::Current()->size(), QSize(CSplashWnd::kWidth, CSplashWnd::kHeight));
    EXPECT_TRUE(CSplashWnd::PreTranslateAppMessage(&key));
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
    EXPECT_FALSE(CSplashWnd::PreTranslateAppMessage(&key));
    // Turns the splash off again so later tests start with it disabled.
    CSplashWnd::EnableSplashScreen(false);
    // Flushes deferred deletions so a splash window scheduled for deletion when it hid is
    // destroyed before the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace kzt_about_test
