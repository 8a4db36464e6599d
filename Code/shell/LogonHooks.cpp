#include "shell/LogonHooks.h"

#include "shell/CMainFrameChrome.h"

namespace LogonHooks {
namespace {
std::function<int(QWidget*, bool)>& SignOffRunner()
{
    static std::function<int(QWidget*, bool)> runner;
    return runner;
}
std::function<void()>& SignOffCloser()
{
    static std::function<void()> closer;
    return closer;
}
std::function<void()>& FirstFieldClearer()
{
    static std::function<void()> clearer;
    return clearer;
}
} // namespace

void SetSignOffRunner(std::function<int(QWidget*, bool)> runner) { SignOffRunner() = std::move(runner); }

int RunSignOff(QWidget* parent, bool startLocked)
{
    if (SignOffRunner())
        return SignOffRunner()(parent, startLocked);
    Chrome::RunSignOffDialog(parent);
    return kSignOffStay;
}

void SetSignOffCloser(std::function<void()> closer) { SignOffCloser() = std::move(closer); }
void CloseSignOff()
{
    if (SignOffCloser())
        SignOffCloser()();
}

void SetLogonFirstFieldClearer(std::function<void()> clearer) { FirstFieldClearer() = std::move(clearer); }
void ClearLogonFirstField()
{
    if (FirstFieldClearer())
        FirstFieldClearer()();
}

} // namespace LogonHooks
