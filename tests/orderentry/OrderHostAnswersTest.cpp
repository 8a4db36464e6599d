// What the host answers to the order window's requests, through the window and the lending
// market's helper over a real individual database: a modification or cancellation of a
// confirmed order sends back what the host sent with the order, a request the host refuses is
// said to be refused on the status line, and the host's quick-cancellation answer leaves the
// window sending.
#include "OrderWindowFixture.h"

#include "OrderReplies.h"
#include "core/ByteReader.h"
#include "core/ByteWriter.h"
#include "hostcomm/HostMessage.h"
#include "core/WindowTypes.h"
#include "platform/KzWindowMessages.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace th = testhost::orders;

namespace host_answers {

// What the host puts with an order in its confirmation and expects back: the user id (142), and
// its references 4 (192) and 5 (172), kept byte for byte.
constexpr u32 kHostUserId = 40417;
constexpr std::array<u8, 4> kHostRef5 = {0xA1, 0xB2, 0xC3, 0xD4};
constexpr std::array<u8, 8> kHostRef4 = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};

std::vector<u8> Bytes(const std::vector<u8>& message, std::size_t at, std::size_t n)
{
    return std::vector<u8>(message.begin() + long(at), message.begin() + long(at + n));
}

} // namespace host_answers

using namespace host_answers;

class OrderHostAnswersTest : public OrderWindowFixture {
protected:
    void SetUp() override
    {
        OrderWindowFixture::SetUp();
        gApp.m_MarketSession[1].m_lSignOnUserId = 202;
        ASSERT_GE(gApp.RegisterWindow(WindowType::OrderWindow, window.get()), 0);
    }
    void TearDown() override
    {
        g_bQuickCancelPending = 0;
        OrderWindowFixture::TearDown();
    }

    // The entry request of the fixture's borrow order of 100 at 12.50, as the terminal sends it.
    static std::vector<u8> EntryRequest()
    {
        ORDER_RECORD entered = Order();
        SET_TEXT(entered.szExpiryDate, "DDMMMYYYY");
        entered.lToken = 150010;
        u8 msg[kOrderMsgSize];
        EXPECT_EQ(COrderRequestBuilder::BuildOrderRequest(entered, nullptr, gApp.m_MarketSession[1], 0, msg),
                  COrderRequestBuilder::kBuilt);
        return std::vector<u8>(msg, msg + sizeof msg);
    }

    // The host's confirmation of that order under `number`, with its user id and references.
    std::vector<u8> Confirm(double number)
    {
        const std::vector<u8> request = EntryRequest();
        th::OrderState state;
        state.orderNumber = number;
        state.entryTime = 5000;
        state.lastModified = 5000;
        std::vector<u8> confirmation = th::OrderReply(2073, request.data(), request.size(), state);
        hostmsg::ByteWriter(confirmation).U32(142, kHostUserId);
        std::memcpy(confirmation.data() + 172, kHostRef5.data(), kHostRef5.size());
        std::memcpy(confirmation.data() + 192, kHostRef4.data(), kHostRef4.size());
        OT_MESSAGE_RECORD line{};
        helper.HandleOrderConfirmation(OTHostMessage{confirmation.data(), confirmation.size()}, &line, line.lines[0]);
        return confirmation;
    }

    // A trade of 40 of the confirmed order: 60 remain.
    void TradePart(const std::vector<u8>& confirmation, i32 tradeNumber)
    {
        th::TradeFill fill;
        fill.tradeNumber = tradeNumber;
        fill.quantity = 40;
        fill.price = 1250;
        fill.remainingAfter = 60;
        fill.tradeTime = 6000;
        const std::vector<u8> trade = th::TradeMessage(2222, confirmation.data(), confirmation.size(), fill);
        OT_MESSAGE_RECORD line{};
        helper.HandleTradeConfirmation(OTHostMessage{trade.data(), trade.size()}, &line, line.lines[0]);
    }

    // Shift+F2 (mode 3) or Shift+F1 (mode 4) on the order: its number, keypad Enter, and the
    // window reopens with the stored order.
    void FetchStored(i16 mode, double number)
    {
        ORDER_INIT_DATA r = Entry(1);
        r.nMode = mode;
        Open(r);
        Type(COrderWindow::fOrderNumber, QString::number(number, 'f', 0));
        KeypadEnter(COrderWindow::fOrderNumber);
        Pump();
        ASSERT_EQ(window->OrderLoaded(), 1u) << window->StaticText(COrderWindow::sErrorLine).toStdString();
    }

    // The fixture's borrow entry at 12.50, sent with the right Ctrl key.
    void SendEntry()
    {
        Open(Entry());
        Type(COrderWindow::fPrice, QStringLiteral("12.50"));
        KeypadEnter(COrderWindow::fPrice);
        if (window->OrderState() == COrderWindow::AwaitingConfirm)
            Ctrl(true);
        ASSERT_EQ(window->OrderState(), COrderWindow::Complete);
    }

    // The modification of a new price (or the cancellation) sent with the right Ctrl key.
    void SendChange(i16 mode)
    {
        if (mode == 3) {
            Type(COrderWindow::fPrice, QStringLiteral("12.55"));
            KeypadEnter(COrderWindow::fPrice);
        } else {
            Key(window.get(), Qt::Key_Enter, Qt::KeypadModifier);
        }
        if (window->OrderState() == COrderWindow::AwaitingConfirm)
            Ctrl(true);
        ASSERT_EQ(window->OrderState(), COrderWindow::Complete) << window->StaticText(COrderWindow::sErrorLine).toStdString();
    }

    // The host's answer of `code` to the request the window sent last, as the message class
    // hands it to the helper.
    void Answer(i16 code, i16 error, i16 keyType = 0)
    {
        ASSERT_FALSE(helper.requests.empty());
        th::OrderState state;
        state.error = error;
        state.keyType = keyType;
        const std::vector<u8>& request = helper.requests.back();
        state.orderNumber = hostmsg::ByteReader(request.data(), request.size()).F64(72);
        std::vector<u8> reply = th::OrderReply(code, request.data(), request.size(), state);
        AnswerWith(code, reply);
    }
    void AnswerWith(i16 code, const std::vector<u8>& reply)
    {
        const OTHostMessage msg{reply.data(), reply.size()};
        OT_MESSAGE_RECORD line{};
        line.line_count = 2;
        const OTTextMap errors = {{16273, "not found."}, {16442, "Order value exceeds the order limit value"},
                                  {16567, "Price out of operating range."}};
        const OTTextMap keys = {{11, "ORD_NUMBER"}};
        switch (code) {
        case 2042: helper.HandleOrderModRejected(msg, &line, errors, keys, line.lines[0]); break;
        case 2072: helper.HandleOrderEntryRejected(msg, &line, errors, keys, line.lines[0]); break;
        case 2231: helper.HandleOrderErrorReply(msg, &line, line.lines[0], errors, keys); break;
        case 2292: helper.HandleOrderNotice2292(msg, &line, line.lines[0], errors, keys); break;
        case 2074: helper.HandleOrderModified(msg, &line, line.lines[0]); break;
        default: FAIL() << code;
        }
        Pump();
    }
    // What the status line shows: the error line when it is up, else the left text.
    std::string Line() const
    {
        return (window->IsStaticVisible(COrderWindow::sErrorLine) ? window->StaticText(COrderWindow::sErrorLine)
                                                                   : Status(COrderWindow::sStatusLeft))
            .toStdString();
    }
};

// From the confirmation, through a trade, to the bytes of the modification and of the
// cancellation: the user id and both references go back as the host sent them, and the
// modification's quantity is what remains, in both its volume fields.
TEST_F(OrderHostAnswersTest, ModificationAndCancellationSendBackWhatTheHostSentWithTheOrder)
{
    struct Case {
        const char* name;
        i16 mode;
        double number;
        i16 code;
        i32 trade;
    } cases[] = {{"modification", 3, 7001, 2040, 901}, {"cancellation", 4, 7002, 2070, 902}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TradePart(Confirm(c.number), c.trade);
        FetchStored(c.mode, c.number);
        if (HasFatalFailure())
            return;
        EXPECT_EQ(window->Text(COrderWindow::fQuantity).toStdString(), "60");
        helper.requests.clear();
        SendChange(c.mode);
        if (HasFatalFailure())
            return;
        ASSERT_EQ(helper.requests.size(), 1u);
        const std::vector<u8>& sent = helper.requests[0];
        hostmsg::ByteReader r(sent.data(), sent.size());
        EXPECT_EQ(hostmsg::GetTransactionCode(sent.data()), c.code);
        EXPECT_EQ(r.F64(72), c.number);
        EXPECT_EQ(r.U32(142), kHostUserId);
        EXPECT_EQ(Bytes(sent, 172, 4), std::vector<u8>(kHostRef5.begin(), kHostRef5.end()));
        EXPECT_EQ(Bytes(sent, 192, 8), std::vector<u8>(kHostRef4.begin(), kHostRef4.end()));
        EXPECT_EQ(r.I32(110), 40) << "what traded";
        if (c.mode == 3) {
            EXPECT_EQ(r.I32(102), 60);
            EXPECT_EQ(r.I32(106), 60);
            EXPECT_EQ(r.I32(114), 1255);
        }
        window->CloseTask();
    }
}

// The host refuses what the window sent: the window stays done (only Esc is taken), and its
// status line says so with the reason, where "Order Complete..." stood.
TEST_F(OrderHostAnswersTest, ARefusalOfTheRequestSentIsSaidOnTheStatusLine)
{
    struct Case {
        const char* name;
        i16 mode;
        i16 code;
        i16 error;
        i16 keyType;
        const char* said;
    } cases[] = {
        {"modification out of the operating range", 3, 2042, 16567, 0,
         "ORDER MODIFICATION: CFO request rejected - Price out of operating range."},
        {"modification of an order the host no longer holds", 3, 2042, 16273, 11,
         "ORDER MODIFICATION: CFO request rejected - ORD_NUMBER not found."},
        {"cancellation of an order no longer outstanding", 4, 2292, 16273, 11,
         "ORDER CANCELLATION: request rejected - ORD_NUMBER not found."},
        {"entry over the order value limit", 5, 2072, 16442, 0,
         "ORDER ENTRY: request rejected - Order value exceeds the order limit value"},
        {"entry refused by an error reply", 5, 2231, 16273, 11, "ORDER ENTRY: request rejected - ORD_NUMBER not found."},
    };
    double number = 7100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.mode == 5) {
            SendEntry();
            if (HasFatalFailure())
                return;
        } else {
            Confirm(++number);
            FetchStored(c.mode, number);
            if (HasFatalFailure())
                return;
            SendChange(c.mode);
            if (HasFatalFailure())
                return;
        }
        EXPECT_EQ(Line(), "Order Complete...");
        const std::size_t sent = helper.requests.size();
        Answer(c.code, c.error, c.keyType);
        EXPECT_EQ(Line(), c.said);
        EXPECT_FALSE(window->IsStaticVisible(COrderWindow::sStatusLeft));
        EXPECT_EQ(window->OrderState(), COrderWindow::Complete);
        KeypadEnter(COrderWindow::fQuantity);
        EXPECT_EQ(helper.requests.size(), sent) << "nothing goes out again";
        EXPECT_EQ(Line(), c.said);
        Key(window.get(), Qt::Key_Escape);
        EXPECT_EQ(window->OrderState(), COrderWindow::Entry);
        EXPECT_TRUE(window->HostRefusal().isEmpty());
    }
}

// Another order's refusal, an answer that is no refusal, or a refusal that comes after the
// window took its next task leave the window as it is.
TEST_F(OrderHostAnswersTest, OnlyTheRefusalOfWhatThisWindowSentLastIsShown)
{
    Confirm(7201);
    Confirm(7202);
    FetchStored(3, 7201);
    if (HasFatalFailure())
        return;
    SendChange(3);
    if (HasFatalFailure())
        return;
    const std::vector<u8> ours = helper.requests.back();

    // The host modifies the order: no refusal.
    Answer(2074, 0);
    EXPECT_EQ(Line(), "Order Complete...");

    // The other order's modification is refused.
    std::vector<u8> other = ours;
    hostmsg::ByteWriter(other).F64(72, 7202);
    th::OrderState refused;
    refused.error = 16567;
    refused.orderNumber = 7202;
    AnswerWith(2042, th::OrderReply(2042, other.data(), other.size(), refused));
    EXPECT_EQ(Line(), "Order Complete...");

    // An entry of another contract is refused while this window's entry is done.
    window->CloseTask();
    SendEntry();
    if (HasFatalFailure())
        return;
    std::vector<u8> otherEntry = helper.requests.back();
    std::memcpy(otherEntry.data() + 52, "KDZO      ", 10);
    th::OrderState entryRefused;
    entryRefused.error = 16442;
    AnswerWith(2072, th::OrderReply(2072, otherEntry.data(), otherEntry.size(), entryRefused));
    EXPECT_EQ(Line(), "Order Complete...");

    // The modification's refusal arrives once the window has another task.
    refused.orderNumber = 7201;
    AnswerWith(2042, th::OrderReply(2042, ours.data(), ours.size(), refused));
    EXPECT_EQ(Line(), "Order Complete...");
    EXPECT_TRUE(window->HostRefusal().isEmpty());
}

// The host's 2061 (the quick cancellation taken) leaves the window sending, as the confirmation
// key does: its text stays on the status line, keys wait, and Esc closes the form.
TEST_F(OrderHostAnswersTest, AfterTheQuickCancellationsAnswerTheWindowIsSendingAndEscCloses)
{
    CountQuickCancellation();
    if (HasFatalFailure())
        return;
    Ctrl(true);
    ASSERT_EQ(helper.calls.back(), "cancel all");
    ASSERT_EQ(window->AwaitedReply(), 2061);

    const std::vector<u8> request = EntryRequest();
    const std::vector<u8> answer = th::OrderReply(2061, request.data(), request.size(), th::OrderState{});
    window->HandleReply(1, answer.data(), answer.size());
    EXPECT_EQ(window->OrderState(), COrderWindow::Sending);
    EXPECT_EQ(Status(COrderWindow::sStatusRight).toStdString(), "Cancel Orders Requested.");
    const std::size_t calls = helper.calls.size();
    Key(window.get(), Qt::Key_Enter, Qt::KeypadModifier);
    Key(window.get(), Qt::Key_Tab);
    EXPECT_EQ(helper.calls.size(), calls) << "keys wait while sending";
    EXPECT_EQ(window->OrderState(), COrderWindow::Sending);
    Key(window.get(), Qt::Key_Escape);
    EXPECT_EQ(window->OrderState(), COrderWindow::Entry);
}
