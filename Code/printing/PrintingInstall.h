#pragma once
// Printing installs itself into the shell: the print thread's window (worker 3, type 1001), the
// hidden print view made at start-up, the frame's Print command and the Online Print, Offline
// Print commands. Called once by the program.
void InstallPrinting();
