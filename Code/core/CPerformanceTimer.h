#pragma once
// Stopwatch on the steady high-resolution clock, corrected by the cost of one start-and-stop
// pair (measured once per process), with an optional output file for the measurements.
#include <cstdint>
#include <cstdio>
#include <string>

class CPerformanceTimer
{
public:
    static constexpr int kMilliseconds = 1;
    static constexpr int kSeconds = 2;

    explicit CPerformanceTimer(int32_t start = 0);
    CPerformanceTimer(const CPerformanceTimer& other);
    CPerformanceTimer& operator=(const CPerformanceTimer&) = delete;
    virtual ~CPerformanceTimer();

    // Restart 0 resumes a stopped measurement (the intervals add up); otherwise starts afresh.
    void Start(int32_t restart);
    void Stop();
    // Net elapsed time in the unit (1 ms, 2 s, otherwise microseconds); a running timer runs on.
    uint64_t GetElapsed(int32_t unit) const;

    int OpenOutputFile(const char* name);
    int IsOutputOpen() const;
    // Writes the text as it is (no line end) to the file, or to standard error without one.
    void Output(const char* text);
    void CloseOutputFile();

    // Ticks per second of the counter, and the calibrated overhead (negative ticks).
    static int64_t Frequency();
    static int64_t Overhead();

private:
    static int64_t Now();
    static void Calibrate();

    std::FILE* m_file = nullptr;
    // 0 idle; positive: counter at the start of a running measurement; negative: minus the
    // net ticks of a stopped measurement.
    int64_t m_llTicks = 0;
};
