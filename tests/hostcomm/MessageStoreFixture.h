#pragma once
// Host messages that both markets' message classes keep and show, for the message-store tests.
#include "CMMessageFixture.h"

namespace storetest {

using cmtest::Msg;

// A host text (5295): stored, shown, and it moves the last internal sequence.
inline Msg HostText(const std::string& text, u64 sequence)
{
    Msg m(5295, 48 + text.size());
    m.Text(42, "OTH").U16(46, static_cast<u16>(text.size())).Text(48, text).Seq(sequence);
    return m;
}

// A system broadcast (6501), one of the control broadcasts: stored and shown, but it never moves
// the last internal sequence. Its stream text says stream 1.
inline Msg SystemBroadcast(const std::string& text, u64 sequence)
{
    Msg m(6501, 56 + text.size());
    m.Text(40, "     ").Text(45, "SYS").Byte(52, 0x80).U16(54, static_cast<u16>(text.size())).Text(56, text);
    m.Byte(28, '1').Seq(sequence);
    return m;
}

} // namespace storetest
