/*
 * Defines the three print switches; each starts at 0.
 */
#include "printing/PrintSwitches.h"

std::atomic<i32> g_bOnlinePrint{0};
std::atomic<i32> g_bOnlinePrintTabular{0};
std::atomic<i32> g_bOfflinePrintTabular{0};
