// The pending request queue behind the request credit, and the market session record's
// start and reset values.
#include "NetWindowFixture.h"

#include "session/CMarketSession.h"

namespace kzt_net_window_queue_test {

namespace {

using namespace nwtest;

// Stands in for a market's TCP interactive window: records the requests posted to it.
class CreditedSink : public Sink, public ICreditedWindow
{
public:
    // The market this window reports as its own: 1 unless a test changes it.
    int market = 1;
    int GetMarket() const override { return market; }
    // Reports a TCP transport, whose posts use up request credit, as the first test checks.
    bool UsesTcpTransport() const override { return true; }
};

CreditedSink* g_interactive = nullptr;

class NetWindowPendingQueue : public SessionFixture
{
protected:
    // One recorder fills both interactive slots, so every request, whatever its market, lands in
    // the same record.
    CreditedSink interactive;

    void SetUp() override
    {
        SessionFixture::SetUp();
        g_interactive = &interactive;
        gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveCM, &interactive);
        gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveZORA, &interactive);
    }
    void TearDown() override
    {
        gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveCM, nullptr);
        gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveZORA, nullptr);
        // Both markets' credit goes back to 0, so it does not carry into the next test.
        gApp.m_Utility.SetInvitationCredit(0, 0);
        gApp.m_Utility.SetInvitationCredit(1, 0);
        SessionFixture::TearDown();
    }

    static Bytes Request(char tag)
    {
        // Code 2000, carrying the tag character as its index, which Sent reads back.
        Bytes r = Numbered(2000, tag, 80);
        return r;
    }

    // Asks the gate; posts at once when allowed, as the windows that use a queue do.
    void Submit(CPendingMsgQ& q, const Bytes& r, int market = 1)
    {
        CUtility& u = gApp.m_Utility;
        // A true result means post now; on false the request stays in q.
        if (u.QueueOrAllowRequest(r.data(), &q, i32(r.size()), market, 1))
            u.PostBlockToWindow(interactive.GetSafeHwnd(), WM_HOST_REQUEST, 0, r.data(), i16(r.size()));
    }

    std::vector<int> Sent() const
    {
        std::vector<int> out;
        // The index sits big-endian in bytes 38 and 39, so 'a' (97) comes back from 0x00 0x61.
        // Shorter posts read as -1.
        for (const auto& g : interactive.Only(WM_HOST_REQUEST))
            out.push_back(g.bytes.size() >= 40 ? (g.bytes[38] << 8) | g.bytes[39] : -1);
        return out;
    }
};

TEST_F(NetWindowPendingQueue, RequestsWaitForCreditAndLeaveInOrderAsInvitationsAllow)
{
    CUtility& u = gApp.m_Utility;
    CPendingMsgQ q;
    // With no credit, all three requests queue.
    u.SetInvitationCredit(1, 0);
    for (char t : {'a', 'b', 'c'})
        Submit(q, Request(t));
    EXPECT_EQ(q.GetCount(), 3);

    u.SetInvitationCredit(1, 2);
    // With credit 2, the drain posts 'a' and 'b' and leaves 'c'. Each post spends one credit,
    // leaving 0.
    EXPECT_EQ(u.DrainPendingRequests(&q, 1), 1u);
    kz::PumpMessages();
    EXPECT_EQ(Sent(), (std::vector<int>{'a', 'b'}));
    EXPECT_EQ(q.GetCount(), 1);
    EXPECT_EQ(u.GetInvitationCredit(1), 0) << "each post to a TCP interactive window uses one credit";

    // With credit again a new request still queues behind the waiting one.
    u.SetInvitationCredit(1, 5);
    Submit(q, Request('d'));
    EXPECT_EQ(q.GetCount(), 2);
    // The drain sends 'c' before 'd', keeping their order.
    EXPECT_EQ(u.DrainPendingRequests(&q, 1), 1u);
    kz::PumpMessages();
    EXPECT_EQ(Sent(), (std::vector<int>{'a', 'b', 'c', 'd'}));
    EXPECT_TRUE(q.IsEmpty());
    EXPECT_EQ(kz::LiveBlockCount(), blocksBefore);
}

TEST_F(NetWindowPendingQueue, EachWindowsQueueIsItsOwn)
{
    CPendingMsgQ first, second;
    gApp.m_Utility.SetInvitationCredit(1, 0);
    Submit(first, Request('x'));
    Submit(second, Request('y'));
    Submit(first, Request('z'));
    gApp.m_Utility.SetInvitationCredit(1, 10);
    // Draining first posts only 'x' and 'z'; 'y' stays in second.
    gApp.m_Utility.DrainPendingRequests(&first, 1);
    kz::PumpMessages();
    EXPECT_EQ(Sent(), (std::vector<int>{'x', 'z'}));
    EXPECT_EQ(second.GetCount(), 1);
}

TEST_F(NetWindowPendingQueue, BlocksHoldTheWholeRequestAndAreFreedWithTheQueue)
{
    {
        CPendingMsgQ q;
        PENDING_REQUEST record;
        // A full 1024-byte request is kept whole; 1025 bytes is refused rather than cut.
        record.length = 1024;
        for (int i = 0; i < 1024; ++i)
            record.request[i] = uint8_t(i * 7);
        ASSERT_TRUE(q.AddMessageToPendingList(record));
        ASSERT_TRUE(q.AddMessageToPendingList("short", 5));
        EXPECT_FALSE(q.AddMessageToPendingList(record.request, 1025)) << "never kept cut";
        // One block per kept request, so two so far.
        EXPECT_EQ(kz::LiveBlockCount(), blocksBefore + 2);

        unsigned char out[1024];
        i32 length = 0;
        // Pop gives back all 1024 bytes and leaves the short request queued.
        ASSERT_TRUE(q.Pop(out, &length));
        EXPECT_EQ(length, 1024);
        EXPECT_EQ(std::memcmp(out, record.request, 1024), 0);
        EXPECT_EQ(q.GetCount(), 1);
        ASSERT_TRUE(q.AddMessageToPendingList("again", 5));
        // Destroyed with two requests: freed, not sent.
    }
    EXPECT_EQ(kz::LiveBlockCount(), blocksBefore);
    EXPECT_EQ(interactive.Count(WM_HOST_REQUEST), 0u);

    CPendingMsgQ q;
    unsigned char out[1024];
    i32 length = -1;
    // Pop on an empty queue fails, and the count stays 0.
    EXPECT_FALSE(q.Pop(out, &length));
    EXPECT_EQ(q.GetCount(), 0);
    q.AddMessageToPendingList("one", 3);
    // DeleteList frees the held block at once, without destroying the queue.
    q.DeleteList();
    EXPECT_TRUE(q.IsEmpty());
    EXPECT_EQ(kz::LiveBlockCount(), blocksBefore);
}

TEST_F(NetWindowPendingQueue, ARequestThatCannotBeStoredIsReported)
{
    CPendingMsgQ q;
    // While every allocation fails, the add returns false, keeps nothing, and shows exactly one
    // message box.
    kz::SetFailAllocations(true);
    EXPECT_FALSE(q.AddMessageToPendingList("lost", 4));
    kz::SetFailAllocations(false);
    EXPECT_EQ(q.GetCount(), 0);
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0], "Error in allocating memory in AddMessageToPendingList ");
}

// --- Market session record ---------------------------------------------------------------------

TEST(NetWindowSessionRecord, StartsWithLimitsOnAndResetPreparesTheNextLogon)
{
    // A new record starts with limits and bulk upload on, 5.0 percent, logged off, and download
    // not done.
    CMarketSession s;
    EXPECT_EQ(s.m_bLimitsFlag, 1u);
    EXPECT_EQ(s.m_bBulkUploadSelected, 1u);
    EXPECT_EQ(s.m_dMPPPercent, 5.0);
    EXPECT_EQ(s.m_bLoggedOn.load(), 0u);
    EXPECT_EQ(s.m_bDownloadDone.load(), 0u);
    EXPECT_EQ(s.m_bDealerSignOn, 0u);
    EXPECT_EQ(s.m_wMWRefreshMs, 0);
    EXPECT_EQ(s.m_wSpareWords[0], 0);

    s.m_lUserId = 42;
    s.m_nUserType = 3;
    s.m_bLoggedOn = 1;
    s.m_bSignOnSent = 1;
    s.m_bDownloadDone = 1;
    s.m_nMarketStatus[2] = 7;
    s.m_llHostClockOffset = -19800;
    s.m_dReply5134 = {100.0, 5000.0, 1, 1};
    std::memcpy(s.m_szMemberId, "MEMBER123", 10);
    std::memcpy(s.m_byPwdDigest, "0123456789abcdef", 16);
    s.m_bOrderConfirmation = 0;
    s.m_nStreams = 2;

    // Reset clears most fields to 0, but sets the refresh to 0xFFFF and every spare word to -1. It
    // turns limits and bulk upload off, unlike a new record, and keeps m_byPwdDigest and
    // m_bOrderConfirmation.
    s.Reset();
    EXPECT_EQ(s.m_lUserId, 0u);
    EXPECT_EQ(s.m_nUserType, 0);
    EXPECT_EQ(s.m_bLoggedOn.load(), 0u);
    EXPECT_EQ(s.m_bSignOnSent.load(), 0u);
    EXPECT_EQ(s.m_bDownloadDone.load(), 0u);
    EXPECT_EQ(s.m_nMarketStatus[2], 0);
    EXPECT_EQ(s.m_llHostClockOffset, 0);
    EXPECT_EQ(s.m_dReply5134.dMaxQuantity, 0.0);
    EXPECT_EQ(s.m_bLimitsFlag, 0u) << "until the next system information reply";
    EXPECT_EQ(s.m_bBulkUploadSelected, 0u);
    EXPECT_EQ(s.m_nStreams, 0);
    EXPECT_EQ(s.m_szMemberId[0], 0);
    EXPECT_EQ(s.m_dMPPPercent, 0.0);
    EXPECT_EQ(s.m_wMWRefreshMs, 0xFFFF);
    for (i16 w : s.m_wSpareWords)
        EXPECT_EQ(w, i16(-1));
    EXPECT_EQ(std::memcmp(s.m_byPwdDigest, "0123456789abcdef", 16), 0) << "the digest survives";
    EXPECT_EQ(s.m_bOrderConfirmation, 0u) << "the user's switch survives";
}

} // namespace

} // namespace kzt_net_window_queue_test
