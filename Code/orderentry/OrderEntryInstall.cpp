#include "orderentry/OrderEntryInstall.h"

#include "orderentry/COrderEntryDefault.h"
#include "orderentry/COrderWindow.h"
#include "orderentry/OrderWindowCommands.h"
#include "shell/CKOVAMain.h"

void InstallOrderEntry()
{
    CKOVAMain::SetOrderEntryDefaultsDialog([] {
        COrderEntryDefault dialog;
        dialog.exec();
    });
    RegisterOrderWindowView();
    InstallOrderWindowCommands();
}
