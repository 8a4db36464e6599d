#pragma once
// The hand-over of confirmation slips to the print thread. Until the print thread's window
// exists, slips wait in a process-wide queue in arrival order; the print thread takes them from
// there when it starts. The queue keeps the newest kMaxQueuedSlips: beyond, the oldest goes
// (logged once when that starts, and with the number lost when the slips are taken).
#include "ordertrade/COTOnlinePrint.h"
#include "platform/KzTypes.h"

#include <atomic>
#include <cstddef>
#include <vector>

struct QueuedSlip {
    enum Kind { Order, Trade, TradeMod };
    Kind kind = Order;
    int market = 1;
    std::vector<u8> bytes;
};

class CPrintThrdHndlr {
public:
    static constexpr std::size_t kOrderSlipSize = 212;
    static constexpr std::size_t kTradeSlipSize = 152;
    static constexpr std::size_t kTradeModSlipSize = 130;
    static constexpr std::size_t kMaxQueuedSlips = 2000;

    // Each queues its own copy of the slip's bytes unless online printing is off; 1 when queued,
    // 0 when not. The caller keeps and frees its own copy.
    static int PostOrderSlip(const u8* message212, int market);
    static int PostTradeSlip(const u8* message152, int market);
    static int PostTradeModSlip(const u8* message130, int market);

    // Takes every queued slip, oldest first (the print thread; tests).
    static std::vector<QueuedSlip> TakeQueuedSlips();
    static std::size_t QueuedSlipCount();
};
