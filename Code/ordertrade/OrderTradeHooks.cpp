#include "ordertrade/OrderTradeHooks.h"

#include "ordertrade/COTHostHelperZORA.h"
#include "printing/COTOnlinePrint.h"
#include "printing/CPrintThrdHndlr.h"
#include "hostmsg/COTHostHelper.h"
#include "hostmsg/CMessageSession.h"

void InstallOrderTradeHooks()
{
    // The helper exists before any thread that replies to orders or sends them starts.
    GetHostHelperZORA();
    OrderTradeHooks hooks;
    // Only the lending market's message class hands order and trade replies to a helper.
    hooks.hostHelper = [](int) { return GetHostHelperZORA(); };
    hooks.beginOrderReply = [] { g_bOrderAttrText = 0; };
    hooks.postOrderSlip = &CPrintThrdHndlr::PostOrderSlip;
    hooks.postTradeSlip = &CPrintThrdHndlr::PostTradeSlip;
    hooks.postTradeModSlip = &CPrintThrdHndlr::PostTradeModSlip;
    SetOrderTradeHooks(hooks);
    msgsession::SetOrderProcessingHooks({[] { g_bCsvExtraLines = 1; }, [] { g_bOnlinePrint = 0; },
                                         [] { COTOnlinePrint::LoadOnlinePrintSetting(); }});
}
