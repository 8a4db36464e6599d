#pragma once
// The shell installs itself into the layers below it: the string table, and what the local
// database needs of the program (application log, message boxes, the session's client data and
// the hidden short-description list). Called once by the program, and by tests that need it.
void InstallShellHooks();
