// Shared main for every test executable: a QApplication on the offscreen platform so that
// widget tests and the cross-thread message layer both have a GUI thread with an event loop, and
// the stand-in task windows (support/StandInViews.h) for the window factory.
#include "support/PrivateHome.h"
#include "support/StandInViews.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <cstdlib>

int main(int argc, char** argv)
{
    // Before anything reads HOME or the working folder; gone after the application.
    kztest::PrivateHome home;
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // No test may block on a modal box: every box and dialog is recorded and answered by script.
    setenv("KZ_SCRIPTED_DIALOGS", "1", 0);
    int rc = 0;
    {
        QApplication app(argc, argv);
        kztest::RegisterStandInViews();
        ::testing::InitGoogleTest(&argc, argv);
        rc = RUN_ALL_TESTS();
    }
    return rc;
}
