/*
 * Makes the ticker views and commands reachable. It registers the two market tickers' factories
 * and the index window view, installs the ticker selection and multiple-index parts, and binds the
 * index graph command. It also fills orders started from a ticker from the first market watch.
 */
#include "tickers/TickerHooks.h"

#include "tickers/CCMTicker.h"
#include "tickers/CIndexGraph.h"
#include "tickers/CIndexWindow.h"
#include "tickers/CMultipleIndex.h"
#include "tickers/CTickerSelector.h"
#include "tickers/CTickerThrdHndlr.h"
#include "tickers/CZORATicker.h"
#include "core/CommandIds.h"
#include "core/ORDER_INIT_DATA.h"
#include "shell/CAppCommands.h"
#include "shell/CAppFactory.h"
#include "shell/UtilityUi.h"

bool FillTickerOrderRecord(ORDER_INIT_DATA* record, i16 source)
{
    // A null record skips the lookup, so nothing is written and false is returned.
    CMDIChildView* watch = record ? ShellUtility().GetFirstMarketWatch() : nullptr;
    if (!watch)
        return false;
    watch->GetOrderRecord(record);
    // The source is set after the watch fills the record, so it overrides whatever source the
    // watch wrote.
    record->nSource = source;
    return true;
}

void InstallTickers()
{
    RegisterViewClass(CCMTicker::kWindowType, "CCMTicker", [] { return static_cast<CMDIChildView*>(new CCMTicker); });
    RegisterViewClass(CZORATicker::kWindowType, "CZORATicker", [] { return static_cast<CMDIChildView*>(new CZORATicker); });
    RegisterIndexWindowView();
    InstallTickerSelection();
    InstallMultipleIndex();
    CAppCommands::SetCommandHandler(CommandId::IndexGraph, [] { CIndexGraph::Open(); });
}
