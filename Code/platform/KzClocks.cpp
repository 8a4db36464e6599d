/*
 * Supplies the system's clocks and the free functions that ask the installed Clocks service, or
 * else a static system instance. The service is looked up on every call. ShownNow prefers a
 * function stored atomically by SetShownNow; otherwise it converts WallMillis to local time, so an
 * installed test clock drives it too.
 */
#include "platform/KzClocks.h"
#include "platform/KzServices.h"

#include <atomic>
#include <chrono>
#include <ctime>

namespace kz {

int64_t Clocks::WallMillis()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

long long Clocks::SteadySeconds()
{
    using namespace std::chrono;
    return duration_cast<seconds>(steady_clock::now().time_since_epoch()).count();
}

TimeOfDay Clocks::LocalTimeOfDay()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    // The millisecond part of the current second; hundredths are that value divided by 10, so 987
    // gives 98.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&t, &local);
    return TimeOfDay{local.tm_hour, local.tm_min, local.tm_sec, int(ms / 10)};
}

namespace {

Clocks& SystemClocks()
{
    static Clocks system;
    return system;
}

Clocks& Current()
{
    Clocks* installed = Service<Clocks>();
    // Looked up on each call, so installing or removing a test clock takes effect on the next
    // read.
    return installed ? *installed : SystemClocks();
}

std::atomic<ShownNowFunction> g_shownNow{nullptr};

} // namespace

void SetShownNow(ShownNowFunction function)
{
    g_shownNow.store(function);
}

std::tm ShownNow()
{
    if (ShownNowFunction f = g_shownNow.load())
        return f();
    // Goes through kz::WallMillis, so an installed clock applies here; the fraction of a second is
    // dropped.
    const std::time_t t = std::time_t(WallMillis() / 1000);
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

int64_t WallMillis() { return Current().WallMillis(); }
long long SteadySeconds() { return Current().SteadySeconds(); }
TimeOfDay LocalTimeOfDay() { return Current().LocalTimeOfDay(); }

} // namespace kz
