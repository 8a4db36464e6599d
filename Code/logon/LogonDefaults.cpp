/*
 * Reads each market's default initial password from the application settings, falling back to the
 * built-in value; the check reuses the same lookup, so both agree.
 */
#include "logon/LogonDefaults.h"

#include "settings/KzSettingNames.h"
#include "settings/KzSettings.h"

namespace kz::logon {

QString DefaultInitialPassword(int market)
{
    if (market != 0 && market != 1)
        return {};
    const char* name = market == 0 ? kDefaultPasswordCMName : kDefaultPasswordZORAName;
    bool found = false;
    QString v = kz::Settings::readValue(QString::fromLatin1(kz::reg::kAppSettingsKey), QString::fromLatin1(name), &found);
    if (!found || v.isEmpty())
        v = QString::fromLatin1(market == 0 ? kBuiltInDefaultPasswordCM : kBuiltInDefaultPasswordZORA);
    return v.left(8);
}

bool IsDefaultInitialPassword(int market, const QString& typed)
{
    const QString def = DefaultInitialPassword(market);
    // The emptiness test stops empty typed text from matching for an unknown market, where the
    // default is empty too.
    return !def.isEmpty() && typed == def;
}

} // namespace kz::logon
