#pragma once
// The online-print switch and the flags it sets; the slip hand-over reads them.
#include "platform/KzTypes.h"

#include <atomic>

// The online-print flags: print slips as replies arrive (cleared while a message-area download
// runs), and the slip format choice.
extern std::atomic<i32> g_bOnlinePrint;
extern std::atomic<i32> g_nOnlineSlipFormat;

class COTOnlinePrint {
public:
    // Reads the user setting "Online Print" ("<on-arrival>|<format>", each "0" or "1") of the
    // lending market into the online-print flags; a missing value counts as "1|1".
    static void LoadOnlinePrintSetting();
};
