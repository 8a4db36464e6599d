#pragma once
// The switches of confirmation slips. The settings dialogs and the message thread write them and
// the print thread reads them, so they are atomics.
#include "platform/KzTypes.h"

#include <atomic>

// 1: print online slips as confirmations arrive (cleared while a message-area download runs).
extern std::atomic<i32> g_bOnlinePrint;
// Slip format of online slips (from host messages) and of batch slips (from stored records):
// 0 one line, 1 tabular.
extern std::atomic<i32> g_bOnlinePrintTabular;
extern std::atomic<i32> g_bOfflinePrintTabular;
