/*
 * Plays the host side of the trade window on a TestHost. Install routes three request codes to
 * OnDetails and OnTradeRequest; AddTrade fills the trade table that OnDetails reads, both under
 * one mutex. Details are rebuilt field by field into a 112-byte reply, while cancel and modify
 * requests are answered by echoing their body.
 */
#include "TradeService.h"

#include "core/ByteReader.h"
#include "core/ByteWriter.h"
#include "hostcomm/HostMessage.h"

#include <algorithm>
#include <cstring>

namespace testhost {

namespace {

// Smallest details request read; the trade number sits at body offset 38.
constexpr size_t kDetailsRequestSize = 52;

void TradePutText(Bytes& m, size_t at, size_t width, const std::string& text)
{
    std::memset(m.data() + at, ' ', width);
    std::memcpy(m.data() + at, text.data(), std::min(width, text.size()));
}

} // namespace

void TradeService::Install(TestHost& host)
{
    // The handlers keep `this`, so the service has to stay alive while the host can still call
    // them.
    host.SetHandler(kDetails, [this](const ReceivedRequest& r) { return OnDetails(r); });
    host.SetHandler(kCancel, [this](const ReceivedRequest& r) { return OnTradeRequest(r); });
    host.SetHandler(kModify, [this](const ReceivedRequest& r) { return OnTradeRequest(r); });
}

void TradeService::AddTrade(const Trade& trade)
{
    std::lock_guard lock(m_mutex);
    // A trade added with a number already stored replaces it.
    m_trades[trade.number] = trade;
}

TradeService::Trade TradeService::DemoTrade()
{
    Trade t;
    t.number = 1;
    t.symbol = "IDZO";
    t.series = "SL";
    t.qty = 100;
    t.price = 1250;
    t.borrowParticipant = "P1";
    t.borrowBroker = "BRK01";
    t.lendBroker = "BRK02";
    return t;
}

std::vector<Bytes> TradeService::OnDetails(const ReceivedRequest& request)
{
    // A request too short to hold the trade number gets no reply at all.
    if (request.message.size() < kDetailsRequestSize)
        return {};
    const uint32_t number = hostmsg::ByteReader(request.message.data(), request.message.size()).U32(38);
    std::lock_guard lock(m_mutex);
    const auto it = m_trades.find(number);
    if (it == m_trades.end()) {
        // An unknown number gets a 178-byte reply carrying kNoSuchTrade, with the text at offset
        // 50 and no terminator.
        Bytes e = TestHost::MakeMessage(kDetailsReply, 178, kNoSuchTrade);
        const char text[] = "Trade does not exist.";
        std::memcpy(e.data() + 50, text, sizeof text - 1);
        return {e};
    }
    const Trade& t = it->second;
    Bytes m = TestHost::MakeMessage(kDetailsReply, kTradeLength);
    hostmsg::ByteWriter w(m.data(), m.size());
    TradePutText(m, 38, 10, t.symbol);
    TradePutText(m, 48, 2, t.series);
    // Bytes 68–71 are left as MakeMessage made them.
    w.U32(50, t.expiry).U32(54, t.number).U32(58, t.qty).U32(62, t.price).U16(66, t.marketType);
    TradePutText(m, 72, 12, t.borrowParticipant);
    TradePutText(m, 84, 12, t.lendParticipant);
    TradePutText(m, 96, 5, t.borrowBroker);
    TradePutText(m, 101, 5, t.lendBroker);
    w.U32(106, t.userId).U16(110, t.side);
    return {m};
}

std::vector<Bytes> TradeService::OnTradeRequest(const ReceivedRequest& request)
{
    // Requests shorter than a trade message are ignored, so the copy below never reads past the
    // request.
    if (request.message.size() < size_t(kTradeLength))
        return {};
    // The acknowledgment repeats the request's body under its own code.
    Bytes ack = TestHost::MakeMessage(request.code == kModify ? kModifyAck : kCancelAck, kTradeLength);
    // Everything after the header, up to byte 111, is copied unchanged; only the header, with the
    // ack code, is new.
    std::memcpy(ack.data() + hostmsg::kHeaderSize, request.message.data() + hostmsg::kHeaderSize,
                kTradeLength - hostmsg::kHeaderSize);
    return {ack};
}

} // namespace testhost
