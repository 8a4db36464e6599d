// The story tests' main: the real program's QApplication with real modal boxes (nothing is
// recorded or answered by script but by the scripted user at the screen). One story a process:
// the program's session object lives for the whole run, as in the real program.
#include "support/PrivateHome.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>

#include <cstdlib>
#include <cstring>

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
        if (screen.open(QIODevice::WriteOnly)) {
            // KZ_STORY_SCREEN=WIDTHxHEIGHT runs the stories on another screen size.
            int width = 1280, height = 1024;
            if (const char* size = std::getenv("KZ_STORY_SCREEN"))
                if (std::sscanf(size, "%dx%d", &width, &height) != 2 || width < 640 || height < 480)
                    width = 1280, height = 1024;
            char json[256];
            std::snprintf(json, sizeof json,
                          R"({"screens":[{"name":"story","x":0,"y":0,"width":%d,"height":%d,)"
                          R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})",
                          width, height);
            screen.write(json);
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
