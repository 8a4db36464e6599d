// KOVAZORA: the trading terminal's entry point.
#include "app/Terminal.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KOVAZORA"));
    QApplication::setOrganizationName(QStringLiteral("ORMIX"));
    kz::app::Terminal terminal;
    // A refused start ends without the event loop, returning Finish's code.
    if (!terminal.Start())
        return terminal.Finish();
    const int rc = QApplication::exec();
    // Here the event loop's code wins; Finish's result is dropped.
    terminal.Finish();
    return rc;
}
