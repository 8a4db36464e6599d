#include "orderentry/OrderEntryInstall.h"

#include "orderentry/COrderEntryDefault.h"
#include "shell/CKOVAMain.h"

void InstallOrderEntry()
{
    CKOVAMain::SetOrderEntryDefaultsDialog([] {
        COrderEntryDefault dialog;
        dialog.exec();
    });
}
