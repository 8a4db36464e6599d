#pragma once
// The host clock: follows the host time once a second, holds it for every thread and gives the
// main frame the date and time for its caption bar. Each field has its own lock and no two are
// ever held together.
//
// The owner drives it: a 1,000 ms timer in the GUI thread calls TimerProc (or OnTimer). The
// workstation clock is UtilTime's, which tests replace, so no test waits for real seconds.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

class CSysTime
{
public:
    CSysTime();
    virtual ~CSysTime();

    CSysTime(const CSysTime&) = delete;
    CSysTime& operator=(const CSysTime&) = delete;

    // Offset := host time of the sign-on reply (as Unix time) minus the workstation time.
    void SetHostTime(uint32_t hostSeconds);
    // Unix time of the host clock now: workstation time plus the offset.
    int64_t GetCurrentHostTime();
    // Unix time of the host clock at the last tick.
    int64_t GetHostTime();
    std::string GetTimeText();
    int64_t GetSecondsOfDay();
    // 1 when the two Unix times (the second -1 for now) fall on different exchange days.
    int IsDifferentDay(int64_t hostTime1, int64_t hostTime2);

    void SetHostTimeValue(int64_t value);
    void SetSecondsOfDay(int64_t value);
    void SetTimeText(const char* text);

    // One tick; does nothing when the host clock is still in the second of the last tick.
    void OnTimer();
    // The timer callback: ticks the clock made current by MakeTimerTarget.
    static void TimerProc();
    void MakeTimerTarget();

    // Where the caption text goes (the main frame); without a sink no caption is built.
    void SetCaptionSink(std::function<void(const std::string&)> sink);
    void UpdateCaption(const char* timeText);
    const std::string& GetCaptionText() const { return m_strCaption; }
    const std::string& GetDateText() const { return m_strDate; }

private:
    // Touched only by the tick and the caption painter, both in the GUI thread.
    std::string m_strCaption;
    std::mutex m_timeTextLock;
    std::mutex m_secondsLock;
    std::mutex m_hostTimeLock;
    std::mutex m_offsetLock;
    int64_t m_llSecondsOfDay = 0;
    int64_t m_llHostTime = 0;
    int64_t m_llOffset = 0;
    int64_t m_llLastTick = 0;
    std::string m_strTime;
    std::string m_strDate;
    std::function<void(const std::string&)> m_captionSink;
};
