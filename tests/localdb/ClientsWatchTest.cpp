// Market-watch composition and watch records: pane reads, free records taken over by the
// writers, watch records keyed by token, market type and (for spreads only) the second leg;
// and the user record's other writers.
#include "LdbFixture.h"

namespace kzt_clients_watch_test {

namespace
{
ldb_watch_composition Row(int16_t pane, int16_t row, uint32_t token, int16_t marketType = 1, uint32_t second = 0)
{
    ldb_watch_composition c{};
    c.pane_id = pane;
    c.row_number = row;
    c.token = token;
    c.market_type = marketType;
    c.second_token = second;
    return c;
}

std::vector<std::string> Rows(std::vector<const ldb_watch_composition*>& list)
{
    std::vector<std::string> out;
    for (const ldb_watch_composition* c : list)
    {
        out.push_back(std::to_string(c->pane_id) + "/" + std::to_string(c->row_number) + ":" + std::to_string(c->token) +
                      ":" + std::to_string(c->second_token));
        delete c;
    }
    list.clear();
    return out;
}

uint32_t Position(int16_t pane, int16_t row)
{
    return static_cast<uint16_t>(pane) | (static_cast<uint32_t>(static_cast<uint16_t>(row)) << 16);
}
} // namespace

class ClientsWatchTest : public LdbTest
{
protected:
    void Compose(std::initializer_list<ldb_watch_composition> rows, int32_t insertFlag = 0)
    {
        for (const auto& r : rows)
            ASSERT_EQ(db.WriteFoMktWatchCompDB(&r, 0, insertFlag), 0);
    }
};

TEST_F(ClientsWatchTest, PaneReadStopsAtTheLimitTheNextPaneOrTheEnd)
{
    for (int16_t row = 0; row < 30; ++row)
        Compose({Row(1, row, 100 + row)});
    Compose({Row(3, 0, 300)});
    std::vector<const ldb_watch_composition*> list;
    EXPECT_EQ(db.GetCompInfoPane(1, list, 0, 25), 0);
    const std::vector<std::string> rows = Rows(list);
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows.front(), "1/0:100:0");
    EXPECT_EQ(rows.back(), "1/24:124:0");
    // A pane without rows: nothing, and 0 while a higher pane follows; -2 past the last.
    EXPECT_EQ(db.GetCompInfoPane(2, list, 0, 500), 0);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(db.GetCompInfoPane(3, list, 0, 500), 0);
    EXPECT_EQ(Rows(list), (std::vector<std::string>{"3/0:300:0"}));
    EXPECT_EQ(db.GetCompInfoPane(4, list, 0, 500), -2);
    ldb_watch_composition one{};
    EXPECT_EQ(db.GetCompInfo(1, 7, &one, 0), 0);
    EXPECT_EQ(one.token, 107u);
    EXPECT_EQ(db.GetCompInfo(1, 30, &one, 0), -2);
}

TEST_F(ClientsWatchTest, SavingARowTakesOverAFreeRecordInsteadOfGrowing)
{
    ldb_watch_composition first{};
    EXPECT_EQ(db.IsCompEmpty(&first, 0), -2);
    Compose({Row(-1, 0, 0, 0), Row(-1, 0, 0, 0)}, 1);
    EXPECT_EQ(db.IsCompEmpty(&first, 0), 0);
    EXPECT_EQ(first.pane_id, -1);

    int16_t status = 9;
    // A spread keeps its second leg; any other row stores 0 there.
    const ldb_watch_composition spread = Row(0, 4, 11, 5, 12);
    EXPECT_EQ(db.UpdateMktWatchDBOnInitiate(Position(0, 4), &spread, &status, 0, 0), 1);
    EXPECT_EQ(status, 0);
    const ldb_watch_composition plain = Row(0, 5, 21, 1, 22);
    EXPECT_EQ(db.UpdateMktWatchDBOnInitiate(Position(0, 5), &plain, &status, 0, 0), 1);
    std::vector<const ldb_watch_composition*> list;
    db.GetCompInfoPane(-1, list, 0, 500);
    EXPECT_TRUE(Rows(list).empty());
    db.GetCompInfoPane(0, list, 0, 500);
    EXPECT_EQ(Rows(list), (std::vector<std::string>{"0/4:11:12", "0/5:21:0"}));

    // No record at the position and no free one: with insert flag 0 nothing is written.
    const ldb_watch_composition more = Row(0, 6, 31);
    EXPECT_EQ(db.UpdateMktWatchDBOnInitiate(Position(0, 6), &more, &status, 0, 0), 1);
    EXPECT_NE(status, 0);
    EXPECT_EQ(db.GetCompInfo(0, 6, &first, 0), -2);
    EXPECT_EQ(db.UpdateMktWatchDBOnInitiate(Position(0, 6), &more, &status, 0, 1), 1);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(db.GetCompInfo(0, 6, &first, 0), 0);

    // An occupied position is refused unless inserting is asked for.
    EXPECT_EQ(db.WriteFoMktWatchCompDB(&more, 0, 0), -5);
    EXPECT_EQ(db.GetCompInfoPane(0, list, 0, 500), 0);
    EXPECT_EQ(Rows(list).size(), 3u);
}

TEST_F(ClientsWatchTest, WatchRecordIsFoundByItsKeyAndTakesOverABlankRecord)
{
    ASSERT_EQ(db.WriteFoMktWatchDB(0, 1), 0);
    ldb_watch_info blank{};
    EXPECT_EQ(db.GetWatchInfo(0, -1, 0, &blank, 1), 0);
    EXPECT_STREQ(blank.instrument_name, "******");
    EXPECT_STREQ(blank.symbol, "**********");
    EXPECT_STREQ(blank.series, "**");
    EXPECT_STREQ(blank.code, "**");
    EXPECT_EQ(blank.char42, ' ');
    EXPECT_EQ(blank.last_trade_indicator, ' ');
    EXPECT_EQ(blank.char45, 0);

    // A stored value the market watch never sets survives its rewrite.
    blank.value102 = 77;
    ASSERT_EQ(db.GetDBSlot(1)->task->TrBegin("seed"), 0);
    ASSERT_EQ(db.GetDBSlot(1)->task->RecWrite(&blank), 0);
    ASSERT_EQ(db.GetDBSlot(1)->task->TrEnd(), 0);

    ldb_watch_info w{};
    w.token = 42;
    w.market_type = 1;
    w.second_token = 99;
    std::memset(w.second_text, 'S', sizeof w.second_text);
    std::memset(w.symbol, 'Y', sizeof w.symbol);
    w.last_traded_price = 12345;
    w.value102 = 5;
    db.UpdateWatchInfo(42, 1, 99, &w, 1, 1);
    ldb_watch_info out{};
    // Market type 1: the second leg plays no part in the key.
    EXPECT_EQ(db.GetWatchInfo(42, 1, 12345, &out, 1), 0);
    EXPECT_EQ(out.second_token, 0u);
    EXPECT_EQ(out.second_text[0], 0);
    EXPECT_EQ(out.last_traded_price, 12345);
    EXPECT_EQ(out.value102, 77);
    EXPECT_EQ(std::string(out.symbol), std::string(10, 'Y'));
    EXPECT_EQ(db.GetWatchInfo(0, -1, 0, &out, 1), -2); // the blank record was taken over

    // Spreads are told apart by their second leg; without a blank record only insert adds.
    ldb_watch_info s{};
    s.token = 42;
    s.market_type = 5;
    s.second_token = 43;
    SET_TEXT(s.second_text, "LEG2");
    db.UpdateWatchInfo(42, 5, 43, &s, 1, 0);
    EXPECT_EQ(db.GetWatchInfo(42, 5, 43, &out, 1), -2);
    db.UpdateWatchInfo(42, 5, 43, &s, 1, 1);
    EXPECT_EQ(db.GetWatchInfo(42, 5, 43, &out, 1), 0);
    EXPECT_STREQ(out.second_text, "LEG2");
    EXPECT_EQ(db.GetWatchInfo(42, 5, 44, &out, 1), -2);
}

TEST_F(ClientsWatchTest, UserRecordWritersChangeOnlyTheirFields)
{
    EXPECT_EQ(db.SetUserStatus(0, 0), -2);
    USER_RECORD rec{};
    rec.status = 'Y';
    rec.day_value = 5;
    EXPECT_EQ(db.UpdateUserStatus(rec, 0), -2);
    EXPECT_EQ(db.WritePWDToLDB("secret", 0), -2);
    EXPECT_EQ(db.CheckPWDInLDB("secret", 0), -2); // nothing was inserted

    ASSERT_EQ(db.AddPWDToLDB("first", 0), 0);
    ASSERT_EQ(db.SetUserStatus(1, 0), 0);
    EXPECT_EQ(db.UpdateUserStatus(rec, 0), 0);
    EXPECT_EQ(db.WritePWDToLDB("secret", 0), 0);
    EXPECT_EQ(db.CheckPWDInLDB("secret", 0), 0);
    EXPECT_EQ(db.CheckPWDInLDB("first", 0), 1);
    ASSERT_EQ(db.WriteUserRecord(88, 0), 0);

    USER_RECORD row{};
    kz::recordstore::Task* t = db.GetDBSlot(0)->task;
    ASSERT_EQ(t->RecFirst(ldb::LDB_USER), 0);
    ASSERT_EQ(t->RecRead(&row), 0);
    EXPECT_EQ(row.status, 'Y');
    EXPECT_EQ(row.day_value, 88);
    EXPECT_EQ(row.in_use, 1);
    // The password field never holds the text.
    EXPECT_EQ(std::string(row.password, sizeof row.password).find("secret"), std::string::npos);
}

TEST_F(ClientsWatchTest, WatchInformationTakesTheFiguresOfTheMarketPicture)
{
    EXPECT_EQ(db.UpdateFOMktWatchDBWatchInfo(42, 1, 0, 1, 1), -2); // no picture: nothing written
    ldb_security_info sec{};
    sec.token = 42;
    SET_TEXT(sec.instrument_name, "EQUITY");
    SET_TEXT(sec.symbol, "ACME");
    SET_TEXT(sec.series, "EQ");
    ASSERT_EQ(db.GetDBSlot(-1)->task->FillNew(ldb::LDB_SECURITY, &sec), 0);
    ldb_market_info picture{};
    picture.token = 42;
    picture.book_type = 1;
    picture.last_traded_price = 12345;
    picture.traded_qty = 700;
    picture.high_price = 13000;
    picture.low_price = 12000;
    picture.net_price_change = -55;
    ASSERT_EQ(db.GetDBSlot(-1)->task->FillNew(ldb::LDB_MARKET_INFO, &picture), 0);

    ASSERT_EQ(db.UpdateFOMktWatchDBWatchInfo(42, 1, 0, 1, 1), 0);
    ldb_watch_info out{};
    ASSERT_EQ(db.GetWatchInfo(42, 1, 0, &out, 1), 0);
    EXPECT_STREQ(out.symbol, "ACME");
    EXPECT_EQ(out.last_traded_price, 12345);
    EXPECT_EQ(out.traded_quantity, 700);
    EXPECT_EQ(out.high_price, 13000);
    EXPECT_EQ(out.low_price, 12000);
    EXPECT_EQ(out.price_change, -55);

    // A stored record keeps its other fields; only the figures follow the picture.
    out.buy_price = 999;
    ASSERT_EQ(db.UpdateWatchInfo(42, 1, 0, &out, 1, 0), 0);
    picture.last_traded_price = 12400;
    kz::recordstore::Task* t = db.GetDBSlot(-1)->task;
    ASSERT_EQ(t->KeyFind(ldb::KEY_MKT_TOKEN, &picture.token), 0);
    ASSERT_EQ(t->RecWrite(&picture), 0);
    ASSERT_EQ(db.UpdateFOMktWatchDBWatchInfo(42, 1, 0, 1, 0), 0);
    ASSERT_EQ(db.GetWatchInfo(42, 1, 0, &out, 1), 0);
    EXPECT_EQ(out.last_traded_price, 12400);
    EXPECT_EQ(out.buy_price, 999);
}

} // namespace kzt_clients_watch_test
