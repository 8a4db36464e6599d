/*
 * The lending market's order object. The constructors take the market values and the helper;
 * sends, security inquiries and reply parsing all go through the helper and return 0 when there is
 * none. Send hands the held record and the original record to the helper, then clears the held
 * record. HandleReply keeps the record from a 1711 or details reply as the original that
 * IsOrderUnchanged compares an edit against. GetErrorText turns the error id and field set by the
 * checks into text.
 */
#include "orderentry/COrderZORA.h"

#include "hostcomm/TransactionCodes.h"
#include "hostmsg/COTHostHelper.h"
#include "session/CAppSession.h"
#include "session/Markets.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

COTHostHelper* InstalledHelper()
{
    const OrderTradeHooks hooks = GetOrderTradeHooks();
    // Null when no hook for the lending market is installed.
    return hooks.hostHelper ? hooks.hostHelper(kLendingMarket) : nullptr;
}

i32 Hundredths(const char* text)
{
    // Price text to hundredths, rounded half away from zero. "0.125" gives 12.5 + 0.5, so 13;
    // non-numeric text gives 0.
    return static_cast<i32>(std::strtod(text, nullptr) * 100.0 + (std::strtod(text, nullptr) >= 0 ? 0.5 : -0.5));
}

bool IsPlaceholderRemarks(const char* text)
{
    // Case-insensitive, so "remarks" also counts as the placeholder.
    return strcasecmp(text, "REMARKS") == 0;
}

} // namespace

COrderZORA::COrderZORA() : COrderZORA(COrderMarketValues::FromSession(gApp.m_MarketSession[kLendingMarket]), InstalledHelper())
{
}

COrderZORA::COrderZORA(const COrderMarketValues& values, COTHostHelper* helper) : m_pHelper(helper)
{
    m_Values = values;
}

int COrderZORA::GetErrorText(std::string& text, int* field)
{
    // With no error set, returns -1 with empty text and field -1. Otherwise returns the error id
    // and its field.
    if (m_nErrorId == -1) {
        text.clear();
        if (field)
            *field = -1;
        return -1;
    }
    if (field)
        *field = m_nErrorField;
    char buffer[160];
    // Errors 10012 and 10049 put the maximum GTD days and the DQ percent into their text. Any text
    // is cut to 159 characters.
    if (m_nErrorId == 10012)
        std::snprintf(buffer, sizeof buffer, ErrorText(10012), int(m_Values.nMaxGTDDays));
    else if (m_nErrorId == 10049)
        std::snprintf(buffer, sizeof buffer, ErrorText(10049), int(m_Values.nDQPercent));
    else
        std::snprintf(buffer, sizeof buffer, "%s", ErrorText(m_nErrorId));
    text = buffer;
    return m_nErrorId;
}

int COrderZORA::Send()
{
    // Nothing is sent while an error is set.
    if (m_nErrorId != -1 || !m_pHelper)
        return 0;
    const int result = m_pHelper->SendOrderRequest(m_OrderRecord, &m_OriginalRecord, &m_bFetchedFromHost);
    std::memset(&m_OrderRecord, 0, sizeof m_OrderRecord);
    return result;
}

int COrderZORA::HandleReply(const OTHostMessage& reply, ORDER_RECORD* rec, int* code, std::string& text)
{
    text.clear();
    if (!m_pHelper || !rec)
        return 0;
    int txn = 0;
    const int result = m_pHelper->HandleWindowReply(reply, rec, &txn, text);
    if (code)
        *code = txn;
    // A reply carrying the stored order becomes the original for IsOrderUnchanged and for later
    // sends.
    if (txn == TC_ORDER_RESPONSE_1711 || txn == TC_ORDER_DETAILS_RESPONSE)
        m_OriginalRecord = *rec;
    return result;
}

int COrderZORA::RequestSecurityInfo(const char* text, u16 auctionNumber, int side)
{
    return m_pHelper ? m_pHelper->SendSecurityInfoRequest(text, auctionNumber, side) : 0;
}

int COrderZORA::ValidateAuctionNumber(const char* text)
{
    // Empty text, or text that atoi reads as 0, is refused with 65307 at field 23.
    if (!text || std::atoi(text) == 0)
        return Refuse(65307, 23);
    return 1;
}

// Returns 1 only when every compared field matches the original. Quantities compare as numbers
// ("0100" equals "100") and prices to the hundredth. Remarks are skipped when the edit holds the
// REMARKS placeholder; otherwise their first 21 bytes are compared.
int COrderZORA::IsOrderUnchanged(const ORDER_RECORD& n)
{
    const ORDER_RECORD& s = m_OriginalRecord;
    if (n.nOrderKind != s.nOrderKind)
        return 0;
    if (std::atol(n.szQuantity) != std::atol(s.szQuantity))
        return 0;
    if (Hundredths(n.szPrice) != Hundredths(s.szPrice))
        return 0;
    if ((n.nOrderKind == 1 || (n.nOrderKind == 2 && n.nSpecialTerms != 1)) &&
        std::atol(n.szDisclosedQty) != std::atol(s.szDisclosedQty))
        return 0;
    if (std::strncmp(n.szCounterPartyId, s.szCounterPartyId, strnlen(s.szCounterPartyId, sizeof s.szCounterPartyId)))
        return 0;
    if ((n.nOrderKind == 3 || (n.nOrderKind == 2 && n.nSpecialTerms != 1)) &&
        std::atol(n.szMinFillQty) != std::atol(s.szMinFillQty))
        return 0;
    if (Hundredths(n.szTriggerPrice) != Hundredths(s.szTriggerPrice))
        return 0;
    if (std::strncmp(s.szGoodTillDate, n.szGoodTillDate, strnlen(n.szGoodTillDate, sizeof n.szGoodTillDate)) ||
        std::strncmp(s.szDays, n.szDays, strnlen(n.szDays, sizeof n.szDays)))
        return 0;
    // A participant is unchanged only when it is the same code, not a shorter one.
    if (std::strncmp(s.szParticipant, n.szParticipant, sizeof n.szParticipant))
        return 0;
    if (!IsPlaceholderRemarks(n.szRemarks) && std::strncmp(n.szRemarks, s.szRemarks, 21))
        return 0;
    if (n.nProCli != s.nProCli || n.nValidity != s.nValidity || n.nStopLoss != s.nStopLoss ||
        n.nSpecialTerms != s.nSpecialTerms || n.cPriceType != s.cPriceType)
        return 0;
    return 1;
}

double COrderZORA::GetMarketProtectionPrice(i32 price, i32 tick, const char* side, double percent)
{
    const bool up = side && (strcasecmp(side, "BORROW") == 0 || strcasecmp(side, "RECALL") == 0);
    // Moves the price up by percent for BORROW or RECALL and down otherwise, truncates, then
    // rounds up to the next tick. For example, 10001 at 5% up with tick 5 gives 10501, then 10505,
    // returned as 105.05.
    i64 v = static_cast<i64>(price * (up ? 1.0 + percent / 100.0 : 1.0 - percent / 100.0));
    if (tick > 0 && v % tick != 0)
        v = v + tick - (v % tick);
    return static_cast<double>(v) / 100.0;
}
