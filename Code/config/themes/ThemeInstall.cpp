/*
 * Registers three lambdas with the shell as its theme lifecycle hooks. Each lambda builds a
 * temporary CTheme on every call.
 */
#include "config/themes/ThemeInstall.h"

#include "config/themes/CTheme.h"
#include "shell/ShellHooks.h"

void InstallThemes()
{
    ThemeLifecycleHooks hooks;
    hooks.deleteTemporaryThemes = [] { return CTheme().DeleteTemporaryThemes() != FALSE; };
    hooks.applyDefaultTheme = [] { CTheme().ApplyDefaultTheme(); };
    hooks.saveCurrentTheme = [](short reason, u16 market) { CTheme().SaveCurrentTheme(reason, market); };
    SetThemeLifecycleHooks(std::move(hooks));
}
