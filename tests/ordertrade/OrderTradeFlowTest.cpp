// An order's way from its request to its last trade: the request leaves as the order object
// sends it, the test host answers with the confirmation and two trades, and the lending market's
// message class hands each answer to the helper. The quantity-limit reservation is made once and
// taken back when the order does not go on.
#include "OrderReplies.h"
#include "OrderReplyFixture.h"
#include "OrderRequestFixture.h"
#include "OrderRequests.h"
#include "hostmsg/CZORAMessage.h"
#include "printing/COTOnlinePrint.h"
#include "printing/CPrintThrdHndlr.h"
#include "printing/PrintSwitches.h"
#include "support/FakeServices.h"

#include <optional>

using kztest::SetText;
using kztest::WithDate;
namespace th = testhost::orders;

namespace {

// A regular-lot BORROW order of 100 IDZO SL at 12.50, validity DAY, for client C001, under the
// per-security quantity limits.
ORDER_RECORD FlowOrder()
{
    ORDER_RECORD r{};
    r.nMode = 5;
    SetText(r.szSymbol, "IDZO");
    SetText(r.szSeries, "SL");
    SetText(r.szExpiryDate, "-1");
    SetText(r.szQuantity, "100");
    SetText(r.szPrice, "12.50");
    SetText(r.szAccount, "C001");
    SetText(r.szParticipant, "ZB001");
    SetText(r.szDisclosedQty, "DISCLOSED");
    SetText(r.szTriggerPrice, "TRG PRICE");
    SetText(r.szMinFillQty, "MF QTY");
    SetText(r.szRemarks, "REMARKS");
    r.cPriceType = 'L';
    r.nSide = 1;
    r.nOrderKind = 1;
    r.nProCli = 2;
    r.nValidity = 1;
    r.nSuoqlApplies = 1;
    return r;
}

} // namespace

class OrderTradeFlowTest : public kztest::OrderReplyFixture {
protected:
    void SetUp() override
    {
        OrderReplyFixture::SetUp();
        g_bOnlinePrint = 1;
        CPrintThrdHndlr::TakeQueuedSlips();
        message = std::make_unique<CZORAMessage>(nullptr);
        poster.emplace([this](int, const u8* m, std::size_t n) {
            sent.emplace_back(m, m + n);
            return postResult != 0;
        });
    }
    void TearDown() override
    {
        message.reset();
        poster.reset();
        CPrintThrdHndlr::TakeQueuedSlips();
        OrderReplyFixture::TearDown();
    }

    // The host's answer through the message class; its disposition.
    u16 Receive(std::vector<u8> m)
    {
        std::memset(&record, 0, sizeof record);
        int handled = 0;
        u16 d = 0;
        i16 code = 0;
        std::memcpy(&code, m.data() + 8, 2);
        message->DispatchByCode(&handled, m.data(), m.size(), code, &record, &d);
        return d;
    }
    std::string Line(int i) const { return record.lines[i]; }

    // Sends the order and answers it with the confirmation of order number `number`.
    std::vector<u8> SendAndConfirm(double number)
    {
        ORDER_RECORD r = FlowOrder();
        i32 fetched = 0;
        EXPECT_EQ(GetHostHelperZORA()->SendOrderRequest(r, nullptr, &fetched), 1);
        EXPECT_FALSE(sent.empty());
        if (sent.empty())
            return {};
        th::OrderRequest decoded;
        std::string problem;
        EXPECT_TRUE(th::DecodeOrderRequest(sent.back().data(), sent.back().size(), decoded, problem)) << problem;
        th::OrderState state;
        state.orderNumber = number;
        state.entryTime = 5000;
        state.lastModified = 5000;
        state.expiry = kztest::kExpiry;
        const auto confirmation = th::OrderReply(2073, sent.back().data(), sent.back().size(), state);
        EXPECT_EQ(Receive(confirmation), 7);
        return confirmation;
    }

    std::unique_ptr<CZORAMessage> message;
    MESSAGE_RECORD record{};
    std::vector<std::vector<u8>> sent;
    int postResult = 1;
    std::optional<kztest::HostRequestsThrough> poster;
};

TEST_F(OrderTradeFlowTest, ConfirmedPartlyTradedAndFullyTraded)
{
    SetLimits(0, 0);
    const auto confirmation = SendAndConfirm(1001);
    ASSERT_FALSE(confirmation.empty());
    EXPECT_EQ(Line(0), WithDate("10:20:30  M/C :3  ORDER 1001     BORROW  100  IDZO SL  {D}  N  at Rs. 12.50 DAY  "
                                "ZB001 "));
    EXPECT_EQ(Line(1), "\t\t      For CLI C001 CONFIRMED User Id 202 \t");
    EXPECT_EQ(Current(1001).state, 1);
    EXPECT_EQ(Current(1001).qty_remaining, 100);
    // Reserved when sent, not again when confirmed.
    EXPECT_EQ(OpenQuantities(), (std::pair<i32, i32>{100, 0}));
    EXPECT_EQ(CPrintThrdHndlr::TakeQueuedSlips().size(), 1u);

    th::TradeFill part;
    part.tradeNumber = 901;
    part.quantity = 40;
    part.price = 1250;
    part.remainingAfter = 60;
    part.tradeTime = 6000;
    const auto partTrade = th::TradeMessage(2222, confirmation.data(), confirmation.size(), part);
    EXPECT_EQ(Receive(partTrade), 7);
    EXPECT_EQ(Line(0), WithDate("10:20:30  M/C :3  TRD :  FOR BORROW IDZO SL {D}  N 40 OF 100       12.50 Amt Rs "
                                "500.00 For\t"));
    EXPECT_EQ(Line(1), "\t\t     ORD 1001  CLI C001  TRD 901   202 \t");
    EXPECT_EQ(Current(1001).state, 3);
    EXPECT_EQ(Current(1001).qty_remaining, 60);

    th::TradeFill rest = part;
    rest.tradeNumber = 902;
    rest.quantity = 60;
    rest.remainingAfter = 0;
    EXPECT_EQ(Receive(th::TradeMessage(2222, confirmation.data(), confirmation.size(), rest)), 7);
    EXPECT_EQ(Current(1001).state, 4);
    EXPECT_EQ(Current(1001).qty_remaining, 0);
    ASSERT_EQ(Trades(1001).size(), 2u);
    // The confirmation's entry date-time is the state time of the order's versions and of its
    // trades (the online backup's latest entry date-time).
    EXPECT_EQ(Current(1001).state_time, 5000);
    for (const ldb_order_info& t : Trades(1001))
        EXPECT_EQ(t.state_time, 5000) << t.trade_no;
    EXPECT_EQ(CPrintThrdHndlr::TakeQueuedSlips().size(), 2u);

    // The first trade sent again is neither stored, shown nor printed again.
    EXPECT_EQ(Receive(partTrade), 0);
    EXPECT_EQ(Trades(1001).size(), 2u);
    EXPECT_EQ(CPrintThrdHndlr::QueuedSlipCount(), 0u);
}

TEST_F(OrderTradeFlowTest, ReservationIsTakenBackWhenTheOrderDoesNotGoOn)
{
    SetLimits(0, 0);
    // Not sent: nothing stays reserved.
    postResult = 0;
    ORDER_RECORD r = FlowOrder();
    i32 fetched = 0;
    EXPECT_EQ(GetHostHelperZORA()->SendOrderRequest(r, nullptr, &fetched), 0);
    EXPECT_EQ(OpenQuantities(), (std::pair<i32, i32>{0, 0}));

    // Rejected on entry.
    postResult = 1;
    ASSERT_EQ(GetHostHelperZORA()->SendOrderRequest(r, nullptr, &fetched), 1);
    EXPECT_EQ(OpenQuantities(), (std::pair<i32, i32>{100, 0}));
    th::OrderState refused;
    refused.error = 16418;
    EXPECT_EQ(Receive(th::OrderReply(2072, sent.back().data(), sent.back().size(), refused)), 7);
    EXPECT_EQ(OpenQuantities(), (std::pair<i32, i32>{0, 0}));

    // Confirmed, then cancelled.
    const auto confirmation = SendAndConfirm(1002);
    ASSERT_FALSE(confirmation.empty());
    EXPECT_EQ(OpenQuantities(), (std::pair<i32, i32>{100, 0}));
    th::OrderState cancelled;
    cancelled.orderNumber = 1002;
    EXPECT_EQ(Receive(th::OrderReply(2075, confirmation.data(), confirmation.size(), cancelled)), 7);
    EXPECT_EQ(Current(1002).state, 5);
    EXPECT_EQ(OpenQuantities(), (std::pair<i32, i32>{0, 0}));
}

TEST_F(OrderTradeFlowTest, ModificationReservesTheDifferenceAndARefusalTakesItBack)
{
    SetLimits(0, 0);
    const auto confirmation = SendAndConfirm(1003);
    ASSERT_FALSE(confirmation.empty());
    ORDER_RECORD existing = FlowOrder();
    existing.dOrderNumber = 1003;
    SetText(existing.szUserId, "202");
    ORDER_RECORD changed = existing;
    changed.nMode = 3;
    SetText(changed.szQuantity, "150");
    i32 fetched = 0;
    ASSERT_EQ(GetHostHelperZORA()->SendOrderRequest(changed, &existing, &fetched), 1);
    EXPECT_EQ(OpenQuantities(), (std::pair<i32, i32>{150, 0}));
    th::OrderState refused;
    refused.orderNumber = 1003;
    refused.error = 16530;
    refused.remaining = 150;
    refused.expiry = kztest::kExpiry;
    EXPECT_EQ(Receive(th::OrderReply(2042, sent.back().data(), sent.back().size(), refused)), 7);
    EXPECT_EQ(OpenQuantities(), (std::pair<i32, i32>{100, 0}));
    EXPECT_EQ(Current(1003).state, 1);
}

namespace {

// Counts the rows of one contract that a scan of the contract key reaches, the way the activity
// log reads its pages.
class ContractRows : public IActivityRowFilter {
public:
    int TestRow(ldb_order_info row, const unsigned char (&key)[64]) override
    {
        const auto text = [&](const char* field, std::size_t at, std::size_t n) {
            return std::strncmp(field, reinterpret_cast<const char*>(key + at), n) == 0;
        };
        const bool same = text(row.instrument_name, 0, 7) && text(row.symbol, 7, 11) && text(row.series, 18, 3) &&
                          std::memcmp(&row.expiry_date, key + 24, 4) == 0 &&
                          std::memcmp(&row.strike_price, key + 28, 4) == 0 && text(row.option_type, 32, 3);
        if (!same)
            return 2;
        orders.push_back(row.order_no);
        return 1;
    }
    void MovePosition(int) override {}
    void SetRowCount(int count) override { rowCount = count; }
    std::vector<double> orders;
    int rowCount = -1;
};

} // namespace

// The stored versions of an order carry the contract as the security master names it, so that
// a scan of the contract key from the security's record (the activity log) reaches them.
TEST_F(OrderTradeFlowTest, StoredVersionsCarryTheContractOfTheSecurityMaster)
{
    ldb_security_info security{};
    security.token = 150002;
    std::strcpy(security.instrument_name, "SLBINS");
    std::strcpy(security.symbol, "IDZO");
    std::strcpy(security.series, "SL");
    security.expiry_date = static_cast<i32>(kztest::kExpiry);
    security.strike_price = -1;
    std::memcpy(security.option_type, "XX", 3);
    ASSERT_EQ(db.UpdtSecInLDB(security, 0), 0);
    SetLimits(0, 0);
    const auto confirmation = SendAndConfirm(1004);
    ASSERT_FALSE(confirmation.empty());
    th::OrderState modified;
    modified.orderNumber = 1004;
    modified.remaining = 80;
    modified.expiry = kztest::kExpiry;
    EXPECT_EQ(Receive(th::OrderReply(2074, confirmation.data(), confirmation.size(), modified)), 7);

    const auto versions = Versions(1004);
    ASSERT_EQ(versions.size(), 2u);
    for (const auto& v : versions) {
        EXPECT_STREQ(v.instrument_name, "SLBINS");
        EXPECT_STREQ(v.symbol, "IDZO");
        EXPECT_STREQ(v.series, "SL");
        EXPECT_EQ(+v.expiry_date, static_cast<i32>(kztest::kExpiry));
        EXPECT_EQ(+v.strike_price, -1);
        EXPECT_STREQ(v.option_type, "XX");
    }

    unsigned char key[64] = {};
    std::memcpy(key, security.instrument_name, 7);
    std::memcpy(key + 7, security.symbol, 11);
    std::memcpy(key + 18, security.series, 3);
    std::memcpy(key + 24, &security.expiry_date, 4);
    std::memcpy(key + 28, &security.strike_price, 4);
    std::memcpy(key + 32, security.option_type, 3);
    ContractRows rows;
    ASSERT_EQ(db.GetActivityRecord(key, 1, 1, &rows), 0);
    EXPECT_EQ(rows.rowCount, 2);
    EXPECT_EQ(rows.orders, (std::vector<double>{1004, 1004}));
}
