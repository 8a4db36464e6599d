/*
 * Answers price inquiries with the price set for the market and token, or with the default price,
 * through MarketInquiryService's reply, and counts the inquiries. The prices, the default and the
 * counter are shared with the setters under one mutex, which Answer holds while it builds its
 * reply.
 */
#include "NetPositionService.h"

#include "MarketInquiryService.h"

#include "hostcomm/HostMessage.h"

#include <cstring>
#include <string>

namespace testhost {

namespace {

int32_t ReadBE32(const uint8_t* p)
{
    return static_cast<int32_t>((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]));
}

} // namespace

void NetPositionService::Install(TestHost& host)
{
    host.SetHandler(kInquiry, [this](const ReceivedRequest& r) { return Answer(r); });
}

void NetPositionService::SetPrice(int market, int32_t token, int32_t pricePaise)
{
    std::lock_guard lock(m_mutex);
    m_prices[{market, token}] = pricePaise;
}

void NetPositionService::SetDefaultPrice(int32_t pricePaise)
{
    std::lock_guard lock(m_mutex);
    m_defaultPrice = pricePaise;
}

int NetPositionService::Questions() const
{
    std::lock_guard lock(m_mutex);
    return m_questions;
}

std::vector<Bytes> NetPositionService::Answer(const ReceivedRequest& request)
{
    const Bytes& m = request.message;
    std::lock_guard lock(m_mutex);
    ++m_questions;
    int32_t price = -1;
    int32_t token = 0;
    // The token is read big-endian from 38..41. A message shorter than 44 bytes keeps price -1 and
    // gets the error reply.
    if (m.size() >= 44) {
        token = ReadBE32(m.data() + 38);
        auto it = m_prices.find({request.market, token});
        price = it != m_prices.end() ? it->second : m_defaultPrice;
    }
    if (price < 0) {
        // The error reply is 178 bytes, with the message text at 50, blank-padded to 128 bytes.
        Bytes e = TestHost::MakeMessage(kInquiryReply, 178, kNoPrice);
        std::memset(e.data() + 50, ' ', 128);
        const std::string text = "Security not available. Try later";
        std::memcpy(e.data() + 50, text.data(), text.size());
        return {e};
    }
    MarketQuote quote;
    quote.token = static_cast<uint32_t>(token);
    quote.lastPrice = price;
    return {MarketInquiryService::Reply(request.market, quote)};
}

} // namespace testhost
