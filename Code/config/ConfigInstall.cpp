#include "config/ConfigInstall.h"

#include "config/CCustomizeToolbarDialog.h"
#include "config/CSysConfiguration.h"
#include "shell/CKOVAMain.h"
#include "shell/CKOVAPLUSApp.h"

void InstallConfiguration()
{
    CKOVAPLUSApp::SetConfigurationRunner(&RunSystemConfiguration);
    CKOVAMain::SetToolbarCustomizer(&CCustomizeToolbarDialog::RunForMainFrame);
}

int RunSystemConfiguration(QWidget* parent) { return CSysConfiguration::Run(parent); }
