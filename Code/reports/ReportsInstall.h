#pragma once
// Wires the reports into the terminal: the report window's view class (type 42) and the
// "Report Reprint" command (Ctrl+R).
void InstallReports();
