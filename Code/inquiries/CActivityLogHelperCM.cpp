/*
 * Answers an activity-log inquiry for one security, one page of up to four rows, either from the
 * local database or from the host. StartInquiry resolves the security, chooses local or host mode
 * from the session, and opens the first page. After that the window pages with direction 1 (the
 * rows before the page), 2 (the rows after it), or 3 and 4 (the two ends). Locally, ReadPage
 * builds a 64-byte filter and passes it, with this helper, to GetActivityRecord; FilterRecord
 * checks a record against that filter and formats an accepted one into m_Rows at m_nFillIndex,
 * keeping an anchor for later paging. On the host path, RequestPage posts m_Request, and
 * ProcessReply fills the rows while a request is pending.
 */
#include "inquiries/CActivityLogHelperCM.h"
#include "inquiries/ReplyErrorText.h"
#include "hostcomm/TransactionCodes.h"

#include "core/ByteReader.h"
#include "core/ByteWriter.h"
#include "core/UtilTime.h"
#include "localdb/UtilVocab.h"
#include "hostcomm/HostMessage.h"
#include "localdb/CKovaPlusDB.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

// Filter (activity key value) offsets.
constexpr std::size_t kLogFltInstrument = 0;
constexpr std::size_t kLogFltSymbol = 7;
constexpr std::size_t kLogFltSeries = 18;
constexpr std::size_t kLogFltExpiry = 24;
constexpr std::size_t kLogFltStrike = 28;
constexpr std::size_t kLogFltOption = 32;
constexpr std::size_t kLogFltLevel = 36;
constexpr std::size_t kLogFltMarketType = 38;
constexpr std::size_t kLogFltOrderNo = 40;
constexpr std::size_t kLogFltActivityTime = 48;
constexpr std::size_t kLogFltKind = 52;
// The fields lie in key order with gaps after series (21-23), option (35) and kind (54-55); the
// last one ends at byte 60, and the rest of the 64 bytes stays zero.
constexpr std::size_t kLogFltTradeNo = 56;

// These are byte copies in host order, so a value can sit at any offset of the buffer without an
// aligned object there.
template <typename T> void LogPut(unsigned char* p, T v) { std::memcpy(p, &v, sizeof v); }
template <typename T> T LogGet(const unsigned char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Clears the whole destination, then copies the source up to its first NUL within srcSize and at
// most size - 1 bytes, so the result is always terminated; size must be at least 1.
void LogCopyText(char* dst, std::size_t size, const char* src, std::size_t srcSize)
{
    std::memset(dst, 0, size);
    std::memcpy(dst, src, std::min(size - 1, strnlen(src, srcSize)));
}

// Texts of a fixed field, equal up to the shorter NUL.
bool LogSameText(const char* a, const char* b, std::size_t n) { return std::strncmp(a, b, n) == 0; }

// Copying up to the NUL first keeps strtol inside an unterminated field; text with no leading
// number gives 0, for example an empty branch field.
int32_t LogDecimal(const char* text, std::size_t size)
{
    const std::string s(text, strnlen(text, size));
    return static_cast<int32_t>(std::strtol(s.c_str(), nullptr, 10));
}
} // namespace

CActivityLogHelperCM::CActivityLogHelperCM(CKovaPlusDB& db, const Session& session, HostPoster post)
    : m_db(db), m_session(session), m_post(std::move(post))
{
}

// The date text is normalised and then parsed, and -1 stands for no date; the date and time arrays
// are outputs of the parse that this method does not use.
int32_t CActivityLogHelperCM::CriteriaExpiry() const
{
    // A security without a settlement date (or one typed wrongly) is looked up undated; the
    // security master then names the expiry its records carry.
    char normal[16] = {};
    const std::string text(m_Criteria.settlementDate, strnlen(m_Criteria.settlementDate, sizeof m_Criteria.settlementDate));
    if (text.empty() || !UtilTime::NormaliseDateText(text.c_str(), normal, 1))
        return -1;
    uint16_t date[3] = {};
    uint16_t time[3] = {};
    return static_cast<int32_t>(UtilTime::ParseHostDateTime(date, normal, time, nullptr));
}

// Decides by the session's user type. Type 0 reads locally when the session is a manager (manager
// type 0 to 2); types 1 to 3 never read locally; type 4 does when a manager asks about its own
// branch and user id; type 5 does when a manager asks about its own user id; any other type always
// does. Example: user type 4, manager type 1, branch 12 of session branch 12, but user 7 of
// session user 9, gives host mode.
bool CActivityLogHelperCM::ChooseLocalMode() const
{
    const bool manager = m_session.managerType >= 0 && m_session.managerType <= 2;
    const int32_t branch = LogDecimal(m_Criteria.branch, sizeof m_Criteria.branch);
    const uint32_t user = static_cast<uint32_t>(LogDecimal(m_Criteria.userId, sizeof m_Criteria.userId));
    switch (m_session.userType)
    {
    case 0: return manager;
    case 1:
    case 2:
    case 3: return false;
    case 4: return manager && branch == m_session.branchId && user == m_session.userId;
    case 5: return manager && user == m_session.userId;
    default: return true;
    }
}

// Returns 1 for no criteria or an unknown security, 2 for a token outside the upper range, and 0
// once the first page has been read or asked for, whatever that page holds.
int CActivityLogHelperCM::StartInquiry(const ACTIVITY_LOG_CRITERIA* criteria)
{
    if (!criteria)
        return 1;
    m_Criteria = *criteria;
    // Forces the account text to end inside its field, so the strnlen-bounded comparisons later
    // see at most ten characters.
    m_Criteria.account[sizeof m_Criteria.account - 1] = '\0';
    ldb_security_key key{};
    LogCopyText(key.instrument_name, sizeof key.instrument_name, m_Criteria.instrument, sizeof m_Criteria.instrument);
    LogCopyText(key.symbol, sizeof key.symbol, m_Criteria.symbol, sizeof m_Criteria.symbol);
    LogCopyText(key.series, sizeof key.series, m_Criteria.series, sizeof m_Criteria.series);
    key.expiry_date = CriteriaExpiry();
    // The same -1 strike and "XX" option are later written into the filter, so FilterRecord
    // accepts only records that carry them.
    key.strike_price = -1;
    std::memcpy(key.option_type, "XX", 3);
    key.contract_qualifier = -1;
    ldb_security_info found{};
    // The found record, not the criteria, supplies the filter's security fields and the request's
    // token.
    if (m_db.IsValidUndatedSecurity(key, &found) != 0)
        return 1;
    // On either failure, m_SecurityRecord, m_bLocal and the market type keep their earlier values.
    if (!UtilVocab::IsUpperRangeToken(found.token))
        return 2;
    m_SecurityRecord = found;
    m_bLocal = ChooseLocalMode() ? 1 : 0;
    // Only the first letter counts, in either case; any other letter leaves m_nMarketType as it
    // was (-1 in a new helper), and that value then goes into both the filter and the request.
    switch (m_Criteria.marketType[0])
    {
    case 'N': case 'n': m_nMarketType = 1; break;
    case 'O': case 'o': m_nMarketType = 2; break;
    case 'D': case 'd': m_nMarketType = 3; break;
    case 'A': case 'a': m_nMarketType = 4; break;
    default: break;
    }
    // The host request is built once here; paging later changes only its anchor and direction
    // bytes (68 to 84).
    if (m_bLocal)
        ReadPage(3);
    else
    {
        BuildRequest();
        RequestPage(3);
    }
    return 0;
}

// Lays out the 86-byte request: token at 38, market type at 42, trading member at 44, branch at
// 50, user at 52, account at 56 and user type at 66, with the paging anchor (68 to 83) and the
// direction (84) left for RequestPage.
void CActivityLogHelperCM::BuildRequest()
{
    std::memset(m_Request, 0, sizeof m_Request);
    hostmsg::SetTransactionCode(m_Request, TC_ACTIVITY_LOG_REQUEST);
    hostmsg::SetMessageLength(m_Request, static_cast<int16_t>(kRequestSize));
    hostmsg::ByteWriter w(m_Request, sizeof m_Request);
    w.U32(38, GetToken()).I16(42, static_cast<int16_t>(m_nMarketType));
    std::memcpy(m_Request + 44, m_Criteria.tradingMemberId, 5);
    w.I16(50, static_cast<int16_t>(LogDecimal(m_Criteria.branch, sizeof m_Criteria.branch)));
    w.U32(52, static_cast<uint32_t>(LogDecimal(m_Criteria.userId, sizeof m_Criteria.userId)));
    char* account = reinterpret_cast<char*>(m_Request + 56);
    const std::string acc(m_Criteria.account, strnlen(m_Criteria.account, sizeof m_Criteria.account));
    std::string upper = acc;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    // Only "PRO" is matched regardless of case; it becomes the trading member id with trailing
    // blanks cut and a NUL after it, and the rest of the ten bytes stay blank. Example: member
    // "AB12 " gives "AB12", a NUL, then five blanks.
    if (upper == "PRO")
    {
        std::memset(account, ' ', 10);
        std::string tm(m_Criteria.tradingMemberId, strnlen(m_Criteria.tradingMemberId, 5));
        while (!tm.empty() && tm.back() == ' ')
            tm.pop_back();
        std::memcpy(account, tm.data(), tm.size());
        account[tm.size()] = '\0';
    }
    else
        std::memcpy(account, m_Criteria.account, 10);
    // An empty account (first byte NUL) is sent as ten blanks.
    if (account[0] == '\0')
        std::memset(account, ' ', 10);
    // The user type goes in as the first character of its decimal text, for example '4' for type
    // 4.
    m_Request[66] = static_cast<uint8_t>(std::to_string(m_session.userType)[0]);
    std::memset(m_Request + 76, ' ', 8);
    m_Request[84] = ' ';
}

// Only one request is out at a time: while one waits, further paging calls are ignored until
// ProcessReply clears the flag.
void CActivityLogHelperCM::RequestPage(int direction)
{
    if (m_bRequestPending)
        return;
    hostmsg::ByteWriter w(m_Request, sizeof m_Request);
    switch (direction)
    {
    // Paging up sends the top row's order number and paging key as the anchor, and paging down
    // sends the bottom row's; the host pages from that row.
    case 1:
        m_Request[84] = 'U';
        w.F64(68, m_Rows[0].orderNo);
        std::memcpy(m_Request + 76, m_Rows[0].pagingKey, 8);
        break;
    case 2:
        // Without a row on view there is nothing to page down from.
        if (m_nRowCount <= 0)
            return;
        m_Request[84] = 'D';
        w.F64(68, m_Rows[m_nRowCount - 1].orderNo);
        std::memcpy(m_Request + 76, m_Rows[m_nRowCount - 1].pagingKey, 8);
        break;
    // The two ends send only the letter, so bytes 68 to 83 keep what the last request held.
    case 3: m_Request[84] = 'H'; break;
    case 4: m_Request[84] = 'E'; break;
    default: return;
    }
    // A request that never left waits for no reply: paging stays possible.
    if (m_post && m_post(m_Request, sizeof m_Request))
        m_bRequestPending = 1;
}

// The security fields come from m_SecurityRecord as StartInquiry found it, and the anchor fields
// carry the row the page starts from.
void CActivityLogHelperCM::BuildFilter(unsigned char (&filter)[64], const RowAnchor& from) const
{
    std::memset(filter, 0, sizeof filter);
    std::memcpy(filter + kLogFltInstrument, m_SecurityRecord.instrument_name, 7);
    std::memcpy(filter + kLogFltSymbol, m_SecurityRecord.symbol, 11);
    std::memcpy(filter + kLogFltSeries, m_SecurityRecord.series, 3);
    // The security master's own expiry: equal to the criteria's date when one was given, and the
    // one the records carry when the security has none.
    LogPut<int32_t>(filter + kLogFltExpiry, m_SecurityRecord.expiry_date);
    LogPut<int32_t>(filter + kLogFltStrike, -1);
    std::memcpy(filter + kLogFltOption, "XX", 3);
    LogPut<int16_t>(filter + kLogFltLevel, m_SecurityRecord.contract_qualifier);
    LogPut<int16_t>(filter + kLogFltMarketType, static_cast<int16_t>(m_nMarketType));
    LogPut<double>(filter + kLogFltOrderNo, from.orderNo);
    LogPut<int32_t>(filter + kLogFltActivityTime, from.activityTime);
    LogPut<int16_t>(filter + kLogFltKind, from.kindWord);
    LogPut<uint32_t>(filter + kLogFltTradeNo, from.tradeNo);
}

// Fills m_Rows from the local database. Direction 1 reads the rows before the first one shown,
// filling slots from the bottom; 2 reads those after the last one shown; 3 reads forward from the
// default anchor; 4 reads backward from the end. Directions 1 and 2 need a page already read.
// Every path returns -1, so the result is m_nRowCount and the rows.
int CActivityLogHelperCM::ReadPage(int direction)
{
    RowAnchor from;
    bool forward = true;
    switch (direction)
    {
    case 1:
        if (m_nFirstRow < 0)
            return -1;
        from = m_Anchors[m_nFirstRow];
        m_nFillIndex = ACTIVITY_PAGE_ROWS - 1;
        forward = false;
        break;
    case 2:
        if (m_nLastRow < 0)
            return -1;
        from = m_Anchors[m_nLastRow];
        m_nFillIndex = 0;
        break;
    case 3: m_nFillIndex = 0; break;
    case 4:
        // The largest activity time and trade number their types hold, with order number 1e16 and
        // kind 16, serve as the anchor for the backward read from the end.
        from = {1e16, 2147483647, 16, 2147483647u};
        m_nFillIndex = ACTIVITY_PAGE_ROWS - 1;
        forward = false;
        break;
    default: return -1;
    }
    unsigned char filter[64];
    BuildFilter(filter, from);
    // The count starts at 0 for the scan, and a failed scan leaves it at 0; whatever the scan left
    // is then held to 0..4.
    m_nRowCount = 0;
    if (m_db.GetActivityRecord(filter, forward ? 1 : 0, static_cast<int16_t>(m_session.market), this) != 0)
        m_nRowCount = 0;
    const int n = std::clamp(m_nRowCount, 0, ACTIVITY_PAGE_ROWS);
    m_nRowCount = n;
    // A backward read fills slots 3, 2 and so on, so a short page leaves its top slots stale; page
    // up then rereads from the start instead. Example: two rows found above fill slots 3 and 2,
    // and the read is replaced by ReadPage(3).
    if (direction == 1 && n > 0 && n < ACTIVITY_PAGE_ROWS)
        return ReadPage(3);
    // A short last page moves its rows to the front along with their anchors: with n = 2, slots 2
    // and 3 become 0 and 1.
    if (direction == 4 && n > 0 && n < ACTIVITY_PAGE_ROWS)
    {
        std::move(m_Rows + ACTIVITY_PAGE_ROWS - n, m_Rows + ACTIVITY_PAGE_ROWS, m_Rows);
        std::move(m_Anchors + ACTIVITY_PAGE_ROWS - n, m_Anchors + ACTIVITY_PAGE_ROWS, m_Anchors);
    }
    // When no row is found, the first and last row indexes keep the previous page, so the anchors
    // for further paging stay as they were.
    if (n > 0)
    {
        m_nFirstRow = 0;
        m_nLastRow = n - 1;
    }
    return -1;
}

// Returns 2 for a record of another security, strike, option or market type, and when the fill
// position is off the page; 3 for a record skipped for its state or account; 1 when the record
// became the row at m_nFillIndex.
int CActivityLogHelperCM::FilterRecord(ldb_order_info record, const unsigned char (&filter)[64])
{
    const char* f = reinterpret_cast<const char*>(filter);
    // Texts compare up to the shorter NUL within their field and numbers must be equal, so only
    // records with strike -1 pass.
    if (!LogSameText(record.instrument_name, f + kLogFltInstrument, 7) || !LogSameText(record.symbol, f + kLogFltSymbol, 11) ||
        !LogSameText(record.series, f + kLogFltSeries, 3) || !LogSameText(record.option_type, f + kLogFltOption, 3) ||
        record.expiry_date != LogGet<int32_t>(filter + kLogFltExpiry) ||
        record.strike_price != LogGet<int32_t>(filter + kLogFltStrike) ||
        record.book_group != LogGet<int16_t>(filter + kLogFltMarketType))
        return 2;
    // States 3, 6, 7, 8, 14, 15 and 16 are never listed, and neither is state 4 with marker 1.
    switch (record.state)
    {
    case 3: case 6: case 7: case 8: case 14: case 15: case 16: return 3;
    case 4:
        if (record.marker == 1)
            return 3;
        break;
    default: break;
    }
    const std::string account(m_Criteria.account, strnlen(m_Criteria.account, sizeof m_Criteria.account));
    bool take;
    // The account text is matched as typed, with case counting: "PRO" takes client type 2, "ALL
    // CLIENT" takes type 1, "ALL" takes every record, and any other text takes only that account.
    if (account == "PRO")
        take = record.client_type == 2;
    else if (account == "ALL CLIENT")
        take = record.client_type == 1;
    else if (account == "ALL")
        take = true;
    else
        take = account == std::string(record.account, strnlen(record.account, sizeof record.account));
    if (!take)
        return 3;
    // The scan never asks for more than a page; a fill position off the page ends it.
    if (m_nFillIndex < 0 || m_nFillIndex >= ACTIVITY_PAGE_ROWS)
        return 2;
    FormatRecordRow(record, m_Rows[m_nFillIndex]);
    // The anchor kept with each row is what BuildFilter later writes as the starting point when
    // paging from this row.
    m_Anchors[m_nFillIndex] = {record.order_no, record.last_activity_time, record.marker,
                               static_cast<uint32_t>(record.trade_no)};
    return 1;
}

// The row is cleared first; order states 1, 2, 4 and 5 and trade states 11 to 13 add their
// quantities and prices, while other states fill only the common fields.
void CActivityLogHelperCM::FormatRecordRow(const ldb_order_info& r, ACTIVITY_LOG_ROW& row)
{
    row = ACTIVITY_LOG_ROW{};
    row.userId = m_session.userId;
    LogCopyText(row.participant, sizeof row.participant, r.settlor, sizeof r.settlor);
    row.orderNo = r.order_no;
    row.openClose = r.reserved154;
    row.coverUncover = r.reserved174[0];
    row.buySell = r.side;
    row.tradeNo = static_cast<uint32_t>(r.trade_no);
    LogCopyText(row.activity, sizeof row.activity, r.row_tag, sizeof r.row_tag);
    row.activityTime = static_cast<uint32_t>(r.last_activity_time);
    row.recordKind = r.state;
    row.proCli = static_cast<uint16_t>(r.client_type);
    LogCopyText(row.account, sizeof row.account, r.account, sizeof r.account);
    LogCopyText(row.recallRepay, sizeof row.recallRepay, r.recall_repay, sizeof r.recall_repay);
    switch (r.state)
    {
    case 1: case 2: case 4: case 5:
    {
        row.quantity = r.qty_remaining;
        // A buy order's price goes through NegatePrice unless it is zero, while the trigger price
        // below goes through it even when zero.
        row.price = r.side == 1 && r.price != 0 ? NegatePrice(r.price) : r.price;
        row.atoMarket = r.price_kind == '1' || r.price_kind == '2' ? r.price_kind : ' ';
        uint16_t terms = 0;
        // The validity letter maps onto the row's term bits: '1' to IOC (4), '0' to DAY (16) and
        // '2' to GTC (8); '3' sets none of them and supplies the GTD date.
        switch (r.validity)
        {
        case '1': terms |= 4; break;
        case '0': terms |= 16; break;
        case '2': terms |= 8; break;
        default: break;
        }
        if (r.fill_condition == '1')
            terms |= 2;
        // A minimum fill sets MF and clears AON. Example: validity '0', fill condition '1' and
        // minimum fill 100 give 16 | 2, then (18 | 1) & ~2 = 17.
        if (r.min_fill_qty != 0)
            terms = static_cast<uint16_t>((terms | 1) & ~2u);
        row.terms = terms;
        row.gtdDate = r.validity == '3' ? static_cast<uint32_t>(r.good_till) : 0;
        // The disclosed quantity shown is what remains of it, or 0 when none was disclosed.
        row.disclosedQty = r.disclosed_qty != 0 ? r.disclosed_qty_remaining : 0;
        row.minFillQty = r.min_fill_qty;
        row.triggerPrice = r.side == 1 ? NegatePrice(r.trigger_price) : r.trigger_price;
        break;
    }
    // Trade rows show the traded quantity and price as stored, without NegatePrice.
    case 11: case 12: case 13:
        row.quantity = r.trade_qty;
        row.price = r.trade_price;
        row.atoMarket = ' ';
        break;
    default: break;
    }
}

// Returns kReplyDropped for a reply that is not this inquiry's page, 1 after an error reply (with
// its text in m_strError), and 0 after a page was stored.
int CActivityLogHelperCM::ProcessReply(const uint8_t* reply, std::size_t size)
{
    if (!reply || size < static_cast<std::size_t>(hostmsg::kHeaderSize) ||
        hostmsg::GetTransactionCode(reply) != TC_ACTIVITY_LOG_RESPONSE)
        return kReplyDropped;
    // A reply nobody here asked for (a late answer to another inquiry) is not this page.
    if (!m_bRequestPending)
        return kReplyDropped;
    // The pending flag is cleared before the length and count checks, so even a reply dropped
    // below lets the next page be asked for.
    m_bRequestPending = 0;
    // The reply is no longer than its own header says, when that is a length it can have.
    const int16_t declared = hostmsg::GetMessageLength(reply);
    // Example: 300 bytes received with a declared length of 250 are read as 250 bytes; a declared
    // length under the header size, or over what arrived, is ignored.
    if (declared >= hostmsg::kHeaderSize && static_cast<std::size_t>(declared) < size)
        size = static_cast<std::size_t>(declared);
    if (hostmsg::GetErrorCode(reply) != 0)
    {
        StoreErrorText(reply, size);
        return 1;
    }
    hostmsg::ByteReader r(reply, size);
    if (!r.Has(38, 2))
        return kReplyDropped;
    // The record count sits at byte 38, and the reply must hold every counted record even though
    // only the first four are stored. Example: n = 6 needs six records after kReplyRecordsAt and
    // stores four.
    const int16_t n = r.I16(38);
    // A count the reply does not carry is no page: the one on view stays.
    if (n < 0 || kReplyRecordsAt + kReplyRecordSize * static_cast<std::size_t>(n) > size)
        return kReplyDropped;
    StoreReplyRows(reply, std::min<int>(n, ACTIVITY_PAGE_ROWS));
    return 0;
}

void CActivityLogHelperCM::StoreErrorText(const uint8_t* reply, std::size_t size)
{
    m_strError = ReplyErrorSentences(reply, size);
}

// m_nFillIndex follows the slot being formatted, and the count is set after the rows, so a reply
// with 0 records leaves m_nRowCount at 0.
void CActivityLogHelperCM::StoreReplyRows(const uint8_t* reply, int count)
{
    for (int i = 0; i < count; ++i)
    {
        m_nFillIndex = i;
        FormatReplyRow(reply + kReplyRecordsAt + kReplyRecordSize * static_cast<std::size_t>(i), m_Rows[i]);
    }
    m_nRowCount = count;
}

// Record layout: user 0, order number 6, side 14, quantity 16, price 20, flag byte 24, GTD date
// 26, disclosed 30, minimum fill 34, trigger 38, trade number 42, two activity letters 46, time
// 48, paging key 52. Order activities ("OM", "OC", blanks) take the price and terms, trade
// activities take only the price, and any other activity takes neither.
void CActivityLogHelperCM::FormatReplyRow(const uint8_t* record, ACTIVITY_LOG_ROW& row)
{
    hostmsg::ByteReader r(record, kReplyRecordSize);
    row.userId = r.U32(0);
    row.orderNo = r.F64(6);
    row.buySell = r.I16(14);
    row.quantity = static_cast<int32_t>(r.U32(16));
    row.tradeNo = r.U32(42);
    std::memcpy(row.activity, record + 46, 2);
    row.activity[2] = '\0';
    row.activity[3] = '\0';
    row.activityTime = r.U32(48);
    std::memcpy(row.pagingKey, record + 52, 8);
    const int32_t price = r.I32(20);
    const bool buy = row.buySell == 1;
    const std::string act(row.activity, 2);
    const uint8_t bits = record[24];
    if (act == "OM" || act == "OC" || act == "  ")
    {
        // Bit 64 marks a market order ('2') and wins over bit 128, which marks the open ('1').
        row.atoMarket = (bits & 64) ? '2' : (bits & 128) ? '1' : ' ';
        row.price = buy && price != 0 ? NegatePrice(price) : price;
        uint16_t terms = 0;
        // Only one validity bit is kept, GTC before DAY before IOC, and the low two bits pass
        // through as MF (1) and AON (2). Example: flag byte 146 (128 | 16 | 2) gives '1' at the
        // open and terms 16 | 2 = 18.
        if (bits & 8)
            terms |= 8;
        else if (bits & 16)
            terms |= 16;
        else if (bits & 4)
            terms |= 4;
        terms |= bits & 3;
        row.terms = terms;
        row.gtdDate = r.U32(26);
        row.disclosedQty = r.I32(30);
        row.minFillQty = r.I32(34);
        const int32_t trigger = r.I32(38);
        row.triggerPrice = buy ? NegatePrice(trigger) : trigger;
    }
    else if (act == "B " || act == "S " || act == "TM" || act == "TC")
    {
        // Trade rows pass a buy price through NegatePrice even when it is zero.
        row.price = buy ? NegatePrice(price) : price;
        row.atoMarket = ' ';
    }
}
