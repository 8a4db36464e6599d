// KOVAZORA: the trading terminal's entry point.
#include "CKOVAPLUSApp.h"
#include "CAppSession.h"
#include "settings/CUtilLog.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KOVAZORA"));
    QApplication::setOrganizationName(QStringLiteral("ORMIX"));
    // Failures of connections, the database and message handling go to ".\appln.log".
    kz::shell::SetLogSink([](const QString& line) { CUtilLog::WriteAppLog(line.toLocal8Bit().constData()); });

    CKOVAPLUSApp theApp;
    if (!theApp.InitInstance())
        return theApp.ExitInstance();
    const int rc = QApplication::exec();
    theApp.ExitInstance();
    return rc;
}
