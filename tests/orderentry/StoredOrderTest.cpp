/*
 * Checks how COrderZORA loads an order stored in the local database for modification or
 * cancellation, refuses some stored states and missing orders, turns to the host in some cases,
 * and runs the quick cancellation. SetUp routes host requests into a capture that keeps each
 * message's bytes in posted. The tests judge what went to the host by its count and by the 16-bit
 * code read at byte offset 8. Store writes one order numbered 4242 into the fixture's database.
 * TearDown drops the capture and clears the global g_bQuickCancelPending so neither carries into
 * the next test.
 */
#include "OrderValidationFixture.h"

#include "ordertrade/COTHostHelperZORA.h"

#include <vector>
#include "support/FakeServices.h"
#include <optional>

class StoredOrderTest : public OrderValidationFixture {
protected:
    void SetUp() override
    {
        OrderValidationFixture::SetUp();
        // Each request's n bytes are copied into posted and the post reports 1. An empty posted
        // therefore means nothing went to the host.
        requestPoster.emplace([this](int, const u8* m, std::size_t n) {
            posted.emplace_back(m, m + n);
            return 1;
        });
    }
    void TearDown() override
    {
        requestPoster.reset();
        g_bQuickCancelPending = 0;
        OrderValidationFixture::TearDown();
    }
    // side defaults to 2 and mark is stored as the recall/repay text, so most tests store the same
    // order and vary only its state and book type.
    void Store(i16 state, i16 book, i16 side = 2, const char* mark = "")
    {
        ldb_order_info o{};
        o.order_no = 4242;
        o.marker = 1;
        o.state = state;
        o.book_type = book;
        o.side = side;
        // The stored price's sign follows the side. Side 1 stores -1250 and any other side 1250,
        // which the modification test reads back as "12.50".
        o.price = side == 1 ? -1250 : 1250;
        o.qty_remaining = 60;
        o.total_qty = 100;
        o.client_type = 1;
        SET_TEXT(o.account, "AC1");
        SET_TEXT(o.symbol, "IDZO");
        SET_TEXT(o.series, "SL");
        SET_TEXT(o.instrument_name, "EQUITY");
        SET_TEXT(o.settlor, "P1");
        SET_TEXT(o.recall_repay, mark);
        o.validity = '2';
        o.entry_time = 11;
        o.last_activity_time = 22;
        o.traded_qty = 40;
        o.user_id = 815;
        o.branch_no = 44;
        // -1 is the undated expiry a capital-market security stores; the undated-security test
        // below relies on it.
        o.expiry_date = -1;
        // AddOrdConOutLDB returns 0 when the row is added.
        ASSERT_EQ(db.AddOrdConOutLDB(&o, 1), 0);
    }
    COTHostHelperZORA helper;
    std::vector<std::vector<u8>> posted;
    std::optional<kztest::HostRequestsThrough> requestPoster;
};

TEST_F(StoredOrderTest, ModificationLoadsTheStoredOrder)
{
    // State 2, book 1 and mark "RP" is a stored order that loads locally. szQuantity takes
    // qty_remaining's 60, szRemainingQty takes total_qty's 100, and lHostRef3 takes traded_qty's
    // 40.
    Store(2, 1, 2, "RP");
    COrderZORA order(values, &helper);
    ORDER_RECORD r{};
    r.nMode = 3;
    EXPECT_EQ(order.LoadOrderForModify("4242", &r), 0);
    EXPECT_EQ(r.nSide, 10);
    EXPECT_STREQ(r.szSymbol, "IDZO");
    EXPECT_STREQ(r.szPrice, "12.50");
    EXPECT_EQ(r.cPriceType, 'L');
    EXPECT_STREQ(r.szQuantity, "60");
    EXPECT_STREQ(r.szRemainingQty, "100");
    EXPECT_EQ(r.nProCli, 2);
    EXPECT_STREQ(r.szAccount, "AC1");
    EXPECT_EQ(r.nValidity, 3);
    EXPECT_STREQ(r.szDisclosedQty, "Disclosed");
    EXPECT_STREQ(r.szTriggerPrice, "TrgPrice");
    EXPECT_STREQ(r.szRemarks, "Remarks");
    EXPECT_EQ(r.lHostRef3, 40u);
    EXPECT_STREQ(r.szUserId, "815");
    EXPECT_EQ(order.OriginalRecord().dOrderNumber, 4242.0);
    EXPECT_TRUE(posted.empty());
}

TEST_F(StoredOrderTest, RefusedStatesAndMissingOrders)
{
    // A stored order in state 4 cannot be cancelled: the load returns 61706 and points at error
    // field 72.
    Store(4, 1);
    COrderZORA order(values, &helper);
    ORDER_RECORD r{};
    r.nMode = 4;
    EXPECT_EQ(order.LoadOrderForCancel("4242", &r), 61706);
    EXPECT_EQ(order.ErrorField(), 72);

    // A dealer is told the order is not in the book; a corporate manager asks the host.
    COrderZORA dealer(values, &helper);
    // r is reused; only the mode changes for the modification loads of order 777, which was never
    // stored.
    r.nMode = 3;
    EXPECT_EQ(dealer.LoadOrderForModify("777", &r), 66);
    EXPECT_EQ(dealer.ErrorId(), 61709);
    EXPECT_TRUE(posted.empty());
    // The user type is set before the constructor because values is handed to it. This manager
    // gets 'E' and posts one request with code 1710, where the dealer above got 66 and posted
    // nothing.
    values.nUserType = 4;
    COrderZORA manager(values, &helper);
    EXPECT_EQ(manager.LoadOrderForModify("777", &r), 'E');
    EXPECT_EQ(manager.ErrorId(), 61686);
    EXPECT_EQ(manager.FetchedFromHost(), 1);
    ASSERT_EQ(posted.size(), 1u);
    i16 code = 0;
    std::memcpy(&code, posted[0].data() + 8, 2);
    EXPECT_EQ(code, 1710);
}

TEST_F(StoredOrderTest, AuctionOrdersAreAlwaysFetchedForModification)
{
    // Book type 7 loads locally for cancellation, but modification still posts a request with code
    // 1720 although the order is stored.
    Store(2, 7);
    COrderZORA order(values, &helper);
    ORDER_RECORD r{};
    r.nMode = 4;
    EXPECT_EQ(order.LoadOrderForCancel("4242", &r), 0);
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(order.LoadOrderForModify("4242", &r), 'E');
    ASSERT_EQ(posted.size(), 1u);
    i16 code = 0;
    std::memcpy(&code, posted[0].data() + 8, 2);
    EXPECT_EQ(code, 1720);
}

TEST_F(StoredOrderTest, QuickCancellation)
{
    kz::MessageBoxRecorder boxes;
    ORDER_RECORD c{};
    SET_TEXT(c.szSymbol, "SYMBOL");
    SET_TEXT(c.szSeries, "SE");
    c.nSide = 10;
    c.nOrderKind = 8;
    c.nProCli = 4;
    COrderZORA order(values, &helper);
    // IDNO to the confirmation box stops the cancellation: the call returns 0 and GetErrorText
    // reports 161 with no text and field 3.
    boxes.pushAnswer(IDNO);
    EXPECT_EQ(order.SendQuickCancel(c), 0);
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0], "All Repay Orders will be cancelled.");
    std::string text;
    int field = 0;
    EXPECT_EQ(order.GetErrorText(text, &field), 161);
    EXPECT_EQ(text, "");
    EXPECT_EQ(field, 3);
    // With IDYES the same order returns 1 with ErrorId 61723 and posts exactly one request.
    boxes.pushAnswer(IDYES);
    EXPECT_EQ(order.SendQuickCancel(c), 1);
    EXPECT_EQ(order.ErrorId(), 61723);
    ASSERT_EQ(posted.size(), 1u);

    // Series "SL" instead of "SE" is refused with 61712.
    SET_TEXT(c.szSeries, "SL");
    EXPECT_EQ(order.SendQuickCancel(c), 0);
    EXPECT_EQ(order.ErrorId(), 61712);

    // One security: the count first, the cancellation on the second submission.
    SET_TEXT(c.szSymbol, "IDZO");
    SET_TEXT(c.szInstrument, "EQUITY");
    SET_TEXT(c.szExpiryDate, "DDMMMYYYY");
    c.nOrderKind = 1;
    posted.clear();
    // The pending flag is not cleared between these two calls. The first posts code 1730 (the
    // count) and the second posts 2060 (the cancellation).
    EXPECT_EQ(order.SendQuickCancel(c), 1);
    EXPECT_EQ(order.SendQuickCancel(c), 1);
    ASSERT_EQ(posted.size(), 2u);
    i16 first = 0, second = 0;
    std::memcpy(&first, posted[0].data() + 8, 2);
    std::memcpy(&second, posted[1].data() + 8, 2);
    EXPECT_EQ(first, 1730);
    EXPECT_EQ(second, 2060);
}

// A lending security without a maturity date is stored with 0 where a capital-market security
// stores -1: the order check and the quick cancellation both read "-1" and the placeholder as
// no date and find either; a real date finds neither.
TEST_F(StoredOrderTest, UndatedSecurityIsFoundByTheOrderCheckAndTheQuickCancellation)
{
    // There are five cases, each stored expiry paired with the date text the order carries. found
    // decides both the Validate result (1 with ErrorId -1, or 0 with 10025) and the quick
    // cancellation result (1 with 61723, or 0 with 61713).
    struct Case {
        i32 stored;
        const char* text;
        bool found;
    } cases[] = {
        {-1, "-1", true}, {-1, "DDMMMYYYY", true}, {0, "-1", true}, {0, "DDMMMYYYY", true}, {0, "15JAN2030", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " stored " + std::to_string(c.stored));
        // The fixture's security row is rewritten with this case's expiry before each order is
        // built.
        security.expiry_date = c.stored;
        ASSERT_EQ(db.UpdtSecInLDB(security, 0), 0);
        ORDER_RECORD r = Order();
        SET_TEXT(r.szExpiryDate, c.text);
        COrderZORA entry(values, &helper);
        EXPECT_EQ(entry.Validate(r), c.found ? 1 : 0);
        EXPECT_EQ(entry.ErrorId(), c.found ? -1 : 10025);

        // Cleared so that each case's cancellation starts afresh and does not continue the
        // previous case's pending request.
        g_bQuickCancelPending = 0;
        COrderZORA cancel(values, &helper);
        EXPECT_EQ(cancel.SendQuickCancel(r), c.found ? 1 : 0);
        EXPECT_EQ(cancel.ErrorId(), c.found ? 61723 : 61713);
    }
}

TEST(AuctionSide, BorrowingActionsAskForSideOne)
{
    // The match is not only on upper case: lowercase "recall" also gives side 1.
    for (const char* a : {"BUY", "BORROW", "recall"})
        EXPECT_EQ(COrderZORA::AuctionSideOf(a), 1) << a;
    for (const char* a : {"LEND", "REPAY", "SELL"})
        EXPECT_EQ(COrderZORA::AuctionSideOf(a), 2) << a;
}

// A corporate manager's branch id and a branch manager's user id are numbers: the prompt, a prompt
// cut to the field's width, or any other text is refused as no id before anything is sent.
TEST_F(StoredOrderTest, QuickCancellationRefusesABranchOrUserIdThatIsNoNumber)
{
    // User type 4 puts the id in szBranchId and type 5 in szUserId. A refusal of 0 means the id
    // must pass.
    struct Case {
        i16 userType;
        const char* id;
        int refusal; // 0: goes on
    };
    const Case cases[] = {
        {4, "", 61716}, {4, "BRID", 61716}, {4, "BRI", 61716}, {4, "BrId", 61716}, {4, "1 2", 61716},
        {4, "12", 0},   {5, "", 61715},     {5, "USER", 61715}, {5, "USE", 61715}, {5, "2004", 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.id) + " for user type " + std::to_string(k.userType));
        kz::MessageBoxRecorder boxes;
        // An IDNO answer is queued in case a confirmation box is shown.
        boxes.pushAnswer(IDNO);
        values.nUserType = k.userType;
        COrderZORA order(values, &helper);
        ORDER_RECORD c{};
        SET_TEXT(c.szSymbol, "SYMBOL");
        SET_TEXT(c.szSeries, "SE");
        c.nSide = 10;
        c.nOrderKind = 8;
        c.nProCli = 4;
        if (k.userType == 4)
            SET_TEXT(c.szBranchId, k.id);
        else
            SET_TEXT(c.szUserId, k.id);
        order.SendQuickCancel(c);
        // For an id that passes, only the absence of both id refusals is checked, since later
        // steps may set another error.
        if (k.refusal)
            EXPECT_EQ(order.ErrorId(), k.refusal);
        else
            EXPECT_NE(order.ErrorId(), 61716);
        if (!k.refusal)
            EXPECT_NE(order.ErrorId(), 61715);
    }
}
