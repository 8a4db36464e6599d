#include "depth/CInqDBHandler.h"

#include "core/ByteReader.h"
#include "core/CSysTime.h"
#include "localdb/UtilVocab.h"
#include "depth/DepthFormats.h"
#include "depth/MBOMessage.h"
#include "hostcomm/HostMessage.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/LdbSecurityChanges.h"
#include "localdb/LdbWriteGroup.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindowMessages.h"
#include "session/CUtilBlocks.h"
#include "session/CThreadWnd.h"
#include "session/SessionCoreView.h"
#include "shell/CUtilSession.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

std::atomic<int> g_bMBPStored{0};

namespace {

constexpr int kInqMarketRecords = 10001;
constexpr int16_t kInqCommonDb = -1;
// Host seconds count from 1980; the clock gives Unix time.
constexpr int64_t kInqHostEpochOffset = 315513000;

u32 InqHostNow()
{
    const int64_t unixNow = HostClock().GetCurrentHostTime();
    return unixNow > kInqHostEpochOffset ? static_cast<u32>(unixNow - kInqHostEpochOffset) : 0;
}

ldb_market_key InqKeyOf(const ldb_market_info& info)
{
    ldb_market_key key{};
    key.token = info.token;
    key.book_type = info.book_type;
    key.auction_word = info.book_type == mbomsg::kAuctionBook ? info.auction_no : 0;
    return key;
}

// Where the fields of one layout stand. The best-price records count from the record, the
// depth broadcasts from the start of the message.
struct InqStoreLayout
{
    bool cm;
    size_t token, book, flags16, traded, last, netInd, pct, extra1, extra2, avg, auctionNo, auctionStatus, side,
        auctionValues, orders, levels, totalFlags, totals, indicator, closing;
};

// The store's view of a depth layout: the auction's status, initiator side and figures follow
// its number, the indicator follows the totals. `orders` (broadcasts) or `levels` (records), 0
// for the one the layout does not carry.
constexpr InqStoreLayout InqLayoutOf(const depth::MBPLayout& m, size_t orders, size_t levels)
{
    return {m.tradedQtyWidth == 8, m.token, m.bookType, m.flags16, m.tradedQty, m.lastTradePrice, m.netChange,
            m.percentChange, m.extra1, m.extra2, m.avgTradePrice, m.auctionNo, m.auctionNo + 2, m.auctionNo + 4,
            m.auctionNo + 6, orders, levels, m.totalBuyFlag, m.totalBuyQty, m.totalSellQty + 8, m.extra3};
}

constexpr InqStoreLayout kInqDepthCM = InqLayoutOf(depth::kBroadcastCM, depth::kOrderBookCM, 0);
constexpr InqStoreLayout kInqDepthZORA = InqLayoutOf(depth::kBroadcastZORA, depth::kOrderBookZORA, 0);
constexpr InqStoreLayout kInqRecordCM = InqLayoutOf(depth::kRecordCM, 0, depth::kRecordCM.priceBook);
constexpr InqStoreLayout kInqRecordZORA = InqLayoutOf(depth::kRecordZORA, 0, depth::kRecordZORA.priceBook);

// The host's big-endian fields of a record or broadcast, read as ByteReader reads them (a field
// that reaches past `size` reads as 0) with one load each: the store reads some forty of them
// for every picture it keeps.
class InqFields
{
public:
    InqFields(const unsigned char* data, size_t size) : m_data(data), m_size(data ? size : 0) {}
    uint8_t U8(size_t at) const { return Load<uint8_t>(at); }
    uint16_t U16(size_t at) const { return Load<uint16_t>(at); }
    int16_t I16(size_t at) const { return int16_t(Load<uint16_t>(at)); }
    int32_t I32(size_t at) const { return int32_t(Load<uint32_t>(at)); }
    int64_t I64(size_t at) const { return int64_t(Load<uint64_t>(at)); }
    double F64(size_t at) const
    {
        const uint64_t bits = Load<uint64_t>(at);
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }

private:
    template <class T>
    T Load(size_t at) const
    {
        if (at > m_size || sizeof(T) > m_size - at)
            return 0;
        T v;
        std::memcpy(&v, m_data + at, sizeof v);
        if constexpr (sizeof(T) == 2)
            return T(__builtin_bswap16(v));
        else if constexpr (sizeof(T) == 4)
            return T(__builtin_bswap32(v));
        else if constexpr (sizeof(T) == 8)
            return T(__builtin_bswap64(v));
        else
            return v;
    }
    const unsigned char* m_data;
    size_t m_size;
};

// The fields both updates share; `size` is what the layout needs and what the caller checked.
void InqFillCommon(ldb_market_info* out, const unsigned char* at, size_t size, const InqStoreLayout& l)
{
    std::memset(out, 0, sizeof(*out));
    const InqFields f(at, size);
    out->token = f.I32(l.token);
    out->book_type = f.I16(l.book);
    out->trading_status = f.I16(l.flags16);
    out->traded_qty = l.cm ? f.I64(l.traded) : f.I32(l.traded);
    out->last_traded_price = f.I32(l.last);
    out->net_change_ind = static_cast<char>(f.U8(l.netInd));
    out->net_price_change = f.I32(l.pct);
    out->last_traded_qty = f.I32(l.extra1);
    out->last_traded_time = f.I32(l.extra2);
    out->avg_traded_price = f.I32(l.avg);
    out->prev_close = f.I32(l.closing);
    out->open_price = f.I32(l.closing + 4);
    out->high_price = f.I32(l.closing + 8);
    out->low_price = f.I32(l.closing + 12);
    out->auction_no = f.I16(l.auctionNo);
    out->auction_status = mbomsg::AuctionStatusLetter(f.U16(l.auctionStatus));
    out->auction_initiator = f.U16(l.side) == 1 ? 'B' : 'S';
    for (size_t i = 0; i < 4; ++i)
        out->auction_figures[i] = f.I32(l.auctionValues + 4 * i);
    // The indicator word is read bit by bit as it arrives: its first byte holds the bits.
    const uint8_t bits = f.U8(l.indicator);
    out->side_ind_code = static_cast<char>((bits & 0x30) == 0x30 ? 3 : (bits & 0x20) ? 1 : (bits & 0x10) ? 2 : 0);
    out->more_less_ind = (bits & 0x40) ? '-' : (bits & 0x80) ? '+' : ' ';
    out->total_buy_flag = f.I16(l.totalFlags);
    out->total_sell_flag = f.I16(l.totalFlags + 2);
    if (l.cm) {
        out->total_buy_qty = f.I64(l.totals);
        out->total_sell_qty = f.I64(l.totals + 8);
    } else {
        out->total_buy_qty = mbomsg::TruncateQuantity(f.F64(l.totals));
        out->total_sell_qty = mbomsg::TruncateQuantity(f.F64(l.totals + 8));
    }
}

// The tokens the database lists, as the store last found them: every record of every message
// asks, and the answer stands until a security record may have changed (ldb::SecurityChanges
// moves at every write lock of the security records, at each commit after it and when a
// database is opened, closed or emptied) or another database is in use. Only listed tokens are
// kept; one a thread, as each thread has its own connection.
class InqListedTokens
{
public:
    // Whether `token` is listed, asking `ask` (0: listed) when the answer is not kept.
    template <class Ask>
    bool Listed(const CKovaPlusDB* db, int32_t token, const Ask& ask)
    {
        const std::uint64_t changes = ldb::SecurityChanges();
        if (db != m_db || changes != m_changes || m_count >= kMost) {
            // Read before asking: a change made meanwhile shows as a new count next time.
            std::fill(m_slots.begin(), m_slots.end(), kFree);
            m_count = 0;
            m_db = db;
            m_changes = changes;
        }
        if (token != kFree && Has(token))
            return true;
        if (ask() != 0)
            return false;
        if (token != kFree)
            Add(token);
        return true;
    }

private:
    static constexpr int64_t kFree = 0; // token 0 is asked every time
    static constexpr std::size_t kMost = std::size_t(1) << 20;

    std::size_t Home(int32_t token) const
    {
        return std::size_t((uint64_t(uint32_t(token)) * 0x9E3779B97F4A7C15ull) >> 32) & (m_slots.size() - 1);
    }
    bool Has(int32_t token) const
    {
        if (m_count == 0)
            return false;
        for (std::size_t i = Home(token);; i = (i + 1) & (m_slots.size() - 1)) {
            if (m_slots[i] == token)
                return true;
            if (m_slots[i] == kFree)
                return false;
        }
    }
    void Add(int32_t token)
    {
        if ((m_count + 1) * 2 > m_slots.size()) {
            std::vector<int64_t> old(std::max<std::size_t>(1024, m_slots.size() * 2), kFree);
            old.swap(m_slots);
            m_count = 0;
            for (const int64_t t : old)
                if (t != kFree)
                    Add(int32_t(t));
        }
        for (std::size_t i = Home(token);; i = (i + 1) & (m_slots.size() - 1))
            if (m_slots[i] == kFree) {
                m_slots[i] = token;
                ++m_count;
                return;
            }
    }

    std::vector<int64_t> m_slots;
    std::size_t m_count = 0;
    const CKovaPlusDB* m_db = nullptr;
    std::uint64_t m_changes = 0;
};

InqListedTokens& ListedTokens()
{
    thread_local InqListedTokens listed;
    return listed;
}

} // namespace

static_assert(CInqDBHandler::kBatchLimit == LdbBlockStreamGroup::kStoreMessages &&
              CInqDBHandler::kBatchTime == LdbBlockStreamGroup::kStoreTime);

CInqDBHandler::CInqDBHandler() = default;

CInqDBHandler::~CInqDBHandler()
{
    // What the group holds is committed at the close and at the log-off.
    Group().End();
}

LdbBlockStreamGroup& CInqDBHandler::Group() const
{
    return LdbBlockStreamGroup::ForThread(kInqCommonDb);
}

bool CInqDBHandler::InBatch() const
{
    return Group().Open();
}

int CInqDBHandler::BatchCount() const
{
    return Group().Pending();
}

LRESULT CInqDBHandler::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The store group held open over a dry queue: its time is up.
    if (Group().EndOnHoldTimer(*this, message, wParam))
        return 0;
    if (message == WM_DESTROY)
        Group().End();
    if (message != WM_DATA_BLOCK)
        return KzWindow::WindowProc(message, wParam, lParam);
    LdbBlockStreamGroup& group = Group();
    group.Begin();
    const LRESULT r = OnDataBlock(wParam, lParam);
    // The group stays open while the thread has more to carry out (whichever store it is for),
    // and over a dry queue until its time is up, within its limits.
    group.DoneIn(*this, r == 0);
    return r;
}

LRESULT CInqDBHandler::OnDataBlock(WPARAM wParam, LPARAM lParam)
{
    const int market = int(wParam & 0xFF);
    LRESULT result = 1;
    CUtilBlocks::ConsumeDataBlock(wParam, lParam, [&](const unsigned char* message, size_t length) {
        if (length < size_t(hostmsg::kHeaderSize)) {
            result = 0;
            return;
        }
        const int16_t code = hostmsg::GetTransactionCode(message);
        if (hostmsg::GetErrorCode(message) != 0) {
            QString text;
            CUtilSession::GetReplyErrorTextString(reinterpret_cast<const char*>(message), length, text, i16(market), 1);
            kz::MessageBox(text, QStringLiteral("KOVAZORA"), MB_OK | MB_ICONEXCLAMATION);
            result = 0;
            return;
        }
        switch (code) {
        case TC_BCAST_7211: break; // not kept
        case TC_BCAST_AUCTION_STATUS:
            if (market == 0 || market == 1)
                result = StoreAuctionStatus(message, length);
            break;
        case TC_BCAST_MBO_MBP_UPDATE:
        case TC_BCAST_MBO_MBP_UPDATE_2:
            if (market == 0 || market == 1)
                result = StoreOrderDepth(message, length, market, 1);
            break;
        case TC_BCAST_ONLY_MBP:
        case TC_BCAST_ONLY_MBP_2:
            if (market == 0 || market == 1)
                result = StoreBestPricesLocked(message, length, market);
            break;
        default: break;
        }
    });
    return result;
}

LRESULT CInqDBHandler::StoreBestPricesLocked(const unsigned char* message, size_t length, int market)
{
    CKovaPlusDB* db = GetKovaPlusDB();
    if (!db)
        return 0;
    db->BeginTransaction(kInqCommonDb);
    if (db->LDBRecLock(kInqMarketRecords, "w", kInqCommonDb) != 0) {
        db->EndTransaction(kInqCommonDb);
        return 0;
    }
    // The records stored before a failing one stay: each is a picture of its own security,
    // complete in itself.
    const int stored = StoreBestPrices(message, length, market);
    db->LDBRecFree(kInqMarketRecords, kInqCommonDb);
    db->EndTransaction(kInqCommonDb);
    return stored != 0 ? 1 : 0;
}

void CInqDBHandler::FillFromBestPriceRecord(ldb_market_info* out, const unsigned char* r, int market)
{
    const bool cm = market == 0;
    const InqStoreLayout& l = cm ? kInqRecordCM : kInqRecordZORA;
    const size_t size = depth::RecordLayout(market).size;
    InqFillCommon(out, r, size, l);
    const InqFields f(r, size);
    for (size_t i = 0; i < 10; ++i) {
        ldb_price_level& level = out->levels[i];
        const size_t at = l.levels + i * (cm ? 16 : 12);
        level.quantity = cm ? f.I64(at) : f.I32(at);
        const size_t s = cm ? 8 : 4;
        level.price = f.I32(at + s);
        level.orders = f.I16(at + s + 4);
        level.buy_sell_flag = f.I16(at + s + 6);
    }
    if (UtilVocab::IsUpperRangeToken(out->token))
        out->total_buy_flag = out->total_sell_flag = 0;
}

void CInqDBHandler::FillFromOrderDepth(ldb_market_info* out, const unsigned char* message, int market)
{
    const bool cm = market == 0;
    const InqStoreLayout& l = cm ? kInqDepthCM : kInqDepthZORA;
    InqFillCommon(out, message, depth::BroadcastLayout(market).size, l);
    // The entries are kept exactly as they arrived.
    for (size_t i = 0; i < 10; ++i)
        std::memcpy(out->orders[i].body, message + l.orders + 18 * i, sizeof out->orders[i].body);
}

int CInqDBHandler::StoreBestPrices(const unsigned char* message, size_t length, int market)
{
    CKovaPlusDB* db = GetKovaPlusDB();
    if (!db || !message || length < depth::kRecordsAt || (market != 0 && market != 1))
        return 0;
    g_bMBPStored = 1;
    const size_t recordSize = depth::RecordLayout(market).size;
    const i16 declared = hostmsg::ByteReader(message, length).I16(depth::kRecordCountAt);
    // Never more records than arrived, whatever the count says.
    const size_t whole = (length - depth::kRecordsAt) / recordSize;
    const size_t count = std::min<size_t>(declared > 0 ? size_t(declared) : 0, whole);
    const u32 now = InqHostNow();
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* record = message + depth::kRecordsAt + i * recordSize;
        const int32_t token = hostmsg::ByteReader(record, recordSize).I32(0);
        // A security this database does not list ends the message; the records before it stay.
        if (!ListedTokens().Listed(db, token, [&] { return db->IsSecurityValid(token, 1); }))
            return 0;
        ldb_market_info info;
        FillFromBestPriceRecord(&info, record, market);
        info.update_time = now;
        if (db->UpdateMktInfo(InqKeyOf(info), &info, int32_t(0)) != 0)
            return 0;
    }
    return 1;
}

int CInqDBHandler::StoreOrderDepth(const unsigned char* message, size_t length, int market, int ownTransaction)
{
    CKovaPlusDB* db = GetKovaPlusDB();
    const size_t needed = depth::BroadcastLayout(market).size;
    if (!db || !message || length < needed || (market != 0 && market != 1))
        return 0;
    ldb_market_info info;
    FillFromOrderDepth(&info, message, market);
    if (!ListedTokens().Listed(db, info.token, [&] { return db->IsSecurityValid(info.token); }))
        return 0;
    const int16_t written = ownTransaction ? db->UpdateMktInfoOnMBOUpdt(InqKeyOf(info), &info)
                                           : db->UpdateMktInfoOnMBOUpdt(InqKeyOf(info), &info, int32_t(0));
    return written == 0 ? 1 : 0;
}

int CInqDBHandler::StoreAuctionStatus(const unsigned char* message, size_t length)
{
    CKovaPlusDB* db = GetKovaPlusDB();
    // Symbol 38 (10), series 48 (2), auction number 50 (u16), status 52.
    if (!db || !message || length < 53)
        return 0;
    ldb_symbol_series_key sk{};
    char symbol[11] = {};
    std::memcpy(symbol, message + 38, 10);
    for (int i = 9; i >= 0 && (symbol[i] == ' ' || symbol[i] == '\0'); --i)
        symbol[i] = '\0';
    std::memcpy(sk.symbol, symbol, sizeof(symbol));
    char series[3] = {};
    std::memcpy(series, message + 48, 2);
    for (int i = 1; i >= 0 && (series[i] == ' ' || series[i] == '\0'); --i)
        series[i] = '\0';
    std::memcpy(sk.series, series, sizeof(series));
    int32_t token = 0;
    if (db->GetTokenNo(sk, &token) != 0)
        return 0;
    ldb_market_key key{};
    key.token = token;
    key.book_type = mbomsg::kAuctionBook;
    key.auction_word = hostmsg::ByteReader(message, length).I16(50);
    return db->UpdateMktInfoAuctionStatus(key, message, length) == 0 ? 1 : 0;
}

void RegisterInqDBHandler()
{
    CThreadWnd::RegisterStoreMaker(CInqDBHandler::kWindowType, [] { return static_cast<KzWindow*>(new CInqDBHandler); });
}
