#pragma once
// Host time: unsigned 32-bit seconds since 1 January 1980 00:00 on the exchange's wall clock.
// Every conversion works in 64 bits with the exchange's fixed UTC offset (a setting, default
// +05:30), never with the workstation's time zone, so the texts do not depend on where the
// terminal runs and host times past 2038 keep their year.
#include <cstdint>
#include <ctime>
#include <string>

class UtilTime
{
public:
    // Seconds from 1970-01-01 to 1980-01-01 on one wall clock.
    static constexpr int64_t kHostEpochWallSeconds = 315532800;
    static constexpr int kDefaultExchangeUtcOffsetMinutes = 330;

    // --- Exchange offset and the workstation clock -----------------------------------------
    static void SetExchangeUtcOffsetMinutes(int minutes);
    static int GetExchangeUtcOffsetMinutes();
    // The workstation clock as Unix milliseconds (kz::Clocks: tests install their own).
    static int64_t WorkstationNowMillis();
    static int64_t WorkstationNow();
    // Unix time <-> host time, and a Unix time as broken-down exchange wall-clock time
    // (tm_year since 1900, tm_mon 0-11, tm_wday, tm_yday; tm_isdst 0).
    static int64_t HostToUnix(int64_t hostSeconds);
    static int64_t UnixToHost(int64_t unixSeconds);
    static std::tm ExchangeLocalTime(int64_t unixSeconds);
    // Seconds since 1970 of a wall-clock calendar date and time (no time zone).
    static int64_t CalendarSeconds(int64_t year, int month, int day, int64_t secondsOfDay);

    // --- Formatting ------------------------------------------------------------------------
    // DDMMMYYYY; 0 means now on the displayed market's host clock.
    static int FormatHostDate(uint32_t hostSeconds, char* out);
    // HH:MM:SS; 0 means the clock's current time text.
    static void FormatHostTime(uint32_t hostSeconds, char* out);
    static void FormatHostDateTime(uint32_t hostSeconds, char* date, char* time);
    static void FormatHostDateTimeSpaced(uint32_t hostSeconds, char* date, char* time, int32_t spaced);
    static void FormatHostDateTimeShort(uint32_t hostSeconds, char* date, char* time, int32_t withSeconds);
    // year = the full year; date = {two-digit year, month, day}; time = {hour, minute, second, 0}.
    // Negative host times count as 0.
    static void SplitHostTime(int64_t hostSeconds, uint16_t* year, uint16_t date[3], uint16_t time[4]);

    // --- Parsing ---------------------------------------------------------------------------
    // Host seconds of DDMMMYYYY and HH:MM[:SS] texts (either may be null or blank); date holds
    // {year, month, day} and time {hour, minute, second} of what was parsed.
    static int64_t ParseHostDateTime(uint16_t date[3], const char* dateText, uint16_t time[3],
                                     const char* timeText);
    static void MonthTextToNumber(char* text);
    static int NormaliseDateText(const char* in, char* out, int32_t checkYears);
    static int NormaliseTimeText(const char* in, char* out);
    static int64_t ParseHostDateText(const char* dateText);
    static int64_t TodayAtTime(const char* timeText);
    static void ExpandDateText(std::string& text);
    static int32_t NormaliseTimeValue(int32_t value);

    // --- Clock offsets and the current moment ----------------------------------------------
    static int64_t GetHostClockOffset(uint32_t hostSeconds);
    static double GetYearsUntil(const char* dateText);
    static double GetYearsToDate(int64_t hostSeconds);
    static void GetLocalClockParts(uint8_t* hour, uint8_t* minute, uint8_t* second, uint8_t* hundredths);
    static void FormatClockTime(int32_t unixSeconds, char* out);
    static void FormatMinutesAsTime(int16_t minutes, char* out);
    static int32_t ParseMinutesText(const char* text);
    static std::string GetTodayText();

    // The one clock every shown time reads: the exchange's time as the session keeps it (the
    // session's host clock once it exists, else the workstation clock with the displayed
    // market's offset), as Unix seconds. Formatted always on the exchange's UTC offset.
    static int64_t ExchangeNow();
    // Now on that clock through strftime on the exchange's wall clock ("%H:%M:%S", "%d%b%Y" ...).
    static std::string ExchangeNowText(const char* format);
    // The same clock broken down on the exchange's wall clock.
    static std::tm ExchangeNowParts();
    // The current host time (Unix seconds) of the displayed market: the clock above.
    static int64_t DisplayedMarketNow();
};
