/*
 * Makes CCustomizeToolbarDialog::RunForMainFrame the handler of the ToolbarCustomize command in
 * the frame's command table.
 */
#include "config/ConfigInstall.h"

#include "config/CCustomizeToolbarDialog.h"
#include "core/CommandIds.h"
#include "shell/CAppCommands.h"

void InstallConfiguration()
{
    CAppCommands::SetCommandHandler(CommandId::ToolbarCustomize, &CCustomizeToolbarDialog::RunForMainFrame);
}
