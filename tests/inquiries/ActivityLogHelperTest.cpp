/*
 * Drives CActivityLogHelperCM through the fixture's store, session, criteria and captured messages
 * (sent) in two modes. In local mode StartInquiry reads the security's activity from the market's
 * database into m_Rows, and ReadPage moves four rows at a time: 1 the page above, 2 the page
 * below, 3 the first page, 4 the last. In host mode StartInquiry posts a transaction 1050 request,
 * ProcessReply turns the reply into rows, and RequestPage posts the next request only while none
 * is pending. StartInquiry must come before any paging or reply.
 */
#include "ActivityLogFixture.h"

#include "core/ByteReader.h"


TEST_F(ActivityLogTest, LocalPagesWalkTheActivityKeyInBothDirections)
{
    // Seven records give a full first page of four and a last page of three, so each direction
    // meets a different boundary.
    StoreMany(7);
    auto h = MakeHelper();
    ASSERT_EQ(h.StartInquiry(&criteria), 0);
    EXPECT_EQ(h.m_bLocal, 1);
    EXPECT_EQ(Numbers(h), (Numbers_t{1, 2, 3, 4}));
    // Direction 2 moves below the page shown; only three activities remain, so the page holds 5 to
    // 7.
    h.ReadPage(2);
    EXPECT_EQ(Numbers(h), (Numbers_t{5, 6, 7}));
    // Direction 4 shows the last four activities, so 4 comes back from the page before.
    h.ReadPage(4);
    EXPECT_EQ(Numbers(h), (Numbers_t{4, 5, 6, 7}));
    // Only three activities lie before this page: the first page is shown again.
    h.ReadPage(1);
    EXPECT_EQ(Numbers(h), (Numbers_t{1, 2, 3, 4}));
    // Direction 3 goes to the first page; asked on the first page, it shows the same four rows.
    h.ReadPage(3);
    EXPECT_EQ(Numbers(h), (Numbers_t{1, 2, 3, 4}));
    // Local mode posts no host request at any step.
    EXPECT_TRUE(sent.empty());
}

TEST_F(ActivityLogTest, DownPastTheEndKeepsThePageToPageBackFrom)
{
    StoreMany(8);
    auto h = MakeHelper();
    ASSERT_EQ(h.StartInquiry(&criteria), 0);
    h.ReadPage(2);
    EXPECT_EQ(Numbers(h), (Numbers_t{5, 6, 7, 8}));
    // Paging down from the last page finds nothing. m_nRowCount drops to 0, but m_nFirstRow,
    // m_nLastRow and rows 5 to 8 stay, so the next move up starts from that page and shows 1 to 4.
    h.ReadPage(2);
    EXPECT_EQ(h.m_nRowCount, 0);
    EXPECT_EQ(h.m_nFirstRow, 0);
    EXPECT_EQ(h.m_nLastRow, 3);
    EXPECT_EQ(h.m_Rows[3].orderNo, 8);
    h.ReadPage(1);
    EXPECT_EQ(Numbers(h), (Numbers_t{1, 2, 3, 4}));
}

TEST_F(ActivityLogTest, LastPageOfFewActivitiesStartsAtRowZero)
{
    StoreMany(2);
    auto h = MakeHelper();
    ASSERT_EQ(h.StartInquiry(&criteria), 0);
    // With two activities the last page is rows 0 and 1, with m_nLastRow 1, not blank rows
    // followed by the activities.
    h.ReadPage(4);
    EXPECT_EQ(Numbers(h), (Numbers_t{1, 2}));
    EXPECT_EQ(h.m_nLastRow, 1);
}

TEST_F(ActivityLogTest, SecurityWithoutActivityHasAnEmptyPageAndNothingToPage)
{
    // The only stored activity belongs to OTHER, not to the security asked for.
    Store([] {
        auto r = Activity(1);
        std::strcpy(r.symbol, "OTHER");
        return r;
    }());
    auto h = MakeHelper();
    ASSERT_EQ(h.StartInquiry(&criteria), 0);
    // An empty result still returns 0 from StartInquiry; paging both ways afterwards leaves the
    // count at 0 and m_nFirstRow at -1.
    EXPECT_EQ(h.m_nRowCount, 0);
    h.ReadPage(2);
    h.ReadPage(1);
    EXPECT_EQ(h.m_nRowCount, 0);
    EXPECT_EQ(h.m_nFirstRow, -1);
}

TEST_F(ActivityLogTest, AccountChoosesWhoseActivityIsShown)
{
    // Activity 1 has client type 2 and an empty account; activity 3 is moved to account AC2.
    auto own = Activity(1);
    own.client_type = 2;
    std::strcpy(own.account, "");
    Store(own);
    Store(Activity(2)); // client AC1
    auto other = Activity(3);
    std::strcpy(other.account, "AC2");
    Store(other);
    const struct
    {
        const char* account;
        Numbers_t expected;
    } cases[] = {{"PRO", {1}}, {"ALL CLIENT", {2, 3}}, {"ALL", {1, 2, 3}}, {"AC2", {3}}, {"NOBODY", {}}};
    // PRO picks only activity 1, ALL CLIENT the client ones, and ALL both kinds. Any other text is
    // matched as an account, so an unknown account gives an empty page rather than an error.
    for (const auto& c : cases)
    {
        SetCriteria("BOND1", c.account);
        auto h = MakeHelper();
        ASSERT_EQ(h.StartInquiry(&criteria), 0);
        EXPECT_EQ(Numbers(h), c.expected) << c.account;
    }
}

TEST_F(ActivityLogTest, HiddenKindsAreSkippedAndUnknownKindsShowOnlyCommonFields)
{
    // Kinds 3 and 16 are never shown. Kind 4 is hidden when marker is 1. Kind 9 is shown, but its
    // kind-specific fields are not filled.
    Store(Activity(1, 3));
    auto hidden = Activity(2, 4);
    hidden.marker = 1;
    Store(hidden);
    Store(Activity(3, 4));
    Store(Activity(4, 9, 1, 500));
    Store(Activity(5, 16));
    auto h = MakeHelper();
    ASSERT_EQ(h.StartInquiry(&criteria), 0);
    ASSERT_EQ(Numbers(h), (Numbers_t{3, 4}));
    // Row 1 is the kind 9 activity: quantity, price and terms stay 0, while side and participant
    // come through.
    const ACTIVITY_LOG_ROW odd = h.m_Rows[1];
    EXPECT_EQ(odd.recordKind, 9);
    EXPECT_EQ(odd.quantity, 0);
    EXPECT_EQ(odd.price, 0);
    EXPECT_EQ(odd.terms, 0);
    EXPECT_EQ(odd.buySell, 1);
    EXPECT_STREQ(odd.participant, "PART01");
}

TEST_F(ActivityLogTest, DatabaseRecordsBecomeRows)
{
    auto buy = Activity(1, 1, 1, 12345);
    // The trigger price is stored signed; the row keeps its magnitude, 12000.
    buy.trigger_price = -12000;
    buy.fill_condition = '1';
    buy.validity = '3';
    buy.good_till = 777;
    // With disclosed_qty set, the row's disclosedQty is the remaining quantity, 40, not the flag.
    buy.disclosed_qty = 1;
    buy.disclosed_qty_remaining = 40;
    std::strcpy(buy.row_tag, "OM");
    std::strcpy(buy.recall_repay, "RC");
    Store(buy);
    auto market = Activity(2, 2, 2, 0);
    // price_kind '2' is copied into atoMarket, and the row's price stays 0.
    market.price_kind = '2';
    market.min_fill_qty = 5;
    // This record has the same fill_condition as the buy, but validity '1' instead of '3' and a
    // minimum fill. Its terms come out 5 rather than 2, and gtdDate stays 0.
    market.fill_condition = '1';
    market.validity = '1';
    Store(market);
    // Kind 11 is a trade: quantity and price come from trade_qty and trade_price, not the order
    // fields, and atoMarket stays blank.
    auto trade = Activity(3, 11, 1, 0);
    trade.trade_qty = 30;
    trade.trade_price = 990;
    trade.trade_no = 55;
    std::strcpy(trade.row_tag, "B ");
    Store(trade);
    auto h = MakeHelper();
    ASSERT_EQ(h.StartInquiry(&criteria), 0);
    ASSERT_EQ(h.m_nRowCount, 3);
    const ACTIVITY_LOG_ROW b = h.m_Rows[0];
    EXPECT_EQ(b.userId, 202u);
    EXPECT_EQ(b.price, 12345);
    EXPECT_EQ(b.triggerPrice, 12000);
    EXPECT_EQ(b.terms, 2); // all or none, good till date
    EXPECT_EQ(b.gtdDate, 777u);
    EXPECT_EQ(b.disclosedQty, 40);
    EXPECT_EQ(b.quantity, 100);
    EXPECT_EQ(b.atoMarket, ' ');
    EXPECT_STREQ(b.activity, "OM");
    EXPECT_STREQ(b.recallRepay, "RC");
    const ACTIVITY_LOG_ROW m = h.m_Rows[1];
    EXPECT_EQ(m.price, 0);
    EXPECT_EQ(m.atoMarket, '2');
    EXPECT_EQ(m.terms, 4 | 1); // minimum fill clears all or none
    EXPECT_EQ(m.gtdDate, 0u);
    const ACTIVITY_LOG_ROW t = h.m_Rows[2];
    EXPECT_EQ(t.quantity, 30);
    EXPECT_EQ(t.price, 990);
    EXPECT_EQ(t.tradeNo, 55u);
    EXPECT_EQ(t.atoMarket, ' ');
}

TEST_F(ActivityLogTest, UnknownSecurityOrLowTokenStartsNothing)
{
    // Security LOW has token 1234. The helper refuses it with 2 before posting anything and leaves
    // m_nRowCount at -1; an unknown symbol returns 1.
    AddSecurity("LOW", 1234);
    auto h = MakeHelper();
    SetCriteria("NOSUCH", "ALL");
    EXPECT_EQ(h.StartInquiry(&criteria), 1);
    auto low = MakeHelper();
    SetCriteria("LOW", "ALL");
    EXPECT_EQ(low.StartInquiry(&criteria), 2);
    EXPECT_EQ(low.m_nRowCount, -1);
    EXPECT_TRUE(sent.empty());
}

TEST_F(ActivityLogTest, ModeFollowsTheUserOfTheMarket)
{
    const struct
    {
        int32_t userType, managerType;
        const char* user;
        int local;
    } cases[] = {{0, 0, "202", 1}, {0, 3, "202", 0}, {2, 0, "202", 0}, {4, 1, "202", 1},
                 {5, 2, "202", 1},  {5, 0, "203", 0}, {7, 9, "1", 1}};
    // Each row pins one combination of session user type, manager type and criteria user to local
    // (1) or host (0); a failure names the three inputs.
    for (const auto& c : cases)
    {
        session.userType = c.userType;
        session.managerType = c.managerType;
        SetCriteria("BOND1", "ALL");
        std::strcpy(criteria.userId, c.user);
        auto h = MakeHelper();
        ASSERT_EQ(h.StartInquiry(&criteria), 0);
        EXPECT_EQ(h.m_bLocal, c.local) << c.userType << "/" << c.managerType << "/" << c.user;
    }
}

TEST_F(ActivityLogTest, MarketTypeLetterIgnoresCase)
{
    auto auction = Activity(1);
    auction.book_group = 4;
    Store(auction);
    Store(Activity(2));
    // A lower-case a selects market type 4, so only the activity in book group 4 is read.
    std::strcpy(criteria.marketType, "a");
    auto h = MakeHelper();
    ASSERT_EQ(h.StartInquiry(&criteria), 0);
    EXPECT_EQ(h.m_nMarketType, 4);
    EXPECT_EQ(Numbers(h), (Numbers_t{1}));
}

TEST_F(ActivityLogTest, ReadsTheDatabaseOfTheSecuritysMarket)
{
    // Store's second argument chooses the database. With session.market 0, only activity 2, stored
    // in database 0, is read.
    Store(Activity(1), 1);
    Store(Activity(2), 0);
    session.market = 0;
    auto h = MakeHelper();
    ASSERT_EQ(h.StartInquiry(&criteria), 0);
    EXPECT_EQ(Numbers(h), (Numbers_t{2}));
}

// ---- host mode ----------------------------------------------------------------------------

class ActivityLogHostTest : public ActivityLogTest
{
protected:
    void SetUp() override
    {
        ActivityLogTest::SetUp();
        // User type 2 gives host mode, as in the {2, 0, "202", 0} row of the mode table.
        session.userType = 2;
    }
};

TEST_F(ActivityLogHostTest, FirstRequestCarriesTheInquiry)
{
    std::strcpy(criteria.branch, "12");
    std::strcpy(criteria.userId, "4567");
    auto h = MakeHelper();
    ASSERT_EQ(h.StartInquiry(&criteria), 0);
    EXPECT_EQ(h.m_bLocal, 0);
    ASSERT_EQ(sent.size(), 1u);
    const auto& q = sent[0];
    // The request is 86 bytes, and its header repeats that length.
    ASSERT_EQ(q.size(), 86u);
    EXPECT_EQ(hostmsg::GetTransactionCode(q.data()), 1050);
    EXPECT_EQ(hostmsg::GetMessageLength(q.data()), 86);
    hostmsg::ByteReader r(q.data(), q.size());
    // The token sits at 38 and 1 at 42, then the trading member id NUL-padded to six at 44. Branch
    // 12 and user 4567 follow at 50 and 52, both parsed from the criteria text. The account is at
    // 56 and '2' at 66. The last row's order number (0 with no rows) is at 68, its key (blanks
    // here) at 76, and 'H' at 84.
    EXPECT_EQ(r.U32(38), static_cast<uint32_t>(kToken));
    EXPECT_EQ(r.I16(42), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&q[44]), 6), std::string("M0001\0", 6));
    EXPECT_EQ(r.I16(50), 12);
    EXPECT_EQ(r.U32(52), 4567u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&q[56]), 3), "ALL");
    EXPECT_EQ(q[66], '2');
    EXPECT_EQ(r.F64(68), 0.0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&q[76]), 8), "        ");
    EXPECT_EQ(q[84], 'H');
    // Rows stay unset (-1) until a reply arrives.
    EXPECT_EQ(h.m_nRowCount, -1);
}

TEST_F(ActivityLogHostTest, AccountFieldOfTheRequest)
{
    const struct
    {
        const char* account;
        const char* tm;
        std::string expected;
    } cases[] = {{"pro", "M01  ", std::string("M01\0      ", 10)},
                 {"ALL CLIENT", "M0001", "ALL CLIENT"},
                 {"", "M0001", "          "}};
    // For pro, the trading member id goes without its trailing blanks, NUL-terminated and
    // blank-padded to ten bytes. Other accounts go as their text, and an empty account as ten
    // blanks.
    for (const auto& c : cases)
    {
        sent.clear();
        SetCriteria("BOND1", c.account);
        std::strcpy(criteria.tradingMemberId, c.tm);
        auto h = MakeHelper();
        ASSERT_EQ(h.StartInquiry(&criteria), 0);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&sent[0][56]), 10), c.expected) << c.account;
    }
}

TEST_F(ActivityLogHostTest, ReplyRowsBecomeThePageAndPagingSendsOneRequestAtATime)
{
    auto h = MakeHelper();
    ASSERT_EQ(h.StartInquiry(&criteria), 0);
    h.RequestPage(2); // still waiting for the first page
    ASSERT_EQ(sent.size(), 1u);
    ReplyRecord buy;
    buy.orderNo = 11;
    buy.buySell = 1;
    buy.price = -12345;
    buy.trigger = -100;
    // Of terms 8|16|4|2|64, only 8|2 reach the row, and the row shows atoMarket '2'.
    buy.terms = 8 | 16 | 4 | 2 | 64;
    buy.key = "KEYFIRST";
    ReplyRecord trade;
    trade.orderNo = 12;
    trade.buySell = 1;
    // Negative prices in the reply become positive in the row, as do trigger prices.
    trade.price = -500;
    trade.activity = "TM";
    trade.tradeNo = 9;
    trade.key = "KEYLAST0";
    const auto reply = Reply({buy, trade});
    ASSERT_EQ(h.ProcessReply(reply.data(), reply.size()), 0);
    ASSERT_EQ(h.m_nRowCount, 2);
    const ACTIVITY_LOG_ROW b = h.m_Rows[0];
    EXPECT_EQ(b.price, 12345);
    EXPECT_EQ(b.triggerPrice, 100);
    EXPECT_EQ(b.terms, 8 | 2);
    EXPECT_EQ(b.atoMarket, '2');
    const ACTIVITY_LOG_ROW t = h.m_Rows[1];
    EXPECT_EQ(t.price, 500);
    EXPECT_EQ(t.tradeNo, 9u);
    EXPECT_STREQ(t.activity, "TM");
    h.RequestPage(2);
    // The second RequestPage(2) finds the first one still pending and posts nothing.
    h.RequestPage(2);
    ASSERT_EQ(sent.size(), 2u);
    hostmsg::ByteReader r(sent[1].data(), sent[1].size());
    EXPECT_EQ(sent[1][84], 'D');
    // The down request carries 'D', the last row's order number 12 at 68 and that row's key at 76.
    EXPECT_EQ(r.F64(68), 12.0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&sent[1][76]), 8), "KEYLAST0");
}

TEST_F(ActivityLogHostTest, ReplyClaimingRecordsItDoesNotCarryIsDropped)
{
    auto h = MakeHelper();
    ASSERT_EQ(h.StartInquiry(&criteria), 0);
    ReplyRecord one;
    one.orderNo = 1;
    auto good = Reply({one});
    ASSERT_EQ(h.ProcessReply(good.data(), good.size()), 0);
    h.RequestPage(2);
    ReplyRecord two;
    two.orderNo = 2;
    // Reply's second argument overrides the header's record count: 3 are claimed but 2 carried, so
    // the reply is dropped and the earlier row stays.
    auto lying = Reply({two, two}, 3);
    EXPECT_EQ(h.ProcessReply(lying.data(), lying.size()), CActivityLogHelperCM::kReplyDropped);
    EXPECT_EQ(h.m_nRowCount, 1);
    EXPECT_EQ(h.m_Rows[0].orderNo, 1.0);
    // The records are in the block, but past the length the header gives.
    h.RequestPage(3);
    auto beyond = Reply({two, two});
    // The header now claims 100 bytes, ending before both records, though the buffer holds them.
    hostmsg::SetMessageLength(beyond.data(), 40 + 60);
    EXPECT_EQ(h.ProcessReply(beyond.data(), beyond.size()), CActivityLogHelperCM::kReplyDropped);
    EXPECT_EQ(h.m_nRowCount, 1);
    auto negative = Reply({two}, -1);
    // A count of -2 at offset 38 is dropped as well.
    hostmsg::ByteWriter(negative.data(), negative.size()).I16(38, -2);
    h.RequestPage(3);
    EXPECT_EQ(h.ProcessReply(negative.data(), negative.size()), CActivityLogHelperCM::kReplyDropped);
    EXPECT_EQ(h.m_nRowCount, 1);
    // A dropped reply leaves no request waiting: paging goes on.
    h.RequestPage(3);
    EXPECT_EQ(sent.size(), 5u);
}

TEST_F(ActivityLogHostTest, OnlyFourRecordsAreTakenAndUnaskedRepliesAreIgnored)
{
    auto h = MakeHelper();
    std::vector<ReplyRecord> six(6);
    for (int i = 0; i < 6; ++i)
        six[i].orderNo = i + 1;
    // The reply is built before StartInquiry. Six records are offered and only the first four are
    // taken.
    const auto reply = Reply(six);
    ASSERT_EQ(h.StartInquiry(&criteria), 0);
    ASSERT_EQ(h.ProcessReply(reply.data(), reply.size()), 0);
    EXPECT_EQ(Numbers(h), (Numbers_t{1, 2, 3, 4}));
    // Sent again, the same reply finds no request pending and is dropped.
    EXPECT_EQ(h.ProcessReply(reply.data(), reply.size()), CActivityLogHelperCM::kReplyDropped);
}

TEST_F(ActivityLogHostTest, ErrorReplyKeepsThePageAndItsTextUpToTheLastStop)
{
    auto h = MakeHelper();
    ASSERT_EQ(h.StartInquiry(&criteria), 0);
    std::vector<uint8_t> error(50 + 128, 0);
    // 1051 makes this an error reply. ProcessReply returns 1, keeps m_nRowCount at -1, and takes
    // the text from offset 50 up to its last full stop, cutting off " trailing".
    hostmsg::SetTransactionCode(error.data(), 1051);
    hostmsg::SetErrorCode(error.data(), 16001);
    const char text[] = "No activity. Try later. trailing";
    std::memcpy(&error[50], text, sizeof text - 1);
    EXPECT_EQ(h.ProcessReply(error.data(), error.size()), 1);
    EXPECT_EQ(h.m_strError, "No activity. Try later.");
    EXPECT_EQ(h.m_nRowCount, -1);
    // A text that runs to the end of a short reply is read no further than the reply.
    h.RequestPage(3);
    std::vector<uint8_t> shortError(60, 'x');
    hostmsg::SetTransactionCode(shortError.data(), 1051);
    hostmsg::SetErrorCode(shortError.data(), 1);
    shortError[58] = '.';
    // Bytes 50 to 59 of the 60-byte reply are all text. The last '.' is at 58, giving eight x and
    // a full stop.
    EXPECT_EQ(h.ProcessReply(shortError.data(), shortError.size()), 1);
    EXPECT_EQ(h.m_strError, "xxxxxxxx.");
}

TEST_F(ActivityLogHostTest, NoDownRequestWithoutARowAndAFailedPostBlocksNothing)
{
    auto h = MakeHelper();
    ASSERT_EQ(h.StartInquiry(&criteria), 0);
    const auto empty = Reply({});
    // An empty reply leaves m_nRowCount at 0. With no last row there is nothing to page down from,
    // so RequestPage(2) posts nothing.
    ASSERT_EQ(h.ProcessReply(empty.data(), empty.size()), 0);
    EXPECT_EQ(h.m_nRowCount, 0);
    h.RequestPage(2);
    EXPECT_EQ(sent.size(), 1u);
    // A failed post leaves no request pending, so once posting works RequestPage(4) goes out with
    // 'E'.
    postWorks = false;
    h.RequestPage(4);
    EXPECT_EQ(h.m_bRequestPending, 0);
    postWorks = true;
    h.RequestPage(4);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1][84], 'E');
}
