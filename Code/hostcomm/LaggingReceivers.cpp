#include "hostcomm/LaggingReceivers.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "hostcomm/BestPriceBroadcast.h"
#include "hostcomm/HostMessage.h"
#include "hostcomm/TransactionCodes.h"
#include "platform/KzWindow.h"

namespace broadcast {

namespace {

// The picture broadcasts: a record count after the header and records of one security (or
// index) each, or one security's depth in the whole message.
constexpr std::size_t kCountAt = hostmsg::kOffBody;
constexpr std::size_t kRecordsAt = kCountAt + 2;
constexpr std::size_t kWatchRecord[2] = {106, 82}; // by market
constexpr std::size_t kDepthTokenAt = hostmsg::kOffBody;
// A depth message's book type and auction number; a best-price record's, from the record's start.
constexpr std::size_t kDepthBookAt = 42;
constexpr std::size_t kDepthAuctionAt[2] = {76, 72};      // by market
constexpr std::size_t kBestPriceBookAt = 4;
constexpr std::size_t kBestPriceAuctionAt[2] = {38, 34}; // by market

// Messages kept for a receiver between two tries to post what is kept while its feed goes on
// (a look at its queue takes the queue's lock; a clock read a message cost more than the rest of
// the keeping). The broadcast window's timer tries as well when the feed is quiet.
constexpr unsigned kTryEvery = 64;

} // namespace

std::size_t LaggingReceivers::KeyHash::operator()(const Key& k) const noexcept
{
    const std::uint64_t v = std::uint64_t(std::uint16_t(k.code)) | (std::uint64_t(k.market) << 16) |
                            (std::uint64_t(k.token) << 24);
    const std::uint64_t b = std::uint64_t(std::uint16_t(k.book)) | (std::uint64_t(k.auction) << 16);
    const std::uint64_t h = (v ^ (v >> 29)) * 0x9E3779B97F4A7C15ull;
    return std::size_t((h ^ (b * 0xC2B2AE3D27D4EB4Full)) ^ (h >> 32));
}

LaggingReceivers::LaggingReceivers(PostFn post, CountFn count, AliveFn alive, LogFn log)
    : m_post(std::move(post)), m_count(std::move(count)), m_alive(std::move(alive)), m_log(std::move(log))
{
}

std::size_t LaggingReceivers::LagMark() { return std::max<std::size_t>(1, kz::PostQueueLimit() / 4); }

bool LaggingReceivers::SplitPictures(const u8* message, int size, int market,
                                     const std::function<void(const Key&, const u8*, int)>& each)
{
    if (!message || size < hostmsg::kHeaderSize || (market != 0 && market != 1))
        return false;
    if (hostmsg::GetErrorCode(message) != 0)
        return false;
    const int16_t code = hostmsg::GetTransactionCode(message);
    Key key;
    key.code = code;
    key.market = uint8_t(market);
    std::size_t record = 0;
    switch (code) {
    case TC_BCAST_MBO_MBP_UPDATE:
    case TC_BCAST_MBO_MBP_UPDATE_2:
        if (std::size_t(size) < kDepthAuctionAt[market] + 2)
            return false;
        key.token = hostmsg::GetU32BE(message + kDepthTokenAt);
        key.book = int16_t(hostmsg::GetU16BE(message + kDepthBookAt));
        key.auction = hostmsg::GetU16BE(message + kDepthAuctionAt[market]);
        each(key, message, size);
        return true;
    case TC_BCAST_MW_UPDATE:
    case TC_BCAST_MW_UPDATE_2: record = kWatchRecord[market]; break;
    case TC_BCAST_ONLY_MBP:
    case TC_BCAST_ONLY_MBP_2: record = hostmsg::kBestPriceRecordSize[market]; break;
    // Index values are not pictures: every one is a point of the index's graph (stored under its
    // message's time), so a lagging receiver gets each of them, as an event.
    default: return false;
    }
    if (std::size_t(size) < kRecordsAt)
        return false;
    const int16_t count = int16_t(hostmsg::GetU16BE(message + kCountAt));
    if (count <= 0 || std::size_t(count) > (std::size_t(size) - kRecordsAt) / record)
        return false;
    const bool books = code == TC_BCAST_ONLY_MBP || code == TC_BCAST_ONLY_MBP_2;
    const auto identify = [&](const u8* r) {
        key.token = hostmsg::GetU32BE(r);
        if (books) {
            key.book = int16_t(hostmsg::GetU16BE(r + kBestPriceBookAt));
            key.auction = hostmsg::GetU16BE(r + kBestPriceAuctionAt[market]);
        }
    };
    if (count == 1 && std::size_t(size) == kRecordsAt + record) {
        identify(message + kRecordsAt);
        each(key, message, size);
        return true;
    }
    // One message a record: the header as it came (its length made the new one's), a count of 1.
    u8 one[kRecordsAt + 258];
    static_assert(sizeof one >= kRecordsAt + std::max({kWatchRecord[0], kWatchRecord[1], hostmsg::kBestPriceRecordSize[0],
                                                       hostmsg::kBestPriceRecordSize[1]}));
    const int oneSize = int(kRecordsAt + record);
    std::memcpy(one, message, kRecordsAt);
    hostmsg::SetMessageLength(one, int16_t(oneSize));
    hostmsg::PutU16BE(one + kCountAt, 1);
    for (int i = 0; i < count; ++i) {
        const u8* r = message + kRecordsAt + std::size_t(i) * record;
        std::memcpy(one + kRecordsAt, r, record);
        identify(r);
        each(key, one, oneSize);
    }
    return true;
}

bool LaggingReceivers::Deliver(HWND h, u16 value, const u8* message, int size)
{
    const auto it = m_receivers.find(h);
    if (it == m_receivers.end()) {
        std::size_t queued = 0;
        if (m_post(h, value, message, size, &queued)) {
            if (queued >= LagMark())
                m_receivers[h];
            return true;
        }
        if (!m_alive(h))
            return false;
        // A full queue (other threads post there too): kept like the rest from now on.
        Receiver& r = m_receivers[h];
        Keep(r, value, message, size);
        return true;
    }
    Receiver& r = it->second;
    Keep(r, value, message, size);
    if (++r.keptSinceTry >= kTryEvery) {
        r.keptSinceTry = 0;
        std::size_t waiting = 0;
        const bool alive = FlushOne(h, r, &waiting);
        if (!alive || (r.entries.empty() && waiting < LagMark())) {
            Forget(r, !alive);
            m_receivers.erase(it);
        }
    }
    return true;
}

void LaggingReceivers::Keep(Receiver& r, u16 value, const u8* message, int size)
{
    const int market = value & 0xFF;
    const bool picture = SplitPictures(message, size, market, [&](const Key& key, const u8* one, int oneSize) {
        KeepOne(r, value, one, oneSize, true, key);
    });
    if (!picture)
        KeepOne(r, value, message, size, false, Key{});
}

void LaggingReceivers::KeepOne(Receiver& r, u16 value, const u8* message, int size, bool picture, const Key& key)
{
    Entry e;
    if (picture) {
        const auto found = r.pictures.find(key);
        if (found != r.pictures.end()) {
            // The newer picture goes where it arrived, behind everything that came before it:
            // best prices and depth (and a ticker's last trade) write the same figures of a
            // security, and the one that came last must be applied last. One already sealed for
            // the receiver's current round stays and goes out first, so that a security whose
            // pictures come faster than the receiver takes them still reaches it every round.
            const std::uint64_t place = found->second;
            Entry& old = r.entries[std::size_t(place - r.head)];
            if (place >= r.sealedUpTo) {
                old.dead = true;
                e.bytes = std::move(old.bytes);
                ++r.deadEntries;
            }
            found->second = r.head + r.entries.size();
            e.bytes.assign(message, message + size);
            e.value = value;
            e.picture = true;
            e.key = key;
            r.entries.push_back(std::move(e));
            if (r.deadEntries > 64 && r.deadEntries > r.entries.size() / 2)
                Compact(r);
            return;
        }
    }
    const bool full = picture ? r.pictures.size() >= kMaxPictures : r.events >= kMaxEvents;
    if (full) {
        if (r.dropped++ == 0 && m_log)
            m_log("Broadcast: a window lags " + std::to_string(r.entries.size() - r.deadEntries) +
                  " messages behind the feed; further messages for it are dropped until it catches up");
        ++m_dropped;
        return;
    }
    e.bytes.assign(message, message + size);
    e.value = value;
    e.picture = picture;
    e.key = key;
    if (picture)
        r.pictures.emplace(key, r.head + r.entries.size());
    else
        ++r.events;
    r.entries.push_back(std::move(e));
}

void LaggingReceivers::Compact(Receiver& r)
{
    std::deque<Entry> live;
    std::uint64_t sealed = r.head;
    for (std::size_t i = 0; i < r.entries.size(); ++i) {
        Entry& e = r.entries[i];
        if (e.dead)
            continue;
        if (r.head + i < r.sealedUpTo)
            ++sealed;
        // In order: a key's last live entry is the one its pictures point at.
        if (e.picture)
            r.pictures[e.key] = r.head + live.size();
        live.push_back(std::move(e));
    }
    r.entries.swap(live);
    r.sealedUpTo = sealed;
    r.deadEntries = 0;
}

bool LaggingReceivers::FlushOne(HWND h, Receiver& r, std::size_t* waitingAfter)
{
    std::size_t waiting = m_count(h);
    *waitingAfter = waiting;
    if (!m_alive(h))
        return false;
    const std::size_t mark = LagMark();
    // A round: what is kept now goes out before any picture kept later replaces it (begun only
    // when the receiver takes something).
    if (r.head >= r.sealedUpTo && waiting < mark)
        r.sealedUpTo = r.head + r.entries.size();
    while (!r.entries.empty() && waiting < mark) {
        Entry& e = r.entries.front();
        if (e.dead) {
            --r.deadEntries;
            r.entries.pop_front();
            ++r.head;
            continue;
        }
        std::size_t queued = 0;
        if (!m_post(h, e.value, e.bytes.data(), int(e.bytes.size()), &queued)) {
            if (!m_alive(h))
                return false;
            break; // full after all: the next try
        }
        waiting = queued;
        if (e.picture) {
            const auto found = r.pictures.find(e.key);
            if (found != r.pictures.end() && found->second == r.head)
                r.pictures.erase(found);
        } else
            --r.events;
        r.entries.pop_front();
        ++r.head;
    }
    *waitingAfter = waiting;
    return true;
}

void LaggingReceivers::Forget(Receiver& r, bool gone)
{
    if (gone)
        m_abandoned += static_cast<long long>(r.entries.size() - r.deadEntries);
    if (r.dropped > 0 && m_log)
        m_log("Broadcast: " + std::to_string(r.dropped) +
              " messages were dropped for a window that lagged behind the feed");
}

bool LaggingReceivers::Flush()
{
    for (auto it = m_receivers.begin(); it != m_receivers.end();) {
        Receiver& r = it->second;
        r.keptSinceTry = 0;
        std::size_t waiting = 0;
        if (!FlushOne(it->first, r, &waiting)) {
            Forget(r, true);
            it = m_receivers.erase(it);
            continue;
        }
        if (r.entries.empty() && waiting < LagMark()) {
            Forget(r, false);
            it = m_receivers.erase(it);
            continue;
        }
        ++it;
    }
    return !m_receivers.empty();
}

std::size_t LaggingReceivers::KeptFor(HWND h) const
{
    const auto it = m_receivers.find(h);
    return it == m_receivers.end() ? 0 : it->second.entries.size() - it->second.deadEntries;
}

} // namespace broadcast
