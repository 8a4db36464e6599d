// Every order reply of the lending market: the message line, byte for byte, and the versions of
// the order it leaves in the individual database.
#include "OrderReplyFixture.h"

#include <functional>

using kztest::OrderMsg;
using kztest::WithDate;

namespace {

const std::string kRow1 = "ORDER 1001     BORROW  100  IDZO SL  {D}  N  at Rs. 12.50 DAY  ZB001 ";
const std::string kRow2 = "\t\t      For CLI C001 ";

struct ReplyCase {
    const char* name;
    i16 code;
    std::function<void(OrderMsg&)> change;
    std::string row1, row2, row3;
    int lines;
    bool confirmFirst;   // the order has a current version (status 1) before the reply
    int current;         // status of the current version afterwards; -1 none
    std::size_t versions;
};

void Keep(OrderMsg&) {}

std::vector<ReplyCase> Cases()
{
    std::vector<ReplyCase> c;
    for (i16 code : {2001, 2003, 2005, 2007, 2011, 2021, 2081})
        c.push_back({"acknowledgment", code, Keep, kRow1, kRow2 + "REQUESTED\t", "", 2, false, -1, 0});
    c.push_back({"CFO acknowledgment", 2041, Keep, kRow1, kRow2 + "CFO REQUESTED\t", "", 2, false, -1, 0});
    c.push_back({"auction cancel acknowledgment", 2044,
                 [](OrderMsg& m) { m.U16(90, 7).U16(64, 12).I32(114, 0).Text(38, "C"); },
                 "ORDER 1001     BORROW  100  IDZO SL  {D}  A   ATA DAY  ZB001 ",
                 "\t\t      Auc No. 12 For CLI C001 Auction CancelREQUESTED\t", "", 2, false, -1, 0});
    c.push_back({"cancel acknowledgment shows what remains", 2071, [](OrderMsg& m) { m.I32(102, 40); },
                 "ORDER 1001     BORROW  40  IDZO SL  {D}  N  at Rs. 12.50 DAY  ZB001 ", kRow2 + " REQUESTED\t", "",
                 2, false, -1, 0});
    c.push_back({"confirmation", 2073, Keep, kRow1, kRow2 + "CONFIRMED User Id 202 \t", "", 2, false, 1, 1});
    c.push_back({"modified by the trader", 2074,
                 [](OrderMsg& m) { m.I32(102, 150).I32(106, 150).Text(44, "T"); },
                 "ORDER 1001     BORROW  150  IDZO SL  {D}  N  at Rs. 12.50 DAY  ZB001 ",
                 kRow2 + "Order Modified by Trader. User Id 202 \t", "", 2, true, 2, 2});
    c.push_back({"modified by the exchange", 2074, [](OrderMsg& m) { m.Text(44, "C"); }, kRow1,
                 kRow2 + "Order Modified by Exchange. User Id 202 \t", "", 2, true, 2, 2});
    c.push_back({"cancelled by the system", 9002, Keep, kRow1, kRow2 + "Order Cancelled By System.\t", "", 2, true, 5,
                 2});
    c.push_back({"auction cancelled", 2077, [](OrderMsg& m) { m.U16(90, 7); },
                 "ORDER 1001     BORROW  100  IDZO SL  {D}  A   at Rs. 12.50 DAY  ZB001 ",
                 "\t\t      Auc No. 0 For CLI C001 Auction Cancelled\t", "", 2, true, 5, 2});
    c.push_back({"cancelled by the trader", 2075, Keep, kRow1, kRow2 + "Order Cancelled By Trader. User Id 202 \t", "",
                 2, true, 5, 2});
    c.push_back({"cancelled by the exchange, suspension mark too", 2075,
                 [](OrderMsg& m) { m.Text(44, "C").Text(71, "Y"); }, kRow1,
                 kRow2 + "Order Cancelled by Exchange. User Id 202 \t", "", 2, true, 5, 2});
    c.push_back({"cancelled by suspension", 2075, [](OrderMsg& m) { m.Text(71, "Y"); }, kRow1,
                 kRow2 + "Order Cancelled due to Suspension. User Id 202 \t", "", 2, true, 5, 2});
    c.push_back({"cancelled by security suspension", 2075, [](OrderMsg& m) { m.Err(16482); }, kRow1,
                 kRow2 + "Order Cancelled due to Security Suspension. User Id 202 \t", "", 2, true, 5, 2});
    c.push_back({"cancelled as a self trade", 2075, [](OrderMsg& m) { m.Err(17080); }, kRow1,
                 kRow2 + "Order Cancelled by System - ",
                 "\t\t      The Order could have resulted in self trade User Id 202 \t", 3, true, 5, 2});
    c.push_back({"cancelled after a price freeze keeps one current version", 2075, [](OrderMsg& m) { m.Err(16480); },
                 kRow1, kRow2 + "Order Cancelled By Trader. User Id 202 \t", "", 2, true, 5, 2});
    c.push_back({"rest of an IOC order cancelled", 2075, [](OrderMsg& m) { m.Flags(0x04).I32(102, 40); },
                 "ORDER 1001     BORROW  40  IDZO SL  {D}  N  at Rs. 12.50 IOC  ZB001 ",
                 kRow2 + "Remaining Quantity 40 Cancelled by System.\t User Id 202 \t", "", 2, true, 5, 2});
    c.push_back({"auction cancellation already pending", 2078,
                 [](OrderMsg& m) { m.U16(90, 7).U16(64, 12).Err(16373); },
                 "Cancellation request for auction  12   ,already pending\t", "", "", 1, false, -1, 0});
    c.push_back({"auction cancellation refused", 2078, [](OrderMsg& m) { m.U16(90, 7).U16(64, 12).Err(16418); },
                 "ORDER 1001     BORROW  100  IDZO SL  {D}  A   at Rs. 12.50 DAY  ZB001 ",
                 "\t\t      Auc No. 12 For CLI C001  request rejected - Order entered has invalid data. \t", "", 2,
                 false, -1, 0});
    c.push_back({"entry rejected, long reason on a third row", 2072,
                 [](OrderMsg& m) { m.Err(16442).Text(151, "NOTE"); }, kRow1,
                 kRow2 + "Re:NOTE  request rejected - ", "\t\t     Order value exceeds the order limit value \t", 3,
                 false, -1, 0});
    c.push_back({"entry rejected, reason stays on row 2", 2072, [](OrderMsg& m) { m.Err(16442).U16(188, 2); },
                 kRow1, "\t\t       request rejected - Order value exceeds the order limit value \t", "", 2, false, -1,
                 0});
    c.push_back({"entry rejected after a price freeze", 2072, [](OrderMsg& m) { m.Err(16480); }, kRow1,
                 kRow2 + "  -  Mod price freeze rejected Original order cancelled. \t", "", 2, false, -1, 0});
    c.push_back({"entry rejected, security not allowed", 2072, [](OrderMsg& m) { m.Err(16387).U16(46, 5); }, kRow1,
                 kRow2 + " request rejected - Security not allowed to trade in SECURITY Market \t", "", 2, false, -1,
                 0});
    c.push_back({"modification refused over the value limit", 2042, [](OrderMsg& m) { m.Err(16530); }, kRow1,
                 kRow2 + "Used Limit cannot exceed the user order value limit in buy. request rejected\t", "", 2, true,
                 1, 2});
    c.push_back({"recall modification refused", 2042, [](OrderMsg& m) { m.Err(16407); }, kRow1,
                 kRow2 + "CFO request rejected - Recall order modification rejected due to insufficient positions.\t",
                 "", 2, true, 1, 2});
    c.push_back({"modification refused after a price freeze", 2042, [](OrderMsg& m) { m.Err(16480); }, kRow1,
                 kRow2 + "CFO Mod price freeze rejected Original order cancelled. \t", "", 2, true, 1, 2});
    c.push_back({"error reply, quantity rejected", 2231, [](OrderMsg& m) { m.Err(16535); }, kRow1,
                 kRow2 + " Quantity 100 Rejected by the system ", "", 2, false, 6, 1});
    c.push_back({"error reply with key type", 2231, [](OrderMsg& m) { m.Err(16387).U16(46, 5); }, kRow1,
                 kRow2 + " request rejected - Security not allowed to trade in SECURITY Market User Id 202 \t", "", 2,
                 true, 6, 2});
    c.push_back({"notice of invalid data", 2292, [](OrderMsg& m) { m.Err(16418); }, kRow1,
                 kRow2 + " request rejected - Order entered has invalid data. \t", "", 2, false, -1, 0});
    c.push_back({"notice, key type on a third row", 2292,
                 [](OrderMsg& m) { m.Err(16436).U16(46, 6).Text(151, "NOTE"); }, kRow1,
                 kRow2 + "Re:NOTE  request rejected - ", "\t\t     BROKER \t", 3, false, -1, 0});
    // Words of the order line.
    c.push_back({"recall", 2001, [](OrderMsg& m) { m.Text(210, "RC"); },
                 "ORDER 1001     RECALL  100  IDZO SL  {D}  N  at Rs. 12.50 DAY  ZB001 ", kRow2 + "REQUESTED\t", "",
                 2, false, -1, 0});
    c.push_back({"repay", 2001, [](OrderMsg& m) { m.Text(210, "RP"); },
                 "ORDER 1001     REPAY  100  IDZO SL  {D}  N  at Rs. 12.50 DAY  ZB001 ", kRow2 + "REQUESTED\t", "", 2,
                 false, -1, 0});
    c.push_back({"market order without validity", 2001, [](OrderMsg& m) { m.I32(114, 0).Flags(0); },
                 "ORDER 1001     BORROW  100  IDZO SL  {D}  N  Market   ZB001 ", kRow2 + "REQUESTED\t", "", 2, false,
                 -1, 0});
    c.push_back({"at the open", 2001, [](OrderMsg& m) { m.Flags(0x90); },
                 "ORDER 1001     BORROW  100  IDZO SL  {D}  N  ATO DAY  ZB001 ", kRow2 + "REQUESTED\t", "", 2, false, -1,
                 0});
    c.push_back({"optional texts of row 2", 2001,
                 [](OrderMsg& m) {
                     m.Flags(0x13).I32(94, 10).I32(130, 20).Text(176, "PART0001    ").Text(151, "HELLO");
                 },
                 kRow1, "\t\t      AON MF  20 DQ  10 For CLI C001     PC PART0001 Re:HELLO REQUESTED\t", "", 2, false, -1,
                 0});
    c.push_back({"negotiated book", 2001, [](OrderMsg& m) { m.U16(90, 4).Text(66, "ZB009"); },
                 "ORDER 1001    NT BORROW  100  IDZO SL  {D}  N  at Rs. 12.50 DAY  ZB001 ",
                 kRow2 + "CP ZB009 REQUESTED\t", "", 2, false, -1, 0});
    c.push_back({"stop loss", 2001, [](OrderMsg& m) { m.U16(90, 3).I32(118, 1200); },
                 "ORDER 1001    SL BORROW  100  IDZO SL  {D}  N  at Rs. 12.50 DAY  ZB001 ",
                 "\t\t      TP 12.00 For CLI C001 REQUESTED\t", "", 2, false, -1, 0});
    c.push_back({"proprietary order of the member", 2001,
                 [](OrderMsg& m) { m.U16(188, 2).Text(80, "ZB001     "); }, kRow1, "\t\t      REQUESTED\t", "", 2, false,
                 -1, 0});
    return c;
}

} // namespace

class OrderReplyLineTest : public kztest::OrderReplyFixture {
protected:
    void Call(i16 code, const OrderMsg& m)
    {
        const OTHostMessage msg = m.Msg();
        char* row = rec.lines[0];
        switch (code) {
        case 2001: helper.HandleOrderRequested2001(msg, &rec, row); break;
        case 2003: helper.HandleOrderRequested2003(msg, &rec, row); break;
        case 2005: helper.HandleOrderRequested2005(msg, &rec, row); break;
        case 2007: helper.HandleOrderRequested2007(msg, &rec, row); break;
        case 2011: helper.HandleOrderRequested2011(msg, &rec, row); break;
        case 2021: helper.HandleOrderRequested2021(msg, &rec, row); break;
        case 2081: helper.HandleOrderRequested2081(msg, &rec, row); break;
        case 2041: helper.HandleCFORequested(msg, &rec, row); break;
        case 2044: helper.HandleAuctionCancelRequested(msg, &rec, row); break;
        case 2071: helper.HandleCancelRequested(msg, &rec, row); break;
        case 2073: helper.HandleOrderConfirmation(msg, &rec, row); break;
        case 2074: helper.HandleOrderModified(msg, &rec, row); break;
        case 2077: helper.HandleAuctionCancelled(msg, &rec, row); break;
        case 9002: helper.HandleOrderCancelledBySystem(msg, &rec, row); break;
        case 2042: helper.HandleOrderModRejected(msg, &rec, errors, keys, row); break;
        case 2072: helper.HandleOrderEntryRejected(msg, &rec, errors, keys, row); break;
        case 2075: helper.HandleOrderCancelled(msg, &rec, errors, keys, row); break;
        case 2078: helper.HandleAuctionCancelPending(msg, &rec, row, errors, keys); break;
        case 2231: helper.HandleOrderErrorReply(msg, &rec, row, errors, keys); break;
        case 2292: helper.HandleOrderNotice2292(msg, &rec, row, errors, keys); break;
        default: FAIL() << code;
        }
    }
};

TEST_F(OrderReplyLineTest, EveryReplyWritesItsLineAndItsVersions)
{
    double order = 5000;
    for (const ReplyCase& c : Cases()) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.code));
        // Each case has an order of its own, numbered with four digits as the texts are.
        order += 1;
        OrderMsg m(c.code);
        c.change(m);
        m.F64(72, order);
        if (c.confirmFirst) {
            OrderMsg confirmation(2073);
            c.change(confirmation);
            confirmation.Err(0).Text(44, " ").Text(71, " ").F64(72, order).I32(102, 100).I32(106, 100);
            Confirm(confirmation);
        }
        Fresh();
        Call(c.code, m);
        const std::string number = std::to_string(static_cast<long long>(order));
        auto expect = [&](std::string s) {
            if (s.rfind("ORDER 1001", 0) == 0)
                s.replace(6, 4, number);
            return WithDate(s);
        };
        EXPECT_EQ(Row(1), expect(c.row1));
        EXPECT_EQ(Row(2), expect(c.row2));
        EXPECT_EQ(Row(3), expect(c.row3));
        EXPECT_EQ(rec.line_count, c.lines);
        EXPECT_EQ(Current(order).state, c.current);
        EXPECT_EQ(Versions(order).size(), c.versions);
    }
}
