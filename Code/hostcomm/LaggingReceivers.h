#pragma once
// What the broadcast window keeps for a receiver that lags, instead of stopping the socket's
// reading for every receiver.
//
// While a receiver's thread has `LagMark()` posts or more waiting, or anything of its own is
// still kept here, what the feed brings for it is kept, not posted:
// - a picture (a security's market watch record, the best prices or the depth of one of its
//   books) replaces the one kept with the same identity (see Key), and takes
//   its own place of arrival: what waits is bounded by the securities, not by the feed, and
//   what is kept goes out in the order its messages came. A message of several records is
//   kept as one message a record.
// - anything else (tickers' trades, index values, each a point of the index's graph, the
//   exchange's messages and notices, every message the feed does not carry as a picture) is an
//   event the user must not lose: kept in arrival
//   order, up to kMaxEvents a receiver; past that the newest are dropped, counted and logged.
// What is kept goes out in order, oldest first, while the receiver's queue is under the mark
// (Flush); a receiver that applies every message in turn ends with the state the whole feed
// leaves, each figure from the last message that wrote it. The reading never stops for a receiver: the others stay current.
//
// One object lives in the broadcast window's thread, which alone calls it.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/KzTypes.h"

namespace broadcast {

class LaggingReceivers
{
public:
    // Events kept a receiver at most (a ticker's message is a few hundred bytes: some 20 MB).
    static constexpr std::size_t kMaxEvents = 65536;
    // Pictures kept a receiver at most: far more securities than a market lists, a bound only
    // for a sender that makes tokens up.
    static constexpr std::size_t kMaxPictures = 262144;

    // Posts one copy to `h`: true when queued, and *queued the posts then waiting for its thread.
    using PostFn = std::function<bool(HWND h, u16 value, const u8* message, int size, std::size_t* queued)>;
    // Posts waiting for h's thread, and whether h is still a window.
    using CountFn = std::function<std::size_t(HWND h)>;
    using AliveFn = std::function<bool(HWND h)>;
    using LogFn = std::function<void(const std::string& line)>;

    LaggingReceivers(PostFn post, CountFn count, AliveFn alive, LogFn log);

    // The mark a receiver's waiting posts reach before its feed is kept here: a quarter of the
    // queue's limit, under the half at which the interactive window stops reading, so that the
    // feed alone never holds the order path's reading back.
    static std::size_t LagMark();

    // Delivers one routed broadcast to `h`, posted or kept. False only when h is gone.
    bool Deliver(HWND h, u16 value, const u8* message, int size);
    // Posts what is kept, in order, while each receiver's queue is under the mark. True while
    // anything is still kept.
    bool Flush();
    bool AnyKept() const { return !m_receivers.empty(); }
    // Messages kept for h (pictures and events).
    std::size_t KeptFor(HWND h) const;
    // Messages dropped because a receiver had kMaxEvents events (or kMaxPictures pictures) kept
    // (all receivers, since the start).
    long long Dropped() const { return m_dropped; }
    // Kept messages given up because their receiver went.
    long long Abandoned() const { return m_abandoned; }

    // A picture's identity: everything its receivers keep it by. Message kind (code), market and
    // the security's token; for best prices and depth also the book type and the auction number,
    // since the stores and the depth windows keep one record per book and per auction (a newer
    // picture of one book must never stand in for another book's latest). A market watch record
    // carries every book of its security at once: its book and auction stay 0. The auction
    // number is taken as it came, whatever the book: finer than a store's key, never coarser.
    // Exposed for the tests of SplitPictures.
    struct Key {
        int16_t code = 0;
        uint8_t market = 0;
        uint32_t token = 0;
        int16_t book = 0;
        uint16_t auction = 0;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const noexcept;
    };
    // Calls `each` with every single-record message of a picture message of `market` (0 or 1)
    // and its key; false (and no call) when the message is not a picture or cannot be read as
    // one (an error code, a count its bytes do not hold), so it is kept whole as an event.
    static bool SplitPictures(const u8* message, int size, int market,
                              const std::function<void(const Key&, const u8*, int)>& each);

private:
    struct Entry {
        std::vector<u8> bytes;
        u16 value = 0;
        bool picture = false;
        bool dead = false; // replaced by a newer picture further back
        Key key;
    };
    struct Receiver {
        std::deque<Entry> entries;
        std::uint64_t head = 0; // place number of entries.front()
        // Entries before this place belong to the round under way: a newer picture of theirs is
        // kept behind instead of replacing them (at most two a security).
        std::uint64_t sealedUpTo = 0;
        std::unordered_map<Key, std::uint64_t, KeyHash> pictures;
        std::size_t events = 0;
        std::size_t deadEntries = 0;
        long long dropped = 0;
        unsigned keptSinceTry = 0;
    };

    void Keep(Receiver& r, u16 value, const u8* message, int size);
    void KeepOne(Receiver& r, u16 value, const u8* message, int size, bool picture, const Key& key);
    // Drops the replaced entries once they are half of what is kept: what waits stays bounded
    // by the securities and the events, not by the feed.
    void Compact(Receiver& r);
    // Posts r's kept messages while h's queue is under the mark; false when h is gone.
    // *waitingAfter: the posts then waiting for h's thread.
    bool FlushOne(HWND h, Receiver& r, std::size_t* waitingAfter);
    // Logs what r dropped, counts what it still kept when its window went.
    void Forget(Receiver& r, bool gone);

    PostFn m_post;
    CountFn m_count;
    AliveFn m_alive;
    LogFn m_log;
    std::unordered_map<HWND, Receiver> m_receivers;
    long long m_dropped = 0;
    long long m_abandoned = 0;
};

} // namespace broadcast
