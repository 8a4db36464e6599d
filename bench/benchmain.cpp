// Shared main for every benchmark program, as tests/testmain.cpp is for the tests: a QApplication
// on the offscreen platform so that widgets and the cross-thread message layer both have a GUI
// thread with an event loop, every box answered by script, and settings and the application log
// in a folder of the run's own so that no run reads or leaves the user's.
#include "benchmain.h"

#include "settings/UtilLog.h"
#include "settings/KzSettings.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cstdlib>
#include <vector>

namespace kzbench {
namespace {

std::vector<RunHooks>& Hooks()
{
    static std::vector<RunHooks> hooks;
    return hooks;
}

} // namespace

bool Register(RunHooks hooks)
{
    Hooks().push_back(std::move(hooks));
    return true;
}

} // namespace kzbench

int main(int argc, char** argv)
{
    using kzbench::Hooks;
    for (const kzbench::RunHooks& h : Hooks())
        if (h.beforeApplication)
            h.beforeApplication(argv);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("KZ_SCRIPTED_DIALOGS", "1", 0);
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (dir.isValid()) {
        kz::Settings::setStorageFolder(dir.path());
        UtilLog::SetAppLogFile(dir.filePath(QStringLiteral("appln.log")));
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    for (const kzbench::RunHooks& h : Hooks())
        if (h.start)
            h.start();
    benchmark::RunSpecifiedBenchmarks();
    for (auto h = Hooks().rbegin(); h != Hooks().rend(); ++h)
        if (h->stop)
            h->stop();
    benchmark::Shutdown();
    UtilLog::SetAppLogFile(QString());
    kz::Settings::setStorageFolder(QString());
    return 0;
}
