#include "orderentry/OrderEntryInstall.h"

#include "orderentry/COrderEntryDefault.h"
#include "orderentry/COfflnOrd.h"
#include "orderentry/COptionsCalcSheet.h"
#include "core/CommandIds.h"
#include "session/CAppSession.h"
#include "shell/CAppCommands.h"
#include "orderentry/COrderWindow.h"
#include "orderentry/OrderWindowCommands.h"

void InstallOrderEntry()
{
    // Ctrl+E, and "Yes" to the logon's self-trade question.
    CAppCommands::SetCommandHandler(CommandId::OrderEntryDefault, [] {
        COrderEntryDefault dialog;
        dialog.exec();
    });
    // The options calculator has no command of its own: it answers the frame's calculator key.
    CAppCommands::SetCommandHandler(CommandId::ArbitrageCalculator,
                                    [] { COptionsCalcSheet::Open(dynamic_cast<QWidget*>(gApp.m_pMainFrame)); });
    // Shift+F9: the offline order sheet, with its window in worker thread 2.
    COfflnOrd::Install();
    RegisterOrderWindowView();
    InstallOrderWindowCommands();
}
