/*
 * Splits the stored online-print setting at '|' into two shared atomic flags, both 1 until loaded.
 */
#include "ordertrade/COTOnlinePrint.h"

#include "settings/CAppRegistry.h"
#include "settings/KzSettingNames.h"

#include <QStringList>

std::atomic<i32> g_bOnlinePrint{1};
std::atomic<i32> g_nOnlineSlipFormat{1};

void COTOnlinePrint::LoadOnlinePrintSetting()
{
    QString value;
    CAppRegistry registry;
    if (!registry.ReadSettingValue(QString::fromLatin1(kz::reg::kOnlinePrint), value, 1) || value.isEmpty())
        value = QString::fromLatin1(kz::reg::kDefaultOnlinePrint);
    const QStringList parts = value.split(QLatin1Char('|'));
    g_bOnlinePrint = parts.value(0).trimmed() == QLatin1String("1") ? 1 : 0;
    // Only an exact "1" enables printing, while the format stays 1 unless the second part is
    // exactly "0"; "1" alone gives 1|1.
    g_nOnlineSlipFormat = parts.value(1).trimmed() == QLatin1String("0") ? 0 : 1;
}
