#include "marketwatch/MarketWatchInstall.h"

#include "marketwatch/CMarketWatch.h"
#include "marketwatch/CMktWatchThrdHndlr.h"
#include "platform/KzWindow.h"
#include "platform/KzWindowMessages.h"

void InstallMarketWatch()
{
    RegisterMarketWatchView();
    // A registration or an update whose receiver is gone is freed by the platform.
    kz::RegisterBlockMessage(WM_MW_TOKEN_CHANGE);
    kz::RegisterBlockMessage(WM_MW_UPDATE);
}
