/*
 * Builds the auction inquiry reply and the two auction broadcasts, and answers inquiries by paging
 * a filtered, number-sorted copy of the auctions. OnRequest counts the request and keeps its
 * bytes. It then takes the auctions from the source function if one is set, or from the stored
 * list otherwise. Page picks at most kPage of them, and Reply packs them as 34-byte big-endian
 * records after a count at 38. The source is copied out and called after the mutex is released.
 */
#include "AuctionService.h"

#include "core/HostBytes.h"

#include <algorithm>
#include <cstring>

namespace testhost {

namespace {

// A field past the end of the message reads as empty, which Page treats as matching any value.
std::string AucField(const Bytes& m, std::size_t at, std::size_t width)
{
    if (m.size() < at + width)
        return {};
    std::string s(reinterpret_cast<const char*>(m.data() + at), width);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.pop_back();
    return s;
}

} // namespace

// Each record is 34 bytes; values are stored as their bit patterns, cut to 16 bits where the field
// has two bytes.
void AuctionService::PutRecord(uint8_t* b, const Auction& a)
{
    hostmsg::StoreBE<uint16_t>(b, uint16_t(uint16_t(a.token)));
    hostmsg::StoreBE<uint16_t>(b + 2, uint16_t(a.auctionNo));
    hostmsg::StoreBE<uint16_t>(b + 4, uint16_t(uint16_t(a.status)));
    hostmsg::StoreBE<uint16_t>(b + 6, uint16_t(a.initiator));
    hostmsg::StoreBE<uint32_t>(b + 8, uint32_t(a.buyQty));
    hostmsg::StoreBE<uint32_t>(b + 12, uint32_t(uint32_t(a.buyPrice)));
    hostmsg::StoreBE<uint32_t>(b + 16, uint32_t(a.sellQty));
    hostmsg::StoreBE<uint32_t>(b + 20, uint32_t(uint32_t(a.sellPrice)));
    hostmsg::StoreBE<uint32_t>(b + 24, uint32_t(uint32_t(a.price)));
    hostmsg::StoreBE<uint32_t>(b + 28, uint32_t(a.qty));
    hostmsg::StoreBE<uint16_t>(b + 32, uint16_t(a.settlement));
}

Bytes AuctionService::Reply(const std::vector<Auction>& page)
{
    // Three auctions give 40 + 102 = 142 bytes.
    Bytes m = TestHost::MakeMessage(kReply, int(40 + 34 * page.size()));
    hostmsg::StoreBE<uint16_t>(m.data() + 38, uint16_t(page.size()));
    for (std::size_t i = 0; i < page.size(); ++i)
        PutRecord(m.data() + 40 + 34 * i, page[i]);
    return m;
}

Bytes AuctionService::RecordBroadcast(const Auction& a)
{
    Bytes m = TestHost::MakeMessage(kRecordBroadcast, 38 + 34);
    PutRecord(m.data() + 38, a);
    return m;
}

Bytes AuctionService::StatusBroadcast(const Auction& a, char letter)
{
    // Symbol, series, auction number and status letter, then the message area's fields: a group
    // (blank), flags whose top bit is clear (no line for the message area) and no text.
    Bytes m = TestHost::MakeMessage(kStatusBroadcast, 60);
    // Blank-fills the symbol and series before copying, so shorter names come out space-padded; 53
    // to 55 are the blank group.
    std::memset(m.data() + 38, ' ', 12);
    std::memset(m.data() + 53, ' ', 3);
    std::memcpy(m.data() + 38, a.symbol.data(), std::min<std::size_t>(10, a.symbol.size()));
    std::memcpy(m.data() + 48, a.series.data(), std::min<std::size_t>(2, a.series.size()));
    hostmsg::StoreBE<uint16_t>(m.data() + 50, uint16_t(a.auctionNo));
    m[52] = uint8_t(letter);
    return m;
}

std::vector<Auction> AuctionService::Page(const std::vector<Auction>& all, const Bytes& request)
{
    if (request.size() < 54)
        return {};
    const std::string symbol = AucField(request, 38, 10);
    const std::string series = AucField(request, 48, 2);
    // The auction number is read big-endian from 50 and 51.
    const uint16_t key = uint16_t((request[50] << 8) | request[51]);
    const char pageKey = char(request[52]);
    std::vector<Auction> list;
    for (const Auction& a : all)
        if ((symbol.empty() || a.symbol == symbol) && (series.empty() || a.series == series))
            list.push_back(a);
    // Filtering copies the matches; sorting them by number lets the bounds below find positions.
    std::sort(list.begin(), list.end(), [](const Auction& x, const Auction& y) { return x.auctionNo < y.auctionNo; });
    // Clamps the start to the list size and returns up to kPage auctions from it.
    auto from = [&](std::size_t first) {
        first = std::min(first, list.size());
        return std::vector<Auction>(list.begin() + long(first), list.begin() + long(std::min(list.size(), first + kPage)));
    };
    switch (pageKey) {
    // With auctions 1 to 12 and key 5, 'D' returns 6 to 10.
    case 'D': {
        const auto it = std::upper_bound(list.begin(), list.end(), key,
                                         [](uint16_t k, const Auction& a) { return k < a.auctionNo; });
        return from(std::size_t(it - list.begin()));
    }
    // With auctions 1 to 12 and key 8, lower_bound lands on index 7 and the page is auctions 3 to
    // 7. With none before the key the page is empty; with fewer than kPage before it, the first
    // page is returned.
    case 'U': {
        const auto it = std::lower_bound(list.begin(), list.end(), key,
                                         [](const Auction& a, uint16_t k) { return a.auctionNo < k; });
        const std::size_t end = std::size_t(it - list.begin());
        return end == 0 ? std::vector<Auction>{} : from(end >= kPage ? end - kPage : 0);
    }
    case 'H': return from(0);
    case 'E': return from(list.size() > kPage ? list.size() - kPage : 0);
    default:
        // A first request: one auction when its number is given, else the first page.
        if (key != 0) {
            std::vector<Auction> one;
            for (const Auction& a : list)
                if (a.auctionNo == key)
                    one.push_back(a);
            return one;
        }
        return from(0);
    }
}

std::vector<Auction> AuctionService::DemoAuctions(int count)
{
    std::vector<Auction> out;
    for (int i = 1; i <= count; ++i) {
        Auction a;
        a.token = 1;
        a.auctionNo = uint16_t(i);
        // Statuses cycle through 1 to 7, initiators alternate between 2 and 1, and auction 2 has a
        // zero buy price.
        a.status = int16_t(1 + (i - 1) % 7);
        a.initiator = i % 2 ? 1 : 2;
        a.buyQty = uint32_t(100 * i);
        a.buyPrice = i == 2 ? 0 : 10000 + i;
        a.sellQty = uint32_t(50 * i);
        a.sellPrice = 10100 + i;
        a.price = 10050;
        a.qty = uint32_t(10 * i);
        a.settlement = 3;
        a.symbol = "DEMO";
        a.series = "EQ";
        out.push_back(a);
    }
    return out;
}

void AuctionService::Install(TestHost& host)
{
    host.SetHandler(kRequest, [this](const ReceivedRequest& r) { return OnRequest(r); });
}

void AuctionService::SetAuctions(std::vector<Auction> auctions)
{
    std::lock_guard lock(m_mutex);
    m_auctions = std::move(auctions);
}

void AuctionService::SetSource(std::function<std::vector<Auction>()> source)
{
    std::lock_guard lock(m_mutex);
    m_source = std::move(source);
}

std::vector<Auction> AuctionService::Auctions() const
{
    std::function<std::vector<Auction>()> source;
    {
        std::lock_guard lock(m_mutex);
        // Without a source, a copy of the stored list is returned.
        if (!m_source)
            return m_auctions;
        source = m_source;
    }
    return source();
}

int AuctionService::Requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

Bytes AuctionService::LastRequest() const
{
    std::lock_guard lock(m_mutex);
    return m_last;
}

std::vector<Bytes> AuctionService::OnRequest(const ReceivedRequest& request)
{
    {
        std::lock_guard lock(m_mutex);
        // Every request is counted, including short ones, which Page answers with an empty page,
        // giving a 40-byte reply.
        ++m_requests;
        m_last = request.message;
    }
    return {Reply(Page(Auctions(), request.message))};
}

} // namespace testhost
