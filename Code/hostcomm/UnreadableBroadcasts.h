#pragma once
// Broadcasts that cannot be read. Anyone who reaches the group can send anything, and a damaged
// datagram looks like a message: what cannot be read is refused before it is routed, counted,
// and told in the application log at most once a second, never shown to the user.
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>

namespace broadcast {

// Why a message taken out of a broadcast buffer cannot be read, from what every broadcast has
// (its code and its header's error code) and from the one count whose window would tell a
// bad one in a box. Empty when it can be read. `size` is the message's own length, already
// checked against the bytes received.
// - A code that is not in use, or that arrives on the interactive channel (a reply, or a
//   request): no host broadcasts it. The reports that a re-logon lets through are broadcasts.
// - An error code other than 0: an error is a reply's, for a request; no broadcast carries one,
//   except the open-interest broadcast, which keeps its record count there. A damaged
//   broadcast's error text is whatever bytes lie at 50.
// - An index broadcast whose record count is negative or more than its bytes hold, or one of
//   whose index names holds what no host text carries (UtilText::IsHostText): the names are
//   shown as they came.
std::string UnreadableMessage(const uint8_t* message, int size);

// The codes a re-logon lets through the broadcast window: the reports that arrive there.
bool IsReLogonReport(int16_t code);

// Counts the broadcasts refused and says when a line is due: the first refusal is written at
// once, later ones are counted until a second has passed since the last line; the line then
// written says how many it sums up, how many in all, and the last reason.
class UnreadableTally
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kLineEvery{1000};

    // `source`: what the line starts with ("CM broadcast").
    explicit UnreadableTally(std::string source) : m_strSource(std::move(source)) {}

    // Counts one refusal; the line to write now, or empty.
    std::string Note(const std::string& reason, Clock::time_point now);
    // The line for the refusals counted since the last line, once its second is over; empty
    // otherwise.
    std::string Due(Clock::time_point now);
    // That line at once, whatever the time (a window that goes); empty when nothing is pending.
    std::string Flush();
    // Refusals counted and not yet told.
    long long Pending() const { return m_nPending; }
    long long Total() const { return m_nTotal; }

private:
    std::string Line();

    std::string m_strSource;
    std::string m_strLast;
    long long m_nPending = 0;
    long long m_nTotal = 0;
    bool m_bWritten = false;
    Clock::time_point m_lastLine{};
};

} // namespace broadcast
