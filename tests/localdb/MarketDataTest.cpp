// Market pictures: broadcast updates, whole-record and token reads, market-by-price bodies,
// spread pictures, open interest and buy-back records.
#include "LdbFixture.h"
#include "MarketDataTestUtil.h"

#include <cstring>

namespace kzt_market_data_test {

namespace
{
// Builds a lookup key. The auction word defaults to 0, and the tests below show it only separates
// records in book 7.
ldb_market_key Key(int32_t token, int16_t book, int16_t auction = 0)
{
    ldb_market_key k{};
    k.token = token;
    k.book_type = book;
    k.auction_word = auction;
    return k;
}

// A market-by-price source with every figure set from a base number.
ldb_market_info Picture(int32_t token, int16_t book, int32_t base, int16_t auction = 0)
{
    ldb_market_info m{};
    m.token = token;
    m.book_type = book;
    m.traded_qty = base * 10;
    m.last_traded_price = base + 1;
    // With base 100 the status is 100 % 7 = 2, which differs from the 5 the first update test
    // sends later.
    m.trading_status = static_cast<int16_t>(base % 7);
    m.net_change_ind = '+';
    m.spare1 = 'Q';
    m.net_price_change = base + 2;
    m.last_traded_qty = base + 3;
    m.last_traded_time = base + 4;
    m.avg_traded_price = base + 5;
    m.prev_close = base + 6;
    m.open_price = base + 7;
    m.high_price = base + 8;
    m.low_price = base + 9;
    // The year high is fixed rather than derived from the base, so reading back 0 shows the update
    // skipped it.
    m.year_high = 9999;
    m.auction_no = auction;
    m.auction_status = 'A';
    m.auction_initiator = 'B';
    m.auction_figures[3] = base + 10;
    m.side_ind_code = 3;
    m.more_less_ind = '-';
    SET_TEXT(m.text1, "x");
    for (int i = 0; i < 10; ++i)
    {
        // Each level gets base * 100 + i as its first figure and base + 20 + i as its second,
        // which the tests read as price. For base 100, levels[9].price is 100 + 20 + 9 = 129. The
        // fourth figure is 1 for levels 0 to 4 and 2 for levels 5 to 9.
        m.levels[i] = {int64_t(base) * 100 + i, base + 20 + i, static_cast<int16_t>(i + 1), static_cast<int16_t>(i < 5 ? 1 : 2)};
        // Each order body is filled with one letter, 'a' for row 0 through 'a' + 9 for row 9, so a
        // copied row can be told by its bytes.
        std::memset(m.orders[i].body, 'a' + i, sizeof m.orders[i].body);
    }
    m.total_buy_flag = 1;
    m.total_sell_flag = 2;
    // For base 1000 the sell total is 1000 * 2000 = 2000000, which the body test finds at each
    // form's sell-total offset.
    m.total_buy_qty = base * 1000;
    m.total_sell_qty = base * 2000;
    SET_TEXT(m.text2, "yy");
    m.update_time = static_cast<uint32_t>(base + 50);
    return m;
}

// Reads a T at any byte offset of a message by copying, so an unaligned offset such as 46 needs no
// cast to a T pointer.
template <class T>
T At(const unsigned char* msg, size_t offset)
{
    T v;
    std::memcpy(&v, msg + offset, sizeof v);
    return v;
}
} // namespace

TEST_F(LdbTest, MarketDataByPriceUpdateCreatesThenRefreshesKeepingFirstStoredFields)
{
    ldb_market_info first = Picture(101, 1, 100);
    ASSERT_EQ(db.UpdateMktInfo(Key(101, 1), &first, 1), 0);
    ldb_market_info out{};
    // Fields the broadcast does not carry come back as stored defaults: spare1 as a space and both
    // texts empty, although Picture set 'Q', "x" and "yy".
    ASSERT_EQ(db.GetMktInfoTokBook(Key(101, 1), &out), 0);
    EXPECT_EQ(out.trading_status, first.trading_status);
    EXPECT_EQ(out.last_traded_price, 101);
    EXPECT_EQ(out.spare1, ' ');
    EXPECT_EQ(out.text1[0], 0);
    EXPECT_EQ(out.text2[0], 0);
    EXPECT_EQ(out.year_high, 0) << "the broadcast update never writes the year figures";
    EXPECT_EQ(out.orders[0].body[0], 0) << "a market-by-price update keeps the order rows";
    // Price rows and time come from the market-by-price update: levels[9].price is 100 + 20 + 9 =
    // 129 and update_time is 100 + 50 = 150.
    EXPECT_EQ(out.levels[9].price, 129);
    EXPECT_EQ(out.update_time, 150u);

    ldb_market_info second = Picture(101, 1, 200);
    second.trading_status = 5;
    // The refresh uses the default third argument. Trading status stays 2 although 5 is sent,
    // while the other figures follow base 200: price 201, sell total 200 * 2000 = 400000, time
    // 250.
    ASSERT_EQ(db.UpdateMktInfo(Key(101, 1), &second), 0);
    ASSERT_EQ(db.GetMktInfoTokBook(Key(101, 1), &out), 0);
    EXPECT_EQ(out.trading_status, first.trading_status) << "status is kept as first stored";
    EXPECT_EQ(out.last_traded_price, 201);
    EXPECT_EQ(out.total_sell_qty, 400000);
    EXPECT_EQ(out.update_time, 250u);
    std::vector<std::unique_ptr<ldb_market_info>> all;
    // A refresh replaces the one picture rather than adding a second.
    EXPECT_EQ(db.GetFullMarketInfo(all, {}, 0), 0);
    EXPECT_EQ(all.size(), 1u);
}

TEST_F(LdbTest, MarketDataByOrderUpdateKeepsPriceRowsAndTimeAndCopiesSingleCharacters)
{
    ldb_market_info mbp = Picture(7, 1, 100);
    ASSERT_EQ(db.UpdateMktInfo(Key(7, 1), &mbp, 1), 0);
    // The order update carries base-300 figures. It takes the last traded price (301) and the
    // indicator bytes, but leaves the price rows (120, from base 100) and the time (150).
    ldb_market_info mbo = Picture(7, 1, 300);
    mbo.side_ind_code = 2;
    mbo.more_less_ind = '+';
    ASSERT_EQ(db.UpdateMktInfoOnMBOUpdt(Key(7, 1), &mbo), 0);
    ldb_market_info out{};
    ASSERT_EQ(db.MktInfoExistingInLDB(Key(7, 1), &out), 0);
    EXPECT_EQ(out.levels[0].price, 120) << "price rows stay from the market-by-price update";
    EXPECT_EQ(out.update_time, 150u);
    // Order row 9 holds 'a' + 9 throughout, so this byte shows the order rows were taken from the
    // order update.
    EXPECT_EQ(out.orders[9].body[17], 'a' + 9);
    EXPECT_EQ(out.last_traded_price, 301);
    EXPECT_EQ(out.side_ind_code, 2);
    EXPECT_EQ(out.more_less_ind, '+');
    EXPECT_EQ(out.text1[0], 0) << "the indicator bytes never spill into the text behind them";
}

TEST_F(LdbTest, MarketDataAuctionBookKeepsOnePicturePerAuction)
{
    ldb_market_info a1 = Picture(55, 7, 100, 1);
    ldb_market_info a2 = Picture(55, 7, 200, 2);
    // In book 7 the auction word is part of the key, so auctions 1 and 2 of token 55 are stored as
    // two pictures.
    ASSERT_EQ(db.UpdateMktInfo(Key(55, 7, 1), &a1, 1), 0);
    ASSERT_EQ(db.UpdateMktInfo(Key(55, 7, 2), &a2, 1), 0);
    ldb_market_info again = Picture(55, 7, 300, 1);
    // Updating auction 1 again replaces only its picture: auction 1 reads 301 and auction 2 still
    // reads 201.
    ASSERT_EQ(db.UpdateMktInfo(Key(55, 7, 1), &again, 1), 0);
    std::vector<std::unique_ptr<ldb_market_info>> all;
    ASSERT_EQ(db.GetFullMarketInfo(all, {}, 0), 0);
    ASSERT_EQ(all.size(), 2u);
    ldb_market_info out{};
    ASSERT_EQ(db.GetMktInfoTokBook(Key(55, 7, 2), &out), 0);
    EXPECT_EQ(out.last_traded_price, 201);
    ASSERT_EQ(db.GetMktInfoTokBook(Key(55, 7, 1), &out), 0);
    EXPECT_EQ(out.last_traded_price, 301);
    // Outside the auction book the auction word plays no part.
    ldb_market_info normal = Picture(55, 1, 400);
    // The picture is stored with auction word 9 but found with 0, so book 1 ignores the word.
    ASSERT_EQ(db.UpdateMktInfo(Key(55, 1, 9), &normal, 1), 0);
    ASSERT_EQ(db.GetMktInfoTokBook(Key(55, 1), &out), 0);
    EXPECT_EQ(out.last_traded_price, 401);
    // An auction with no picture gives 1, not a negative code.
    EXPECT_EQ(db.GetMktInfoTokBook(Key(55, 7, 3), &out), 1);
}

TEST_F(LdbTest, MarketDataTokenReadsTakeTheFirstBookOfTheToken)
{
    ldb_market_info regular = Picture(9, 1, 100);
    ldb_market_info auction = Picture(9, 7, 500, 1);
    ASSERT_EQ(db.UpdateMktInfo(Key(9, 1), &regular, 1), 0);
    // Token 9 now has a book 1 and a book 7 picture; the token reads below return book 1.
    ASSERT_EQ(db.UpdateMktInfo(Key(9, 7, 1), &auction, 1), 0);
    ldb_market_info out{};
    ASSERT_EQ(db.GetMktInfoTok(9, &out), 0);
    EXPECT_EQ(out.book_type, 1);
    int32_t spot = 0;
    // The spot is the last traded price of that book: 100 + 1 = 101.
    ASSERT_EQ(db.GetSpotFromMarket(9, &spot), 0);
    EXPECT_EQ(spot, 101);
    ldb_market_info only{};
    only.open_price = 77;
    ASSERT_EQ(db.GetSpotFromMktInfo(9, &only), 0);
    EXPECT_EQ(only.last_traded_price, 101);
    EXPECT_EQ(only.open_price, 77) << "only the last traded price is copied";

    // Absent tokens: the caller's data stays.
    spot = -5;
    // A missing token gives -2 from both spot reads and 1 from GetMktInfoTok; the caller's output
    // is not touched.
    EXPECT_EQ(db.GetSpotFromMarket(10, &spot), -2);
    EXPECT_EQ(spot, -5);
    EXPECT_EQ(db.GetMktInfoTok(10, &out), 1);
    EXPECT_EQ(db.GetSpotFromMktInfo(10, &only), -2);
}

TEST_F(LdbTest, MarketDataByPriceBodiesHaveTheirOffsetsAndBounds)
{
    ldb_market_info m = Picture(31, 1, 1000);
    // 5000000000 does not fit in 32 bits; its low 32 bits are 5000000000 - 4294967296 = 705032704.
    m.traded_qty = 5000000000LL; // above 32 bits
    ASSERT_EQ(db.UpdateMktInfo(Key(31, 1), &m, 1), 0);

    struct Form
    {
        int which;
        size_t size, ltp, ind, levels, levelSize, high, gap;
    };
    // Each form gives the body size, the offsets of the last traded price, the net change
    // indicator and the first level, the size of one level, the offset of the high and low prices,
    // and two untouched bytes before them. Form 0 keeps traded quantity in 8 bytes, so its offsets
    // run 4 past the other two forms.
    const Form forms[] = {{0, 266, 54, 58, 76, 16, 258, 256}, {1, 222, 50, 54, 72, 12, 214, 212}, {2, 198, 50, 54, 72, 10, 190, 188}};
    for (const Form& f : forms)
    {
        SCOPED_TRACE(f.which);
        // The buffer is filled with 0xEE so that any byte the read does not write can be spotted.
        std::vector<unsigned char> msg(f.size, 0xEE);
        auto get = [&](ldb_market_key k, unsigned char* p, size_t n) {
            return f.which == 0 ? db.GetMBPInfoCM(k, p, n) : f.which == 1 ? db.GetMBPInfoZORA(k, p, n) : db.GetMBPInfoFO(k, p, n);
        };
        // A buffer too small for the body is refused and left alone.
        EXPECT_EQ(get(Key(31, 1), msg.data(), f.size - 1), -2);
        // Byte 38 is where each body begins, so it is the first byte a read would write.
        EXPECT_EQ(msg[38], 0xEE);
        // A missing key also gives -2.
        EXPECT_EQ(get(Key(32, 1), msg.data(), f.size), -2);
        ASSERT_EQ(get(Key(31, 1), msg.data(), f.size), 0);
        EXPECT_EQ(msg[0], 0xEE) << "header untouched";
        // Every form puts the token at 38, the book type at 42 and the traded quantity at 46.
        EXPECT_EQ(At<int32_t>(msg.data(), 38), 31);
        EXPECT_EQ(At<int16_t>(msg.data(), 42), 1);
        // Form 0 keeps all 8 bytes of 5000000000; forms 1 and 2 hold only its low 32 bits,
        // 705032704.
        if (f.which == 0)
            EXPECT_EQ(At<int64_t>(msg.data(), 46), 5000000000LL);
        else
            EXPECT_EQ(At<uint32_t>(msg.data(), 46), static_cast<uint32_t>(5000000000LL));
        EXPECT_EQ(At<int32_t>(msg.data(), f.ltp), 1001);
        // The indicator takes one byte. The net price change starts two bytes after it, and ind +
        // 14 holds the average traded price (1000 + 5 = 1005).
        EXPECT_EQ(msg[f.ind], '+');
        EXPECT_EQ(At<int32_t>(msg.data(), f.ind + 2), 1002);
        EXPECT_EQ(At<int32_t>(msg.data(), f.ind + 14), 1005);
        // Offset of level 9: form 0 gives 76 + 9 * 16 = 220, form 1 gives 72 + 108 = 180, form 2
        // gives 72 + 90 = 162.
        const size_t last = f.levels + 9 * f.levelSize;
        if (f.which == 1)
        {
            // Form 1 narrows the first figure 100009 to 4 bytes and puts the price (1000 + 20 + 9
            // = 1029) right after it. Form 0 puts the price after 8 bytes, and form 2's price is
            // not checked.
            EXPECT_EQ(At<uint32_t>(msg.data(), last), 100009u);
            EXPECT_EQ(At<int32_t>(msg.data(), last + 4), 1029);
        }
        else
            EXPECT_EQ(At<int64_t>(msg.data(), last), 100009) << "the level's first bytes as stored";
        if (f.which == 0)
            EXPECT_EQ(At<int32_t>(msg.data(), last + 8), 1029);
        // The high and low prices close each body: 1000 + 8 and 1000 + 9.
        EXPECT_EQ(At<int32_t>(msg.data(), f.high), 1008);
        EXPECT_EQ(At<int32_t>(msg.data(), f.high + 4), 1009);
        EXPECT_EQ(msg[f.gap], 0xEE);
        EXPECT_EQ(msg[f.gap + 1], 0xEE);
        // The sell total is an 8-byte integer at 248 in form 0 and a double in forms 1 and 2.
        if (f.which == 0)
            EXPECT_EQ(At<int64_t>(msg.data(), 248), 2000000);
        else
            EXPECT_EQ(At<double>(msg.data(), f.which == 1 ? 204 : 180), 2000000.0);
    }
}

TEST_F(LdbTest, MarketDataOrderReadsClearOrCopyOnlyTheirBytes)
{
    ldb_market_info empty{};
    ldb_market_info stored = Picture(40, 1, 100);
    ASSERT_EQ(db.UpdateMktInfo(Key(40, 1), &stored, 1), 0);
    ldb_market_info out{};
    out.last_traded_price = 3;
    // Before any order update, the trader-id read leaves the price as the caller set it and gives
    // zero order bytes.
    ASSERT_EQ(db.GetBestTraderid(Key(40, 1), &out), 0);
    EXPECT_EQ(out.last_traded_price, 3);
    EXPECT_EQ(out.orders[0].body[0], 0) << "a picture without orders gives zero trader ids";

    // After an order update, rows 0 and 5 carry the first four bytes of their stored bodies. The
    // fifth byte, and row 1, stay zero.
    ASSERT_EQ(db.UpdateMktInfoOnMBOUpdt(Key(40, 1), &stored), 0);
    ASSERT_EQ(db.GetBestTraderid(Key(40, 1), &out), 0);
    EXPECT_EQ(std::memcmp(out.orders[0].body, "aaaa", 4), 0);
    EXPECT_EQ(std::memcmp(out.orders[5].body, "ffff", 4), 0);
    EXPECT_EQ(out.orders[0].body[4], 0);
    EXPECT_EQ(out.orders[1].body[0], 0);

    ldb_market_info mbo{};
    // The picture is filled with 'z' so that cleared bytes show. A miss still zeroes text1's first
    // byte and order row 3's fifth byte, while that row's fourth byte and the token keep their 'z'
    // (0x7a) fill.
    std::memset(&mbo, 'z', sizeof mbo);
    EXPECT_EQ(db.GetMBOInfo(Key(41, 1), &mbo), -2);
    EXPECT_EQ(mbo.text1[0], 0);
    EXPECT_EQ(mbo.orders[3].body[4], 0);
    EXPECT_EQ(mbo.orders[3].body[3], 'z');
    EXPECT_EQ(mbo.token, 0x7a7a7a7a);
    ASSERT_EQ(db.GetMBOInfo(Key(40, 1), &mbo), 0);
    EXPECT_EQ(mbo.token, 40);
    ldb_market_key k = Key(40, 1);
    // The previous-trade read fills a zeroed picture from the stored one, giving price 101.
    EXPECT_EQ(db.GetPrvTrdStatusInfo(&k, &empty), 0);
    EXPECT_EQ(empty.last_traded_price, 101);
}

TEST_F(LdbTest, MarketDataFullListBySelectionSkipsMissingKeys)
{
    // The tokens are inserted out of order, but the full read returns them by ascending token.
    for (int32_t t : {3, 1, 2})
    {
        ldb_market_info m = Picture(t, 1, t * 100);
        ASSERT_EQ(db.UpdateMktInfo(Key(t, 1), &m, 1), 0);
    }
    std::vector<std::unique_ptr<ldb_market_info>> list;
    ASSERT_EQ(db.GetFullMarketInfo(list, {}, 0), 0);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->token, 1);
    EXPECT_EQ(list[2]->token, 3);
    list.clear();
    // With selection flag 1, the listed keys come back in the caller's order and the missing token
    // 8 is skipped.
    ASSERT_EQ(db.GetFullMarketInfo(list, {Key(3, 1), Key(8, 1), Key(2, 1)}, 1), 0);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->token, 3);
    EXPECT_EQ(list[1]->token, 2);
    list.clear();
    // When no listed key is stored, the result is -2 and the list stays empty.
    EXPECT_EQ(db.GetFullMarketInfo(list, {Key(8, 1), Key(1, 7)}, 1), -2);
    EXPECT_TRUE(list.empty());
}

TEST_F(LdbTest, MarketDataAuctionStatusByKeyAndBySymbol)
{
    // The status message leaves bytes 0 to 37 zero. It has the symbol padded to 10 bytes at 38,
    // the series at 48, the auction number in bytes 50 and 51, and the status byte at 52.
    unsigned char msg[60] = {};
    std::memcpy(msg + 38, "ACME      ", 10);
    std::memcpy(msg + 48, "EQ", 2);
    msg[50] = 0;
    msg[51] = 4; // auction 4, host order
    msg[52] = 'C';
    // A status for a key with no picture is refused with -2.
    EXPECT_EQ(db.UpdateMktInfoAuctionStatus(Key(70, 7, 4), msg, sizeof msg), -2);
    std::vector<std::unique_ptr<ldb_market_info>> list;
    EXPECT_EQ(db.GetFullMarketInfo(list, {}, 0), -2) << "no picture is made by a status";

    ldb_market_info a = Picture(70, 7, 100, 4);
    ASSERT_EQ(db.UpdateMktInfo(Key(70, 7, 4), &a, 1), 0);
    ASSERT_EQ(db.UpdateMktInfoAuctionStatus(Key(70, 7, 4), msg, sizeof msg), 0);
    ldb_market_info out{};
    ASSERT_EQ(db.GetMktInfoTokBook(Key(70, 7, 4), &out), 0);
    EXPECT_EQ(out.auction_status, 'C');
    // A length of 52 ends just before the status byte at index 52, so the message is refused.
    EXPECT_EQ(db.UpdateMktInfoAuctionStatus(Key(70, 7, 4), msg, 52), -2) << "status byte outside the message";

    // By symbol and series, through the security master.
    ldb_security_info sec{};
    sec.token = 70;
    SET_TEXT(sec.symbol, "ACME");
    SET_TEXT(sec.series, "EQ");
    // UpdateMarketInfo finds the token through the message's symbol and series, so the security
    // record must first map them to token 70.
    ASSERT_EQ(db.UpdtSecInLDB(sec, 0), 0);
    msg[52] = 'O';
    EXPECT_EQ(db.UpdateMarketInfo(msg, sizeof msg), 0);
    ASSERT_EQ(db.GetMktInfoTokBook(Key(70, 7, 4), &out), 0);
    EXPECT_EQ(out.auction_status, 'O');
    std::memcpy(msg + 38, "NOSUCH    ", 10);
    // A symbol with no security record gives -2.
    EXPECT_EQ(db.UpdateMarketInfo(msg, sizeof msg), -2);
}

TEST_F(LdbTest, MarketDataCallerHeldTransactionGroupsUpdates)
{
    // The test opens the transaction and takes the write lock itself. Both updates pass 0 as their
    // third argument and are committed by the caller's EndTransaction.
    ASSERT_EQ(db.BeginTransaction(-1), 0);
    ASSERT_EQ(db.LDBRecLock(ldb::LDB_MARKET_INFO, "w", -1), 0);
    ldb_market_info a = Picture(1, 1, 100), b = Picture(2, 1, 200);
    EXPECT_EQ(db.UpdateMktInfo(Key(1, 1), &a, 0), 0);
    EXPECT_EQ(db.UpdateMktInfo(Key(2, 1), &b, 0), 0);
    ASSERT_EQ(db.LDBRecFree(ldb::LDB_MARKET_INFO, -1), 0);
    ASSERT_EQ(db.EndTransaction(-1), 0);
    std::vector<std::unique_ptr<ldb_market_info>> list;
    ASSERT_EQ(db.GetFullMarketInfo(list, {}, 0), 0);
    EXPECT_EQ(list.size(), 2u);
}

TEST_F(LdbTest, MarketDataRefusedLocksAreReportedAndChangeNothing)
{
    ldb_market_info a = Picture(1, 1, 100);
    ASSERT_EQ(db.UpdateMktInfo(Key(1, 1), &a, 1), 0);
    {
        // Another thread holds an exclusive lock on market records until hold goes out of scope.
        MarketDataLockHolder hold(db, [this] { return OpenCommon(); }, ldb::LDB_MARKET_INFO);
        ASSERT_TRUE(hold.Locked());
        ldb_market_info out{};
        // Reads and updates refused by the lock give -3.
        EXPECT_EQ(db.GetMktInfoTokBook(Key(1, 1), &out), -3);
        EXPECT_EQ(db.MktInfoExistingInLDB(Key(1, 1), &out), -3);
        // GetMBOInfo reports the refusal as -2 and leaves out unchanged.
        EXPECT_EQ(db.GetMBOInfo(Key(1, 1), &out), -2);
        EXPECT_EQ(out.token, 0);
        int32_t spot = 0;
        EXPECT_EQ(db.GetSpotFromMarket(1, &spot), -3);
        std::vector<std::unique_ptr<ldb_market_info>> list;
        EXPECT_EQ(db.GetFullMarketInfo(list, {}, 0), -3);
        ldb_market_info b = Picture(1, 1, 900);
        EXPECT_EQ(db.UpdateMktInfo(Key(1, 1), &b, 1), -3);
        // A refused update leaves no transaction open on the slot.
        EXPECT_FALSE(db.GetDBSlot(-1)->task->InTransaction());
    }
    ldb_market_info out{};
    // After the holder lets go, the picture still carries base 100's price of 101.
    ASSERT_EQ(db.GetMktInfoTokBook(Key(1, 1), &out), 0);
    EXPECT_EQ(out.last_traded_price, 101);
}

TEST_F(LdbTest, MarketDataFailedWriteLeavesThePictureAsItWas)
{
    ldb_market_info a = Picture(1, 1, 100);
    ASSERT_EQ(db.UpdateMktInfo(Key(1, 1), &a, 1), 0);
    // Makes a write fail during the update, so its -2 comes from the write itself. The count is
    // reset to 0 right after so later writes succeed.
    kz::recordstore::Task::FailWriteAfter(1);
    ldb_market_info b = Picture(1, 1, 900);
    EXPECT_EQ(db.UpdateMktInfo(Key(1, 1), &b, 1), -2);
    kz::recordstore::Task::FailWriteAfter(0);
    ldb_market_info out{};
    ASSERT_EQ(db.GetMktInfoTokBook(Key(1, 1), &out), 0);
    EXPECT_EQ(out.last_traded_price, 101);
}

TEST_F(LdbTest, MarketDataSpreadPictureIsFoundInEitherLegOrder)
{
    ldb_spread_market_info s{};
    s.leg1_token = 10;
    s.leg2_token = 20;
    s.figure16 = 5;
    s.buy[4].figure2 = 44;
    s.figures168[4] = 99;
    // The picture is stored under leg order 10, 20; a read with the legs swapped finds nothing.
    ASSERT_EQ(db.UpdateSpdMktInfo(10, 20, &s), 0);
    ldb_spread_market_info out{};
    ASSERT_EQ(db.GetSpdMktInfo(10, 20, &out), 0);
    EXPECT_EQ(out.buy[4].figure2, 44);
    EXPECT_EQ(out.figures168[4], 99);
    EXPECT_NE(db.GetSpdMktInfo(20, 10, &out), 0);

    s.figure16 = 6;
    std::memcpy(s.filler20, "WXYZ", 4);
    ASSERT_EQ(db.UpdateSpdMktInfo(20, 10, &s), 0) << "the reversed pair finds the stored picture";
    ASSERT_EQ(db.GetSpdMktInfo(10, 20, &out), 0);
    EXPECT_EQ(out.figure16, 6);
    EXPECT_EQ(out.filler20[0], 0) << "the bytes the update does not supply stay as stored";
    std::memset(&out, 0x11, sizeof out);
    // A failed read leaves the caller's buffer as it was, with its 0x11 fill.
    EXPECT_NE(db.GetSpdMktInfo(10, 30, &out), 0);
    EXPECT_EQ(out.leg1_token, 0x11111111);
}

TEST_F(LdbTest, MarketDataOpenInterestUpdatesAndReads)
{
    ldb_oi_info src{};
    src.token = 500;
    std::memcpy(src.text, "ABCD", 4); // unterminated from the caller
    src.closing_oi = 1000;
    src.figure12 = 1;
    src.current_oi = 1200;
    src.figure20 = 20;
    src.figure24 = 24;
    src.spare = 7;
    src.figure32 = 32;
    ASSERT_EQ(db.UpdateFOMktWatchDB(500, &src, 0), 0);
    ldb_oi_info out{};
    ASSERT_EQ(db.GetOIInfo(500, &out), 0);
    // The four unterminated bytes come back as "ABC": the fourth byte is replaced by a terminator.
    EXPECT_STREQ(out.text, "ABC");
    EXPECT_EQ(out.closing_oi, 1000);
    EXPECT_EQ(out.figure20, 0) << "flag 0 takes not the two figures after the open interest";
    // spare is stored as -1 whatever the caller sends; here the caller sent 7.
    EXPECT_EQ(out.spare, -1);
    EXPECT_EQ(out.figure32, 32);

    ldb_oi_info next{};
    next.closing_oi = 1;
    next.current_oi = 1300;
    next.figure20 = 21;
    // On an existing record, flag 0 updates the current open interest but keeps the closing open
    // interest (1000, not 1) and figure20.
    ASSERT_EQ(db.UpdateFOMktWatchDB(500, &next, 0), 0);
    ASSERT_EQ(db.GetOIInfo(500, &out), 0);
    EXPECT_EQ(out.current_oi, 1300);
    EXPECT_EQ(out.closing_oi, 1000);
    EXPECT_EQ(out.figure20, 0);
    // Flag 1 also takes figure20.
    ASSERT_EQ(db.UpdateFOMktWatchDB(500, &next, 1), 0);
    ASSERT_EQ(db.GetOIInfo(500, &out), 0);
    EXPECT_EQ(out.figure20, 21);

    ldb_oi_info mine{};
    mine.token = 77;
    SET_TEXT(mine.text, "me");
    // IsInfoInLDB copies the stored figures into the caller's record but keeps its token and text.
    ASSERT_EQ(db.IsInfoInLDB(500, &mine), 0);
    EXPECT_EQ(mine.token, 77u);
    EXPECT_STREQ(mine.text, "me");
    EXPECT_EQ(mine.current_oi, 1300);
    EXPECT_EQ(db.IsInfoInLDB(501, &mine), -2);
    EXPECT_EQ(db.GetOIInfo(501, &out), -2);

    int16_t status = 9;
    next.closing_oi = 888;
    // The overload with a status pointer writes the closing open interest too (888) and sets the
    // status to 0.
    EXPECT_EQ(db.UpdateFOMktWatchDB(500, &next, &status), 0);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(db.GetOIInfo(500, &out), 0);
    EXPECT_EQ(out.closing_oi, 888);
    // For an absent token it adds a record whose closing open interest is -1, with the current
    // figure taken from the source.
    EXPECT_EQ(db.UpdateFOMktWatchDB(600, &next, &status), 0);
    ASSERT_EQ(db.GetOIInfo(600, &out), 0);
    EXPECT_EQ(out.closing_oi, -1);
    EXPECT_EQ(out.current_oi, 1300);

    // With the open-interest records locked elsewhere, the update gives 1 and the read gives -2.
    MarketDataLockHolder hold(db, [this] { return OpenCommon(); }, ldb::LDB_OI);
    EXPECT_EQ(db.UpdateFOMktWatchDB(500, &src, 0), 1);
    EXPECT_EQ(db.GetOIInfo(500, &out), -2);
}

TEST_F(LdbTest, MarketDataBuyBackRecordsAreRewrittenByTheirNumber)
{
    std::vector<const ldb_buyback_info*> list;
    // With no records stored, the read gives -2 and leaves the list empty.
    EXPECT_EQ(db.GetAllBuyBackRecs(list), -2);
    EXPECT_TRUE(list.empty());
    for (int16_t id : {5, 2})
    {
        ldb_buyback_info b{};
        b.id = id;
        b.data[0] = static_cast<unsigned char>(id);
        ASSERT_EQ(db.UpdateBuyBackLDB(&b), 0);
    }
    ldb_buyback_info again{};
    again.id = 5;
    again.data[69] = 0xAB;
    // Rewriting number 5 replaces the whole record, so data[0] goes back to 0.
    ASSERT_EQ(db.UpdateBuyBackLDB(&again), 0);
    ASSERT_EQ(db.GetAllBuyBackRecs(list), 0);
    ASSERT_EQ(list.size(), 2u);
    // The records are listed by ascending number.
    EXPECT_EQ(list[0]->id, 2);
    EXPECT_EQ(list[1]->id, 5);
    EXPECT_EQ(list[1]->data[0], 0);
    EXPECT_EQ(list[1]->data[69], 0xAB);
    ASSERT_EQ(db.GetAllBuyBackRecs(list), 0) << "the earlier copies are freed, not lost";
    EXPECT_EQ(list.size(), 2u);
    // The caller owns the returned records and deletes them.
    for (const auto* p : list)
        delete p;
}

TEST_F(LdbTest, MarketDataCMMarketRecordIsRewrittenByItsToken)
{
    ldb_cm_market_info a{};
    a.token = 11;
    ldb_cm_market_info b{};
    b.token = 12;
    ASSERT_EQ(db.AddCMMktInfoRecord(&a, 0), 0);
    ASSERT_EQ(db.AddCMMktInfoRecord(&b, 0), 0);
    a.data[0] = 42;
    // Record 12, added last, is the task's current record; the update still finds and overwrites
    // 11 by its token.
    ASSERT_EQ(db.UpdateCMMktInfo(&a, 0), 0);
    ldb_cm_market_info out{};
    ASSERT_EQ(db.ReadCMMktInfoByToken(11, &out, 0), 0);
    EXPECT_EQ(out.data[0], 42);
    ASSERT_EQ(db.ReadCMMktInfoByToken(12, &out, 0), 0);
    EXPECT_EQ(out.data[0], 0) << "the record current on the task is not the one overwritten";
    ldb_cm_market_info absent{};
    absent.token = 13;
    // An absent token gives 1 and adds nothing.
    EXPECT_EQ(db.UpdateCMMktInfo(&absent, 0), 1);
    EXPECT_NE(db.ReadCMMktInfoByToken(13, &out, 0), 0);
    EXPECT_EQ(db.UpdateCMMktInfo(&a, -1), 1);
}

} // namespace kzt_market_data_test
