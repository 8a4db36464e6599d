// A newcomer's very first start: no settings at all. The program shows the "System
// Configuration" sheet; the person types the lending market's connection profile with the keys,
// saves it, is told to restart and restarts. The capital market has no profile yet: from the
// logon window the person opens the sheet through the frame's menu command, types that market's
// profile and is told to restart again. After that restart the person logs on to both markets
// of the exchange the profiles name.
#include "StoryWorld.h"

#include "config/CSysConfiguration.h"
#include "core/CommandIds.h"
#include "logon/CLogon.h"
#include "session/CAppSession.h"
#include "settings/CAppRegistry.h"
#include "settings/KzSettings.h"
#include "shell/CAppCommands.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <optional>
#include <gtest/gtest.h>

namespace story::kzt_config_story_test {
namespace {

// Puts the caret into a field, selects what it holds and types over it.
void TypeInto(QDialog* sheet, const char* id, const QString& text)
{
    QWidget* field = sheet->findChild<QWidget*>(QString::fromLatin1(id));
    if (auto* box = qobject_cast<QComboBox*>(field))
        field = box->lineEdit();
    if (!field)
        return;
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
}

void Choose(QDialog* sheet, const char* id, const QString& entry)
{
    if (auto* box = sheet->findChild<QComboBox*>(QString::fromLatin1(id))) {
        box->setFocus(Qt::TabFocusReason);
        box->setCurrentIndex(box->findText(entry));
    }
}

// One market's connection profile, typed the way a person fills the general page.
void TypeProfile(QDialog* sheet, testhost::DemoExchange& x, const QString& name, int market)
{
    const QString group = QString::fromStdString(x.Group());
    const QString port = QString::number(x.BroadcastPort());
    TypeInto(sheet, "1025", name);
    Choose(sheet, "1002", market == 0 ? QStringLiteral("CM") : QStringLiteral("ZORA"));
    TypeInto(sheet, "1006", QStringLiteral("KZDEMO0001"));
    TypeInto(sheet, "1010", QStringLiteral("127.0.0.1"));
    TypeInto(sheet, "1008", group);
    TypeInto(sheet, "1009", port);
    TypeInto(sheet, "1012", group);
    TypeInto(sheet, "1013", port);
    TypeInto(sheet, "1015", QStringLiteral("127.0.0.1"));
    TypeInto(sheet, "1016", QString::number(x.InteractivePort(market)));
    if (auto* ok = sheet->findChild<QPushButton*>(QStringLiteral("IDOK")))
        QTest::mouseClick(ok, Qt::LeftButton);
}

QString Profile(const char* value)
{
    return kz::Settings::readValue(CAppRegistry::AppSettingsKey(), QString::fromLatin1(value));
}

TEST(ConfigStory, FirstStartConfiguresBothMarketsThroughTheSheetThenLogsOnToBoth)
{
    testhost::DemoExchange::Options options;
    options.messages = 3;
    StoryWorld world(options, 1);
    world.StartWithoutSettings();
    // The application's end after a saved profile is counted: the story goes on in this process.
    struct CountedQuits final : kz::ConfigurationQuit {
        void Quit() override { ++count; }
        int count = 0;
    } quitsCounted;
    std::optional<kz::Installed<kz::ConfigurationQuit>> counting(std::in_place, &quitsCounted);
    const int& quits = quitsCounted.count;

    int sheets = 0;
    world.User().AddRule({QStringLiteral("Settings Saved."), QStringLiteral("OK")});
    world.User().AddRule(answer::kUploadOk);
    world.User().AddDialogHandler(QStringLiteral("System Configuration"), [&](QDialog* sheet) {
        ++sheets;
        // The first sheet makes the lending market's profile, the one from the menu the capital
        // market's.
        if (sheets == 1)
            TypeProfile(sheet, world.Exchange(), QStringLiteral("Office"), 1);
        else
            TypeProfile(sheet, world.Exchange(), QStringLiteral("Floor"), 0);
    });

    // The first start shows the sheet and ends after the profile is saved.
    EXPECT_FALSE(world.Start());
    EXPECT_EQ(sheets, 1) << world.User().Transcript().toStdString();
    EXPECT_EQ(world.User().CountBoxes(QStringLiteral("Settings Saved.")), 1) << world.User().Transcript().toStdString();
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(Profile("ZORADefault"), QStringLiteral("Office"));
    EXPECT_TRUE(Profile("CMDefault").isEmpty());

    // After the restart the capital market has no profile yet: the person opens the sheet from
    // the frame's menu at the logon window; the profile saved there ends the program again.
    ASSERT_TRUE(world.Restart()) << world.Error().toStdString();
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return StoryWorld::LogonWindowReady(); }, kStepMs))
        << StoryWorld::DescribeScreen().toStdString();
    QTimer::singleShot(0, [] { CAppCommands::OnCommand(CommandId::SysConfig); });
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return quits == 2; }, kStepMs)) << world.User().Transcript().toStdString();
    EXPECT_EQ(sheets, 2) << world.User().Transcript().toStdString();
    EXPECT_EQ(world.User().CountBoxes(QStringLiteral("Settings Saved.")), 2) << world.User().Transcript().toStdString();
    EXPECT_EQ(Profile("CMDefault"), QStringLiteral("Floor"));
    EXPECT_EQ(Profile("ZORADefault"), QStringLiteral("Office"));
    EXPECT_EQ(kz::Settings::readValue(CAppRegistry::RootKey(), QStringLiteral("DefaultMarket")), QStringLiteral("CM"));
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return !QApplication::activeModalWidget(); }, kStepMs));
    counting.reset();

    // The restart reads both profiles and the logons reach the exchange they name. A new process
    // would start with the logon window not yet offered and no broadcast up.
    gApp.m_bLogonWaiting = 0;
    gApp.m_bBroadcastUp[0] = gApp.m_bBroadcastUp[1] = 0;
    // The market of the profile saved last is the one the logon window offers first.
    ASSERT_TRUE(world.Restart()) << world.Error().toStdString();
    for (int market : {0, 1}) {
        if (market == 1)
            world.BackToLogon();
        ASSERT_TRUE(world.TypeLogon(market == 0 ? kCMDealer : kLendingDealer))
            << world.Screen();
        ASSERT_TRUE(ScriptedUser::WaitUntil(
            [market] { return StoryWorld::LoggedOn(market) && StoryWorld::DownloadDone(market); }, kStepMs))
            << "market " << market << ": "
            << (StoryWorld::LogonWindow() ? StoryWorld::LogonWindow()->GetStatusText().toStdString() : std::string("-"))
            << "\n" << world.User().Transcript().toStdString() << "\n" << world.AppLog().toStdString();
    }
    EXPECT_TRUE(StoryWorld::LoggedOn(0));
    EXPECT_TRUE(StoryWorld::LoggedOn(1));
    EXPECT_EQ(sheets, 2) << "no sheet once both markets have profiles";
    EXPECT_EQ(world.User().CountBoxes(QString::fromLatin1(CLogon::kBoxNoConfiguration)), 0)
        << world.User().Transcript().toStdString();
}

} // namespace
} // namespace story::kzt_config_story_test
