#include "depth/CInqDBHandler.h"

#include "shell/CAppFactory.h"
#include "session/CUtilBlocks.h"
#include "hostcomm/HostMessage.h"
#include "platform/KzGlobalMem.h"
#include "session/SessionCoreView.h"
#include "core/CSysTime.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/LdbWriteGroup.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kCountOffset = 38;
constexpr size_t kRecordsOffset = 40;
constexpr int kMarketRecords = 10001;
constexpr int16_t kCommonDb = -1;
constexpr int16_t kAuctionBook = 7;
// Host seconds count from 1980; the clock gives Unix time.
constexpr int64_t kHostEpochOffset = 315513000;

u32 HostNow()
{
    const int64_t unixNow = HostClock().GetCurrentHostTime();
    return unixNow > kHostEpochOffset ? static_cast<u32>(unixNow - kHostEpochOffset) : 0;
}

ldb_market_key KeyOf(const ldb_market_info& info)
{
    ldb_market_key key{};
    key.token = info.token;
    key.book_type = info.book_type;
    key.auction_word = info.book_type == kAuctionBook ? info.auction_no : 0;
    return key;
}

} // namespace

CInqDBHandler::CInqDBHandler()
{
    SetWindowType(kWindowType);
}

CInqDBHandler::~CInqDBHandler()
{
    EndWriteGroup();
}

void CInqDBHandler::EndWriteGroup()
{
    if (!m_writeGroup)
        return;
    // The database object may have gone first (its tasks went with it).
    if (GetKovaPlusDB() != &m_writeGroup->Database())
        m_writeGroup->Abandon();
    m_writeGroup.reset();
}

void CInqDBHandler::GetDefaultPlacement() {}

LRESULT CInqDBHandler::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DATA_BLOCK) {
        CKovaPlusDB* db = GetKovaPlusDB();
        if (!m_writeGroup && db)
            m_writeGroup = std::make_unique<LdbWriteGroup>(*db, std::initializer_list<int16_t>{-1});
        const LRESULT r = OnDataBlock(wParam, lParam);
        if (m_writeGroup)
            m_writeGroup->MessageDone();
        kz::Msg next{};
        if (!kz::PeekPostedMessage(GetSafeHwnd(), WM_DATA_BLOCK, WM_DATA_BLOCK, &next))
            EndWriteGroup();
        return r;
    }
    return CMDIChildView::WindowProc(message, wParam, lParam);
}

LRESULT CInqDBHandler::OnDataBlock(WPARAM wParam, LPARAM lParam)
{
    const int market = int(wParam & 0xFF);
    CUtilBlocks::ConsumeDataBlock(wParam, lParam, [this, market](const unsigned char* message, size_t length) {
        if (length < size_t(hostmsg::kHeaderSize))
            return;
        switch (hostmsg::GetTransactionCode(message)) {
        case kBestPriceCM:
        case kBestPriceZORA:
            StoreBestPrices(message, length, market);
            break;
        case kDepthCM:
        case kDepthZORA:
            StoreDepth(message, length, market);
            break;
        case kAuctionStatus:
            StoreAuctionStatus(message, length);
            break;
        default:
            break;
        }
    });
    return 0;
}

void CInqDBHandler::FillFromBestPriceRecord(ldb_market_info* out, const unsigned char* r, int market)
{
    std::memset(out, 0, sizeof(*out));
    const bool cm = market == 0;
    hostmsg::ByteReader f(r, cm ? kRecordSizeCM : kRecordSizeZORA);
    out->token = f.I32(0);
    out->book_type = f.I16(4);
    out->traded_qty = cm ? f.I64(8) : f.I32(8);
    const size_t s = cm ? 0 : 4; // the lending market's traded quantity is four bytes shorter
    out->last_traded_price = f.I32(16 - s);
    out->net_change_ind = static_cast<char>(f.U8(20 - s));
    out->net_price_change = f.I32(22 - s);
    out->avg_traded_price = f.I32(34 - s);
    out->auction_no = f.I16(38 - s);
    out->auction_status = static_cast<char>(f.U16(40 - s));
    out->auction_initiator = static_cast<char>(f.U16(42 - s));
    for (int i = 0; i < 4; ++i)
        out->auction_figures[i] = f.I32(44 - s + 4 * size_t(i));
    const size_t tail = cm ? 220 : 176;
    out->total_buy_flag = f.I16(tail);
    out->total_sell_flag = f.I16(tail + 2);
    if (cm) {
        out->total_buy_qty = f.I64(224);
        out->total_sell_qty = f.I64(232);
    }
    const size_t hl = cm ? 250 : 206;
    out->high_price = f.I32(hl);
    out->low_price = f.I32(hl + 4);
}

int CInqDBHandler::StoreBestPrices(const unsigned char* message, size_t length, int market)
{
    CKovaPlusDB* db = GetKovaPlusDB();
    if (!db || !message || length < kRecordsOffset || (market != 0 && market != 1))
        return 0;
    const size_t recordSize = market == 0 ? kRecordSizeCM : kRecordSizeZORA;
    const i16 declared = hostmsg::ByteReader(message, length).I16(kCountOffset);
    const size_t whole = (length - kRecordsOffset) / recordSize;
    const size_t count = std::min<size_t>(declared > 0 ? size_t(declared) : 0, whole);
    if (count == 0)
        return 0;
    const u32 now = HostNow();
    int stored = 0;
    db->BeginTransaction(kCommonDb);
    if (db->LDBRecLock(kMarketRecords, "w", kCommonDb) == 0) {
        for (size_t i = 0; i < count; ++i) {
            ldb_market_info info;
            FillFromBestPriceRecord(&info, message + kRecordsOffset + i * recordSize, market);
            info.update_time = now;
            if (db->UpdateMktInfo(KeyOf(info), &info, int32_t(0)) != 0)
                break;
            ++stored;
        }
        db->LDBRecFree(kMarketRecords, kCommonDb);
    }
    db->EndTransaction(kCommonDb);
    return stored;
}

int CInqDBHandler::StoreDepth(const unsigned char* message, size_t length, int market)
{
    CKovaPlusDB* db = GetKovaPlusDB();
    // The fields read end with the high and low prices (CM 468..475, ZORA 424..431).
    const size_t needed = market == 0 ? 476 : 432;
    if (!db || !message || length < needed || (market != 0 && market != 1))
        return 0;
    const bool cm = market == 0;
    hostmsg::ByteReader f(message, length);
    ldb_market_info info;
    std::memset(&info, 0, sizeof(info));
    info.token = f.I32(38);
    info.book_type = f.I16(42);
    info.traded_qty = cm ? f.I64(46) : f.I32(46);
    const size_t s = cm ? 0 : 4;
    info.last_traded_price = f.I32(54 - s);
    info.net_change_ind = static_cast<char>(f.U8(58 - s));
    info.net_price_change = f.I32(60 - s);
    info.avg_traded_price = f.I32(72 - s);
    const size_t flags = cm ? 438 : 394;
    info.total_buy_flag = f.I16(flags);
    info.total_sell_flag = f.I16(flags + 2);
    if (cm) {
        info.total_buy_qty = f.I64(442);
        info.total_sell_qty = f.I64(450);
    }
    const size_t hl = cm ? 468 : 424;
    info.high_price = f.I32(hl);
    info.low_price = f.I32(hl + 4);
    info.update_time = HostNow();
    return db->UpdateMktInfoOnMBOUpdt(KeyOf(info), &info) == 0 ? 1 : 0;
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
    key.book_type = kAuctionBook;
    key.auction_word = hostmsg::ByteReader(message, length).I16(50);
    return db->UpdateMktInfoAuctionStatus(key, message, length) == 0 ? 1 : 0;
}

void RegisterInqDBHandlerView()
{
    RegisterViewClass(CInqDBHandler::kWindowType, "CInqDBHandler",
                      [] { return static_cast<CMDIChildView*>(new CInqDBHandler); });
}
