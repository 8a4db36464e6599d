#include "config/ConfigInstall.h"

#include "config/CColorConfig.h"
#include "config/CCustomizeToolbarDialog.h"
#include "config/CSysConfiguration.h"
#include "shell/CKOVAMain.h"
#include "shell/CKOVAPLUSApp.h"

void InstallConfiguration()
{
    CKOVAPLUSApp::SetConfigurationRunner(&RunSystemConfiguration);
    CKOVAMain::SetToolbarCustomizer(&CCustomizeToolbarDialog::RunForMainFrame);
    CSysConfiguration::SetColorPageFactory([](CSysConfiguration* sheet) -> CConfigPage* { return new CColorConfig(sheet); });
}

int RunSystemConfiguration(QWidget* parent) { return CSysConfiguration::Run(parent); }
