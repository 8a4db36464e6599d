#include "reports/ReportsInstall.h"

#include "core/CommandIds.h"
#include "platform/KzMessageBoxUi.h"
#include "reports/CReportReprintDialog.h"
#include "reports/CReportWnd.h"
#include "shell/CAppCommands.h"

void InstallReports()
{
    RegisterReportWindowView();
    // Ctrl+R: the dialog has no parent; the frame owns it while it runs.
    CAppCommands::SetCommandHandler(CommandId::ReportReprint, [] {
        CReportReprintDialog dialog;
        kz::ExecDialog(&dialog, QStringLiteral("Report Reprint Selector"));
    });
}
