#pragma once
// Texts from the host that hold characters no host text carries (UtilText::IsHostText: the host's
// texts are printable single-byte codes). Anyone who reaches the broadcast group can send a
// message, and a damaged one looks like any other: a text that holds other characters is never
// shown. Each refusal is counted and told in the application log at most once a second (the
// first at once); a line sums up the refusals since the one before and names the last, and is
// written when the second is over whether or not another text comes.
//
// Every path by which a host text reaches the screen asks here first: the message lines of both
// markets, the error texts of replies, the logon's replies and the securities and participants
// the logon's update stores.
#include <chrono>
#include <cstddef>
#include <string>

namespace hosttext {

// True when `text`, up to its first NUL within `width` bytes, is a host text. Otherwise the
// refusal is counted and logged as `what` (where the text was going, "CM message 6501") and the
// answer is false.
bool Admit(const char* text, std::size_t width, const std::string& what);
// The text a reply carries at `at`: at most `width` bytes, none beyond the `length` bytes that
// arrived, ending at its first NUL. Empty when the reply holds none there, and when the text
// holds what no host text carries (the refusal counted and logged as `what`).
std::string ReplyText(const unsigned char* message, std::size_t length, std::size_t at, std::size_t width,
                      const std::string& what);
// Counts and logs a refusal the caller found itself (a record of several fields); `text` is the
// offending field, shown in the log with its bytes escaped.
void Refuse(const std::string& what, const char* text, std::size_t width);
// Writes the line for refusals held back within the last line's second, once it is over.
// Admit does this for every text that passes; a caller that checks its texts itself does it
// for a text that passed.
void TellDue();
// Refusals since the program started.
long long RefusedCount();
// `text` as the log shows it: printable characters as they are, others as \xHH, at most
// `limit` bytes of it.
std::string Escaped(const char* text, std::size_t width, std::size_t limit = 80);

// The counting and the once-a-second rule, apart from the clock and the log.
class Tally
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kLineEvery{1000};

    // Counts one refusal; the line to write now, or empty.
    std::string Note(const std::string& what, Clock::time_point now);
    // The line for the refusals counted since the last line, once its second is over; empty
    // otherwise.
    std::string Due(Clock::time_point now);
    long long Pending() const { return m_nPending; }
    long long Total() const { return m_nTotal; }

private:
    std::string Line();

    std::string m_strLast;
    long long m_nPending = 0;
    long long m_nTotal = 0;
    bool m_bWritten = false;
    Clock::time_point m_lastLine{};
};

} // namespace hosttext
