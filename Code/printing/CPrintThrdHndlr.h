#pragma once
// The hand-over of confirmation slips to the print thread. Senders (the message thread for
// online slips, the offline print dialog for batch slips) only copy the slip into a process-wide
// queue and wake the print-thread window; they never wait for a printer. Slips posted before the
// window exists wait in the queue in arrival order; it keeps the newest kMaxQueuedSlips (beyond,
// the oldest goes: logged once when that starts, and with the number lost when slips are taken).
//
// The window (worker thread 3, "Thread Handler", id 1001) turns each slip into a slip record
// with that thread's database and hands it to its own spooler thread, so a slow or failing
// printer holds up neither the window's thread nor the sender.
#include "core/WindowTypes.h"
#include "printing/OTSlipRecord.h"
#include "printing/PrintSwitches.h"
#include "platform/KzTypes.h"
#include "platform/KzWindow.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

struct ldb_order_info;

struct QueuedSlip {
    enum Kind { Order, Trade, TradeMod, BatchOrder, BatchTrade };
    Kind kind = Order;
    int market = 1;
    std::vector<u8> bytes;
};

struct CreatedWindow;

class CPrintThrdHndlr : public KzWindow {
public:
    static constexpr std::size_t kRecordSize = 296;
    static constexpr std::size_t kMaxQueuedSlips = 2000;
    static constexpr int kWindowType = WindowType::PrintThrdHndlr;
    // Batch slip kinds of WM_PRINT_SLIP.
    static constexpr int kBatchOrder = 1;
    static constexpr int kBatchTrade = 5;

    CPrintThrdHndlr();
    ~CPrintThrdHndlr() override;

    // Online slips: each queues its own copy of the message unless online printing is off; 1 when
    // queued, 0 when not. The caller keeps and frees its own copy.
    static int PostOrderSlip(const u8* message212, int market);
    static int PostTradeSlip(const u8* message152, int market);
    static int PostTradeModSlip(const u8* message130, int market);
    // Batch slips from stored records: 1 when queued (always, unless the queue had to drop).
    static int PostBatchOrderRecord(const ldb_order_info& record);
    static int PostBatchTradeRecord(const ldb_order_info& record);

    // Takes every queued slip, oldest first (the print-thread window; tests).
    static std::vector<QueuedSlip> TakeQueuedSlips();
    static std::size_t QueuedSlipCount();

    // The print-thread window, made by worker thread 3 (type 1001) in that worker.
    static CreatedWindow MakeInWorker();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Converts the queued slips and hands them to the spooler (the window's handler).
    void HandleQueuedSlips();
    // True once every slip handed to the spooler has been printed (or failed); tests.
    bool WaitIdle(int timeoutMs);

private:
    struct SlipJob {
        OT_SLIP_RECORD slip;
        bool trade = false;
        bool tabular = false;
    };
    void SpoolerLoop();

    std::mutex m_JobMutex;
    std::condition_variable m_JobCv;
    std::deque<SlipJob> m_Jobs;
    bool m_bBusy = false;
    bool m_bStop = false;
    std::thread m_Spooler;
};
