/*
 * Registers one handler per limits command with the application shell. Each handler parents its
 * window to the active window, or else to the main frame. The modal ones first return when their
 * single-instance slot already holds a window.
 */
#include "limits/LimitsInstall.h"

#include "core/CommandIds.h"
#include "limits/CClientMasterUpdt.h"
#include "limits/CDebarredCliList.h"
#include "limits/CLimitsSheet.h"
#include "limits/CNetPositionSheet.h"
#include "limits/CSUOQLDialog.h"
#include "limits/CUsrBrLimitsSheet.h"
#include "platform/KzMessageBoxUi.h"
#include "session/CAppSession.h"
#include "shell/CAppCommands.h"

#include <QApplication>

namespace {

// When no window is active and the main frame is not a QWidget, the dynamic_cast yields null and
// the dialog gets no parent.
QWidget* DialogParent()
{
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return dynamic_cast<QWidget*>(gApp.m_pMainFrame);
}

} // namespace

void InstallLimitsHooks()
{
    CAppCommands::SetCommandHandler(CommandId::OrderLimits, [] {
        // The order limits sheet is modal: a second one cannot start while it runs.
        if (gApp.GetSingleInstance(SingleInstanceSlot::LimitsSheet).pWnd)
            return;
        CLimitsSheet sheet(DialogParent());
        kz::ExecDialog(&sheet, QStringLiteral("Order Limits"));
    });
    // No slot check is needed here: Open raises the sheet that exists rather than building
    // another.
    CAppCommands::SetCommandHandler(CommandId::UserBranchLimits, [] { CUsrBrLimitsSheet::Open(DialogParent()); });
    CAppCommands::SetCommandHandler(CommandId::SUOQL, [] {
        if (gApp.GetSingleInstance(SingleInstanceSlot::SUOQLDialog).pWnd)
            return;
        CSUOQLDialog dialog(DialogParent());
        kz::ExecDialog(&dialog, QStringLiteral("SUOQL"));
    });
    CAppCommands::SetCommandHandler(CommandId::NetPosition, [] { CNetPosSheet::Open(DialogParent()); });
    // The client master and debarred list commands check no single-instance slot, so each call
    // builds and runs its own modal dialog.
    CAppCommands::SetCommandHandler(CommandId::ClientMaster, [] {
        CClientMasterUpdt dialog(DialogParent());
        kz::ExecDialog(&dialog, QStringLiteral("Client Master"));
    });
    CAppCommands::SetCommandHandler(CommandId::DebarredClientMaster, [] {
        CDebarredCliList dialog(DialogParent());
        kz::ExecDialog(&dialog, QStringLiteral("Debarred Client Master"));
    });
}
