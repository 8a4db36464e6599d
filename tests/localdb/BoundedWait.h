#pragma once
// Waits of the tests on another thread's signal. A thread that fails before it signals (a refused
// lock, an assertion that left its body) must not leave the test spinning for ever: the wait
// gives up after a limit, fails the test with what it waited for, and the test goes on to its
// end, where it releases and joins its threads.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

inline bool LdbWaitUntil(const std::function<bool()>& ready, const char* what,
                         std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!ready())
    {
        if (std::chrono::steady_clock::now() >= deadline)
        {
            ADD_FAILURE() << "gave up after " << limit.count() << " ms waiting for " << what;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
