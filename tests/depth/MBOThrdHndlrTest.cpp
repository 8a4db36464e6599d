// The market-by-order thread handler: registrations, the decoded form handed to every
// registered window as its own copy, and what it refuses.
#include "depth/CMBOThrdHndlr.h"

#include "MBOFixture.h"
#include "controls/CGridCtrl.h"
#include "depth/CMBO.h"
#include "platform/KzMessageBox.h"
#include "support/RecordingWindow.h"

#include <gtest/gtest.h>

namespace {

using namespace kztest::mbo;

// A window registered with the handler: it keeps the bytes of each copy it is handed.
class RecordingMBOWindow : public kztest::RecordingWindow
{
public:
    using RecordingWindow::RecordingWindow;

protected:
    bool CarriesBlock(UINT message) const override
    {
        // Also records WM_MBO_DATA blocks, so a test can inspect the copy the handler posts.
        return message == WM_MBO_DATA || RecordingWindow::CarriesBlock(message);
    }
};

class MBOThrdHndlrTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        old = GetKovaPlusDB();
        SetKovaPlusDB(&db);
        db.AddSecurity(77, "EQUITY", "ACME", "EQ", 1);
        handler.CreateEndpoint();
        window.CreateEndpoint();
        window.SetToken(77);
        window.SetBookType(1);
        window.SetAuctionNumber(0);
        // Baseline count of live global blocks; TearDown expects the same count, so every block
        // made during the test must be freed by its receiver.
        blocks = kz::LiveBlockCount();
    }
    void TearDown() override
    {
        // Pumps before destroying windows so that posted copies are handled and their blocks
        // freed.
        kztest::PumpAll();
        window.DestroyWindow();
        other.DestroyWindow();
        handler.DestroyWindow();
        SetKovaPlusDB(old);
        EXPECT_EQ(kz::LiveBlockCount(), blocks);
    }
    void Register(HWND w, uint32_t token, uint16_t book = 1, uint16_t auction = 0)
    {
        MBO_REGISTRATION r;
        r.hWnd = w;
        r.nToken = token;
        r.nBookType = book;
        r.nAuctionNo = auction;
        // The registration travels as a global block, and the handler answers 1 when it takes it.
        HGLOBAL block = kz::GlobalAlloc(sizeof r);
        std::memcpy(kz::GlobalLock(block), static_cast<const void*>(&r), sizeof r);
        kz::GlobalUnlock(block);
        EXPECT_EQ(handler.SendMessage(WM_MBO_REGISTER, 0, reinterpret_cast<LPARAM>(block)), 1);
    }

    FakeDepthDB db;
    CKovaPlusDB* old = nullptr;
    CMBOThrdHndlr handler;
    CMBO window;
    RecordingMBOWindow other{"other mbo"};
    long long blocks = 0;
};

TEST_F(MBOThrdHndlrTest, EveryRegisteredWindowGetsItsOwnCopyAndTakesWhatIsItsOwn)
{
    Register(window.GetSafeHwnd(), 77);
    Register(other.GetSafeHwnd(), 88);
    Register(window.GetSafeHwnd(), 77, 1, 0); // the same window again updates its entry
    // Two entries remain because the third call named an HWND that was already registered.
    ASSERT_EQ(handler.EntryCount(), 2u);

    auto m = Broadcast(7200, 77, 1, 0);
    // 98 is where the broadcast layout's entries start.
    PutEntry(m, 98, 0, 1, 500, 10150, 0xC0, 250);
    // The handler returns 1 here because it had registered windows to post copies to.
    EXPECT_EQ(Deliver(handler, m), 1);
    kztest::PumpAll();
    ASSERT_EQ(other.Count(WM_MBO_DATA), 1u);
    const auto copy = other.BlocksOf(WM_MBO_DATA);
    // Each copy is exactly one MBO_THRDHNDLR_MEMBDATA and nothing more.
    ASSERT_EQ(copy[0].size(), sizeof(MBO_THRDHNDLR_MEMBDATA));
    MBO_THRDHNDLR_MEMBDATA rec;
    std::memcpy(static_cast<void*>(&rec), copy[0].data(), sizeof rec);
    EXPECT_EQ(rec.nToken, 77u) << "every entry gets the data, whatever it registered";
    EXPECT_EQ(rec.nRegToken, 88u);
    EXPECT_EQ(rec.nCode, 7200);
    EXPECT_STREQ(rec.DisplayRows[0].Buy.szTerms, "MF");
    EXPECT_EQ(rec.DisplayRows[0].Buy.nMinFillQty, 250u);
    // 'P' comes from security 77's status 1 in the fake database.
    EXPECT_EQ(rec.cTradingStatus, 'P');

    kztest::PumpAll();
    // The CMBO window's copy shows buy price 10150 as 101.50.
    EXPECT_EQ(window.Grid(CMBO::BuyGrid)->GetCellText(0, 4), "    101.50");
    EXPECT_EQ(window.Grid(CMBO::HeaderGrid)->GetCellText(0, 4), "P");

    // 6013 for the registered token opens the regular book of that entry only.
    auto open = Message(6013, 60);
    // The token sits at offset 50 of the 60-byte message.
    hostmsg::PutU32BE(open.data() + 50, 77);
    EXPECT_EQ(Deliver(handler, open), 1);
    kztest::PumpAll();
    EXPECT_EQ(window.Grid(CMBO::HeaderGrid)->GetCellText(0, 4), "O");
    // The last copy posted to other still carries the old status.
    std::memcpy(static_cast<void*>(&rec), other.BlocksOf(WM_MBO_DATA).back().data(), sizeof rec);
    EXPECT_EQ(rec.cTradingStatus, 'P') << "registered for another token";
}

TEST_F(MBOThrdHndlrTest, NothingIsPostedWithoutAWindowForErrorsOrForTheLendingMarket)
{
    auto m = Broadcast(7200, 77, 1, 0);
    EXPECT_EQ(Deliver(handler, m), 0) << "no registered window";
    Register(other.GetSafeHwnd(), 77);
    // Market 1 in wParam marks the lending market.
    EXPECT_EQ(Deliver(handler, m, 1), 0) << "the lending market's layout is not read";
    EXPECT_EQ(Deliver(handler, Broadcast(7200, 999, 1, 0)), 0) << "a security the database does not know";
    // 300 bytes is less than the 476-byte broadcast.
    EXPECT_EQ(Deliver(handler, m, 0, 300), 0) << "cut short";
    kz::MessageBoxRecorder boxes;
    auto error = Reply(77, 1, 0);
    // The text starts at 50. The box keeps it up to the last full stop, so " x" is dropped.
    hostmsg::SetErrorCode(error.data(), 3);
    std::memcpy(error.data() + 50, "No book. x", 10);
    EXPECT_EQ(Deliver(handler, error), 0);
    EXPECT_EQ(boxes.texts(), std::vector<QString>{QStringLiteral("No book.")});
    EXPECT_EQ(other.Count(WM_MBO_DATA), 0u);
    // A window that is gone is skipped.
    other.DestroyWindow();
    EXPECT_EQ(Deliver(handler, m), 0);
}

} // namespace
