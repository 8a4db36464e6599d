// The host's refusals of an order, a modification or a cancellation reach the order windows as
// WM_ORDER_REFUSED: the host's message as it arrived, then the refusal as the message line gives
// it, with the host's own text of the error where the line gives no reason. The host's other
// answers reach no order window this way.
#include "OrderReplyFixture.h"

#include "core/WindowTypes.h"
#include "platform/KzWindowMessages.h"
#include "support/RecordingWindow.h"

#include <functional>

using kztest::OrderMsg;

namespace refusal_notice {

// An order window as order processing sees it: a registered window that keeps what it is posted.
class OrderWindowStandIn : public kztest::RecordingWindow {
protected:
    bool CarriesBlock(UINT message) const override
    {
        return message == WM_ORDER_REFUSED || RecordingWindow::CarriesBlock(message);
    }
};

struct RefusalCase {
    const char* name;
    i16 code;
    std::function<void(OrderMsg&)> change;
    const char* said; // nullptr: no order window hears of it
};

void AsConfirmed(OrderMsg&) {}

} // namespace refusal_notice

using refusal_notice::OrderWindowStandIn;
using refusal_notice::RefusalCase;
using refusal_notice::AsConfirmed;

class OrderRefusalNoticeTest : public kztest::OrderReplyFixture {
protected:
    void SetUp() override
    {
        OrderReplyFixture::SetUp();
        ASSERT_GE(gApp.RegisterWindow(WindowType::OrderWindow, &window), 0);
        errors[16273] = "not found.";
        keys[11] = "ORD_NUMBER";
    }
    void TearDown() override
    {
        gApp.ResetForTest();
        OrderReplyFixture::TearDown();
    }

    void Deliver(i16 code, const OTHostMessage& msg)
    {
        Fresh();
        switch (code) {
        case 2042: helper.HandleOrderModRejected(msg, &rec, errors, keys, rec.lines[0]); break;
        case 2072: helper.HandleOrderEntryRejected(msg, &rec, errors, keys, rec.lines[0]); break;
        case 2231: helper.HandleOrderErrorReply(msg, &rec, rec.lines[0], errors, keys); break;
        case 2292: helper.HandleOrderNotice2292(msg, &rec, rec.lines[0], errors, keys); break;
        case 2078: helper.HandleAuctionCancelPending(msg, &rec, rec.lines[0], errors, keys); break;
        case 2076: helper.HandleReply2076(msg, &rec, rec.lines[0]); break;
        case 2073: helper.HandleOrderConfirmation(msg, &rec, rec.lines[0]); break;
        case 2074: helper.HandleOrderModified(msg, &rec, rec.lines[0]); break;
        case 2075: helper.HandleOrderCancelled(msg, &rec, errors, keys, rec.lines[0]); break;
        default: FAIL() << "no handler for " << code;
        }
        kztest::PumpAll();
    }

    OrderWindowStandIn window;
};

TEST_F(OrderRefusalNoticeTest, EachRefusalReachesTheOrderWindowsWithTheReasonItsLineGives)
{
    const RefusalCase cases[] = {
        {"modification out of the operating range", 2042, [](OrderMsg& m) { m.Err(16567); },
         "CFO request rejected - Price out of operating range."},
        {"modification of an order the host does not hold: the line names no reason, the host's text does",
         2042, [](OrderMsg& m) { m.Err(16273).U16(46, 11); }, "CFO request rejected - ORD_NUMBER not found."},
        {"modification over the user's value limit: the host's text leads the line", 2042,
         [](OrderMsg& m) { m.Err(16530); },
         "Used Limit cannot exceed the user order value limit in buy. request rejected"},
        {"modification after a price freeze", 2042, [](OrderMsg& m) { m.Err(16480); },
         "CFO Mod price freeze rejected Original order cancelled."},
        {"entry over the order value limit, its reason on the third row", 2072, [](OrderMsg& m) { m.Err(16442); },
         "request rejected - Order value exceeds the order limit value"},
        {"error reply with its key name, the user id left out", 2231, [](OrderMsg& m) { m.Err(16387).U16(46, 5); },
         "request rejected - Security not allowed to trade in SECURITY Market"},
        {"error without a text of its own", 2231, [](OrderMsg& m) { m.Err(17999); }, "request rejected"},
        {"cancellation of an order no longer outstanding", 2292, [](OrderMsg& m) { m.Err(16273).U16(46, 11); },
         "request rejected - ORD_NUMBER not found."},
        {"auction cancellation already pending", 2078, [](OrderMsg& m) { m.Err(16373).U16(90, 7).U16(64, 12); },
         "Cancellation request for auction 12 ,already pending"},
        {"negotiated order's request rejected", 2076, AsConfirmed, "request rejected"},
        {"confirmation", 2073, AsConfirmed, nullptr},
        {"modified", 2074, AsConfirmed, nullptr},
        {"cancelled", 2075, AsConfirmed, nullptr},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        window.Clear();
        Confirm();
        OrderMsg m(c.code);
        c.change(m);
        Deliver(c.code, m.Msg());
        const auto blocks = window.BlocksOf(WM_ORDER_REFUSED);
        if (!c.said) {
            EXPECT_TRUE(blocks.empty());
            continue;
        }
        ASSERT_EQ(blocks.size(), 1u);
        const kztest::Bytes& b = blocks[0];
        ASSERT_GT(b.size(), kOrderMsgSize);
        EXPECT_TRUE(std::equal(m.b.begin(), m.b.end(), b.begin())) << "the host's message as it arrived";
        EXPECT_EQ(b.back(), 0);
        EXPECT_EQ(std::string(b.begin() + kOrderMsgSize, b.end() - 1), c.said);
    }
}
