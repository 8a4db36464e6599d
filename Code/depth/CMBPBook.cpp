// The market-by-price window's book: what it takes from replies and broadcasts.
#include "depth/CMBP.h"
#include "core/HostTextRefusals.h"

#include "depth/DepthFormats.h"
#include "depth/DepthSwap.h"
#include "controls/CGridCtrl.h"
#include "core/ByteReader.h"
#include "core/UtilTime.h"
#include "hostcomm/HostMessage.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/ldb_records.h"
#include "platform/KzAppLog.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindowMessages.h"
#include "session/CUtilBlocks.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace depth;

namespace {

// A figure the window has already converted to processor order.
template <typename T>
T Native(const uint8_t* at)
{
    // The bytes are copied with memcpy rather than read through a cast, so a field at any offset
    // in the message is read whatever its alignment; no byte order is changed here.
    T v{};
    std::memcpy(&v, at, sizeof v);
    return v;
}

// Copies a fixed-size text field into a char array that is always NUL-terminated. The array is
// zeroed first, then at most N-1 bytes are copied, stopping at the source's first NUL within
// fromSize. Example: N = 4 and "ABCDEF" with fromSize 6 gives "ABC".
template <std::size_t N>
void Keep(char (&to)[N], const char* from, std::size_t fromSize)
{
    std::memset(to, 0, N);
    std::memcpy(to, from, std::min(N - 1, strnlen(from, fromSize)));
}

// The status the security master keeps for a book type: regular (book types 1 to 4 in the
// capital market, 1 and 3 in the lending market), odd lot, retail debt, auction; -1 none.
int StatusSlot(int market, int bookType)
{
    // Worked cases: market 0 with book type 2 gives slot 0, book type 6 gives slot 2, and book
    // type 9 gives -1. Any other market gives slot 0 only for book types 1 and 3.
    if (market == 0) {
        if (bookType >= 1 && bookType <= 4)
            return 0;
        if (bookType >= 5 && bookType <= 7)
            return bookType - 4;
        return -1;
    }
    return bookType == 1 || bookType == 3 ? 0 : -1;
}

} // namespace

// The highlight timer is started before anything else, and the route filter is published before
// the block is read. The result stays 0 when the lambda passes a message over.
LRESULT CMBP::OnDataBlock(WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    StartHighlightTimer();
    // A window made without a security is told what to leave out by its first message.
    if (!m_RouteFilter.IsFor(GetSafeHwnd()))
        PublishRouteFilter();
    CUtilBlocks::ConsumeDataBlock(wParam, lParam, [&](const unsigned char* data, std::size_t size) {
        // The low byte of wParam names the market. Other bits carry flags such as kFromDatabase.
        const int market = int(wParam & 0xFF);
        // Every depth broadcast of both markets reaches the window: those of other securities are
        // most of a busy feed and are passed over unread.
        if (PassesOver(market, data, size)) {
            // The market is recorded even for a message that is skipped.
            m_nMsgMarket = market;
            return;
        }
        // The window's own copy, of the size that arrived: converted here once, never past its end.
        std::vector<uint8_t> copy(data, data + size);
        // ApplyMessage converts byte order in place, so it is given the copy and never the block's
        // own bytes. kFromDatabase marks a reply that was built locally.
        result = ApplyMessage(market, copy.data(), copy.size(), (wParam & kFromDatabase) != 0);
    });
    return result;
}

// Returns true only when the message is surely a whole depth broadcast for another token or book
// type. Any doubt returns false, so that ApplyMessage sees the message: another market, a null or
// short message, an error code, another code, or a body shorter than its layout. The fields are
// read before any swap.
bool CMBP::PassesOver(int market, const uint8_t* message, std::size_t length) const
{
    if ((market != 0 && market != 1) || !message || length < std::size_t(hostmsg::kHeaderSize))
        return false;
    // Errors, short messages and every other code take the whole path (a message box, a log line).
    if (hostmsg::GetErrorCode(message) != 0 || !IsDepthBroadcast(hostmsg::GetTransactionCode(message)))
        return false;
    const MBPLayout& l = BroadcastLayout(market);
    // This check keeps the token and book type offsets inside what arrived.
    if (length < l.size)
        return false;
    hostmsg::ByteReader in(message, length);
    return in.U32(l.token) != m_nToken || in.I16(l.bookType) != m_nBookType;
}

// Dispatches on transaction code, and returns 1 only when something was applied. A code that no
// branch takes, or a market other than 0 or 1, leaves applied at 1. In that case the rows are
// reselected and 1 is returned.
int CMBP::ApplyMessage(int market, uint8_t* message, std::size_t length, bool fromDatabase)
{
    if (!message || length < std::size_t(hostmsg::kHeaderSize))
        return 0;
    if (hostmsg::GetErrorCode(message) != 0) {
        // The host's text, cut after its last full stop; only what arrived is read.
        const std::string said = hosttext::ReplyText(message, length, kErrorTextAt, kErrorTextSize,
                                                     "market by price reply error text");
        QByteArray text(said.data(), qsizetype(said.size()));
        // Example: "Order rejected. Try later" shows as "Order rejected.". A text with no full
        // stop is shown whole.
        const qsizetype stop = text.lastIndexOf('.');
        if (stop >= 0)
            text.truncate(stop + 1);
        kz::MessageBox(QString::fromLatin1(text), QStringLiteral("KOVAZORA"), MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    m_nMsgMarket = market;
    const int16_t code = hostmsg::GetTransactionCode(message);
    int applied = 1;
    if (market == 0 || market == 1) {
        if (code == TC_MBP_INQUIRY_RESPONSE) {
            applied = UpdateMBPMessage(market, message, length, true, fromDatabase);
        } else if (IsDepthBroadcast(code)) {
            applied = UpdateMBPMessage(market, message, length, false, false);
        } else if (IsBestPrice(code)) {
            // Best-price records are swapped before anything reads them, and a negative result
            // drops the message. Batch redraw is turned off again even when UpdateBestPrices
            // applies nothing.
            if (SwapMBPRecords(market, message, length) < 0)
                return 0;
            SetBatchRedrawAll(true);
            applied = UpdateBestPrices(market, message, length);
            SetBatchRedrawAll(false);
        } else if (code == (market == 0 ? kTradingStatusCM : kTradingStatusZORA)) {
            applied = UpdateTradingStatus(market, message, length);
        } else if (code == (market == 0 ? kSecurityOpenCM : kSecurityOpenZORA)) {
            applied = MarkSecurityOpen(market, message, length);
        }
    }
    if (!applied)
        return 0;
    // Each side grid's current row is set again after its cells have been rewritten. A side with
    // no current row (-1) is left alone.
    ReselectCurrentRows();
    return 1;
}

void CMBP::ReselectCurrentRows()
{
    for (CGridCtrl* g : {m_pSellGrid, m_pBuyGrid})
        if (const int row = g->GetCurrentRow(); row >= 0)
            g->SetCurrentRow(row, 1);
}

// Covers every id from ContractGrid to PriceGrid inclusive. The grids' ids must therefore be
// contiguous in that range.
void CMBP::SetBatchRedrawAll(bool on)
{
    for (int id = ContractGrid; id <= PriceGrid; ++id)
        Grid(id)->SetBatchRedraw(on ? 1 : 0, 200);
}

// A one-entry cache keyed by token. A different token clears the cache and queries the database. A
// missing database gives -1. Only a result of 0 marks the entry valid, so a failed lookup is
// repeated on the next call and returns null.
const ldb_security_info* CMBP::Master(u32 token)
{
    if (!m_Master.valid || m_Master.token != token) {
        // The whole cache is cleared first, so the instrument id and contract fields kept for the
        // previous token are dropped as well.
        ForgetMaster();
        CKovaPlusDB* db = GetKovaPlusDB();
        m_Master.token = token;
        m_Master.result = db ? db->GetSecurityData(int32_t(token), &m_Master.security) : int16_t(-1);
        // Only a record that was there is kept: a missing one is asked for again.
        m_Master.valid = m_Master.result == 0;
    }
    return m_Master.result == 0 ? &m_Master.security : nullptr;
}

void CMBP::ForgetMaster() { m_Master = MasterCache{}; }

// Writes the new status into the cached record. A later TakeSecurity for the same token then reads
// it there instead of the database's older value.
void CMBP::KeepMasterStatus(int market, int16_t status)
{
    const int slot = StatusSlot(market, m_Security.nBookType);
    if (m_Master.valid && slot >= 0)
        m_Master.security.market[slot].status = status;
}

void CMBP::ResetSecurityInfo()
{
    m_Security = MBP_SECURITY_INFO{};
    for (MBP_ROW& r : m_DisplayRows)
        r = MBP_ROW{};
}

void CMBP::SetStatusLetter(int16_t status)
{
    // Status 1 to 4 maps to P, O, S, E; for example, 2 gives 'O'. Any other status leaves the
    // previous letter in place.
    static const char letters[] = {'P', 'O', 'S', 'E'};
    if (status >= 1 && status <= 4)
        m_cTradingStatus = letters[status - 1];
}

bool CMBP::TakeSecurity(int market, const uint8_t* base, bool fillShownRow, bool broadcast, bool record,
                        bool hostOrderLevels)
{
    // A record layout takes precedence over a broadcast layout, and a reply layout is the
    // fallback.
    const MBPLayout& l = record ? RecordLayout(market) : broadcast ? BroadcastLayout(market) : ReplyLayout(market);
    // The reset comes before the lookup. When the security is missing, the method returns false
    // with the security info and display rows already blank.
    ResetSecurityInfo();
    const ldb_security_info* master = Master(Native<uint32_t>(base + l.token));
    if (!master)
        return false;
    const ldb_security_info& s = *master;
    Keep(m_Security.szInstrument, s.instrument_name, sizeof s.instrument_name);
    Keep(m_Security.szSymbol, s.symbol, sizeof s.symbol);
    Keep(m_Security.szSeries, s.series, sizeof s.series);
    Keep(m_Security.szOptionType, s.option_type, sizeof s.option_type);
    m_Security.lExpiryDate = s.expiry_date;
    m_Security.lStrikePrice = s.strike_price;
    // m_ShownRow is the contract row that ComputeCarryingCost uses as its key and as its lookup
    // fields.
    if (fillShownRow) {
        Keep(m_ShownRow.instrument, s.instrument_name, sizeof s.instrument_name);
        Keep(m_ShownRow.symbol, s.symbol, sizeof s.symbol);
        char date[16] = {};
        // An expiry of -1, or one that cannot be formatted, leaves the settlement date empty.
        if (s.expiry_date != -1 && UtilTime::FormatHostDate(uint32_t(s.expiry_date), date))
            Keep(m_ShownRow.settlementDate, date, sizeof date);
        else
            std::memset(m_ShownRow.settlementDate, 0, sizeof m_ShownRow.settlementDate);
        if (market == 1)
            Keep(m_ShownRow.series, s.series, sizeof s.series);
    }
    const int16_t bookType = Native<int16_t>(base + l.bookType);
    m_Security.nBookType = bookType;
    const int slot = StatusSlot(market, bookType);
    // A book with no slot gets status 0. SetStatusLetter then keeps the letter from before.
    m_Security.nTradingStatus = slot >= 0 ? s.market[slot].status : 0;
    SetStatusLetter(m_Security.nTradingStatus);

    // A 4-byte traded quantity is sign-extended into the 64-bit field.
    m_Security.llTotalTradedQty = l.tradedQtyWidth == 8 ? Native<int64_t>(base + l.tradedQty)
                                                        : int64_t(Native<int32_t>(base + l.tradedQty));
    m_Security.lLastTradePrice = Native<int32_t>(base + l.lastTradePrice);
    m_Security.cNetChangeIndicator = char(base[l.netChange]);
    m_Security.lPercentChange = Native<int32_t>(base + l.percentChange);
    m_Security.lAvgTradePrice = Native<int32_t>(base + l.avgTradePrice);
    m_Security.nTotalBuyFlag = Native<int16_t>(base + l.totalBuyFlag);
    m_Security.nTotalSellFlag = Native<int16_t>(base + l.totalSellFlag);
    if (market == 0) {
        m_Security.llTotalBuyQty = Native<int64_t>(base + l.totalBuyQty);
        m_Security.llTotalSellQty = Native<int64_t>(base + l.totalSellQty);
    } else {
        // Doubles are truncated; a value no 64-bit integer holds counts as 0.
        auto whole = [](double v) { return v > -9.2e18 && v < 9.2e18 ? int64_t(v) : int64_t(0); };
        m_Security.llTotalBuyQty = whole(Native<double>(base + l.totalBuyQty));
        m_Security.llTotalSellQty = whole(Native<double>(base + l.totalSellQty));
    }
    m_Security.lHighPrice = Native<int32_t>(base + l.highPrice);
    m_Security.lLowPrice = Native<int32_t>(base + l.lowPrice);

    // The levels are still in host order: each field is converted as it is copied.
    const LevelLayout& lv = LevelOf(market);
    // The reader is bounded to the ten levels that start at priceBook.
    hostmsg::ByteReader in(base + l.priceBook, std::size_t(kLevels) * l.levelSize);
    // The first five levels are the buy side and the next five are the sell side. Example: i = 7
    // fills sell row 2. nSide is set to 1 for buy and 2 for sell.
    for (int i = 0; i < kLevels; ++i) {
        const std::size_t at = std::size_t(i) * l.levelSize;
        MBP_LEVEL level;
        if (hostOrderLevels) {
            level.llQuantity = lv.quantityWidth == 8 ? in.I64(at) : int64_t(in.I32(at));
            level.lPrice = in.I32(at + lv.price);
            level.nOrders = in.I16(at + lv.orders);
            level.nMarker = in.I16(at + lv.marker);
        } else {
            const uint8_t* p = base + l.priceBook + at;
            level.llQuantity = lv.quantityWidth == 8 ? Native<int64_t>(p) : int64_t(Native<int32_t>(p));
            level.lPrice = Native<int32_t>(p + lv.price);
            level.nOrders = Native<int16_t>(p + lv.orders);
            level.nMarker = Native<int16_t>(p + lv.marker);
        }
        level.nSide = i < 5 ? 1 : 2;
        (i < 5 ? m_ReceivedRows[i].buy : m_ReceivedRows[i - 5].sell) = level;
    }
    // The received rows are copied into the rows that ShowAll and ShowBookLevel read.
    for (int i = 0; i < 5; ++i)
        m_DisplayRows[i] = m_ReceivedRows[i];
    return true;
}

// Only a reply can be from the database. Every other message is swapped in place, and
// SwapMBPMessage rejects one that is shorter than its layout. The token and book type are compared
// only after the swap, so both are read in processor order.
int CMBP::UpdateMBPMessage(int market, uint8_t* message, std::size_t length, bool reply, bool fromDatabase)
{
    const MBPLayout& l = reply ? ReplyLayout(market) : BroadcastLayout(market);
    fromDatabase = fromDatabase && reply;
    if (fromDatabase) {
        // Built from the local database, already in processor order.
        m_bSwapReply = 1;
        if (length < l.size)
            return 0;
    } else if (!SwapMBPMessage(market, message, length)) {
        kz::WriteAppLog(QStringLiteral("Market by price: a %1 of %2 bytes is shorter than its layout and was dropped")
                            .arg(hostmsg::GetTransactionCode(message))
                            .arg(length));
        return 0;
    }
    // A message for another token or book type returns 0 and is not shown.
    if (Native<uint32_t>(message + l.token) != m_nToken || Native<int16_t>(message + l.bookType) != m_nBookType)
        return 0;
    // Levels from the database are already in processor order; only host messages have their
    // levels converted as they are copied.
    if (!TakeSecurity(market, message, true, !reply, false, !fromDatabase))
        return 0;
    // For market 1, a reply's last trade price becomes the reference price that CarryingCost
    // divides by.
    if (reply && market == 1)
        m_lCarryRefPrice = m_Security.lLastTradePrice;
    ShowAll(market);
    return 1;
}

int CMBP::UpdateBestPrices(int market, uint8_t* message, std::size_t length)
{
    // Only records that arrived whole are read, and never more than two.
    const int records = std::min(WholeRecords(market, message, length), 2);
    if (records == 0)
        return 0;
    const MBPLayout& l = RecordLayout(market);
    auto at = [&](int i) { return message + kRecordsAt + std::size_t(i) * l.size; };
    auto matches = [&](int i) {
        return Native<uint32_t>(at(i) + l.token) == m_nToken && Native<int16_t>(at(i) + l.bookType) == m_nBookType;
    };
    if (!matches(0) && !(records >= 2 && matches(1)))
        return 0;
    // Only the window's own book: a record of another book of the same security (its odd lot,
    // its retail debt) carries that book's prices, which would stand under this book's name.
    for (int i = 0; i < records; ++i) {
        if (!matches(i))
            continue;
        // fillShownRow is false here, so the contract row keeps what the last depth message set.
        // When both records match, the second one's figures are the ones that remain.
        if (!TakeSecurity(market, at(i), false, false, true))
            return 0;
        if (market == 1)
            m_lCarryRefPrice = m_Security.lLastTradePrice;
    }
    ShowAll(market);
    return 1;
}

// Rows are blanked below the count of non-empty levels on each side. Example: three buy levels
// blank buy rows 3 and 4 in columns 0 to 2. This assumes the filled levels sit at the top of each
// side.
void CMBP::ShowAll(int market)
{
    ShowSecurityHeader(market);
    int buys = 0, sells = 0;
    for (const MBP_ROW& r : m_DisplayRows) {
        buys += r.buy.IsEmpty() ? 0 : 1;
        sells += r.sell.IsEmpty() ? 0 : 1;
    }
    for (int r = buys; r < 5; ++r)
        for (int c = 0; c < 3; ++c)
            m_pBuyGrid->SetCellText(r, c, QString(), 1);
    for (int r = sells; r < 5; ++r)
        for (int c = 0; c < 3; ++c)
            m_pSellGrid->SetCellText(r, c, QString(), 1);
    for (int i = 0; i < kLevels; ++i)
        ShowBookLevel(market, i);
    ShowTotals(market);
}

int CMBP::UpdateTradingStatus(int market, const uint8_t* message, std::size_t length)
{
    // A capital-market message of the older 254-byte layout is widened into a buffer of its own
    // (never in place: the block ends at its 254th byte).
    uint8_t widened[256] = {};
    // The widened copy keeps bytes 0 to 85, has two zero bytes at 86 and 87, and moves bytes 86 to
    // 253 up to 88 through 255. Only fields past byte 86 shift, so the token at 38 is read
    // unchanged.
    if (market == 0 && hostmsg::GetMessageLength(message) == 254) {
        if (length < 254)
            return 0;
        std::memcpy(widened, message, 86);
        std::memcpy(widened + 88, message + 86, 254 - 86);
        message = widened;
        length = sizeof widened;
    }
    hostmsg::ByteReader in(message, length);
    // A message too short for the token fails through Ok().
    if (in.U32(38) != m_nToken || !in.Ok())
        return 0;
    const int book = m_Security.nBookType;
    std::size_t at = 0;
    if (market == 0)
        at = book >= 1 && book <= 4 ? 92 : book == 5 ? 96 : book == 6 ? 100 : book == 7 ? 104 : 0;
    else
        at = book == 1 || book == 3 ? 90 : 0;
    int16_t status = m_Security.nTradingStatus;
    // In market 0 a book with no field keeps its status. In market 1 it drops to 0.
    if (at) {
        status = in.I16(at);
        if (!in.Ok())
            return 0;
    } else if (market == 1) {
        status = 0;
    }
    // Only a change updates the cache, highlights the status cell and changes the letter. The
    // header is shown either way.
    if (status != m_Security.nTradingStatus) {
        m_Security.nTradingStatus = status;
        KeepMasterStatus(market, status);
        m_pPriceGrid->SetCellHighlightBk(0, 0, 3);
        m_pPriceGrid->SetCellHighlightText(0, 0, 3);
        SetStatusLetter(status);
    }
    ShowSecurityHeader(market);
    return 1;
}

int CMBP::MarkSecurityOpen(int market, const uint8_t* message, std::size_t length)
{
    hostmsg::ByteReader in(message, length);
    // The token is read at offset 50 in this message.
    if (in.U32(50) != m_nToken || !in.Ok())
        return 0;
    // Only a regular book, slot 0, is marked open. Status 2 and the letter 'O' match
    // SetStatusLetter. Any other book keeps its status but still returns 1 and redraws the header.
    if (StatusSlot(market, m_Security.nBookType) == 0) {
        m_Security.nTradingStatus = 2;
        KeepMasterStatus(market, 2);
        m_cTradingStatus = 'O';
        m_pPriceGrid->SetCellHighlightBk(0, 0, 3);
        m_pPriceGrid->SetCellHighlightText(0, 0, 3);
    }
    ShowSecurityHeader(market);
    return 1;
}
