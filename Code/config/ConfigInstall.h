#pragma once
class QWidget;

// Makes the "System Configuration" sheet the one the application, the logon form and the
// frame's commands run.
void InstallConfiguration();

// Runs the sheet over `parent`: IDOK or IDCANCEL.
int RunSystemConfiguration(QWidget* parent);
