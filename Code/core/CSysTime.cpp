/*
 * Keeps a host clock for the workstation. SetHostTime stores the offset between a given host time
 * and the local clock, and GetCurrentHostTime adds that offset back. On each timer tick, OnTimer
 * turns the current host time into the cached host time, seconds of day, time text and caption.
 * Each cached value has its own mutex, so readers in other threads get a whole value. The instance
 * registered with MakeTimerTarget receives the ticks through the static TimerProc.
 */
#include "core/CSysTime.h"

#include "core/UtilTime.h"

#include <atomic>
#include <cstdio>

namespace {

std::atomic<CSysTime*> g_timerTarget{nullptr};

constexpr const char* kShortMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

} // namespace

CSysTime::CSysTime() = default;

CSysTime::~CSysTime()
{
    CSysTime* self = this;
    // The timer target is cleared only if it still points at this object, so destroying another
    // instance leaves the registration alone.
    g_timerTarget.compare_exchange_strong(self, nullptr);
}

void CSysTime::SetHostTime(uint32_t hostSeconds)
{
    const int64_t offset = UtilTime::HostToUnix(hostSeconds) - UtilTime::WorkstationNow();
    std::lock_guard<std::mutex> lock(m_offsetLock);
    m_llOffset = offset;
}

int64_t CSysTime::GetCurrentHostTime()
{
    const int64_t now = UtilTime::WorkstationNow();
    std::lock_guard<std::mutex> lock(m_offsetLock);
    return now + m_llOffset;
}

int64_t CSysTime::GetHostTime()
{
    std::lock_guard<std::mutex> lock(m_hostTimeLock);
    return m_llHostTime;
}

std::string CSysTime::GetTimeText()
{
    std::lock_guard<std::mutex> lock(m_timeTextLock);
    return m_strTime;
}

int64_t CSysTime::GetSecondsOfDay()
{
    std::lock_guard<std::mutex> lock(m_secondsLock);
    return m_llSecondsOfDay;
}

int CSysTime::IsDifferentDay(int64_t hostTime1, int64_t hostTime2)
{
    // -1 stands for the current host time.
    if (hostTime2 == -1)
        hostTime2 = GetCurrentHostTime();
    const std::tm a = UtilTime::ExchangeLocalTime(hostTime1);
    const std::tm b = UtilTime::ExchangeLocalTime(hostTime2);
    // Days are compared by year and day of year in exchange local time, not by the difference in
    // seconds.
    return (a.tm_year != b.tm_year || a.tm_yday != b.tm_yday) ? 1 : 0;
}

void CSysTime::SetHostTimeValue(int64_t value)
{
    std::lock_guard<std::mutex> lock(m_hostTimeLock);
    m_llHostTime = value;
}

void CSysTime::SetSecondsOfDay(int64_t value)
{
    std::lock_guard<std::mutex> lock(m_secondsLock);
    m_llSecondsOfDay = value;
}

void CSysTime::SetTimeText(const char* text)
{
    std::lock_guard<std::mutex> lock(m_timeTextLock);
    m_strTime = text ? text : "";
}

void CSysTime::OnTimer()
{
    const int64_t t = GetCurrentHostTime();
    // A tick that yields the same host time as the previous one changes nothing.
    if (t == m_llLastTick)
        return;
    m_llLastTick = t;
    const std::tm parts = UtilTime::ExchangeLocalTime(t);

    char timeText[16];
    std::snprintf(timeText, sizeof timeText, "%02d:%02d:%02d", parts.tm_hour, parts.tm_min, parts.tm_sec);
    char dateText[24];
    std::snprintf(dateText, sizeof dateText, "%02d %s %04d", parts.tm_mday, kShortMonths[parts.tm_mon],
                  parts.tm_year + 1900);
    m_strDate = dateText;

    const int64_t secondsOfDay = int64_t(parts.tm_hour) * 3600 + parts.tm_min * 60 + parts.tm_sec;
    // The broken-down time turned back into a Unix time is t itself on the fixed exchange clock.
    SetHostTimeValue(t);
    SetSecondsOfDay(secondsOfDay);
    SetTimeText(timeText);
    UpdateCaption(timeText);
}

void CSysTime::TimerProc()
{
    // The target is loaded once, so a concurrent change cannot turn it null between the check and
    // the call.
    if (CSysTime* clock = g_timerTarget.load())
        clock->OnTimer();
}

void CSysTime::MakeTimerTarget()
{
    g_timerTarget.store(this);
}

void CSysTime::SetCaptionSink(std::function<void(const std::string&)> sink)
{
    m_captionSink = std::move(sink);
}

void CSysTime::UpdateCaption(const char* timeText)
{
    // With no sink set, the caption string is not rebuilt.
    if (!m_captionSink)
        return;
    m_strCaption = std::string(12, ' ') + m_strDate + std::string(4, ' ') + timeText;
    m_captionSink(m_strCaption);
}
