#pragma once
// The default initial passwords of both markets. The host hands every new user the market's
// default password and requires a new one at the first sign-on; the value is a setting so that
// the firm can follow the exchange when it changes, with the exchange's value as default.
#include "settings/KzSettingNames.h"

#include <QString>

namespace kz::logon {

// Value names in "Application Settings".
inline constexpr const char* kDefaultPasswordCMName = kz::reg::kDefaultPasswordCM;
inline constexpr const char* kDefaultPasswordZORAName = kz::reg::kDefaultPasswordZORA;

// The built-in values.
inline constexpr const char* kBuiltInDefaultPasswordCM = "QWPRZD";
inline constexpr const char* kBuiltInDefaultPasswordZORA = "Bimo@TR4";

// The default initial password of `market` (0 capital market, 1 lending market): the setting,
// or the built-in value when the setting is missing or empty; at most 8 characters. Empty for
// any other market.
QString DefaultInitialPassword(int market);

// True only when `typed` equals the market's default initial password (a prefix of it does not
// count: a user who typed "Q" has not typed the default).
bool IsDefaultInitialPassword(int market, const QString& typed);

} // namespace kz::logon
