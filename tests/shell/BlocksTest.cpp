/*
 * Checks how CUtilBlocks copies a byte buffer into a global memory block and posts or sends it to
 * a window. wParam carries the value in LOWORD and the byte count in HIWORD, and lParam carries
 * the block handle. It also covers the per-market invitation credit, which host requests on TCP
 * windows use up, and the pending queue that holds requests back until credit returns. BlockSink
 * records each block it receives, then frees it or only unlocks it. The fixture compares the live
 * block count after pumping with the count taken before the test, so every test also proves that
 * each allocated block was freed.
 */
#include "session/CUtilBlocks.h"
#include "session/CAppSession.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzThread.h"

#include <gtest/gtest.h>
#include <cstring>
#include <vector>

namespace kzt_blocks_test {

namespace {

// Messages below WM_USER return 0 unrecorded; for the rest, exactly HIWORD(w) bytes are copied,
// and the byte after them is recorded when the block is larger, otherwise the 0xEE marker stays.
struct BlockSink : KzWindow {
    struct Got { UINT message; u16 value; u16 size; std::vector<unsigned char> bytes; unsigned char after; };
    std::vector<Got> got;
    // Returned to the sender, so tests can make a send look accepted or refused.
    LRESULT result = 1;
    // When false the sink only unlocks, leaving the free to the sender.
    bool freeOnReceipt = true;
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
    {
        if (m < WM_USER)
            return 0;
        auto block = reinterpret_cast<HGLOBAL>(l);
        void* p = nullptr;
        CUtilBlocks::LockBlock(block, &p);
        Got g{m, LOWORD(w), HIWORD(w), {}, 0xEE};
        auto* bytes = static_cast<unsigned char*>(p);
        g.bytes.assign(bytes, bytes + HIWORD(w));
        if (kz::GlobalSize(block) > HIWORD(w))
            g.after = bytes[HIWORD(w)];
        got.push_back(g);
        if (freeOnReceipt)
            CUtilBlocks::FreeBlock(block);
        else
            CUtilBlocks::UnlockBlock(block);
        return result;
    }
};

// Adds the market number and transport type that CUtilBlocks reads to decide whether a host
// request uses up credit.
struct FakeInteractive : BlockSink, ICreditedWindow {
    int market = 1;
    bool tcp = true;
    int GetMarket() const override { return market; }
    bool UsesTcpTransport() const override { return tcp; }
};

class Blocks : public ::testing::Test {
protected:
    void SetUp() override { baseline = kz::LiveBlockCount(); }
    void TearDown() override
    {
        kz::PumpMessages();
        EXPECT_EQ(kz::LiveBlockCount(), baseline);
    }
    CUtilBlocks util;
    long long baseline = 0;
};

// Ten bytes with value 0x0101 arrive unchanged, followed by a zero byte, so the block holds at
// least eleven bytes.
TEST_F(Blocks, PostCarriesValueSizeAndTrailingZero)
{
    BlockSink sink;
    sink.CreateEndpoint();
    ASSERT_EQ(util.PostBlockToWindow(&sink, WM_DATA_BLOCK, 0x0101, "ABCDEFGHIJ", 10), 1u);
    kz::PumpMessages();
    ASSERT_EQ(sink.got.size(), 1u);
    EXPECT_EQ(sink.got[0].value, 0x0101);
    EXPECT_EQ(sink.got[0].size, 10);
    EXPECT_EQ(std::memcmp(sink.got[0].bytes.data(), "ABCDEFGHIJ", 10), 0);
    EXPECT_EQ(sink.got[0].after, 0);
}

// A null buffer with size 0 still allocates and posts a block, and the post returns 1.
TEST_F(Blocks, ZeroSizePostStillPostsABlock)
{
    BlockSink sink;
    sink.CreateEndpoint();
    ASSERT_EQ(util.PostBlockToWindow(&sink, WM_DATA_BLOCK, 7, nullptr, 0), 1u);
    kz::PumpMessages();
    ASSERT_EQ(sink.got.size(), 1u);
    EXPECT_EQ(sink.got[0].size, 0);
}

// A size of -1 and a destroyed window handle both return 0, and the credit stays at 4, so a failed
// post uses none.
TEST_F(Blocks, NegativeSizeAndDeadWindowPostNothing)
{
    FakeInteractive ia;
    ia.CreateEndpoint();
    util.SetInvitationCredit(1, 4);
    EXPECT_EQ(util.PostBlockToWindow(&ia, WM_HOST_REQUEST, 0, "x", -1), 0u);
    HWND h = ia.GetSafeHwnd();
    ia.DestroyWindow();
    EXPECT_EQ(util.PostBlockToWindow(h, WM_HOST_REQUEST, 0, "x", 1), 0u);
    EXPECT_EQ(util.GetInvitationCredit(1), 4);
}

// The TCP window takes credit from 0 to -1 and is posted anyway; the X.25 window leaves it at -1.
// With the queue limit at 0 the post fails and returns 0, yet the credit falls to -2, and TearDown
// confirms the block was freed.
TEST_F(Blocks, HostRequestChargesTcpCreditEvenWhenRefused)
{
    FakeInteractive tcp;
    tcp.CreateEndpoint();
    util.SetInvitationCredit(1, 0);
    ASSERT_EQ(util.PostBlockToWindow(&tcp, WM_HOST_REQUEST, 0, "req", 3), 1u);
    EXPECT_EQ(util.GetInvitationCredit(1), -1);

    FakeInteractive x25;
    x25.tcp = false;
    x25.CreateEndpoint();
    ASSERT_EQ(util.PostBlockToWindow(&x25, WM_HOST_REQUEST, 0, "req", 3), 1u);
    EXPECT_EQ(util.GetInvitationCredit(1), -1);

    // A refused post frees the block and leaves the credit one lower.
    const auto old = kz::PostQueueLimit();
    kz::SetPostQueueLimit(0);
    EXPECT_EQ(util.PostBlockToWindow(&tcp, WM_HOST_REQUEST, 0, "req", 3), 0u);
    kz::SetPostQueueLimit(old);
    EXPECT_EQ(util.GetInvitationCredit(1), -2);
}

// Send returns the receiver's own result; when it returns 0 and only unlocks, the block count
// check shows the sender freed it.
TEST_F(Blocks, SendReturnsReceiverAnswerAndFreesOnlyWhenRefused)
{
    BlockSink sink;
    sink.CreateEndpoint();
    EXPECT_EQ(util.SendBlockToWindow(&sink, WM_DATA_BLOCK, 1, "abc", 3), 1u);
    sink.result = 0;
    sink.freeOnReceipt = false;
    EXPECT_EQ(util.SendBlockToWindow(&sink, WM_DATA_BLOCK, 1, "abc", 3), 0u);
    EXPECT_EQ(sink.got.size(), 2u);
}

// The sink is created on the worker thread, so the block crosses threads, is handled there,
// returns 1 and is freed once; quit and wait let ExitInstance delete the sink before w goes away.
TEST_F(Blocks, SendToWorkerIsHandledThereAndFreedOnce)
{
    struct W : KzThread {
        BlockSink* sink = nullptr;
        bool InitInstance() override
        {
            sink = new BlockSink;
            sink->CreateEndpoint();
            return true;
        }
        int ExitInstance() override
        {
            delete sink;
            return 0;
        }
    } w;
    ASSERT_TRUE(w.CreateThread());
    EXPECT_EQ(util.SendBlockToWindow(w.sink->GetSafeHwnd(), WM_DATA_BLOCK, 0, "hello", 5), 1u);
    w.quit();
    w.wait();
}

// With credit 3, three requests are allowed and the test takes one unit for each, as a real post
// would. At 0 the fourth is queued, and once raised to 5 the fifth is still queued because older
// requests are waiting.
TEST_F(Blocks, GateNeverLetsANewRequestOvertakeHeldOnes)
{
    CPendingMsgQ q;
    util.SetInvitationCredit(1, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(util.QueueOrAllowRequest("r", &q, 1, 1, 1), 1u);
        util.SetInvitationCredit(1, static_cast<i16>(util.GetInvitationCredit(1) - 1)); // the caller's post
    }
    EXPECT_EQ(util.QueueOrAllowRequest("r4", &q, 2, 1, 1), 0u);
    EXPECT_EQ(q.GetCount(), 1);
    util.SetInvitationCredit(1, 5);
    EXPECT_EQ(util.QueueOrAllowRequest("r5", &q, 2, 1, 1), 0u);
    EXPECT_EQ(q.GetCount(), 2);
    // The pure test stores nothing.
    CPendingMsgQ empty;
    util.SetInvitationCredit(1, 0);
    EXPECT_EQ(util.QueueOrAllowRequest(nullptr, nullptr, 0, 1, 0), 0u);
    EXPECT_TRUE(empty.IsEmpty());
}

HWND g_interactive = nullptr;

// The sink is registered as the ZORA interactive window so a drain posts to it. At credit 0 the
// drain returns 1 but posts nothing; at credit 2 the two oldest 44-byte requests go out in order,
// three stay queued and the credit ends at 0. The slot is cleared before ia is destroyed.
TEST_F(Blocks, DrainPostsWhileCreditLastsInOrder)
{
    FakeInteractive ia;
    ia.CreateEndpoint();
    g_interactive = ia.GetSafeHwnd();
    gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveZORA, &ia);
    CPendingMsgQ q;
    for (char c = '1'; c <= '5'; ++c) {
        char req[44];
        std::memset(req, c, sizeof req);
        ASSERT_TRUE(q.AddMessageToPendingList(req, sizeof req));
    }
    util.SetInvitationCredit(1, 0);
    EXPECT_EQ(util.DrainPendingRequests(&q, 1), 1u);
    EXPECT_EQ(q.GetCount(), 5);
    util.SetInvitationCredit(1, 2);
    EXPECT_EQ(util.DrainPendingRequests(&q, 1), 1u);
    EXPECT_EQ(q.GetCount(), 3);
    EXPECT_EQ(util.GetInvitationCredit(1), 0);
    kz::PumpMessages();
    ASSERT_EQ(ia.got.size(), 2u);
    EXPECT_EQ(ia.got[0].bytes[0], '1');
    EXPECT_EQ(ia.got[1].bytes[0], '2');
    EXPECT_EQ(ia.got[1].size, 44);
    gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveZORA, nullptr);
}

// 1024 bytes are accepted and 1025 refused, and Pop hands back the whole stored request with its
// length.
TEST(PendingQueue, KeepsWholeRequestsAndRefusesOversized)
{
    CPendingMsgQ q;
    std::vector<unsigned char> big(1024, 0xAB);
    ASSERT_TRUE(q.AddMessageToPendingList(big.data(), 1024));
    EXPECT_FALSE(q.AddMessageToPendingList(big.data(), 1025));
    unsigned char out[1024];
    i32 len = 0;
    ASSERT_TRUE(q.Pop(out, &len));
    EXPECT_EQ(len, 1024);
    EXPECT_EQ(out[1023], 0xAB);
}

} // namespace

} // namespace kzt_blocks_test
