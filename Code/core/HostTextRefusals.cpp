/*
 * Counts and logs host texts that UtilText::IsHostText rejects. Admit and ReplyText check a text,
 * and a refusal goes through Refuse into the one shared Tally under its mutex. The line the Tally
 * returns is written to the log only after the lock is released. The atomic pending copy lets
 * TellDue skip the lock when nothing is held back, and TellLater schedules a TellDue so that a
 * held-back line is written even if no text follows.
 */
#include "core/HostTextRefusals.h"

#include "core/UtilText.h"
#include "platform/KzAppLog.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cstdio>
#include <mutex>

namespace hosttext {

namespace {

// The program's one tally: texts are refused in the message server's thread, the logon's and
// the windows'.
struct Shared {
    std::mutex mutex;
    Tally tally;
    std::atomic<long long> pending{0};
};

Shared& State()
{
    static Shared shared;
    return shared;
}

void Write(const std::string& line)
{
    if (!line.empty())
        kz::WriteAppLog(QString::fromStdString(line));
}

} // namespace

std::string Escaped(const char* text, std::size_t width, std::size_t limit)
{
    std::string out;
    if (text == nullptr)
        return out;
    std::size_t i = 0;
    for (; i < width && i < limit && text[i] != '\0'; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // A backslash is escaped as well, so a literal "\x41" in the text cannot be mistaken in
        // the log for an escaped byte.
        if (UtilText::IsHostTextCharacter(c) && c != '\\') {
            out.push_back(static_cast<char>(c));
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    // The "..." appears only when limit cut the text short while bytes still remained before width
    // and the NUL.
    if (i < width && i == limit && text[i] != '\0')
        out += "...";
    return out;
}

std::string Tally::Note(const std::string& what, Clock::time_point now)
{
    ++m_nPending;
    ++m_nTotal;
    m_strLast = what;
    return Due(now);
}

std::string Tally::Due(Clock::time_point now)
{
    if (m_nPending == 0)
        return {};
    // Example: a refusal at 0 ms writes a line at once. Refusals at 300 and 700 ms return empty
    // and stay pending. The first Due at 1000 ms or later writes "2 messages ...".
    if (m_bWritten && now - m_lastLine < kLineEvery)
        return {};
    m_bWritten = true;
    m_lastLine = now;
    return Line();
}

std::string Tally::Line()
{
    const long long n = m_nPending;
    m_nPending = 0;
    return "Host text: " + std::to_string(n) +
           (n == 1 ? " message held characters no host text carries and was not shown ("
                   : " messages held characters no host text carries and were not shown (") +
           std::to_string(m_nTotal) + " in all); the last: " + m_strLast;
}

// Refusals held back are told when their second is over even if no further text comes: the
// program's own thread looks again a little after it.
void TellLater()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // The queued call creates the timer in the application object's thread even when Refuse runs
    // elsewhere. Firing 100 ms after the second ends ensures Due finds the second over.
    QMetaObject::invokeMethod(
        app, [app] { QTimer::singleShot(Tally::kLineEvery + std::chrono::milliseconds(100), app, [] { TellDue(); }); },
        Qt::QueuedConnection);
}

void Refuse(const std::string& what, const char* text, std::size_t width)
{
    Shared& s = State();
    std::string line;
    bool held = false;
    {
        std::lock_guard lock(s.mutex);
        const long long before = s.tally.Pending();
        line = s.tally.Note(what + ": \"" + Escaped(text, width) + "\"", Tally::Clock::now());
        s.pending = s.tally.Pending();
        // True only when this refusal was held back and nothing was pending before it, so one
        // timer is scheduled per held-back batch rather than one per refusal.
        held = before == 0 && s.tally.Pending() > 0;
    }
    Write(line);
    if (held)
        TellLater();
}

bool Admit(const char* text, std::size_t width, const std::string& what)
{
    if (!UtilText::IsHostText(text, width)) {
        Refuse(what, text, width);
        return false;
    }
    TellDue();
    return true;
}

void TellDue()
{
    // Refusals counted within the last line's second are told by the next text that passes
    // once the second is over: texts keep arriving while the host is there.
    Shared& s = State();
    // Read without the lock so that passing texts do not take the mutex while nothing is held
    // back.
    if (s.pending.load(std::memory_order_relaxed) == 0)
        return;
    std::string line;
    {
        std::lock_guard lock(s.mutex);
        line = s.tally.Due(Tally::Clock::now());
        s.pending = s.tally.Pending();
    }
    Write(line);
}

std::string ReplyText(const unsigned char* message, std::size_t length, std::size_t at, std::size_t width,
                      const std::string& what)
{
    if (message == nullptr || length <= at)
        return {};
    const char* text = reinterpret_cast<const char*>(message + at);
    // The length is bounded by both width and the bytes that arrived. For example, with width 40,
    // length 30 and at 20, at most 10 bytes are read even without a NUL.
    const std::size_t n = strnlen(text, std::min(width, length - at));
    if (!Admit(text, n, what))
        return {};
    return std::string(text, n);
}

long long RefusedCount()
{
    Shared& s = State();
    std::lock_guard lock(s.mutex);
    return s.tally.Total();
}

} // namespace hosttext
