#pragma once
// The user's view preferences of one market (Menu, Toolbar and the report print flags, with the
// session's font) as the configuration subsystem keeps them: the least that logon completion
// needs, over the settings class.
#include "platform/KzTypes.h"

#include <QString>

class CConfig {
public:
    explicit CConfig(int market) : m_nMarket(market) {}
    virtual ~CConfig() = default;

    // Reads the preferences of user `userId` into the market's USER_SETTINGS and the session's
    // font; 0 when the market is not 0 or 1 or the preferences cannot be read.
    int LoadUserSettings(const QString& userId, u16 market);
    // Writes them for `userId` (empty: the user last loaded); 1 on success.
    int StoreUserSettings(const QString& userId, u16 market);
    const QString& UserName() const { return m_strUserName; }

private:
    int m_nMarket;
    QString m_strUserName;
};
