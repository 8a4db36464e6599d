/*
 * Implements the checks shared by every order object: against the session's market values, the
 * security record and the local database. It also holds the table that maps string ids to message
 * texts. Each check returns 1 to pass, or goes through Refuse, which stores the id and the
 * form-field index and returns 0; callers can therefore run checks in turn and stop at the first
 * 0. CheckOrderState instead returns 15 or 100. The records are zeroed at construction, so their
 * char fields read as empty strings before any order is loaded.
 */
#include "orderentry/COrder.h"

#include "core/UtilText.h"
#include "core/UtilTime.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/ldb_records_clients.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

struct ErrorEntry {
    int id;
    const char* text;
};

// ErrorText searches this table linearly, so entry order does not matter and only the first entry
// with a given id is ever reached. Some texts carry printf-style conversions (%d, %%) and are not
// complete messages on their own.
constexpr ErrorEntry kErrorTexts[] = {
    {10000, "Trading member is not active."},
    {10001, "Trading Member is ineligible to trade in Normal Market."},
    {10002, "Trading Member is ineligible to trade in Retail Debt Market."},
    {10003, "Trading Member is ineligible to trade in Odd Lot Market."},
    {10004, "Trading Member is ineligible to trade in Auction Market."},
    {10005, "Order Quantity entered exceeds the Order Limit Quantity."},
    {10006, "Order Value exceeds the Order Limit Value."},
    {10007, "Participant is Invalid."},
    {10008, "Participant is Inactive."},
    {10009, "Invalid GOOD TILL DATE field."},
    {10010, "Invalid date - should be DD MMM YYYY."},
    {10011, "Invalid date - must be a work date after today."},
    {10012, "Maximum GTD days allowed is %d"},
    {10013, "Invalid GOOD TILL DAYS field."},
    {10014, "AON not allowed for the security/contract."},
    {10015, "Trigger Price is Mandatory."},
    {10016, "Price should be multiple of tick size."},
    {10020, "PRICE must be entered."},
    {10021, "CPID is mandatory."},
    {10022, "Odd Lot Qty should be less than a Regular Lot."},
    {10023, "Auction Number must be entered."},
    {10024, "Order entry in Auction Market allowed only if market is open."},
    {10025, "Invalid Security."},
    {10026, "Security/Contract not valid in this market."},
    {10027, "Security/Contract is not allowed to trade in Normal Market."},
    {10028, "Security/Contract is suspended in the normal market."},
    {10029, "Security is not allowed to trade in Retail Debt Market."},
    {10030, "Security is suspended in the Retail Debt market."},
    {10031, "Security is not allowed to trade in Odd Lot Market."},
    {10032, "Security is suspended in the Odd Lot market."},
    {10033, "Security is not allowed to trade in Auction Market."},
    {10034, "Security is suspended in the Auction market."},
    {10036, "Security/Contract has not been admitted to trade."},
    {10037, "Security/Contract has been expelled."},
    {10038, "Quantity entered is invalid."},
    {10039, "QUANTITY must be entered."},
    {10040, "Quantity should be a multiple of Regular Lot."},
    {10041, "Quantity exceeds Issued Capital."},
    {10042, "Order entry not allowed for Symbol entered."},
    {10043, "Order quantity exceeds SUOQL set quantity."},
    {10044, "Orders for Warehouse Orders permitted only in RL Book."},
    {10045, "Account no must be Entered."},
    {10046, "Client Account Number cannot be trading member's own Trading Member Id."},
    {10047, "Disclosed Quantity entered is invalid."},
    {10048, "Disclosed Qty should be less than a Order Qty and/or multiple of Regular Lot."},
    {10049, "DQ should be equal to %d%% of original Volume"},
    {10050, "Limit Price should be less than Trigger Price."},
    {10051, "Limit Price should be greater than Trigger Price."},
    {10052, "Min Fill entered is invalid."},
    {10053, "Mininum Fill not allowed for the security/contract."},
    {10054, "Minimum Fill Quantity should be entered."},
    {10055, "MF quantity is not a multiple regular lot."},
    {10056, "MINIMUM FILL must be less than total QUANTITY."},
    {10057, "Minimum Fill Quantity should be less than or equal to Disclosed Quantity."},
    {10068, "Press Confirm to confirm the Order."},
    {10069, "Order Qty will cause Freeze. Press Confirm."},
    {10070, "Book specified is not valid for this market"},
    {10071, "Unspecified error has occured."},
    {10072, "Not logged into this market."},
    {10073, "MF/AON not allowed for this book type."},
    {10074, "Disclosed Qty not allowed."},
    {10075, "Min Fill not allowed."},
    {10078, "Order Qty will cause Freeze on Triggering. Press Confirm."},
    {61686, "Retrieving..."},
    {61712, "Series must be blank."},
    {61713, "Invalid Security."},
    {61715, "User Id Required."},
    {61716, "Branch Id Required."},
    {61717, "Series Input is required."},
    {61718, "Quick Order Cancellation allowed when security is in open"},
    {61723, "Sending Message To Host. Please Wait."},
    {61724, "Security not allowed to trade in Odd Lot market."},
    {61706, "Order Fully Traded."},
    {61707, "Order Already Cancelled."},
    {61709, "Order Number does not exist in the book."},
    {61710, "Order Modifications for Auctions Not Allowed."},
    {61722, "Communications has failed - Call Support"},
    {61744, "Order Information Unchanged."},
    {61745, "Order modification not allowed for increase in quantity."},
    {65264, "Enter the correct Volume."},
    {65267, "Buyback not available in sell"},
    {65307, "Enter a valid auction number from auction inquiry."},
    {65309, "The Account is debarred from trading."},
    {65321, "Security(Recall facility) is suspended in the normal market."},
    {65320, "Security(Repay facility) is suspended in the normal market."},
    {65322, "Account Number/Participant Id not present in Client Master"},
};

// The first characters of a text cut of trailing blanks, within `n`.
std::string Trimmed(const char* text, std::size_t n)
{
    // strnlen stops at `n`, so a field that fills its whole width with no terminator is still read
    // within bounds; for example "AB  " with n 12 gives "AB".
    std::string s(text, strnlen(text, n));
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

} // namespace

const char* COrder::ErrorText(int id)
{
    // An unknown id gives an empty string, never null, so the result can be assigned to a
    // std::string directly.
    for (const ErrorEntry& e : kErrorTexts)
        if (e.id == id)
            return e.text;
    return "";
}

COrder::COrder()
{
    // Zeroing the plain records makes every char field an empty string and every number 0 until a
    // load or Validate fills them.
    std::memset(&m_OrderRecord, 0, sizeof m_OrderRecord);
    std::memset(&m_OriginalRecord, 0, sizeof m_OriginalRecord);
    std::memset(&m_SecurityRecord, 0, sizeof m_SecurityRecord);
}

int COrder::CheckMarketStatus()
{
    // Not being logged on is reported before anything else. After that, manager types 1 and 2 pass
    // without the member and market checks.
    if (!m_Values.bLoggedOn)
        return Refuse(10072, 1);
    if (m_Values.nManagerType == 1 || m_Values.nManagerType == 2)
        return 1;
    if (m_Values.cMemberStatus != 'A' && m_Values.cMemberStatus != 'C')
        return Refuse(10000, 1);
    // Indexed by market type minus 1: when that market's wMarketAllowed slot is 0, type 1 refuses
    // with 10001, type 2 with 10003, type 3 with 10002 and type 4 with 10004. A market type
    // outside 1..4 passes.
    static const int kRefusal[4] = {10001, 10003, 10002, 10004};
    if (m_nMarketType >= 1 && m_nMarketType <= 4 && m_Values.wMarketAllowed[m_nMarketType - 1] == 0)
        return Refuse(kRefusal[m_nMarketType - 1], 1);
    return 1;
}

bool COrder::LimitPrice(double& hundredths) const
{
    const char* price = m_OrderRecord.szPrice;
    // The comparison ignores case, so "market" also takes the reference-price branch.
    if (strcasecmp(price, "MARKET") == 0) {
        // A market order has no price of its own: it is judged at the last price the terminal
        // knows for the security.
        i32 reference = 0;
        // Fails when no reference callback is set, when the callback reports no price, or when the
        // price is 0 or negative. The reference is used as it comes, while a typed price is scaled
        // by 100 below.
        if (!m_Values.referencePrice || !m_Values.referencePrice(static_cast<i32>(m_OrderRecord.lToken), reference) ||
            reference <= 0)
            return false;
        hundredths = reference;
        return true;
    }
    // strtod reads the leading number and ignores the rest, and text with no number gives 0; for
    // example "12.50" gives 1250.
    hundredths = std::strtod(price, nullptr) * 100.0;
    return true;
}

int COrder::CheckOrderLimits()
{
    // A value of -1 in dMaxQuantity or dMaxValue means there is no limit of that kind.
    const double quantity = std::strtod(m_OrderRecord.szQuantity, nullptr);
    if (m_Values.dMaxQuantity != -1.0 && quantity > m_Values.dMaxQuantity)
        return Refuse(10005, 8);
    // Worked case: 100 units at 1250 hundredths against dMaxValue 100000 gives 100*1250/100 = 1250
    // against 1000, so the order is refused with field 8.
    if (m_Values.dMaxValue != -1.0) {
        // A market order whose security has not traded yet has no value to judge; like any order
        // of price 0 it passes, and the exchange's own limits still apply.
        double price = 0;
        if (!LimitPrice(price))
            price = 0;
        // Both sides in hundredths: quantity x price against the limit.
        if (quantity * price / 100.0 > m_Values.dMaxValue / 100.0)
            return Refuse(10006, 8);
    }
    return 1;
}

int COrder::CheckGoodTillDate()
{
    // Only orders of validity 4 are checked here; every other validity passes.
    if (m_OrderRecord.nValidity != 4)
        return 1;
    const char* text = m_OrderRecord.szGoodTillDate;
    // The literal text DDMMMYYYY is refused as an unfilled field (10009) before any parsing takes
    // place.
    if (strcasecmp(text, "DDMMMYYYY") == 0)
        return Refuse(10009, 14);
    char normal[32] = {};
    // The entered date is normalised before parsing, and text that cannot be normalised is refused
    // as a badly formed date.
    if (!UtilTime::NormaliseDateText(text, normal, 1))
        return Refuse(10010, 14);
    char today[32] = {};
    // Today's host date is formatted and then parsed the same way as the entered date, so both
    // values come out on the same scale.
    UtilTime::FormatHostDate(0, today);
    u16 d1[3] = {}, t1[3] = {}, d2[3] = {}, t2[3] = {};
    const i64 till = UtilTime::ParseHostDateTime(d1, normal, t1, nullptr);
    const i64 now = UtilTime::ParseHostDateTime(d2, today, t2, nullptr);
    // The date must fall strictly after today; today itself is refused.
    if (till <= now)
        return Refuse(10011, 14);
    // Whole days come from integer division of seconds. A date 3 days and 5 hours ahead counts as
    // 3 and is refused only when 3 exceeds nMaxGTDDays.
    if ((till - now) / 86400 > m_Values.nMaxGTDDays)
        return Refuse(10012, 14);
    return 1;
}

int COrder::CheckGoodTillDays()
{
    // Only orders of validity 5 are checked here; every other validity passes.
    if (m_OrderRecord.nValidity != 5)
        return 1;
    const char* text = m_OrderRecord.szDays;
    if (!text[0])
        return Refuse(10013, 15);
    // The exact text "-1" gets the maximum-days message rather than the invalid-field one. Any
    // other sign or non-digit is caught by the loop below.
    if (std::strcmp(text, "-1") == 0)
        return Refuse(10012, 15);
    for (const char* p = text; *p; ++p)
        if (!std::isdigit(static_cast<unsigned char>(*p)))
            return Refuse(10013, 15);
    const int days = std::atoi(text);
    // Counts of 0 and 1 are refused, so the smallest accepted count is 2; for example "07" parses
    // as 7 and passes if nMaxGTDDays is at least 7.
    if (days <= 1)
        return Refuse(10013, 15);
    if (days > m_Values.nMaxGTDDays)
        return Refuse(10012, 15);
    return 1;
}

int COrder::CheckAllOrNone()
{
    if (m_OrderRecord.nSpecialTerms != 1)
        return 1;
    // The market-level flag and the security's flag must both be '2' or '3'. If either is anything
    // else, an all-or-none order is refused on field 24.
    const char market = m_Values.cAonMfAllowed;
    const char security = m_SecurityRecord.ca_code_b;
    if ((market != '2' && market != '3') || (security != '2' && security != '3'))
        return Refuse(10014, 24);
    return 1;
}

int COrder::CheckParticipant()
{
    // Trailing blanks are removed and case is ignored. A participant equal to the broker's own id
    // passes without a database lookup.
    const std::string code = Trimmed(m_OrderRecord.szParticipant, 12);
    const std::string own = Trimmed(m_Values.szBrokerId, sizeof m_Values.szBrokerId);
    if (strcasecmp(code.c_str(), own.c_str()) == 0)
        return 1;
    CKovaPlusDB* db = GetKovaPlusDB();
    // The key holds a 4-byte market number 1 in native byte order, then up to 16 bytes of the
    // code, with the rest left zero.
    unsigned char key[20] = {};
    const i32 market = 1;
    std::memcpy(key, &market, 4);
    std::memcpy(key + 4, code.data(), code.size() < 16 ? code.size() : 16);
    ldb_participant_info info{};
    // No database, or a lookup that does not return 0, refuses as invalid. A found participant
    // with status 'S' refuses as inactive, and any other status passes.
    if (!db || db->GetParticpantInfo(key, &info) != 0)
        return Refuse(10007, 18);
    if (info.status == 'S')
        return Refuse(10008, 18);
    return 1;
}

int COrder::CheckDebarredAccount(const ORDER_RECORD& rec)
{
    // The key holds the account (up to 11 bytes) at offset 0 and the broker id (up to 6 bytes) at
    // offset 11, zero-padded.
    char key[17] = {};
    std::memcpy(key, rec.szAccount, strnlen(rec.szAccount, 11));
    std::memcpy(key + 11, m_Values.szBrokerId, strnlen(m_Values.szBrokerId, 6));
    CKovaPlusDB* db = GetKovaPlusDB();
    ldb_debarredcli_info info{};
    // Without a database the result is set to kLockRefused, so it falls into the refusing path
    // below.
    const int16_t result = db ? db->GetClientInfo(key, &info) : ldb::kLockRefused;
    // A found record means the account is listed as debarred.
    if (result == ldb::kOk)
        return Refuse(65309, 60);
    // Only a clear "not listed" lets the account through; a list that cannot be read does not.
    if (result != ldb::kNotFound)
        return Refuse(65309, 60);
    return 1;
}

int COrder::CheckOrderState(int state, int bookType, int mode)
{
    // Each refusing case stores its error through Refuse and discards the 0 with the comma
    // operator, returning 100 instead. States 4, 5 and 6 use fields 72, 73 and 74, and mode 3 with
    // book type 7 uses field 75.
    if (state == 4)
        return Refuse(61706, 72), 100;
    if (state == 5)
        return Refuse(61707, 73), 100;
    if (state == 6)
        return Refuse(61709, 74), 100;
    if (mode == 3 && bookType == 7)
        return Refuse(61710, 75), 100;
    return 15;
}

int COrder::IsDigitString(const char* text)
{
    if (!text)
        return 0;
    const std::size_t n = std::strlen(text);
    // Null, empty or longer than 9 characters gives 0. Any accepted text is therefore at most
    // 999999999, which fits in a 32-bit int.
    if (n == 0 || n > 9)
        return 0;
    for (std::size_t i = 0; i < n; ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return 0;
    return 1;
}

void COrder::SetParticipant(const ORDER_RECORD& rec)
{
    // The whole field is copied, then its last byte is forced to 0, so a source without a
    // terminator still yields a terminated string, cut one character short.
    std::memcpy(m_OrderRecord.szParticipant, rec.szParticipant, sizeof m_OrderRecord.szParticipant);
    m_OrderRecord.szParticipant[sizeof m_OrderRecord.szParticipant - 1] = 0;
}

ldb_security_info* COrder::GetSecurityRecord(ldb_security_info* out) const
{
    // A null `out` is returned as it is, with nothing copied.
    if (out)
        *out = m_SecurityRecord;
    return out;
}

int COrder::GetConfirmationText(std::string& text) const
{
    // Kind 1 gives the plain confirm prompt. Kind 2 gives the freeze prompt, worded for triggering
    // when the order kind is 3 or 10. Any other value, including -1 from construction and 0 after
    // ResetErrorState, clears `text` and returns 0.
    if (m_nConfirmKind == 1) {
        text = ErrorText(10068);
        return 1;
    }
    if (m_nConfirmKind == 2) {
        const bool trigger = m_OrderRecord.nOrderKind == 3 || m_OrderRecord.nOrderKind == 10;
        text = ErrorText(trigger ? 10078 : 10069);
        return 2;
    }
    text.clear();
    return 0;
}
