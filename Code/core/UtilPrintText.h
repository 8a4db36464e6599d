#pragma once
// Small text services around printing and settings: the registry value name of a user's colour
// scheme and the short name of a spread contract made from its two expiry dates.
#include <cstdint>
#include <string>

class UtilPrintText
{
public:
    // "Color_<user id>_<market name>" of the user of the displayed market.
    static void GetColourValueName(std::string& target);
    // Month letters and two-digit year of each date: 15 Jan 2010 and 25 Feb 2010 give JAN10FEB10;
    // empty when either time is negative.
    static void FormatSpreadExpiry(std::string& target, int32_t firstHostTime, int32_t secondHostTime);
};
