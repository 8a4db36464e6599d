#pragma once
// What a benchmark program adds to the shared main (benchmain.cpp): a program whose benchmarks
// share something for the whole run, or that needs its environment set before anything starts,
// registers it once from a static object:
//     const bool registered = [] { kzbench::RunHooks h; h.start = ...; return kzbench::Register(h); }();
#include <functional>
#include <memory>

namespace kzbench {

struct RunHooks
{
    std::function<void(char** argv)> beforeApplication;  // before the application exists: the environment
    std::function<void()> start;                         // after the application, before the first benchmark
    std::function<void()> stop;                          // after the last benchmark
};

bool Register(RunHooks hooks);

// One T for the whole run, made once the application exists and gone after the last benchmark;
// `current` points at it meanwhile: const bool registered = kzbench::ForTheRun(g_x);
template <class T>
bool ForTheRun(T*& current)
{
    static std::unique_ptr<T> object;
    RunHooks hooks;
    hooks.start = [&current] {
        object = std::make_unique<T>();
        current = object.get();
    };
    hooks.stop = [&current] {
        current = nullptr;
        object.reset();
    };
    return Register(std::move(hooks));
}

} // namespace kzbench
