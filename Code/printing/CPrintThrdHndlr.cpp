/*
 * Moves confirmation slips from their senders to a printer without making either the sender or the
 * print-thread window wait for the printer. Senders copy slip bytes into a mutex-guarded,
 * size-capped deque and post a wake message to the print-thread window, with g_WakePending keeping
 * at most one such message outstanding. The window's handler drains the deque and turns each slip
 * into an OT_SLIP_RECORD with the current tabular setting. It appends these jobs to m_Jobs, and
 * the spooler thread prints them one at a time with the lock released. WaitIdle and the destructor
 * coordinate with the spooler through m_JobMutex and m_JobCv.
 */
#include "printing/CPrintThrdHndlr.h"
#include "hostmsg/COTHostHelper.h"

#include "printing/COTPrintHandler.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/ldb_records.h"
#include "platform/KzAppLog.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CThreadWnd.h"

#include <chrono>
#include <cstring>

namespace {

// g_SlipMutex guards g_Slips and g_DroppedSlips; both are process-wide so the static Post
// functions can queue before any CPrintThrdHndlr exists.
std::mutex g_SlipMutex;
std::deque<QueuedSlip> g_Slips;
std::size_t g_DroppedSlips = 0; // guarded by g_SlipMutex
// True from the moment a wake message is posted until HandleQueuedSlips starts, so a burst of
// slips causes one post, not one per slip.
std::atomic<bool> g_WakePending{false};

// Asks the print-thread window, if there is one, to take the queue; one request at a time.
void WakePrintThread(UINT message)
{
    // exchange returns the old value: if a wake is already outstanding, this call relies on it,
    // since the handler takes the whole queue.
    if (g_WakePending.exchange(true))
        return;
    HWND hwnd = nullptr;
    {
        // The window pointer is read under the registry lock; only the HWND leaves the lock, and
        // the post happens outside it.
        auto lock = gApp.LockRegistry();
        if (gApp.g_pPrintThreadWnd)
            hwnd = gApp.g_pPrintThreadWnd->GetSafeHwnd();
    }
    // With no window or a failed post, the flag is cleared again so the next slip retries;
    // MakeInWorker also posts once the window exists.
    if (!hwnd || !kz::PostMessage(hwnd, message, 0, 0))
        g_WakePending = false; // the slips wait for the window
}

int Queue(QueuedSlip::Kind kind, const u8* bytes, std::size_t size, int market, UINT wake)
{
    // A null message queues nothing and returns 0; otherwise size bytes are copied here, so the
    // caller may free its buffer on return.
    if (!bytes)
        return 0;
    QueuedSlip slip;
    slip.kind = kind;
    slip.market = market;
    slip.bytes.assign(bytes, bytes + size);
    bool firstDropped = false;
    {
        std::lock_guard lock(g_SlipMutex);
        // Nothing may take the slips for the whole session: the queue keeps the newest only.
        if (g_Slips.size() >= CPrintThrdHndlr::kMaxQueuedSlips) {
            g_Slips.pop_front();
            firstDropped = g_DroppedSlips++ == 0;
        }
        g_Slips.push_back(std::move(slip));
    }
    // The log is written after the lock is released, so other senders are not held up by it.
    if (firstDropped)
        kz::WriteAppLog(QStringLiteral("%1 confirmation slips wait for printing: the oldest are dropped")
                            .arg(CPrintThrdHndlr::kMaxQueuedSlips));
    WakePrintThread(wake);
    return 1;
}

int QueueOnline(QueuedSlip::Kind kind, const u8* bytes, std::size_t size, int market, UINT wake)
{
    // The online switch is checked at posting time, and HandleQueuedSlips checks it again when
    // converting.
    if (!g_bOnlinePrint.load())
        return 0;
    return Queue(kind, bytes, size, market, wake);
}

} // namespace

int CPrintThrdHndlr::PostOrderSlip(const u8* message212, int market)
{
    return QueueOnline(QueuedSlip::Order, message212, kOTOrderSlipSize, market, WM_PRINT_ONLINE_1);
}

int CPrintThrdHndlr::PostTradeSlip(const u8* message152, int market)
{
    return QueueOnline(QueuedSlip::Trade, message152, kOTTradeSlipSize, market, WM_PRINT_ONLINE_3);
}

int CPrintThrdHndlr::PostTradeModSlip(const u8* message130, int market)
{
    return QueueOnline(QueuedSlip::TradeMod, message130, kOTTradeModSlipSize, market, WM_PRINT_ONLINE_6);
}

int CPrintThrdHndlr::PostBatchOrderRecord(const ldb_order_info& record)
{
    // Batch records are copied byte for byte with market fixed at 1, and they are queued whatever
    // the online switch says.
    return Queue(QueuedSlip::BatchOrder, reinterpret_cast<const u8*>(&record), sizeof record, 1, WM_PRINT_SLIP);
}

int CPrintThrdHndlr::PostBatchTradeRecord(const ldb_order_info& record)
{
    return Queue(QueuedSlip::BatchTrade, reinterpret_cast<const u8*>(&record), sizeof record, 1, WM_PRINT_SLIP);
}

std::vector<QueuedSlip> CPrintThrdHndlr::TakeQueuedSlips()
{
    std::size_t dropped = 0;
    std::vector<QueuedSlip> out;
    {
        std::lock_guard lock(g_SlipMutex);
        // Moves all queued slips out and resets the drop count in one locked step, so each slip is
        // either taken now or stays for the next call.
        out.assign(std::make_move_iterator(g_Slips.begin()), std::make_move_iterator(g_Slips.end()));
        g_Slips.clear();
        dropped = g_DroppedSlips;
        g_DroppedSlips = 0;
    }
    if (dropped > 0)
        kz::WriteAppLog(QStringLiteral("%1 confirmation slips were dropped before printing").arg(dropped));
    return out;
}

std::size_t CPrintThrdHndlr::QueuedSlipCount()
{
    std::lock_guard lock(g_SlipMutex);
    return g_Slips.size();
}

CreatedWindow CPrintThrdHndlr::MakeInWorker()
{
    auto* window = new CPrintThrdHndlr;
    window->CreateEndpoint(QStringLiteral("Thread Handler"), kWindowType);
    // Slips that arrived before the window existed are printed now.
    g_WakePending = true;
    if (!window->PostMessage(WM_PRINT_SLIP, 0, 0))
        g_WakePending = false;
    return CreatedWindow{window};
}

CPrintThrdHndlr::CPrintThrdHndlr()
{
    GetPrintHandler();
    // The spooler thread starts with the object and uses its members, so the destructor must stop
    // and join it first.
    m_Spooler = std::thread([this] { SpoolerLoop(); });
}

CPrintThrdHndlr::~CPrintThrdHndlr()
{
    {
        // m_bStop is set under m_JobMutex, so the spooler cannot miss the notify between checking
        // its predicate and starting to wait.
        std::lock_guard lock(m_JobMutex);
        m_bStop = true;
    }
    m_JobCv.notify_all();
    // join also waits for jobs still queued, because the loop returns only once m_Jobs is empty.
    if (m_Spooler.joinable())
        m_Spooler.join();
    if (IsWindow())
        DestroyWindow();
}

LRESULT CPrintThrdHndlr::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // All four wake messages are handled alike: each only signals that the shared queue has slips,
    // and wParam and lParam are ignored.
    switch (message) {
    case WM_PRINT_SLIP:
    case WM_PRINT_ONLINE_1:
    case WM_PRINT_ONLINE_3:
    case WM_PRINT_ONLINE_6:
        HandleQueuedSlips();
        return 1;
    default:
        return KzWindow::WindowProc(message, wParam, lParam);
    }
}

void CPrintThrdHndlr::HandleQueuedSlips()
{
    // Cleared before the queue is taken, so a slip queued during the drain posts a fresh wake
    // instead of being left behind.
    g_WakePending = false;
    std::vector<SlipJob> jobs;
    for (const QueuedSlip& q : TakeQueuedSlips()) {
        SlipJob job;
        const bool online = q.kind == QueuedSlip::Order || q.kind == QueuedSlip::Trade || q.kind == QueuedSlip::TradeMod;
        // Switched off since the slip was posted: online slips are not printed.
        if (online && !g_bOnlinePrint.load())
            continue;
        // The tabular layout is fixed now, per slip, from the online or offline switch, not when
        // the job prints.
        job.tabular = (online ? g_bOnlinePrintTabular : g_bOfflinePrintTabular).load() != 0;
        switch (q.kind) {
        case QueuedSlip::Order:
            job.slip = COTPrintHandler::OrderSlipFromMessage(q.bytes.data(), q.bytes.size());
            break;
        case QueuedSlip::Trade:
            job.slip = COTPrintHandler::TradeSlipFromMessage(q.bytes.data(), q.bytes.size(), GetKovaPlusDB());
            job.trade = true;
            break;
        case QueuedSlip::TradeMod:
            job.slip = COTPrintHandler::TradeSlipFromModMessage(q.bytes.data(), q.bytes.size(), GetKovaPlusDB());
            job.trade = true;
            break;
        case QueuedSlip::BatchOrder:
        case QueuedSlip::BatchTrade: {
            // A batch slip whose byte count is not exactly one ldb_order_info is skipped.
            if (q.bytes.size() != sizeof(ldb_order_info))
                continue;
            ldb_order_info record;
            std::memcpy(&record, q.bytes.data(), sizeof record);
            job.trade = q.kind == QueuedSlip::BatchTrade;
            job.slip = job.trade ? COTPrintHandler::TradeSlipFromRecord(record)
                                 : COTPrintHandler::OrderSlipFromRecord(record);
            break;
        }
        }
        jobs.push_back(std::move(job));
    }
    if (jobs.empty())
        return;
    {
        // Jobs are converted before the lock is taken, so the spooler is blocked only for the
        // append.
        std::lock_guard lock(m_JobMutex);
        for (SlipJob& job : jobs)
            m_Jobs.push_back(std::move(job));
    }
    m_JobCv.notify_all();
}

void CPrintThrdHndlr::SpoolerLoop()
{
    COTPrintHandler* engine = GetPrintHandler();
    std::unique_lock lock(m_JobMutex);
    for (;;) {
        // A stop with jobs still queued keeps printing them; the loop ends only on stop with
        // m_Jobs empty.
        m_JobCv.wait(lock, [this] { return m_bStop || !m_Jobs.empty(); });
        if (m_Jobs.empty())
            return; // stopping with nothing left
        SlipJob job = std::move(m_Jobs.front());
        m_Jobs.pop_front();
        // m_bBusy covers the job taken out of m_Jobs but not yet printed, so WaitIdle does not
        // report idle while the printer works with the lock released.
        m_bBusy = true;
        lock.unlock();
        if (job.trade)
            job.tabular ? engine->PrintTradeSlipTabular(job.slip) : engine->PrintTradeSlipOneLine(job.slip);
        else
            job.tabular ? engine->PrintOrderSlipTabular(job.slip) : engine->PrintOrderSlipOneLine(job.slip);
        lock.lock();
        m_bBusy = false;
        // Wakes WaitIdle callers to check again after each job.
        m_JobCv.notify_all();
    }
}

bool CPrintThrdHndlr::WaitIdle(int timeoutMs)
{
    std::unique_lock lock(m_JobMutex);
    // False when the timeout passes with jobs still queued or one still printing.
    return m_JobCv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_Jobs.empty() && !m_bBusy; });
}
