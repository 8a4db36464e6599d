/*
 * Decodes host broadcasts on the market-watch thread and hands the results to the market watch
 * windows. Token registrations fill m_mapTokenData and per-pane counts in m_mapTokenWatches.
 * Open-addressed indexes point into m_mapTokenData: m_TokenIndex for market types 1 to
 * kIndexedTypes, m_OtherIndex for the rest. Each data block goes through Decode into the reused
 * m_Content, which keeps only records of registered tokens, then through PostToMarketWatches. That
 * either merges the records into each window's CMwCoalescer and posts a wake-up, or packs the
 * content and posts each window its own copy.
 */
#include "marketwatch/CMktWatchThrdHndlr.h"

#include "marketwatch/CMwCoalescer.h"
#include "marketwatch/CMwPriceRules.h"
#include "core/ByteReader.h"
#include "hostcomm/HostMessage.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/LdbSecurityChanges.h"
#include "localdb/ldb_records_marketdata.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CThreadWnd.h"
#include "session/CUtilBlocks.h"
#include "settings/UtilLog.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <iterator>

using namespace mw;

namespace {

// The body starts with a 2-byte record count, and the records follow it.
constexpr std::size_t kCountAt = hostmsg::kOffBody;
constexpr std::size_t kRecordsAt = kCountAt + 2;
// Record sizes for market 0 and market 1. Each watch record is a 4-byte token and three quote
// blocks of 34 or 26 bytes: 4 + 3 × 34 = 106 and 4 + 3 × 26 = 82.
constexpr std::size_t kWatchRecordCM = 106;
constexpr std::size_t kWatchRecordZORA = 82;
constexpr std::size_t kBestRecordCM = 258;
constexpr std::size_t kBestRecordZORA = 214;
// An open-interest record is a 32-bit token and a 32-bit value.
constexpr std::size_t kOpenInterestRecord = 8;
// A snapshot reply is read up to the last traded price at offset 64, so 68 bytes are needed.
constexpr std::size_t kSnapshotLength = 68;

// Offsets of the fields of a best-price record that the market watch reads.
struct BestLayout {
    std::size_t traded, ltp, buyQty, buyPrice, sellQty, sellPrice, indicator, close, high, low;
    // wide marks 64-bit quantities; otherwise quantities are unsigned 32-bit and widened.
    bool wide;
};
// Market 0 records use the wide layout and market 1 records the narrow one.
constexpr BestLayout kBestCM{8, 16, 60, 68, 140, 148, 240, 242, 250, 254, true};
constexpr BestLayout kBestZORA{8, 12, 56, 60, 116, 120, 196, 198, 206, 210, false};

} // namespace

LRESULT CMktWatchThrdHndlr::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DATA_BLOCK: return OnDataBlock(wParam, lParam);
    case WM_MW_TOKEN_CHANGE: return OnTokenChange(wParam, lParam);
    case WM_MW_TOKEN_REMOVE: return OnTokenRemove(wParam, lParam);
    default: return KzWindow::WindowProc(message, wParam, lParam);
    }
}

LRESULT CMktWatchThrdHndlr::OnDataBlock(WPARAM wParam, LPARAM lParam)
{
    // The whole block: the routing's high word is the message length on the wire, which a
    // block of a repost from the user-interface helper does not carry.
    HGLOBAL block = reinterpret_cast<HGLOBAL>(lParam);
    if (!block)
        return 1;
    void* data = nullptr;
    if (CUtilBlocks::LockBlock(block, &data) && data) {
        const std::size_t size = kz::GlobalSize(block);
        // Bits 16 to 31 hold the posted length and the low byte holds the market. Example: wParam
        // 0x00C80001 on a 256-byte block handles 200 bytes of market 1. A posted length of 0, or
        // one not below the block size, uses the whole block.
        const std::size_t posted = static_cast<std::size_t>((wParam >> 16) & 0xFFFF);
        HandleMessage(int(wParam & 0xFF), static_cast<const unsigned char*>(data),
                      posted && posted < size ? posted : size);
    }
    // The block is freed whether or not it could be locked, and the answer is always 1.
    CUtilBlocks::FreeBlock(block);
    return 1;
}

LRESULT CMktWatchThrdHndlr::OnTokenChange(WPARAM, LPARAM lParam)
{
    CUtilBlocks::ConsumeDataBlock(0, lParam, [this](const unsigned char* data, std::size_t size) {
        // Blocks shorter than a registration are dropped. The copy gives an aligned local to read
        // the packed fields from.
        if (size < sizeof(MWTOKENREG))
            return;
        MWTOKENREG reg;
        std::memcpy(&reg, data, sizeof reg);
        Register(reg);
    });
    return 1;
}

LRESULT CMktWatchThrdHndlr::OnTokenRemove(WPARAM wParam, LPARAM lParam)
{
    // wParam carries the token and lParam the pane.
    Drop(static_cast<i32>(wParam), static_cast<i32>(lParam));
    return 0;
}

int CMktWatchThrdHndlr::HandleMessage(int market, const unsigned char* message, std::size_t received)
{
    // A message that Decode refuses, or keeps nothing of, is not posted.
    if (!Decode(market, message, received, m_Content))
        return 0;
    return PostToMarketWatches(m_Content);
}

bool CMktWatchThrdHndlr::Refuse(const QString& reason)
{
    // Always returns false, so a decoder can return its result directly. m_logDrop, when set,
    // takes the place of the application log.
    ++m_nDropped;
    m_strLastDrop = reason;
    if (m_logDrop)
        m_logDrop(reason);
    else
        UtilLog::WriteAppLog(reason);
    return false;
}

bool CMktWatchThrdHndlr::Decode(int market, const unsigned char* message, std::size_t received,
                                CMwUpdateBlock::Content& out)
{
    if (!message || received < std::size_t(hostmsg::kHeaderSize))
        return Refuse(QStringLiteral("Market watch: a message of %1 bytes has no whole header").arg(received));
    const i16 code = hostmsg::GetTransactionCode(message);
    // Read as unsigned 16 bits, so a length above 32767 is not taken as negative.
    const int declared = static_cast<u16>(hostmsg::GetMessageLength(message));
    // The message is as long as its header says, and never longer than what arrived.
    if (declared > int(received))
        return Refuse(QStringLiteral("Market watch: message %1 cut short (%2 of %3 bytes)").arg(code).arg(received).arg(declared));
    // A declared length shorter than a header (such as 0) means the whole received block is used.
    // Example: a declared 120 on 200 received bytes decodes 120 bytes; a declared 300 is refused.
    const std::size_t length = declared >= hostmsg::kHeaderSize ? std::size_t(declared) : received;
    m_nMarket = market;
    // Emptied, not made anew: the handler's own content keeps its room between messages.
    out.results.clear();
    out.watch.clear();
    out.best.clear();
    out.snapshots.clear();
    out.code = code;
    out.market = static_cast<i16>(market);
    // Watch updates, best prices and depth are decoded only for markets 0 and 1, while snapshots
    // and open interest are decoded for any market. Other codes yield nothing and leave no log
    // entry.
    switch (code) {
    case TC_BCAST_MW_UPDATE:
    case TC_BCAST_MW_UPDATE_2:
        if (market == 0)
            return DecodeWatchUpdate(message, length, kWatchRecordCM, true, out);
        if (market == 1)
            return DecodeWatchUpdate(message, length, kWatchRecordZORA, false, out);
        return false;
    case TC_BCAST_ONLY_MBP:
    case TC_BCAST_ONLY_MBP_2:
        if (market != 0 && market != 1)
            return false;
        return DecodeBestPrice(message, length, market == 0, out);
    case TC_BCAST_MBO_MBP_UPDATE:
    case TC_BCAST_MBO_MBP_UPDATE_2:
        if (market != 0 && market != 1)
            return false;
        return DecodeDepth(message, length, out);
    case TC_MW_SNAPSHOT_RESPONSE: return DecodeSnapshot(message, length, out);
    case kOpenInterest: return DecodeOpenInterest(message, length, out);
    default: return false;
    }
}

bool CMktWatchThrdHndlr::DecodeWatchUpdate(const unsigned char* m, std::size_t length, std::size_t recordSize,
                                           bool wide, CMwUpdateBlock::Content& out)
{
    hostmsg::ByteReader in(m, length);
    if (!in.Has(kCountAt, 2))
        return Refuse(QStringLiteral("Market watch: update %1 without a record count").arg(out.code));
    const int count = in.I16(kCountAt);
    // length - min(length, kRecordsAt) cannot wrap. Example: market 0 with 300 bytes after the
    // count allows 300 / 106 = 2 records, so a count of 3 is refused.
    if (count < 0 || std::size_t(count) > (length - std::min(length, kRecordsAt)) / recordSize)
        return Refuse(QStringLiteral("Market watch: update %1 claims %2 records in %3 bytes").arg(out.code).arg(count).arg(length));
    const std::size_t sub = wide ? 34 : 26;
    for (int i = 0; i < count; ++i) {
        const std::size_t r = kRecordsAt + std::size_t(i) * recordSize;
        MWWATCHRECORD rec;
        rec.token = in.I32(r);
        // The record's market types are 1 to 3, all in the token's one slot.
        static_assert(kIndexedTypes >= 3);
        // Looked up once per record; nothing below inserts into the index, so the slot does not
        // move while it is held.
        TokenSlot* slot = FindTokenSlot(rec.token);
        bool matched = false;
        for (int k = 0; k < 3; ++k) {
            const std::size_t s = r + 4 + std::size_t(k) * sub;
            MWQUOTE& q = rec.quote[k];
            // All three quotes are decoded even for market types nobody registered, so a kept
            // record carries the full set.
            q.indicator = in.U8(s);
            if (wide) {
                q.buyVolume = in.I64(s + 2);
                q.buyPrice = in.I32(s + 10);
                q.sellVolume = in.I64(s + 14);
                q.sellPrice = in.I32(s + 22);
                q.lastTradedPrice = in.I32(s + 26);
            } else {
                q.buyVolume = in.U32(s + 2);
                q.buyPrice = in.I32(s + 6);
                q.sellVolume = in.U32(s + 10);
                q.sellPrice = in.I32(s + 14);
                q.lastTradedPrice = in.I32(s + 18);
            }
            // A result is made only for a market type with a registered entry and a readable
            // security.
            if (!slot || !slot->entry[k])
                continue;
            CMWThrdHndResult result;
            result.token = rec.token;
            result.marketType = k + 1;
            if (FillSecurityState(result, *slot)) {
                out.results.push_back(result);
                matched = true;
            }
        }
        // The record is kept only when at least one of its market types gave a result.
        if (matched)
            out.watch.push_back(rec);
    }
    // False when any read went past the end or nothing matched; the content is then not posted.
    return in.Ok() && !out.results.empty();
}

bool CMktWatchThrdHndlr::DecodeBestPrice(const unsigned char* m, std::size_t length, bool cm,
                                         CMwUpdateBlock::Content& out)
{
    const std::size_t recordSize = cm ? kBestRecordCM : kBestRecordZORA;
    const BestLayout& f = cm ? kBestCM : kBestZORA;
    hostmsg::ByteReader in(m, length);
    if (!in.Has(kCountAt, 2))
        return Refuse(QStringLiteral("Market watch: best prices %1 without a record count").arg(out.code));
    const int count = in.I16(kCountAt);
    if (count < 0 || std::size_t(count) > (length - std::min(length, kRecordsAt)) / recordSize)
        return Refuse(QStringLiteral("Market watch: best prices %1 claim %2 records in %3 bytes").arg(out.code).arg(count).arg(length));
    for (int i = 0; i < count; ++i) {
        const std::size_t r = kRecordsAt + std::size_t(i) * recordSize;
        MWBESTPRICE b;
        b.token = in.I32(r);
        b.bookType = in.I16(r + 4);
        // Narrow quantities are read unsigned and widened to 64 bits.
        b.tradedQuantity = f.wide ? in.I64(r + f.traded) : i64(in.U32(r + f.traded));
        b.lastTradedPrice = in.I32(r + f.ltp);
        b.bestBuyQuantity = f.wide ? in.I64(r + f.buyQty) : i64(in.U32(r + f.buyQty));
        b.bestBuyPrice = in.I32(r + f.buyPrice);
        b.bestSellQuantity = f.wide ? in.I64(r + f.sellQty) : i64(in.U32(r + f.sellQty));
        b.bestSellPrice = in.I32(r + f.sellPrice);
        b.indicator = in.U8(r + f.indicator);
        b.closePrice = in.I32(r + f.close);
        b.highPrice = in.I32(r + f.high);
        b.lowPrice = in.I32(r + f.low);
        // The book type decides the market type. A book with no market type (0 or less), or a
        // token not registered for that type, is skipped.
        const int type = CMwPriceRules::MarketTypeOfBestPriceBook(b.bookType);
        if (type <= 0 || !FindTokenEntry(b.token, type))
            continue;
        CMWThrdHndResult result;
        result.token = b.token;
        result.marketType = type;
        // Worked from the last traded price and the close price of the same record.
        result.percentChange = CMwPriceRules::PercentChange(b.lastTradedPrice, b.closePrice);
        out.results.push_back(result);
        out.best.push_back(b);
    }
    return in.Ok() && !out.results.empty();
}

bool CMktWatchThrdHndlr::DecodeDepth(const unsigned char* m, std::size_t length, CMwUpdateBlock::Content& out)
{
    hostmsg::ByteReader in(m, length);
    // The token at 38 and the book type at 42 must both be present.
    if (!in.Has(38, 6))
        return Refuse(QStringLiteral("Market watch: depth %1 of %2 bytes has no security").arg(out.code).arg(length));
    const i32 token = in.I32(38);
    const int type = CMwPriceRules::MarketTypeOfDepthBook(in.I16(42));
    if (type <= 0 || !FindTokenEntry(token, type))
        return false;
    CMWThrdHndResult result;
    result.token = token;
    result.marketType = type;
    out.results.push_back(result);
    return true;
}

bool CMktWatchThrdHndlr::DecodeSnapshot(const unsigned char* m, std::size_t length, CMwUpdateBlock::Content& out)
{
    hostmsg::ByteReader in(m, length);
    if (!in.Has(0, kSnapshotLength))
        return Refuse(QStringLiteral("Market watch: snapshot reply of %1 bytes is cut short").arg(length));
    MWSNAPSHOT s;
    // The error code comes from the header, and the token is not checked against the
    // registrations.
    s.error = hostmsg::GetErrorCode(m);
    s.token = in.I32(38);
    s.marketType = in.I16(42);
    s.status = in.I16(44);
    s.indicator = in.U8(46);
    s.buyVolume = in.U32(48);
    s.buyPrice = in.I32(52);
    s.sellVolume = in.U32(56);
    s.sellPrice = in.I32(60);
    s.lastTradedPrice = in.I32(64);
    // Every market watch gets the reply and picks its own rows.
    out.snapshots.push_back(s);
    return true;
}

bool CMktWatchThrdHndlr::DecodeOpenInterest(const unsigned char* m, std::size_t length, CMwUpdateBlock::Content& out)
{
    // The count travels in the header's error-code field. Decode has already checked that a whole
    // header arrived, so the subtraction cannot wrap.
    const int count = hostmsg::GetErrorCode(m);
    if (count < 0 || std::size_t(count) > (length - hostmsg::kHeaderSize) / kOpenInterestRecord)
        return Refuse(QStringLiteral("Market watch: open interest claims %1 records in %2 bytes").arg(count).arg(length));
    hostmsg::ByteReader in(m, length);
    CKovaPlusDB* db = GetKovaPlusDB();
    for (int i = 0; i < count; ++i) {
        const std::size_t r = hostmsg::kHeaderSize + std::size_t(i) * kOpenInterestRecord;
        const i32 token = in.I32(r);
        const i32 value = in.I32(r + 4);
        if (CMwPriceRules::IsZoraToken(token))
            continue;
        // find gives the first entry of the token. Tokens not registered, values equal to the last
        // one reported, and every record when there is no database are skipped.
        auto it = m_mapTokenData.find(token);
        if (it == m_mapTokenData.end() || it->second.lastOpenInterest == value || !db)
            continue;
        ldb_oi_info stored{};
        if (db->GetOIInfo(static_cast<uint32_t>(token), &stored) != 0)
            continue;
        // Only a rise over the stored open interest is reported, and only then is lastOpenInterest
        // moved. Example: stored 1000 and broadcast 1200 gives +200. A broadcast of 900 gives
        // nothing and is compared again next time.
        const i64 change = i64(value) - i64(stored.current_oi);
        if (change <= 0)
            continue;
        it->second.lastOpenInterest = value;
        CMWThrdHndResult result;
        result.token = token;
        result.openInterestChange = static_cast<i32>(change);
        out.results.push_back(result);
    }
    return !out.results.empty();
}

bool CMktWatchThrdHndlr::FillSecurityState(CMWThrdHndResult& result, TokenSlot& slot)
{
    CKovaPlusDB* db = GetKovaPlusDB();
    if (!db)
        return false;
    // The count is taken before the record is read: a change committed meanwhile moves it, and
    // the next message reads the record again.
    const std::uint64_t changes = ldb::SecurityChanges();
    // A new change count or another database object starts a new epoch, which makes every slot's
    // cached statuses stale at once.
    if (changes != m_nStatusesAt || db != m_pStatusesOf) {
        ++m_nStatusesEpoch;
        m_nStatusesAt = changes;
        m_pStatusesOf = db;
    }
    // A stale slot rereads the security's four market statuses and takes the current epoch. A
    // failed read leaves it stale, so the next message tries again.
    if (slot.statusesAt != m_nStatusesEpoch) {
        ldb_security_info sec{};
        // A security the records do not know is not kept: it may come.
        if (db->GetSecurityInfo(result.token, &sec) != 0)
            return false;
        for (int k = 0; k < 4; ++k)
            slot.statuses.status[k] = sec.market[k].status;
        slot.statusesAt = m_nStatusesEpoch;
    }
    // Market types outside 1 to 4 leave result.status as it was.
    if (result.marketType >= 1 && result.marketType <= 4)
        result.status = slot.statuses.status[result.marketType - 1];
    // The security record of this terminal carries no expulsion dates: nobody counts as expelled.
    result.expelled = 0;
    return true;
}

namespace {
std::uint64_t TokenKey(i32 token, int marketType)
{
    // The token goes in the high 32 bits and the market type in the low 32; a key of 0 marks an
    // empty slot.
    return (std::uint64_t(std::uint32_t(token)) << 32) | std::uint32_t(marketType);
}
std::size_t TokenHash(std::uint64_t key, std::size_t mask)
{
    // Multiplies by a fixed odd constant and keeps the bits from 32 up, masked. The table size
    // must be a power of two for the mask to work.
    return std::size_t((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}
} // namespace

const CMktWatchThrdHndlr::TokenSlot* CMktWatchThrdHndlr::FindTokenSlot(i32 token) const
{
    // Token 0 marks an empty slot, so it is never found.
    if (m_TokenIndex.empty() || token == 0)
        return nullptr;
    const std::size_t mask = m_TokenIndex.size() - 1;
    // Uses linear probing. The walk ends because TokenSlotFor keeps the table at most half full,
    // so an empty slot is always reached.
    for (std::size_t i = TokenHash(std::uint32_t(token), mask);; i = (i + 1) & mask) {
        const TokenSlot& t = m_TokenIndex[i];
        if (t.token == token)
            return &t;
        if (!t.token)
            return nullptr;
    }
}

CMktWatchThrdHndlr::TokenSlot* CMktWatchThrdHndlr::FindTokenSlot(i32 token)
{
    return const_cast<TokenSlot*>(std::as_const(*this).FindTokenSlot(token));
}

CMktWatchThrdHndlr::TokenSlot& CMktWatchThrdHndlr::TokenSlotFor(i32 token)
{
    // Grows before an insert would pass half full, to twice the size and at least 64, so sizes
    // stay powers of two. Example: the 33rd token in a 64-slot table gives 33 × 2 = 66 > 64, so
    // the table grows to 128. Growth moves every slot, so any TokenSlot pointer or reference taken
    // earlier is invalid after this call.
    if ((m_nTokenIndexed + 1) * 2 > m_TokenIndex.size()) {
        std::vector<TokenSlot> old(std::max<std::size_t>(64, m_TokenIndex.size() * 2));
        old.swap(m_TokenIndex);
        m_nTokenIndexed = 0;
        for (const TokenSlot& t : old)
            if (t.token)
                TokenSlotFor(t.token) = t;
    }
    const std::size_t mask = m_TokenIndex.size() - 1;
    for (std::size_t i = TokenHash(std::uint32_t(token), mask);; i = (i + 1) & mask) {
        TokenSlot& t = m_TokenIndex[i];
        if (t.token == token)
            return t;
        if (!t.token) {
            t.token = token;
            ++m_nTokenIndexed;
            return t;
        }
    }
}

void CMktWatchThrdHndlr::IndexToken(i32 token, int marketType, MWTOKENREG* entry)
{
    // The first entry stays the one found.
    if (marketType >= 1 && marketType <= kIndexedTypes) {
        TokenSlot& slot = TokenSlotFor(token);
        if (!slot.entry[marketType - 1])
            slot.entry[marketType - 1] = entry;
        return;
    }
    // Follows the same growth rule as TokenSlotFor, with at least 16 slots. The reinserted keys
    // have market types outside the indexed range, so the recursion puts them back here.
    if ((m_nOtherIndexed + 1) * 2 > m_OtherIndex.size()) {
        std::vector<OtherSlot> old(std::max<std::size_t>(16, m_OtherIndex.size() * 2));
        old.swap(m_OtherIndex);
        m_nOtherIndexed = 0;
        for (const OtherSlot& t : old)
            if (t.key)
                IndexToken(i32(t.key >> 32), int(std::uint32_t(t.key)), t.entry);
    }
    const std::uint64_t key = TokenKey(token, marketType);
    const std::size_t mask = m_OtherIndex.size() - 1;
    for (std::size_t i = TokenHash(key, mask);; i = (i + 1) & mask) {
        OtherSlot& t = m_OtherIndex[i];
        // A key already present keeps its first entry.
        if (t.key == key)
            return;
        if (!t.key) {
            t.key = key;
            t.entry = entry;
            ++m_nOtherIndexed;
            return;
        }
    }
}

const MWTOKENREG* CMktWatchThrdHndlr::FindTokenEntry(i32 token, int marketType) const
{
    // The first entry of the token with the code, as a walk of the multimap finds it: the index
    // holds the entry that was inserted first, and entries are only ever inserted.
    if (token == 0)
        return nullptr;
    if (marketType >= 1 && marketType <= kIndexedTypes) {
        const TokenSlot* slot = FindTokenSlot(token);
        return slot ? slot->entry[marketType - 1] : nullptr;
    }
    if (m_OtherIndex.empty())
        return nullptr;
    const std::uint64_t key = TokenKey(token, marketType);
    const std::size_t mask = m_OtherIndex.size() - 1;
    for (std::size_t i = TokenHash(key, mask);; i = (i + 1) & mask) {
        const OtherSlot& t = m_OtherIndex[i];
        if (t.key == key)
            return t.entry;
        if (!t.key)
            return nullptr;
    }
}

MWTOKENREG* CMktWatchThrdHndlr::FindTokenEntry(i32 token, int marketType)
{
    return const_cast<MWTOKENREG*>(std::as_const(*this).FindTokenEntry(token, marketType));
}

void CMktWatchThrdHndlr::Register(const MWTOKENREG& reg)
{
    if (reg.token == 0)
        return;
    // A token and market type already registered add no entry, and a new copy starts with no open
    // interest reported. m_mapTokenData holds its entries in nodes, so the pointer given to the
    // index stays valid as more are inserted.
    if (!FindTokenEntry(reg.token, reg.marketType)) {
        MWTOKENREG copy = reg;
        copy.lastOpenInterest = 0;
        const auto at = m_mapTokenData.emplace(i32(reg.token), copy);
        IndexToken(reg.token, reg.marketType, &at->second);
    }
    // The underlying token is registered under the same market type, with only its token and
    // market type set.
    if (reg.underlyingToken != 0 && !FindTokenEntry(reg.underlyingToken, reg.marketType)) {
        MWTOKENREG under;
        under.token = reg.underlyingToken;
        under.marketType = reg.marketType;
        const auto at = m_mapTokenData.emplace(i32(reg.underlyingToken), under);
        IndexToken(reg.underlyingToken, reg.marketType, &at->second);
    }
    // The registration is packed: its fields are read into values, never bound to references.
    TOKENMAPDATA& counts = m_mapTokenWatches[i32(reg.token)];
    // Slot 0 holds the market type; slots 1 to kMaxPanes count the registrations from each pane.
    counts.value[0] = reg.marketType;
    // Only panes 1 to 5 have counts: a view without a pane registers nothing that counts.
    if (reg.pane >= 1 && reg.pane <= kMaxPanes) {
        ++counts.value[reg.pane];
        // A nonzero watch handle becomes the pane's market watch, replacing any earlier one.
        if (reg.watch)
            m_PaneWatch[reg.pane] = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(reg.watch));
    }
}

void CMktWatchThrdHndlr::Drop(i32 token, i32 pane)
{
    // Counts never fall below 0. Entries in m_mapTokenData and the indexes stay; only the pane
    // counts change.
    if (token == 0 || pane < 1 || pane > kMaxPanes)
        return;
    auto it = m_mapTokenWatches.find(token);
    if (it == m_mapTokenWatches.end())
        return;
    if (it->second.value[pane] > 0)
        --it->second.value[pane];
}

int CMktWatchThrdHndlr::CountOf(i32 token, int pane) const
{
    if (pane < 1 || pane > kMaxPanes)
        return 0;
    auto it = m_mapTokenWatches.find(token);
    return it == m_mapTokenWatches.end() ? 0 : it->second.value[pane];
}

void CMktWatchThrdHndlr::ListWatches()
{
    // m_listWatches, when set, takes the place of the application's list.
    if (m_listWatches) {
        m_Watches = m_listWatches();
        return;
    }
    HWND handles[16];
    const int n = gApp.CopyRegisteredHandles(WindowType::MarketWatch, handles, int(std::size(handles)));
    // Up to 16 handles are copied onto the stack; a count above that fetches the whole list
    // instead.
    if (n > int(std::size(handles)))
        m_Watches = gApp.GetRegisteredHandles(WindowType::MarketWatch);
    else
        m_Watches.assign(handles, handles + n);
}

int CMktWatchThrdHndlr::CoalesceInto(const std::vector<HWND>& targets, const CMwUpdateBlock::Content& content)
{
    // The records as the windows apply them, one per security and market type.
    std::vector<CMwCoalescer::Keyed>& records = m_Keyed;
    records.clear();
    // Searches the results in order for the token and market type and returns the first match.
    const auto resultOf = [&content](i32 token, int type) -> const CMWThrdHndResult* {
        for (const CMWThrdHndResult& r : content.results)
            if (r.token == token && r.marketType == type)
                return &r;
        return nullptr;
    };
    const auto add = [&records, &content](i32 token, int type, MWPENDINGRECORD::Kind kind) -> MWPENDINGRECORD& {
        CMwCoalescer::Keyed& k = records.emplace_back();
        k.token = token;
        k.marketType = type;
        k.record.kind = kind;
        k.record.market = content.market;
        return k.record;
    };
    switch (content.code) {
    case TC_BCAST_MW_UPDATE:
    case TC_BCAST_MW_UPDATE_2:
        for (const MWWATCHRECORD& w : content.watch) {
            if (w.token == 0)
                continue;
            for (int type = 1; type <= 3; ++type)
                if (const CMWThrdHndResult* r = resultOf(w.token, type)) {
                    MWPENDINGRECORD& p = add(i32(w.token), type, MWPENDINGRECORD::Watch);
                    p.result = *r;
                    p.quote = w.quote[type - 1];
                }
        }
        break;
    case TC_BCAST_ONLY_MBP:
    case TC_BCAST_ONLY_MBP_2:
        for (const MWBESTPRICE& b : content.best) {
            const int type = CMwPriceRules::MarketTypeOfBestPriceBook(b.bookType);
            const CMWThrdHndResult* r = type > 0 ? resultOf(b.token, type) : nullptr;
            if (!r)
                continue;
            MWPENDINGRECORD& p = add(i32(b.token), type, MWPENDINGRECORD::Best);
            p.result = *r;
            p.best = b;
        }
        break;
    case TC_MW_SNAPSHOT_RESPONSE:
        for (const MWSNAPSHOT& s : content.snapshots)
            add(i32(s.token), int(s.marketType), MWPENDINGRECORD::Snapshot).snapshot = s;
        break;
    default:
        // Depth and open interest change nothing a market watch shows.
        return 0;
    }
    if (records.empty())
        return 0;
    int reached = 0;
    for (HWND w : targets) {
        if (!kz::IsWindow(w))
            continue;
        const std::shared_ptr<CMwCoalescer> pending = CMwCoalescer::Of(w);
        // AddAll tells whether the window needs a wake-up. The message carries only the market;
        // the records stay in the coalescer.
        const bool wake = pending->AddAll(records.data(), records.size());
        if (wake && !kz::PostMessage(w, WM_MW_UPDATE, static_cast<WPARAM>(content.market), 0)) {
            pending->WakeRefused(); // the next record asks again; nothing pending is lost
            // A window that went meanwhile: what was kept for it goes too.
            if (!kz::IsWindow(w))
                CMwCoalescer::Forget(w);
        }
        // Counts every live window given the records, whether or not a wake-up was posted.
        ++reached;
    }
    return reached;
}

int CMktWatchThrdHndlr::PostToMarketWatches(const CMwUpdateBlock::Content& content)
{
    std::vector<HWND>& targets = m_Targets;
    targets.clear();
    // Best prices go only to windows whose pane holds one of the tokens; every other message goes
    // to all registered market watches.
    const bool best = content.code == TC_BCAST_ONLY_MBP || content.code == TC_BCAST_ONLY_MBP_2;
    ListWatches();
    if (!best) {
        targets = m_Watches;
    } else {
        // Only the market watches whose pane holds one of the securities, once each.
        for (const CMWThrdHndResult& r : content.results) {
            auto it = m_mapTokenWatches.find(i32(r.token));
            if (it == m_mapTokenWatches.end())
                continue;
            for (int pane = 1; pane <= kMaxPanes; ++pane) {
                const HWND w = m_PaneWatch[pane];
                if (it->second.value[pane] <= 0 || !w)
                    continue;
                // A pane's window is taken once, and only while it is still a registered market
                // watch.
                if (std::find(targets.begin(), targets.end(), w) == targets.end() &&
                    std::find(m_Watches.begin(), m_Watches.end(), w) != m_Watches.end())
                    targets.push_back(w);
            }
        }
    }
    if (targets.empty())
        return 0;
    if (m_bCoalesce)
        return CoalesceInto(targets, content);
    // Packed once. Each window then gets its own global block, which passes to the window when the
    // post succeeds.
    const std::vector<unsigned char> bytes = CMwUpdateBlock::Pack(content);
    int posted = 0;
    for (HWND w : targets) {
        if (!kz::IsWindow(w))
            continue;
        HGLOBAL block = kz::GlobalAlloc(static_cast<long long>(bytes.size()));
        if (!block)
            break; // out of memory: later windows get nothing for this message
        if (void* p = kz::GlobalLock(block)) {
            std::memcpy(p, bytes.data(), bytes.size());
            kz::GlobalUnlock(block);
        }
        if (kz::PostMessage(w, WM_MW_UPDATE, static_cast<WPARAM>(content.market), reinterpret_cast<LPARAM>(block)))
            ++posted;
        else
            kz::GlobalFree(block); // a refused post leaves the copy with its maker
    }
    return posted;
}
