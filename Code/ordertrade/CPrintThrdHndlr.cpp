/*
 * Holds copies of order, trade and trade-change slip bytes in one process-wide deque, guarded by
 * one mutex, until the print thread takes them all at once. Each Post method passes its fixed slip
 * size to Queue. Queue copies the bytes only while online printing is on, and drops the oldest
 * slip once the queue is full. TakeQueuedSlips moves the whole queue out and resets the drop
 * count. Log lines are written after the mutex is released.
 */
#include "ordertrade/CPrintThrdHndlr.h"

#include "platform/KzAppLog.h"

#include <deque>
#include <mutex>

namespace {

std::mutex g_SlipMutex;
std::deque<QueuedSlip> g_Slips;
std::size_t g_DroppedSlips = 0; // guarded by g_SlipMutex

int Queue(QueuedSlip::Kind kind, const u8* bytes, std::size_t size, int market)
{
    // A null pointer, or online printing switched off, returns 0 and queues nothing.
    if (!g_bOnlinePrint.load() || !bytes)
        return 0;
    QueuedSlip slip;
    slip.kind = kind;
    slip.market = market;
    // Reads exactly `size` bytes from the caller before taking the lock, so the caller's buffer
    // must hold the whole slip.
    slip.bytes.assign(bytes, bytes + size);
    bool firstDropped = false;
    {
        std::lock_guard lock(g_SlipMutex);
        // Nothing may take the slips for the whole session: the queue keeps the newest only.
        if (g_Slips.size() >= CPrintThrdHndlr::kMaxQueuedSlips) {
            g_Slips.pop_front();
            // True only for the first drop since the last take. With 2000 queued, the 2001st post
            // logs and the 2002nd does not.
            firstDropped = g_DroppedSlips++ == 0;
        }
        g_Slips.push_back(std::move(slip));
    }
    // Logged after the lock is released, so the log writer never runs while g_SlipMutex is held.
    if (firstDropped)
        kz::WriteAppLog(QStringLiteral("%1 confirmation slips wait for printing: the oldest are dropped")
                            .arg(CPrintThrdHndlr::kMaxQueuedSlips));
    return 1;
}

} // namespace

int CPrintThrdHndlr::PostOrderSlip(const u8* message212, int market)
{
    return Queue(QueuedSlip::Order, message212, kOrderSlipSize, market);
}

int CPrintThrdHndlr::PostTradeSlip(const u8* message152, int market)
{
    return Queue(QueuedSlip::Trade, message152, kTradeSlipSize, market);
}

int CPrintThrdHndlr::PostTradeModSlip(const u8* message130, int market)
{
    return Queue(QueuedSlip::TradeMod, message130, kTradeModSlipSize, market);
}

std::vector<QueuedSlip> CPrintThrdHndlr::TakeQueuedSlips()
{
    std::size_t dropped = 0;
    std::vector<QueuedSlip> out;
    {
        std::lock_guard lock(g_SlipMutex);
        // The byte vectors are moved out, not copied; the clear then leaves the deque empty.
        out.assign(std::make_move_iterator(g_Slips.begin()), std::make_move_iterator(g_Slips.end()));
        g_Slips.clear();
        // The drop count is read and reset under the same lock as the slips, so each lost slip is
        // reported with exactly one take.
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
