/*
 * Registers the shell's printing commands. The frame's Print command is handed to the hidden print
 * view's own print command. Online Print and Offline Print open their dialogs, parented to that
 * view's parent widget.
 */
#include "printing/PrintingInstall.h"

#include "printing/COTOfflinePrint.h"
#include "printing/COTOnlinePrint.h"
#include "printing/CPrintView.h"
#include "core/CommandIds.h"
#include "session/CAppSession.h"
#include "shell/CAppCommands.h"
#include "shell/CKOVAPLUSApp.h"

namespace {

QWidget* MainWindow()
{
    return gApp.g_pPrintView ? gApp.g_pPrintView->parentWidget() : nullptr;
}

} // namespace

void InstallPrinting()
{
    CAppCommands::SetCommandHandler(ID_FILE_PRINT, [] {
        auto* view = qobject_cast<CPrintView*>(gApp.g_pPrintView);
        // Nothing happens when there is no print view or a job is already printing.
        if (!view || view->IsPrinting())
            return;
        // The frame prints every line of the list as a body line.
        view->m_bHeaderLines = 0;
        view->OnCmdMsg(CPrintView::ID_FILE_PRINT);
    });
    CAppCommands::SetCommandHandler(CommandId::OnlinePrint, [] { COTOnlinePrint::ShowOnlinePrintDialog(MainWindow()); });
    CAppCommands::SetCommandHandler(CommandId::OfflinePrint, [] { COTOfflinePrint::ShowOfflinePrintDialog(MainWindow()); });
}
