// A send run of basket orders against the test host's order answers: one order in flight at a
// time, acknowledgements booked only to the order they answer and only without an error, order
// numbers and refusals written back, and no order sent twice.
#include "OfflineOrderFixture.h"
#include "OrderReplies.h"
#include "OrderRequests.h"

#include "orderentry/COfflnOrdSendRun.h"
#include "ordertrade/COTHostHelperZORA.h"
#include "session/CAppSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <deque>
#include "support/FakeServices.h"
#include <optional>

namespace th = testhost::orders;
using R = OFF_LINE_ORDER_CM;

namespace {

// Builds a delay answer: message code 9021 at offset 8 in native order and the pause in seconds
// big-endian at bytes 44 and 45; a size below 46 leaves the seconds out, for the short-message
// case.
std::vector<u8> DelayReply(i16 seconds, std::size_t size = 46)
{
    std::vector<u8> m(size, 0);
    const i16 code = 9021;
    std::memcpy(m.data() + 8, &code, 2);
    if (size >= 46) {
        m[44] = static_cast<u8>(static_cast<u16>(seconds) >> 8);
        m[45] = static_cast<u8>(seconds);
    }
    return m;
}

// Message code of a host message, the i16 at offset 8.
i16 CodeOf(const std::vector<u8>& m)
{
    i16 code = 0;
    std::memcpy(&code, m.data() + 8, 2);
    return code;
}

} // namespace

// The session fields the orders are built from are saved and set to known values; orders go
// through the host helper into `orders`, while the helper's own posts, the delay request and end
// notices, land in `posted`.
class OfflineSendTest : public OfflineOrderFixture {
protected:
    void SetUp() override
    {
        OfflineOrderFixture::SetUp();
        CMarketSession& s = gApp.m_MarketSession[1];
        savedUserType = s.m_nUserType;
        savedBranch = s.m_nBranchId;
        savedUser = s.m_lUserId;
        std::memcpy(savedBroker, s.m_szBrokerId, sizeof savedBroker);
        std::memcpy(savedParams, s.m_wSystemParams, sizeof savedParams);
        s.m_nUserType = 0;
        s.m_nBranchId = 12;
        s.m_lUserId = 4711;
        SET_TEXT(s.m_szBrokerId, "BRK01");
        s.m_wSystemParams[0] = 3;
        s.m_wSystemParams[1] = 7;
        // Each order the host helper posts is kept, and the poster returns 1 for each.
        requestPoster.emplace([this](int, const u8* m, std::size_t n) {
            orders.emplace_back(m, m + n);
            return 1;
        });
        // The helper is made again, now bound to the host helper, replacing the fixture's one that
        // had none.
        MakeHelper(GetHostHelperZORA());
    }
    void TearDown() override
    {
        // The run refers to the helper, so it goes before the poster and the session are restored.
        run.reset();
        requestPoster.reset();
        CMarketSession& s = gApp.m_MarketSession[1];
        s.m_nUserType = savedUserType;
        s.m_nBranchId = savedBranch;
        s.m_lUserId = savedUser;
        std::memcpy(s.m_szBrokerId, savedBroker, sizeof savedBroker);
        std::memcpy(s.m_wSystemParams, savedParams, sizeof savedParams);
        OfflineOrderFixture::TearDown();
    }

    // Converts and loads `basket`; every row is selected.
    std::vector<int> Load(const std::string& basket)
    {
        WriteFile("basket.txt", basket);
        kz::MessageBoxRecorder boxes;
        i32 count = 0;
        // Converted and loaded afresh, so record indices start at 0.
        EXPECT_EQ(helper->ConvertOrderFile(Path("basket.txt"), &count), 0);
        helper->RemoveAllOfflineOrders();
        std::vector<OFFLN_DISPLAY> rows;
        EXPECT_EQ(helper->LoadOfflineOrderFile(Path("basket_conv.txt"), rows), 0);
        std::vector<int> all;
        for (const OFFLN_DISPLAY& r : rows)
            all.push_back(r.nRecordIndex);
        return all;
    }

    // The host: answers the delay request with `delaySeconds`, and each order with an
    // acknowledgement (order numbers from 1000001), refusing those of quantity `refusedVolume`.
    // It checks that no second order arrives while one is unanswered.
    void Serve()
    {
        while (!posted.empty()) {
            const std::vector<u8> m = posted.front();
            posted.erase(posted.begin());
            // A 9020 with byte 38 set is the delay request; any other 9020 is the notice that
            // sending ended.
            if (CodeOf(m) == 9020 && m[38] == 1)
                replies.push_back(DelayReply(delaySeconds));
            else if (CodeOf(m) == 9020)
                endNotices.push_back(m);
        }
        while (!orders.empty()) {
            const std::vector<u8> m = orders.front();
            orders.erase(orders.begin());
            th::OrderRequest decoded;
            std::string problem;
            EXPECT_TRUE(th::DecodeOrderRequest(m.data(), m.size(), decoded, problem)) << problem;
            // Acks wait in `pending` and are given one per Pump pass, so an order arriving before
            // the previous one's ack trips this check.
            EXPECT_FALSE(unanswered) << "a second order before the first was answered";
            ++ordersSeen;
            if (strayFirst) {
                // An answer to some other order of the member comes first and must be ignored.
                std::vector<u8> other = m;
                // Changing byte 52 makes the answer belong to another order; its order number 999
                // must show up nowhere.
                other[52] = 'X';
                th::OrderState s;
                s.orderNumber = 999;
                replies.push_back(th::OrderReply(2001, other.data(), other.size(), s));
            }
            th::OrderState s;
            // Order numbers count from 1000001 in the order the host receives orders, refused ones
            // included.
            s.orderNumber = 1000000 + ordersSeen;
            s.error = decoded.volume == refusedVolume ? 16273 : 0;
            pending.push_back(th::OrderReply(2001, m.data(), m.size(), s));
            unanswered = true;
        }
    }

    // Runs the event loop, with the host answering, until the run ends.
    void Pump(int maxIterations = 2000)
    {
        for (int i = 0; i < maxIterations && run->IsRunning(); ++i) {
            Serve();
            // Delay answers and stray answers go first, then at most one pending ack per pass.
            for (auto& r : replies)
                run->OnHostReply(OTHostMessage{r.data(), r.size()});
            replies.clear();
            if (!pending.empty()) {
                unanswered = false;
                std::vector<u8> ack = pending.front();
                pending.erase(pending.begin());
                run->OnHostReply(OTHostMessage{ack.data(), ack.size()});
            }
            // Processing events lets the run's timers fire, the pause between orders among them.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        // A last Serve collects the end notice posted as the run ended.
        Serve();
    }

    decltype(CMarketSession::m_nUserType) savedUserType{};
    decltype(CMarketSession::m_nBranchId) savedBranch{};
    decltype(CMarketSession::m_lUserId) savedUser{};
    char savedBroker[sizeof(CMarketSession::m_szBrokerId)]{};
    char savedParams[sizeof(CMarketSession::m_wSystemParams)]{};
    std::unique_ptr<COfflnOrdSendRun> run;
    std::vector<std::vector<u8>> orders;
    std::optional<kztest::HostRequestsThrough> requestPoster;
    std::vector<std::vector<u8>> replies, pending, endNotices;
    bool unanswered = false;
    bool strayFirst = false;
    int ordersSeen = 0;
    i16 delaySeconds = 0;
    i32 refusedVolume = -1;
};

TEST_F(OfflineSendTest, RunBooksOnlyAcceptedAcknowledgementsAndWritesThemBack)
{
    // Four records: the good order, a price off the tick, a quantity of 200 the host refuses, and
    // a fourth order.
    const std::vector<int> all = Load(std::string(kGoodLine) + "\n" + "1,IDZO,SL,1,12.51,100,P1,1,\n" +
                                      "2,IDZO,SL,1,12.50,200,P1,1,\n" + "1,IDZO,SL,5,12.50,300,P1,1,\n");
    refusedVolume = 200;
    strayFirst = true;
    run = std::make_unique<COfflnOrdSendRun>(*helper);
    std::vector<std::pair<int, std::string>> rowTexts;
    run->SetRowListener([&](int i, const std::string& t) { rowTexts.emplace_back(i, t); });
    // The second argument is the number of loaded records.
    ASSERT_TRUE(run->Start(all, all.size()));
    EXPECT_EQ(g_bOfflineOrderSending.load(), 1);
    Pump();
    ASSERT_FALSE(run->IsRunning());
    EXPECT_EQ(g_bOfflineOrderSending.load(), 0);
    // The off-tick record fails its own check with 528 and is never sent, so the host sees three
    // orders.
    EXPECT_EQ(ordersSeen, 3);
    EXPECT_EQ(run->Status(), "4 Orders Placed : 2 Successful : 2 Failed");

    const std::string file = ReadFile("basket_conv.txt");
    ASSERT_EQ(file.size(), 4u * 192);
    // Accepted orders get their number written to bytes 162 to 177, space padded; the refused one
    // keeps a blank number and takes ERR #16273.
    EXPECT_EQ(file.substr(162, 16), "1000001         ");
    EXPECT_EQ(file.substr(192 + 179, 10), "ERR #528  ");
    EXPECT_EQ(file.substr(2 * 192 + 162, 16), std::string(16, ' '));
    EXPECT_EQ(file.substr(2 * 192 + 179, 10), "ERR #16273");
    EXPECT_EQ(file.substr(3 * 192 + 162, 16), "1000003         ");
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(file.substr(i * 192 + 189, 3), "\r\r\n") << i;
    // The row listener hears only rows that went to the host, with the order number or the refusal
    // code; the off-tick row and the stray 999 answer are absent.
    EXPECT_EQ(rowTexts, (std::vector<std::pair<int, std::string>>{{0, "1000001"}, {2, "16273"}, {3, "1000003"}}));

    // The host hears once how many orders it accepted.
    ASSERT_EQ(endNotices.size(), 1u);
    // The accepted count, 2, is big-endian in bytes 40 to 43.
    EXPECT_EQ(std::vector<u8>(endNotices[0].begin() + 40, endNotices[0].begin() + 44), (std::vector<u8>{0, 0, 0, 2}));
    // Ending again after the run posts no second notice.
    EXPECT_EQ(helper->EndOfflineSending(), 0);
    Serve();
    EXPECT_EQ(endNotices.size(), 1u);
}

TEST_F(OfflineSendTest, RerunNeverResendsAnOrderWithAnOrderNumber)
{
    const std::vector<int> all = Load(std::string(kGoodLine) + "\n" + "2,IDZO,SL,1,12.50,200,P1,1,\n");
    refusedVolume = 200;
    run = std::make_unique<COfflnOrdSendRun>(*helper);
    ASSERT_TRUE(run->Start(all, all.size()));
    Pump();
    ASSERT_EQ(ordersSeen, 2);

    // Again from the list in memory, and again after the file was loaded anew.
    ASSERT_TRUE(run->Start(all, all.size()));
    Pump();
    EXPECT_EQ(ordersSeen, 2);
    EXPECT_EQ(run->Status(), "2 Orders Placed : 0 Successful : 2 Failed");
    helper->RemoveAllOfflineOrders();
    std::vector<OFFLN_DISPLAY> rows;
    ASSERT_EQ(helper->LoadOfflineOrderFile(Path("basket_conv.txt"), rows), 0);
    // After a reload the refused record, still without an order number, is checked again and goes
    // out as the third order.
    ASSERT_TRUE(run->Start(all, rows.size()));
    Pump();
    // The refused order is checked again and sent again; the accepted one never.
    EXPECT_EQ(ordersSeen, 3);
    EXPECT_EQ(ReadFile("basket_conv.txt").substr(162, 16), "1000001         ");
}

TEST_F(OfflineSendTest, PauseIsATimerAndStopEndsTheRun)
{
    const std::vector<int> all = Load(std::string(kGoodLine) + "\n" + kGoodLine + "\n");
    delaySeconds = 5;
    run = std::make_unique<COfflnOrdSendRun>(*helper);
    ASSERT_TRUE(run->Start(all, all.size()));
    // Twenty passes of up to 5 ms each end well before the 5-second pause.
    Pump(20);
    // The 5-second delay answer is kept as milliseconds.
    EXPECT_EQ(helper->m_nDelayMs, 5000u);
    // The first order went at once and was answered; the second waits for the pause.
    EXPECT_EQ(ordersSeen, 1);
    EXPECT_TRUE(run->IsRunning());
    EXPECT_EQ(run->Successful(), 1);
    run->Stop();
    EXPECT_FALSE(run->IsRunning());
    EXPECT_EQ(run->Status(), "Offline order processing stopped.");
    // After Stop the waiting order is never posted.
    Serve();
    EXPECT_EQ(ordersSeen, 1);
    ASSERT_EQ(endNotices.size(), 1u);
    // The end notice counts the one accepted order in its low byte.
    EXPECT_EQ(endNotices[0][43], 1);
}

TEST_F(OfflineSendTest, StartRefusalsAndMalformedReplies)
{
    run = std::make_unique<COfflnOrdSendRun>(*helper);
    // A count of 0 means no loaded file and is refused first.
    EXPECT_FALSE(run->Start({}, 0));
    EXPECT_EQ(run->Status(), "Error: Order file not saved");
    const std::vector<int> all = Load(std::string(kGoodLine) + "\n");
    EXPECT_FALSE(run->Start({}, 1));
    EXPECT_EQ(run->Status(), "Error: Please select orders to send");
    // With posting failing the delay request cannot go out, the run does not start and the sending
    // flag stays 0.
    postOk = false;
    EXPECT_FALSE(run->Start(all, 1));
    EXPECT_EQ(run->Status(), "Error: Cannot retrieve offline delay time");
    EXPECT_EQ(g_bOfflineOrderSending.load(), 0);

    // Short messages are not read past their end; an answer with nothing in flight is ignored.
    const auto shortDelay = DelayReply(7, 45);
    // A delay answer shorter than 46 bytes is not read and returns 0.
    EXPECT_EQ(helper->ProcessOfflineReply(OTHostMessage{shortDelay.data(), shortDelay.size()}), 0);
    const auto negative = DelayReply(-3);
    // A negative pause returns 8 and leaves the delay at 0.
    EXPECT_EQ(helper->ProcessOfflineReply(OTHostMessage{negative.data(), negative.size()}), 8);
    EXPECT_EQ(helper->m_nDelayMs, 0u);
    std::vector<u8> ack(212, 0);
    const i16 code = 2001;
    std::memcpy(ack.data() + 8, &code, 2);
    // An ack with nothing in flight is ignored, as is one cut to 100 bytes, and no order number is
    // written.
    EXPECT_EQ(helper->ProcessOfflineReply(OTHostMessage{ack.data(), ack.size()}), 0);
    EXPECT_EQ(helper->ProcessOfflineReply(OTHostMessage{ack.data(), 100}), 0);
    EXPECT_TRUE(helper->Records()[0].IsBlank(R::kOrderNumber));
}
