/*
 * Loads one contract's previous trades for the lending market. LoadTrades copies and checks the
 * criteria, then builds the security text and the criteria fields of request 1060. It then picks a
 * path: the all-securities mode, the search from "A", or the single contract found in the security
 * table. A user whose trades are local has the first page read from the database; otherwise
 * RequestPage posts request 1060 and marks a reply as pending. LoadTradeStatus fills the market
 * data from the database, or posts request 1140 when the database has none. The accessors read
 * that data back at the offsets it was written to.
 */
#include "inquiries/CZORAPrevTrd.h"
#include "hostcomm/TransactionCodes.h"
#include "inquiries/CriteriaKeys.h"

#include "core/ByteWriter.h"
#include "core/HostBytes.h"
#include "core/UtilText.h"
#include "core/UtilTime.h"
#include "localdb/UtilVocab.h"
#include "hostcomm/HostMessage.h"
#include "localdb/CKovaPlusDB.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// Fixed-width texts of a record compared as texts, never past their field.
bool PrevTrdSameText(const char* a, const char* b, std::size_t width)
{
    // strncmp stops at the first NUL or after `width` bytes, whichever comes first.
    return std::strncmp(a, b, width) == 0;
}

void PrevTrdPutText(char* line, std::size_t column, const char* text, std::size_t width)
{
    // Copies at most `width` bytes and puts a NUL right after them, which can land one column past
    // the field. For example, the instrument at column 2 with width 6 ends by column 8, and the
    // next field starts at 9. For the option type, 46 plus 2 puts the NUL at 48, inside the 52
    // bytes.
    const std::size_t n = std::min(std::strlen(text), width);
    std::memcpy(line + column, text, n);
    line[column + n] = '\0';
}
} // namespace

int32_t CZORAPrevTrd::ExpiryOf(const char* text)
{
    // A null or empty settlement text gives expiry 0, without parsing.
    if (!text || !*text)
        return 0;
    uint16_t date[3] = {};
    uint16_t time[3] = {};
    return static_cast<int32_t>(UtilTime::ParseHostDateTime(date, text, time, nullptr));
}

CZORAPrevTrd::CZORAPrevTrd(CKovaPlusDB& db, const Session& session, HostPoster post)
    : m_db(db), m_post(std::move(post)), m_session(session)
{
}

// Also clears the paging modes and zeroes the six totals, so a refused load shows no sums left
// from an earlier page.
void CZORAPrevTrd::SetStatus(int status)
{
    m_nStatus = status;
    ClearModes();
    m_Totals.BorrowQty = m_Totals.LendQty = 0;
    m_Totals.BorrowValue = m_Totals.LendValue = 0;
    m_Totals.BorrowAverage = m_Totals.LendAverage = 0;
}

bool CZORAPrevTrd::CheckTimeWindow()
{
    const uint32_t start = m_Criteria.StartTime;
    const uint32_t end = m_Criteria.EndTime;
    if (start != 0)
    {
        // The current minute, as the start time is entered in minutes.
        const int64_t now = UtilTime::UnixToHost(UtilTime::ExchangeNow());
        // The current time is rounded down to its minute. For example, now = 3725 gives 3720, so a
        // start of 3721 lies in the future and is refused, while 3720 passes.
        const int64_t nowMinute = now - now % 60;
        // When a start is given, an end is required, the start may not be after the current
        // minute, and the end may not be before the start. An end without a start is refused too.
        if (end == 0)
        {
            SetStatus(65271);
            return false;
        }
        if (nowMinute < static_cast<int64_t>(start))
        {
            SetStatus(65278);
            return false;
        }
        if (end < start)
        {
            SetStatus(65095);
            return false;
        }
    }
    else if (end != 0)
    {
        SetStatus(65279);
        return false;
    }
    return true;
}

void CZORAPrevTrd::FillSecurityText()
{
    // Every column is spaced first, so the gaps between fields read as blanks. Without criteria
    // the text stays all spaces.
    std::memset(m_szSecurity, ' ', sizeof m_szSecurity);
    const INQUIRY_CRITERIA* c = m_Criteria.pCriteria;
    if (!c)
        return;
    PrevTrdPutText(m_szSecurity, 0, c->marketType, 1);
    PrevTrdPutText(m_szSecurity, 2, c->instrument, 6);
    PrevTrdPutText(m_szSecurity, 9, c->symbol, 10);
    PrevTrdPutText(m_szSecurity, 20, c->series, 2);
    PrevTrdPutText(m_szSecurity, 23, c->settlementDate, 11);
    PrevTrdPutText(m_szSecurity, 35, c->strike, 10);
    PrevTrdPutText(m_szSecurity, 46, c->optionType, 2);
}

void CZORAPrevTrd::FillRequestCriteria()
{
    // Request 1060 criteria layout: trading member at 44 (5 bytes, space-padded), branch as u16 at
    // 50, user as u32 at 52, and the account filter at 56 (10 bytes, space-padded).
    uint8_t* r = m_Request1060;
    std::memset(r + 44, ' ', 5);
    std::memcpy(r + 44, m_Criteria.TradingMemberId, strnlen(m_Criteria.TradingMemberId, 5));
    hostmsg::ByteWriter w(r, kRequest1060Size);
    w.U16(50, static_cast<uint16_t>(std::atoi(m_Criteria.BranchId)));
    w.U32(52, static_cast<uint32_t>(std::strtoul(m_Criteria.UserId, nullptr, 10)));
    std::memset(r + 56, ' ', 10);
    const std::string account(m_Criteria.Account, strnlen(m_Criteria.Account, 10));
    // "PRO" filters on the trading member id with trailing spaces trimmed. "ALL", an empty account
    // or an all-space account leaves the slot blank, which AccountPasses reads as no filter.
    if (account == "PRO")
    {
        std::string tm(m_Criteria.TradingMemberId, strnlen(m_Criteria.TradingMemberId, 5));
        while (!tm.empty() && tm.back() == ' ')
            tm.pop_back();
        std::memcpy(r + 56, tm.data(), tm.size());
    }
    else if (!account.empty() && account != "ALL" && account.find_first_not_of(' ') != std::string::npos)
        std::memcpy(r + 56, account.data(), account.size());
}

bool CZORAPrevTrd::AccountPasses(const ldb_order_info& record) const
{
    // Reads back the 10-byte slot written by FillRequestCriteria and drops trailing spaces. With
    // "PRO" as the account, the slot holds the member id, so each record's account is compared
    // against that id.
    std::string filter(reinterpret_cast<const char*>(m_Request1060 + 56), 10);
    while (!filter.empty() && filter.back() == ' ')
        filter.pop_back();
    if (filter.empty() || filter == "ALL")
        return true;
    return filter == std::string(record.account, strnlen(record.account, sizeof record.account));
}

void CZORAPrevTrd::DetectAllSecurities()
{
    INQUIRY_CRITERIA* c = m_Criteria.pCriteria;
    if (!c)
        return;
    // Once set, the all-securities mode stays on; the check runs only while it is off.
    if (!m_bAllSecurities)
    {
        const bool noSymbol = c->symbol[0] == '\0' || std::strcmp(c->symbol, "SYMBOL") == 0;
        const bool noDate = c->settlementDate[0] == '\0' || std::strcmp(c->settlementDate, "DDMMMYYYY") == 0;
        // The placeholder texts "SYMBOL" and "DDMMMYYYY" count as empty. The mode applies when
        // there is no symbol and no series, or when the series is "SE" and there is no date.
        m_bAllSecurities = (noSymbol && c->series[0] == '\0') || (std::strcmp(c->series, "SE") == 0 && noDate);
    }
    if (!m_bAllSecurities)
        return;
    std::memset(m_Key.symbol, 0, sizeof m_Key.symbol);
    std::memset(m_Key.series, 0, sizeof m_Key.series);
    // These writes go through the caller's criteria pointer, not a copy.
    std::memset(c->symbol, 0, sizeof c->symbol);
    std::memset(c->series, 0, sizeof c->series);
    std::memset(c->settlementDate, 0, sizeof c->settlementDate);
    // Columns 9 to 22 (symbol and series) are blanked, and the NUL at 9 ends the text right after
    // the instrument.
    std::memset(m_szSecurity + 9, ' ', 14);
    m_szSecurity[9] = '\0';
}

bool CZORAPrevTrd::FindSecurity(ldb_security_info* out) const
{
    const INQUIRY_CRITERIA* c = m_Criteria.pCriteria;
    if (!c)
        return false;
    // The key is built from the criteria, the parsed expiry and "XX". Any difference in
    // instrument, symbol, series or expiry from what the read answers means the contract was not
    // found.
    ldb_security_key key = SecurityKeyOf(*c, ExpiryOf(c->settlementDate), "XX");
    if (m_db.GetSecurityStatus(&key, out) != 0)
        return false;
    // The status read answers with the nearest contract at or below the key: another contract
    // is no answer.
    return PrevTrdSameText(out->instrument_name, key.instrument_name, sizeof key.instrument_name) &&
           PrevTrdSameText(out->symbol, key.symbol, sizeof key.symbol) && PrevTrdSameText(out->series, key.series, sizeof key.series) &&
           out->expiry_date == key.expiry_date;
}

int CZORAPrevTrd::IsLocalUser() const
{
    const bool ownBranch = std::atoi(m_Criteria.BranchId) == m_session.branchId;
    const bool ownUser = std::strtoul(m_Criteria.UserId, nullptr, 10) == m_session.userId;
    // A nonzero manager type is never local. User type 0 is always local, type 4 needs both its
    // own branch and its own user, and type 5 needs only its own user.
    if (m_session.managerType != 0)
        return 2;
    switch (m_session.userType)
    {
    case 0: return 1;
    case 4: return ownBranch && ownUser ? 1 : 2;
    case 5: return ownUser ? 1 : 2;
    default: return 2;
    }
}

bool CZORAPrevTrd::NeedsHost() const
{
    // Types 0, 4 and 5 go to the host only for trades that are not their own, types 1 and 2 always
    // go to the host, and every other type never does.
    switch (m_session.userType)
    {
    case 0:
    case 4:
    case 5: return IsLocalUser() != 1;
    case 1:
    case 2: return true;
    default: return false;
    }
}

void CZORAPrevTrd::LoadTrades(PREV_TRADE_CRITERIA criteria, int /*flags*/)
{
    m_Criteria = criteria;
    // Putting a NUL in the last byte keeps atoi, strtoul, strnlen and the string compares inside
    // each field.
    m_Criteria.Account[sizeof m_Criteria.Account - 1] = '\0';
    m_Criteria.BranchId[sizeof m_Criteria.BranchId - 1] = '\0';
    m_Criteria.UserId[sizeof m_Criteria.UserId - 1] = '\0';
    m_Criteria.TradingMemberId[sizeof m_Criteria.TradingMemberId - 1] = '\0';
    m_nStatus = 0;
    if (!m_Criteria.pCriteria)
    {
        SetStatus(61713);
        return;
    }
    if (!CheckTimeWindow())
        return;
    const int mt = UtilVocab::GetMarketTypeNumber(m_Criteria.pCriteria->marketType);
    // A market type that maps to 0 or below falls back to 1.
    m_nMarketType = static_cast<int16_t>(mt > 0 ? mt : 1);
    FillSecurityText();
    FillRequestCriteria();
    // Written after FillRequestCriteria, which sets the fields around offset 42.
    hostmsg::ByteWriter(m_Request1060, kRequest1060Size).U16(42, static_cast<uint16_t>(m_nMarketType));
    // Must follow FillSecurityText, because it blanks part of that text.
    DetectAllSecurities();

    const int userType = m_session.userType;
    // User type 3, or any type outside 0 to 5, loads nothing and leaves the status at 0.
    if (userType < 0 || userType > 5 || userType == 3)
        return;
    // A dealer who names a series but no symbol reads the own trades of the instrument's first
    // contract from "A" on. There is no contract to look up yet: the one found is the inquiry's.
    const bool fromA = userType == 0 && !m_bAllSecurities && m_Criteria.pCriteria->symbol[0] == '\0' && !NeedsHost();
    if (!m_bAllSecurities && !fromA)
    {
        ldb_security_info sec{};
        if (!FindSecurity(&sec))
        {
            SetStatus(61713);
            return;
        }
        // The token at 38 also drives RequestPage, which sends a space as the direction when the
        // token is 0.
        hostmsg::ByteWriter(m_Request1060, kRequest1060Size).U32(38, static_cast<uint32_t>(sec.token));
        m_StatusToken = static_cast<uint32_t>(sec.token);
    }
    if (userType == 0 || userType == 4 || userType == 5)
    {
        const bool ownBranch = std::atoi(m_Criteria.BranchId) == m_session.branchId;
        const bool ownUser = std::strtoul(m_Criteria.UserId, nullptr, 10) == m_session.userId;
        // Every contract at once is shown only for the user's own branch and user.
        if (m_bAllSecurities && !(ownBranch && ownUser))
        {
            SetStatus(65096);
            return;
        }
        if (!NeedsHost())
        {
            if (fromA)
            {
                m_bFromRecord = 1;
                m_bSearchFromA = 1;
            }
            LoadLocalFirstPage();
            // The first row of the first page is kept for FirstRow.
            if (m_nStatus == 0 && m_nRows > 0)
                m_FirstRow = m_Page[0];
            return;
        }
        RequestPage('\0');
    }
    else if (userType == 1 || userType == 2)
        RequestPage('\0');
}

void CZORAPrevTrd::LoadLocalFirstPage()
{
    if (m_bAllSecurities)
    {
        m_bForward = 1;
        // In this mode the first contract comes from FindOtherContract. When there is none, no
        // page is read.
        if (!FindOtherContract(1))
            return;
    }
    else if (m_bFromRecord)
    {
        // The read starts at the trade the search finds; no such trade: the terms match nothing.
        if (!SearchFromA())
        {
            SetStatus(65097);
            return;
        }
        m_bForward = 1;
        m_bFromRecord = 0;
    }
    LoadContractFirstPage();
}

void CZORAPrevTrd::LoadContractFirstPage()
{
    // Counts and rows are cleared before the read. Then the page is read, the scan is committed,
    // and the totals and status are set, in that order.
    m_nRows = m_nLendRows = m_nBorrowRows = 0;
    std::memset(m_Page, 0, sizeof m_Page);
    ReadPage(kLoad);
    CommitScan(kLoad);
    FinishPage();
}

void CZORAPrevTrd::RequestPage(char direction)
{
    uint8_t* r = m_Request1060;
    hostmsg::SetTransactionCode(r, TC_PREVIOUS_TRADES_REQUEST);
    hostmsg::SetMessageLength(r, static_cast<int16_t>(kRequest1060Size));
    hostmsg::ByteWriter w(r, kRequest1060Size);
    // Offset 66 is zeroed and the end time goes in at 68. For 'U' or 'D', the host tag of the top
    // or bottom row shown goes at 72 and its side at 80. For example, 'D' with three rows uses
    // m_Page[2].
    w.U16(66, 0).U32(68, m_Criteria.EndTime);
    const bool noToken = hostmsg::LoadBE<uint32_t>(r + 38) == 0;
    if ((direction == 'U' || direction == 'D') && m_nRows > 0)
    {
        const PREV_TRADE_ROW& row = direction == 'U' ? m_Page[0] : m_Page[m_nRows - 1];
        std::memcpy(r + 72, row.HostTag, 8);
        // A side of 0 is sent as 2.
        w.U16(80, static_cast<uint16_t>(row.Side == 0 ? 2 : row.Side));
    }
    if (direction != '\0')
        r[82] = static_cast<uint8_t>(direction);
    // Without a token, the direction byte is a space, whatever direction was asked.
    if (noToken)
        r[82] = ' ';
    if (direction == '\0')
        m_bForward = 1;
    // A page of every contract is not asked of the host.
    if (m_bAllSecurities)
        return;
    // An all-securities page returns before this point, with the status unchanged and nothing
    // marked pending.
    if (!m_post || !m_post(r, kRequest1060Size))
    {
        // Nothing is on its way: no reply is awaited, so paging stays possible.
        m_nStatus = 65109;
        return;
    }
    // The pending flags and status -1 are set only after a successful post, so a failed post
    // leaves paging free.
    m_bRequestPending = 1;
    m_bPagePending = true;
    m_cPendingDirection = direction;
    m_nStatus = -1;
}

void CZORAPrevTrd::SendRequest1140()
{
    std::memset(m_Request1140, 0, sizeof m_Request1140);
    hostmsg::SetTransactionCode(m_Request1140, TC_PREVIOUS_TRADES_REQUEST_2);
    hostmsg::SetMessageLength(m_Request1140, static_cast<int16_t>(kRequest1140Size));
    hostmsg::ByteWriter(m_Request1140, kRequest1140Size)
        .U32(38, m_StatusToken)
        .U16(42, static_cast<uint16_t>(m_nMarketType))
        .U16(44, 0);
    // The buffer is zeroed first, so only the token at 38, the market type at 42 and 0 at 44 carry
    // values. A reply is marked as pending only when the post succeeds.
    if (m_post && m_post(m_Request1140, kRequest1140Size))
        m_bRequestPending = 1;
}

void CZORAPrevTrd::LoadTradeStatus()
{
    ldb_security_info sec{};
    // Without a matching contract, the market data is left as it was, not zeroed.
    if (!FindSecurity(&sec))
        return;
    m_StatusToken = static_cast<uint32_t>(sec.token);
    // The market type is mapped to the book read for the status: 1→1, 2→4, 3→5, 4→7, and any other
    // type gives 0.
    switch (m_nMarketType)
    {
    case 1: m_StatusBook = 1; break;
    case 2: m_StatusBook = 4; break;
    case 3: m_StatusBook = 5; break;
    case 4: m_StatusBook = 7; break;
    default: m_StatusBook = 0; break;
    }
    ldb_market_key key{};
    key.token = sec.token;
    key.book_type = m_StatusBook;
    ldb_market_info info{};
    std::memset(&m_Market, 0, sizeof m_Market);
    hostmsg::ByteWriter w(m_Market.bytes, sizeof m_Market.bytes);
    // The token is written before the database read, so MarketToken has an answer even while
    // request 1140 is on its way.
    w.U32(38, m_StatusToken);
    if (m_db.GetPrvTrdStatusInfo(&key, &info) != 0)
    {
        SendRequest1140();
        return;
    }
    w.U16(42, static_cast<uint16_t>(m_nMarketType))
        .I32(44, info.last_traded_price)
        .U32(48, static_cast<uint32_t>(info.last_traded_qty))
        .U32(52, static_cast<uint32_t>(info.last_traded_time))
        .U32(56, static_cast<uint32_t>(info.traded_qty));
}

// Each accessor reads with LoadBE from the offset LoadTradeStatus writes to: token at 38, price at
// 44, quantity at 48, time at 52 and total at 56.
uint32_t CZORAPrevTrd::MarketToken() const { return hostmsg::LoadBE<uint32_t>(m_Market.bytes + 38); }
int32_t CZORAPrevTrd::LastTradedPrice() const { return static_cast<int32_t>(hostmsg::LoadBE<uint32_t>(m_Market.bytes + 44)); }
uint32_t CZORAPrevTrd::LastTradedQty() const { return hostmsg::LoadBE<uint32_t>(m_Market.bytes + 48); }
uint32_t CZORAPrevTrd::LastTradedTime() const { return hostmsg::LoadBE<uint32_t>(m_Market.bytes + 52); }
uint32_t CZORAPrevTrd::TotalTradedQty() const { return hostmsg::LoadBE<uint32_t>(m_Market.bytes + 56); }
