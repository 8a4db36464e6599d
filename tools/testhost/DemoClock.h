#pragma once
// The demo exchange's trading day. Host times count seconds on the exchange's wall clock, so the
// time of day of a host time is its remainder of a day. The session runs from the open to the
// close; a demo started outside the part of the session that leaves a course behind it and time
// ahead of it runs its clock from the middle of that day's session instead, at the machine's
// pace, so that every window that shows a day's course has the day's points.
#include <cstdint>

namespace testhost::democlock {

constexpr uint32_t kDay = 24 * 3600;
constexpr uint32_t kOpen = 9 * 3600 + 55 * 60;      // 09:55:00
constexpr uint32_t kClose = 15 * 3600 + 30 * 60;    // 15:30:00
// A machine clock between these runs the demo on the machine's own time of day.
constexpr uint32_t kEarliestOwn = 10 * 3600 + 25 * 60;
constexpr uint32_t kLatestOwn = 15 * 3600;
// Where the demo's clock starts otherwise.
constexpr uint32_t kStartElsewhere = 11 * 3600 + 30 * 60;

inline uint32_t TimeOfDay(uint32_t hostTime) { return hostTime % kDay; }
inline uint32_t Midnight(uint32_t hostTime) { return hostTime - TimeOfDay(hostTime); }
inline uint32_t OpenOf(uint32_t hostTime) { return Midnight(hostTime) + kOpen; }
inline uint32_t CloseOf(uint32_t hostTime) { return Midnight(hostTime) + kClose; }

// Seconds to add to the machine's host time so that the demo's clock lies inside the session of
// the machine's exchange date.
inline int64_t SessionOffset(uint32_t machineHostTime)
{
    const uint32_t t = TimeOfDay(machineHostTime);
    if (t >= kEarliestOwn && t <= kLatestOwn)
        return 0;
    return int64_t(Midnight(machineHostTime)) + kStartElsewhere - int64_t(machineHostTime);
}

} // namespace testhost::democlock
