/*
 * Turns SIGTERM and SIGHUP into a callback on the creating thread's event loop: the handler writes
 * each signal number as one byte into a nonblocking pipe, whose read end a notifier watches; Read
 * drains it and reports the first. The global write end lets one object at a time install
 * handlers.
 */
#include "app/SignalExit.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace kz::app {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP};

// The pipe's writing end for the handler; -1 while no object listens.
std::atomic<int> g_writeEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads it");
struct sigaction g_previous[2];

extern "C" void WriteSignalToPipe(int signal)
{
    // The handler's write may change errno, which the interrupted code must find unchanged.
    const int saved = errno;
    const int fd = g_writeEnd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const unsigned char number = static_cast<unsigned char>(signal);
        // A full pipe already holds a signal to act on: this one may be lost.
        [[maybe_unused]] const ssize_t n = ::write(fd, &number, 1);
    }
    errno = saved;
}

} // namespace

SignalExit::SignalExit(std::function<void(int)> onSignal) : m_OnSignal(std::move(onSignal))
{
    // While another object listens, this one sets nothing up and stays not installed.
    if (g_writeEnd.load() >= 0 || ::pipe2(m_Pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_pNotifier = new QSocketNotifier(m_Pipe[0], QSocketNotifier::Read, this);
    connect(m_pNotifier, &QSocketNotifier::activated, this, [this] { Read(); });
    g_writeEnd = m_Pipe[1];
    struct sigaction action {};
    action.sa_handler = WriteSignalToPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    m_bInstalled = true;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        if (::sigaction(kSignals[i], &action, &g_previous[i]) != 0)
            m_bInstalled = false;
}

SignalExit::~SignalExit()
{
    if (m_Pipe[1] < 0)
        return;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    // Handlers go back first, so none writes to the pipe about to close.
    g_writeEnd = -1;
    delete m_pNotifier;
    ::close(m_Pipe[0]);
    ::close(m_Pipe[1]);
}

void SignalExit::Read()
{
    unsigned char numbers[64];
    int first = 0;
    for (;;) {
        const ssize_t n = ::read(m_Pipe[0], numbers, sizeof numbers);
        if (n <= 0)
            break;
        // A burst drained in one call reports only its first signal.
        if (!first)
            first = numbers[0];
    }
    if (first && m_OnSignal)
        m_OnSignal(first);
}

} // namespace kz::app
