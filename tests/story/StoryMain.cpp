// The story tests' main: the real program's QApplication with real modal boxes (nothing is
// recorded or answered by script but by the scripted user at the screen). One story a process:
// the program's session object lives for the whole run, as in the real program.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    // A workstation's screen, not the offscreen platform's small default: the frame lays its
    // standard windows out for one (the message window sits near the bottom of 768 lines).
    QTemporaryDir screenDir;
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if ((!platform || std::strcmp(platform, "offscreen") == 0) && screenDir.isValid()) {
        QFile screen(screenDir.filePath(QStringLiteral("screen.json")));
        if (screen.open(QIODevice::WriteOnly)) {
            screen.write(R"({"screens":[{"name":"story","x":0,"y":0,"width":1280,"height":1024,)"
                         R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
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
    return RUN_ALL_TESTS();
}
