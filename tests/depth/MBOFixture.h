/*
 * Builds market-by-order host messages byte by byte, plus a fake local database and a delivery
 * helper, so that tests can feed the depth code the way the routing does. Message zero-fills a
 * buffer and stamps the code and length into its header. Reply and Broadcast then place the token,
 * book and auction at the offsets of their 304-byte and 476-byte layouts, and PutEntry writes
 * 18-byte order entries into either layout. FakeDepthDB answers security and picture lookups from
 * maps and counts picture requests. Deliver copies a message into a global block and sends it with
 * the market and size packed into wParam.
 */
#pragma once
// Market-by-order messages as the host sends them (body big-endian, header in processor order).
#include "hostcomm/HostMessage.h"
#include "core/HostBytes.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace kztest::mbo {

// Lets tests write 64-bit big-endian figures, either integers or the bit pattern of a double, with
// the same store used for the 16- and 32-bit fields.
inline void PutU64BE(uint8_t* p, uint64_t v) { hostmsg::StoreBE<uint64_t>(p, v); }

inline std::vector<uint8_t> Message(int16_t code, size_t size)
{
    // Zero-filled, so any field the caller does not set (prices, flags, error code, auction
    // fields) reads as zero.
    std::vector<uint8_t> m(size, 0);
    hostmsg::SetTransactionCode(m.data(), code);
    hostmsg::SetMessageLength(m.data(), int16_t(size));
    return m;
}

inline std::vector<uint8_t> Reply(uint32_t token, uint16_t book, uint16_t auction)
{
    // The reply keeps its auction number at 72 and the broadcast keeps it at 76, so each layout
    // has its own builder.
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
    // Entries are 18 bytes apart, so ten of them take 180 bytes. For example, entry 5 (the first
    // sell) with orders at 98 starts at 98 + 90 = 188.
    uint8_t* e = m.data() + orders + 18 * size_t(i);
    hostmsg::PutU32BE(e, trader);
    hostmsg::PutU32BE(e + 4, qty);
    hostmsg::PutU32BE(e + 8, price);
    // Byte 13 is kept zero, and the minimum fill starts at byte 14 of the entry.
    e[12] = flags;
    e[13] = 0;
    hostmsg::PutU32BE(e + 14, minFill);
}

} // namespace kztest::mbo

#include "localdb/CRDMDB.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzWindow.h"
#include "platform/KzWindowMessages.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace kztest::mbo {

// The local database as the market-by-order side reads it: security records by token and
// market pictures by token, book and auction.
class FakeDepthDB : public CRDMDB
{
public:
    // Pictures are keyed by the same token, book and auction triple that GetMBOInfo receives in
    // its ldb_market_key.
    std::map<int32_t, ldb_security_info> securities;
    std::map<std::tuple<int32_t, int16_t, int16_t>, ldb_market_info> pictures;
    // Incremented on every GetMBOInfo call, so a test can tell whether the local picture was
    // consulted.
    int mboAsked = 0;

    void AddSecurity(int32_t token, const char* instrument, const char* symbol, const char* series, int16_t status)
    {
        ldb_security_info s{};
        s.token = token;
        // Copying at most size-1 bytes leaves the last byte as the zero from s{}, so each name
        // stays terminated even when truncated.
        std::strncpy(s.instrument_name, instrument, sizeof s.instrument_name - 1);
        std::strncpy(s.symbol, symbol, sizeof s.symbol - 1);
        std::strncpy(s.series, series, sizeof s.series - 1);
        // Every market slot gets the same status, whichever slot the reader uses.
        for (auto& m : s.market)
            m.status = status;
        // Assignment replaces an earlier record for the token, which lets a test re-add a security
        // with another status.
        securities[token] = s;
    }
    int16_t GetSecurityData(int32_t token, ldb_security_info* out) override
    {
        auto it = securities.find(token);
        if (it == securities.end())
            return -2;
        *out = it->second;
        return 0;
    }
    // Both overloads report 0 for a known token and -2 otherwise; the second argument is ignored.
    int16_t IsSecurityValid(int32_t token) override { return securities.count(token) ? 0 : -2; }
    int16_t IsSecurityValid(int32_t token, int32_t) override { return securities.count(token) ? 0 : -2; }
    int16_t GetMBOInfo(ldb_market_key key, ldb_market_info* out) override
    {
        ++mboAsked;
        auto it = pictures.find({key.token, key.book_type, key.auction_word});
        if (it == pictures.end())
            return -2;
        *out = it->second;
        return 0;
    }
};

// Sends a message to a window as the routing delivers it: a block of `received` bytes.
inline LRESULT Deliver(KzWindow& window, const std::vector<uint8_t>& m, int market = 0, size_t received = 0)
{
    // A received size of 0 means the whole message; a smaller size models a block cut short.
    const size_t n = received ? received : m.size();
    HGLOBAL block = kz::GlobalAlloc(static_cast<long long>(n));
    // Copies at most the message's own bytes, so a received size larger than the vector never
    // reads past it.
    std::memcpy(kz::GlobalLock(block), m.data(), std::min(n, m.size()));
    kz::GlobalUnlock(block);
    // The market goes in the low 16 bits and the size above them; for example, market 1 and 476
    // bytes give 1 | (476 << 16). Deliver keeps no handle, so freeing the block is left to the
    // receiver.
    return window.SendMessage(WM_DATA_BLOCK, WPARAM(market) | (WPARAM(n) << 16), reinterpret_cast<LPARAM>(block));
}

} // namespace kztest::mbo
