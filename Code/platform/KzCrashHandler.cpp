/*
 * On a fatal signal, writes a file named from a saved folder and stem and the current seconds,
 * holding the signal number and a backtrace. It then re-raises the signal with default handling so
 * the process still dies of it. InstallCrashHandler must run first to fill the name buffers and
 * register the handler. CrashFilePath builds the same name for a given time.
 */
#include "platform/KzCrashHandler.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Filled at install so the handler reads no heap memory; longer names are cut to fit.
char g_folder[512];
char g_stem[64];

// Only async-signal-safe calls below: the heap may be the thing that is broken.
void appendNumber(char* out, std::size_t cap, long long v)
{
    char digits[24];
    int n = 0;
    if (v < 0)
        v = 0;
    // Digits come out lowest first and are copied back in reverse: 305 gives "503", then "305".
    // Negatives become 0.
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v && n < 23);
    std::size_t len = std::strlen(out);
    // Stops when out is full, keeping a byte for the terminator.
    while (n && len + 1 < cap)
        out[len++] = digits[--n];
    out[len] = 0;
}

void buildPath(char* out, std::size_t cap, long long secs)
{
    out[0] = 0;
    std::strncat(out, g_folder, cap - 1);
    std::strncat(out, "/", cap - std::strlen(out) - 1);
    std::strncat(out, g_stem, cap - std::strlen(out) - 1);
    std::strncat(out, "_", cap - std::strlen(out) - 1);
    appendNumber(out, cap, secs);
    std::strncat(out, ".dmp", cap - std::strlen(out) - 1);
}

void onFatal(int sig)
{
    char path[700];
    buildPath(path, sizeof path, static_cast<long long>(std::time(nullptr)));
    int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
        const char* head = "KOVAZORA fatal signal ";
        (void)!::write(fd, head, std::strlen(head));
        // Fits signal numbers of up to seven digits.
        char num[8] = {0};
        appendNumber(num, sizeof num, sig);
        (void)!::write(fd, num, std::strlen(num));
        (void)!::write(fd, "\n", 1);
        void* frames[64];
        int n = backtrace(frames, 64);
        backtrace_symbols_fd(frames, n, fd);
        ::close(fd);
    }
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

} // namespace

namespace kz {

void InstallCrashHandler(const std::string& folder, const std::string& stem)
{
    std::snprintf(g_folder, sizeof g_folder, "%s", folder.c_str());
    std::snprintf(g_stem, sizeof g_stem, "%s", stem.c_str());
    // Load the unwinder now; doing it first inside the handler could allocate.
    void* warm[1];
    backtrace(warm, 1);
    struct sigaction sa {};
    sa.sa_handler = onFatal;
    sigemptyset(&sa.sa_mask);
    // A second fault inside the handler gets the default action instead of re-entering it.
    sa.sa_flags = SA_RESETHAND;
    for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL})
        sigaction(sig, &sa, nullptr);
}

std::string CrashFilePath(long long secondsSince1970)
{
    char path[700];
    buildPath(path, sizeof path, secondsSince1970);
    return path;
}

} // namespace kz
