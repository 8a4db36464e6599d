// Routing tables: their fixed contents, the look-up, and delivery of host messages as private
// copies to every registered window of each routed type.
#include "hostcomm/ThreadWindowMakers.h"
#include "core/WindowTypes.h"
#include "session/CAppSession.h"
#include "session/CKPlusThread.h"
#include "session/CThreadWnd.h"
#include "session/CUtilBlocks.h"
#include "platform/KzWindowMessages.h"
#include "settings/UtilLog.h"

#include "platform/KzGlobalMem.h"
#include "platform/KzWindow.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <cstring>
#include <set>
#include <vector>

namespace kzt_routing_test {

namespace {

// Unites, over every table, the window types whose bits are set in the entry found for the code. A
// table without the code adds nothing, so 9999 gives an empty set.
std::set<int> typesFor(i16 code)
{
    std::set<int> out;
    for (int t = 0; t < kRoutingTableCount; ++t)
        if (const ROUTE_ENTRY* e = gApp.LookupRoute(t, code))
            ForEachRoutedType(t, e->mask, [&](int type) { out.insert(type); });
    return out;
}

TEST(RoutingTables, HoldTheirEntryCountsSortedWithoutDuplicates)
{
    gApp.ResetForTest();
    // Entry counts of the three tables.
    const int expected[kRoutingTableCount] = {172, 69, 11};
    for (int t = 0; t < kRoutingTableCount; ++t) {
        EXPECT_EQ(gApp.m_nRoutingCount[t], expected[t]) << "table " << t;
        // Strictly increasing codes within a table, which also rules out duplicates.
        for (int i = 1; i < gApp.m_nRoutingCount[t]; ++i)
            EXPECT_LT(gApp.m_RoutingTables[t][i - 1].code, gApp.m_RoutingTables[t][i].code) << "table " << t;
        for (int i = 0; i < gApp.m_nRoutingCount[t]; ++i) {
            const ROUTE_ENTRY& e = gApp.m_RoutingTables[t][i];
            // Every entry is enabled except code 1121 in table 0.
            EXPECT_EQ(e.mask & 1u, 0u) << "bit 0 is never used, code " << e.code;
            EXPECT_EQ(e.enabled, (t == 0 && e.code == 1121) ? 0 : 1) << "code " << e.code;
        }
    }
}

struct RouteCase {
    int code;
    std::set<int> types;
};

TEST(RoutingTables, CodesReachTheirWindowTypes)
{
    gApp.ResetForTest();
    // Each case is the union across all tables. A code found only with an empty mask, or only in a
    // disabled entry, adds no types from that table.
    const std::vector<RouteCase> cases = {
        {7208, {16, 59, 61}},              // three tables contribute
        {18705, {16, 59, 61}},
        {1121, {30}},                      // disabled in table 0, snap quote through table 1
        {7200, {5, 12, 16, 24}},           // table 1 finds it with an empty mask
        {18701, {5, 12, 16, 24}},
        {6581, {16, 27, 42, 47}},
        {9999, {}},
        {1111, {1}},
        {18130, {1}},
        {7325, {1, 15}},
        {6585, {1, 27}},
        {7305, {1, 5, 24, 42}},
        {18720, {1, 5, 24, 42}},
        {1023, {8}},
        {1011, {9}},
        {1021, {5, 9, 42}},
        {1001, {9, 17, 44}},
        {6013, {5, 27, 42}},
        {1201, {6, 15}},
        {7211, {8, 16, 24, 49}},
        {7202, {14, 24, 58}},
        {18703, {14, 24, 58}},
        {1131, {14, 24}},
        {1772, {17}},
        {1741, {20}},
        {2061, {20, 27}},
        {1725, {21}},
        {1701, {22}},
        {5570, {22, 27}},
        {6531, {23, 27}},
        {9021, {26, 57}},
        {2081, {26, 27}},
        {2124, {27}},
        {2131, {27}},
        {2138, {27}},
        {2139, {}},
        {2101, {27, 46}},
        {4001, {27, 56, 57}},
        {4504, {27}},
        {4512, {27}},
        {4503, {}},
        {5428, {27, 67}},
        {5731, {27, 51, 54}},
        {5733, {27, 51, 52}},
        {5717, {27, 53}},
        {5294, {27, 42}},
        {18724, {27}},
        {1041, {28}},
        {1241, {31}},
        {1078, {32}},
        {1141, {33}},
        {1101, {35}},
        {1776, {36}},
        {1051, {37}},
        {1031, {40}},
        {18201, {42}},
        {1171, {45}},
        {5305, {46}},
        {6582, {47}},
        {1301, {49}},
        {7205, {50}},
        {5115, {51}},
        {5134, {1, 52}},
        {5127, {52, 54, 63}},
        {5125, {53}},
        {5129, {54}},
        {1785, {55}},
        {4010, {27, 56}},
        {5297, {60}},                      // bit 31 of table 1
        {5585, {63}},
        {5741, {66}},
        {5119, {67}},
    };
    for (const RouteCase& c : cases)
        EXPECT_EQ(typesFor(static_cast<i16>(c.code)), c.types) << "code " << c.code;
}

TEST(RoutingTables, TypeToTableAndBit)
{
    struct Case { int type, table; u32 mask; };
    // The table is type / 30 and the bit is type % 30 + 1: 0 gives table 0 bit 1, 30 gives table 1
    // bit 1, and 67 gives table 2 bit 8. Type 95 yields table 0 with bit 0, the bit no entry uses,
    // so it is never routed.
    const Case cases[] = {{0, 0, 1u << 1}, {29, 0, 1u << 30}, {30, 1, 1u << 1}, {60, 2, 1u << 1},
                          {67, 2, 1u << 8}, {89, 2, 1u << 30}, {95, 0, 1u << 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(CAppSession::GetRoutingTableIndex(c.type), c.table) << c.type;
        EXPECT_EQ(CAppSession::GetRoutingMask(c.type), c.mask) << c.type;
    }
}

// --- Delivery ---------------------------------------------------------------------------------

// A receiver that follows the block convention: lock, read, free on every path.
struct Receiver : KzWindow {
    // Atomic because worker threads update these counts while the test thread reads them.
    std::atomic<int> received{0};
    std::atomic<long long> bytes{0};
    std::vector<int> order; // codes in arrival order (owner thread only)
    int tag = 0;
    std::vector<int>* sharedOrder = nullptr;
    // Handles only WM_DATA_BLOCK. The block handle is in lParam and its length in the high 16 bits
    // of wParam. The code is read at offset 8 when at least 10 bytes came, and the block is freed
    // whether or not the lock succeeded.
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
    {
        if (m != WM_DATA_BLOCK)
            return KzWindow::WindowProc(m, w, l);
        auto block = reinterpret_cast<HGLOBAL>(l);
        void* p = nullptr;
        if (CUtilBlocks::LockBlock(block, &p)) {
            i16 code = 0;
            if ((w >> 16) >= 10)
                std::memcpy(&code, static_cast<char*>(p) + 8, 2);
            order.push_back(code);
            if (sharedOrder)
                sharedOrder->push_back(tag);
        }
        bytes += static_cast<long long>(w >> 16);
        // Freeing on every path is what lets each test expect LiveBlockCount back at its starting
        // value.
        CUtilBlocks::FreeBlock(block);
        ++received;
        return 1;
    }
};

// size bytes of 'x' with the code at offsets 8 and 9, so size must be at least 10.
std::vector<char> hostMessage(i16 code, int size)
{
    std::vector<char> m(static_cast<std::size_t>(size), 'x');
    std::memcpy(m.data() + 8, &code, 2);
    return m;
}

class RoutingDelivery : public ::testing::Test {
protected:
    // The windows the workers make in this test (stand-ins for every kind not given).
    kztest::ThreadWindowMakers makers;

protected:
    void SetUp() override
    {
        RegisterDataBlockMessages();
        gApp.ResetForTest();
        // Baseline of live blocks after the reset. Each test must end at this count.
        m_before = kz::LiveBlockCount();
    }
    void TearDown() override
    {
        // Drops the handler creators that a test installed before the session is reset.
        CThreadWnd::ClearCreators();
        gApp.ResetForTest();
    }
    long long m_before = 0;
};

TEST_F(RoutingDelivery, EachRegisteredWindowGetsItsOwnCopyInRegistryOrder)
{
    std::vector<int> arrivals;
    Receiver mbp0, mbp1, logon, report;
    for (Receiver* r : {&mbp0, &mbp1, &logon, &report})
        r->CreateEndpoint();
    mbp0.tag = 50, mbp1.tag = 51, logon.tag = 1, report.tag = 42;
    for (Receiver* r : {&mbp0, &mbp1, &logon, &report})
        r->sharedOrder = &arrivals;
    gApp.RegisterWindow(WindowType::MBP, &mbp0);
    gApp.RegisterWindow(WindowType::MBP, &mbp1);
    gApp.RegisterWindow(WindowType::ReportWnd, &report);
    gApp.RegisterWindow(WindowType::Logon, &logon);

    const auto msg = hostMessage(7305, 40);
    // Code 7305 reaches types 1, 5, 24 and 42. Only 1, 5 (twice) and 42 have windows here, so four
    // copies are posted and the count is returned.
    EXPECT_EQ(gApp.RouteMessage(7305, 0x0101, msg.data(), static_cast<i16>(msg.size())), 4);
    kz::PumpMessages();
    // Types in mask order within table 0 (1, 5), registry order within a type, then table 1.
    EXPECT_EQ(arrivals, (std::vector<int>{1, 50, 51, 42}));
    for (Receiver* r : {&mbp0, &mbp1, &logon, &report}) {
        EXPECT_EQ(r->received.load(), 1);
        EXPECT_EQ(r->bytes.load(), 40);
        EXPECT_EQ(r->order, std::vector<int>{7305});
    }
    EXPECT_EQ(kz::LiveBlockCount(), m_before);
}

TEST_F(RoutingDelivery, UnroutedMessageIsLoggedAndAllocatesNothing)
{
    QTemporaryDir dir;
    const QString log = dir.filePath("appln.log");
    UtilLog::SetAppLogFile(log);
    Receiver r;
    r.CreateEndpoint();
    gApp.RegisterWindow(WindowType::MarketWatch, &r); // the market watch takes no host code directly
    const auto msg = hostMessage(7200, 20);
    // 7200 is routed to types without windows here: nothing is delivered.
    EXPECT_EQ(gApp.RouteMessageLogged(7200, 0, msg.data(), 20, 17), 0);
    EXPECT_EQ(gApp.RouteMessageLogged(9999, 0, msg.data(), 20, 18), 0);
    kz::PumpMessages();
    EXPECT_EQ(r.received.load(), 0);
    EXPECT_EQ(kz::LiveBlockCount(), m_before);
    // Detaches logging from the file before it is read back.
    UtilLog::SetAppLogFile(QString());
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains("Route faild: TCode - 7200, Pckt Count:17"));
    EXPECT_TRUE(text.contains("Route faild: TCode - 9999, Pckt Count:18"));
}

TEST_F(RoutingDelivery, CopyForAWindowThatDiedIsFreedByTheRouting)
{
    auto r = std::make_unique<Receiver>();
    r->CreateEndpoint();
    gApp.RegisterWindow(WindowType::ComInquiryWnd, r.get());
    const auto msg = hostMessage(1011, 16);
    ASSERT_EQ(gApp.RouteMessage(1011, 0, msg.data(), 16), 1);
    // The receiver is destroyed while its copy is still queued. The live count returning to the
    // baseline after pumping shows the routing freed that block.
    r.reset(); // dies with its copy still queued
    kz::PumpMessages();
    EXPECT_EQ(kz::LiveBlockCount(), m_before);
    // The type still lists the dead window, yet no copy is made and no block is allocated.
    EXPECT_EQ(gApp.RouteMessage(1011, 0, msg.data(), 16), 0); // registered, but no longer a window
    EXPECT_EQ(kz::LiveBlockCount(), m_before);
}

TEST_F(RoutingDelivery, HundredThousandMessagesToWindowsInThreeThreadsLeaveNoBlock)
{
    // Receivers: market by price in the GUI thread (5), the message-server handler in worker 3
    // (27), the market-watch handler in worker 5 (24). Each frees every block it gets.
    std::atomic<Receiver*> handler27{nullptr};
    std::atomic<Receiver*> handler24{nullptr};
    // When a worker is told to create a handler of this type, it builds a Receiver and hands its
    // pointer to the test.
    makers.handlers[WindowType::MsgServerTH] = ([&] {
        auto* r = new Receiver;
        handler27 = r;
        return CreatedWindow{r};
    });
    makers.handlers[WindowType::MktWatchThrdHndlr] = ([&] {
        auto* r = new Receiver;
        handler24 = r;
        return CreatedWindow{r};
    });
    CKPlusThread* w3 = CKPlusThread::StartWorker(3);
    CKPlusThread* w5 = CKPlusThread::StartWorker(5);
    ASSERT_TRUE(w3 && w5);
    kz::SendMessage(gApp.GetThreadWindow(3), WM_THREAD_CREATE_HANDLER, WindowType::MsgServerTH);
    kz::SendMessage(gApp.GetThreadWindow(5), WM_THREAD_CREATE_HANDLER, WindowType::MktWatchThrdHndlr);
    ASSERT_EQ(gApp.GetTaskCount(WindowType::MsgServerTH), 1);
    ASSERT_EQ(gApp.GetTaskCount(WindowType::MktWatchThrdHndlr), 1);
    // Each handler is registered under the id of the worker thread that created it.
    EXPECT_EQ(gApp.GetTaskInfo(WindowType::MsgServerTH, 0).dwThreadId, w3->ThreadId());
    EXPECT_EQ(gApp.GetTaskInfo(WindowType::MktWatchThrdHndlr, 0).dwThreadId, w5->ThreadId());
    Receiver mbp;
    mbp.CreateEndpoint();
    gApp.RegisterWindow(WindowType::MBP, &mbp);

    // 7200 reaches 5 and 24; 6013 reaches 5 and 27; 2005 reaches 27 alone.
    const i16 codes[] = {7200, 6013, 2005};
    const int kMessages = 100000;
    long long posted = 0, want5 = 0, want24 = 0, want27 = 0;
    // True once every receiver has taken exactly the copies expected so far.
    auto caughtUp = [&] {
        return mbp.received.load() == want5 && handler24.load()->received.load() == want24 &&
               handler27.load()->received.load() == want27;
    };
    for (int i = 0; i < kMessages; ++i) {
        const i16 code = codes[i % 3];
        want5 += code != 2005;
        want24 += code == 7200;
        want27 += code != 7200;
        // Codes cycle through 7200, 6013 and 2005, with message sizes from 24 to 87 bytes.
        const auto msg = hostMessage(code, 24 + i % 64);
        posted += gApp.RouteMessage(code, 0, msg.data(), static_cast<i16>(msg.size()));
        // Keep the queues well below their limit: the GUI receiver drains its own queue here
        // and the workers catch up.
        if (i % 2000 == 1999)
            ASSERT_TRUE(kz::PumpUntil(caughtUp, 60000)) << "after " << i;
    }
    // RouteMessage returns the copies posted, so the sum must equal the copies expected across the
    // three receivers.
    EXPECT_EQ(posted, want5 + want24 + want27);
    ASSERT_TRUE(kz::PumpUntil(caughtUp, 60000));
    // 7200 falls on every i with i % 3 == 0, which happens 33334 times out of 100000.
    EXPECT_EQ(want24, (kMessages + 2) / 3);

    // Stopping the workers drops their handlers from the registry. The live count at the baseline
    // shows every one of the copies was freed.
    EXPECT_TRUE(CKPlusThread::StopWorker(3));
    EXPECT_TRUE(CKPlusThread::StopWorker(5));
    EXPECT_EQ(gApp.GetTaskCount(WindowType::MsgServerTH), 0); // the handlers went with their threads
    EXPECT_EQ(gApp.GetTaskCount(WindowType::MktWatchThrdHndlr), 0);
    EXPECT_EQ(kz::LiveBlockCount(), m_before);
}

} // namespace

} // namespace kzt_routing_test
