/*
 * Builds the 1001 market-inquiry reply in either market's layout. It answers 1000 requests from,
 * in turn, the live Source, the quotes set per market and token, the fallback handler, and finally
 * a not-available error. The quotes, source, fallback and counters sit under m_mutex, but the
 * source and fallback are called on copies outside it.
 */
#include "MarketInquiryService.h"

#include "core/HostBytes.h"

#include <cstring>
#include <string>

namespace testhost {

Bytes MarketInquiryService::Reply(int market, const MarketQuote& q)
{
    const bool cm = market == 0;
    // Market 0 widens the three quantities to 8 bytes, giving 126 bytes against 114. In market 0,
    // tradedQty is at 46, lastPrice at 54, the ten 4-byte fields from 62, buyQty at 102 and the
    // sell fields at 110, 114 and 118. In the other market the same fields fall at 46, 50, 58, 98,
    // 102, 106 and 110.
    Bytes m = TestHost::MakeMessage(kReply, cm ? 126 : 114);
    uint8_t* b = m.data();
    const int qty = cm ? 8 : 4;
    hostmsg::StoreBE<uint32_t>(b + 38, uint32_t(q.token));
    hostmsg::StoreBE<uint16_t>(b + 42, uint16_t(q.marketType));
    hostmsg::StoreBE<uint16_t>(b + 44, uint16_t(uint16_t(q.status)));
    int at = 46;
    (qty == 8 ? hostmsg::StoreBE<uint64_t>(b + at, uint64_t(uint64_t(q.tradedQty))) : hostmsg::StoreBE<uint32_t>(b + at, uint32_t(uint64_t(q.tradedQty))));
    at += qty;
    hostmsg::StoreBE<uint32_t>(b + at, uint32_t(uint32_t(q.lastPrice)));
    // The byte after the indicator is left as made; the percent sits at offset 6 from the last
    // price.
    b[at + 4] = uint8_t(q.changeInd);
    hostmsg::StoreBE<uint16_t>(b + at + 6, uint16_t(uint16_t(q.percent)));
    at += 8;
    for (uint32_t v : {q.lastQty, q.lastTime, uint32_t(q.close), uint32_t(q.open), uint32_t(q.high), uint32_t(q.low),
                       uint32_t(q.yearHigh), uint32_t(q.yearLow), q.buyTrader, uint32_t(q.buyPrice)}) {
        hostmsg::StoreBE<uint32_t>(b + at, uint32_t(v));
        at += 4;
    }
    (qty == 8 ? hostmsg::StoreBE<uint64_t>(b + at, uint64_t(uint64_t(q.buyQty))) : hostmsg::StoreBE<uint32_t>(b + at, uint32_t(uint64_t(q.buyQty))));
    at += qty;
    hostmsg::StoreBE<uint32_t>(b + at, uint32_t(q.sellTrader));
    hostmsg::StoreBE<uint32_t>(b + at + 4, uint32_t(uint32_t(q.sellPrice)));
    (qty == 8 ? hostmsg::StoreBE<uint64_t>(b + at + 8, uint64_t(uint64_t(q.sellQty))) : hostmsg::StoreBE<uint32_t>(b + at + 8, uint32_t(uint64_t(q.sellQty))));
    return m;
}

MarketQuote MarketInquiryService::DemoQuote(int market)
{
    MarketQuote q;
    q.token = market == 0 ? 1 : 150001;
    q.status = 2;
    q.tradedQty = 125000;
    q.lastPrice = 10025;
    q.changeInd = '+';
    // This is 25 hundredths of a percent: 10025 against a close of 10000.
    q.percent = 25;
    q.lastQty = 500;
    q.lastTime = 0;
    q.close = 10000;
    q.open = 10010;
    q.high = 10100;
    q.low = 9950;
    q.yearHigh = 12000;
    q.yearLow = 8000;
    q.buyTrader = 1001;
    q.buyPrice = 10020;
    q.buyQty = 1500;
    q.sellTrader = 1002;
    q.sellPrice = 10030;
    q.sellQty = 2500;
    return q;
}

void MarketInquiryService::Install(TestHost& host)
{
    host.SetHandler(kRequest, [this](const ReceivedRequest& r) { return OnRequest(r); });
}

void MarketInquiryService::SetQuote(int market, const MarketQuote& quote)
{
    std::lock_guard lock(m_mutex);
    m_quotes[{market, quote.token}] = quote;
}

void MarketInquiryService::SetFallback(TestHost::Handler fallback)
{
    std::lock_guard lock(m_mutex);
    m_fallback = std::move(fallback);
}

void MarketInquiryService::SetSource(Source source)
{
    std::lock_guard lock(m_mutex);
    m_source = std::move(source);
}

int MarketInquiryService::Requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

uint32_t MarketInquiryService::LastToken() const
{
    std::lock_guard lock(m_mutex);
    return m_lastToken;
}

std::vector<Bytes> MarketInquiryService::OnRequest(const ReceivedRequest& request)
{
    TestHost::Handler fallback;
    Source source;
    uint32_t token = 0;
    uint16_t marketType = 1;
    // Token and market type occupy bytes 38 to 43. A shorter request is still counted but can only
    // reach the fallback or the error.
    const bool named = request.message.size() >= 44;
    {
        std::lock_guard lock(m_mutex);
        ++m_requests;
        if (named) {
            token = m_lastToken = hostmsg::LoadBE<uint32_t>(request.message.data() + 38);
            marketType = hostmsg::LoadBE<uint16_t>(request.message.data() + 42);
        }
        source = m_source;
        fallback = m_fallback;
    }
    // Live figures win over the quotes set here; a nullopt falls through to the stored quotes.
    if (named && source)
        if (auto live = source(request.market, token, marketType))
            return {Reply(request.market, *live)};
    if (named) {
        std::lock_guard lock(m_mutex);
        auto it = m_quotes.find({request.market, token});
        if (it != m_quotes.end())
            return {Reply(request.market, it->second)};
    }
    if (fallback)
        return fallback(request);
    Bytes e = TestHost::MakeMessage(kReply, 178, kNotAvailable);
    // The error text field is 128 bytes padded with spaces, and the text is written over its
    // start.
    std::memset(e.data() + 50, ' ', 128);
    const std::string text = "Security not available. Try later";
    std::memcpy(e.data() + 50, text.data(), text.size());
    return {e};
}

} // namespace testhost
