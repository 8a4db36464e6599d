#include "config/ConfigInstall.h"

#include "config/CColorConfig.h"
#include "config/CCustomizeToolbarDialog.h"
#include "config/CSysConfiguration.h"
#include "core/CommandIds.h"
#include "shell/CAppCommands.h"
#include "shell/CKOVAPLUSApp.h"

void InstallConfiguration()
{
    CKOVAPLUSApp::SetConfigurationRunner(&RunSystemConfiguration);
    CAppCommands::SetCommandHandler(CommandId::ToolbarCustomize, &CCustomizeToolbarDialog::RunForMainFrame);
    CSysConfiguration::SetColorPageFactory([](CSysConfiguration* sheet) -> CConfigPage* { return new CColorConfig(sheet); });
}

int RunSystemConfiguration(QWidget* parent) { return CSysConfiguration::Run(parent); }
