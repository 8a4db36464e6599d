#include "shell/CConfig.h"

#include "session/CAppSession.h"
#include "settings/CAppRegistry.h"

int CConfig::LoadUserSettings(const QString& userId, u16 market)
{
    if (market > 1)
        return 0;
    m_strUserName = userId;
    CAppRegistry reg(gApp);
    return reg.ReadUserPreferences(gApp.m_Config[market].m_UserSettings, userId, static_cast<short>(market));
}

int CConfig::StoreUserSettings(const QString& userId, u16 market)
{
    if (market > 1)
        return 0;
    const QString user = userId.isEmpty() ? m_strUserName : userId;
    if (user.isEmpty())
        return 0;
    CAppRegistry reg(gApp);
    return reg.WriteUserPreferences(gApp.m_Config[market].m_UserSettings, user, static_cast<short>(market)) ? 1 : 0;
}
