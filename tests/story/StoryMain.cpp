// The story tests' main: the real program's QApplication with real modal boxes (nothing is
// recorded or answered by script but by the scripted user at the screen). One story a process:
// the program's session object lives for the whole run, as in the real program.
#include "support/PrivateHome.h"

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>

#include <cstdlib>
#include <cstring>

namespace {

// The screen a story runs on: 1280x1024 unless KZ_STORY_SCREEN ("1600x1000") or the one story
// the filter names ("...At1600x1000") asks for another.
QSize StoryScreen(int argc, char** argv)
{
    QString wanted = QString::fromLocal8Bit(qgetenv("KZ_STORY_SCREEN"));
    for (int i = 1; i < argc && wanted.isEmpty(); ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(QLatin1String("--gtest_filter=")))
            if (const auto m = QRegularExpression(QStringLiteral("At(\\d{3,4}x\\d{3,4})$")).match(arg); m.hasMatch())
                wanted = m.captured(1);
    }
    const QStringList parts = wanted.split(QLatin1Char('x'));
    if (parts.size() == 2 && parts[0].toInt() >= 640 && parts[1].toInt() >= 480)
        return QSize(parts[0].toInt(), parts[1].toInt());
    return QSize(1280, 1024);
}

} // namespace

int main(int argc, char** argv)
{
    // Before anything reads HOME or the working folder; gone after the application.
    kztest::PrivateHome home;
    // A workstation's screen, not the offscreen platform's small default: the frame lays its
    // standard windows out for one (the message window sits near the bottom of 768 lines).
    QTemporaryDir screenDir;
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if ((!platform || std::strcmp(platform, "offscreen") == 0) && screenDir.isValid()) {
        QFile screen(screenDir.filePath(QStringLiteral("screen.json")));
        const QSize size = StoryScreen(argc, argv);
        if (screen.open(QIODevice::WriteOnly)) {
            screen.write(QStringLiteral(R"({"screens":[{"name":"story","x":0,"y":0,"width":%1,"height":%2,)"
                                        R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})")
                             .arg(size.width())
                             .arg(size.height())
                             .toUtf8());
            screen.close();
            setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screen.fileName().toStdString()).c_str(), 1);
        }
    }
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    unsetenv("KZ_SCRIPTED_DIALOGS");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KOVAZORA"));
    QApplication::setOrganizationName(QStringLiteral("ORMIX"));
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    // Each CTest entry names one story: a name that matches none (a story renamed or moved) must
    // fail, not pass with nothing run.
    if (rc == 0 && ::testing::UnitTest::GetInstance()->test_to_run_count() == 0) {
        std::fprintf(stderr, "no story matches the filter\n");
        return 1;
    }
    return rc;
}
