/*
 * CMktInqGlue runs one market inquiry. SendInquiry keeps the row and looks its figures up in the
 * local store; on a hit it builds a reply in the market's layout and shows it at once. On a miss,
 * market 0 stops, and market 1 posts request 1000 to its interactive network window. A host reply
 * reaches StoreReply, which keeps it only if it is whole, is a 1001, and carries the token of the
 * request sent. ShowReply then posts the kept bytes to the market inquiry window, flagged when
 * they came from the database, and clears m_bHaveReply so each reply is shown once.
 */
#include "depth/CMktInqGlue.h"

#include "depth/CMktInq.h"
#include "depth/DepthInquiryRow.h"
#include "core/ByteReader.h"
#include "core/ByteWriter.h"
#include "core/UtilTime.h"
#include "hostcomm/HostMessage.h"
#include "localdb/CKovaPlusDB.h"
#include "platform/KzAppLog.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CUtility.h"
#include "shell/CAppFactory.h"
#include "shell/CMDIChild.h"

#include <cstddef>
#include <cstring>
#include <string>

namespace mktinq_glue {

template <std::size_t N>
std::string RowString(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

// Copies at most `count` characters of a row's text into a key field of `N` bytes, NUL after.
template <std::size_t N, std::size_t M>
void KeyField(char (&to)[N], const char (&from)[M], std::size_t count)
{
    // The count is capped by the source length, the given count and N - 1, so the NUL always fits.
    // Example: source ABCDEF with count 2 gives AB.
    static_assert(N >= 1);
    const std::size_t n = std::min({strnlen(from, M), count, N - 1});
    std::memcpy(to, from, n);
    to[n] = '\0';
}

uint32_t BigEndian32(const uint8_t* p) { return hostmsg::ByteReader(p, 4).U32(0); }

} // namespace mktinq_glue

using namespace mktinq_glue;
using mktinq::MKTINQ_FIGURES;

// Any market other than 1 is treated as market 0.
CMktInqGlue::CMktInqGlue(int market) : m_nMarket(market == 1 ? 1 : 0) {}

// A null answeredLocally is pointed at a local dummy, so callers may omit it. Returns 1 on a local
// answer whatever ShowReply returns, 0 for a market 0 miss, else SendMarketInquiry's result.
int CMktInqGlue::SendInquiry(INQUIRY_ROW row, int* answeredLocally)
{
    int ignored = 0;
    int& answered = answeredLocally ? *answeredLocally : ignored;
    answered = 0;
    m_Row = KeptInquiryRow(row);

    ldb_market_info record{};
    if (LookUpMarketInfo(&record)) {
        answered = 1;
        BuildLocalReply(record);
        ShowReply();
        return 1;
    }
    // The capital market's figures come from the broadcasts alone.
    if (m_nMarket == 0)
        return 0;
    return SendMarketInquiry(mktinq::MarketTypeNumber(RowString(m_Row.marketType)));
}

// The store's lookups return 0 when found. For market 1 the year high-low record is required too,
// so without it the lookup fails even when the market info exists, and the host is asked. An
// unknown letter puts a book type of -1 into the key.
int CMktInqGlue::LookUpMarketInfo(ldb_market_info* record)
{
    CKovaPlusDB* db = GetKovaPlusDB();
    if (!db)
        return 0;
    ldb_market_key key{};
    key.token = int32_t(m_Row.token);
    key.book_type = int16_t(mktinq::BookCodeOf(RowString(m_Row.marketType)));
    key.auction_word = 0;
    if (db->MktInfoExistingInLDB(key, record) != 0)
        return 0;
    if (m_nMarket == 1) {
        ldb_year_high_low_info yearly{};
        if (db->YearHighLowExistingInLDB(m_Row.token, &yearly) != 0)
            return 0;
        // Only the glue's copy: the stored record keeps its own figures.
        record->year_high = yearly.year_high;
        record->year_low = yearly.year_low;
    }
    return 1;
}

void CMktInqGlue::BuildLocalReply(const ldb_market_info& record)
{
    // Marks the reply as local, so ShowReply flags it as from the database.
    m_bFromHost = 0;
    m_Reply.assign(mktinq::ReplySize(m_nMarket), 0);
    const auto* base = reinterpret_cast<const uint8_t*>(&record);
    const uint8_t* orders = base + offsetof(ldb_market_info, orders);
    constexpr std::size_t kOrder = sizeof(ldb_depth_order);

    MKTINQ_FIGURES f;
    f.token = m_Row.token;
    f.status = GetSecurityStatus();
    f.tradedQty = record.traded_qty;
    f.lastPrice = record.last_traded_price;
    f.changeInd = record.net_change_ind;
    f.percent = int16_t(record.net_price_change);
    f.lastQty = uint32_t(record.last_traded_qty);
    f.lastTime = uint32_t(record.last_traded_time);
    f.close = record.prev_close;
    f.open = record.open_price;
    f.high = record.high_price;
    f.low = record.low_price;
    // The capital market stores no year high and low: the reply carries 0, and the window keeps
    // such a reply's values out of the year high-low table.
    f.yearHigh = m_nMarket == 1 ? record.year_high : 0;
    f.yearLow = m_nMarket == 1 ? record.year_low : 0;
    // The order slots are stored as the host sent them; the price levels as numbers of this
    // machine (the inquiry store reads them out of the broadcast, either market's width).
    f.buyTrader = BigEndian32(orders);
    // The code takes slot and level 0 as the buy side and index 5 as the sell side.
    f.sellTrader = BigEndian32(orders + 5 * kOrder);
    f.buyPrice = record.levels[0].price;
    f.sellPrice = record.levels[5].price;
    f.buyQty = record.levels[0].quantity;
    f.sellQty = record.levels[5].quantity;
    mktinq::WriteReply(m_nMarket, f, m_Reply.data(), m_Reply.size());
    // The code and length are written after WriteReply, which leaves the header as it is.
    hostmsg::SetTransactionCode(m_Reply.data(), TC_MARKET_INQUIRY_RESPONSE);
    hostmsg::SetMessageLength(m_Reply.data(), int16_t(m_Reply.size()));
    m_bHaveReply = true;
}

// -1 without a database, for a security the store does not know, or for a letter with no status
// entry.
int16_t CMktInqGlue::GetSecurityStatus() const
{
    CKovaPlusDB* db = GetKovaPlusDB();
    if (!db)
        return -1;
    ldb_security_info info{};
    if (db->IsValidSecurity(BuildContractDesc(m_Row), &info) != 0)
        return -1;
    // One status per market type; a letter without one has no status.
    const int entry = int(mktinq::MarketTypeNumber(RowString(m_Row.marketType))) - 1;
    if (entry < 0 || entry >= int(sizeof info.market / sizeof info.market[0]))
        return -1;
    const int16_t status = info.market[entry].status;
    return status;
}

// Skips leading spaces and takes an optional sign. It reads digits up to the first non-digit and
// at most two decimals, padding a single decimal. Example: " 12.5" gives 1250, and "-3.456" gives
// -345. Text with no digits gives 0. Digits stop adding once the whole part reaches 10^11, and the
// result is clamped to INT32_MAX, or -INT32_MAX when negative.
int32_t CMktInqGlue::StrikeHundredths(const char* text, std::size_t size)
{
    const std::size_t n = strnlen(text, size);
    std::size_t i = 0;
    while (i < n && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    int64_t whole = 0;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i)
        if (whole < 100000000000LL)
            whole = whole * 10 + (text[i] - '0');
    int64_t fraction = 0;
    if (i < n && text[i] == '.') {
        ++i;
        for (int digits = 0; digits < 2; ++digits) {
            fraction *= 10;
            if (i < n && text[i] >= '0' && text[i] <= '9')
                fraction += text[i++] - '0';
        }
    }
    int64_t v = whole * 100 + fraction;
    if (v > INT32_MAX)
        v = INT32_MAX;
    return int32_t(negative ? -v : v);
}

ldb_security_key CMktInqGlue::BuildContractDesc(const INQUIRY_ROW& row)
{
    ldb_security_key key{};
    KeyField(key.instrument_name, row.instrument, 6);
    KeyField(key.symbol, row.symbol, 10);
    KeyField(key.series, row.series, 2);
    KeyField(key.option_type, row.optionType, 2);
    if (std::strncmp(row.settlementDate, "-1", 2) == 0) {
        key.expiry_date = -1;
    } else {
        // One byte larger than the field, so the parser always gets NUL-terminated text.
        char date[sizeof row.settlementDate + 1] = {};
        std::memcpy(date, row.settlementDate, strnlen(row.settlementDate, sizeof row.settlementDate));
        uint16_t d[3] = {}, t[3] = {};
        key.expiry_date = int32_t(UtilTime::ParseHostDateTime(d, date, t, nullptr));
    }
    key.strike_price = std::strncmp(row.strike, "-1", 2) == 0 ? -1 : StrikeHundredths(row.strike, sizeof row.strike);
    key.contract_qualifier = 0;
    return key;
}

uint32_t CMktInqGlue::GetTokenFromDB(const ldb_security_key& key)
{
    CKovaPlusDB* db = GetKovaPlusDB();
    ldb_security_info info{};
    if (!db || db->IsValidSecurity(key, &info) != 0)
        return mktinq::kNoToken;
    const int32_t token = info.token;
    return uint32_t(token);
}

int CMktInqGlue::SendMarketInquiry(uint16_t marketTypeNumber)
{
    // The request is zeroed first, so bytes no field covers go out as 0.
    std::memset(m_Request, 0, sizeof m_Request);
    hostmsg::SetTransactionCode(m_Request, TC_MARKET_INQUIRY_REQUEST);
    hostmsg::SetMessageLength(m_Request, int16_t(mktinq::kRequestSize));
    m_Request[mktinq::kSymbolAt] = uint8_t(m_Row.symbol[0]);
    // An empty symbol leaves both bytes 0 instead of copying whatever follows its NUL.
    m_Request[mktinq::kSymbolAt + 1] = m_Row.symbol[0] ? uint8_t(m_Row.symbol[1]) : 0;
    // A security the store does not know is still asked about, with kNoToken as its token.
    const uint32_t token = GetTokenFromDB(BuildContractDesc(m_Row));
    hostmsg::ByteWriter(m_Request, sizeof m_Request).U32(mktinq::kTokenAt, token).U16(mktinq::kMarketTypeAt, marketTypeNumber);
    const TASK_INFO net =
        gApp.GetNetworkWindow(m_nMarket == 0 ? NetworkWindowSlot::InteractiveCM : NetworkWindowSlot::InteractiveZORA);
    if (!net.hWnd ||
        !gApp.m_Utility.PostBlockToWindow(net.hWnd, static_cast<u16>(WM_HOST_REQUEST), 0, m_Request, int16_t(mktinq::kRequestSize)))
        return 0;
    // The token is recorded only after a successful post, since StoreReply accepts only replies
    // carrying it.
    m_nRequestToken = token;
    m_bRequestSent = true;
    m_bFromHost = 1;
    return 1;
}

void CMktInqGlue::StoreReply(const uint8_t* reply, std::size_t length)
{
    const std::size_t size = mktinq::ReplySize(m_nMarket);
    if (!reply || length < size || hostmsg::GetTransactionCode(reply) != TC_MARKET_INQUIRY_RESPONSE) {
        kz::WriteAppLog(QStringLiteral("Market inquiry: a reply of %1 bytes does not hold a whole 1001 and was dropped").arg(length));
        return;
    }
    const uint32_t token = hostmsg::ByteReader(reply, length).U32(mktinq::kTokenAt);
    if (!m_bRequestSent || token != m_nRequestToken) {
        kz::WriteAppLog(QStringLiteral("Market inquiry: a reply for token %1 does not answer the inquiry for token %2 and was dropped")
                            .arg(token)
                            .arg(m_nRequestToken));
        return;
    }
    // Only the market's reply size is kept; any bytes beyond it are dropped.
    m_Reply.assign(reply, reply + size);
    m_bFromHost = 1;
    m_bHaveReply = true;
}

int CMktInqGlue::ShowReply()
{
    if (!m_bHaveReply)
        return 0;
    gApp.SetTaskFree(WindowType::ComInquiryWnd, 0, true);
    if (!gApp.GetTaskInfo(CMktInq::kWindowType, 0).pWnd) {
        gApp.MarkNextEntryFree(CMktInq::kWindowType);
        CAppFactory().CreateMktInqWindow(TRUE);
    }
    // OpenTask failing still leaves the existing window to take the reply.
    auto* window = dynamic_cast<CMktInq*>(gApp.OpenTask(CMktInq::kWindowType, 1));
    // There is one market inquiry window at most: a busy one is taken all the same.
    if (!window)
        window = dynamic_cast<CMktInq*>(gApp.GetTaskInfo(CMktInq::kWindowType, 0).pWnd);
    if (!window) {
        kz::MessageBox(QStringLiteral("Cannot display more tasks"));
        return 0;
    }
    if (auto* inquiry = dynamic_cast<CMDIChildView*>(gApp.GetTaskInfo(WindowType::ComInquiryWnd, 0).pWnd))
        if (CMDIChild* frame = inquiry->GetParentFrame())
            frame->SetTaskVisible(SW_HIDE);
    window->SetInquiry(m_Row, m_bFromHost);
    window->SetCaption(QStringLiteral("Market Inquiry"));
    window->SetTitleTime();
    // Cleared before posting, so the reply counts as shown even if the post fails.
    m_bHaveReply = false;
    // The market in the low bits, plus kFromDatabase for a locally built reply.
    const u16 value = static_cast<u16>(m_nMarket | (m_bFromHost ? 0 : CMktInq::kFromDatabase));
    return gApp.m_Utility.PostBlockToWindow(window->GetSafeHwnd(), static_cast<u16>(WM_DATA_BLOCK), value, m_Reply.data(),
                                            int16_t(m_Reply.size()))
               ? 1
               : 0;
}
