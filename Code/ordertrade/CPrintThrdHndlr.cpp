#include "ordertrade/CPrintThrdHndlr.h"

#include <deque>
#include <mutex>

namespace {

std::mutex g_SlipMutex;
std::deque<QueuedSlip> g_Slips;

int Queue(QueuedSlip::Kind kind, const u8* bytes, std::size_t size, int market)
{
    if (!g_bOnlinePrint.load() || !bytes)
        return 0;
    QueuedSlip slip;
    slip.kind = kind;
    slip.market = market;
    slip.bytes.assign(bytes, bytes + size);
    std::lock_guard lock(g_SlipMutex);
    g_Slips.push_back(std::move(slip));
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
    std::lock_guard lock(g_SlipMutex);
    std::vector<QueuedSlip> out(std::make_move_iterator(g_Slips.begin()), std::make_move_iterator(g_Slips.end()));
    g_Slips.clear();
    return out;
}

std::size_t CPrintThrdHndlr::QueuedSlipCount()
{
    std::lock_guard lock(g_SlipMutex);
    return g_Slips.size();
}
