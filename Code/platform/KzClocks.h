#pragma once
// The clocks the program reads. A test installs its own (kz::Installed<kz::Clocks>) to fix the
// time it checks; without one the system's clocks answer. Each member answers with the system's
// clock unless overridden, so a test replaces only the clock it drives.
#include <cstdint>
#include <ctime>

namespace kz {

struct TimeOfDay {
    int hour = 0;
    int minute = 0;
    int second = 0;
    int hundredths = 0;
};

class Clocks {
public:
    virtual ~Clocks() = default;
    // The workstation's wall clock, milliseconds since 1970 (UTC).
    virtual int64_t WallMillis();
    // A steady count of seconds, for intervals only.
    virtual long long SteadySeconds();
    // The workstation's local time of day.
    virtual TimeOfDay LocalTimeOfDay();
};

// The date and time of day the program shows for now (appln.log's stamps included): the
// exchange's clock once the core has installed it, else the workstation's local time. Any thread.
using ShownNowFunction = std::tm (*)();
void SetShownNow(ShownNowFunction function);
std::tm ShownNow();

// The installed clocks' answers, or the system's. Any thread.
int64_t WallMillis();
long long SteadySeconds();
TimeOfDay LocalTimeOfDay();

} // namespace kz
