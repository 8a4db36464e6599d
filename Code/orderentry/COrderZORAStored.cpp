// Stored orders for modification and cancellation, and the quick order cancellation.
#include "orderentry/COrderZORA.h"

#include "core/UtilText.h"
#include "core/UtilTime.h"
#include "hostmsg/COTHostHelper.h"
#include "localdb/CKovaPlusDB.h"
#include "platform/KzMessageBox.h"

#include <QByteArray>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// Copies the text into the fixed array, cut to N-1 characters and always terminated; a null text
// leaves the field empty.
template <std::size_t N>
void Set(char (&field)[N], const char* text)
{
    std::snprintf(field, N, "%s", text ? text : "");
}

// A whole number as text, cut to the field (the fields hold the host's nine-digit numbers).
template <std::size_t N>
void SetNumber(char (&field)[N], long value)
{
    // Twenty-four characters hold any 64-bit long in decimal with its sign, so this first step
    // never cuts; only Set cuts to the field.
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%ld", value);
    Set(field, buffer);
}

// The stored field need not be terminated, so strnlen reads at most M bytes. The target is
// zero-filled first and gets at most N-1 bytes, so it always ends in a terminator. Example: a
// stored "ABCDEFGH" with M of 8 copied into N of 6 gives "ABCDE".
template <std::size_t N, std::size_t M>
void CopyStored(char (&field)[N], const char (&stored)[M])
{
    const std::size_t n = strnlen(stored, M);
    std::memset(field, 0, N);
    std::memcpy(field, stored, n < N - 1 ? n : N - 1);
}

// The formatted amount may start with padding spaces; they are skipped before the text is copied,
// so the field starts with the figure.
template <std::size_t N>
void SetAmount(char (&field)[N], i64 hundredths)
{
    char buffer[48] = {};
    UtilText::FormatAmount(static_cast<double>(hundredths), buffer, 1);
    const char* p = buffer;
    while (*p == ' ')
        ++p;
    Set(field, p);
}

// Every price the local database uses for an order without a price of its own.
bool IsMarketSentinel(i32 price)
{
    return price == 0 || price == INT32_MAX || price == -INT32_MAX || static_cast<u32>(price) == 0x80000005u ||
           price == 0x7FFFFFFB;
}

// A branch or user id is a number. The field's prompt ("BRID", "USER") may also show cut to the
// field's width ("BRI"), so anything but digits counts as no id rather than only the prompt
// itself: a cut prompt would otherwise go out as the id.
bool NoNumber(const char* text)
{
    // The text is trimmed first, so spaces around a valid number do not make it count as no
    // number.
    return !UtilText::IsNumericText(QByteArray(text).trimmed().constData());
}

// The special terms and the optional figures of a stored order; a figure the order does not have
// shows its field's name, as an empty field of the form does.
void FillStoredTerms(const ldb_order_info& s, ORDER_RECORD& r, bool buy)
{
    // Only books 2 and 3 carry fill terms. A fill condition of '1' sets special terms 1, and '0'
    // with a nonzero minimum sets 2 and writes the minimum. Any other case leaves nSpecialTerms as
    // the record already held it. A book 3 order whose special terms are still 0 shows the field's
    // prompt.
    if (s.book_type == 2 || s.book_type == 3) {
        if (s.fill_condition == '1') {
            r.nSpecialTerms = 1;
        } else if (s.fill_condition == '0' && s.min_fill_qty != 0) {
            r.nSpecialTerms = 2;
            SetNumber(r.szMinFillQty, static_cast<long>(s.min_fill_qty));
        }
        if (s.book_type == 3 && r.nSpecialTerms == 0)
            Set(r.szMinFillQty, "Min Fill");
    }
    // A nonzero disclosed quantity puts the disclosed quantity still remaining into the field, not
    // the original figure.
    if (s.disclosed_qty != 0)
        SetNumber(r.szDisclosedQty, static_cast<long>(s.disclosed_qty_remaining));
    else
        Set(r.szDisclosedQty, "Disclosed");
    // As with the order price, a buy order formats the negated stored trigger price.
    if (s.trigger_price != 0)
        SetAmount(r.szTriggerPrice, buy ? -static_cast<i64>(s.trigger_price) : s.trigger_price);
    else
        Set(r.szTriggerPrice, "TrgPrice");
    if (s.remarks[0])
        CopyStored(r.szRemarks, s.remarks);
    else
        Set(r.szRemarks, "Remarks");
}

} // namespace

// BUY, BORROW and RECALL in any case give side 1. Every other word, and a null action, gives 2.
int COrderZORA::AuctionSideOf(const char* action)
{
    if (!action)
        return 2;
    return strcasecmp(action, "BUY") == 0 || strcasecmp(action, "BORROW") == 0 || strcasecmp(action, "RECALL") == 0
               ? 1
               : 2;
}

void COrderZORA::FillRecordFromStoredOrder(const ldb_order_info& s, ORDER_RECORD& r, const COrderMarketValues& values)
{
    // Any stored side other than 2 counts as buy. The recall/repay code may then replace nSide
    // with 9 or 10, but the buy flag still comes from the stored side and sets the sign of the
    // prices below.
    const bool buy = s.side != 2;
    r.nSide = buy ? 1 : 2;
    if (s.recall_repay[0] == 'R' && s.recall_repay[1] == 'C')
        r.nSide = 9;
    else if (s.recall_repay[0] == 'R' && s.recall_repay[1] == 'P')
        r.nSide = 10;
    CopyStored(r.szSymbol, s.symbol);
    CopyStored(r.szSeries, s.series);
    CopyStored(r.szInstrument, s.instrument_name);
    // An expiry of zero or less becomes "-1", which the security lookup treats as no date.
    if (s.expiry_date > 0) {
        char date[32] = {};
        UtilTime::FormatHostDate(static_cast<u32>(s.expiry_date), date);
        Set(r.szExpiryDate, date);
    } else {
        Set(r.szExpiryDate, "-1");
    }
    if (IsMarketSentinel(s.price)) {
        // An at-the-open order keeps its own price type, so that its change goes out as one.
        r.cPriceType = s.price_kind == '1' ? 'A' : 'M';
        Set(r.szPrice, "Market");
    } else {
        // A stored price that is none of the sentinels makes a limit order, and buy orders format
        // the negated stored price.
        r.cPriceType = 'L';
        SetAmount(r.szPrice, buy ? -static_cast<i64>(s.price) : s.price);
    }
    // The quantity field receives the remaining quantity, and the remaining-quantity field
    // receives the total quantity.
    SetNumber(r.szQuantity, static_cast<long>(s.qty_remaining));
    SetNumber(r.szRemainingQty, static_cast<long>(s.total_qty));
    // Client type 1 gives nProCli 2 and copies the account, and type 2 gives nProCli 1. Any other
    // type leaves nProCli and the account as they were.
    if (s.client_type == 1) {
        r.nProCli = 2;
        CopyStored(r.szAccount, s.account);
    } else if (s.client_type == 2) {
        r.nProCli = 1;
    }
    // Validity '0', '1' and '2' map to 1, 2 and 3; any other code gives 0.
    r.nValidity = s.validity == '0' ? 1 : s.validity == '1' ? 2 : s.validity == '2' ? 3 : 0;
    if (s.book_type == 3)
        r.nStopLoss = 4;
    if (s.book_type == 4)
        CopyStored(r.szCounterPartyId, s.counter_party);
    FillStoredTerms(s, r, buy);
    CopyStored(r.szParticipant, s.settlor);
    // Book types outside 1 to 7 leave the record's order kind unchanged.
    if (s.book_type >= 1 && s.book_type <= 7)
        r.nOrderKind = s.book_type;
    SetNumber(r.szAuctionNumber, s.auction_no);
    r.nSettlementPeriod = s.settlement_period;
    char minutes[24] = {};
    // Both periods share one buffer. This is safe for the first value because Set copies it into
    // its field before the buffer is reused.
    UtilTime::FormatMinutesAsTime(static_cast<i16>(values.wSystemParams[3]), minutes);
    Set(r.szCompetitorPeriod, minutes);
    UtilTime::FormatMinutesAsTime(static_cast<i16>(values.wSystemParams[4]), minutes);
    Set(r.szSolicitorPeriod, minutes);
    r.cParticipantType = s.participant_type;
    r.dOrderNumber = s.order_no;
    // These stored values travel with the record unchanged, except that they are narrowed to 32
    // bits where the field is u32.
    r.lHostRef1 = static_cast<u32>(s.entry_time);
    r.lHostRef2 = static_cast<u32>(s.last_activity_time);
    r.lHostRef3 = static_cast<u32>(s.traded_qty);
    r.dHostRef4 = s.order_msg_ref;
    r.lHostRef5 = static_cast<u32>(s.order_msg_value);
    SetNumber(r.szUserId, static_cast<long>(s.user_id));
    SetNumber(r.szBranchId, s.branch_no);
}

int COrderZORA::LookupStoredOrder(const char* orderNumber, ORDER_RECORD* rec)
{
    ldb_order_key key{};
    // A null order number parses as an empty text, which gives 0. Marker 1 selects the entry read
    // through the B index.
    key.order_no = std::strtod(orderNumber ? orderNumber : "", nullptr);
    key.marker = 1;
    ldb_order_info stored{};
    CKovaPlusDB* db = GetKovaPlusDB();
    // The comma operator discards Refuse's result and returns 66. Both a missing database and a
    // failed read are reported this way.
    if (!db || db->ReadOrderTradeIndexB(&key, &stored, 1) != 0)
        return Refuse(61709, 66), 66;
    // A book 7 order returns 67 without filling the record. LoadOrderForModify treats 67 as a
    // reason to ask the host, even for user type 0.
    if (stored.book_type == 7)
        return 67;
    // When CheckOrderState gives 100, the record is left unfilled but the result is still 0, so
    // callers treat the order as found.
    if (CheckOrderState(stored.state, stored.book_type, rec->nMode) == 100)
        return 0;
    FillRecordFromStoredOrder(stored, *rec, m_Values);
    return 0;
}

int COrderZORA::LoadOrderForModify(const char* orderNumber, ORDER_RECORD* rec)
{
    if (!rec)
        return 66;
    // The order number is set before the lookup, so the record carries it even when the lookup
    // fails or leaves the record unfilled.
    rec->dOrderNumber = std::strtod(orderNumber ? orderNumber : "", nullptr);
    const int found = LookupStoredOrder(orderNumber, rec);
    if (found == 0) {
        // This copy is the baseline that Validate, IsOrderUnchanged and CheckSUOQL compare the
        // edited order against. A found order still returns m_nErrorId when it holds one of these
        // three ids after the lookup.
        m_OriginalRecord = *rec;
        if (m_nErrorId == 61706 || m_nErrorId == 61707 || m_nErrorId == 61709)
            return m_nErrorId;
        return 0;
    }
    // User type 0 gets the local result directly, except for 67. Every other failure goes to the
    // host.
    if (m_Values.nUserType == 0 && found != 67)
        return found;
    // Without a helper the reply is 'e' and takes the failure branch. A reply of 'E' marks the
    // order as fetched from the host, and CheckSUOQL then skips its limits for it.
    const int asked = m_pHelper ? m_pHelper->RequestOrderDetails(orderNumber, rec->nMode) : 'e';
    m_nErrorField = asked;
    if (asked == 'E') {
        m_bFetchedFromHost = 1;
        m_nErrorId = 61686;
    } else {
        m_nErrorId = 61722;
    }
    return asked;
}

int COrderZORA::LoadOrderForCancel(const char* orderNumber, ORDER_RECORD* rec)
{
    // A null record and any failed lookup, including 66 and 67, give 0. Success gives 1 unless
    // m_nErrorId holds one of the three ids.
    if (!rec)
        return 0;
    rec->dOrderNumber = std::strtod(orderNumber ? orderNumber : "", nullptr);
    if (LookupStoredOrder(orderNumber, rec) != 0)
        return 0;
    m_OriginalRecord = *rec;
    if (m_nErrorId == 61706 || m_nErrorId == 61707 || m_nErrorId == 61709)
        return m_nErrorId;
    return 1;
}

int COrderZORA::SendQuickCancel(ORDER_RECORD c)
{
    // User type 4 must give a numeric branch id and type 5 a numeric user id.
    if (m_Values.nUserType == 4 && NoNumber(c.szBranchId))
        return Refuse(61716, 102);
    if (m_Values.nUserType == 5 && NoNumber(c.szUserId))
        return Refuse(61715, 103);
    // "SYMBOL" and "SE" are the prompts of empty fields, and leaving both empty means all
    // securities. Filling only one of them is refused.
    const bool allSymbols = strcasecmp(c.szSymbol, "SYMBOL") == 0;
    const bool allSeries = strcasecmp(c.szSeries, "SE") == 0;
    if (allSymbols && !allSeries)
        return Refuse(61712, 4);
    if (!allSymbols && allSeries)
        return Refuse(61717, 4);
    if (!allSymbols) {
        ldb_security_key key{};
        Set(key.instrument_name, c.szInstrument);
        Set(key.symbol, c.szSymbol);
        Set(key.series, c.szSeries);
        Set(key.option_type, "XX");
        char normal[32] = {};
        // An expiry that does not normalise to a date searches with -1.
        key.expiry_date = UtilTime::NormaliseDateText(c.szExpiryDate, normal, 0)
                              ? static_cast<i32>(UtilTime::ParseHostDateText(normal))
                              : -1;
        key.strike_price = -1;
        key.contract_qualifier = -1;
        ldb_security_info security{};
        CKovaPlusDB* db = GetKovaPlusDB();
        if (!db || db->IsValidUndatedSecurity(key, &security) != 0)
            return Refuse(61713, 3);
        int market = -1;
        int notAllowed = 0;
        // The order kind picks the market entry and its refusal id: kinds 1 to 4 and 8 use entry
        // 0, 5 uses entry 1 and 6 uses entry 2. Any other kind skips the market checks. Entry
        // status must be 2.
        switch (c.nOrderKind) {
        case 1: case 2: case 3: case 4: case 8: market = 0; notAllowed = 10027; break;
        case 5: market = 1; notAllowed = 61724; break;
        case 6: market = 2; notAllowed = 10029; break;
        default: break;
        }
        if (market >= 0) {
            if (security.market[market].eligibility == '0')
                return Refuse(notAllowed, 3);
            if (security.market[market].status != 2)
                return Refuse(61718, 3);
        }
    } else {
        // The question names the side being cancelled. Any side other than 1, 2, 9 or 10 asks
        // about all orders.
        const char* question = c.nSide == 1    ? "All Borrow Orders will be cancelled."
                               : c.nSide == 2  ? "All Lend Orders will be cancelled."
                               : c.nSide == 9  ? "All Recall Orders will be cancelled."
                               : c.nSide == 10 ? "All Repay Orders will be cancelled."
                                               : "All Orders will be cancelled.";
        // Any answer but Yes refuses with id 161 and sends nothing.
        if (kz::MessageBox(QString::fromLatin1(question), QStringLiteral("KOVAZORA"), MB_YESNO) != IDYES)
            return Refuse(161, 3);
        if (m_pHelper && m_pHelper->SendQuickCancelRequest(c)) {
            m_nErrorId = 61723;
            m_nErrorField = 2;
            return 1;
        }
        kz::MessageBox(QStringLiteral("Communications has failed - Call Support"));
    }
    // Without a helper nothing is sent and the result is 0.
    if (!m_pHelper)
        return 0;
    // While a quick cancellation is pending, the request itself goes out; otherwise an inquiry is
    // sent first.
    const int posted = m_pHelper->IsQuickCancelPending() ? m_pHelper->SendQuickCancelRequest(c)
                                                         : m_pHelper->SendQuickCancelInquiry(c);
    if (!posted) {
        kz::MessageBox(QStringLiteral("Communications has failed - Call Support"));
        return 0;
    }
    m_nErrorId = 61723;
    m_nErrorField = 2;
    return 1;
}

void COrderZORA::ClearQuickCancelPending()
{
    // Without a helper there is nothing to clear.
    if (m_pHelper)
        m_pHelper->ClearQuickCancelPending();
}
