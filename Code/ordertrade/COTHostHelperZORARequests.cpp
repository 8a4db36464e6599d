// The requests of the lending market's order and trade windows: built by COrderRequestBuilder
// and posted to the interactive window.
#include "ordertrade/COTHostHelperZORA.h"

#include "shell/WindowServices.h"

#include "ordertrade/COrderRequestBuilder.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/Markets.h"
#include "session/CUtility.h"
#include "shell/CUtilSession.h"

#include <cstring>

std::atomic<i32> g_bQuickCancelPending{0};

namespace {

// Trade key -> changed-field bits of the modification last sent for it. Written by the trade
// window's thread, read by the message server's: guarded.
std::mutex g_tradeModLock;
std::map<u32, u8> g_TradeModRequestFlags;

const CMarketSession& LendingSession()
{
    return gApp.m_MarketSession[kLendingMarket];
}

} // namespace

int COTHostHelperZORA::Post(const u8* message, std::size_t length)
{
    return kz::PostHostRequest(kLendingMarket, message, length) ? 1 : 0;
}

int COTHostHelperZORA::SendOrderRequest(ORDER_RECORD rec, const ORDER_RECORD* existing, i32* fetchedFromHost)
{
    u8 msg[kOrderMsgSize];
    const int stp = g_ClientDetail[kLendingMarket].bSTPDefault;
    if (COrderRequestBuilder::BuildOrderRequest(rec, existing, LendingSession(), stp, msg) !=
        COrderRequestBuilder::kBuilt)
        return 0;
    // The open quantities are reserved here and only here; a request that does not leave takes
    // its reservation back at once.
    // The order check sets nSuoqlApplies only while the quantity-limit switch is on.
    const bool reserve = !(fetchedFromHost && *fetchedFromHost);
    if (reserve)
        ReserveSuoqlForRequest(&rec, existing);
    if (rec.nSuoqlApplies == 1 && fetchedFromHost)
        *fetchedFromHost = 0;
    const int posted = Post(msg, sizeof msg);
    if (!posted && reserve)
        ReserveSuoqlForRequest(&rec, existing, true);
    return posted;
}

int COTHostHelperZORA::RequestOrderDetails(const char* orderNumber, i16 mode)
{
    u8 msg[COrderRequestBuilder::kOrderDetailsInquirySize];
    COrderRequestBuilder::BuildOrderDetailsInquiry(orderNumber, mode, LendingSession(), msg);
    return Post(msg, sizeof msg) ? 'E' : 'e';
}

void COTHostHelperZORA::RecordTradeModRequest(const ORDER_RECORD& modified, const ORDER_RECORD& existing)
{
    u8 bits = 0;
    if (COrderRequestBuilder::TextToVolume(modified.szQuantity) != static_cast<i32>(existing.lTradeQty))
        bits |= 1;
    if (std::strncmp(modified.szFirstParticipant, existing.szFirstParticipant, sizeof modified.szFirstParticipant))
        bits |= 2;
    if (std::strncmp(modified.szSecondParticipant, existing.szSecondParticipant,
                     sizeof modified.szSecondParticipant))
        bits |= 4;
    std::lock_guard lock(g_tradeModLock);
    g_TradeModRequestFlags[existing.lTradeRef] = bits;
}

u8 COTHostHelperZORA::GetTradeModRequestFlags(u32 tradeNumber)
{
    std::lock_guard lock(g_tradeModLock);
    const auto it = g_TradeModRequestFlags.find(tradeNumber);
    return it == g_TradeModRequestFlags.end() ? 0 : it->second;
}

int COTHostHelperZORA::SendTradeCancelRequest(ORDER_RECORD trade)
{
    u8 msg[kTradeMsgSize];
    COrderRequestBuilder::BuildTradeRequest(trade, nullptr, msg);
    return Post(msg, sizeof msg);
}

int COTHostHelperZORA::SendTradeModRequest(ORDER_RECORD modified, ORDER_RECORD existing)
{
    // The message describes the trade as it stands; only the new quantity comes from the
    // modified record.
    u8 msg[kTradeMsgSize];
    COrderRequestBuilder::BuildTradeRequest(existing, &modified, msg);
    RecordTradeModRequest(modified, existing);
    return Post(msg, sizeof msg);
}

int COTHostHelperZORA::SendTradeDetailsRequest(u32 tradeNumber)
{
    u8 msg[COrderRequestBuilder::kTradeDetailsInquirySize];
    COrderRequestBuilder::BuildTradeDetailsInquiry(tradeNumber, LendingSession(), msg);
    return Post(msg, sizeof msg) ? 0 : 3;
}

int COTHostHelperZORA::SendSecurityInfoRequest(const char* text, u16 auctionNumber, int side)
{
    u8 msg[COrderRequestBuilder::kAuctionInquirySize];
    COrderRequestBuilder::BuildAuctionInquiry(text, auctionNumber, side, msg);
    return Post(msg, sizeof msg);
}

int COTHostHelperZORA::SendQuickCancelInquiry(ORDER_RECORD criteria)
{
    g_bQuickCancelPending = 1;
    u8 msg[COrderRequestBuilder::kQuickCancelInquirySize];
    COrderRequestBuilder::BuildQuickCancelInquiry(criteria, LendingSession(), msg);
    return Post(msg, sizeof msg);
}

int COTHostHelperZORA::SendQuickCancelRequest(ORDER_RECORD criteria)
{
    g_bQuickCancelPending = 0;
    u8 msg[kOrderMsgSize];
    COrderRequestBuilder::BuildQuickCancelRequest(criteria, LendingSession(), msg);
    return Post(msg, sizeof msg);
}

bool COTHostHelperZORA::IsQuickCancelPending() const
{
    return g_bQuickCancelPending != 0;
}

void COTHostHelperZORA::ClearQuickCancelPending()
{
    g_bQuickCancelPending = 0;
}
