/*
 * Moves one market's connection and user records between the session's per-market configuration
 * and the settings store through CAppRegistry. Profile builds one shared helper per market; any
 * market value other than 1 selects index 0. Loads replace a session record only after the read
 * succeeds, so a failed read leaves it untouched.
 */
#include "shell/CConfig.h"

#include "session/CAppSession.h"
#include "settings/CAppRegistry.h"

#include <cstring>

CConfig::CConfig(int market) : m_nMarket(market == 1 ? 1 : 0) {}

CConfig& CConfig::Profile(int market)
{
    // Function-local statics, built on the first call and then shared by every caller.
    static CConfig profiles[2] = {CConfig(0), CConfig(1)};
    return profiles[market == 1 ? 1 : 0];
}

CONNECTION_SETTINGS& CConfig::Record() { return gApp.m_Config[m_nMarket].m_ConnectionSettings; }
CONNECTION_SETTINGS& CConfig::AltRecord() { return gApp.m_Config[m_nMarket].m_ReportSettings; }
USER_SETTINGS& CConfig::UserSettings() { return gApp.m_Config[m_nMarket].m_UserSettings; }

int CConfig::LoadConnectionSettings(const QString& name)
{
    CAppRegistry reg(gApp);
    CONNECTION_SETTINGS read{};
    // The two interactive X.25 fields have no stored value: they keep what the record holds.
    std::memcpy(read.InteractiveX25Address, Record().InteractiveX25Address, sizeof read.InteractiveX25Address);
    std::memcpy(read.InteractiveX25CallData, Record().InteractiveX25CallData, sizeof read.InteractiveX25CallData);
    if (!reg.ReadConnectionSettings(read, name))
        return 0;
    // A failed read returned above, so the record, the alternate record and the name change
    // together or not at all.
    Record() = read;
    CopyToAltRecord();
    m_strName = name;
    return 1;
}

int CConfig::StoreConnectionSettings(const QString& name)
{
    const QString profile = name.isEmpty() ? m_strName : name;
    // An empty name with no profile loaded yet stores nothing and returns 0.
    if (profile.isEmpty())
        return 0;
    CAppRegistry reg(gApp);
    return reg.WriteConnectionSettings(Record(), profile) ? 1 : 0;
}

void CConfig::CopyToAltRecord()
{
    CONNECTION_SETTINGS& r = Record();
    CONNECTION_SETTINGS& alt = AltRecord();
    std::memcpy(alt.LocalAddress, r.LocalAddress, sizeof alt.LocalAddress);
    std::memcpy(alt.EiconServerName, r.EiconServerName, sizeof alt.EiconServerName);
    std::memcpy(alt.InteractiveX25Address, r.InteractiveX25Address, sizeof alt.InteractiveX25Address);
    // The report call is the trading call's name with its last part replaced by "rpt".
    QString call = RecordField(r.InteractiveX25CallData);
    const int underscore = call.lastIndexOf(QLatin1Char('_'));
    // For example, "abc_trd" has its underscore at 3, so left(4) gives "abc_" and the result is
    // "abc_rpt"; a call with no underscore becomes just "rpt".
    call = underscore < 0 ? QStringLiteral("rpt") : call.left(underscore + 1) + QStringLiteral("rpt");
    SetRecordField(alt.InteractiveX25CallData, call);
}

int CConfig::LoadUserSettings(const QString& userId, u16 market)
{
    if (market > 1)
        return 0;
    CAppRegistry reg(gApp);
    // Starts from the current settings, so fields the read leaves alone keep their values.
    USER_SETTINGS read = UserSettings();
    if (!reg.ReadUserPreferences(read, userId, static_cast<short>(market)))
        return 0;
    UserSettings() = read;
    m_strUser = userId;
    return 1;
}

int CConfig::StoreUserSettings(const QString& userId, u16 market)
{
    if (market > 1)
        return 0;
    const QString user = userId.isEmpty() ? m_strUser : userId;
    if (user.isEmpty())
        return 0;
    CAppRegistry reg(gApp);
    return reg.WriteUserPreferences(UserSettings(), user, static_cast<short>(market)) ? 1 : 0;
}
