#pragma once
// The idle period after which the terminal locks itself, per market: the host's period (sent
// at logon) or the user's own. Periods are seconds wherever they are stored; 0 means no idle
// lock. The dialog that edits them is CTempLogOffTimeout.
#include "platform/KzTypes.h"
#include "settings/KzSettingNames.h"

class QString;

class IdleLockSettings {
public:
    // Value names of the user's settings of a market.
    static constexpr const char* kSystemPeriodName = kz::reg::kSystemTimeOutPeriod;
    static constexpr const char* kUserPeriodName = kz::reg::kUserTimeOutPeriod;
    static constexpr const char* kUseSystemName = kz::reg::kUseSystemTimeOut;

    // --- Settings (each opens and closes its own access) -----------------------------------------
    // The host's period in seconds; 0 when missing or empty.
    static i16 GetSystemTimeOutPeriod(int market);
    // The user's period in seconds; the host's when missing or empty.
    static i16 GetUserTimeOutPeriod(int market);
    // 0 only when the value reads exactly "No"; 1 otherwise, also when it is missing.
    static int GetUseSystemTimeOut(int market);
    static int SetSystemTimeOutPeriod(int market, i16 period);
    static int SetUseSystemTimeOut(int market, int flag);
    static int SetUserTimeOutPeriod(int market, i16 period);

    // What a logon does when the host's system information brings its idle period: stores it in
    // the market's session record and in "SystemTimeOutPeriod", and puts the user's own period
    // in its place when the user chose not to use the host's.
    static void ApplyHostIdlePeriod(int market, u16 hostPeriodSeconds);


    static bool IsMarket(int market) { return market == 0 || market == 1; }
    // A decimal text as the C library reads it: leading blanks and sign, then digits; anything
    // else ends the number. Out-of-range values saturate instead of overflowing.
    static long ReadNumber(const QString& text);
};
