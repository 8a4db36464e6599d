#include "config/ConfigInstall.h"

#include "config/CSysConfiguration.h"
#include "shell/CKOVAPLUSApp.h"

void InstallConfiguration() { CKOVAPLUSApp::SetConfigurationRunner(&RunSystemConfiguration); }

int RunSystemConfiguration(QWidget* parent) { return CSysConfiguration::Run(parent); }
