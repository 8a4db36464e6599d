/*
 * Copies the registry's default theme for the first logged-on market into the session. A missing
 * or empty theme leaves the current one in place.
 */
#include "shell/CTheme.h"

#include "session/CAppSession.h"
#include "settings/CAppRegistry.h"

void CTheme::DeleteTemporaryThemes() {}

void CTheme::ApplyDefaultTheme()
{
    QString theme;
    CAppRegistry reg(gApp);
    if (reg.GetDefaultTheme(theme, static_cast<short>(gApp.m_nFirstLogonMarket)) && !theme.isEmpty())
        gApp.m_strCurrentTheme = theme;
}
