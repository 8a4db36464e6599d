// Order confirmation slips: the slip record from the 212-byte order reply and from the stored
// order record, and the one-line slip byte for byte.
#include "PrintingFixture.h"

#include "localdb/ldb_records.h"
#include "printing/COTPrintHandler.h"

#include <cstring>
#include <limits>

namespace kzt_order_slip_test {

using namespace kztest;

namespace {

// A confirmation (2073) to borrow 500 of ABC EQ in book 1 at 12.50, for the day.
HostMessage OrderReply(int16_t code = 2073)
{
    // Builds a 212-byte reply. Each setter writes one field at a byte offset and returns the
    // message, so the chain fills the whole reply. The expectations below show how the fields are
    // read: quantity 500 at offset 102 prints as Qty:500, and price 1250 at offset 114 prints in
    // hundredths as 12.50. Offset 134 holds a time 60 seconds after the one at offset 126, so the
    // two slip times can be told apart.
    HostMessage m(212);
    m.Code(code)
        .Text(52, "ABC", 10)
        .Text(62, "EQ", 2)
        .F64(72, 1000000123.0)
        .Text(80, "ACC1", 10)
        .U16(90, 1)
        .U16(92, 1)
        .U32(102, 500)
        .U32(114, 1250)
        .U32(122, kDate15Jan2010)
        .U32(126, kTime091530)
        .U32(134, kTime091530 + 60)
        .Byte(138, 0x10)
        .Text(146, "TM001", 5)
        .Text(151, "first lot", 21)
        .Text(176, "SETL01", 12)
        .U16(188, 1)
        .U16(190, 3);
    return m;
}

// Gives the same kind of order as a stored local-database record, with the slip title chosen by
// state. The strcpy calls rely on each literal fitting its fixed char array.
ldb_order_info StoredOrder(int16_t state)
{
    // Value-initialisation leaves every field that is not set here at zero, so trigger, disclosed
    // quantity and fill terms print as None.
    ldb_order_info o{};
    o.state = state;
    o.order_no = 1000000456.0;
    std::strcpy(o.symbol, "XYZ");
    std::strcpy(o.series, "EQ");
    o.expiry_date = static_cast<int32_t>(kDate15Jan2010);
    o.qty_remaining = 200;
    o.side = 1;
    o.price = -1250; // the borrow side is stored negated
    o.good_till = 7;
    std::strcpy(o.tm_id, "TM002");
    o.client_type = 2;
    std::strcpy(o.account, "ACC2");
    o.book_type = 1;
    // Two minutes after state_time. A confirmed order prints 09:15:30 from state_time, while a
    // cancelled one prints 09:17:30 from this field.
    o.last_activity_time = static_cast<int32_t>(kTime091530 + 120);
    o.state_time = static_cast<int32_t>(kTime091530);
    // Which participant becomes the settlor follows the side: side 1 prints BORP and side 2 prints
    // LENP.
    std::strcpy(o.borrowing_participant, "BORP");
    std::strcpy(o.lending_participant, "LENP");
    std::strcpy(o.remarks, "stored");
    return o;
}

} // namespace

TEST(OrderSlipLines, ConfirmationFromTheReplyIsByteExact)
{
    // OrderSlipFromMessage reads the raw buffer only up to the given length into a slip record,
    // and OrderSlipLines formats that record. These tests call the two steps together throughout.
    const auto lines = COTPrintHandler::OrderSlipLines(COTPrintHandler::OrderSlipFromMessage(OrderReply().data(), 212));
    // Five text lines followed by a bare "\n\r" spacer.
    ASSERT_EQ(lines.size(), 6u);
    // The order number, stored as the double 1000000123.0, prints with no decimals. Code 2073 with
    // side 1 gives BORROW, and book 1 prints RL.
    EXPECT_EQ(lines[0], "\n\rBORROW Order:1000000123 of TM:TM001 ABC EQ 15JAN2010 RL for Qty:500      \n\r");
    // Terms left at zero print as None, and 1250 hundredths prints as 12.50.
    EXPECT_EQ(lines[1], "\r(DQ:None MF/AON:None ) @Price:12.50 (Trg:None ) Dur:DAY \n\r");
    // Client type 1 at offset 188 prints CLI, and the 3 at offset 190 becomes the settlement
    // period.
    EXPECT_EQ(lines[2], "\rfor CLI A/C:ACC1 CPId: AucNo: Part Type: Sett Period:3 \n\r");
    EXPECT_EQ(lines[3], "\rSettlor:SETL01 ORDER CONFIRMATION SLIP at:09:15:30 \n\r");
    // The remarks are padded with spaces so that "first lot" here and "stored" in the record test
    // both end at the same column.
    EXPECT_EQ(lines[4], "\rRemarks:first lot                \n\r");
    EXPECT_EQ(lines[5], "\n\r");
}

TEST(OrderSlipLines, CancellationCodesTakeTheTimeOfTheChange)
{
    // Code 2075 gives the cancellation title and takes its time from offset 134. That is 60
    // seconds after the confirmation time, so it prints 09:16:30.
    const auto lines =
        COTPrintHandler::OrderSlipLines(COTPrintHandler::OrderSlipFromMessage(OrderReply(2075).data(), 212));
    EXPECT_EQ(lines[3], "\rSettlor:SETL01 ORDER CANCELLATION SLIP at:09:16:30 \n\r");
}

TEST(OrderSlipLines, TermsAndBookFields)
{
    // Each case edits the default reply and checks a single line of the slip.
    struct Case {
        const char* name;
        void (*edit)(HostMessage&);
        int line;
        const char* text;
    };
    // A disclosed quantity of 100 at offset 94 prints with no trailing space before MF/AON. The
    // stop-loss case overwrites offset 122 with 7, which prints as "Dur:7 Days", and the trigger
    // 1200 at offset 118 prints as 12.00. Book 7 at offset 90 is an auction, showing the part type
    // from the byte at 38 and the number from offset 64. Book 4 shows the counter-party from
    // offset 66. Side 2 with "RP" at offset 210 prints REPAY.
    const Case cases[] = {
        {"disclosed quantity runs into MF/AON", [](HostMessage& m) { m.U32(94, 100); }, 1,
         "\r(DQ:100MF/AON:None ) @Price:12.50 (Trg:None ) Dur:DAY \n\r"},
        {"all or none", [](HostMessage& m) { m.Byte(138, 0x12).U32(130, 40); }, 1,
         "\r(DQ:None MF/AON:AON) @Price:12.50 (Trg:None ) Dur:DAY \n\r"},
        {"minimum fill with a stop loss, good for 7 days",
         [](HostMessage& m) { m.Byte(138, 0x21).U32(130, 40).U32(118, 1200).U32(122, 7); }, 1,
         "\r(DQ:None MF/AON:40) @Price:12.50 (Trg:12.00) Dur:7 Days \n\r"},
        {"market order, immediate or cancel", [](HostMessage& m) { m.Byte(138, 0x44); }, 1,
         "\r(DQ:None MF/AON:None ) @Price:MKT (Trg:None ) Dur:IOC \n\r"},
        {"auction with no price", [](HostMessage& m) { m.U16(90, 7).U32(114, 0).Byte(38, 'B').U16(64, 12); }, 2,
         "\rfor CLI A/C:ACC1 CPId: AucNo:12 Part Type:B Sett Period:3 \n\r"},
        {"negotiated book names its counter-party", [](HostMessage& m) { m.U16(90, 4).Text(66, "CP9", 5); }, 2,
         "\rfor CLI A/C:ACC1 CPId:CP9 AucNo: Part Type: Sett Period:3 \n\r"},
        {"neither CLI nor PRO", [](HostMessage& m) { m.U16(188, 3); }, 2,
         "\rfor  A/C:ACC1 CPId: AucNo: Part Type: Sett Period:3 \n\r"},
        {"lend side repays", [](HostMessage& m) { m.U16(92, 2).Text(210, "RP", 2); }, 0,
         "\n\rREPAY Order:1000000123 of TM:TM001 ABC EQ 15JAN2010 RL for Qty:500      \n\r"},
    };
    // Each case starts from a fresh reply so that edits never accumulate, and it passes the real
    // message size rather than 212.
    for (const Case& c : cases) {
        HostMessage m = OrderReply();
        c.edit(m);
        const auto lines = COTPrintHandler::OrderSlipLines(COTPrintHandler::OrderSlipFromMessage(m.data(), m.size()));
        EXPECT_EQ(lines[c.line], c.text) << c.name;
    }
    // An auction-book reply with a zero price prints ATA as the price and AU as the book on the
    // first line.
    HostMessage auction = OrderReply();
    auction.U16(90, 7).U32(114, 0);
    const auto lines = COTPrintHandler::OrderSlipLines(COTPrintHandler::OrderSlipFromMessage(auction.data(), 212));
    EXPECT_NE(lines[1].find("@Price:ATA"), std::string::npos);
    EXPECT_NE(lines[0].find(" AU for Qty:"), std::string::npos);
}

TEST(OrderSlipLines, AShortReplyReadsZerosNotPastItsEnd)
{
    const HostMessage full = OrderReply();
    // A length of 110 still covers the quantity at offsets 102 to 105. The price at offset 114 and
    // the settlor at offset 176 lie past it, so they read as zero and empty even though the buffer
    // holds them.
    const auto slip = COTPrintHandler::OrderSlipFromMessage(full.data(), 110);
    EXPECT_EQ(slip.symbol, "ABC");
    EXPECT_EQ(slip.quantity, 500);
    EXPECT_EQ(slip.price, 0);
    EXPECT_EQ(slip.settlor, "");
}

TEST(OrderSlipLines, StoredRecordTitlesFollowTheOrdersState)
{
    struct Case {
        int16_t state;
        const char* title;
    };
    // A partly (3) or fully (4) traded order was confirmed: never a rejection slip.
    const Case cases[] = {{1, "ORDER CONFIRMATION SLIP"}, {2, "ORDER MODIFICATION SLIP"},
                          {3, "ORDER CONFIRMATION SLIP"}, {4, "ORDER CONFIRMATION SLIP"},
                          {5, "ORDER CANCELLATION SLIP"}, {6, "ORDER REJECTION SLIP"},
                          {7, "ORDER MODIFICATION REJECTION SLIP"}, {8, "ORDER CANCELLATION REJECTION SLIP"},
                          {99, "ORDER REJECTION SLIP"}};
    for (const Case& c : cases) {
        const auto lines = COTPrintHandler::OrderSlipLines(COTPrintHandler::OrderSlipFromRecord(StoredOrder(c.state)));
        EXPECT_NE(lines[3].find(std::string(" ") + c.title + " at:"), std::string::npos) << c.state << lines[3];
    }
}

TEST(OrderSlipLines, StoredRecordIsByteExact)
{
    // For the stored record, side 1 takes its settlor from the borrowing participant, client type
    // 2 prints PRO, and good_till 7 prints "Dur:7 Days". The settlement period prints as 0.
    const auto lines = COTPrintHandler::OrderSlipLines(COTPrintHandler::OrderSlipFromRecord(StoredOrder(1)));
    EXPECT_EQ(lines[0], "\n\rBORROW Order:1000000456 of TM:TM002 XYZ EQ 15JAN2010 RL for Qty:200      \n\r");
    EXPECT_EQ(lines[1], "\r(DQ:None MF/AON:None ) @Price:12.50 (Trg:None ) Dur:7 Days \n\r");
    EXPECT_EQ(lines[2], "\rfor PRO A/C:ACC2 CPId: AucNo: Part Type: Sett Period:0 \n\r");
    EXPECT_EQ(lines[3], "\rSettlor:BORP ORDER CONFIRMATION SLIP at:09:15:30 \n\r");
    EXPECT_EQ(lines[4], "\rRemarks:stored                   \n\r");
    // A cancelled order takes the time of its last change.
    const auto cancelled = COTPrintHandler::OrderSlipLines(COTPrintHandler::OrderSlipFromRecord(StoredOrder(5)));
    // A cancelled state takes last_activity_time, which prints 09:17:30.
    EXPECT_EQ(cancelled[3], "\rSettlor:BORP ORDER CANCELLATION SLIP at:09:17:30 \n\r");
}

TEST(OrderSlipLines, StoredTextsFullToTheirWidthStayWithinTheSlip)
{
    // Each text field is filled to its full size with no terminator, so the reader has to stop at
    // the array size: 10 characters for symbol and account, 25 for remarks.
    ldb_order_info o = StoredOrder(1);
    std::memset(o.symbol, 'S', sizeof o.symbol);   // no terminator at all
    std::memset(o.account, 'A', sizeof o.account);
    std::memset(o.remarks, 'R', sizeof o.remarks);
    const OT_SLIP_RECORD slip = COTPrintHandler::OrderSlipFromRecord(o);
    EXPECT_EQ(slip.symbol, std::string(10, 'S'));
    EXPECT_EQ(slip.account, std::string(10, 'A'));
    EXPECT_EQ(slip.remarks, std::string(25, 'R'));
}

TEST(OrderSlipLines, StoredTermsAndLendSidePrices)
{
    // On side 2 the stored price is positive, 1250, and prints as 12.50, with the trigger 1100
    // printing as 11.00. Fill condition '0' with a minimum of 50 prints MF/AON:50, and validity
    // '1' prints IOC.
    ldb_order_info o = StoredOrder(1);
    o.side = 2;
    o.price = 1250;
    o.trigger_price = 1100;
    o.fill_condition = '0';
    o.min_fill_qty = 50;
    o.validity = '1';
    const auto lines = COTPrintHandler::OrderSlipLines(COTPrintHandler::OrderSlipFromRecord(o));
    EXPECT_EQ(lines[1], "\r(DQ:None MF/AON:50) @Price:12.50 (Trg:11.00) Dur:IOC \n\r");
    EXPECT_EQ(lines[3], "\rSettlor:LENP ORDER CONFIRMATION SLIP at:09:15:30 \n\r");
}

class OrderSlipPrintTest : public PrinterFixture {};

TEST_F(OrderSlipPrintTest, OneLineSlipSpoolsFiveLinesNamedByTheFirst)
{
    COTPrintHandler engine;
    const OT_SLIP_RECORD slip = COTPrintHandler::OrderSlipFromMessage(OrderReply().data(), 212);
    ASSERT_EQ(engine.PrintOrderSlipOneLine(slip), 1);
    const auto lines = COTPrintHandler::OrderSlipLines(slip);
    ASSERT_EQ(Raw().size(), 1u);
    EXPECT_EQ(Raw()[0].bytes.toStdString(), Joined(lines, 5));
    EXPECT_EQ(Raw()[0].name.toStdString(), lines[0]);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(OrderSlipPrintTest, AFailedSpoolIsReportedOncePerSlipAndTheNextSlipIsTried)
{
    COTPrintHandler engine;
    // A failing spool makes the call return 0 and records one error. The next slip is still
    // attempted, succeeds, and adds no further error.
    rawWorks = false;
    const OT_SLIP_RECORD slip = COTPrintHandler::OrderSlipFromMessage(OrderReply().data(), 212);
    EXPECT_EQ(engine.PrintOrderSlipOneLine(slip), 0);
    EXPECT_EQ(Errors(), std::vector<QString>{QStringLiteral("Error - cannot start print job")});
    rawWorks = true;
    EXPECT_EQ(engine.PrintOrderSlipOneLine(slip), 1);
    EXPECT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Raw().size(), 2u);
}

TEST_F(OrderSlipPrintTest, QueuedSlipsFollowTheOnlineSwitchAndFormat)
{
    COTPrintHandler engine;
    // With online printing off, QueueOrderSlip returns 0 and nothing is queued, spooled or drawn.
    g_bOnlinePrint = 0;
    g_bOnlinePrintTabular = 1;
    EXPECT_EQ(engine.QueueOrderSlip(OrderReply().data(), 212, 1), 0);
    EXPECT_EQ(engine.QueuedCount(), 0u);
    EXPECT_TRUE(Raw().empty());
    EXPECT_TRUE(canvas->documents.empty());

    g_bOnlinePrint = 1;
    g_bOnlinePrintTabular = 0;
    // With online printing on in one-line format, the slip is only queued. Nothing reaches the
    // spooler until PrintQueue drains the queue.
    EXPECT_EQ(engine.QueueOrderSlip(OrderReply().data(), 212, 0), 1);
    EXPECT_EQ(engine.QueuedCount(), 1u);
    EXPECT_TRUE(Raw().empty());
    engine.PrintQueue();
    EXPECT_EQ(engine.QueuedCount(), 0u);
    EXPECT_EQ(Raw().size(), 1u);

    // Batch slips from stored records follow their own format switch.
    g_bOfflinePrintTabular = 1;
    // With the offline tabular switch set, a stored-record slip is drawn on the canvas as a named
    // document, so the raw count stays at 1.
    engine.PrintOrderRecordSlip(StoredOrder(1));
    EXPECT_EQ(Raw().size(), 1u);
    EXPECT_EQ(canvas->documents, std::vector<QString>{QStringLiteral("KOVAZORA - Order Confirmation Slip")});
}

TEST(OrderSlipLines, TheLowestStoredPriceIsNotNegatedPastRange)
{
    ldb_order_info o = StoredOrder(1);
    // Negating the lowest int32 value would overflow, so the reader must leave this price as
    // stored.
    o.price = std::numeric_limits<int32_t>::min();
    const OT_SLIP_RECORD slip = COTPrintHandler::OrderSlipFromRecord(o);
    EXPECT_EQ(slip.price, std::numeric_limits<int32_t>::min());
}

} // namespace kzt_order_slip_test
