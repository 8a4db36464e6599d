// The lending market's order validation: one check chain per book, stopping at the first
// refusal.
#include "orderentry/COrderZORA.h"

#include "core/UtilTime.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/ldb_records_orders.h"
#include "platform/KzMessageBox.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <strings.h>

namespace {

// CheckSecurityOfGroup refuses any security whose token is below this value.
constexpr u32 kFirstLendingToken = 150001;

// Case-insensitive, so the prompts and "MARKET" match in any case.
bool IsWord(const char* text, const char* word)
{
    return strcasecmp(text, word) == 0;
}

// 1 to 9 characters of digits with at most one decimal point followed by one or two digits.
bool IsPriceText(const char* text)
{
    // Examples: "12.5" and "12.50" pass. "12." fails with no decimals, ".5" fails because the
    // point comes first, and "12.505" fails with three decimals. "1.2.3" fails because only the
    // first point is allowed and the second counts as a non-digit. Any text over nine characters
    // fails.
    const std::size_t n = std::strlen(text);
    if (n == 0 || n > 9)
        return false;
    const char* dot = std::strchr(text, '.');
    for (const char* p = text; *p; ++p)
        if (p != dot && !std::isdigit(static_cast<unsigned char>(*p)))
            return false;
    if (dot) {
        const std::size_t decimals = n - static_cast<std::size_t>(dot - text) - 1;
        if (decimals < 1 || decimals > 2 || dot == text)
            return false;
    }
    return true;
}

// The leading digits and at most two decimals are read, and a missing second decimal counts as
// zero. Example: "12.5" gives whole 12 and fraction 5×10 = 50, so 1250; "7" gives 700. Reading
// stops at the first other character, so "MARKET" gives 0.
i64 PriceHundredths(const char* text)
{
    i64 whole = 0, fraction = 0;
    const char* p = text;
    while (std::isdigit(static_cast<unsigned char>(*p)))
        whole = whole * 10 + (*p++ - '0');
    if (*p == '.') {
        ++p;
        for (int d = 0; d < 2; ++d) {
            fraction *= 10;
            if (std::isdigit(static_cast<unsigned char>(*p)))
                fraction += *p++ - '0';
        }
    }
    return whole * 100 + fraction;
}

// A trailing decimal point and decimals of zero add nothing to a price text.
template <std::size_t N>
void StripTrailingDot(char (&text)[N])
{
    // Only zeros after the point are dropped, then a bare point. Examples: "12.50" becomes "12.5",
    // "12.00" becomes "12", and "120" is left as it is.
    char* dot = std::strchr(text, '.');
    if (!dot)
        return;
    std::size_t n = std::strlen(text);
    while (n > static_cast<std::size_t>(dot - text) + 1 && text[n - 1] == '0')
        text[--n] = 0;
    if (text[n - 1] == '.')
        text[n - 1] = 0;
}

i64 Volume(const char* text)
{
    // atoll reads the leading digits only, so a prompt such as "Disclosed" or "Min Fill" gives 0.
    // The checks use this to treat an unfilled field as no figure.
    return std::atoll(text);
}

i64 HostToday()
{
    // The host date is formatted and parsed back into the number form that the security's dates
    // are compared in.
    char date[32] = {};
    UtilTime::FormatHostDate(0, date);
    return UtilTime::ParseHostDateText(date);
}

} // namespace

i32 COrderZORA::Lot() const
{
    // The security's lot is used when it is set; otherwise the market default. Before
    // CheckSecurityOfGroup fills the record, this is always the default.
    return m_SecurityRecord.regular_lot != 0 ? m_SecurityRecord.regular_lot : m_Values.lRegularLot;
}

i32 COrderZORA::Tick() const
{
    return m_SecurityRecord.tick_size != 0 ? m_SecurityRecord.tick_size : m_Values.lDefaultTick;
}

int COrderZORA::Validate(ORDER_RECORD rec)
{
    // Clears the error state left by an earlier validation, so a new refusal is not mixed with an
    // old one.
    ResetErrorState();
    const bool modify = rec.nMode == 3;
    const bool cancel = rec.nMode == 4;
    // On modify and cancel, a nProCli of 1 puts the broker id into the original record's account.
    // The price type always comes from the stored order.
    if (modify || cancel) {
        if (rec.nProCli == 1)
            std::snprintf(m_OriginalRecord.szAccount, sizeof m_OriginalRecord.szAccount, "%s", m_Values.szBrokerId);
        rec.cPriceType = m_OriginalRecord.cPriceType;
    }
    // An unchanged modification is refused before the record replaces m_OrderRecord.
    if (modify && IsOrderUnchanged(rec) == 1)
        return Refuse(61744, 70);
    m_OrderRecord = rec;
    // A cancellation is stored and accepted without any book checks.
    if (cancel)
        return 1;
    // Clearing the security record makes Lot and Tick fall back to the market defaults until
    // CheckSecurityOfGroup loads the security.
    std::memset(&m_SecurityRecord, 0, sizeof m_SecurityRecord);
    // The account test is case-sensitive and applies only to side 2.
    if (m_OrderRecord.nSide == 2 && std::strcmp(m_OrderRecord.szAccount, "BUYBACKORD") == 0)
        return Refuse(65267, 11);
    return RunBookChecks();
}

// The checks of the order's book, in their order; the first that refuses ends them.
int COrderZORA::RunBookChecks()
{
    using Step = int (COrderZORA::*)();
    // Each step returns nonzero to go on, and the first zero ends the run with 0. The order
    // matters. m_nMarketType is set before the run because CheckSecurityOfGroup reads it to pick
    // the market entry. CheckSecurityOfGroup fills m_SecurityRecord, which the lot, tick, amount
    // and flag checks after it read.
    auto run = [this](std::initializer_list<Step> steps) {
        for (Step s : steps)
            if (!(this->*s)())
                return 0;
        return 1;
    };
    switch (m_OrderRecord.nOrderKind) {
    case 1:
        m_nMarketType = 1;
        return run({&COrderZORA::CheckMarketStatus, &COrderZORA::CheckSecurityOfGroup, &COrderZORA::CheckQuantity,
                    &COrderZORA::CheckPrice, &COrderZORA::CheckOrderLimits, &COrderZORA::CheckGoodTillDays,
                    &COrderZORA::CheckGoodTillSendable, &COrderZORA::CheckDisclosedQty, &COrderZORA::CheckAccount,
                    &COrderZORA::CheckParticipant, &COrderZORA::CheckSUOQL, &COrderZORA::CheckClient,
                    &COrderZORA::CheckNoSpecialTerms, &COrderZORA::CheckIocWithoutDisclosed,
                    &COrderZORA::SetPriceTypeStep, &COrderZORA::CheckAlertQuantity});
    case 2:
        m_nMarketType = 1;
        return run({&COrderZORA::CheckMarketStatus, &COrderZORA::CheckSecurityOfGroup, &COrderZORA::CheckQuantity,
                    &COrderZORA::CheckPrice, &COrderZORA::CheckOrderLimits, &COrderZORA::CheckGoodTillDate,
                    &COrderZORA::CheckGoodTillDays, &COrderZORA::CheckGoodTillSendable,
                    &COrderZORA::CheckDisclosedQty, &COrderZORA::CheckMinFillST, &COrderZORA::CheckAllOrNone,
                    &COrderZORA::CheckAccount, &COrderZORA::CheckParticipant, &COrderZORA::CheckSUOQL,
                    &COrderZORA::CheckClient, &COrderZORA::CheckAonWithoutDisclosedOrMinFill,
                    &COrderZORA::CheckIocWithoutDisclosed, &COrderZORA::SetPriceTypeStep,
                    &COrderZORA::CheckAlertQuantity});
    case 3:
        m_nMarketType = 1;
        // Book 3 forces stop-loss 4 before its checks; its trigger price is checked inside
        // CheckTriggerVsLimit.
        m_OrderRecord.nStopLoss = 4;
        return run({&COrderZORA::CheckMarketStatus, &COrderZORA::CheckSecurityOfGroup, &COrderZORA::CheckQuantity,
                    &COrderZORA::CheckPrice, &COrderZORA::CheckOrderLimits, &COrderZORA::CheckGoodTillDate,
                    &COrderZORA::CheckGoodTillDays, &COrderZORA::CheckGoodTillSendable,
                    &COrderZORA::CheckTriggerVsLimit, &COrderZORA::CheckMinFillSL, &COrderZORA::CheckAccount,
                    &COrderZORA::CheckParticipant, &COrderZORA::CheckSUOQL, &COrderZORA::CheckClient,
                    &COrderZORA::CheckNoDisclosed, &COrderZORA::CheckAonWithoutMinFill,
                    &COrderZORA::SetPriceTypeStep, &COrderZORA::CheckAlertQuantity});
    case 4:
        m_nMarketType = 1;
        // Book 4 needs a counterparty and a price that is neither zero nor MARKET.
        return run({&COrderZORA::CheckMarketStatus, &COrderZORA::CheckSecurityOfGroup, &COrderZORA::CheckQuantity,
                    &COrderZORA::CheckPrice, &COrderZORA::CheckNonZeroPrice, &COrderZORA::CheckOrderLimits,
                    &COrderZORA::CheckCounterParty, &COrderZORA::CheckAccount, &COrderZORA::CheckParticipant,
                    &COrderZORA::CheckSUOQL, &COrderZORA::CheckClient, &COrderZORA::SetPriceTypeStep,
                    &COrderZORA::CheckAlertQuantity});
    case 5:
        m_nMarketType = 2;
        // For book 5, CheckQuantity skips the lot-multiple rule and CheckOddLotQuantity applies
        // the odd-lot limit instead.
        return run({&COrderZORA::CheckMarketStatus, &COrderZORA::CheckSecurityOfGroup, &COrderZORA::CheckQuantity,
                    &COrderZORA::CheckOddLotQuantity, &COrderZORA::CheckPrice, &COrderZORA::CheckOrderLimits,
                    &COrderZORA::CheckAccount, &COrderZORA::CheckGoodTillDate, &COrderZORA::CheckGoodTillDays,
                    &COrderZORA::CheckGoodTillSendable, &COrderZORA::CheckParticipant, &COrderZORA::CheckSUOQL,
                    &COrderZORA::CheckClient, &COrderZORA::SetPriceTypeStep, &COrderZORA::CheckAlertQuantity});
    case 6:
        m_nMarketType = 3;
        return run({&COrderZORA::CheckMarketStatus, &COrderZORA::CheckSecurityOfGroup, &COrderZORA::CheckQuantity,
                    &COrderZORA::CheckPrice, &COrderZORA::CheckOrderLimits, &COrderZORA::CheckGoodTillDate,
                    &COrderZORA::CheckGoodTillDays, &COrderZORA::CheckGoodTillSendable, &COrderZORA::CheckAccount,
                    &COrderZORA::CheckParticipant, &COrderZORA::CheckSUOQL, &COrderZORA::CheckClient,
                    &COrderZORA::CheckNoSpecialTerms, &COrderZORA::CheckIocWithoutDisclosed,
                    &COrderZORA::SetPriceTypeStep, &COrderZORA::CheckAlertQuantity});
    case 7:
        m_nMarketType = 4;
        return run({&COrderZORA::CheckMarketStatus, &COrderZORA::CheckSecurityOfGroup, &COrderZORA::CheckQuantity,
                    &COrderZORA::CheckPrice, &COrderZORA::CheckOrderLimits, &COrderZORA::CheckAuction,
                    &COrderZORA::CheckAccount, &COrderZORA::CheckParticipant, &COrderZORA::CheckSUOQL,
                    &COrderZORA::CheckClient, &COrderZORA::SetPriceTypeStep, &COrderZORA::CheckAlertQuantity});
    default:
        // An order kind outside 1 to 7 is refused before any check runs.
        return Refuse(10070, 1);
    }
}

int COrderZORA::CheckGoodTillSendable()
{
    // The host's order request has no good-till date or days: such an order would leave
    // without a validity, so it is refused here rather than sent.
    if (m_OrderRecord.nValidity == 4)
        return Refuse(10009, 14);
    if (m_OrderRecord.nValidity == 5)
        return Refuse(10013, 15);
    return 1;
}

int COrderZORA::CheckSecurityOfGroup()
{
    ORDER_RECORD& r = m_OrderRecord;
    // Symbol, series and expiry must all be present, and an expiry text over nine characters is
    // refused.
    if (!r.szSymbol[0])
        return Refuse(10025, 3);
    if (!r.szSeries[0])
        return Refuse(10025, 4);
    if (!r.szExpiryDate[0] || std::strlen(r.szExpiryDate) > 9)
        return Refuse(10025, 5);
    ldb_security_key key{};
    std::snprintf(key.instrument_name, sizeof key.instrument_name, "%s", r.szInstrument);
    std::snprintf(key.symbol, sizeof key.symbol, "%s", r.szSymbol);
    std::snprintf(key.series, sizeof key.series, "%s", r.szSeries);
    // Copies "XX" and its terminator.
    std::memcpy(key.option_type, "XX", 3);
    // "-1" and a text that is no date (the placeholder) name no date, as in the quick
    // cancellation: found whether the security stores -1 or 0 for it.
    char normal[32] = {};
    key.expiry_date = std::strcmp(r.szExpiryDate, "-1") != 0 && UtilTime::NormaliseDateText(r.szExpiryDate, normal, 0)
                          ? static_cast<i32>(UtilTime::ParseHostDateText(normal))
                          : -1;
    key.strike_price = -1;
    key.contract_qualifier = -1;
    CKovaPlusDB* db = GetKovaPlusDB();
    if (!db || db->IsValidUndatedSecurity(key, &m_SecurityRecord) != 0)
        return Refuse(10025, 2);
    const ldb_security_info& s = m_SecurityRecord;
    // The token is compared as unsigned, so a negative stored token is large and passes. The token
    // and the contract qualifier go into the order record for sending.
    if (static_cast<u32>(s.token) < kFirstLendingToken)
        return Refuse(10026, 3);
    r.lToken = static_cast<u32>(s.token);
    r.nSecurityType = static_cast<u16>(s.contract_qualifier);
    struct GroupRefusals {
        int notAllowed, suspended;
    };
    // One row per market group 1 to 4, in the order of m_nMarketType. The first id is for
    // eligibility '0' and the second for status 3.
    static const GroupRefusals kGroups[4] = {{10027, 10028}, {10031, 10032}, {10029, 10030}, {10033, 10034}};
    const int group = m_nMarketType;
    if (group >= 1 && group <= 4) {
        const ldb_market_entry& m = s.market[group - 1];
        if (m.eligibility == '0')
            return Refuse(kGroups[group - 1].notAllowed, 1);
        if (m.status == 3)
            return Refuse(kGroups[group - 1].suspended, 1);
        // Recall (side 9) and repay (side 10) orders in group 1 also need the security's matching
        // permission flag.
        if (group == 1 && r.nSide == 9 && s.recall_allowed == '0')
            return Refuse(65321, 1);
        if (group == 1 && r.nSide == 10 && s.repay_allowed == '0')
            return Refuse(65320, 1);
    }
    // A nonzero listing date after today is refused. A nonzero period_start is refused when
    // period_end is set and after today, or when period_end is 0 and period_start is on or before
    // today. Example with today 150: start 100 and end 0 refuses, start 100 and end 200 refuses,
    // start 100 and end 120 passes.
    const i64 today = HostToday();
    const i64 admitted = static_cast<u32>(s.listing_date);
    const i64 expelled = static_cast<u32>(s.period_start);
    const i64 readmitted = static_cast<u32>(s.period_end);
    if (admitted != 0 && admitted > today)
        return Refuse(10036, 3);
    if (expelled != 0 && ((readmitted != 0 && readmitted > today) || (readmitted == 0 && expelled <= today)))
        return Refuse(10037, 3);
    return 1;
}

int COrderZORA::CheckQuantity()
{
    const char* q = m_OrderRecord.szQuantity;
    // The quantity must be digits only and nonzero. Except for book 5, it must be a whole number
    // of lots. Example with lot 100: 300 passes, and 50 and 250 are refused. An amount of 0 on the
    // security sets no upper bound.
    if (!IsDigitString(q))
        return Refuse(10038, 8);
    const i64 quantity = Volume(q);
    if (quantity == 0)
        return Refuse(10039, 8);
    const i32 lot = Lot();
    if (m_OrderRecord.nOrderKind != 5) {
        // A lot of 0 is a configuration error, not a division by zero.
        if (lot <= 0 || quantity < lot || quantity % lot != 0)
            return Refuse(10040, 8);
    }
    if (quantity > m_SecurityRecord.amount && m_SecurityRecord.amount > 0)
        return Refuse(10041, 8);
    return 1;
}

int COrderZORA::CheckOddLotQuantity()
{
    const i32 lot = Lot();
    // A quantity at or above the lot is refused, unless the series is "BL" and the lot is not
    // 999999999.
    if (Volume(m_OrderRecord.szQuantity) >= lot && !(IsWord(m_OrderRecord.szSeries, "BL") && lot != 999999999))
        return Refuse(10022, 8);
    return 1;
}

int COrderZORA::CheckPrice()
{
    char* price = m_OrderRecord.szPrice;
    // For book 7, a price that reads as zero and is not "MARKET" is refused. Any other "MARKET"
    // price passes with no further checks.
    if (m_OrderRecord.nOrderKind == 7 && PriceHundredths(price) == 0 && !IsWord(price, "MARKET"))
        return Refuse(10020, 9);
    if (IsWord(price, "MARKET"))
        return 1;
    if (!IsPriceText(price) || PriceHundredths(price) == 0)
        return Refuse(10020, 9);
    // The price is trimmed in place, so what is sent is the trimmed text. Its value in hundredths
    // must be a multiple of the tick. Example with tick 5: "12.05" gives 1205 and passes, while
    // "12.03" is refused.
    StripTrailingDot(m_OrderRecord.szPrice);
    const i32 tick = Tick();
    if (tick <= 0 || PriceHundredths(price) % tick != 0)
        return Refuse(10016, 9);
    return 1;
}

int COrderZORA::CheckNonZeroPrice()
{
    // Both "MARKET" and a zero price are refused here.
    if (IsWord(m_OrderRecord.szPrice, "MARKET") || PriceHundredths(m_OrderRecord.szPrice) == 0)
        return Refuse(10020, 9);
    return 1;
}

int COrderZORA::CheckDisclosedQty()
{
    const ORDER_RECORD& r = m_OrderRecord;
    // The field's prompt means no disclosed quantity.
    if (IsWord(r.szDisclosedQty, "DISCLOSED"))
        return 1;
    if (!IsDigitString(r.szDisclosedQty))
        return Refuse(10047, 17);
    const i64 dq = Volume(r.szDisclosedQty);
    const i64 quantity = Volume(r.szQuantity);
    const i32 lot = Lot();
    // For books 1 and 2, except validity 2 and all-or-none orders, a nonzero disclosed quantity
    // must not exceed the quantity and must be a whole number of lots.
    if ((r.nOrderKind == 1 || r.nOrderKind == 2) && r.nValidity != 2 && r.nSpecialTerms != 1 && dq != 0) {
        if (dq > quantity || lot <= 0 || dq % lot != 0)
            return Refuse(10048, 17);
    }
    // The disclosed quantity must reach nDQPercent percent of the quantity, rounded to nearest.
    // Example: 10 percent of 1000 gives 100.5, cast to 100, so 50 is refused and 100 passes.
    if (dq != 0 && dq < static_cast<i64>(m_Values.nDQPercent / 100.0 * static_cast<double>(quantity) + 0.5))
        return Refuse(10049, 17);
    return 1;
}

int COrderZORA::CheckMinFillST()
{
    const ORDER_RECORD& r = m_OrderRecord;
    // Applies only to minimum fill (special terms 2). Both the market flag and the security flag
    // must be '1' or '3'. The minimum must then be nonzero, a whole number of lots, no more than
    // the quantity, and no more than a nonzero disclosed quantity.
    if (r.nSpecialTerms != 2)
        return 1;
    if (!IsDigitString(r.szMinFillQty))
        return Refuse(10052, 20);
    const char market = m_Values.cAonMfAllowed;
    const char security = m_SecurityRecord.ca_code_b;
    if ((market != '1' && market != '3') || (security != '1' && security != '3'))
        return Refuse(10053, 24);
    const i64 mf = Volume(r.szMinFillQty);
    const i32 lot = Lot();
    if (mf == 0)
        return Refuse(10054, 20);
    if (lot <= 0 || mf % lot != 0)
        return Refuse(10055, 20);
    if (mf > Volume(r.szQuantity))
        return Refuse(10056, 20);
    const i64 dq = Volume(r.szDisclosedQty);
    if (dq != 0 && mf > dq)
        return Refuse(10057, 20);
    return 1;
}

int COrderZORA::CheckMinFillSL()
{
    const ORDER_RECORD& r = m_OrderRecord;
    // All-or-none orders skip this. The "Min Fill" prompt reads as 0 and passes. A nonzero minimum
    // must not exceed the quantity, and its difference from value2 must be a whole number of lots.
    if (r.nSpecialTerms == 1)
        return 1;
    const i64 mf = Volume(r.szMinFillQty);
    if (mf > Volume(r.szQuantity))
        return Refuse(10056, 20);
    const i32 lot = Lot();
    if (mf != 0 && (lot <= 0 || (mf - m_SecurityRecord.value2) % lot != 0))
        return Refuse(10055, 20);
    return 1;
}

int COrderZORA::CheckTriggerPrice()
{
    // The same format, nonzero and tick rules as the order price, applied to the trigger field,
    // which is also trimmed in place.
    if (!IsPriceText(m_OrderRecord.szTriggerPrice) || PriceHundredths(m_OrderRecord.szTriggerPrice) == 0)
        return Refuse(10015, 21);
    StripTrailingDot(m_OrderRecord.szTriggerPrice);
    const i32 tick = Tick();
    if (tick <= 0 || PriceHundredths(m_OrderRecord.szTriggerPrice) % tick != 0)
        return Refuse(10016, 21);
    return 1;
}

int COrderZORA::CheckTriggerVsLimit()
{
    if (!CheckTriggerPrice())
        return 0;
    // Compared as floats. A "MARKET" or zero limit skips the comparison.
    const float trigger = std::strtof(m_OrderRecord.szTriggerPrice, nullptr);
    const float limit = IsWord(m_OrderRecord.szPrice, "MARKET") ? 0.0f : std::strtof(m_OrderRecord.szPrice, nullptr);
    if (limit == 0.0f)
        return 1;
    const i16 side = m_OrderRecord.nSide;
    // Buy and recall orders refuse a trigger above the limit, and sell and repay orders refuse a
    // limit above the trigger. Example: a buy at limit 10.00 with trigger 10.50 is refused.
    if ((side == 1 || side == 9) && trigger > limit)
        return Refuse(10051, 21);
    if ((side == 2 || side == 10) && limit > trigger)
        return Refuse(10050, 21);
    return 1;
}

int COrderZORA::CheckAccount()
{
    const ORDER_RECORD& r = m_OrderRecord;
    // nProCli 3 is allowed only for book 1.
    if (r.nProCli == 3 && r.nOrderKind != 1)
        return Refuse(10044, 1);
    if (r.nProCli == 3 || r.nProCli == 2) {
        const char* a = r.szAccount;
        // The account for nProCli 2 or 3 must be filled, must not start with a space, and must not
        // be one of the field's prompts.
        if (!a[0] || a[0] == ' ' || IsWord(a, "WHS") || IsWord(a, "Account") || IsWord(a, "CLI"))
            return Refuse(10045, 11);
    }
    // Except on modify, a client order may not use the broker's own id as its account. The
    // comparison ignores trailing spaces and case.
    if (r.nProCli == 2 && r.nMode != 3) {
        std::string account(r.szAccount);
        while (!account.empty() && account.back() == ' ')
            account.pop_back();
        std::string own(m_Values.szBrokerId);
        while (!own.empty() && own.back() == ' ')
            own.pop_back();
        if (strcasecmp(account.c_str(), own.c_str()) == 0)
            return Refuse(10046, 11);
    }
    return 1;
}

int COrderZORA::CheckCounterParty()
{
    // An empty counterparty and its prompt "CPID" are both refused.
    if (!m_OrderRecord.szCounterPartyId[0] || IsWord(m_OrderRecord.szCounterPartyId, "CPID"))
        return Refuse(10021, 22);
    return 1;
}

int COrderZORA::CheckAuction()
{
    // The auction number must be nonempty and all digits, and market status entry 3 must be 1.
    const char* n = m_OrderRecord.szAuctionNumber;
    if (!n[0])
        return Refuse(10023, 23);
    for (const char* p = n; *p; ++p)
        if (!std::isdigit(static_cast<unsigned char>(*p)))
            return Refuse(10023, 23);
    if (m_Values.nMarketStatus[3] != 1)
        return Refuse(10024, 1);
    return 1;
}

int COrderZORA::CheckSUOQL()
{
    ORDER_RECORD& r = m_OrderRecord;
    // The limits are skipped when the check is off, for book 7, and for an order fetched from the
    // host.
    if (!m_Values.bSUOQLCheck || r.nOrderKind == 7 || m_bFetchedFromHost)
        return 1;
    CKovaPlusDB* db = GetKovaPlusDB();
    char symbol[12] = {};
    std::snprintf(symbol, sizeof symbol, "%s", r.szSymbol);
    SUOQL_RECORD limits{};
    // Without a database the result is kLockRefused, which is neither kOk nor kNotFound, so the
    // order is refused below.
    const int16_t found = db ? db->GetSUOQLInfo(symbol, &limits, 1) : ldb::kLockRefused;
    const bool modify = r.nMode == 3;
    const i64 quantity = Volume(r.szQuantity);
    const i64 stored = Volume(m_OriginalRecord.szQuantity);
    // A symbol without limits passes unless symbols are restricted. When they are, new orders are
    // refused and a modification may not raise the stored quantity.
    if (found == ldb::kNotFound) {
        if (!m_Values.bSymbolRestricted)
            return 1;
        if (!modify)
            return Refuse(10042, 8);
        if (quantity > stored)
            return Refuse(61745, 8);
        r.nSuoqlApplies = 1;
        return 1;
    }
    if (found != ldb::kOk)
        return Refuse(10042, 8); // limits that cannot be read do not let an order through
    r.nSuoqlApplies = 1;
    const bool buy = r.nSide == 1 || r.nSide == 9;
    const i64 limit = buy ? limits.buy_set_limit : limits.sell_set_limit;
    const i64 used = buy ? limits.buy_used_limit : limits.sell_used_limit;
    // A limit of -1 means no limit.
    if (limit == -1)
        return 1;
    if (!modify)
        return quantity + used > limit ? Refuse(10043, 8) : 1;
    // A modification still within the limit has its stored quantity deducted. Example: limit 1000,
    // used 800, stored 300 and new 400 give 900, which passes. Once usage is over the limit, the
    // quantity may only stay the same or fall.
    if (used <= limit)
        return quantity + used - stored > limit ? Refuse(10043, 8) : 1;
    return quantity > stored ? Refuse(61745, 8) : 1;
}

int COrderZORA::CheckClient()
{
    // Only client orders go to the debarred-account check, and only when debarred clients exist.
    if (m_OrderRecord.nProCli == 2 && m_Values.bDebarredClientsExist)
        return CheckDebarredAccount(m_OrderRecord);
    return 1;
}

int COrderZORA::CheckNoSpecialTerms()
{
    // Books 1 and 6 refuse all-or-none and minimum fill.
    if (m_OrderRecord.nSpecialTerms == 1 || m_OrderRecord.nSpecialTerms == 2)
        return Refuse(10073, 24);
    return 1;
}

int COrderZORA::CheckIocWithoutDisclosed()
{
    // Validity 2 may not carry a disclosed quantity; a prompt reads as 0 and passes.
    if (m_OrderRecord.nValidity == 2 && Volume(m_OrderRecord.szDisclosedQty) != 0)
        return Refuse(10074, 17);
    return 1;
}

int COrderZORA::CheckAonWithoutDisclosedOrMinFill()
{
    // Only all-or-none orders are checked, and they may carry neither a disclosed quantity nor a
    // minimum fill.
    if (m_OrderRecord.nSpecialTerms != 1)
        return 1;
    if (Volume(m_OrderRecord.szDisclosedQty) != 0)
        return Refuse(10074, 17);
    if (Volume(m_OrderRecord.szMinFillQty) != 0)
        return Refuse(10075, 20);
    return 1;
}

int COrderZORA::CheckNoDisclosed()
{
    // Book 3 refuses any nonzero disclosed quantity.
    if (Volume(m_OrderRecord.szDisclosedQty) != 0)
        return Refuse(10074, 17);
    return 1;
}

int COrderZORA::CheckAonWithoutMinFill()
{
    if (m_OrderRecord.nSpecialTerms == 1 && Volume(m_OrderRecord.szMinFillQty) != 0)
        return Refuse(10075, 20);
    return 1;
}

int COrderZORA::SetPriceTypeStep()
{
    const i16 status = m_SecurityRecord.market[0].status;
    // Whatever price type was set earlier is replaced here. The status always comes from market
    // entry 0, whatever the order's group. "MARKET" gives 'M' unless that status is 1 or 4, and
    // every other case gives 'L'.
    m_OrderRecord.cPriceType = IsWord(m_OrderRecord.szPrice, "MARKET") && status != 1 && status != 4 ? 'M' : 'L';
    return 1;
}

int COrderZORA::CheckAlertQuantity()
{
    // Offline order sending skips both the alert and the confirmation kind.
    if (m_Values.bOfflineOrderSending)
        return 1;
    // 64-bit: a nine-digit quantity times a million does not fit in 32 bits.
    const i64 quantity = Volume(m_OrderRecord.szQuantity);
    // The quantity times a million is compared with whole_a and whole_b each times the security's
    // amount. Going over the upper bound, or a quantity over 25000, sets confirm kind 2 and asks,
    // with No as the default; any answer but Yes refuses. Going over only the lower bound sets
    // confirm kind 1 without asking.
    const double v = static_cast<double>(quantity) * 1000000.0;
    const double capital = m_SecurityRecord.amount;
    const double lower = static_cast<double>(static_cast<u32>(m_SecurityRecord.whole_b)) * capital;
    const double upper = static_cast<double>(static_cast<u32>(m_SecurityRecord.whole_a)) * capital;
    if (v > upper || quantity > 25000) {
        m_nConfirmKind = 2;
        const int answer = kz::MessageBox(QStringLiteral("Order entered exceeds alert quantity limit. Confirm availability "
                                                         "of adequate capital to proceed"),
                                          QStringLiteral("KOVAZORA"), MB_YESNO | MB_DEFBUTTON2);
        if (answer != IDYES)
            return Refuse(65264, 8);
        return 1;
    }
    if (v > lower)
        m_nConfirmKind = 1;
    return 1;
}
