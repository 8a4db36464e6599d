/*
 * Reads and writes a market's idle-lock periods and its use-host-period choice as text settings,
 * opening a fresh CAppRegistry for each call and converting between decimal text and 16-bit
 * periods. ApplyHostIdlePeriod puts the host's period into the session and the settings, then
 * replaces it with the user's own when the user chose not to use the host's.
 */
#include "logon/IdleLockSettings.h"

#include "session/CAppSession.h"
#include "settings/CAppRegistry.h"

#include <QString>

#include <cstdlib>

long IdleLockSettings::ReadNumber(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    return std::strtol(bytes.constData(), nullptr, 10);
}

namespace {

i16 To16Bits(long value)
{
    // Keeps the low 16 bits, so 70000 becomes 4464 and 65535 becomes -1; callers that want an
    // unsigned period cast it back.
    return static_cast<i16>(static_cast<u16>(static_cast<unsigned long>(value) & 0xFFFFu));
}

QString ReadValue(int market, const char* name)
{
    QString value;
    // Markets other than 0 and 1 read as empty, so their periods are 0 and GetUseSystemTimeOut
    // gives 1.
    if (!IdleLockSettings::IsMarket(market))
        return value;
    CAppRegistry registry(gApp);
    registry.ReadSettingValue(QString::fromLatin1(name), value, static_cast<short>(market));
    return value;
}

int WriteValue(int market, const char* name, const QString& value)
{
    if (!IdleLockSettings::IsMarket(market))
        return 0;
    CAppRegistry registry(gApp);
    return registry.WriteSettingValue(QString::fromLatin1(name), value, static_cast<short>(market));
}

} // namespace

// --- Settings ------------------------------------------------------------------------------------

i16 IdleLockSettings::GetSystemTimeOutPeriod(int market)
{
    const QString text = ReadValue(market, kSystemPeriodName);
    return text.isEmpty() ? i16(0) : To16Bits(ReadNumber(text));
}

i16 IdleLockSettings::GetUserTimeOutPeriod(int market)
{
    const QString text = ReadValue(market, kUserPeriodName);
    return text.isEmpty() ? GetSystemTimeOutPeriod(market) : To16Bits(ReadNumber(text));
}

int IdleLockSettings::GetUseSystemTimeOut(int market)
{
    return ReadValue(market, kUseSystemName) == QLatin1String("No") ? 0 : 1;
}

int IdleLockSettings::SetSystemTimeOutPeriod(int market, i16 period)
{
    return WriteValue(market, kSystemPeriodName, QString::number(int(period)));
}

int IdleLockSettings::SetUseSystemTimeOut(int market, int flag)
{
    return WriteValue(market, kUseSystemName, flag ? QStringLiteral("Yes") : QStringLiteral("No"));
}

int IdleLockSettings::SetUserTimeOutPeriod(int market, i16 period)
{
    return WriteValue(market, kUserPeriodName, QString::number(int(period)));
}

void IdleLockSettings::ApplyHostIdlePeriod(int market, u16 hostPeriodSeconds)
{
    if (!IdleLockSettings::IsMarket(market))
        return;
    CMarketSession& session = gApp.m_MarketSession[market];
    session.m_nAutoLockPeriod = hostPeriodSeconds;
    // Written before the user period is read, so a user with no period of their own gets this host
    // period back; 40000 is stored as -25536 and casts back to 40000.
    SetSystemTimeOutPeriod(market, static_cast<i16>(hostPeriodSeconds));
    if (!GetUseSystemTimeOut(market))
        session.m_nAutoLockPeriod = static_cast<u16>(GetUserTimeOutPeriod(market));
}

