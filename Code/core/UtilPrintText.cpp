/*
 * Builds two names from session and time data: a colour-scheme value name from the current
 * CoreSessionView user and market, and a spread name from two host expiry times. Both overwrite
 * the caller's string.
 */
#include "core/UtilPrintText.h"

#include "core/CoreSessionView.h"
#include "core/UtilTime.h"

namespace {

const char* MarketName(int16_t market)
{
    return market == 1 ? "ZORA" : "CM";
}

std::string MonthAndYear(int32_t hostTime)
{
    char date[32];
    // No "now" meaning for 0 here: an expiry is always a given date.
    UtilTime::FormatHostDateTime(static_cast<uint32_t>(hostTime), date, nullptr);
    const std::string text = date;
    // Takes three characters from offset 2 and the last two; a formatted date shorter than five
    // characters makes substr throw.
    return text.substr(2, 3) + text.substr(text.size() - 2);
}

} // namespace

void UtilPrintText::GetColourValueName(std::string& target)
{
    const CoreSessionView& session = CoreSessionView::Get();
    const int16_t market = session.FirstLogonMarket();
    target = "Color_" + std::to_string(session.UserId(market)) + "_" + MarketName(market);
}

void UtilPrintText::FormatSpreadExpiry(std::string& target, int32_t firstHostTime, int32_t secondHostTime)
{
    target.clear();
    if (firstHostTime < 0 || secondHostTime < 0)
        return;
    target = MonthAndYear(firstHostTime) + MonthAndYear(secondHostTime);
}
