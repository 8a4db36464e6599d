#pragma once
// The shell installs itself into the layers below it: the string table, and what the local
// database needs of the program (application log, message boxes, the session's client data and
// the hidden short-description list). Called once by the program, and by tests that need it.
#include "platform/KzTypes.h"

#include <functional>

void InstallShellHooks();

// The themes sit beside the shell and link it, so the shell reaches them through these slots,
// which the theme library installs at start-up. An empty slot does nothing.
struct ThemeLifecycleHooks {
    // After logon: the logging-on user's leftover temporary themes go (false: one could not).
    std::function<bool()> deleteTemporaryThemes;
    // After logon: the user's default theme (or the standard one) is applied and made current.
    std::function<void()> applyDefaultTheme;
    // At the log-off of `market`, with the save reason that the log-off decided (1-6).
    std::function<void(short reason, u16 market)> saveCurrentTheme;
};
void SetThemeLifecycleHooks(ThemeLifecycleHooks hooks);
const ThemeLifecycleHooks& GetThemeLifecycleHooks();
