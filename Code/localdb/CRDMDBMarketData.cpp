// Market pictures of every security and book: whole-record reads, the market-by-price reply
// bodies, the spot look-ups, and the broadcast updates; the spread market pictures.
#include "localdb/CRDMDB.h"
#include "localdb/CRDMDBMarketDataText.h"
#include "core/ByteReader.h"
#include "core/ByteWriter.h"

#include <climits>
#include <cstring>

namespace
{
// Book type 7 is the one this code treats as the auction book, which keeps one picture per auction
// number.
constexpr int16_t kAuctionBook = 7;

// The key value as the updates use it: the auction number only for the auction book.
ldb_market_key Normalised(ldb_market_key key)
{
    // For example, {token 500, book 1, auction word 9} becomes {500, 1, 0}, while {500, 7, 9}
    // keeps its 9.
    ldb_market_key k{};
    k.token = key.token;
    k.book_type = key.book_type;
    k.auction_word = key.book_type == kAuctionBook ? key.auction_word : 0;
    return k;
}

template <class T>
void Put(unsigned char* message, size_t at, const T& value)
{
    // Copies the value's bytes in processor order to any byte offset, aligned or not. The caller
    // must already have made sure that at plus the value's size fits in the message.
    std::memcpy(message + at, &value, sizeof value);
}
} // namespace

// ---- Finding a picture ----------------------------------------------------------------------

int16_t CRDMDB::FindMarketPicture(DBSLOT* s, const ldb_market_key& key, ldb_market_info* rec)
{
    // The auction book keeps one picture per auction, found by its auction number; every other
    // book has one picture per token, whatever auction number it was stored with.
    // Both are found from the task's kept answers: the store finds the same few thousand
    // pictures again at every message, and a look-up that reached the storage would first write
    // out every rewrite the store keeps until its commit. The first entry at or after the key is
    // the one an exact find lands on when the key is there.
    ldb_market_key k = Normalised(key);
    const bool auction = k.book_type == kAuctionBook;
    if (!auction)
        k.auction_word = INT16_MIN;
    // Read straight into the caller's record, whose every byte the read writes: a picture
    // not found leaves it holding another book's (every caller then sets it afresh or drops it).
    if (m_db.KeyFindNextReadKept(0, ldb::KEY_MKT_TOKEN_BOOK, &k, rec, s) != 0 || rec->token != k.token ||
        rec->book_type != k.book_type || (auction && rec->auction_no != k.auction_word))
        return 1;
    return 0;
}

int16_t CRDMDB::ReadMarketPicture(const ldb_market_key& key, ldb_market_info* rec, int16_t refused)
{
    // The refused status goes to CommonRead as its second code, so each caller picks what that
    // case answers.
    return CommonRead(ldb::LDB_MARKET_INFO, -2, refused, [&](DBSLOT* s) { return FindMarketPicture(s, key, rec); });
}

// ---- Whole-record reads -----------------------------------------------------------------------

int16_t CRDMDB::GetMktInfoTok(int32_t token, ldb_market_info* out)
{
    m_db.Trace("GetMktInfoTok");
    return LdbReadInto(out, [&](ldb_market_info* rec) {
        // The picture is found by the token key alone, so the first picture stored for the token
        // comes back whatever its book.
        return CommonRead(ldb::LDB_MARKET_INFO, -2, -3,
                          [&](DBSLOT* s) { return m_db.KeyFindRead(0, ldb::KEY_MKT_TOKEN, &token, rec, s); });
    });
}

int16_t CRDMDB::GetMktInfoTokBook(ldb_market_key key, ldb_market_info* out)
{
    m_db.Trace("GetMktInfoTokBook");
    return LdbReadInto(out, [&](ldb_market_info* rec) { return ReadMarketPicture(key, rec, -3); });
}

int16_t CRDMDB::MktInfoExistingInLDB(ldb_market_key key, ldb_market_info* out)
{
    m_db.Trace("MktInfoExistingInLDB");
    const int16_t r = LdbReadInto(out, [&](ldb_market_info* rec) { return ReadMarketPicture(key, rec, -3); });
    // Every status other than 0 and -3 is folded into -2.
    return r == 0 || r == -3 ? r : -2;
}

int16_t CRDMDB::GetMBOInfo(ldb_market_key key, ldb_market_info* out)
{
    m_db.Trace("GetMBOInfo");
    if (!out)
        return -2;
    // The caller's texts and the two bytes after each order's trader id are cleared first.
    std::memset(out->text1, 0, sizeof out->text1);
    std::memset(out->text2, 0, 2);
    for (auto& o : out->orders)
        o.body[4] = o.body[5] = 0;
    // Any non-zero status from the read becomes -2.
    return LdbReadInto(out, [&](ldb_market_info* rec) { return ReadMarketPicture(key, rec, -2); }) == 0 ? 0 : -2;
}

int16_t CRDMDB::GetPrvTrdStatusInfo(const ldb_market_key* key, ldb_market_info* out)
{
    m_db.Trace("GetPrvTrdStatusInfo");
    if (!key)
        return -2;
    // A null key is refused before any read.
    return LdbReadInto(out, [&](ldb_market_info* rec) { return ReadMarketPicture(*key, rec, -2); }) == 0 ? 0 : -2;
}

int16_t CRDMDB::GetBestTraderid(ldb_market_key key, ldb_market_info* out)
{
    m_db.Trace("GetBestTraderid");
    if (!out)
        return -2;
    // The picture is read into a local record, so only two slices of out change: the first four
    // bytes of orders 0 and 5, which are the bytes just before those GetMBOInfo clears.
    ldb_market_info rec{};
    if (ReadMarketPicture(key, &rec, -2) != 0)
        return -2;
    std::memcpy(out->orders[0].body, rec.orders[0].body, 4);
    std::memcpy(out->orders[5].body, rec.orders[5].body, 4);
    return 0;
}

int16_t CRDMDB::ReadLastTradedPrice(int32_t token, int32_t* price, int16_t refused)
{
    ldb_market_info rec{};
    const int16_t r = CommonRead(ldb::LDB_MARKET_INFO, -2, refused,
                                 [&](DBSLOT* s) { return m_db.KeyFindRead(0, ldb::KEY_MKT_TOKEN, &token, &rec, s); });
    if (r != 0)
        return r == refused ? refused : -2;
    *price = rec.last_traded_price;
    return 0;
}

int16_t CRDMDB::GetSpotFromMarket(int32_t token, int32_t* price)
{
    m_db.Trace("GetSpotFromMarket");
    return price ? ReadLastTradedPrice(token, price, -3) : -2;
}

int16_t CRDMDB::GetSpotFromMktInfo(int32_t token, ldb_market_info* out)
{
    m_db.Trace("GetSpotFromMktInfo");
    // Only last_traded_price in out is written; the rest of the caller's record stays as it was.
    return out ? ReadLastTradedPrice(token, &out->last_traded_price, -2) : -2;
}

// ---- Market-by-price reply bodies ---------------------------------------------------------------

namespace
{
enum MbpForm
{
    kMbpCM = 0,
    kMbpZORA = 1,
    kMbpFO = 2
};
// Body sizes in bytes for the three forms, indexed by the form value, so form must be 0, 1 or 2.
constexpr size_t kMbpSize[] = {266, 222, 198};
} // namespace

// Writes a reply body from byte 38 on and leaves bytes 0 to 37 to the caller. The CM layout is:
// token at 38, book 42, status 44, 8-byte traded quantity 46, price 54, indicator 58, net change
// 60, last quantity 64, time 68, average 72. The levels follow from 76 at 16 bytes each and reach
// 236 after ten levels, where the fixed tail starts. ZORA and FO narrow the traded quantity, so
// their levels start at 72: ZORA reaches 192 at 12 bytes a level, FO reaches 172 at 10 bytes.
int16_t CRDMDB::MarketByPrice(const ldb_market_key& key, unsigned char* message, size_t size, int form)
{
    // The body must fit the caller's buffer; nothing is written when it does not.
    if (!message || size < kMbpSize[form])
        return -2;
    ldb_market_info rec{};
    if (ReadMarketPicture(key, &rec, -2) != 0)
        return -2;
    Put(message, 38, rec.token);
    Put(message, 42, rec.book_type);
    Put(message, 44, rec.trading_status);
    size_t at = 46;
    if (form == kMbpCM)
    {
        Put(message, at, rec.traded_qty);
        at += 8;
    }
    else
    {
        // Outside CM the traded quantity is narrowed to 32 bits, so a value above 4294967295 loses
        // its high bits.
        Put(message, at, static_cast<uint32_t>(rec.traded_qty));
        at += 4;
    }
    Put(message, at, rec.last_traded_price);
    message[at + 4] = static_cast<unsigned char>(rec.net_change_ind);
    at += 6; // the indicator byte and one byte the caller keeps
    Put(message, at, rec.net_price_change);
    Put(message, at + 4, rec.last_traded_qty);
    Put(message, at + 8, rec.last_traded_time);
    Put(message, at + 12, rec.avg_traded_price);
    at += 16;
    for (const ldb_price_level& l : rec.levels)
    {
        if (form == kMbpCM)
        {
            Put(message, at, l);
            at += 16;
        }
        else if (form == kMbpZORA)
        {
            Put(message, at, static_cast<uint32_t>(l.quantity));
            Put(message, at + 4, l.price);
            Put(message, at + 8, l.orders);
            Put(message, at + 10, l.buy_sell_flag);
            at += 12;
        }
        else
        {
            // FO takes only the first ten bytes of each level in memory order, where CM copies the
            // whole 16-byte level.
            std::memcpy(message + at, &l, 10);
            at += 10;
        }
    }
    if (form == kMbpCM)
    {
        // In the CM tail, bytes 256 and 257 are not written, and the low price ends the body at
        // 262 plus 4, that is 266.
        Put(message, 236, rec.total_buy_flag);
        Put(message, 238, rec.total_sell_flag);
        Put(message, 240, rec.total_buy_qty);
        Put(message, 248, rec.total_sell_qty);
        Put(message, 258, rec.high_price);
        Put(message, 262, rec.low_price);
    }
    else if (form == kMbpZORA)
    {
        Put(message, 192, rec.total_buy_flag);
        Put(message, 194, rec.total_sell_flag);
        // ZORA carries the totals as doubles; bytes 212 and 213 are not written.
        Put(message, 196, static_cast<double>(rec.total_buy_qty));
        Put(message, 204, static_cast<double>(rec.total_sell_qty));
        Put(message, 214, rec.high_price);
        Put(message, 218, rec.low_price);
    }
    else
    {
        // FO carries no buy or sell flags. Bytes 188 and 189 are not written, and the low price
        // ends the body at 198.
        Put(message, 172, static_cast<double>(rec.total_buy_qty));
        Put(message, 180, static_cast<double>(rec.total_sell_qty));
        Put(message, 190, rec.high_price);
        Put(message, 194, rec.low_price);
    }
    return 0;
}

int16_t CRDMDB::GetMBPInfoCM(ldb_market_key key, unsigned char* message, size_t size)
{
    m_db.Trace("GetMBPInfoCM");
    return MarketByPrice(key, message, size, kMbpCM);
}

int16_t CRDMDB::GetMBPInfoZORA(ldb_market_key key, unsigned char* message, size_t size)
{
    m_db.Trace("GetMBPInfoZORA");
    return MarketByPrice(key, message, size, kMbpZORA);
}

int16_t CRDMDB::GetMBPInfoFO(ldb_market_key key, unsigned char* message, size_t size)
{
    m_db.Trace("GetMBPInfoFO");
    return MarketByPrice(key, message, size, kMbpFO);
}

int16_t CRDMDB::GetFullMarketInfo(LdbList<ldb_market_info>& out, const std::vector<ldb_market_key>& selection,
                                  int32_t useSelection)
{
    m_db.Trace("GetFullMarketInfo");
    size_t appended = 0;
    const int16_t r = CommonRead(ldb::LDB_MARKET_INFO, -2, -3, [&](DBSLOT* s) -> int16_t {
        ldb_market_info rec{};
        // Results are appended to out without clearing it. A zero useSelection takes every picture
        // in token-and-book key order.
        if (!useSelection)
        {
            for (LdbCursor walk(m_db, s, ldb::KEY_MKT_TOKEN_BOOK, LdbFrom::First, nullptr, &rec); walk; walk.Step())
            {
                out.push_back(std::make_unique<ldb_market_info>(rec));
                ++appended;
            }
        }
        else
        {
            // Each selected key is looked up the way FindMarketPicture finds it. Keys with no
            // picture are skipped, and a key listed twice is appended twice.
            for (const ldb_market_key& k : selection)
                if (FindMarketPicture(s, k, &rec) == 0)
                {
                    out.push_back(std::make_unique<ldb_market_info>(rec));
                    ++appended;
                }
        }
        return 0;
    });
    if (r != 0)
        return r;
    // A failed read passes its status through; a read that appended nothing answers -2.
    return appended > 0 ? 0 : -2;
}

// ---- Updates ----------------------------------------------------------------------------------

int16_t CRDMDB::MarketUpdate(ldb_market_key key, const ldb_market_info* source, bool ownTransaction, bool byOrder)
{
    // Opens its own slot and write scope on the market pictures. A missing slot or source gives
    // -2, and a scope that cannot start gives -3.
    DBSLOT* s = OpenSlot(-1);
    if (!s || !source)
        return -2;
    LdbWriteScope tx(m_db, s, ldb::LDB_MARKET_INFO, ownTransaction != 0);
    if (!tx)
        return -3;
    ldb_market_info rec; // every byte of it is read or set afresh below
    const bool found = FindMarketPicture(s, key, &rec) == 0;
    // A new picture takes token, book type, trading status and auction number from the source. An
    // existing picture keeps its own, so this update never changes a stored picture's trading
    // status.
    if (!found)
    {
        rec = ldb_market_info{};
        rec.token = source->token;
        rec.book_type = source->book_type;
        rec.trading_status = source->trading_status;
        rec.auction_no = source->auction_no;
    }
    rec.traded_qty = source->traded_qty;
    rec.last_traded_price = source->last_traded_price;
    rec.net_change_ind = source->net_change_ind;
    rec.spare1 = ' ';
    rec.net_price_change = source->net_price_change;
    rec.last_traded_qty = source->last_traded_qty;
    rec.last_traded_time = source->last_traded_time;
    rec.avg_traded_price = source->avg_traded_price;
    rec.prev_close = source->prev_close;
    rec.open_price = source->open_price;
    rec.high_price = source->high_price;
    rec.low_price = source->low_price;
    rec.auction_status = source->auction_status;
    rec.auction_initiator = source->auction_initiator;
    std::memcpy(rec.auction_figures, source->auction_figures, sizeof rec.auction_figures);
    // Single characters: each is copied alone, never spilling into the fields behind it.
    rec.side_ind_code = source->side_ind_code;
    rec.more_less_ind = source->more_less_ind;
    std::memset(rec.text1, 0, sizeof rec.text1);
    // Order-book updates replace the orders and keep the levels and the update time. Price updates
    // replace the levels and the update time and keep the orders. A new picture holds zeros in
    // whichever half is not copied.
    if (byOrder)
        std::memcpy(rec.orders, source->orders, sizeof rec.orders);
    else
    {
        std::memcpy(rec.levels, source->levels, sizeof rec.levels);
        rec.update_time = source->update_time;
    }
    rec.total_buy_flag = source->total_buy_flag;
    rec.total_sell_flag = source->total_sell_flag;
    rec.total_buy_qty = source->total_buy_qty;
    rec.total_sell_qty = source->total_sell_qty;
    std::memset(rec.text2, 0, sizeof rec.text2);
    // An existing picture is rewritten in place and a new one is added. The commit happens only
    // after a write that returned 0; any other outcome answers -2.
    const int16_t w = found ? m_db.RecWrite(0, &rec, s) : m_db.FillNew(ldb::LDB_MARKET_INFO, 0, &rec, s);
    if (w == 0)
        tx.Commit();
    return w == 0 ? 0 : -2;
}

int16_t CRDMDB::UpdateMktInfo(ldb_market_key key, const ldb_market_info* source, int32_t ownTransaction)
{
    m_db.Trace("UpdateMktInfo");
    // Any non-zero ownTransaction counts as true.
    return MarketUpdate(key, source, ownTransaction != 0, false);
}

int16_t CRDMDB::UpdateMktInfo(ldb_market_key key, const ldb_market_info* source)
{
    m_db.Trace("UpdateMktInfo");
    // Without the flag, the update always runs in its own transaction.
    return MarketUpdate(key, source, true, false);
}

int16_t CRDMDB::UpdateMktInfoOnMBOUpdt(ldb_market_key key, const ldb_market_info* source)
{
    m_db.Trace("UpdateMktInfoOnMBOUpdt");
    return MarketUpdate(key, source, true, true);
}

int16_t CRDMDB::UpdateMktInfoOnMBOUpdt(ldb_market_key key, const ldb_market_info* source, int32_t ownTransaction)
{
    m_db.Trace("UpdateMktInfoOnMBOUpdt");
    return MarketUpdate(key, source, ownTransaction != 0, true);
}

int16_t CRDMDB::UpdateMktInfoAuctionStatus(ldb_market_key key, const unsigned char* message, size_t length)
{
    m_db.Trace("UpdateMktInfoAuctionStatus");
    // Byte 52 is the status character, so 53 bytes is the shortest message accepted.
    if (!message || length < 53)
        return -2; // the status character lies outside what was received
    return MdWrite(ldb::LDB_MARKET_INFO, -2, -3, [&](DBSLOT* s, bool& abort) -> int16_t {
        ldb_market_info rec{};
        // With no stored auction picture, the write answers -2 and nothing is rewritten.
        if (FindMarketPicture(s, key, &rec) != 0)
            return -2;
        rec.auction_status = static_cast<char>(message[52]);
        // A rewrite that fails is reported, not taken for a stored status.
        abort = m_db.RecWrite(0, &rec, s) != 0;
        return abort ? -2 : 0;
    });
}

int16_t CRDMDB::UpdateMarketInfo(const unsigned char* message, size_t length)
{
    m_db.Trace("UpdateMarketInfo");
    if (!message || length < 53)
        return -2;
    // The message names the security by symbol and series: its token addresses the auction
    // book's picture, which gets the status as the inquiry store's update would set it.
    ldb_symbol_series_key ss{};
    // The symbol comes from bytes 38 to 47 and the series from bytes 48 and 49, each put into its
    // key field.
    ldbmd::PutText(ss.symbol, sizeof ss.symbol, reinterpret_cast<const char*>(message + 38), 10);
    ldbmd::PutText(ss.series, sizeof ss.series, reinterpret_cast<const char*>(message + 48), 2);
    int32_t token = 0;
    // A symbol and series with no token answers -2 before the market pictures are touched.
    if (GetTokenNo(ss, &token) != 0)
        return -2;
    ldb_market_key key{};
    key.token = token;
    key.book_type = kAuctionBook;
    key.auction_word = hostmsg::ByteReader(message, length).I16(50); // still in host order
    return UpdateMktInfoAuctionStatus(key, message, length);
}

// ---- Spread market pictures ---------------------------------------------------------------------

int16_t CRDMDB::UpdateSpdMktInfo(uint32_t leg1, uint32_t leg2, const ldb_spread_market_info* source)
{
    m_db.Trace("UpdateSpdMktInfo");
    if (!source)
        return -2;
    return MdWrite(ldb::LDB_SPREAD_MARKET, -2, -3, [&](DBSLOT* s, bool& abort) -> int16_t {
        ldb_spread_market_info rec{};
        int32_t k[2] = {static_cast<int32_t>(leg1), static_cast<int32_t>(leg2)};
        // The pair is tried as given and then swapped, so a picture stored under either leg order
        // is found and rewritten.
        bool found = m_db.KeyFindRead(0, 12023, k, &rec, s) == 0;
        if (!found)
        {
            const int32_t swapped[2] = {k[1], k[0]};
            found = m_db.KeyFindRead(0, 12023, swapped, &rec, s) == 0;
        }
        if (!found)
            rec = ldb_spread_market_info{};
        char kept[4];
        std::memcpy(kept, rec.filler20, sizeof kept);
        // The whole source is copied over the record, including the fields the key is built from.
        // Only the four filler20 bytes keep their stored value, which is zero for a new picture.
        rec = *source;
        std::memcpy(rec.filler20, kept, sizeof kept);
        const int16_t w = found ? m_db.RecWrite(0, &rec, s) : m_db.FillNew(ldb::LDB_SPREAD_MARKET, 0, &rec, s);
        abort = w != 0;
        return w == 0 ? 0 : -2;
    });
}

int16_t CRDMDB::GetSpdMktInfo(int32_t leg1, int32_t leg2, ldb_spread_market_info* out)
{
    m_db.Trace("GetSpdMktInfo");
    if (!out)
        return 1;
    ldb_spread_market_info rec{};
    const int32_t k[2] = {leg1, leg2};
    // Unlike the update, this tries only the leg order given. A null out answers 1, and out is
    // written only when the picture is found.
    const int16_t r =
        CommonRead(ldb::LDB_SPREAD_MARKET, 1, -3, [&](DBSLOT* s) { return m_db.KeyFindRead(0, 12023, k, &rec, s); });
    if (r == 0)
        *out = rec;
    return r;
}

// ---- Open interest -----------------------------------------------------------------------------

int16_t CRDMDB::GetOIInfo(uint32_t token, ldb_oi_info* out)
{
    m_db.Trace("GetOIInfo");
    const int16_t r = LdbReadInto(out, [&](ldb_oi_info* rec) {
        return CommonRead(ldb::LDB_OI, -2, -2, [&](DBSLOT* s) { return m_db.KeyFindRead(0, 9009, &token, rec, s); });
    });
    // Any non-zero status becomes -2.
    return r == 0 ? 0 : -2;
}

int16_t CRDMDB::IsInfoInLDB(uint32_t token, ldb_oi_info* out)
{
    m_db.Trace("IsInfoInLDB");
    if (!out)
        return -2;
    ldb_oi_info rec{};
    // The record is read into a local copy, so out changes only when it is found. Everything from
    // byte 8 to the record's end is then copied, and bytes 0 to 7 stay.
    if (CommonRead(ldb::LDB_OI, -2, -2, [&](DBSLOT* s) { return m_db.KeyFindRead(0, 9009, &token, &rec, s); }) != 0)
        return -2;
    // The caller's token and text stay as they are.
    std::memcpy(reinterpret_cast<unsigned char*>(out) + 8, reinterpret_cast<const unsigned char*>(&rec) + 8,
                sizeof rec - 8);
    return 0;
}

int16_t CRDMDB::UpdateFOMktWatchDB(uint32_t token, const ldb_oi_info* source, int32_t flag)
{
    m_db.Trace("UpdateFOMktWatchDB");
    // A null source answers 1 before any lock is taken.
    if (!source)
        return 1;
    const int16_t r = MdWrite(ldb::LDB_OI, 1, 1, [&](DBSLOT* s, bool& abort) -> int16_t {
        ldb_oi_info rec{};
        int16_t w;
        if (m_db.KeyFindRead(0, 9009, &token, &rec, s) == 0)
        {
            rec.current_oi = source->current_oi;
            if (flag)
            {
                rec.figure20 = source->figure20;
                rec.figure24 = source->figure24;
            }
            w = m_db.RecWrite(0, &rec, s);
        }
        else
        {
            // A new record is built field by field from zero, with spare set to -1. The token
            // comes from the argument, not from the source.
            rec = ldb_oi_info{};
            rec.token = token; // the record is found by this token next time
            ldbmd::PutText(rec.text, sizeof rec.text, source->text, sizeof source->text, false);
            rec.closing_oi = source->closing_oi;
            rec.figure12 = source->figure12;
            rec.current_oi = source->current_oi;
            if (flag)
            {
                rec.figure20 = source->figure20;
                rec.figure24 = source->figure24;
            }
            rec.spare = -1;
            rec.figure32 = source->figure32;
            w = m_db.FillNew(ldb::LDB_OI, 0, &rec, s);
        }
        abort = w != 0;
        // Any write that did not return 0 aborts the transaction and answers 1.
        return w == 0 ? 0 : 1;
    });
    return r;
}

int16_t CRDMDB::UpdateFOMktWatchDB(uint32_t token, const ldb_oi_info* source, int16_t* status)
{
    m_db.Trace("UpdateFOMktWatchDB");
    // With a null source the answer is 1 and no lock is taken. The status pointer receives the
    // same answer either way.
    int16_t r = 1;
    if (source)
        r = MdWrite(ldb::LDB_OI, 1, 1, [&](DBSLOT* s, bool& abort) -> int16_t {
            ldb_oi_info rec{};
            int16_t w;
            if (m_db.KeyFindRead(0, 9009, &token, &rec, s) == 0)
            {
                // An existing record takes only its closing open interest from the source.
                rec.closing_oi = source->closing_oi;
                w = m_db.RecWrite(0, &rec, s);
            }
            else
            {
                // A new record copies the whole source and takes the token from the argument. The
                // last byte of its text is zeroed and closing_oi is set to -1.
                rec = *source;
                rec.token = token;
                rec.text[sizeof rec.text - 1] = 0;
                rec.closing_oi = -1;
                w = m_db.FillNew(ldb::LDB_OI, 0, &rec, s);
            }
            abort = w != 0;
            return w == 0 ? 0 : 1;
        });
    if (status)
        *status = r;
    return r;
}

// ---- Buy-back records --------------------------------------------------------------------------

int16_t CRDMDB::GetAllBuyBackRecs(std::vector<const ldb_buyback_info*>& out)
{
    m_db.Trace("GetAllBuyBackRecs");
    // The array is emptied first; the copies it holds were handed out here, so they are freed.
    for (const ldb_buyback_info* p : out)
        delete p;
    out.clear();
    const int16_t r = CommonRead(ldb::LDB_BUYBACK, -2, -3, [&](DBSLOT* s) -> int16_t {
        ldb_buyback_info rec{};
        for (LdbCursor walk(m_db, s, 16013, LdbFrom::First, nullptr, &rec); walk; walk.Step())
            out.push_back(new ldb_buyback_info(rec));
        return 0;
    });
    if (r != 0)
        return r;
    // A failed read passes its status through; an empty table answers -2.
    return out.empty() ? -2 : 0;
}

int16_t CRDMDB::UpdateBuyBackLDB(const ldb_buyback_info* record)
{
    m_db.Trace("UpdateBuyBackLDB");
    if (!record)
        return -2;
    return MdWrite(ldb::LDB_BUYBACK, -2, -3, [&](DBSLOT* s, bool& abort) -> int16_t {
        ldb_buyback_info rec{};
        // The record is found by id on key 16013. A stored record is rewritten with the caller's
        // record as it is; otherwise the caller's record is added.
        const int16_t w = m_db.KeyFindRead(0, 16013, &record->id, &rec, s) == 0
                              ? m_db.RecWrite(0, record, s)
                              : m_db.FillNew(ldb::LDB_BUYBACK, 0, record, s);
        abort = w != 0;
        return w == 0 ? 0 : -2;
    });
}
