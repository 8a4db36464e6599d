#include "core/CPerformanceTimer.h"

#include "core/KzCoreMessage.h"

#include <atomic>
#include <chrono>
#include <mutex>

namespace {

std::atomic<int64_t> g_frequency{0};
std::atomic<int64_t> g_overhead{0};
std::once_flag g_calibrated;

} // namespace

int64_t CPerformanceTimer::Now()
{
    return std::chrono::steady_clock::now().time_since_epoch().count();
}

int64_t CPerformanceTimer::Frequency()
{
    return g_frequency.load(std::memory_order_relaxed);
}

int64_t CPerformanceTimer::Overhead()
{
    return g_overhead.load(std::memory_order_relaxed);
}

void CPerformanceTimer::Calibrate()
{
    using Period = std::chrono::steady_clock::period;
    int64_t frequency = Period::den / Period::num;
    if (frequency == 0)
        frequency = 1;
    g_frequency.store(frequency);
    g_overhead.store(0);
    // An empty measurement, taken on a bare tick value: constructing a timer here would
    // re-enter the calibration.
    int64_t ticks = Now();
    ticks -= Now();
    g_overhead.store(ticks < 0 ? ticks : 0);
}

CPerformanceTimer::CPerformanceTimer(int32_t start)
{
    // A once-flag rather than the unlocked first-use check, so that timers made in two threads
    // at once cannot see a half-calibrated overhead.
    std::call_once(g_calibrated, [] { Calibrate(); });
    m_llTicks = 0;
    if (start)
        Start(0);
}

CPerformanceTimer::CPerformanceTimer(const CPerformanceTimer& other)
    : m_file(nullptr), m_llTicks(other.m_llTicks)
{
}

CPerformanceTimer::~CPerformanceTimer()
{
    CloseOutputFile();
}

void CPerformanceTimer::Start(int32_t restart)
{
    const int64_t now = Now();
    if (restart == 0 && m_llTicks < 0)
        m_llTicks += now;
    else
        m_llTicks = now;
}

void CPerformanceTimer::Stop()
{
    if (m_llTicks <= 0)
        return;
    m_llTicks -= Now();
    const int64_t overhead = Overhead();
    if (m_llTicks < overhead)
        m_llTicks -= overhead;
    else
        m_llTicks = 0;
}

uint64_t CPerformanceTimer::GetElapsed(int32_t unit) const
{
    CPerformanceTimer copy(*this);
    copy.Stop();
    const uint64_t e = static_cast<uint64_t>(-copy.m_llTicks);
    const uint64_t f = static_cast<uint64_t>(Frequency());
    // Split the product so that long runs in fine units do not overflow 64 bits.
    auto scaled = [&](uint64_t factor) { return e / f * factor + e % f * factor / f; };
    switch (unit) {
    case kMilliseconds: return scaled(1000);
    case kSeconds: return e / f;
    default: return scaled(1000000);
    }
}

int CPerformanceTimer::OpenOutputFile(const char* name)
{
    if (!name || !*name || m_file)
        return 0;
    // Create when missing, keep the contents when present, write from the start.
    m_file = std::fopen(name, "r+");
    if (!m_file)
        m_file = std::fopen(name, "w");
    if (!m_file) {
        KzCoreMessage("Couldn't open file for writing to.");
        return 0;
    }
    return 1;
}

int CPerformanceTimer::IsOutputOpen() const
{
    return m_file != nullptr;
}

void CPerformanceTimer::Output(const char* text)
{
    if (!text)
        return;
    if (m_file) {
        std::fputs(text, m_file);
        std::fflush(m_file);
    } else {
        std::fputs(text, stderr);
    }
}

void CPerformanceTimer::CloseOutputFile()
{
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}
