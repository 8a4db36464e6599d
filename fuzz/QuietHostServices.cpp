// The replay of the frame reader (Replay.cmake) links the real host-communication library, whose
// log lines and notices go through the platform's services: installed here, they go nowhere, as
// QuietHostCommLog.cpp makes them in the fuzzer's own build. Bad input is what the reader is fed.
#include "platform/KzAppLog.h"
#include "platform/KzMessageBox.h"
#include "platform/KzServices.h"

namespace {

class Quiet : public kz::AppLog, public kz::BoxPresenter
{
public:
    void Write(const QString&) override {}
    int Present(const QString&, const QString&, unsigned) override { return IDOK; }
    void Ring() override {}
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static Quiet quiet;
    static kz::Installed<kz::AppLog> log(&quiet);
    static kz::Installed<kz::BoxPresenter> notices(&quiet);
    return 0;
}
