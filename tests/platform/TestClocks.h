#pragma once
// Test stand-ins for the platform's clocks and log writer; each installs itself for its life.
#include "platform/KzAppLog.h"
#include "platform/KzClocks.h"
#include "platform/KzServices.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace kztest {

// The process's test clocks: each fixed part answers as the test says, the others are the
// system's. Installed on first use for the rest of the test program; a null/empty value gives
// that part back to the system.
class FixedClocks : public kz::Clocks {
public:
    static FixedClocks& Get()
    {
        static FixedClocks clocks;
        static kz::Installed<kz::Clocks> installed(&clocks);
        return clocks;
    }
    int64_t WallMillis() override
    {
        std::function<int64_t()> now;
        {
            std::lock_guard lock(m_mutex);
            now = m_wall;
        }
        return now ? now() : kz::Clocks::WallMillis();
    }
    long long SteadySeconds() override
    {
        long long (*seconds)() = m_steady.load();
        return seconds ? seconds() : kz::Clocks::SteadySeconds();
    }
    kz::TimeOfDay LocalTimeOfDay() override
    {
        std::lock_guard lock(m_mutex);
        return m_hasTime ? m_time : kz::Clocks::LocalTimeOfDay();
    }

    std::mutex m_mutex;
    std::function<int64_t()> m_wall;
    std::atomic<long long (*)()> m_steady{nullptr};
    bool m_hasTime = false;
    kz::TimeOfDay m_time;
};

// The workstation's wall clock answers `unixMillis` (null: the system's).
inline void FixWallClock(std::function<int64_t()> unixMillis)
{
    FixedClocks& clocks = FixedClocks::Get();
    std::lock_guard lock(clocks.m_mutex);
    clocks.m_wall = std::move(unixMillis);
}

// The steady seconds come from `seconds` (null: the system's).
inline void FixSteadySeconds(long long (*seconds)())
{
    FixedClocks::Get().m_steady.store(seconds);
}

// The local time of day stands at the given time (FixTimeOfDay() gives the system's back).
inline void FixTimeOfDay(int hour, int minute, int second, int hundredths)
{
    FixedClocks& clocks = FixedClocks::Get();
    std::lock_guard lock(clocks.m_mutex);
    clocks.m_hasTime = true;
    clocks.m_time = kz::TimeOfDay{hour, minute, second, hundredths};
}
inline void FixTimeOfDay()
{
    FixedClocks& clocks = FixedClocks::Get();
    std::lock_guard lock(clocks.m_mutex);
    clocks.m_hasTime = false;
}

// Keeps the application log's lines (any thread); or hands each to `sink`.
class AppLogLines : public kz::AppLog {
public:
    AppLogLines() = default;
    explicit AppLogLines(std::function<void(const QString&)> sink) : m_sink(std::move(sink)) {}
    void Write(const QString& text) override
    {
        if (m_sink) {
            m_sink(text);
            return;
        }
        std::lock_guard lock(m_mutex);
        m_lines.push_back(text);
    }
    std::vector<QString> Lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    std::function<void(const QString&)> m_sink;
    mutable std::mutex m_mutex;
    std::vector<QString> m_lines;
    kz::Installed<kz::AppLog> m_installed{this};
};

} // namespace kztest
