#pragma once
// Logon and user administration install themselves into the shell: the logon window with both
// markets' conversations, the frame's way to open it, the sign-off bar behind the frame's close
// and idle lock, the dialogs behind their commands, and the sign-on key texts from the
// settings. Called once by the program, and by tests that need it.
void InstallLogonHooks();
