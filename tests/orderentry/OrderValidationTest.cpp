/*
 * Drives COrderZORA::Validate over the fixture's seeded database and checks the result, ErrorId
 * and ErrorField that each refusal reports. It then checks the fields a successful Validate fills
 * in, the alert-threshold confirmations, modifications and cancellations, error texts, stored
 * order states, the digit-string check and the market protection price. Each validation case
 * starts from fresh copies of the fixture values and Order(), applies one change and builds a new
 * COrderZORA, so no error state carries between cases. The security-mark cases also rewrite the
 * database record and restore it after each case.
 */
#include "OrderValidationFixture.h"

#include <string>

namespace {

// One validation case: a change applied to the order and value copies, the expected Validate
// result (1 accepted, 0 refused), the expected error id (-1 on acceptance) and the field, which is
// checked only when the id is not -1.
struct Case {
    const char* name;
    std::function<void(ORDER_RECORD&, COrderMarketValues&)> change;
    int result;
    int id;
    int field;
};

} // namespace

TEST_F(OrderValidationFixture, EveryChainRefusesWithItsIdAndField)
{
    // Both limits are inclusive and are compared in price hundredths. 100 at 12.50 counts as 100 ×
    // 1250 = 125000, so a value limit of 124999 refuses with 10006 and 125000 passes, while a
    // quantity limit of 99 refuses 100 and a limit of 100 passes. Disclosed 110 exceeds the
    // quantity 100 (10048), and disclosed 10 falls below 20 percent of 100, which is 20 (10049). A
    // borrow trigger of 12.55 above the limit gives 10051, and a lend trigger of 12.45 below it
    // gives 10050.
    const Case cases[] = {
        {"valid regular lot", [](ORDER_RECORD&, COrderMarketValues&) {}, 1, -1, 0},
        {"not logged on", [](ORDER_RECORD&, COrderMarketValues& v) { v.bLoggedOn = false; }, 0, 10072, 1},
        {"member inactive", [](ORDER_RECORD&, COrderMarketValues& v) { v.cMemberStatus = 'D'; }, 0, 10000, 1},
        {"manager passes inactive member",
         [](ORDER_RECORD&, COrderMarketValues& v) { v.cMemberStatus = 'D'; v.nManagerType = 2; }, 1, -1, 0},
        {"normal market ineligible", [](ORDER_RECORD&, COrderMarketValues& v) { v.wMarketAllowed[0] = 0; }, 0, 10001, 1},
        {"odd lot ineligible",
         [](ORDER_RECORD& r, COrderMarketValues& v) { r.nOrderKind = 5; v.wMarketAllowed[1] = 0; }, 0, 10003, 1},
        {"retail debt ineligible",
         [](ORDER_RECORD& r, COrderMarketValues& v) { r.nOrderKind = 6; v.wMarketAllowed[2] = 0; }, 0, 10002, 1},
        {"auction ineligible",
         [](ORDER_RECORD& r, COrderMarketValues& v) { r.nOrderKind = 7; v.wMarketAllowed[3] = 0; }, 0, 10004, 1},
        {"market if touched", [](ORDER_RECORD& r, COrderMarketValues&) { r.nOrderKind = 10; }, 0, 10070, 1},
        {"buyback lend", [](ORDER_RECORD& r, COrderMarketValues&) { r.nSide = 2; SET_TEXT(r.szAccount, "BUYBACKORD"); },
         0, 65267, 11},
        {"no symbol", [](ORDER_RECORD& r, COrderMarketValues&) { r.szSymbol[0] = 0; }, 0, 10025, 3},
        {"no series", [](ORDER_RECORD& r, COrderMarketValues&) { r.szSeries[0] = 0; }, 0, 10025, 4},
        {"unknown security", [](ORDER_RECORD& r, COrderMarketValues&) { SET_TEXT(r.szSymbol, "NONE"); }, 0, 10025, 2},
        {"quantity not digits", [](ORDER_RECORD& r, COrderMarketValues&) { SET_TEXT(r.szQuantity, "1x"); }, 0, 10038, 8},
        {"quantity zero", [](ORDER_RECORD& r, COrderMarketValues&) { SET_TEXT(r.szQuantity, "0"); }, 0, 10039, 8},
        {"quantity off lot", [](ORDER_RECORD& r, COrderMarketValues&) { SET_TEXT(r.szQuantity, "105"); }, 0, 10040, 8},
        {"odd lot at a lot", [](ORDER_RECORD& r, COrderMarketValues&) { r.nOrderKind = 5; SET_TEXT(r.szQuantity, "15"); },
         0, 10022, 8},
        {"odd lot below a lot", [](ORDER_RECORD& r, COrderMarketValues&) { r.nOrderKind = 5; SET_TEXT(r.szQuantity, "7"); },
         1, -1, 0},
        {"price missing", [](ORDER_RECORD& r, COrderMarketValues&) { SET_TEXT(r.szPrice, "0"); }, 0, 10020, 9},
        {"price three decimals", [](ORDER_RECORD& r, COrderMarketValues&) { SET_TEXT(r.szPrice, "12.505"); }, 0, 10020, 9},
        {"price off tick", [](ORDER_RECORD& r, COrderMarketValues&) { SET_TEXT(r.szPrice, "12.51"); }, 0, 10016, 9},
        {"market price", [](ORDER_RECORD& r, COrderMarketValues&) { SET_TEXT(r.szPrice, "MARKET"); }, 1, -1, 0},
        {"quantity limit", [](ORDER_RECORD&, COrderMarketValues& v) { v.dMaxQuantity = 99; }, 0, 10005, 8},
        {"quantity at limit", [](ORDER_RECORD&, COrderMarketValues& v) { v.dMaxQuantity = 100; }, 1, -1, 0},
        {"value limit", [](ORDER_RECORD&, COrderMarketValues& v) { v.dMaxValue = 124999; }, 0, 10006, 8},
        {"value at limit", [](ORDER_RECORD&, COrderMarketValues& v) { v.dMaxValue = 125000; }, 1, -1, 0},
        {"market order of a security that has not traded, under a value limit",
         [](ORDER_RECORD& r, COrderMarketValues& v) { SET_TEXT(r.szPrice, "MARKET"); v.dMaxValue = 1; }, 1, -1, 0},
        {"market order over the limit at its reference price",
         [](ORDER_RECORD& r, COrderMarketValues& v) {
             SET_TEXT(r.szPrice, "MARKET");
             // At the reference price 1250 for token 150010, 100 × 1250 = 125000 exceeds 100000
             // and is refused with 10006. A market order with no reference price passes even under
             // a limit of 1.
             v.dMaxValue = 100000;
             // The callback hands the price back through its reference argument and returns true;
             // only token 150010 is priced.
             v.referencePrice = [](i32 token, i32& p) { p = token == 150010 ? 1250 : 0; return true; };
         },
         0, 10006, 8},
        {"market order within the limit at its reference price",
         [](ORDER_RECORD& r, COrderMarketValues& v) {
             SET_TEXT(r.szPrice, "MARKET");
             v.dMaxValue = 125000;
             // Every token is priced at 1250, so the value equals the limit of 125000 exactly and
             // is accepted.
             v.referencePrice = [](i32, i32& p) { p = 1250; return true; };
         },
         1, -1, 0},
        {"good-till days cannot be sent", [](ORDER_RECORD& r, COrderMarketValues&) { r.nValidity = 5; SET_TEXT(r.szDays, "5"); },
         0, 10013, 15},
        {"good-till days of one", [](ORDER_RECORD& r, COrderMarketValues&) { r.nValidity = 5; SET_TEXT(r.szDays, "1"); },
         0, 10013, 15},
        {"good-till days -1", [](ORDER_RECORD& r, COrderMarketValues&) { r.nValidity = 5; SET_TEXT(r.szDays, "-1"); },
         0, 10012, 15},
        {"good-till date placeholder",
         [](ORDER_RECORD& r, COrderMarketValues&) { r.nOrderKind = 2; r.nValidity = 4; SET_TEXT(r.szGoodTillDate, "ddmmmyyyy"); },
         0, 10009, 14},
        {"good-till date not a date",
         [](ORDER_RECORD& r, COrderMarketValues&) { r.nOrderKind = 2; r.nValidity = 4; SET_TEXT(r.szGoodTillDate, "31FEB2030"); },
         0, 10010, 14},
        {"disclosed not digits", [](ORDER_RECORD& r, COrderMarketValues&) { SET_TEXT(r.szDisclosedQty, "ab"); }, 0, 10047, 17},
        {"disclosed above quantity", [](ORDER_RECORD& r, COrderMarketValues&) { SET_TEXT(r.szDisclosedQty, "110"); }, 0, 10048, 17},
        {"disclosed below percentage",
         [](ORDER_RECORD& r, COrderMarketValues& v) { SET_TEXT(r.szDisclosedQty, "10"); v.nDQPercent = 20; }, 0, 10049, 17},
        {"client without account", [](ORDER_RECORD& r, COrderMarketValues&) { SET_TEXT(r.szAccount, "CLI"); }, 0, 10045, 11},
        {"client account is the member",
         [](ORDER_RECORD& r, COrderMarketValues&) { SET_TEXT(r.szAccount, "brk01 "); }, 0, 10046, 11},
        {"warehouse outside regular lot",
         [](ORDER_RECORD& r, COrderMarketValues&) { r.nOrderKind = 6; r.nProCli = 3; }, 0, 10044, 1},
        {"participant unknown", [](ORDER_RECORD& r, COrderMarketValues&) { SET_TEXT(r.szParticipant, "PX"); }, 0, 10007, 18},
        {"participant suspended", [](ORDER_RECORD& r, COrderMarketValues&) { SET_TEXT(r.szParticipant, "P9"); }, 0, 10008, 18},
        {"participant is the member",
         [](ORDER_RECORD& r, COrderMarketValues&) { SET_TEXT(r.szParticipant, "brk01"); }, 1, -1, 0},
        {"special terms in regular lot", [](ORDER_RECORD& r, COrderMarketValues&) { r.nSpecialTerms = 1; }, 0, 10073, 24},
        {"IOC with disclosed",
         [](ORDER_RECORD& r, COrderMarketValues&) { r.nValidity = 2; SET_TEXT(r.szDisclosedQty, "50"); }, 0, 10074, 17},
        {"AON not allowed by market",
         [](ORDER_RECORD& r, COrderMarketValues& v) { r.nOrderKind = 2; r.nSpecialTerms = 1; v.cAonMfAllowed = '1'; },
         0, 10014, 24},
        {"AON with minimum fill",
         [](ORDER_RECORD& r, COrderMarketValues&) { r.nOrderKind = 2; r.nSpecialTerms = 1; SET_TEXT(r.szMinFillQty, "10"); },
         0, 10075, 20},
        {"minimum fill not digits",
         [](ORDER_RECORD& r, COrderMarketValues&) { r.nOrderKind = 2; r.nSpecialTerms = 2; }, 0, 10052, 20},
        {"minimum fill zero",
         [](ORDER_RECORD& r, COrderMarketValues&) { r.nOrderKind = 2; r.nSpecialTerms = 2; SET_TEXT(r.szMinFillQty, "0"); },
         0, 10054, 20},
        {"minimum fill off lot",
         [](ORDER_RECORD& r, COrderMarketValues&) { r.nOrderKind = 2; r.nSpecialTerms = 2; SET_TEXT(r.szMinFillQty, "15"); },
         0, 10055, 20},
        {"minimum fill above quantity",
         [](ORDER_RECORD& r, COrderMarketValues&) { r.nOrderKind = 2; r.nSpecialTerms = 2; SET_TEXT(r.szMinFillQty, "200"); },
         0, 10056, 20},
        {"minimum fill above disclosed",
         [](ORDER_RECORD& r, COrderMarketValues&) {
             // Minimum fill 60 is on a lot of 10 and below the quantity 100 but above the
             // disclosed 50, so only the disclosed comparison refuses, with 10057.
             r.nOrderKind = 2; r.nSpecialTerms = 2; SET_TEXT(r.szMinFillQty, "60"); SET_TEXT(r.szDisclosedQty, "50");
         },
         0, 10057, 20},
        {"stop loss without trigger", [](ORDER_RECORD& r, COrderMarketValues&) { r.nOrderKind = 3; }, 0, 10015, 21},
        {"stop loss borrow trigger above limit",
         [](ORDER_RECORD& r, COrderMarketValues&) { r.nOrderKind = 3; SET_TEXT(r.szTriggerPrice, "12.55"); }, 0, 10051, 21},
        {"stop loss lend limit above trigger",
         [](ORDER_RECORD& r, COrderMarketValues&) { r.nOrderKind = 3; r.nSide = 2; SET_TEXT(r.szTriggerPrice, "12.45"); },
         0, 10050, 21},
        {"stop loss market price passes the comparison",
         [](ORDER_RECORD& r, COrderMarketValues&) { r.nOrderKind = 3; SET_TEXT(r.szPrice, "MARKET"); SET_TEXT(r.szTriggerPrice, "12.55"); },
         1, -1, 0},
        {"stop loss with disclosed",
         [](ORDER_RECORD& r, COrderMarketValues&) { r.nOrderKind = 3; SET_TEXT(r.szTriggerPrice, "12.00"); SET_TEXT(r.szDisclosedQty, "10"); },
         0, 10074, 17},
        {"negotiated without counter party", [](ORDER_RECORD& r, COrderMarketValues&) { r.nOrderKind = 4; }, 0, 10021, 22},
        {"negotiated at market", [](ORDER_RECORD& r, COrderMarketValues&) { r.nOrderKind = 4; SET_TEXT(r.szPrice, "MARKET"); },
         0, 10020, 9},
        {"auction number missing", [](ORDER_RECORD& r, COrderMarketValues&) { r.nOrderKind = 7; }, 0, 10023, 23},
        {"auction market closed",
         [](ORDER_RECORD& r, COrderMarketValues& v) { r.nOrderKind = 7; SET_TEXT(r.szAuctionNumber, "12"); v.nMarketStatus[3] = 2; },
         0, 10024, 1},
        {"symbol restricted without limits",
         [](ORDER_RECORD&, COrderMarketValues& v) { v.bSUOQLCheck = true; v.bSymbolRestricted = true; }, 0, 10042, 8},
        {"no restriction without limits", [](ORDER_RECORD&, COrderMarketValues& v) { v.bSUOQLCheck = true; }, 1, -1, 0},
    };
    // The loop does not stop on a failure; the name streamed after each EXPECT identifies the
    // case.
    for (const Case& c : cases) {
        // Fresh copies, so one case's changes never reach the next.
        COrderMarketValues v = values;
        ORDER_RECORD r = Order();
        c.change(r, v);
        // A new order object per case, built from the changed copy, so no error id left by an
        // earlier Validate can match by accident.
        COrderZORA order(v, nullptr);
        EXPECT_EQ(order.Validate(r), c.result) << c.name;
        EXPECT_EQ(order.ErrorId(), c.id) << c.name;
        // An accepted case reports ErrorId -1, and its field is not checked.
        if (c.id != -1) {
            EXPECT_EQ(order.ErrorField(), c.field) << c.name;
        }
    }
}

// Each case changes one mark of the stored security, plus at most one order change, and expects
// Validate to refuse with its own id and field.
TEST_F(OrderValidationFixture, SecurityMarksRefuse)
{
    // No result member: every case here expects Validate to return 0.
    struct {
        const char* name;
        std::function<void(ldb_security_info&)> change;
        std::function<void(ORDER_RECORD&)> order;
        int id;
        int field;
    } cases[] = {
        {"normal not allowed", [](ldb_security_info& s) { s.market[0].eligibility = '0'; }, [](ORDER_RECORD&) {}, 10027, 1},
        {"normal suspended", [](ldb_security_info& s) { s.market[0].status = 3; }, [](ORDER_RECORD&) {}, 10028, 1},
        {"recall suspended", [](ldb_security_info& s) { s.recall_allowed = '0'; }, [](ORDER_RECORD& r) { r.nSide = 9; }, 65321, 1},
        {"repay suspended", [](ldb_security_info& s) { s.repay_allowed = '0'; }, [](ORDER_RECORD& r) { r.nSide = 10; }, 65320, 1},
        {"odd lot suspended", [](ldb_security_info& s) { s.market[1].status = 3; },
         [](ORDER_RECORD& r) { r.nOrderKind = 5; SET_TEXT(r.szQuantity, "5"); }, 10032, 1},
        {"auction not allowed", [](ldb_security_info& s) { s.market[3].eligibility = '0'; },
         [](ORDER_RECORD& r) { r.nOrderKind = 7; }, 10033, 1},
        {"expelled yesterday", [](ldb_security_info& s) { s.period_start = 86400; }, [](ORDER_RECORD&) {}, 10037, 3},
        {"above issued capital", [](ldb_security_info& s) { s.amount = 50; }, [](ORDER_RECORD&) {}, 10041, 8},
        {"lot of zero is refused, not divided by",
         [](ldb_security_info& s) { s.regular_lot = 0; }, [](ORDER_RECORD&) {}, 10040, 8},
        {"tick of zero is refused, not divided by",
         [](ldb_security_info& s) { s.tick_size = 0; }, [](ORDER_RECORD&) {}, 10016, 9},
        // Last: a record under another token stays behind.
        {"not lending token", [](ldb_security_info& s) { s.token = 150000; }, [](ORDER_RECORD&) {}, 10026, 3},
    };
    for (auto& c : cases) {
        // A copy, so the fixture's own record stays intact and can be written back after the case.
        ldb_security_info s = security;
        c.change(s);
        ASSERT_EQ(db.UpdtSecInLDB(s, 0), 0) << c.name;
        ORDER_RECORD r = Order();
        c.order(r);
        // Built after the database write, from the unchanged fixture values.
        COrderZORA order(values, nullptr);
        EXPECT_EQ(order.Validate(r), 0) << c.name;
        EXPECT_EQ(order.ErrorId(), c.id) << c.name;
        EXPECT_EQ(order.ErrorField(), c.field) << c.name;
        // Restores the seeded record so each case sees only its own change.
        ASSERT_EQ(db.UpdtSecInLDB(security, 0), 0);
    }
}

TEST_F(OrderValidationFixture, ValidationFillsTheSecurityAndPriceType)
{
    COrderZORA order(values, nullptr);
    ORDER_RECORD r = Order();
    SET_TEXT(r.szPrice, "12.50");
    ASSERT_EQ(order.Validate(r), 1);
    // A successful Validate fills the kept record with the token of the matching seeded security.
    EXPECT_EQ(order.OrderRecord().lToken, 150010u);
    // The price comes back normalized without the trailing zero, and a numeric price sets price
    // type 'L'.
    EXPECT_STREQ(order.OrderRecord().szPrice, "12.5");
    EXPECT_EQ(order.OrderRecord().cPriceType, 'L');
    // Lower-case market is accepted like MARKET; validating the same object again sets price type
    // 'M'.
    SET_TEXT(r.szPrice, "market");
    ASSERT_EQ(order.Validate(r), 1);
    EXPECT_EQ(order.OrderRecord().cPriceType, 'M');
    // Quantity 100 against issued capital 1e9 is far below the lower threshold: 100 × 1,000,000 =
    // 1e8 against 1e9 × 500 = 5e11, so there is no confirmation step.
    EXPECT_EQ(order.ConfirmKind(), 0);
}

TEST_F(OrderValidationFixture, AlertQuantityAsksAndNoRefuses)
{
    // Message boxes shown during the test are recorded, and each question takes the next pushed
    // answer.
    kz::MessageBoxRecorder boxes;
    ORDER_RECORD r = Order();
    SET_TEXT(r.szQuantity, "999999990"); // times a million overflows 32 bits
    COrderZORA order(values, nullptr);
    // IDNO refuses the order with 65264 on the quantity field after exactly one question.
    boxes.pushAnswer(IDNO);
    EXPECT_EQ(order.Validate(r), 0);
    EXPECT_EQ(order.ErrorId(), 65264);
    EXPECT_EQ(order.ErrorField(), 8);
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0],
              "Order entered exceeds alert quantity limit. Confirm availability of adequate capital to proceed");
    // Validating the same record asks again; IDYES accepts it with confirm kind 2.
    boxes.pushAnswer(IDYES);
    EXPECT_EQ(order.Validate(r), 1);
    EXPECT_EQ(order.ConfirmKind(), 2);
    std::string text;
    // GetConfirmationText returns the confirm kind along with filling the text.
    EXPECT_EQ(order.GetConfirmationText(text), 2);
    EXPECT_EQ(text, "Order Qty will cause Freeze. Press Confirm.");

    // Between the two thresholds: an ordinary confirmation, no question.
    ldb_security_info s = security;
    // With capital 1e6, 600 × 1,000,000 = 6e8 is above 1e6 × 500 = 5e8 but below 1e6 × 1000 = 1e9,
    // so it asks for confirmation without a question box.
    s.amount = 1.0e6;
    ASSERT_EQ(db.UpdtSecInLDB(s, 0), 0);
    SET_TEXT(r.szQuantity, "600");
    EXPECT_EQ(order.Validate(r), 1);
    EXPECT_EQ(order.ConfirmKind(), 1);
    // Still two texts, both from the earlier questions; the 600 order asked nothing.
    EXPECT_EQ(boxes.texts().size(), 2u);
}

// The confirmation step depends on the quantity against the lower alert threshold, never on
// the side: a LEND order asks exactly where a BORROW order of the same size asks.
TEST_F(OrderValidationFixture, BorrowAndLendAskForTheSameConfirmation)
{
    kz::MessageBoxRecorder boxes;
    ldb_security_info s = security;
    s.amount = 1.0e6; // lower threshold 500 shares, lot 100
    ASSERT_EQ(db.UpdtSecInLDB(s, 0), 0);
    // 500 × 1,000,000 = 5e8 equals the lower line exactly and needs no confirmation, while 600
    // passes it; sides 1 and 2 are expected to behave alike.
    struct Case {
        i16 side;
        const char* quantity;
        int kind;
    } cases[] = {{1, "500", 0}, {2, "500", 0}, {1, "600", 1}, {2, "600", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.side) + " " + c.quantity);
        ORDER_RECORD r = Order();
        r.nSide = c.side;
        SET_TEXT(r.szQuantity, c.quantity);
        COrderZORA order(values, nullptr);
        // On a refusal, the streamed ErrorId shows which check failed.
        ASSERT_EQ(order.Validate(r), 1) << order.ErrorId();
        EXPECT_EQ(order.ConfirmKind(), c.kind);
        std::string text;
        order.GetConfirmationText(text);
        // Kind 1 gives the plain confirmation text, and kind 0 leaves the text empty.
        EXPECT_EQ(text, c.kind ? "Press Confirm to confirm the Order." : "");
    }
    // No case reached the upper threshold, so no question box was shown.
    EXPECT_TRUE(boxes.texts().empty());
}

TEST_F(OrderValidationFixture, ModificationThatChangesNothingIsRefusedFirst)
{
    COrderZORA order(values, nullptr);
    ORDER_RECORD stored = Order();
    // Mode 3 with a stored original makes this a modification; the request is an identical copy of
    // that original.
    stored.nMode = 3;
    stored.cPriceType = 'L';
    // The stored original is what the unchanged-request check compares against.
    order.SetOriginalRecord(stored);
    ORDER_RECORD r = stored;
    values.bLoggedOn = false;
    // An identical request is refused with 61744 on field 70.
    EXPECT_EQ(order.Validate(r), 0);
    EXPECT_EQ(order.ErrorId(), 61744);
    EXPECT_EQ(order.ErrorField(), 70);
    // A new remark is a change: it travels in the request.
    SET_TEXT(r.szRemarks, "new words");
    // Only the remark differs, and that is enough for acceptance.
    EXPECT_EQ(order.Validate(r), 1);
    // A cancellation runs no checks.
    r.nMode = 4;
    EXPECT_EQ(order.Validate(r), 1);
}

TEST_F(OrderValidationFixture, ErrorTextsAreFormatted)
{
    // This 7 reappears in the formatted text of error 10012 below.
    values.nMaxGTDDays = 7;
    COrderZORA order(values, nullptr);
    std::string text;
    int field = 0;
    // Before any Validate, GetErrorText returns -1 and sets the field to -1.
    EXPECT_EQ(order.GetErrorText(text, &field), -1);
    EXPECT_EQ(field, -1);
    ORDER_RECORD r = Order();
    r.nValidity = 5;
    SET_TEXT(r.szDays, "-1");
    // Days of -1 are refused with 10012; only the error text is checked here.
    order.Validate(r);
    // GetErrorText returns the error id, fills the text formatted with nMaxGTDDays, and passes the
    // field back through the pointer.
    EXPECT_EQ(order.GetErrorText(text, &field), 10012);
    EXPECT_EQ(text, "Maximum GTD days allowed is 7");
    EXPECT_EQ(field, 15);
}

TEST_F(OrderValidationFixture, StoredOrderStates)
{
    COrderZORA order(values, nullptr);
    // Each refusing combination returns 100 and leaves its own error id or field.
    EXPECT_EQ(order.CheckOrderState(4, 1, 3), 100);
    EXPECT_EQ(order.ErrorId(), 61706);
    EXPECT_EQ(order.CheckOrderState(6, 1, 4), 100);
    EXPECT_EQ(order.ErrorField(), 74);
    EXPECT_EQ(order.CheckOrderState(0, 7, 3), 100);
    EXPECT_EQ(order.ErrorId(), 61710);
    // The same first two arguments with 4 as the third give 15 instead of 100.
    EXPECT_EQ(order.CheckOrderState(0, 7, 4), 15);
    // Nine digits pass, while ten digits, a decimal point or an empty string give 0.
    EXPECT_EQ(COrder::IsDigitString("123456789"), 1);
    EXPECT_EQ(COrder::IsDigitString("1234567890"), 0);
    EXPECT_EQ(COrder::IsDigitString("1.5"), 0);
    EXPECT_EQ(COrder::IsDigitString(""), 0);
}

TEST(OrderProtectionPrice, RaisedToTheTickOnBothSides)
{
    // From 10000 (100.00) with 5 percent, borrow gives 105 and lend gives 95, both already
    // multiples of a tick of 5 (0.05).
    EXPECT_DOUBLE_EQ(COrderZORA::GetMarketProtectionPrice(10000, 5, "BORROW", 5.0), 105.0);
    EXPECT_DOUBLE_EQ(COrderZORA::GetMarketProtectionPrice(10000, 5, "LEND", 5.0), 95.0);
    // With a tick of 400 (4.00), both sides round up: 105 becomes 27 × 4 = 108, and 95 becomes 24
    // × 4 = 96.
    EXPECT_DOUBLE_EQ(COrderZORA::GetMarketProtectionPrice(10000, 400, "BORROW", 5.0), 108.0);
    EXPECT_DOUBLE_EQ(COrderZORA::GetMarketProtectionPrice(10000, 400, "LEND", 5.0), 96.0);
}
