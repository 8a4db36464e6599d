// A receiver whose thread stops taking posts under the feed: the real broadcast window routes on
// for the others, keeps the stopped one's latest pictures and its trades, and hands them over
// when it takes posts again; the order path's replies arrive whole and in order throughout.
#include "NetWindowFixture.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <thread>

#include "hostcomm/CBroadcast.h"
#include "hostcomm/CInteractive.h"
#include "hostcomm/TransactionCodes.h"
#include "core/WindowTypes.h"

namespace kzt_lagging_receiver_thread_test {

namespace {

using namespace nwtest;
using namespace std::chrono_literals;

// A receiver whose thread stops at the first data block until released.
class StoppingSink : public Sink
{
public:
    explicit StoppingSink(const char* name) : Sink(name) {}
    std::atomic<bool> stopped{false};

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_DATA_BLOCK) {
            std::unique_lock lock(m_mutex);
            if (m_bHold) {
                stopped = true;
                m_cv.wait_for(lock, 30s, [this] { return !m_bHold; });
            }
        }
        return Sink::WindowProc(message, wParam, lParam);
    }
    void Release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_bHold = false;
        }
        m_cv.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bHold = true;
};

// A thread of its own whose windows are made, served and destroyed there.
template <class Window>
class ReceiverThread
{
public:
    explicit ReceiverThread(const char* name)
    {
        m_thread = std::thread([this, name] {
            Window w(name);
            Sink orders("orders");
            m_window = &w;
            m_orders = &orders;
            m_ready = true;
            kz::PumpUntil([this] { return m_stop.load(); }, 120000);
            kz::PumpMessages();
        });
        while (!m_ready)
            std::this_thread::sleep_for(1ms);
    }
    ~ReceiverThread()
    {
        m_stop = true;
        m_thread.join();
    }
    Window& window() { return *m_window; }
    Sink& orders() { return *m_orders; }

private:
    std::thread m_thread;
    std::atomic<bool> m_ready{false}, m_stop{false};
    Window* m_window = nullptr;
    Sink* m_orders = nullptr;
};

constexpr int kSecurities = 20;
constexpr int kRounds = 300;
constexpr std::size_t kBestRecord = 258;

// The capital market's best prices of two securities, each record's figure at its offset 24.
Bytes BestPrices(uint32_t first, uint32_t figure)
{
    Bytes m = kztest::HostMessage(TC_BCAST_ONLY_MBP, int(40 + 2 * kBestRecord));
    hostmsg::PutU16BE(m.data() + 38, 2);
    for (uint32_t i = 0; i < 2; ++i) {
        u8* r = m.data() + 40 + i * kBestRecord;
        hostmsg::PutU32BE(r, first + i);
        hostmsg::PutU32BE(r + 24, figure);
    }
    return m;
}

// The last figure a receiver got for each security, and the serials of its trades in order.
std::map<uint32_t, uint32_t> LatestOf(const Sink& s, std::vector<int>* trades)
{
    std::map<uint32_t, uint32_t> out;
    for (const auto& g : s.Blocks()) {
        const Bytes& b = g.bytes;
        if (g.code() == TC_BCAST_TICKER_CM && trades)
            trades->push_back(g.index());
        if (g.code() != TC_BCAST_ONLY_MBP || b.size() < 40)
            continue;
        const int count = hostmsg::GetU16BE(b.data() + 38);
        for (int i = 0; i < count && 40 + (i + 1) * kBestRecord <= b.size(); ++i) {
            const u8* r = b.data() + 40 + std::size_t(i) * kBestRecord;
            out[hostmsg::GetU32BE(r)] = hostmsg::GetU32BE(r + 24);
        }
    }
    return out;
}

class LaggingReceiverThread : public SessionFixture
{
protected:
    ROUTING_TABLE tables[kRoutingTableCount] = {};
    i32 counts[kRoutingTableCount] = {};
    std::size_t savedLimit = 0;
    CONNECTION_SETTINGS none{};
    u8 streams[2] = {1, 4};

    void SetUp() override
    {
        SessionFixture::SetUp();
        savedLimit = kz::PostQueueLimit();
        // A small queue: the stopped receiver would fill it within the first rounds.
        kz::SetPostQueueLimit(200);
        Route(0, TC_BCAST_ONLY_MBP, MaskOf(WindowType::MBP) | MaskOf(WindowType::InqDBHandler));
        Route(0, TC_BCAST_TICKER_CM, MaskOf(WindowType::MBP) | MaskOf(WindowType::InqDBHandler));
        Route(0, 2009, MaskOf(WindowType::MsgServerTH));
        LogOn(0, true);
    }
    void TearDown() override
    {
        kz::SetPostQueueLimit(savedLimit);
        SessionFixture::TearDown();
    }
    void Route(int table, int16_t code, u32 mask)
    {
        tables[table][counts[table]++] = ROUTE_ENTRY{code, mask, 1};
        std::sort(tables[table], tables[table] + counts[table],
                  [](const ROUTE_ENTRY& a, const ROUTE_ENTRY& b) { return a.code < b.code; });
    }
};

TEST_F(LaggingReceiverThread, AStoppedReceiverLeavesTheOthersCurrentAndGetsEachSecuritysLatestStateWhenItResumes)
{
    ReceiverThread<Sink> fast("fast window");
    ReceiverThread<StoppingSink> slow("stopped store");
    // Whatever fails below, the stopped thread is let go before it is joined.
    struct LetGo {
        StoppingSink& sink;
        ~LetGo() { sink.Release(); }
    } letGo{slow.window()};
    gApp.RegisterWindow(WindowType::MBP, &fast.window());
    gApp.RegisterWindow(WindowType::InqDBHandler, &slow.window());
    gApp.RegisterWindow(WindowType::MsgServerTH, &fast.orders());

    auto broadcast = std::make_unique<CBroadcast>(0, tables, counts, streams, &none, 'P');
    ASSERT_TRUE(broadcast->Create(QStringLiteral("broadcast"), 2));
    CONNECTION_SETTINGS tcp{};
    SetRecordField(tcp.InteractiveProtocol, QStringLiteral("TCP"));
    SetRecordField(tcp.InteractiveIPAddress, QStringLiteral("127.0.0.1"));
    SetRecordField(tcp.InteractiveTCPPort, QStringLiteral("9"));
    auto interactive = std::make_unique<CInteractive>(0, tables, counts, 0, &tcp);
    ASSERT_TRUE(interactive->Create(QStringLiteral("interactive"), 0));

    std::map<uint32_t, uint32_t> sent;
    std::vector<int> trades, orderReplies;
    // The most broadcast posts found waiting in the thread that takes the order replies (at least
    // that many waited: the replies not yet recorded are counted as waiting).
    std::size_t feedWaitingMost = 0;
    for (int round = 1; round <= kRounds; ++round) {
        for (uint32_t first = 1; first <= kSecurities; first += 2) {
            Bytes m = BestPrices(first, uint32_t(round));
            broadcast->Dispatch(m.data(), int(m.size()), -1);
            sent[first] = sent[first + 1] = uint32_t(round);
        }
        Bytes trade = Numbered(TC_BCAST_TICKER_CM, round);
        broadcast->Dispatch(trade.data(), int(trade.size()), -1);
        trades.push_back(round);
        // As the connection's reading does: while the order path's receiver has half its queue
        // waiting, the next reply waits in the socket instead of being refused by a full queue
        // (on a busy machine that thread may not run for a while).
        ASSERT_TRUE(kz::PumpUntil([&] { return !interactive->ReceiversBusy(); }, 60000));
        Bytes reply = Numbered(2009, round);
        interactive->Dispatch(reply.data(), int(reply.size()), -1);
        orderReplies.push_back(round);
        const std::size_t repliesTaken = fast.orders().Count();
        const std::size_t waiting = kz::PostedCount(fast.orders().GetSafeHwnd());
        const std::size_t repliesWaiting = orderReplies.size() - repliesTaken;
        if (waiting > repliesWaiting)
            feedWaitingMost = std::max(feedWaitingMost, waiting - repliesWaiting);
        EXPECT_FALSE(broadcast->ReceiversBusy()) << "the broadcast reading never waits for a receiver";
        kz::PumpMessages(); // the broadcast window's timer
    }
    ASSERT_TRUE(slow.window().stopped.load());

    // While the store is stopped, the window has every security's latest figure and every trade,
    // and the order replies arrived, all of them, in order.
    std::vector<int> fastTrades;
    EXPECT_TRUE(kz::PumpUntil([&] { return LatestOf(fast.window(), nullptr) == sent; }, 20000));
    EXPECT_EQ(LatestOf(fast.window(), &fastTrades), sent);
    EXPECT_EQ(fastTrades, trades);
    EXPECT_TRUE(kz::PumpUntil([&] { return fast.orders().Count() == orderReplies.size(); }, 20000));
    std::vector<int> gotReplies;
    for (const auto& g : fast.orders().Blocks())
        gotReplies.push_back(g.index());
    EXPECT_EQ(gotReplies, orderReplies);
    // The feed never filled that thread's queue past the lag mark, a quarter of the queue: never
    // to the half at which the interactive window stops reading.
    EXPECT_LE(feedWaitingMost, broadcast::LaggingReceivers::LagMark());
    EXPECT_LT(broadcast::LaggingReceivers::LagMark(), kz::PostQueueLimit() / 2);
    // What waits for the stopped store is bounded by the securities (two a security at most) and
    // the trades, not by the feed.
    ASSERT_NE(broadcast->Lagging(), nullptr);
    EXPECT_LE(broadcast->Lagging()->KeptFor(slow.window().GetSafeHwnd()), std::size_t(2 * kSecurities + kRounds));
    EXPECT_TRUE(slow.window().stopped.load());

    // Stopped for a second, it takes posts again: nothing of its latest state is lost, every
    // trade is there in order.
    std::this_thread::sleep_for(1s);
    slow.window().Release();
    EXPECT_TRUE(kz::PumpUntil([&] { return LatestOf(slow.window(), nullptr) == sent; }, 20000));
    std::vector<int> slowTrades;
    EXPECT_TRUE(kz::PumpUntil([&] {
        slowTrades.clear();
        LatestOf(slow.window(), &slowTrades);
        return slowTrades.size() >= trades.size();
    }, 20000));
    EXPECT_EQ(LatestOf(slow.window(), nullptr), sent);
    EXPECT_EQ(slowTrades, trades);
    EXPECT_TRUE(kz::PumpUntil([&] { return !broadcast->Lagging()->AnyKept(); }, 20000));
    EXPECT_EQ(broadcast->Lagging()->Dropped(), 0);
    EXPECT_FALSE(capture.LoggedContaining("Route faild"));

    gApp.RemoveRegisteredWindow(WindowType::MBP, &fast.window());
    gApp.RemoveRegisteredWindow(WindowType::InqDBHandler, &slow.window());
    gApp.RemoveRegisteredWindow(WindowType::MsgServerTH, &fast.orders());
    interactive.reset();
    broadcast.reset();
}

} // namespace

} // namespace kzt_lagging_receiver_thread_test
