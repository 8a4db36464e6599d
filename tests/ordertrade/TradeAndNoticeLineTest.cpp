// Trades and order notices of the lending market: the message lines byte for byte, the trade
// records, and the faults of the trade store that must not come back (an overfilled order losing
// its current version, a trade of an unknown order dropped, a trade stored twice).
#include "platform/TestClocks.h"
#include "OrderReplies.h"
#include "OrderReplyFixture.h"
#include "core/WindowTypes.h"
#include "platform/KzAppLog.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindowMessages.h"
#include "support/RecordingWindow.h"

#include <functional>

using kztest::OrderMsg;
using kztest::WithDate;
namespace th = testhost::orders;

// Builds trades against the fixture's order and feeds them to HandleTradeConfirmation. Trade wraps
// an order body in a trade message, and Confirmation runs that message on a freshly reset record,
// so each test confirms an order first and then sends its trades through these two.
class TradeLineTest : public kztest::OrderReplyFixture {
protected:
    // A trade of order 1001 (confirmed as the fixture's order).
    std::vector<u8> Trade(i16 code, i32 number, i32 quantity, i32 remainingAfter, double order = 1001)
    {
        // The trade carries a whole order message of code 2073, with the order number written as a
        // double at offset 72; passing another number, as 7777 below, makes a trade of an order
        // that was never confirmed.
        OrderMsg m(2073);
        m.F64(72, order);
        th::TradeFill f;
        f.tradeNumber = number;
        f.quantity = quantity;
        // Price 1250 is shown as 12.50 in the lines, so a quantity of 40 yields "Amt Rs 500.00";
        // newVolume 30 is the quantity the trade modification notices report.
        f.price = 1250;
        f.remainingAfter = remainingAfter;
        f.tradeTime = 7000;
        f.newVolume = 30;
        return th::TradeMessage(code, m.b.data(), m.b.size(), f);
    }
    // Returns the handler's result as the tests read it: 1 when the confirmation wrote its lines,
    // 0 for a trade already stored. Fresh() comes first so that the rows and line_count checked
    // afterwards belong to this call.
    int Confirmation(const std::vector<u8>& t)
    {
        Fresh();
        return helper.HandleTradeConfirmation(OTHostMessage{t.data(), t.size()}, &rec, rec.lines[0]);
    }
};

namespace {
// A namespace-scope counter, because the local CountingBell class cannot reach the test's
// automatic variables; the test zeroes it before use.
int g_bells = 0;
}

// The trade notification rings once per new trade, never for a duplicate or during a download.
TEST_F(TradeLineTest, TheTradeNotificationRingsForNewTradesOnly)
{
    Confirm();
    g_bells = 0;
    // Stands in for the message box presenter: Present answers IDOK and Ring only counts, so
    // g_bells is the number of notification rings.
    struct CountingBell : kz::BoxPresenter {
        int Present(const QString&, const QString&, unsigned) override { return IDOK; }
        void Ring() override { ++g_bells; }
    } bell;
    kz::Installed<kz::BoxPresenter> bellIn(&bell);
    struct Step {
        i32 number;
        i32 remaining;
        int notify;
        int download;
        int rings;
    };
    // rings is a running total. Traced: 555 with notifications off stays 0; 556 rings, giving 1;
    // 556 again is a duplicate and stays 1; 557 arrives during a download and stays 1; 558 rings,
    // giving 2.
    const Step steps[] = {{555, 90, 0, 0, 0}, {556, 80, 1, 0, 1}, {556, 80, 1, 0, 1}, {557, 70, 1, 1, 1}, {558, 60, 1, 0, 2}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.number);
        gApp.m_bTradeNotification = s.notify;
        gApp.m_bMsgDownloadInProgress = s.download;
        // Each step trades 10 and lowers the remaining quantity by 10, so every new trade number
        // is a consistent part fill of the 100 ordered.
        Confirmation(Trade(2222, s.number, 10, s.remaining));
        EXPECT_EQ(g_bells, s.rings);
    }
    // gApp is shared by all tests, so both switches are put back off.
    gApp.m_bTradeNotification = 0;
    gApp.m_bMsgDownloadInProgress = 0;
}

TEST_F(TradeLineTest, PartAndFullTradeMoveTheOrderAndAreStoredOnce)
{
    Confirm();
    // 40 of 100 at 12.50: the first row shows "N 40 OF 100" and the amount 500.00, and the second
    // row shows the order, client and trade numbers. The current version then has state 3 with 60
    // remaining, and the trade is stored with state 11 and marker 2.
    ASSERT_EQ(Confirmation(Trade(2222, 555, 40, 60)), 1);
    EXPECT_EQ(Row(1), WithDate("10:20:30  M/C :3  TRD :  FOR BORROW IDZO SL {D}  N 40 OF 100       12.50 Amt Rs "
                               "500.00 For\t"));
    EXPECT_EQ(Row(2), "\t\t     ORD 1001  CLI C001  TRD 555   202 \t");
    EXPECT_EQ(rec.line_count, 2);
    ldb_order_info order = Current(1001);
    EXPECT_EQ(order.state, 3);
    EXPECT_EQ(order.qty_remaining, 60);
    ASSERT_EQ(Trades(1001).size(), 1u);
    EXPECT_EQ(Trades(1001)[0].state, 11);
    EXPECT_EQ(Trades(1001)[0].marker, 2);

    // The same confirmation again: no line, nothing stored.
    EXPECT_EQ(Confirmation(Trade(2222, 555, 40, 60)), 0);
    EXPECT_EQ(Trades(1001).size(), 1u);
    EXPECT_EQ(Current(1001).qty_remaining, 60);

    // The remaining 60, leaving nothing, fills the order: state 4, remaining 0, and a second
    // stored trade.
    ASSERT_EQ(Confirmation(Trade(2222, 556, 60, 0)), 1);
    order = Current(1001);
    EXPECT_EQ(order.state, 4);
    EXPECT_EQ(order.qty_remaining, 0);
    EXPECT_EQ(Trades(1001).size(), 2u);
}

TEST_F(TradeLineTest, TradeOfTheMembersOwnAccountHasOneRow)
{
    OrderMsg m(2073);
    m.Text(80, "ZB001     ").U16(188, 2).Text(151, "HEDGE");
    Confirm(m);
    th::TradeFill f;
    f.tradeNumber = 9;
    f.quantity = 100;
    f.price = 1250;
    f.tradeTime = 1;
    const auto t = th::TradeMessage(2222, m.b.data(), m.b.size(), f);
    ASSERT_EQ(Confirmation(t), 1);
    EXPECT_EQ(Row(1), WithDate("10:20:30  M/C :3  TRD :  FOR BORROW IDZO SL {D}  N 100 OF 100       12.50 Amt Rs "
                               "1250.00 TRD 9   202 Re:HEDGE \t"));
    EXPECT_EQ(rec.line_count, 1);
}

// The two trades add up to 80 + 50 = 130 on an order of 100. The second still closes the order
// (state 4, remaining 0), both trades are kept, and some application log line names trade 701 with
// the word "exceeds".
TEST_F(TradeLineTest, TradeLargerThanTheOrderClosesItAndIsLogged)
{
    std::vector<QString> log;
    // Collects every application log text into log while appLog lives.
    kztest::AppLogLines appLog([&](const QString& text) { log.push_back(text); });
    Confirm();
    ASSERT_EQ(Confirmation(Trade(2222, 700, 80, 20)), 1);
    ASSERT_EQ(Confirmation(Trade(2222, 701, 50, 0)), 1);
    const ldb_order_info order = Current(1001);
    EXPECT_EQ(order.state, 4);
    EXPECT_EQ(order.qty_remaining, 0);
    EXPECT_EQ(Trades(1001).size(), 2u);
    bool logged = false;
    for (const QString& line : log)
        logged = logged || (line.contains("701") && line.contains("exceeds"));
    EXPECT_TRUE(logged);
}

// Order 7777 was never confirmed, yet its trade is shown and stored like any other (state 11,
// marker 2); Current reporting state -1 means the trade made no current order version.
TEST_F(TradeLineTest, TradeOfAnOrderNotStoredIsStoredAndShown)
{
    ASSERT_EQ(Confirmation(Trade(2222, 800, 10, 90, 7777)), 1);
    EXPECT_NE(Row(2).find("TRD 800"), std::string::npos) << Row(2);
    const auto trades = Trades(7777);
    ASSERT_EQ(trades.size(), 1u);
    EXPECT_EQ(trades[0].state, 11);
    EXPECT_EQ(trades[0].marker, 2);
    EXPECT_EQ(Current(7777).state, -1);
}

// One exchange notice about a trade already confirmed. code picks the handler, error is written at
// offset 10 and changedBy at byte 53, row1, row2 and lines are the expected output, and the last
// two fields describe the stored trades afterwards.
struct NoticeCase {
    const char* name;
    i16 code;
    i16 error;
    char changedBy;
    std::string row1, row2;
    int lines;
    int storedMarker;   // marker of the confirmed trade afterwards
    int newState;       // state of the notice's record; 0 none
};

TEST_F(TradeLineTest, ExchangeNoticesOfTrades)
{
    // Accepted cancellations (2282) and modifications (2287) set the confirmed trade's marker to 0
    // and add a record of state 13 or 12. Refusals (2286, 2288) keep marker 2 and add state 16 or
    // 15. A nonzero error gives the host's explanation, keeps marker 2 and adds no record.
    // changedBy 'C' adds "by Exchange".
    const std::vector<NoticeCase> cases = {
        {"cancelled by the exchange", 2282, 0, 'C', "Trade CXL :  IDZO SL {D}  N 40 at Rs.12.50 Trade 555",
         "\t\t     BORROW  Trade Cancelled by Exchange User Id 202 \t", 2, 0, 13},
        {"cancelled", 2282, 0, ' ', "Trade CXL :  IDZO SL {D}  N 40 at Rs.12.50 Trade 555",
         "\t\t     BORROW  Trade Cancelled User Id 202 \t", 2, 0, 13},
        {"cancellation refused", 2286, 0, ' ', "Trade CXL :  IDZO SL {D}  N 40 at Rs.12.50 Trade 555",
         "\t\t     BORROW    Trade CXL request rejected. User Id 202 \t", 2, 2, 16},
        {"modified by the exchange", 2287, 0, 'C', "Trade MOD : IDZO SL {D}  N 40 at Rs.12.50 Trade 555",
         "\t\t     BORROW  Trade qty modified to  30  Trade Modified by Exchange User Id 202 \t", 2, 0, 12},
        {"modification refused", 2288, 0, ' ', "Trade MOD : IDZO SL {D}  N 40 at Rs.12.50 Trade 555",
         "\t\t     BORROW  Request for trade modification rejected   User Id 202 \t", 2, 2, 15},
        {"refused at the end of the day", 2282, 16300, ' ',
         "Trade Cancellation rejected as end of day processing has started User Id 202 \t", "", 1, 2, 0},
        {"modification with a different quantity", 2287, 16251, ' ',
         "Trade Modification with difference in quantities is received\t User Id 202 \t",
         "\t\t     Trade modification was requested for change to new volume 30  ", 2, 2, 0},
        {"explained by the host's text", 2288, 16571, ' ', "Trade mod-rejected due to Broker Closeout. User Id 202 \t",
         "", 1, 2, 0},
    };
    // Orders run 2001, 2002, … and trades 551, 552, …, so each case starts from an order with
    // exactly one confirmed trade.
    double order = 2000;
    i32 trade = 550;
    for (const NoticeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Trade numbers are the market's: each case trades under a number of its own.
        order += 1;
        trade += 1;
        OrderMsg m(2073);
        m.F64(72, order);
        Confirm(m);
        // Confirmed first, so the notice finds a stored trade of state 11 to act on.
        ASSERT_EQ(Confirmation(Trade(2222, trade, 40, 60, order)), 1);
        // The notice reuses the same trade body under the notice's code; the error code and the
        // changed-by byte are then patched in.
        auto t = Trade(c.code, trade, 40, 60, order);
        std::memcpy(t.data() + 10, &c.error, 2);
        t[53] = static_cast<u8>(c.changedBy);
        Fresh();
        const OTHostMessage msg{t.data(), t.size()};
        switch (c.code) {
        case 2282: helper.HandleTradeCancelledByExchange(msg, &rec, rec.lines[0], errors); break;
        case 2286: helper.HandleTradeCancelRejected(msg, &rec, rec.lines[0], errors); break;
        case 2287: helper.HandleTradeModifiedByExchange(msg, &rec, rec.lines[0], errors); break;
        default: helper.HandleTradeModRejected(msg, &rec, rec.lines[0], errors); break;
        }
        std::string row1 = WithDate(c.row1);
        // The table writes "Trade 555". at + 6 skips "Trade ", and the three digits are replaced
        // by this case's number, giving "Trade 551" in the first case.
        if (const auto at = row1.find("Trade 555"); at != std::string::npos)
            row1.replace(at + 6, 3, std::to_string(trade));
        EXPECT_EQ(Row(1), row1);
        EXPECT_EQ(Row(2), c.row2);
        EXPECT_EQ(rec.line_count, c.lines);
        const auto trades = Trades(order);
        // newState 0 means the notice stored nothing, leaving only the confirmed trade.
        ASSERT_EQ(trades.size(), c.newState ? 2u : 1u);
        for (const auto& tr : trades) {
            // State 11 marks the confirmed trade; any other record is the one the notice added.
            if (tr.state == 11)
                EXPECT_EQ(tr.marker, c.storedMarker);
            else
                EXPECT_EQ(tr.state, c.newState);
            // A modification record carries the new quantity 30 that Trade set as newVolume.
            if (tr.state == 12)
                EXPECT_EQ(tr.trade_qty, 30);
        }
    }
}

// Answers about trade 555 name who asked through requestedBy: 1 gives BORROW, 2 LEND and 3
// BORROW/LEND in the second row.
TEST_F(TradeLineTest, AnswersToTheMembersTradeRequests)
{
    th::TradeRequestAnswer a;
    a.symbol = "IDZO";
    a.series = "SL";
    a.expiry = kztest::kExpiry;
    a.tradeNumber = 555;
    a.quantity = 40;
    a.price = 1250;
    a.newQuantity = 30;
    a.marketType = 5;
    a.firstParticipant = "PARTA";
    a.secondParticipant = "PARTB";
    // The two first rows differ only in CXL or MOD. The cancellation codes expect cxl and the
    // modification codes expect mod.
    const std::string cxl = "Trade CXL :    IDZO SL {D}  S 40 at Rs.12.50 Trade 555 ";
    const std::string mod = "Trade MOD :    IDZO SL {D}  S 40 at Rs.12.50 Trade 555 ";
    struct Case {
        i16 code;
        u16 by;
        std::string row1, row2;
    };
    const std::vector<Case> cases = {
        {5441, 1, cxl, "\t\t     BORROW Trade Cancellation requested User Id 202 \t"},
        {5442, 2, cxl, "\t\t     LEND Trade Cancellation requested User Id 202 \t"},
        {5561, 3, cxl, "\t\t     BORROW/LEND Trade Cancelled User Id 202 \t"},
        {5566, 1, mod, "\t\t     BORROW Trade qty modified to 30  User Id 202 \t"},
        {5447, 2, mod, "\t\t     LEND Participant Modification Requested.  User Id 202 \t"},
        {5446, 1, mod, "\t\t     BORROW Participant Modification Requested.  User Id 202 \t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        a.requestedBy = c.by;
        const auto m = th::TradeRequestMessage(c.code, a);
        const OTHostMessage msg{m.data(), m.size()};
        Fresh();
        switch (c.code) {
        case 5441: helper.HandleTradeCancelRequested5441(msg, &rec, rec.lines[0]); break;
        case 5442: helper.HandleTradeCancelRequested5442(msg, &rec, rec.lines[0]); break;
        case 5561: helper.HandleTradeCancelled(msg, &rec, rec.lines[0]); break;
        case 5566: helper.HandleTradeModified(msg, &rec, rec.lines[0]); break;
        case 5447: helper.HandleTradeModRequested5447(msg, &rec, rec.lines[0]); break;
        default: helper.HandleTradeModRequested5446(msg, &rec, rec.lines[0]); break;
        }
        EXPECT_EQ(Row(1), WithDate(c.row1));
        EXPECT_EQ(Row(2), c.row2);
    }

    // The 5439 notice's first row is compared without WithDate, and its second names PARTA as the
    // buy participant and PARTB as the sell participant.
    a.requestedBy = 3;
    const auto m = th::TradeRequestMessage(5439, a);
    Fresh();
    helper.HandleTradeModNotice(OTHostMessage{m.data(), m.size()}, &rec, rec.lines[0]);
    EXPECT_EQ(Row(1), "Trade MOD :   IDZO SL   S 555 ");
    EXPECT_EQ(Row(2), "\t\t     BUY Participant modified to   PARTA  &  SELL Participant modified to   PARTB");
}

// Adds nothing to OrderReplyFixture; it groups the order notice tests.
class OrderNoticeLineTest : public kztest::OrderReplyFixture {};

TEST_F(OrderNoticeLineTest, NoticesWriteTheirLines)
{
    // change edits the default order message before the handler reads it; category is the record
    // category the handler must set.
    struct Case {
        const char* name;
        i16 code;
        std::function<void(OrderMsg&)> change;
        std::string row1, row2;
        const char* category;
    };
    // Offsets as these cases use them: 92 is the side (2 gives SELL) and 102 the quantity (500),
    // and flags 0x50 turn the price into Market. For quick cancellation, zeros read as ALL, 8 at
    // 90 gives all four kinds, and 140, 142 and "RP" at 210 give branch 4, user 7 and REPAY.
    const std::vector<Case> cases = {
        {"negotiated order of the counter party", 2009, [](OrderMsg& m) { m.U16(92, 2).I32(102, 500); },
         "ORDER 1001   in NT book for SELL 500  IDZO SL{D}  \t",
         "\t\t     at Rs. 12.50  DAY entered by Counter Party ZB001\t", "ORD"},
        {"price freeze awaited", 2170, [](OrderMsg& m) { m.U16(46, 17).I32(172, -5); },
         "ORDER 1001    BUY 100 IDZO SL {D}  N  at Rs. 12.50 \t",
         "\t\t     has caused a PRICE_FREEZE awaiting Exchange action \t", "PFZ"},
        {"quantity freeze approved", 2171, [](OrderMsg&) {}, "ORDER 1001    BUY 100 IDZO SL {D}  N  at Rs. 12.50 \t",
         "\t\t     Quantity Freeze  approved by Exchange \t", "VFZ"},
        {"freeze of a market order rejected", 2173, [](OrderMsg& m) { m.Flags(0x50).U16(92, 2); },
         "ORDER 1001    SELL 100 IDZO SL {D}  N  Market \t", "\t\t     Quantity Freeze  rejected by Exchange \t", "VFZ"},
        {"quick cancellation of everything", 2061,
         [](OrderMsg& m) { m.U32(142, 0).U16(90, 8).Text(52, "          ").U16(188, 0).U16(92, 0); },
         "Quick Order Cancel for ALL Branches  ALL Users ALL Books   ALL Securities ALL Pro/Cli",
         "\t\t     ALL Borrow/Recall/Lend/Repay Orders Requested.", "ORD"},
        {"quick cancellation of repay orders", 2061,
         [](OrderMsg& m) { m.U16(140, 4).U32(142, 7).Text(210, "RP").U16(188, 2); },
         "Quick Order Cancel for Branch 4 User 7RL IDZO SL      {D}  PRO ", "\t\t     REPAY Orders Requested.", "ORD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrderMsg m(c.code);
        c.change(m);
        Fresh();
        const OTHostMessage msg = m.Msg();
        switch (c.code) {
        case 2009: helper.HandleNTBookOrder(msg, &rec, rec.lines[0]); break;
        case 2170: helper.HandleQtyFreezeAwaiting(msg, keys, &rec, rec.lines[0]); break;
        case 2171: helper.HandleQtyFreezeApproved(msg, keys, &rec, rec.lines[0]); break;
        case 2173: helper.HandleQtyFreezeRejected(msg, keys, &rec, rec.lines[0]); break;
        // Both quick cancellation cases, code 2061, reach the default branch.
        default: helper.HandleQuickCancelNotice(msg, &rec, rec.lines[0]); break;
        }
        EXPECT_EQ(Row(1), WithDate(c.row1));
        EXPECT_EQ(Row(2), c.row2);
        EXPECT_STREQ(rec.category, c.category);
        EXPECT_EQ(rec.line_count, 2);
    }
}

// Each case confirms an order with 4 at offset 90 and answers it under a new code. 2076 leaves
// state 6 and book 4 with a second version. 2008 gives state 1 and book 1 with a second version.
// 2172 gives state 1, keeps book 4 and adds no version.
TEST_F(OrderNoticeLineTest, NegotiatedAnswersAndTheirVersions)
{
    struct Case {
        i16 code;
        const char* ending;
        int current;
        u16 book;
    };
    double order = 3000;
    for (const Case c : {Case{2076, "request rejected\t", 6, 4}, Case{2008, "order sent to regular lot\t", 1, 1},
                         Case{2172, "request approved\t", 1, 4}}) {
        SCOPED_TRACE(c.code);
        order += 1;
        OrderMsg m(2073);
        m.U16(90, 4).F64(72, order);
        Confirm(m);
        // Only the code changes, so the answer names the order just confirmed.
        m.Code(c.code);
        Fresh();
        const OTHostMessage msg = m.Msg();
        if (c.code == 2076)
            helper.HandleReply2076(msg, &rec, rec.lines[0]);
        else if (c.code == 2008)
            helper.HandleOrderSentToRegularLot(msg, &rec, rec.lines[0]);
        else
            helper.HandleReply2172(msg, &rec, rec.lines[0]);
        const std::string row1 = Row(1);
        ASSERT_GE(row1.size(), std::strlen(c.ending));
        // Suffix check; the prefix check below uses rfind from position 0, which can match only at
        // the start.
        EXPECT_EQ(row1.substr(row1.size() - std::strlen(c.ending)), c.ending);
        EXPECT_EQ(row1.rfind("Neg Trd :", 0), 0u) << row1;
        const ldb_order_info current = Current(order);
        EXPECT_EQ(current.state, c.current);
        EXPECT_EQ(current.book_type, c.book);
        EXPECT_EQ(Versions(order).size(), c.code == 2172 ? 1u : 2u);
    }
}

TEST_F(OrderNoticeLineTest, AllOutstandingOrdersCancelledClosesOnlyOpenOrders)
{
    // Orders 4001 to 4003 are confirmed, and 4003 is then cancelled on its own before the
    // all-orders notice arrives.
    for (double n : {4001.0, 4002.0, 4003.0}) {
        OrderMsg m(2073);
        m.F64(72, n);
        Confirm(m);
    }
    OrderMsg cancel(2075);
    cancel.F64(72, 4003.0);
    Fresh();
    helper.HandleOrderCancelled(cancel.Msg(), &rec, errors, keys, rec.lines[0]);
    ASSERT_EQ(Current(4003).state, 5);

    OrderMsg all(5294);
    // Only the two open orders move to state 5 with tag OC and time kLogTime, each gaining one
    // version. 4003 stays at the two versions its own cancellation left.
    helper.HandleAllOrdersCancelled(all.Msg(), &rec, rec.lines[0]);
    for (double n : {4001.0, 4002.0}) {
        const ldb_order_info o = Current(n);
        EXPECT_EQ(o.state, 5) << n;
        EXPECT_STREQ(o.row_tag, "OC");
        EXPECT_EQ(o.last_activity_time, static_cast<i32>(kztest::kLogTime));
        EXPECT_EQ(Versions(n).size(), 2u);
    }
    EXPECT_EQ(Versions(4003).size(), 2u);
}

namespace {

// The outstanding-orders window as far as the cancellations concern it.
class OutstandingOrdersStandIn : public kztest::RecordingWindow {
protected:
    // Makes WM_OUTSTANDING_CANCELLED a message whose data block is kept, so BlocksOf can return
    // it; other messages follow the base class rule.
    bool CarriesBlock(UINT message) const override
    {
        return message == WM_OUTSTANDING_CANCELLED || kztest::RecordingWindow::CarriesBlock(message);
    }
};

} // namespace

// A cancellation reaches the registered outstanding-orders window only while the window is shown
// and the order's symbol meets its symbol criterion.
TEST_F(OrderNoticeLineTest, CancelledOrdersReachTheOutstandingOrdersWindowWhoseCriteriaTheyMeet)
{
    OutstandingOrdersStandIn window;
    ASSERT_GE(gApp.RegisterWindow(WindowType::OutstandingOrdersInq, &window), 0);
    std::string symbolCriterion = "ID";
    bool showing = true;
    // Reads the criterion and the showing flag through pointers, so the loop can change them for
    // each case without reinstalling.
    struct Criteria final : kz::OutstandingOrdersCriteria {
        std::string* symbolCriterion;
        bool* showing;
        // Hands back the symbol criterion with an empty series and returns whether the window is
        // showing.
        bool Shown(std::string& symbol, std::string& series) override
        {
            symbol = *symbolCriterion;
            series.clear();
            return *showing;
        }
    } criteria;
    criteria.symbolCriterion = &symbolCriterion;
    criteria.showing = &showing;
    kz::Installed<kz::OutstandingOrdersCriteria> installed(&criteria);
    struct Case {
        const char* symbol;
        const char* criterion;
        bool showing;
        bool posted;
    };
    double order = 6000;
    // Traced: IDZO under criterion ID is posted, XYZ under ID is not, XYZ under an empty criterion
    // is posted, and IDZO is not posted while the window is hidden.
    for (const Case c : {Case{"IDZO      ", "ID", true, true}, Case{"XYZ       ", "ID", true, false},
                         Case{"XYZ       ", "", true, true}, Case{"IDZO      ", "ID", false, false}}) {
        SCOPED_TRACE(std::string(c.symbol) + "/" + c.criterion);
        order += 1;
        symbolCriterion = c.criterion;
        showing = c.showing;
        window.Clear();
        OrderMsg m(2075);
        // Symbols go at offset 52, padded to ten characters, as in the other order messages.
        m.Text(52, c.symbol).F64(72, order);
        Fresh();
        helper.HandleOrderCancelled(m.Msg(), &rec, errors, keys, rec.lines[0]);
        // Pending messages are pumped before the blocks are read.
        kztest::PumpAll();
        const auto blocks = window.BlocksOf(WM_OUTSTANDING_CANCELLED);
        ASSERT_EQ(blocks.size(), c.posted ? 1u : 0u);
        if (c.posted) {
            // The block is exactly eight bytes: the cancelled order's number as a double.
            ASSERT_EQ(blocks[0].size(), 8u);
            double number = 0;
            std::memcpy(&number, blocks[0].data(), 8);
            EXPECT_EQ(number, order);
        }
    }
    // The window is a local of this test, so its registration is removed before it goes out of
    // scope.
    gApp.RemoveRegisteredWindow(WindowType::OutstandingOrdersInq, &window);
}
