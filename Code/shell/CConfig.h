#pragma once
// The configuration helper of one market: the market's connection profile record, its alternate
// record for report connections and the user's display settings, moved between those records
// and the settings store. The records themselves live in the session (m_Config[market]), so
// every reader sees the same bytes; the helper adds the names last loaded.
#include "platform/KzTypes.h"
#include "settings/AppSettingsFields.h"

#include <QString>

class CConfig {
public:
    explicit CConfig(int market);
    virtual ~CConfig() = default;

    // The session's helper of a market (0 CM, 1 ZORA; anything else gives the CM helper).
    static CConfig& Profile(int market);

    // Reads the named profile of "Application Settings" into the record; on success the
    // alternate record takes its transport fields and the name is kept. A name without a key
    // reads as empty fields.
    int LoadConnectionSettings(const QString& name);
    // Writes the record under `name` (empty: the name last loaded); the profile also becomes
    // its market's default and its market the default market.
    int StoreConnectionSettings(const QString& name);
    void CopyToAltRecord();

    // Reads the preferences of user `userId` of `market` into the user settings and the
    // session's market watch font; 0 (and nothing changed) when the market is not 0 or 1, or
    // the key or a flag is missing (the font then falls back to the default).
    int LoadUserSettings(const QString& userId, u16 market);
    // Writes them for `userId` (empty: the user last loaded); 1 on success.
    int StoreUserSettings(const QString& userId, u16 market);

    int Market() const { return m_nMarket; }
    CONNECTION_SETTINGS& Record();
    CONNECTION_SETTINGS& AltRecord();
    USER_SETTINGS& UserSettings();
    const QString& UserName() const { return m_strUser; }

    QString m_strName;   // the profile last loaded or edited
    QString m_strUser;   // the user whose settings were last loaded or edited

private:
    int m_nMarket;
};
