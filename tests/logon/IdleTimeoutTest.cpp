// The idle period settings of each market and the "Automatic Lockout Interval" dialog: minutes
// shown, seconds stored, the 500-minute bound, the host's period against the user's own, and
// what a logon does with the host's period.
#include "shell/CAppCommands.h"
#include "session/CAppSession.h"
#include "controls/CGEdit.h"
#include "logon/CTempLogOffTimeout.h"
#include "platform/KzMessageBox.h"
#include "settings/CAppRegistry.h"
#include "settings/KzSettings.h"

#include <QCheckBox>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kzt_idle_timeout_test {

namespace {

// Fixture giving each test an empty temporary settings folder and a freshly reset application
// object. Market 0 is made the first market logged on, which is the market a newly built dialog
// edits; a later test switches it to 1 and gets Market() 1.
class IdleTimeoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // If the temporary folder could not be created, the test stops here instead of writing
        // settings into whatever folder was set before.
        ASSERT_TRUE(m_dir.isValid());
        kz::Settings::setStorageFolder(m_dir.path());
        // Resetting both before and after each test keeps sessions, auto-lock periods and the
        // first-logon market from one test leaking into the next.
        gApp.ResetForTest();
        gApp.m_nFirstLogonMarket = 0;
    }
    void TearDown() override
    {
        gApp.ResetForTest();
        // An empty path stops the storage folder pointing at m_dir, which QTemporaryDir removes
        // when the fixture is destroyed.
        kz::Settings::setStorageFolder(QString());
    }
    // Stores a named setting as text for one market through the same registry wrapper that the
    // static getters and the dialog read from.
    static void Write(int market, const char* name, const QString& value)
    {
        CAppRegistry(gApp).WriteSettingValue(QString::fromLatin1(name), value, static_cast<short>(market));
    }
    // An unset setting comes back as an empty string, which later tests use to show that nothing
    // was stored.
    static QString Read(int market, const char* name)
    {
        QString value;
        CAppRegistry(gApp).ReadSettingValue(QString::fromLatin1(name), value, static_cast<short>(market));
        return value;
    }
    // Sets the minutes edit directly, as if the user had typed the text, without sending key
    // events.
    static void TypeMinutes(CTempLogOffTimeout& dlg, const QString& text)
    {
        dlg.PeriodEdit()->setText(text);
    }

    QTemporaryDir m_dir;
};

TEST_F(IdleTimeoutTest, SettingsReadAsStoredWithTheirDefaults)
{
    // With nothing stored, the host period reads as 0 and the host period counts as in use (1).
    EXPECT_EQ(CTempLogOffTimeout::GetSystemTimeOutPeriod(0), 0);
    EXPECT_EQ(CTempLogOffTimeout::GetUseSystemTimeOut(0), 1);
    // A missing user period is the host's.
    Write(0, CTempLogOffTimeout::kSystemPeriodName, QStringLiteral("330"));
    // While no user period is stored, the user getter returns the host's 330 seconds; once 120 is
    // stored, that value wins.
    EXPECT_EQ(CTempLogOffTimeout::GetUserTimeOutPeriod(0), 330);
    Write(0, CTempLogOffTimeout::kUserPeriodName, QStringLiteral("120"));
    EXPECT_EQ(CTempLogOffTimeout::GetUserTimeOutPeriod(0), 120);
    // Each market keeps its own.
    EXPECT_EQ(CTempLogOffTimeout::GetSystemTimeOutPeriod(1), 0);

    // Only an exact "No" turns the host's period off.
    const struct {
        const char* stored;
        int use;
    } cases[] = {{"Yes", 1}, {"No", 0}, {"no", 1}, {"NO", 1}, {"", 1}};
    for (const auto& c : cases) {
        // Labels any failure with the stored text under test; an empty stored text also counts as
        // in use.
        SCOPED_TRACE(c.stored);
        Write(0, CTempLogOffTimeout::kUseSystemName, QString::fromLatin1(c.stored));
        EXPECT_EQ(CTempLogOffTimeout::GetUseSystemTimeOut(0), c.use);
    }

    // Zero is stored as "No" and any nonzero flag as "Yes", as 7 shows. Periods are stored as
    // decimal text in seconds, so 500 minutes is "30000".
    EXPECT_TRUE(CTempLogOffTimeout::SetUseSystemTimeOut(1, 0));
    EXPECT_EQ(Read(1, CTempLogOffTimeout::kUseSystemName), QStringLiteral("No"));
    EXPECT_TRUE(CTempLogOffTimeout::SetUseSystemTimeOut(1, 7));
    EXPECT_EQ(Read(1, CTempLogOffTimeout::kUseSystemName), QStringLiteral("Yes"));
    EXPECT_TRUE(CTempLogOffTimeout::SetUserTimeOutPeriod(1, 30000));
    EXPECT_EQ(Read(1, CTempLogOffTimeout::kUserPeriodName), QStringLiteral("30000"));
}

TEST_F(IdleTimeoutTest, LogonStoresTheHostPeriodAndAppliesTheUsersChoice)
{
    // While the user has not opted out, the host's 900 seconds is both recorded as the host period
    // and made market 1's auto-lock period.
    CTempLogOffTimeout::ApplyHostIdlePeriod(1, 900);
    EXPECT_EQ(gApp.m_MarketSession[1].m_nAutoLockPeriod, 900);
    EXPECT_EQ(Read(1, CTempLogOffTimeout::kSystemPeriodName), QStringLiteral("900"));

    Write(1, CTempLogOffTimeout::kUseSystemName, QStringLiteral("No"));
    Write(1, CTempLogOffTimeout::kUserPeriodName, QStringLiteral("120"));
    // With "No" stored, a later logon still records the new host period of 600, but the session
    // takes the user's 120 instead.
    CTempLogOffTimeout::ApplyHostIdlePeriod(1, 600);
    EXPECT_EQ(gApp.m_MarketSession[1].m_nAutoLockPeriod, 120);
    EXPECT_EQ(Read(1, CTempLogOffTimeout::kSystemPeriodName), QStringLiteral("600"));
    EXPECT_EQ(gApp.m_MarketSession[0].m_nAutoLockPeriod, 0);
}

TEST_F(IdleTimeoutTest, OwnPeriodInMinutesIsStoredInSecondsUpTo500)
{
    // Accepted text is taken as minutes and multiplied by 60: "7" gives 420, "500" gives 30000,
    // and an empty box counts as 0. "501" and an overlong number are refused.
    const struct {
        const char* typed;
        bool accepted;
        int seconds;
    } cases[] = {{"500", true, 30000}, {"501", false, 0}, {"0", true, 0}, {"", true, 0}, {"7", true, 420},
                 {"99999999999999", false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Every case starts from the same state: the host period is off and the user period is 60
        // seconds, which shows as "1" minute.
        Write(0, CTempLogOffTimeout::kUseSystemName, QStringLiteral("No"));
        Write(0, CTempLogOffTimeout::kUserPeriodName, QStringLiteral("60"));
        gApp.m_MarketSession[0].m_nAutoLockPeriod = 60;
        // The dialog loads its state from the settings when it is built, so the writes above must
        // come first.
        CTempLogOffTimeout dlg;
        ASSERT_FALSE(dlg.UseSystemBox()->isChecked());
        EXPECT_EQ(dlg.PeriodEdit()->text(), QStringLiteral("1"));
        EXPECT_TRUE(dlg.PeriodEdit()->isEnabled());
        TypeMinutes(dlg, QString::fromLatin1(c.typed));
        // A refused entry sets the too-long status text, leaves the result other than IDOK, and
        // keeps both the session and the stored period at 60.
        dlg.OnOK();
        if (c.accepted) {
            EXPECT_EQ(dlg.result(), IDOK);
            EXPECT_TRUE(dlg.StatusLine()->text().isEmpty());
            EXPECT_EQ(gApp.m_MarketSession[0].m_nAutoLockPeriod, c.seconds);
            EXPECT_EQ(Read(0, CTempLogOffTimeout::kUserPeriodName), QString::number(c.seconds));
            EXPECT_EQ(Read(0, CTempLogOffTimeout::kUseSystemName), QStringLiteral("No"));
        } else {
            EXPECT_NE(dlg.result(), IDOK);
            EXPECT_EQ(dlg.StatusLine()->text(), QString::fromLatin1(CTempLogOffTimeout::kTextTooLong));
            EXPECT_EQ(gApp.m_MarketSession[0].m_nAutoLockPeriod, 60);
            EXPECT_EQ(Read(0, CTempLogOffTimeout::kUserPeriodName), QStringLiteral("60"));
        }
    }
}

TEST_F(IdleTimeoutTest, HostPeriodIsShownDisabledAndStoredWithoutTheUsersPeriod)
{
    Write(0, CTempLogOffTimeout::kSystemPeriodName, QStringLiteral("330"));
    CTempLogOffTimeout dlg;
    ASSERT_TRUE(dlg.UseSystemBox()->isChecked());
    // 330 seconds shows as 5 whole minutes because the remainder is dropped, and the edit is
    // disabled while the host period is used.
    EXPECT_EQ(dlg.PeriodEdit()->text(), QStringLiteral("5"));
    EXPECT_FALSE(dlg.PeriodEdit()->isEnabled());
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), IDOK);
    // Accepting stores 5 × 60 = 300 seconds, so the dropped 30 seconds do not survive. "Yes" is
    // stored and the user period stays unset.
    EXPECT_EQ(gApp.m_MarketSession[0].m_nAutoLockPeriod, 300);
    EXPECT_EQ(Read(0, CTempLogOffTimeout::kUseSystemName), QStringLiteral("Yes"));
    EXPECT_TRUE(Read(0, CTempLogOffTimeout::kUserPeriodName).isEmpty());
}

TEST_F(IdleTimeoutTest, TooLongHostPeriodIsRefusedUntilTheUserChoosesAShorterOne)
{
    // 31000 seconds is 516 minutes (516.67 cut down), above the 500-minute bound.
    Write(1, CTempLogOffTimeout::kSystemPeriodName, QStringLiteral("31000"));
    gApp.m_nFirstLogonMarket = 1;
    CTempLogOffTimeout dlg;
    ASSERT_EQ(dlg.Market(), 1);
    EXPECT_EQ(dlg.PeriodEdit()->text(), QStringLiteral("516"));
    // Even the host's own period is checked against the bound, so OK is refused while the box
    // stays ticked.
    dlg.OnOK();
    EXPECT_EQ(dlg.StatusLine()->text(), QString::fromLatin1(CTempLogOffTimeout::kTextTooLong));
    EXPECT_NE(dlg.result(), IDOK);

    // Clearing the box shows the user's period: missing, so the host's.
    dlg.UseSystemBox()->click();
    EXPECT_TRUE(dlg.PeriodEdit()->isEnabled());
    EXPECT_EQ(dlg.PeriodEdit()->text(), QStringLiteral("516"));
    // 15 minutes is stored as 900 seconds, and "No" records that the user chose their own period.
    TypeMinutes(dlg, QStringLiteral("15"));
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(gApp.m_MarketSession[1].m_nAutoLockPeriod, 900);
    EXPECT_EQ(Read(1, CTempLogOffTimeout::kUserPeriodName), QStringLiteral("900"));
    EXPECT_EQ(Read(1, CTempLogOffTimeout::kUseSystemName), QStringLiteral("No"));
}

TEST_F(IdleTimeoutTest, CancelStoresNothingAndTheCommandOpensTheDialog)
{
    Write(0, CTempLogOffTimeout::kUseSystemName, QStringLiteral("No"));
    {
        // The inner scope destroys the cancelled dialog before the settings are read, so anything
        // written on destruction would also be caught.
        CTempLogOffTimeout dlg;
        TypeMinutes(dlg, QStringLiteral("9"));
        dlg.reject();
    }
    EXPECT_TRUE(Read(0, CTempLogOffTimeout::kUserPeriodName).isEmpty());

    // Running the installed command shows the dialog through the message-box layer, which the
    // recorder captures as one box marked as a dialog, with the caption as its text.
    InstallIdleTimeoutCommand();
    ASSERT_TRUE(CAppCommands::HasCommandHandler(CTempLogOffTimeout::kCommandId));
    kz::MessageBoxRecorder boxes;
    EXPECT_TRUE(CAppCommands::OnCommand(CTempLogOffTimeout::kCommandId));
    const std::vector<kz::RecordedBox> shown = boxes.boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].dialog);
    EXPECT_EQ(shown[0].text, QString::fromLatin1(CTempLogOffTimeout::kCaption));
    // Replaces the handler with an empty one so the dialog-opening handler does not outlive this
    // test.
    CAppCommands::SetCommandHandler(CTempLogOffTimeout::kCommandId, {});
}

} // namespace

} // namespace kzt_idle_timeout_test
