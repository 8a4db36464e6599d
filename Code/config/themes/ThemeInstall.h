#pragma once
// Puts the theme lifecycle into the shell's slots (logon completion, log-off save). Called once
// by the program, and by tests that run the shell's paths with themes.
void InstallThemes();
