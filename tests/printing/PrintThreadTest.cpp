// The print thread: senders only queue a copy and wake the print-thread window, which turns the
// slips into slip records and hands them to its own spooler; slips print in arrival order and a
// slow or failing printer holds up neither the sender nor the window.
#include "PrintingFixture.h"
#include "SlipDbSpy.h"

#include "platform/KzWindow.h"
#include "platform/KzWindowMessages.h"
#include "printing/CPrintThrdHndlr.h"
#include "platform/KzServices.h"
#include "session/CAppSession.h"
#include "session/CThreadWnd.h"

#include <QThread>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace kzt_print_thread_test {

using namespace kztest;

namespace {

// A minimal 2073 reply with the fields needed to print a borrow slip for 1000000123.
HostMessage OrderReply()
{
    HostMessage m(212);
    m.Code(2073).Text(52, "ABC", 10).Text(62, "EQ", 2).F64(72, 1000000123.0).U16(90, 1).U16(92, 1).U32(102, 500);
    return m;
}

// A 152-byte trade with trade number 42 at offset 96. Its order number at offset 38 matches the
// order reply, so the trade slip can find that order in the database.
HostMessage TradeMessage()
{
    HostMessage m(152);
    m.Code(2222).F64(38, 1000000123.0).U16(68, 1).U32(96, 42).U32(100, 100).U32(104, 1250).U16(144, 1);
    return m;
}

// A stored trade record in state 11 with trade number 77, which prints as a Lend trade.
ldb_order_info StoredTrade()
{
    ldb_order_info t{};
    t.state = 11;
    t.trade_no = 77;
    t.trade_qty = 5;
    t.trade_price = 100;
    return t;
}

// Drains the shared slip queue and installs the database spy. Teardown unregisters the window
// under the registry lock before destroying it, so the registry never points at a destroyed
// window.
class PrintThreadTest : public PrinterFixture {
protected:
    void SetUp() override
    {
        PrinterFixture::SetUp();
        CPrintThrdHndlr::TakeQueuedSlips();
        savedDb = GetKovaPlusDB();
        SetKovaPlusDB(&db);
    }
    void TearDown() override
    {
        SetWindow(nullptr);
        window.reset();
        CPrintThrdHndlr::TakeQueuedSlips();
        SetKovaPlusDB(savedDb);
        PrinterFixture::TearDown();
    }
    static void SetWindow(KzWindow* w)
    {
        auto lock = gApp.LockRegistry();
        gApp.g_pPrintThreadWnd = w;
    }
    CPrintThrdHndlr& StartWindow()
    {
        // Creates the endpoint with its name and id 1001, then registers the window as the
        // print-thread window.
        window = std::make_unique<CPrintThrdHndlr>();
        EXPECT_TRUE(window->CreateEndpoint(QStringLiteral("Thread Handler"), 1001));
        SetWindow(window.get());
        return *window;
    }
    // A document's name is its first line, so these names show which slip each document was.
    std::vector<std::string> Names()
    {
        std::vector<std::string> out;
        for (const auto& d : Raw())
            out.push_back(d.name.toStdString());
        return out;
    }

    SlipDbSpy db;
    CKovaPlusDB* savedDb = nullptr;
    std::unique_ptr<CPrintThrdHndlr> window;
};

} // namespace

TEST_F(PrintThreadTest, WithOnlinePrintingOffNothingIsQueued)
{
    StartWindow();
    g_bOnlinePrint = 0;
    // With online printing off, both posts return 0 and queue nothing. WaitIdle still succeeds and
    // nothing is printed.
    EXPECT_EQ(CPrintThrdHndlr::PostOrderSlip(OrderReply().data(), 1), 0);
    EXPECT_EQ(CPrintThrdHndlr::PostTradeSlip(TradeMessage().data(), 1), 0);
    EXPECT_EQ(CPrintThrdHndlr::QueuedSlipCount(), 0u);
    kz::PumpMessages();
    EXPECT_TRUE(window->WaitIdle(5000));
    EXPECT_TRUE(Raw().empty());
}

TEST_F(PrintThreadTest, SlipsPrintInArrivalOrderOnlineAndBatchAlike)
{
    CPrintThrdHndlr& w = StartWindow();
    ldb_order_info order{};
    order.order_no = 1000000123.0;
    std::strcpy(order.settlor, "SETL01");
    db.ordersByNumber[1000000123.0] = order;

    // An online order, an online trade and a batch trade print in that order. The rfind(prefix, 0)
    // == 0 checks are prefix tests.
    EXPECT_EQ(CPrintThrdHndlr::PostOrderSlip(OrderReply().data(), 1), 1);
    EXPECT_EQ(CPrintThrdHndlr::PostTradeSlip(TradeMessage().data(), 1), 1);
    EXPECT_EQ(CPrintThrdHndlr::PostBatchTradeRecord(StoredTrade()), 1);
    kz::PumpMessages();
    ASSERT_TRUE(w.WaitIdle(10000));
    const auto names = Names();
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0].rfind("\n\rBORROW Order:1000000123 ", 0), 0u) << names[0];
    EXPECT_EQ(names[1].rfind("\n\rTrade No: 42 Borrow", 0), 0u) << names[1];
    EXPECT_EQ(names[2].rfind("\n\rTrade No: 77 Lend", 0), 0u) << names[2];
    // The trade slip found its order in the print thread's database.
    EXPECT_NE(Raw()[1].bytes.indexOf("Settlor:SETL01 TRADE CONFIRMATION SLIP"), -1);
    EXPECT_EQ(CPrintThrdHndlr::QueuedSlipCount(), 0u);
}

TEST_F(PrintThreadTest, OnlineSlipsSwitchedOffAfterPostingAreNotPrintedBatchSlipsAre)
{
    CPrintThrdHndlr& w = StartWindow();
    CPrintThrdHndlr::PostOrderSlip(OrderReply().data(), 1);
    CPrintThrdHndlr::PostBatchTradeRecord(StoredTrade());
    // Switching online printing off after posting, but before the window runs, drops the online
    // order while the batch trade still prints.
    g_bOnlinePrint = 0;
    kz::PumpMessages();
    ASSERT_TRUE(w.WaitIdle(10000));
    ASSERT_EQ(Raw().size(), 1u);
    EXPECT_EQ(Raw()[0].name.left(14), QStringLiteral("\n\rTrade No: 77"));
}

TEST_F(PrintThreadTest, AStuckFailingPrinterHoldsUpNeitherSenderNorWindow)
{
    std::mutex gate;
    std::condition_variable cv;
    bool entered = false;
    bool release = false;
    // The spooler blocks inside the printer until released and then fails. The test first waits
    // until it has entered.
    rawOverride = [&](const QString&, const QByteArray&) {
        std::unique_lock lock(gate);
        entered = true;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
        return false;
    };
    CPrintThrdHndlr& w = StartWindow();
    CPrintThrdHndlr::PostOrderSlip(OrderReply().data(), 1);
    kz::PumpMessages();
    {
        std::unique_lock lock(gate);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return entered; }));
    }
    // The spooler is stuck in the printer: more slips are still taken from the senders and the
    // window goes on handling its messages.
    EXPECT_EQ(CPrintThrdHndlr::PostOrderSlip(OrderReply().data(), 1), 1);
    EXPECT_EQ(CPrintThrdHndlr::PostTradeSlip(TradeMessage().data(), 1), 1);
    kz::PumpMessages();
    // Both new slips were taken from the queue while the spooler was stuck.
    EXPECT_EQ(CPrintThrdHndlr::QueuedSlipCount(), 0u);
    {
        std::lock_guard lock(gate);
        release = true;
    }
    cv.notify_all();
    ASSERT_TRUE(w.WaitIdle(10000));
    const std::vector<kz::RecordedBox> shown = recorder->boxes();
    // All three slips fail, and each error box comes from the print thread.
    ASSERT_EQ(shown.size(), 3u);
    for (const kz::RecordedBox& box : shown) {
        EXPECT_EQ(box.text, QStringLiteral("Error - cannot start print job"));
        EXPECT_NE(box.threadId, kz::GetCurrentThreadId()); // asked by the print thread, never waited for here
    }
}

TEST_F(PrintThreadTest, SlipsPostedBeforeTheWindowPrintOnceWorkerMakesIt)
{
    // A slip posted before any window exists stays queued.
    EXPECT_EQ(CPrintThrdHndlr::PostOrderSlip(OrderReply().data(), 1), 1);
    EXPECT_EQ(CPrintThrdHndlr::QueuedSlipCount(), 1u);
    struct PrintWindowMaker : kz::ThreadWindowFactory {
        std::optional<CreatedWindow> Handler(int type) override
        {
            // The factory makes the print window in the worker only for its own window type.
            return type == CPrintThrdHndlr::kWindowType ? std::optional(CPrintThrdHndlr::MakeInWorker()) : std::nullopt;
        }
    } maker;
    kz::Installed<kz::ThreadWindowFactory> installed(&maker);
    {
        CThreadWnd worker;
        ASSERT_TRUE(worker.CreateEndpoint(QStringLiteral("worker"), 0));
        worker.CreateHandlerWindow(CPrintThrdHndlr::kWindowType);
        KzWindow* made = nullptr;
        {
            auto lock = gApp.LockRegistry();
            made = gApp.g_pPrintThreadWnd;
        }
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->WindowName(), QStringLiteral("Thread Handler"));
        EXPECT_EQ(made->GetDlgCtrlID(), 1001);
        kz::PumpMessages();
        // Once the window is made, it prints the slip that was queued earlier.
        ASSERT_TRUE(static_cast<CPrintThrdHndlr*>(made)->WaitIdle(10000));
        EXPECT_EQ(Raw().size(), 1u);
        worker.DestroyWindow();
    }
    // Removes the creators installed for the worker.
    CThreadWnd::ClearCreators();
}

} // namespace kzt_print_thread_test
