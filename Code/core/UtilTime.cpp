/*
 * Converts between host times (seconds from the 1980 wall-clock epoch), Unix seconds and exchange
 * wall-clock calendar parts, then formats and parses the date and time texts built on them. Every
 * conversion goes through the atomic offset g_offsetMinutes and the pure integer calendar pair
 * DaysFromCivil and CivilFromDays, so no result depends on the workstation's time zone. "Now"
 * comes from ExchangeNow, which prefers the session's host clock and otherwise adds the session's
 * offset to the workstation clock. The parsers read fixed character positions of DDMonYYYY and
 * HH:MM:SS texts, and the normalisers turn looser typed input into those fixed forms.
 */
#include "core/UtilTime.h"

#include "core/CoreSessionView.h"
#include "core/CSysTime.h"
#include "core/UtilText.h"
#include "core/CoreStrings.h"
#include "platform/KzClocks.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// Atomic, so one thread may change the offset while others convert without a lock; each conversion
// reads it afresh, so a change shifts every later result.
std::atomic<int> g_offsetMinutes{UtilTime::kDefaultExchangeUtcOffsetMinutes};

// Row 1 is for leap years; index 0 is padding, so a month number 1-12 indexes the table directly.
constexpr int kDaysInMonth[2][13] = {
    {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};

constexpr const char* kFullMonths[12] = {"January", "February", "March", "April", "May", "June",
                                         "July", "August", "September", "October", "November",
                                         "December"};

// Gregorian rule: 1900 is not a leap year, 2000 is.
bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Rounds toward negative infinity where `/` truncates: FloorDiv(-1, 1000) is -1, not 0, so a
// moment just before 1970 falls on the previous day or second.
int64_t FloorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Days since 1970-01-01 of a proleptic Gregorian date (month 1-12).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d)
{
    // Counts years from March, so February comes last and its leap day needs no special case.
    // Example: 1980-01-01 gives 3652 days (ten years plus the leap days of 1972 and 1976), and
    // 3652 * 86400 equals kHostEpochWallSeconds.
    y -= m <= 2;
    const int64_t era = FloorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Inverse of DaysFromCivil: 3652 gives 1980, 1, 1. The year is found on a March-based calendar,
// and the final `m <= 2` moves January and February into the next civil year.
void CivilFromDays(int64_t z, int64_t& y, int& m, int& d)
{
    z += 719468;
    const int64_t era = FloorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

// Wall-clock parts of a host time (host 0 is 1980-01-01 00:00:00).
std::tm HostParts(int64_t hostSeconds)
{
    return UtilTime::ExchangeLocalTime(UtilTime::HostToUnix(hostSeconds));
}

std::string MonthText(int month1to12)
{
    return KzLoadString(kMonthTextBase + month1to12);
}

// Characters [from, from + count) of a text, stopping at its end.
std::string Slice(const char* text, size_t from, size_t count)
{
    // A start at or past the end gives an empty string, so callers can slice texts that are too
    // short without reading beyond their end.
    const size_t len = std::strlen(text);
    if (from >= len)
        return {};
    return std::string(text + from, std::min(count, len - from));
}

long LeadingNumber(const std::string& s)
{
    // strtol stops at the first non-digit, so "2024Jan05" reads as 2024, and a text with no
    // leading digits gives 0.
    return std::strtol(s.c_str(), nullptr, 10);
}

// One or two digits at text[i]; returns the count read (0 when none).
int ReadUpToTwoDigits(const char* text, size_t& i, int& value)
{
    // Reads no more than two digits: on "123" it returns 12 and leaves i on the '3'.
    int count = 0;
    value = 0;
    while (count < 2 && UtilText::IsDigit(static_cast<unsigned char>(text[i]))) {
        value = value * 10 + (text[i] - '0');
        ++i;
        ++count;
    }
    return count;
}

void WriteDate(char* out, int day, const std::string& month, int64_t year, bool spaced)
{
    // %3.3s prints only the month text's first three characters. "05Jan2024" needs 10 bytes and
    // "05 Jan 2024" needs 12.
    std::sprintf(out, spaced ? "%02d %3.3s %04lld" : "%02d%3.3s%04lld", day, month.c_str(),
                 static_cast<long long>(year));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Offset, clock and conversions

void UtilTime::SetExchangeUtcOffsetMinutes(int minutes)
{
    g_offsetMinutes.store(minutes);
}

int UtilTime::GetExchangeUtcOffsetMinutes()
{
    return g_offsetMinutes.load();
}

int64_t UtilTime::WorkstationNowMillis()
{
    return kz::WallMillis();
}

int64_t UtilTime::WorkstationNow()
{
    return FloorDiv(WorkstationNowMillis(), 1000);
}

int64_t UtilTime::HostToUnix(int64_t hostSeconds)
{
    // Host 0 at the default +330 minutes is 315532800 - 19800 = 315513000: the UTC moment at which
    // the exchange's wall clock read 1980-01-01 00:00.
    return hostSeconds + kHostEpochWallSeconds - int64_t(GetExchangeUtcOffsetMinutes()) * 60;
}

int64_t UtilTime::UnixToHost(int64_t unixSeconds)
{
    return unixSeconds - kHostEpochWallSeconds + int64_t(GetExchangeUtcOffsetMinutes()) * 60;
}

std::tm UtilTime::ExchangeLocalTime(int64_t unixSeconds)
{
    // Unix 0 at +330 minutes gives a wall time of 19800, that is 05:30:00 on 1 January 1970.
    const int64_t wall = unixSeconds + int64_t(GetExchangeUtcOffsetMinutes()) * 60;
    const int64_t days = FloorDiv(wall, 86400);
    const int64_t secs = wall - days * 86400;
    int64_t y;
    int m;
    int d;
    CivilFromDays(days, y, m, d);
    std::tm t{};
    t.tm_year = static_cast<int>(y - 1900);
    t.tm_mon = m - 1;
    t.tm_mday = d;
    t.tm_hour = static_cast<int>(secs / 3600);
    t.tm_min = static_cast<int>(secs / 60 % 60);
    t.tm_sec = static_cast<int>(secs % 60);
    // days % 7 can be negative for dates before 1970; adding 11 keeps the sum positive and shifts
    // day 0 to 4 (Thursday).
    t.tm_wday = static_cast<int>((days % 7 + 11) % 7); // 1970-01-01 was a Thursday
    t.tm_yday = static_cast<int>(days - DaysFromCivil(y, 1, 1));
    t.tm_isdst = 0;
    return t;
}

int64_t UtilTime::CalendarSeconds(int64_t year, int month, int day, int64_t secondsOfDay)
{
    // Applies no offset: (1980, 1, 1, 0) gives 315532800.
    return DaysFromCivil(year, month, day) * 86400 + secondsOfDay;
}

int64_t UtilTime::ExchangeNow()
{
    const CoreSessionView& session = CoreSessionView::Get();
    // The session's host clock takes precedence; without it, the workstation's seconds are moved
    // by the offset the session holds for its first logon market.
    if (CSysTime* clock = session.HostClock())
        return clock->GetCurrentHostTime();
    return WorkstationNow() + session.HostClockOffset(session.FirstLogonMarket());
}

std::tm UtilTime::ExchangeNowParts()
{
    return ExchangeLocalTime(ExchangeNow());
}

std::string UtilTime::ExchangeNowText(const char* format)
{
    // A null or empty format gives an empty string, and strftime returns 0 when the text does not
    // fit the 128 bytes, which also gives an empty string.
    if (!format || !*format)
        return {};
    const std::tm parts = ExchangeNowParts();
    char buffer[128];
    const size_t n = std::strftime(buffer, sizeof buffer, format, &parts);
    return std::string(buffer, n);
}

int64_t UtilTime::DisplayedMarketNow()
{
    return ExchangeNow();
}

// ---------------------------------------------------------------------------------------------
// Formatting

int UtilTime::FormatHostDate(uint32_t hostSeconds, char* out)
{
    // Always returns 1; host 0 means the current moment rather than the 1980 epoch.
    const std::tm t = hostSeconds == 0 ? ExchangeLocalTime(DisplayedMarketNow()) : HostParts(hostSeconds);
    WriteDate(out, t.tm_mday, MonthText(t.tm_mon + 1), t.tm_year + 1900LL, false);
    return 1;
}

void UtilTime::FormatHostTime(uint32_t hostSeconds, char* out)
{
    if (hostSeconds == 0) {
        // The caption's text of the last tick; before the first tick the clock's time now.
        if (CSysTime* clock = CoreSessionView::Get().HostClock()) {
            const std::string text = clock->GetTimeText();
            if (!text.empty()) {
                // Copies the terminating NUL as well, so out must hold the whole text of the
                // clock.
                std::memcpy(out, text.c_str(), text.size() + 1);
                return;
            }
        }
        const std::tm t = ExchangeLocalTime(DisplayedMarketNow());
        std::sprintf(out, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
        return;
    }
    const std::tm t = HostParts(hostSeconds);
    std::sprintf(out, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
}

void UtilTime::SplitHostTime(int64_t hostSeconds, uint16_t* year, uint16_t date[3], uint16_t time[4])
{
    // Clamped so that a negative value prints as the host epoch rather than a date before it.
    if (hostSeconds < 0)
        hostSeconds = 0;
    const std::tm t = HostParts(hostSeconds);
    const int fullYear = t.tm_year + 1900;
    *year = static_cast<uint16_t>(fullYear);
    date[0] = static_cast<uint16_t>(fullYear % 100);
    date[1] = static_cast<uint16_t>(t.tm_mon + 1);
    date[2] = static_cast<uint16_t>(t.tm_mday);
    time[0] = static_cast<uint16_t>(t.tm_hour);
    time[1] = static_cast<uint16_t>(t.tm_min);
    time[2] = static_cast<uint16_t>(t.tm_sec);
    // Always 0: host times carry no fraction of a second.
    time[3] = 0;
}

namespace {

// A host time as "DD Mon YYYY" (spaced) or "DDMonYYYY" and "HH:MM:SS" or "HH:MM"; either output
// may be null, and each is emptied first.
void FormatHostDateAndTime(uint32_t hostSeconds, char* date, char* time, bool spacedDate, bool withSeconds)
{
    // Both outputs are emptied before anything is written, so a null partner pointer leaves only
    // the one requested.
    if (date)
        date[0] = '\0';
    if (time)
        time[0] = '\0';
    uint16_t year;
    uint16_t d[3];
    uint16_t t[4];
    UtilTime::SplitHostTime(hostSeconds, &year, d, t);
    if (date)
        WriteDate(date, d[2], MonthText(d[1]), year, spacedDate);
    if (time) {
        if (withSeconds)
            std::sprintf(time, "%02d:%02d:%02d", t[0], t[1], t[2]);
        else
            std::sprintf(time, "%02d:%02d", t[0], t[1]);
    }
}

} // namespace

void UtilTime::FormatHostDateTimeShort(uint32_t hostSeconds, char* date, char* time, int32_t withSeconds)
{
    FormatHostDateAndTime(hostSeconds, date, time, true, withSeconds != 0);
}

void UtilTime::FormatHostDateTimeSpaced(uint32_t hostSeconds, char* date, char* time, int32_t spaced)
{
    FormatHostDateAndTime(hostSeconds, date, time, spaced != 0, true);
}

void UtilTime::FormatHostDateTime(uint32_t hostSeconds, char* date, char* time)
{
    FormatHostDateTimeSpaced(hostSeconds, date, time, 0);
}

// ---------------------------------------------------------------------------------------------
// Parsing

void UtilTime::MonthTextToNumber(char* text)
{
    for (int i = 0; i < 12; ++i) {
        const std::string month = MonthText(i + 1);
        // Only the first three characters are compared, and a match overwrites them with two
        // digits and a NUL, so text needs room for three bytes; with no match it stays unchanged.
        if (std::strncmp(text, month.c_str(), 3) == 0) {
            std::sprintf(text, "%02d", i + 1);
            return;
        }
    }
}

int64_t UtilTime::ParseHostDateTime(uint16_t date[3], const char* dateText, uint16_t time[3],
                                     const char* timeText)
{
    int64_t result = 0;
    if (dateText && dateText[0] != ' ' && dateText[0] != '\0') {
        char month[4] = {};
        const std::string m = Slice(dateText, 2, 3);
        std::memcpy(month, m.data(), m.size());
        MonthTextToNumber(month);
        // Reorders to YYYYMMDD and reads it as one number: "05Jan2024" becomes "20240105", giving
        // year 2024, month 1, day 5 once the month text matches.
        const long n = LeadingNumber(Slice(dateText, 5, 4) + month + Slice(dateText, 0, 2));
        const long y = n / 10000;
        const long mo = n / 100 - y * 100;
        date[0] = static_cast<uint16_t>(y);
        date[1] = static_cast<uint16_t>(mo);
        date[2] = static_cast<uint16_t>(n - y * 10000 - mo * 100);
    }
    if (timeText && timeText[0] != ' ' && timeText[0] != '\0') {
        // A text of exactly 8 characters carries seconds; any other length counts as HH:MM with 00
        // seconds. "09:15" becomes 91500, giving 9 h 15 min, that is 33300 seconds.
        const std::string seconds = std::strlen(timeText) == 8 ? Slice(timeText, 6, 2) : "00";
        const long n = LeadingNumber(Slice(timeText, 0, 2) + Slice(timeText, 3, 2) + seconds);
        const long h = n / 10000;
        const long mi = n / 100 - h * 100;
        time[0] = static_cast<uint16_t>(h);
        time[1] = static_cast<uint16_t>(mi);
        time[2] = static_cast<uint16_t>(n - h * 10000 - mi * 100);
        result = int64_t(time[0]) * 3600 + time[1] * 60 + time[2];
    }
    const int64_t year = date[0];
    // Adds whole years from 1970 as 366 or 365 days (31622400 or 31536000 seconds), then the
    // months and days, which gives wall seconds since 1970; subtracting the 1980 epoch turns them
    // into host seconds. When dateText is null or blank, date keeps the caller's values.
    for (int64_t y = 1970; y < year; ++y)
        result += IsLeap(y) ? 31622400 : 31536000;
    const int leap = IsLeap(year) ? 1 : 0;
    // A month outside 1-12 (an unrecognised abbreviation) adds at most a whole year.
    for (int mo = 1; mo < date[1] && mo <= 12; ++mo)
        result += int64_t(kDaysInMonth[leap][mo]) * 86400;
    result += (int64_t(date[2]) - 1) * 86400;
    return result - kHostEpochWallSeconds;
}

int UtilTime::NormaliseDateText(const char* in, char* out, int32_t checkYears)
{
    // Accepts "5Jan2024", "05Jan2024", "05-Jan-2024" or "05 Jan 2024": a separator is either
    // absent on both sides of the month or present on both, each separator is any one non-letter,
    // non-digit character, and the year has exactly four digits. Anything after the year is
    // ignored.
    size_t i = 0;
    while (UtilText::IsSpace(static_cast<unsigned char>(in[i])))
        ++i;
    int day;
    if (!ReadUpToTwoDigits(in, i, day))
        return 0;
    bool separated = false;
    if (!UtilText::IsAlpha(static_cast<unsigned char>(in[i]))) {
        if (in[i] == '\0')
            return 0;
        separated = true;
        ++i;
    }
    char letters[4] = {};
    for (int k = 0; k < 3; ++k, ++i) {
        if (!UtilText::IsAlpha(static_cast<unsigned char>(in[i])))
            return 0;
        letters[k] = in[i];
    }
    char number[4];
    // The copy is converted because MonthTextToNumber overwrites its argument, while letters keeps
    // the month as typed for the output.
    std::memcpy(number, letters, sizeof number);
    MonthTextToNumber(number);
    // An abbreviation that matches no month leaves letters in number, so month becomes 0 and the
    // date is rejected below.
    const int month = UtilText::IsDigit(static_cast<unsigned char>(number[0])) ? std::atoi(number) : 0;
    if (UtilText::IsDigit(static_cast<unsigned char>(in[i]))) {
        if (separated)
            return 0;
    } else {
        if (!separated || in[i] == '\0')
            return 0;
        ++i;
    }
    int year = 0;
    for (int k = 0; k < 4; ++k, ++i) {
        if (!UtilText::IsDigit(static_cast<unsigned char>(in[i])))
            return 0;
        year = year * 10 + (in[i] - '0');
    }
    // With checkYears == 1 only 1982 to 2036 pass; other values of checkYears skip the range
    // check.
    if (checkYears == 1 && (year < 1982 || year > 2036))
        return 0;
    if (month < 1 || month > 12)
        return 0;
    // Checked against the actual month length, so "29Feb2023" is rejected and "29Feb2024" passes.
    if (day < 1 || day > kDaysInMonth[IsLeap(year) ? 1 : 0][month])
        return 0;
    std::sprintf(out, "%02d%3.3s%04d", day, letters, year);
    return 1;
}

int UtilTime::NormaliseTimeText(const char* in, char* out)
{
    // Accepts one- or two-digit fields split by any single non-digit, or run together: "9.5"
    // becomes "09:05:00" and "0930" becomes "09:30:00"; seconds are optional.
    size_t i = 0;
    while (UtilText::IsSpace(static_cast<unsigned char>(in[i])))
        ++i;
    int hour;
    if (!ReadUpToTwoDigits(in, i, hour) || hour > 23)
        return 0;
    if (!UtilText::IsDigit(static_cast<unsigned char>(in[i]))) {
        if (in[i] == '\0')
            return 0;
        ++i;
    }
    int minute;
    if (!ReadUpToTwoDigits(in, i, minute) || minute > 59)
        return 0;
    int second = 0;
    // A non-digit after the minutes starts the seconds, which then must be present and at most 59.
    if (in[i] != '\0' && !UtilText::IsDigit(static_cast<unsigned char>(in[i]))) {
        ++i;
        if (!ReadUpToTwoDigits(in, i, second) || second > 59)
            return 0;
    }
    std::sprintf(out, "%02d:%02d:%02d", hour, minute, second);
    return 1;
}

int32_t UtilTime::NormaliseTimeValue(int32_t value)
{
    return value;
}

int64_t UtilTime::ParseHostDateText(const char* dateText)
{
    uint16_t date[3] = {};
    uint16_t time[3] = {};
    // The identity pass is kept in 64 bits so that dates after 2048 survive it.
    return ParseHostDateTime(date, dateText, time, nullptr);
}

int64_t UtilTime::TodayAtTime(const char* timeText)
{
    // Today's date is built as a text and parsed back, which gives midnight of the displayed
    // market's current day in host seconds; the hours, minutes and seconds are read from the fixed
    // positions of HH:MM:SS.
    char today[16];
    FormatHostDate(0, today);
    uint16_t date[3] = {};
    uint16_t time[3] = {};
    const int64_t base = ParseHostDateTime(date, today, time, nullptr);
    const int64_t h = std::atoi(Slice(timeText, 0, 2).c_str());
    const int64_t m = std::atoi(Slice(timeText, 3, 2).c_str());
    const int64_t s = std::atoi(Slice(timeText, 6, 2).c_str());
    return base + h * 3600 + m * 60 + s - 52200;
}

void UtilTime::ExpandDateText(std::string& text)
{
    // Only the abbreviation at positions 2-4 is compared, to the whole month text and with case:
    // "05Jan2024" becomes "05 January 2024". Shorter texts stay unchanged, and anything after the
    // year is dropped.
    if (text.size() < 9)
        return;
    const std::string abbreviation = text.substr(2, 3);
    for (int i = 0; i < 12; ++i)
        if (abbreviation == MonthText(i + 1)) {
            text = text.substr(0, 2) + " " + kFullMonths[i] + " " + text.substr(5, 4);
            return;
        }
}

// ---------------------------------------------------------------------------------------------
// Offsets and the current moment

int64_t UtilTime::GetHostClockOffset(uint32_t hostSeconds)
{
    // Positive when the host's clock runs ahead of the workstation's.
    return HostToUnix(hostSeconds) - WorkstationNow();
}

double UtilTime::GetYearsUntil(const char* dateText)
{
    char today[16];
    FormatHostDate(0, today);
    uint16_t d1[3] = {};
    uint16_t d2[3] = {};
    uint16_t t[3] = {};
    const int64_t date = ParseHostDateTime(d1, dateText, t, nullptr);
    const int64_t now = ParseHostDateTime(d2, today, t, nullptr);
    return static_cast<double>(date - now) / 31536000.0;
}

double UtilTime::GetYearsToDate(int64_t hostSeconds)
{
    // Counts from the start of the current host day, so a time at today's midnight gives 0.
    const int64_t nowHost = UnixToHost(DisplayedMarketNow());
    const int64_t startOfToday = FloorDiv(nowHost, 86400) * 86400;
    return static_cast<double>(hostSeconds - startOfToday) / 31536000.0;
}

void UtilTime::GetLocalClockParts(uint8_t* hour, uint8_t* minute, uint8_t* second, uint8_t* hundredths)
{
    // The workstation's milliseconds carried onto the exchange's clock.
    const int64_t ms = WorkstationNowMillis() + (ExchangeNow() - WorkstationNow()) * 1000;
    const std::tm t = ExchangeLocalTime(FloorDiv(ms, 1000));
    const int64_t millis = ms - FloorDiv(ms, 1000) * 1000;
    // All parts in hundredths: 13:05:07.456 gives 4680000 + 30000 + 700 + 45 = 4710745, which
    // splits back into 13, 5, 7 and 45.
    const int64_t total = int64_t(t.tm_hour) * 360000 + t.tm_min * 6000 + t.tm_sec * 100 + millis / 10;
    *hour = static_cast<uint8_t>(total / 360000 % 24);
    *minute = static_cast<uint8_t>(total / 6000 % 60);
    *second = static_cast<uint8_t>(total / 100 % 60);
    *hundredths = static_cast<uint8_t>(total % 100);
}

void UtilTime::FormatClockTime(int32_t unixSeconds, char* out)
{
    // Zero or negative leaves out untouched.
    if (unixSeconds <= 0)
        return;
    const std::tm t = ExchangeLocalTime(unixSeconds);
    std::sprintf(out, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
}

void UtilTime::FormatMinutesAsTime(int16_t minutes, char* out)
{
    const int hours = minutes / 60;
    const int rest = minutes - hours * 60;
    // %2d pads with blanks, which the loop turns into zeros: 75 gives " 1:15", then "01:15", and 5
    // gives "00:05".
    std::sprintf(out, "%2d:%2d", hours, rest);
    for (char* p = out; *p; ++p)
        if (*p == ' ')
            *p = '0';
}

int32_t UtilTime::ParseMinutesText(const char* text)
{
    // Reads HH and MM from their fixed positions: "09:30" gives 570.
    return std::atoi(Slice(text, 0, 2).c_str()) * 60 + std::atoi(Slice(text, 3, 2).c_str());
}

std::string UtilTime::GetTodayText()
{
    const std::tm t = ExchangeNowParts();
    char buffer[32];
    // Month first, then day and two-digit year, e.g. "03/07/24".
    std::snprintf(buffer, sizeof buffer, "%02d/%02d/%02d", t.tm_mon + 1, t.tm_mday, t.tm_year % 100);
    return buffer;
}
