#pragma once
// The exchange's market watch feed: the broadcasts a market watch reads (market watch updates,
// best prices, depth, open interest, index values) and the snapshot reply 1131 to a request
// 1130. Messages are built in internal form (header in processor order, body big-endian), as
// TestHost sends them.
#include "TestHost.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace testhost {

struct WatchQuote
{
    uint8_t indicator = 0; // bit 7 last trade up, bit 6 down
    int64_t buyVolume = 0;
    int32_t buyPrice = 0;
    int64_t sellVolume = 0;
    int32_t sellPrice = 0;
    int32_t lastTradedPrice = 0;
};

struct WatchRecord
{
    int32_t token = 0;
    std::array<WatchQuote, 3> quote{}; // market types 1, 2 and 3
};

struct BestPriceRecord
{
    int32_t token = 0;
    int16_t bookType = 1;
    int64_t tradedQuantity = 0;
    int32_t lastTradedPrice = 0;
    int64_t bestBuyQuantity = 0;
    int32_t bestBuyPrice = 0;
    int64_t bestSellQuantity = 0;
    int32_t bestSellPrice = 0;
    uint8_t indicator = 0;
    int32_t closePrice = 0;
    int32_t highPrice = 0;
    int32_t lowPrice = 0;
};

struct SnapshotQuote
{
    int16_t status = 1;
    uint8_t indicator = 0;
    uint32_t buyVolume = 0;
    int32_t buyPrice = 0;
    uint32_t sellVolume = 0;
    int32_t sellPrice = 0;
    int32_t lastTradedPrice = 0;
};

class MarketWatchFeed
{
public:
    // 7201 (CM, 106-byte records with 64-bit volumes) or 18702 (ZORA, 82-byte records).
    static Bytes WatchUpdate(int market, const std::vector<WatchRecord>& records);
    // 7208 (CM, 258-byte records) or 18705 (ZORA, 214-byte records).
    static Bytes BestPrices(int market, const std::vector<BestPriceRecord>& records);
    // 7200 (CM) or 18701 (ZORA) for one security.
    static Bytes Depth(int market, int32_t token, int16_t bookType);
    // 7130: {token, open interest} records, the count in the error-code field.
    static Bytes OpenInterest(const std::vector<std::pair<int32_t, int32_t>>& records);
    // 7207: 72-byte records, the index name blank-padded at the start of each.
    static Bytes IndexValues(const std::vector<std::pair<std::string, int32_t>>& records);
    // 1131 for one security; a non-zero error code says the host has no valid data.
    static Bytes SnapshotReply(int32_t token, int16_t marketType, const SnapshotQuote& quote, int16_t error = 0);

    // The default broadcast stream of each market's settings (4 CM, 7 ZORA).
    static uint8_t StreamId(int market) { return market == 0 ? 4 : 7; }
    // Sends the messages in one datagram of the market's stream; false when it could not be sent.
    static bool Broadcast(TestHost& host, uint16_t port, int market, const std::vector<Bytes>& messages);

    // Answers every 1130 with a 1131 of the quote set for the token (a zero quote when none is
    // set), on the channel the request came from.
    void Install(TestHost& host);
    void SetQuote(int32_t token, const SnapshotQuote& quote);
    // The live market's quote in the book of the request's market type, asked first (nullopt:
    // none of its securities).
    using Source = std::function<std::optional<SnapshotQuote>(int market, int32_t token, int16_t marketType)>;
    void SetSource(Source source);
    int SnapshotRequests() const;

private:
    mutable std::mutex m_mutex;
    std::map<int32_t, SnapshotQuote> m_quotes;
    Source m_source;
    int m_nRequests = 0;
};

} // namespace testhost
