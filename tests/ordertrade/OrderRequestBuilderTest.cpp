/*
 * Tests that COrderRequestBuilder turns an ORDER_RECORD and the market session into the lending
 * market's order and trade messages. Each fixture test starts from NewOrder, changes a few fields,
 * calls Build to write into the fixture's msg buffer, then reads the result back through Decoded
 * (the test host's decoder) or checks raw bytes at fixed offsets. Modifications and cancellations
 * (modes 3 and 4) pass Stored as the existing order whose identity the message must carry. The
 * static text helpers and BuildTradeRequest are called directly, and the last test compares whole
 * messages as hex.
 */
#include "OrderRequestFixture.h"

#include "core/UtilTime.h"

#include <functional>
#include <string>
#include <vector>

using kztest::OrderRequestFixture;
using kztest::SetText;

TEST_F(OrderRequestFixture, RegularLotBorrowIsByteExact)
{
    ASSERT_EQ(Build(NewOrder()), COrderRequestBuilder::kBuilt);
    const auto o = Decoded();
    // Order kind 1 in new mode maps to code 2000; the parameterised book test below covers the
    // other kinds.
    EXPECT_EQ(o.code, 2000);
    EXPECT_EQ(o.alpha, "ID");
    EXPECT_EQ(o.bookType, 1);
    EXPECT_EQ(o.buySell, 1);
    EXPECT_EQ(o.volume, 100);
    EXPECT_EQ(o.totalRemaining, 100);
    EXPECT_EQ(o.price, 1250);
    // 0x10 is the DAY validity bit, since NewOrder sets nValidity 1.
    EXPECT_EQ(o.flags, 0x10);
    EXPECT_EQ(o.orderNumber, 0.0);
    EXPECT_EQ(o.suspension, 'N');
    EXPECT_EQ(o.symbol, "IDZO");
    EXPECT_EQ(o.series, "SL");
    EXPECT_EQ(o.account, "AC1");
    // The record's nProCli 2 (client) goes out as 1; a pro order goes out as 2, as AccountByProCli
    // shows.
    EXPECT_EQ(o.proCli, 1);
    EXPECT_EQ(o.branch, 12);
    EXPECT_EQ(o.userId, 4711u);
    EXPECT_EQ(o.brokerId, "BRK01");
    // Comes from the fixture's session.m_wSystemParams[0], which is 3; the order sets no
    // settlement period of its own.
    EXPECT_EQ(o.settlement, 3);
    // NewOrder fills participant, disclosed, trigger, minimum fill and remarks with the window's
    // placeholder labels, and the test expects each of them to go out empty or zero.
    EXPECT_EQ(o.participant, "");
    EXPECT_EQ(o.remarks, "");
    // A plain borrow carries two blanks; only recall and repay sides carry a mark.
    EXPECT_EQ(o.recallMark, "  ");
    // The placeholder expiry "-1" is expected to give no expiry at all.
    EXPECT_EQ(o.expiry, 0u);
    // Exact bytes of the fixed parts: header in processor order, blanks where the host wants them.
    i16 length = 0;
    // The header is in processor order, so a plain memcpy reads the length back.
    std::memcpy(&length, msg + 36, 2);
    EXPECT_EQ(length, 212);
    // The symbol field is ten bytes and blank-padded.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(msg + 52), 10), "IDZO      ");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(msg + 66), 5), "     ");
    // Twelve blanks here even though nothing in the order fills the field.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(msg + 176), 12), std::string(12, ' '));
    // 1250 is 0x04E2 (4 * 256 + 226), so the four-byte price at 114 reads 00 00 04 E2.
    EXPECT_EQ(msg[114], 0);
    EXPECT_EQ(msg[116], 0x04);
    EXPECT_EQ(msg[117], 0xE2); // 1250 big-endian
    // The remarks field (151 to 171) stays zeroed because the placeholder "REMARKS" is not sent.
    for (int i = 151; i < 172; ++i)
        EXPECT_EQ(msg[i], 0) << i;
    for (int i = 200; i < 208; ++i)
        EXPECT_EQ(msg[i], 0) << i;
}

TEST_F(OrderRequestFixture, StpDefaultSetsItsFlag)
{
    // An STP value of 1 adds 0x200 to the DAY bit; 2 leaves only the DAY bit.
    Build(NewOrder(), nullptr, 1);
    EXPECT_EQ(Decoded().flags, 0x10 | 0x200);
    Build(NewOrder(), nullptr, 2);
    EXPECT_EQ(Decoded().flags, 0x10);
}

// One row per order kind: the kind put into the record, and the code and book type the message
// must carry.
struct BookCase {
    i16 kind;
    i16 code;
    u16 bookType;
};

class OrderRequestBooks : public OrderRequestFixture, public ::testing::WithParamInterface<BookCase> {};

TEST_P(OrderRequestBooks, CodeAndBookType)
{
    ORDER_RECORD r = NewOrder();
    r.nOrderKind = GetParam().kind;
    // Kinds 3 and 10 both need a trigger price; only kind 3 is marked as a stop loss, yet both are
    // expected on code 2080 and book 3.
    if (r.nOrderKind == 3 || r.nOrderKind == 10) {
        SetText(r.szTriggerPrice, "12.00");
        r.nStopLoss = r.nOrderKind == 3 ? 4 : 0;
    }
    ASSERT_EQ(Build(r), COrderRequestBuilder::kBuilt);
    const auto o = Decoded();
    EXPECT_EQ(o.code, GetParam().code);
    EXPECT_EQ(o.bookType, GetParam().bookType);
}

INSTANTIATE_TEST_SUITE_P(AllBooks, OrderRequestBooks,
                         ::testing::Values(BookCase{1, 2000, 1}, BookCase{2, 2020, 2}, BookCase{3, 2080, 3},
                                           BookCase{4, 2006, 4}, BookCase{5, 2010, 5}, BookCase{6, 2002, 6},
                                           BookCase{7, 2004, 7}, BookCase{10, 2080, 3}));

TEST_F(OrderRequestFixture, BooksThatCannotBeSentAreRefusedWhateverTheMode)
{
    // Kinds 0, 8, 9 and 11 must be refused for every mode, including the modes that need a stored
    // order.
    for (i16 kind : {0, 8, 9, 11}) {
        for (i16 mode : {3, 4, 5}) {
            ORDER_RECORD r = NewOrder();
            r.nOrderKind = kind;
            r.nMode = mode;
            // A stored order is passed every time, so the refusal cannot come from a missing
            // existing order.
            const ORDER_RECORD s = Stored();
            EXPECT_EQ(Build(r, &s), COrderRequestBuilder::kBookRefused) << kind << " " << mode;
        }
    }
}

TEST_F(OrderRequestFixture, GoodTillValiditiesAreNotSentWithoutValidity)
{
    // Validities 4 and 5 are refused because NewOrder never sets a validity date.
    for (i16 validity : {4, 5}) {
        ORDER_RECORD r = NewOrder();
        r.nValidity = validity;
        EXPECT_EQ(Build(r), COrderRequestBuilder::kValidityRefused);
    }
    // Each sendable validity sets exactly one bit: 1 gives 0x10, 2 gives 0x4, 3 gives 0x8.
    for (auto [validity, bit] : {std::pair<i16, u16>{1, 0x10}, {2, 0x4}, {3, 0x8}}) {
        ORDER_RECORD r = NewOrder();
        r.nValidity = validity;
        ASSERT_EQ(Build(r), COrderRequestBuilder::kBuilt);
        EXPECT_EQ(Decoded().flags, bit);
    }
}

TEST_F(OrderRequestFixture, RecallAndRepayCarryTheirMark)
{
    ORDER_RECORD r = NewOrder();
    // Side 10 goes out as buySell 2 with "RP"; side 9 goes out as buySell 1 with "RC".
    r.nSide = 10;
    Build(r);
    auto o = Decoded();
    EXPECT_EQ(o.buySell, 2);
    EXPECT_EQ(o.recallMark, "RP");
    r.nSide = 9;
    Build(r);
    o = Decoded();
    EXPECT_EQ(o.buySell, 1);
    EXPECT_EQ(o.recallMark, "RC");
}

TEST_F(OrderRequestFixture, AccountByProCli)
{
    ORDER_RECORD r = NewOrder();
    SetText(r.szAccount, "ACCOUNT");
    Build(r);
    // A client order sends the literal "CLI" padded to ten bytes at 80, not the record's account.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(msg + 80), 10), "CLI       ");
    r.nProCli = 1;
    Build(r);
    auto o = Decoded();
    // A pro order sends the session's broker id as its account.
    EXPECT_EQ(o.account, "BRK01");
    EXPECT_EQ(o.proCli, 2);
}

TEST_F(OrderRequestFixture, ModificationTakesTheStoredOrdersIdentity)
{
    ORDER_RECORD r = NewOrder();
    r.nMode = 3;
    SetText(r.szQuantity, "150");
    const ORDER_RECORD s = Stored();
    ASSERT_EQ(Build(r, &s), COrderRequestBuilder::kBuilt);
    const auto o = Decoded();
    // Mode 3 is code 2040 and adds 0x2000 to the validity bit.
    EXPECT_EQ(o.code, 2040);
    EXPECT_EQ(o.flags, 0x10 | 0x2000);
    EXPECT_EQ(o.orderNumber, 1234567890123.0);
    // Entry time, last modified and traded come from the stored order's lHostRef1, lHostRef2 and
    // lHostRef3.
    EXPECT_EQ(o.entryTime, 1000u);
    EXPECT_EQ(o.lastModified, 2000u);
    EXPECT_EQ(o.traded, 30);
    // Branch 44 and user 815 come from the stored order's text fields, overriding the session's 12
    // and 4711.
    EXPECT_EQ(o.branch, 44);
    EXPECT_EQ(o.userId, 815u);
    // A modification sends a zero suspension byte where a new order sends 'N'.
    EXPECT_EQ(o.suspension, 0);
    EXPECT_EQ(o.changedBy, 'T');
    EXPECT_EQ(o.volume, 150);
    // The two host references go back exactly as they were kept.
    EXPECT_EQ(o.hostRef5, 0xA1B2C3D4u);
    EXPECT_EQ(o.hostRef4, 3.25);
}

TEST_F(OrderRequestFixture, ChangedByFollowsTheUserType)
{
    const ORDER_RECORD s = Stored();
    // User types 4 and 5 mark the change with 'M' and 'B', type 0 with 'T'; types 1 and 6 send a
    // zero byte.
    for (auto [type, mark] : {std::pair<i16, char>{4, 'M'}, {5, 'B'}, {0, 'T'}, {1, 0}, {6, 0}}) {
        session.m_nUserType = type;
        ORDER_RECORD r = NewOrder();
        r.nMode = 4;
        Build(r, &s);
        EXPECT_EQ(Decoded().changedBy, mark) << type;
    }
}

TEST_F(OrderRequestFixture, CancellationSendsTheRemainingQuantityAsVolume)
{
    ORDER_RECORD r = NewOrder();
    r.nMode = 4;
    SetText(r.szRemainingQty, "40");
    const ORDER_RECORD s = Stored();
    Build(r, &s);
    const auto o = Decoded();
    EXPECT_EQ(o.code, 2070);
    // A cancellation sends the remaining 40 as its volume while the total remaining still reflects
    // the record's quantity of 100.
    EXPECT_EQ(o.volume, 40);
    EXPECT_EQ(o.totalRemaining, 100);
    // Unlike a modification, a cancellation does not set 0x2000.
    EXPECT_EQ(o.flags & 0x2000, 0);
}

TEST_F(OrderRequestFixture, ManagerSendsNoBranchOrBroker)
{
    session.m_nManagerType = 1;
    Build(NewOrder());
    const auto o = Decoded();
    EXPECT_EQ(o.branch, 0);
    // The five-byte broker field at 146 goes out as blanks when the session has a manager type.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(msg + 146), 5), "     ");
}

TEST_F(OrderRequestFixture, OneCharacterSymbolPadsTheAlphaField)
{
    ORDER_RECORD r = NewOrder();
    SetText(r.szSymbol, "X");
    Build(r);
    // The two-byte alpha field takes the symbol's first two characters, so "X" is padded to "X ".
    EXPECT_EQ(Decoded().alpha, "X ");
}

TEST_F(OrderRequestFixture, MarketOrderHasPriceZeroAndItsFlag)
{
    ORDER_RECORD r = NewOrder();
    r.cPriceType = 'M';
    SetText(r.szPrice, "MARKET");
    Build(r);
    const auto o = Decoded();
    EXPECT_EQ(o.price, 0);
    // A market order sends price 0 and adds 0x40.
    EXPECT_EQ(o.flags, 0x10 | 0x40);
}

TEST_F(OrderRequestFixture, StopLossWithoutPriceUsesTheTrigger)
{
    ORDER_RECORD r = NewOrder();
    r.nOrderKind = 3;
    r.nStopLoss = 4;
    SetText(r.szPrice, "ORD PRICE");
    SetText(r.szTriggerPrice, "11.05");
    Build(r);
    const auto o = Decoded();
    // With the placeholder "ORD PRICE" the price falls back to the trigger, "11.05" giving 1105
    // hundredths; the stop loss adds 0x20.
    EXPECT_EQ(o.price, 1105);
    EXPECT_EQ(o.triggerPrice, 1105);
    EXPECT_EQ(o.flags, 0x10 | 0x20);
    EXPECT_EQ(o.disclosed, 0);
}

TEST_F(OrderRequestFixture, SpecialTermsFillDisclosedAndMinimumFill)
{
    ORDER_RECORD r = NewOrder();
    r.nOrderKind = 2;
    r.nSpecialTerms = 2;
    SetText(r.szDisclosedQty, "20");
    SetText(r.szMinFillQty, "10");
    Build(r);
    auto o = Decoded();
    EXPECT_EQ(o.disclosed, 20);
    EXPECT_EQ(o.minFill, 10);
    // Special terms 2 sends both quantities as given and adds 0x1.
    EXPECT_EQ(o.flags, 0x10 | 0x1);
    r.nSpecialTerms = 1; // all or none: the whole quantity, nothing disclosed
    Build(r);
    o = Decoded();
    EXPECT_EQ(o.disclosed, 0);
    EXPECT_EQ(o.minFill, 100);
    EXPECT_EQ(o.flags, 0x10 | 0x2);
}

TEST_F(OrderRequestFixture, AuctionFields)
{
    ORDER_RECORD r = NewOrder();
    r.nOrderKind = 7;
    r.cParticipantType = 'C';
    SetText(r.szAuctionNumber, "321");
    SetText(r.szCompetitorPeriod, "01:30");
    SetText(r.szSolicitorPeriod, "00:45");
    r.nSettlementPeriod = 5;
    Build(r);
    const auto o = Decoded();
    EXPECT_EQ(o.participantType, 'C');
    EXPECT_EQ(o.auctionNumber, 321);
    // "01:30" is 1 * 60 + 30 = 90 minutes and "00:45" is 45.
    EXPECT_EQ(o.competitorMinutes, 90);
    EXPECT_EQ(o.solicitorMinutes, 45);
    // The order's own settlement period 5 replaces the session default of 3.
    EXPECT_EQ(o.settlement, 5);
}

TEST_F(OrderRequestFixture, SettlementOfRetailDebtAndNegotiatedCounterParty)
{
    ORDER_RECORD r = NewOrder();
    r.nOrderKind = 6;
    Build(r);
    // Retail debt (kind 6) takes the session's second system parameter, 7.
    EXPECT_EQ(Decoded().settlement, 7);
    r.nOrderKind = 4;
    SetText(r.szCounterPartyId, "CP9");
    Build(r);
    EXPECT_EQ(Decoded().counterParty, "CP9");
}

TEST_F(OrderRequestFixture, RemarksTravelWithTheOrder)
{
    ORDER_RECORD r = NewOrder();
    SetText(r.szRemarks, "hedge leg two");
    Build(r);
    EXPECT_EQ(Decoded().remarks, "hedge leg two");
    // A real remark is blank-padded to the 21-byte field: 13 characters plus 8 blanks, where no
    // remark leaves zeros.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(msg + 151), 21), "hedge leg two        ");
}

TEST_F(OrderRequestFixture, ExpiryDateBecomesHostSeconds)
{
    ORDER_RECORD r = NewOrder();
    SetText(r.szExpiryDate, "27MAR2025");
    Build(r);
    // The builder's own date conversion is the reference; the inequality makes sure a real date
    // does not collapse to zero.
    EXPECT_EQ(Decoded().expiry, COrderRequestBuilder::DateToHostSeconds("27MAR2025"));
    EXPECT_NE(Decoded().expiry, 0u);
}

TEST(OrderRequestText, PricesInHundredths)
{
    struct {
        const char* text;
        i32 hundredths;
    } cases[] = {{"12.50", 1250}, {"12.5", 1250}, {"12", 1200}, {"0.05", 5}, {".75", 75},
                 {"ORD PRICE", 0}, {"MARKET", 0}, {"", 0}, {"99999999999999", INT32_MAX}};
    for (const auto& c : cases)
        EXPECT_EQ(COrderRequestBuilder::PriceToHundredths(c.text), c.hundredths) << c.text;
    EXPECT_EQ(COrderRequestBuilder::TextToVolume("DISCLOSED"), 0);
    EXPECT_EQ(COrderRequestBuilder::TextToVolume("999999999999"), INT32_MAX);
}

TEST_F(OrderRequestFixture, TradeCancellationAndModification)
{
    ORDER_RECORD t{};
    SetText(t.szSymbol, "IDZO");
    SetText(t.szSeries, "SL");
    t.lTradeRef = 77;
    t.lTradeQty = 50;
    t.lTradePrice = 1250;
    t.cPriceType = 'D';
    SetText(t.szFirstParticipant, "P1");
    SetText(t.szSecondParticipant, "P2");
    SetText(t.szFirstBrokerId, "B1");
    SetText(t.szSecondBrokerId, "B2");
    SetText(t.szUserId, "815");
    t.nTradeFlag = 3;
    u8 trade[kTradeMsgSize];
    // With no new record the trade request is a cancellation, code 5440, carrying quantity 0.
    COrderRequestBuilder::BuildTradeRequest(t, nullptr, trade);
    hostmsg::ByteReader rd(trade, sizeof trade);
    i16 code = 0;
    std::memcpy(&code, trade + 8, 2);
    EXPECT_EQ(code, 5440);
    EXPECT_EQ(rd.U32(54), 77u);
    EXPECT_EQ(rd.U16(66), 3);
    EXPECT_EQ(rd.I32(68), 0);
    EXPECT_EQ(rd.U16(110), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(trade + 38), 10), "IDZO      ");
    // The copy differs from the original trade only in its quantity, which turns the request into
    // a modification.
    ORDER_RECORD n = t;
    SetText(n.szQuantity, "40");
    COrderRequestBuilder::BuildTradeRequest(t, &n, trade);
    std::memcpy(&code, trade + 8, 2);
    // A new record gives code 5445 and sends its quantity of 40.
    EXPECT_EQ(code, 5445);
    EXPECT_EQ(rd.I32(68), 40);
}

namespace {

// Two lowercase digits per byte, high nibble first, so 0xE2 becomes "e2".
std::string Hex(const u8* bytes, std::size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < n; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

} // namespace

// Whole messages, byte for byte, of requests that between them set every section of the order
// message: identity, book and counter party, account, quantities, prices and dates, flags,
// branch and broker, remarks and participant, settlement and the stored order's references.
TEST_F(OrderRequestFixture, WholeOrderMessagesAreByteExact)
{
    // Each case edits the record and possibly the shared session, chooses whether the stored order
    // is passed and the STP value, and gives the whole expected message as hex.
    struct Case {
        const char* name;
        std::function<void(ORDER_RECORD&, CMarketSession&)> change;
        bool stored;
        int stp;
        const char* hex;
    };
    const std::vector<Case> cases = {
        {"regular-lot borrow", [](ORDER_RECORD&, CMarketSession&) {}, false, 0,
         "0000000000004944d0070000000000000000000000000000000000000000000000000000d400000000000000000000000000000049"
         "445a4f202020202020534c000020202020204e00000000000000004143312020202020202000010001000000000000000000000064"
         "0000006400000000000004e200000000000000000000000000000000000000001000000c0000126742524b30310000000000000000"
         "0000000000000000000000000000000000202020202020202020202020000100030000000000000000000000000000000020202020"},
        {"modification of a stop-loss lend by a corporate manager's user",
         [](ORDER_RECORD& r, CMarketSession& s) {
             r.nMode = 3;
             r.nOrderKind = 3;
             r.nStopLoss = 4;
             r.nSide = 2;
             SetText(r.szQuantity, "150");
             SetText(r.szTriggerPrice, "12.25");
             SetText(r.szRemarks, "second leg");
             SetText(r.szParticipant, "PT0042");
             // User type 4 makes the change mark 'M'.
             s.m_nUserType = 4;
         },
         true, 0,
         "0000000000004944f8070000000000000000000000000000000000000000000000000000d4000000000000004d0000000000000049"
         "445a4f202020202020534c00002020202020004271f71fb04cb0004143312020202020202000030002000000000000000000000096"
         "000000960000001e000004e2000004c900000000000003e800000000000007d03020002c0000032f42524b30317365636f6e64206c"
         "65672020202020202020202020d4c3b2a1505430303432202020202020000100030000000000000a40000000000000000020202020"},
        {"cancellation by a manager of what remains",
         [](ORDER_RECORD& r, CMarketSession& s) {
             r.nMode = 4;
             SetText(r.szRemainingQty, "40");
             // Manager type 1 blanks branch and broker; user type 5 makes the change mark 'B'.
             s.m_nManagerType = 1;
             s.m_nUserType = 5;
         },
         true, 0,
         "000000000000494416080000000000000000000000000000000000000000000000000000d400000000000000420000000000000049"
         "445a4f202020202020534c00002020202020004271f71fb04cb0004143312020202020202000010001000000000000000000000064"
         "000000280000001e000004e20000000000000000000003e800000000000007d0100000000000032f20202020200000000000000000"
         "00000000000000000000000000d4c3b2a1202020202020202020202020000100030000000000000a40000000000000000020202020"},
        {"auction of a pro order",
         [](ORDER_RECORD& r, CMarketSession&) {
             r.nOrderKind = 7;
             r.nProCli = 1;
             r.cParticipantType = 'C';
             SetText(r.szAuctionNumber, "321");
             SetText(r.szCompetitorPeriod, "01:30");
             SetText(r.szSolicitorPeriod, "00:45");
             r.nSettlementPeriod = 5;
             r.nValidity = 2;
         },
         false, 0,
         "0000000000004944d4070000000000000000000000000000000000000000000000000000d4004300005a002d000000000000000049"
         "445a4f202020202020534c014120202020204e000000000000000042524b3031202020202000070001000000000000000000000064"
         "0000006400000000000004e200000000000000000000000000000000000000000400000c0000126742524b30310000000000000000"
         "0000000000000000000000000000000000202020202020202020202020000200050000000000000000000000000000000020202020"},
        {"negotiated market order with a counter party and an expiry",
         [](ORDER_RECORD& r, CMarketSession&) {
             r.nOrderKind = 4;
             r.cPriceType = 'M';
             SetText(r.szPrice, "MARKET");
             SetText(r.szCounterPartyId, "CP9");
             SetText(r.szExpiryDate, "27MAR2025");
             SetText(r.szAccount, "ACCOUNT");
         },
         false, 0,
         "0000000000004944d6070000000000000000000000000000000000000000000000000000d400000000000000000000000000000049"
         "445a4f202020202020534c000043503920204e0000000000000000434c492020202020202000040001000000000000000000000064"
         "000000640000000000000000000000005515ef000000000000000000000000005000000c0000126742524b30310000000000000000"
         "0000000000000000000000000000000000202020202020202020202020000100030000000000000000000000000000000020202020"},
        {"odd-lot repay with disclosed and minimum fill, STP and SUOQL",
         [](ORDER_RECORD& r, CMarketSession&) {
             r.nOrderKind = 2;
             r.nSpecialTerms = 2;
             r.nSide = 10;
             // Side 10 (repay) together with the quantity-limit flag and validity 3 exercises the
             // flag word and the recall mark at the end.
             r.nSuoqlApplies = 1;
             r.nValidity = 3;
             r.cPriceType = 'A';
             SetText(r.szDisclosedQty, "20");
             SetText(r.szMinFillQty, "10");
         },
         false, 1,
         "0000000000004944e4070000000000000000000000000000000000000000000000000000d400000000000000000000000000000049"
         "445a4f202020202020534c000020202020204e00000000000000004143312020202020202000020002000000140000001400000064"
         "0000006400000000000000000000000000000000000000000000000a000000008903000c0000126742524b30310000000000000000"
         "0000000000000000000000000000000000202020202020202020202020000100030000000000000000000000000000000020205250"},
        {"retail debt at the second settlement",
         [](ORDER_RECORD& r, CMarketSession&) {
             r.nOrderKind = 6;
             // A one-character symbol also exercises the padding of the alpha field.
             SetText(r.szSymbol, "X");
         },
         false, 0,
         "0000000000005820d2070000000000000000000000000000000000000000000000000000d400000000000000000000000000000058"
         "202020202020202020534c000020202020204e00000000000000004143312020202020202000060001000000000000000000000064"
         "0000006400000000000004e200000000000000000000000000000000000000001000000c0000126742524b30310000000000000000"
         "0000000000000000000000000000000000202020202020202020202020000100070000000000000000000000000000000020202020"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ORDER_RECORD r = NewOrder();
        c.change(r, session);
        // Built every time but passed only when the case asks for a stored order.
        const ORDER_RECORD s = Stored();
        ASSERT_EQ(Build(r, c.stored ? &s : nullptr, c.stp), COrderRequestBuilder::kBuilt);
        const std::string built = Hex(msg, sizeof msg);
        const std::string expected = c.hex;
        // Counts matching hex characters; two characters per byte, so a first mismatch at
        // character 9 is reported as byte 4.
        std::size_t differs = 0;
        while (differs < built.size() && differs < expected.size() && built[differs] == expected[differs])
            ++differs;
        EXPECT_EQ(built, expected) << "first difference at byte " << differs / 2;
        // The change lambdas write into the fixture's session, so it must go back to user type 0
        // and no manager before the next case.
        session.m_nUserType = 0;
        session.m_nManagerType = 0;
    }
}
