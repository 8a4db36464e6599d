// The story tests' main: the real program's QApplication with real modal boxes (nothing is
// recorded or answered by script but by the scripted user at the screen). One story a process:
// the program's session object lives for the whole run, as in the real program.
#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    unsetenv("KZ_SCRIPTED_DIALOGS");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KOVAZORA"));
    QApplication::setOrganizationName(QStringLiteral("ORMIX"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
