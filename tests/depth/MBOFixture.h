#pragma once
// Market-by-order messages as the host sends them (body big-endian, header in processor order).
#include "hostcomm/HostMessage.h"
#include "core/HostBytes.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace kztest::mbo {

inline void PutU64BE(uint8_t* p, uint64_t v) { hostmsg::StoreBE<uint64_t>(p, v); }

inline std::vector<uint8_t> Message(int16_t code, size_t size)
{
    std::vector<uint8_t> m(size, 0);
    hostmsg::SetTransactionCode(m.data(), code);
    hostmsg::SetMessageLength(m.data(), int16_t(size));
    return m;
}

inline std::vector<uint8_t> Reply(uint32_t token, uint16_t book, uint16_t auction)
{
    auto m = Message(1011, 304);
    hostmsg::PutU32BE(m.data() + 38, token);
    hostmsg::PutU16BE(m.data() + 42, book);
    hostmsg::PutU16BE(m.data() + 72, auction);
    return m;
}

inline std::vector<uint8_t> Broadcast(int16_t code, uint32_t token, uint16_t book, uint16_t auction)
{
    auto m = Message(code, 476);
    hostmsg::PutU32BE(m.data() + 38, token);
    hostmsg::PutU16BE(m.data() + 42, book);
    hostmsg::PutU16BE(m.data() + 76, auction);
    return m;
}

// Entry `i` (0..4 buy, 5..9 sell) of the order book that starts at `orders`.
inline void PutEntry(std::vector<uint8_t>& m, size_t orders, int i, uint32_t trader, uint32_t qty, uint32_t price,
                     uint8_t flags, uint32_t minFill)
{
    uint8_t* e = m.data() + orders + 18 * size_t(i);
    hostmsg::PutU32BE(e, trader);
    hostmsg::PutU32BE(e + 4, qty);
    hostmsg::PutU32BE(e + 8, price);
    e[12] = flags;
    e[13] = 0;
    hostmsg::PutU32BE(e + 14, minFill);
}

} // namespace kztest::mbo
