// A newcomer's very first start: no settings at all. The program shows the "System
// Configuration" sheet; the person types the lending market's connection profile with the keys,
// saves it, is told to restart, restarts, and logs on to the exchange the profile names.
#include "StoryWorld.h"

#include "config/CSysConfiguration.h"
#include "logon/CLogon.h"
#include "session/CAppSession.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace story::kzt_config_story_test {
namespace {

constexpr int kStepMs = 120000;

void TypeInto(QDialog* sheet, const char* id, const QString& text)
{
    QWidget* field = sheet->findChild<QWidget*>(QString::fromLatin1(id));
    if (auto* box = qobject_cast<QComboBox*>(field))
        field = box->lineEdit();
    if (!field)
        return;
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(field, text);
}

TEST(ConfigStory, FirstStartConfiguresTheLendingMarketThenLogsOn)
{
    testhost::DemoExchange::Options options;
    options.messages = 3;
    StoryWorld world(options, 1);
    world.StartWithoutSettings();
    int quits = 0;
    CSysConfiguration::SetQuitAction([&] { ++quits; });

    bool sheetSeen = false;
    world.User().AddRule({QStringLiteral("Settings Saved."), QStringLiteral("OK")});
    world.User().AddRule({QStringLiteral("No Security in LDB. Please Upload"), QStringLiteral("OK")});
    world.User().AddDialogHandler(QStringLiteral("System Configuration"), [&](QDialog* sheet) {
        sheetSeen = true;
        testhost::DemoExchange& x = world.Exchange();
        const QString group = QString::fromStdString(x.Group());
        const QString port = QString::number(x.BroadcastPort());
        TypeInto(sheet, "1025", QStringLiteral("Office"));
        TypeInto(sheet, "1006", QStringLiteral("KZDEMO0001"));
        TypeInto(sheet, "1010", QStringLiteral("127.0.0.1"));
        TypeInto(sheet, "1008", group);
        TypeInto(sheet, "1009", port);
        TypeInto(sheet, "1012", group);
        TypeInto(sheet, "1013", port);
        TypeInto(sheet, "1015", QStringLiteral("127.0.0.1"));
        TypeInto(sheet, "1016", QString::number(x.InteractivePort(1)));
        if (auto* ok = sheet->findChild<QPushButton*>(QStringLiteral("IDOK")))
            QTest::mouseClick(ok, Qt::LeftButton);
    });

    // The first start shows the sheet and ends after the profile is saved.
    EXPECT_FALSE(world.Start());
    EXPECT_TRUE(sheetSeen) << world.User().Transcript().toStdString();
    EXPECT_EQ(world.User().CountBoxes(QStringLiteral("Settings Saved.")), 1) << world.User().Transcript().toStdString();
    EXPECT_EQ(quits, 1);
    CSysConfiguration::SetQuitAction({});

    // The restart reads the profile and the logon reaches the exchange it names.
    ASSERT_TRUE(world.Restart()) << world.Error().toStdString();
    ASSERT_TRUE(world.TypeLogon(QStringLiteral("2001"), QStringLiteral("DEMO1"), QStringLiteral("Demo@123"), kStepMs))
        << StoryWorld::DescribeScreen().toStdString() << "\n" << world.User().Transcript().toStdString();
    EXPECT_TRUE(ScriptedUser::WaitUntil([] { return StoryWorld::LoggedOn(1); }, kStepMs))
        << (StoryWorld::LogonWindow() ? StoryWorld::LogonWindow()->GetStatusText().toStdString() : std::string("-"))
        << "\n" << world.User().Transcript().toStdString() << "\n" << world.AppLog().toStdString();
}

} // namespace
} // namespace story::kzt_config_story_test
