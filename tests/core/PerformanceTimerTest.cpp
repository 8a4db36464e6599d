/*
 * Checks CPerformanceTimer: a timer built with 1 starts running and one built with 0 stays idle.
 * GetElapsed reports microseconds for unit 0 and whole milliseconds for unit 1. Start(0) resumes
 * by adding to the kept total, while Start(1) discards it. It also checks the output file, which
 * is opened without truncation and written from its start.
 */
#include "core/CPerformanceTimer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

namespace {

// Busy-waits on the steady clock, so at least d really passes before it returns.
void Spin(std::chrono::microseconds d)
{
    const auto end = std::chrono::steady_clock::now() + d;
    while (std::chrono::steady_clock::now() < end) {
    }
}

TEST(PerformanceTimer, IdleTimerReportsZero)
{
    // An idle timer reports 0 in every unit.
    CPerformanceTimer t(0);
    EXPECT_EQ(t.GetElapsed(1), 0u);
    EXPECT_EQ(t.GetElapsed(2), 0u);
    EXPECT_EQ(t.GetElapsed(0), 0u);
    EXPECT_GT(CPerformanceTimer::Frequency(), 0);
    EXPECT_LE(CPerformanceTimer::Overhead(), 0);
}

TEST(PerformanceTimer, ResumeAddsIntervalsRestartDoesNot)
{
    // The kept intervals are long beside the restarted one, so that a busy machine pausing the
    // test between a spin and its Stop cannot make the restarted interval the longer.
    CPerformanceTimer t(1);
    Spin(std::chrono::milliseconds(20));
    t.Stop();
    const uint64_t first = t.GetElapsed(0);
    // Unit 0 counts microseconds, so 20 ms gives at least 20000.
    EXPECT_GE(first, 20000u);
    EXPECT_EQ(t.GetElapsed(0), first); // stopped: does not move

    t.Start(0);
    Spin(std::chrono::milliseconds(20));
    t.Stop();
    const uint64_t both = t.GetElapsed(0);
    EXPECT_GE(both, first + 20000);

    // Start(1) drops the kept total and counts only the new interval.
    t.Start(1);
    Spin(std::chrono::milliseconds(1));
    t.Stop();
    const uint64_t restarted = t.GetElapsed(0);
    EXPECT_GE(restarted, 1000u);
    EXPECT_LT(restarted, both);
    // Unit 1 is the microsecond count divided by 1000 and truncated.
    EXPECT_EQ(t.GetElapsed(1), restarted / 1000);
}

TEST(PerformanceTimer, ElapsedOfARunningTimerKeepsItRunning)
{
    CPerformanceTimer t(1);
    Spin(std::chrono::milliseconds(1));
    const uint64_t a = t.GetElapsed(0);
    Spin(std::chrono::milliseconds(1));
    const uint64_t b = t.GetElapsed(0);
    EXPECT_GE(a, 1000u);
    // Reading a running timer does not stop it, so a later read is larger.
    EXPECT_GT(b, a);
}

TEST(PerformanceTimer, OutputFile)
{
    const std::string path = ::testing::TempDir() + "kz_perf_output.txt";
    {
        // Ten characters are written first so the test can see that opening keeps the file's
        // content.
        std::ofstream(path) << "0123456789";
    }
    CPerformanceTimer t;
    EXPECT_EQ(t.IsOutputOpen(), 0);
    ASSERT_EQ(t.OpenOutputFile(path.c_str()), 1);
    // Opening again while a file is open fails with 0.
    EXPECT_EQ(t.OpenOutputFile(path.c_str()), 0);
    EXPECT_EQ(t.IsOutputOpen(), 1);
    t.Output("abc");
    t.CloseOutputFile();
    EXPECT_EQ(t.IsOutputOpen(), 0);
    std::ifstream in(path);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "abc3456789"); // kept and written from the start

    CPerformanceTimer copy(t);
    EXPECT_EQ(copy.IsOutputOpen(), 0);
    // A path in a missing directory and a null path both fail with 0.
    EXPECT_EQ(t.OpenOutputFile("/nonexistent-dir/x.txt"), 0);
    EXPECT_EQ(t.OpenOutputFile(nullptr), 0);
    std::remove(path.c_str());
}

} // namespace
