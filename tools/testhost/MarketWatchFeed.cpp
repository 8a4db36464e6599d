/*
 * Builds the feed's broadcast messages and the snapshot reply as byte buffers, and answers
 * snapshot requests on a TestHost. Each builder asks TestHost::MakeMessage for the full length,
 * then writes fields at fixed offsets through a ByteWriter. Market 0 picks the CM layout and any
 * other value picks the other one. Install registers a handler that reads the token and market
 * type from the request, takes the stored quote for the token, lets the source replace it, and
 * replies with SnapshotReply. SetQuote, SetSource and that handler share the quote map, the source
 * and the request counter under one mutex.
 */
#include "MarketWatchFeed.h"

#include "core/ByteReader.h"
#include "core/ByteWriter.h"
#include "hostcomm/HostMessage.h"

#include <algorithm>
#include <cstring>

namespace testhost {

namespace {

// Record lists start at byte 40, and the two bytes at 38 hold the record count in WatchUpdate,
// BestPrices and IndexValues.
constexpr size_t kRecordsAt = 40;

Bytes Make(int16_t code, size_t length, int16_t error = 0)
{
    return TestHost::MakeMessage(code, int(length), error);
}

} // namespace

Bytes MarketWatchFeed::WatchUpdate(int market, const std::vector<WatchRecord>& records)
{
    const bool cm = market == 0;
    // Each record is a 4-byte token followed by three quotes of `sub` bytes, one per market type:
    // 4 + 3 * 34 = 106 for CM, and 4 + 3 * 26 = 82 otherwise.
    const size_t recordSize = cm ? 106 : 82;
    const size_t sub = cm ? 34 : 26;
    // Two CM records, for example, make a message of 40 + 2 * 106 = 252 bytes.
    Bytes m = Make(cm ? 7201 : 18702, kRecordsAt + records.size() * recordSize);
    hostmsg::ByteWriter w(m);
    w.I16(38, int16_t(records.size()));
    for (size_t i = 0; i < records.size(); ++i) {
        const size_t r = kRecordsAt + i * recordSize;
        w.I32(r, records[i].token);
        for (size_t k = 0; k < 3; ++k) {
            const size_t s = r + 4 + k * sub;
            const WatchQuote& q = records[i].quote[k];
            // The indicator takes the quote's first byte, and the byte after it is not written.
            m[s] = q.indicator;
            if (cm) {
                w.I64(s + 2, q.buyVolume).I32(s + 10, q.buyPrice).I64(s + 14, q.sellVolume);
                w.I32(s + 22, q.sellPrice).I32(s + 26, q.lastTradedPrice);
            } else {
                // Only the low 32 bits of each volume reach this layout, so a volume above
                // 4294967295 wraps.
                w.U32(s + 2, uint32_t(q.buyVolume)).I32(s + 6, q.buyPrice).U32(s + 10, uint32_t(q.sellVolume));
                w.I32(s + 14, q.sellPrice).I32(s + 18, q.lastTradedPrice);
            }
        }
    }
    return m;
}

Bytes MarketWatchFeed::BestPrices(int market, const std::vector<BestPriceRecord>& records)
{
    const bool cm = market == 0;
    const size_t recordSize = cm ? 258 : 214;
    Bytes m = Make(cm ? 7208 : 18705, kRecordsAt + records.size() * recordSize);
    hostmsg::ByteWriter w(m);
    w.I16(38, int16_t(records.size()));
    for (size_t i = 0; i < records.size(); ++i) {
        const size_t r = kRecordsAt + i * recordSize;
        const BestPriceRecord& b = records[i];
        // Only the listed fields are written, and the gaps between them (for CM, bytes 6..7,
        // 20..59 and 72..139 of the record) keep what MakeMessage put there.
        w.I32(r, b.token).I16(r + 4, b.bookType);
        if (cm) {
            w.I64(r + 8, b.tradedQuantity).I32(r + 16, b.lastTradedPrice);
            w.I64(r + 60, b.bestBuyQuantity).I32(r + 68, b.bestBuyPrice);
            w.I64(r + 140, b.bestSellQuantity).I32(r + 148, b.bestSellPrice);
            m[r + 240] = b.indicator;
            w.I32(r + 242, b.closePrice).I32(r + 250, b.highPrice).I32(r + 254, b.lowPrice);
        } else {
            w.U32(r + 8, uint32_t(b.tradedQuantity)).I32(r + 12, b.lastTradedPrice);
            w.U32(r + 56, uint32_t(b.bestBuyQuantity)).I32(r + 60, b.bestBuyPrice);
            w.U32(r + 116, uint32_t(b.bestSellQuantity)).I32(r + 120, b.bestSellPrice);
            m[r + 196] = b.indicator;
            w.I32(r + 198, b.closePrice).I32(r + 206, b.highPrice).I32(r + 210, b.lowPrice);
        }
    }
    return m;
}

Bytes MarketWatchFeed::Depth(int market, int32_t token, int16_t bookType)
{
    // Only the token at 38 and the book type at 42 are set, and the rest of the 364- or 336-byte
    // message keeps what MakeMessage produced.
    Bytes m = Make(market == 0 ? 7200 : 18701, market == 0 ? 364 : 336);
    hostmsg::ByteWriter(m).I32(38, token).I16(42, bookType);
    return m;
}

Bytes MarketWatchFeed::OpenInterest(const std::vector<std::pair<int32_t, int32_t>>& records)
{
    // Unlike the other lists, these records start at 38 with no count field; the count rides in
    // the header's error code, so three records make 38 + 3 * 8 = 62 bytes.
    Bytes m = Make(7130, 38 + records.size() * 8, int16_t(records.size()));
    hostmsg::ByteWriter w(m);
    for (size_t i = 0; i < records.size(); ++i)
        w.I32(38 + i * 8, records[i].first).I32(38 + i * 8 + 4, records[i].second);
    return m;
}

Bytes MarketWatchFeed::IndexValues(const std::vector<std::pair<std::string, int32_t>>& records)
{
    Bytes m = Make(7207, kRecordsAt + records.size() * 72);
    hostmsg::ByteWriter w(m);
    w.I16(38, int16_t(records.size()));
    for (size_t i = 0; i < records.size(); ++i) {
        const size_t r = kRecordsAt + i * 72;
        // The name field is 22 bytes (21 characters, blank-padded), the current value follows it.
        std::memset(m.data() + r, ' ', 21);
        m[r + 21] = 0;
        // A name longer than 21 characters is cut to its first 21, and a shorter one keeps the
        // blanks set above.
        std::memcpy(m.data() + r, records[i].first.data(), std::min<size_t>(21, records[i].first.size()));
        w.I32(r + 22, records[i].second);
    }
    return m;
}

Bytes MarketWatchFeed::SnapshotReply(int32_t token, int16_t marketType, const SnapshotQuote& q, int16_t error)
{
    // The reply always has 72 bytes and carries the caller's error code; byte 47, between the
    // indicator and the buy volume, is not written.
    Bytes m = Make(1131, 72, error);
    hostmsg::ByteWriter w(m);
    w.I32(38, token).I16(42, marketType).I16(44, q.status);
    m[46] = q.indicator;
    w.U32(48, q.buyVolume).I32(52, q.buyPrice).U32(56, q.sellVolume).I32(60, q.sellPrice).I32(64, q.lastTradedPrice);
    return m;
}

bool MarketWatchFeed::Broadcast(TestHost& host, uint16_t port, int market, const std::vector<Bytes>& messages)
{
    std::vector<BroadcastPacket> packets;
    for (const Bytes& m : messages)
        packets.push_back({m, false});
    // All the messages go out in a single datagram on the market's default stream, so the caller
    // decides how many share one packet.
    return host.SendDatagram(TestHost::BuildDatagram(StreamId(market), packets), port);
}

void MarketWatchFeed::Install(TestHost& host)
{
    host.SetHandler(1130, [this](const ReceivedRequest& r) -> std::vector<Bytes> {
        hostmsg::ByteReader in(r.message.data(), r.message.size());
        // A request too short to hold the token (38..41) and the market type (42..43) gets no
        // reply and is not counted.
        if (!in.Has(38, 6))
            return {};
        const int32_t token = in.I32(38);
        const int16_t type = in.I16(42);
        SnapshotQuote q;
        // When no quote is set for the token, q stays a default SnapshotQuote: status 1 and
        // everything else zero.
        Source source;
        {
            std::lock_guard lk(m_mutex);
            ++m_nRequests;
            if (auto it = m_quotes.find(token); it != m_quotes.end())
                q = it->second;
            source = m_source;
        }
        // The source is called after the lock is released, so it may itself call SetQuote or
        // SetSource. A value it returns replaces the stored quote, and nullopt keeps the stored
        // one.
        if (source)
            if (auto live = source(r.market, token, type))
                q = *live;
        return {SnapshotReply(token, type, q)};
    });
}

void MarketWatchFeed::SetQuote(int32_t token, const SnapshotQuote& quote)
{
    std::lock_guard lk(m_mutex);
    m_quotes[token] = quote;
}

void MarketWatchFeed::SetSource(Source source)
{
    std::lock_guard lk(m_mutex);
    m_source = std::move(source);
}

int MarketWatchFeed::SnapshotRequests() const
{
    std::lock_guard lk(m_mutex);
    return m_nRequests;
}

} // namespace testhost
