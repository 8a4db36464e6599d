/*
 * Tests the date and time helpers and the ticking host clock against fixed moments. A fake wall
 * clock set through kztest::FixWallClock supplies "now", and CoreSessionView::Install supplies an
 * optional session: a market's host clock offset or the clock a session shows. Each test runs
 * under several POSIX TZ rules, so a result that leaked the machine's zone would differ between
 * runs. HostTime::SetUp and TearDown save and restore TZ, the exchange offset, the fake clock and
 * the installed session. A test can therefore change any of them without affecting the next test.
 */
#include "platform/TestClocks.h"
#include "core/CoreSessionView.h"
#include "core/CSysTime.h"
#include "core/UtilText.h"
#include "core/UtilTime.h"
#include "platform/KzClocks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// Unix seconds of an exchange (UTC+05:30) wall-clock moment.
int64_t IstUnix(int y, int mo, int d, int h, int mi, int s)
{
    // 330 minutes is 19800 seconds, so 09:15 on the exchange clock is 03:45 UTC on the same
    // calendar day.
    return UtilTime::CalendarSeconds(y, mo, d, h * 3600 + mi * 60 + s) - 330 * 60;
}

// Every test runs under several machine time zones; the results must not move. The zones are
// written as POSIX rules so that no zone database is needed: one with summer time (five hours
// behind UTC, the change on the second Sunday of March and the first Sunday of November) and one
// half an hour off the full hour, as the exchange's own clock is.
constexpr const char* kSummerZone = "DMT5DDT,M3.2.0,M11.1.0";
// In POSIX rules the sign is reversed: "-5:30" is five and a half hours ahead of UTC.
constexpr const char* kHalfHourZone = "DHT-5:30";

class HostTime : public ::testing::TestWithParam<const char*>
{
protected:
    // Saves the caller's TZ, with whether it was set at all, so that TearDown can put back exactly
    // that, including an unset TZ.
    void SetUp() override
    {
        const char* old = std::getenv("TZ");
        m_hadTz = old != nullptr;
        if (old)
            m_oldTz = old;
        setenv("TZ", GetParam(), 1);
        // tzset is called so the C library reads the new TZ before the test's first time
        // conversion.
        tzset();
        // Resets the exchange offset because a test such as ExchangeOffsetSetting changes it, and
        // the value is global.
        UtilTime::SetExchangeUtcOffsetMinutes(UtilTime::kDefaultExchangeUtcOffsetMinutes);
    }
    // Undoes every global a test may touch: the fixed wall clock, the exchange offset, the
    // installed session and then the machine zone.
    void TearDown() override
    {
        kztest::FixWallClock(nullptr);
        UtilTime::SetExchangeUtcOffsetMinutes(UtilTime::kDefaultExchangeUtcOffsetMinutes);
        CoreSessionView::Install(nullptr);
        if (m_hadTz)
            setenv("TZ", m_oldTz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    static void FixNow(int64_t unixSeconds, int millis = 0)
    {
        // The fake clock returns milliseconds, so millis 456 gives a wall time 0.456 s past the
        // whole second.
        kztest::FixWallClock([=] { return unixSeconds * 1000 + millis; });
    }

private:
    bool m_hadTz = false;
    std::string m_oldTz;
};

// Each HostTime test runs three times: UTC, a zone with summer time, and a zone half an hour off
// the full hour.
INSTANTIATE_TEST_SUITE_P(MachineZones, HostTime, ::testing::Values("UTC", kSummerZone, kHalfHourZone));

TEST_P(HostTime, FormatsDatesAndTimes)
{
    // host is seconds from the host epoch; date, spaced and time are the texts expected for it.
    struct Case { uint32_t host; const char* date; const char* spaced; const char* time; };
    const Case cases[] = {
        {0, "01JAN1980", "01 JAN 1980", "00:00:00"},
        {631151999, "31DEC1999", "31 DEC 1999", "23:59:59"},
        {631152000, "01JAN2000", "01 JAN 2000", "00:00:00"},
        {1010226600, "05JAN2012", "05 JAN 2012", "10:30:00"},
        // 2038 and later: no 32-bit wrap, and the year is written as it is.
        {1831970648, "19JAN2038", "19 JAN 2038", "08:44:08"},
        {2147483648u, "19JAN2048", "19 JAN 2048", "03:14:08"},
        {3786912000u, "01JAN2100", "01 JAN 2100", "00:00:00"},
        {4294967295u, "07FEB2116", "07 FEB 2116", "06:28:15"},
    };
    for (const Case& c : cases) {
        char date[32];
        char time[32];
        UtilTime::FormatHostDateTime(c.host, date, time);
        EXPECT_STREQ(date, c.date) << c.host;
        EXPECT_STREQ(time, c.time) << c.host;
        UtilTime::FormatHostDateTimeSpaced(c.host, date, nullptr, 1);
        EXPECT_STREQ(date, c.spaced) << c.host;
        // Host time 0 is skipped for the single-part formatters because, as
        // CurrentMomentFollowsTheInjectedClock shows, FormatHostDate(0) formats the current moment
        // instead of the epoch.
        if (c.host != 0) {
            UtilTime::FormatHostDate(c.host, date);
            EXPECT_STREQ(date, c.date) << c.host;
            UtilTime::FormatHostTime(c.host, time);
            EXPECT_STREQ(time, c.time) << c.host;
        }
        // Parsing the texts gives the host time back.
        uint16_t d[3] = {};
        uint16_t t[3] = {};
        // Round trip: 631152000 is 7305 days (20 years, five of them leap) times 86400, and
        // parsing "01JAN2000" with "00:00:00" gives that number back.
        EXPECT_EQ(UtilTime::ParseHostDateTime(d, c.date, t, c.time), int64_t(c.host)) << c.host;
    }
    char date[32];
    char time[32];
    // With last argument 0 the time is hours and minutes only; with 1 it keeps the seconds, and a
    // null date pointer is passed when only the time is wanted.
    UtilTime::FormatHostDateTimeShort(1010226600, date, time, 0);
    EXPECT_STREQ(date, "05 JAN 2012");
    EXPECT_STREQ(time, "10:30");
    UtilTime::FormatHostDateTimeShort(1010226645, nullptr, time, 1);
    EXPECT_STREQ(time, "10:30:45");
}

TEST_P(HostTime, SplitHostTime)
{
    uint16_t year;
    uint16_t date[3];
    uint16_t time[4];
    // 3786912000 is 01JAN2100 00:00:00, and 3723 s is 1 h 2 min 3 s, so the parts read 2100, month
    // 1, day 1, 01:02:03.
    UtilTime::SplitHostTime(3786912000LL + 3723, &year, date, time);
    EXPECT_EQ(year, 2100);
    // The first date part comes out 0 for this moment; the month and day follow it.
    EXPECT_EQ(date[0], 0);
    EXPECT_EQ(date[1], 1);
    EXPECT_EQ(date[2], 1);
    EXPECT_EQ(time[0], 1);
    EXPECT_EQ(time[1], 2);
    EXPECT_EQ(time[2], 3);
    EXPECT_EQ(time[3], 0);
    // A moment before the host epoch still reports year 1980.
    UtilTime::SplitHostTime(-5, &year, date, time);
    EXPECT_EQ(year, 1980);
}

TEST_P(HostTime, ParseHostDateTime)
{
    uint16_t d[3] = {};
    uint16_t t[3] = {};
    // A time without seconds still parses, and the seconds part is set to 0. 1010226600 is
    // 1010188800 (midnight) plus 37800 s for 10:30.
    EXPECT_EQ(UtilTime::ParseHostDateTime(d, "05JAN2012", t, "10:30"), 1010226600);
    EXPECT_EQ(t[0], 10);
    EXPECT_EQ(t[1], 30);
    EXPECT_EQ(t[2], 0);
    EXPECT_EQ(UtilTime::ParseHostDateTime(d, "05JAN2012", t, "10:30:00"), 1010226600);
    // With no time text the result is the day's midnight, and d is filled as year, month, day.
    EXPECT_EQ(UtilTime::ParseHostDateTime(d, "05JAN2012", t, nullptr), 1010188800);
    EXPECT_EQ(d[0], 2012);
    EXPECT_EQ(d[1], 1);
    EXPECT_EQ(d[2], 5);
    // 29 Feb 2000 is 59 days after 1 Jan 2000, so 631152000 + 59 × 86400 = 636249600; a blank time
    // counts as midnight.
    EXPECT_EQ(UtilTime::ParseHostDateTime(d, "29FEB2000", t, " "), 636249600);
    // A blank date keeps the caller's parts.
    uint16_t given[3] = {1980, 1, 2};
    // 2 Jan 1980 is one day after the epoch: 86400 + 1 second = 86401.
    EXPECT_EQ(UtilTime::ParseHostDateTime(given, " ", t, "00:00:01"), 86401);
    // Short and garbled texts are read only as far as they go.
    uint16_t g[3] = {};
    UtilTime::ParseHostDateTime(g, "05XYZ2012", t, nullptr);
    UtilTime::ParseHostDateTime(g, "05", t, "1");
    EXPECT_EQ(UtilTime::ParseHostDateText("05JAN2012"), 1010188800);
}

TEST_P(HostTime, MonthTextToNumber)
{
    char text[16] = "FEB2012";
    // The month name at the start is replaced by its two-digit number, and the year after it is
    // dropped.
    UtilTime::MonthTextToNumber(text);
    EXPECT_STREQ(text, "02");
    // Lower-case month names are not recognised, so the text is left as it was.
    char lower[16] = "feb";
    UtilTime::MonthTextToNumber(lower);
    EXPECT_STREQ(lower, "feb");
}

TEST_P(HostTime, NormaliseDateText)
{
    // check selects a stricter range test. With check 1, 29FEB2012 passes but 01JAN2037 and
    // 01JAN1981 fail; with check 0, 01JAN2037 passes.
    struct Case { const char* in; int check; const char* out; };
    const Case cases[] = {
        {"5 JAN 2012", 0, "05JAN2012"}, {"5JAN2012", 0, "05JAN2012"}, {"  05-DEC-1999", 0, "05DEC1999"},
        {"5 JAN2012", 0, nullptr},      {"5JAN 2012", 0, nullptr},    {"29FEB2100", 0, nullptr},
        {"29FEB2000", 0, "29FEB2000"},  {"29FEB2012", 1, "29FEB2012"}, {"01JAN2037", 1, nullptr},
        {"01JAN1981", 1, nullptr},      {"01JAN2037", 0, "01JAN2037"}, {"31APR2012", 0, nullptr},
        {"00JAN2012", 0, nullptr},      {"5jan2012", 0, nullptr},     {"JAN2012", 0, nullptr},
        {"5", 0, nullptr},              {"5 JA", 0, nullptr},         {"5JAN201", 0, nullptr},
    };
    for (const Case& c : cases) {
        char out[32] = "";
        // Day, month and year must be written all joined, all spaced or all dashed. A mixed "5
        // JAN2012" is refused. 2100 has no 29 February because it is a century year that is not
        // divisible by 400.
        EXPECT_EQ(UtilTime::NormaliseDateText(c.in, out, c.check), c.out ? 1 : 0) << c.in;
        if (c.out) {
            EXPECT_STREQ(out, c.out) << c.in;
        }
    }
}

TEST_P(HostTime, NormaliseTimeText)
{
    struct Case { const char* in; const char* out; };
    // "9.5" reads as 09:05. "123045" keeps only the hours and minutes. An hour of 24, a minute of
    // 60, a second of 61, a dangling colon and a bare hour are all refused.
    const Case cases[] = {
        {"9.5", "09:05:00"},   {"123045", "12:30:00"}, {"24:00", nullptr},   {"23:59:59", "23:59:59"},
        {" 7:8:9", "07:08:09"}, {"10:60", nullptr},     {"10:30:61", nullptr}, {"10:", nullptr},
        {"", nullptr},         {"10", nullptr},
    };
    for (const Case& c : cases) {
        char out[32] = "";
        EXPECT_EQ(UtilTime::NormaliseTimeText(c.in, out), c.out ? 1 : 0) << c.in;
        if (c.out) {
            EXPECT_STREQ(out, c.out) << c.in;
        }
    }
}

TEST_P(HostTime, MinutesAndClockTexts)
{
    char out[32];
    // 75 minutes is 1 h 15 min, so the text is "01:15".
    UtilTime::FormatMinutesAsTime(75, out);
    EXPECT_STREQ(out, "01:15");
    UtilTime::FormatMinutesAsTime(555, out);
    EXPECT_STREQ(out, "09:15");
    EXPECT_EQ(UtilTime::ParseMinutesText("09:15"), 555);
    // A bare hour counts as whole hours: 9 × 60 = 540.
    EXPECT_EQ(UtilTime::ParseMinutesText("9"), 540);

    std::strcpy(out, "none");
    // A zero Unix time writes nothing, so the buffer keeps "none".
    UtilTime::FormatClockTime(0, out);
    EXPECT_STREQ(out, "none");
    // FormatClockTime takes Unix seconds and shows the exchange's wall time, so 09:15 comes out in
    // every machine zone.
    UtilTime::FormatClockTime(static_cast<int32_t>(IstUnix(2012, 1, 5, 9, 15, 0)), out);
    EXPECT_STREQ(out, "09:15:00");

    std::string date = "05JAN2012";
    // A known month code is replaced by the full month name; an unknown one, as on the next line,
    // leaves the text unchanged.
    UtilTime::ExpandDateText(date);
    EXPECT_EQ(date, "05 January 2012");
    date = "05XYZ2012";
    UtilTime::ExpandDateText(date);
    EXPECT_EQ(date, "05XYZ2012");
}

TEST_P(HostTime, CurrentMomentFollowsTheInjectedClock)
{
    // 23:59:58.456 on the exchange clock, two seconds before midnight, so a leak of the machine
    // zone would show a different date.
    FixNow(IstUnix(2012, 1, 5, 23, 59, 58), 456);
    char date[32];
    EXPECT_EQ(UtilTime::FormatHostDate(0, date), 1);
    EXPECT_STREQ(date, "05JAN2012");
    // The date is written month/day/two-digit year.
    EXPECT_EQ(UtilTime::GetTodayText(), "01/05/12");

    uint8_t h, m, s, hs;
    UtilTime::GetLocalClockParts(&h, &m, &s, &hs);
    EXPECT_EQ(h, 23);
    EXPECT_EQ(m, 59);
    EXPECT_EQ(s, 58);
    // Hundredths are taken from the 456 ms by cutting off, not rounding: 45.
    EXPECT_EQ(hs, 45);

    // Host clock 90 seconds ahead of the workstation.
    EXPECT_EQ(UtilTime::GetHostClockOffset(1010188800u + 86399 + 90 - 1), 90);

    // Counts whole days: 05JAN2012 to 05JAN2013 spans 366 days because it crosses 29 Feb 2012,
    // divided by a 365-day year.
    EXPECT_NEAR(UtilTime::GetYearsUntil("05JAN2013"), 366.0 / 365.0, 1e-12);
    EXPECT_EQ(UtilTime::TodayAtTime("14:30:00"), 1010188800 + 14 * 3600 + 30 * 60 - 52200);
}

struct MarketSession : CoreSessionView {
    // Market 1 is the displayed market and its host runs 3 s ahead. Any other market's −100000 s
    // would put the date far away, so reading the wrong market would fail the test.
    int16_t FirstLogonMarket() const override { return 1; }
    int64_t HostClockOffset(int16_t market) const override { return market == 1 ? 3 : -100000; }
};

TEST_P(HostTime, NowUsesTheDisplayedMarketsOffset)
{
    MarketSession session;
    CoreSessionView::Install(&session);
    // 23:59:58 plus market 1's 3 s offset is 00:00:01 the next day.
    FixNow(IstUnix(2012, 1, 5, 23, 59, 58));
    char date[32];
    UtilTime::FormatHostDate(0, date);
    EXPECT_STREQ(date, "06JAN2012"); // three seconds ahead crosses midnight
}

TEST_P(HostTime, ExchangeOffsetSetting)
{
    // The host epoch is midnight on the exchange's own clock, whatever that clock's offset.
    UtilTime::SetExchangeUtcOffsetMinutes(0);
    // With offset 0 the host epoch is 1980-01-01 00:00 UTC, 315532800 Unix seconds.
    EXPECT_EQ(UtilTime::HostToUnix(0), 315532800);
    FixNow(315532800 + 3600);
    char time[32];
    UtilTime::FormatClockTime(315532800 + 3600, time);
    EXPECT_STREQ(time, "01:00:00");
    UtilTime::SetExchangeUtcOffsetMinutes(330);
    // With +330 minutes the epoch moves 19800 s earlier: 315532800 − 19800 = 315513000. The same
    // Unix moment then shows 5:30 later, 06:30.
    EXPECT_EQ(UtilTime::HostToUnix(0), 315513000);
    UtilTime::FormatClockTime(315532800 + 3600, time);
    EXPECT_STREQ(time, "06:30:00");
}

// ----------------------------------------------------------------------------------------------
// The clock

class Clock : public HostTime {};
// The third: a machine three hours behind UTC.
INSTANTIATE_TEST_SUITE_P(MachineZones, Clock, ::testing::Values("UTC", kSummerZone, "BRT3"));

// Clock reuses HostTime's setup and teardown but runs under its own zones, one of them three hours
// behind UTC.
TEST_P(Clock, FollowsTheHostTimeEverySecond)
{
    int64_t now = IstUnix(2012, 1, 5, 9, 15, 0);
    // The fake clock captures now by reference, so later changes to now move the wall clock the
    // CSysTime reads.
    kztest::FixWallClock([&now] { return now * 1000; });
    CSysTime clock;
    std::vector<std::string> captions;
    clock.SetCaptionSink([&](const std::string& c) { captions.push_back(c); });

    // Before the first logon: the workstation's time.
    clock.OnTimer();
    // With no host time set, the clock shows the exchange wall time of the workstation clock.
    // GetHostTime returns Unix seconds.
    EXPECT_EQ(clock.GetTimeText(), "09:15:00");
    EXPECT_EQ(clock.GetHostTime(), now);
    EXPECT_EQ(clock.GetSecondsOfDay(), 9 * 3600 + 15 * 60);
    ASSERT_EQ(captions.size(), 1u);
    // The caption is the day and short month name, then the time, after leading spaces. The sink
    // is called only when the caption changes.
    EXPECT_EQ(captions[0], "            05 Jan 2012    09:15:00");

    // A second tick within the same second changes nothing.
    clock.OnTimer();
    EXPECT_EQ(captions.size(), 1u);

    // The sign-on reply says the host is 10 seconds ahead.
    const uint32_t hostNow = static_cast<uint32_t>(UtilTime::UnixToHost(now + 10));
    // SetHostTime takes host seconds, and the +10 s difference is applied at once by
    // GetCurrentHostTime. The shown text changes only on the next OnTimer.
    clock.SetHostTime(hostNow);
    EXPECT_EQ(clock.GetCurrentHostTime(), now + 10);
    clock.OnTimer();
    EXPECT_EQ(clock.GetTimeText(), "09:15:10");
    EXPECT_EQ(captions.size(), 2u);

    now += 1;
    CSysTime::TimerProc(); // no timer target yet: nothing happens
    EXPECT_EQ(clock.GetTimeText(), "09:15:10");
    // TimerProc is static and ticks only the clock made the timer target. Before this call it had
    // no target to tick.
    clock.MakeTimerTarget();
    CSysTime::TimerProc();
    EXPECT_EQ(clock.GetTimeText(), "09:15:11");
    EXPECT_EQ(clock.GetHostTime(), now + 10);
    EXPECT_EQ(captions.size(), 3u);

    // FormatHostTime(0) reads the clock's text.
    struct ClockSession : CoreSessionView {
        CSysTime* clock;
        // With this session installed, FormatHostTime(0) takes the text of the session's host
        // clock instead of converting the wall clock.
        CSysTime* HostClock() const override { return clock; }
    } session;
    session.clock = &clock;
    CoreSessionView::Install(&session);
    char text[16];
    UtilTime::FormatHostTime(0, text);
    EXPECT_STREQ(text, "09:15:11");
}

// Every text of "now" that a window, a report or appln.log shows reads one clock: the session's
// host clock on the exchange's UTC offset, which the title bar shows, whatever the machine's zone.
TEST_P(Clock, EveryShownNowIsTheTitleBarsClock)
{
    // Ten seconds before the exchange's midnight on the workstation; the host runs 15 seconds
    // ahead, so the shown date is already the next day's.
    const int64_t workstation = IstUnix(2026, 12, 16, 23, 59, 50);
    // 23:59:50.420 on the exchange clock; with the host 15 s ahead, every shown "now" is 00:00:05
    // the next day.
    FixNow(workstation, 420);
    CSysTime clock;
    struct ClockSession : CoreSessionView {
        CSysTime* clock = nullptr;
        CSysTime* HostClock() const override { return clock; }
    } session;
    session.clock = &clock;
    CoreSessionView::Install(&session);
    clock.SetHostTime(static_cast<uint32_t>(UtilTime::UnixToHost(workstation + 15)));

    char beforeTick[16];
    UtilTime::FormatHostTime(0, beforeTick);
    // Even before any tick, FormatHostTime(0) already shows the host time, because SetHostTime has
    // been applied.
    EXPECT_STREQ(beforeTick, "00:00:05") << "before the clock's first tick";

    std::string caption;
    clock.SetCaptionSink([&](const std::string& c) { caption = c; });
    clock.OnTimer();
    ASSERT_EQ(caption, "            17 Dec 2026    00:00:05");

    char hostTime[16];
    char hostDate[16];
    UtilTime::FormatHostTime(0, hostTime);
    UtilTime::FormatHostDate(0, hostDate);
    std::string activity;
    UtilText::FormatCurrentTime(activity, "%H:%M:%S");
    // The parts start as 9s, so every value checked must come from GetLocalClockParts; 42
    // hundredths come from the 420 ms.
    uint8_t h = 9, m = 9, sec = 9, hs = 0;
    UtilTime::GetLocalClockParts(&h, &m, &sec, &hs);
    // kz::ShownNow returns a std::tm, so the log line is assembled here with tm_mon + 1 and
    // tm_year + 1900.
    const std::tm logged = kz::ShownNow();
    char logText[32];
    std::snprintf(logText, sizeof logText, "%02d:%02d:%02d %02d/%02d/%04d", logged.tm_hour, logged.tm_min, logged.tm_sec,
                  logged.tm_mday, logged.tm_mon + 1, logged.tm_year + 1900);
    char parts[16];
    std::snprintf(parts, sizeof parts, "%02d:%02d:%02d.%02d", h, m, sec, hs);

    struct Shown { const char* where; std::string text; const char* expected; };
    const Shown shown[] = {
        {"title bar", caption.substr(caption.size() - 8), "00:00:05"},
        {"order status, message lines (FormatHostTime 0)", hostTime, "00:00:05"},
        {"today's date (FormatHostDate 0)", hostDate, "17DEC2026"},
        {"outstanding orders, market inquiry, market by order", UtilTime::ExchangeNowText("%H:%M:%S"), "00:00:05"},
        {"multiple index print header", UtilTime::ExchangeNowText("%d%b%Y"), "17Dec2026"},
        {"print file stamp", UtilTime::ExchangeNowText("%Y%m%d-%H%M%S"), "20261217-000005"},
        {"activity log (FormatCurrentTime)", activity, "00:00:05"},
        {"upload log date (GetTodayText)", UtilTime::GetTodayText(), "12/17/26"},
        {"host message stamp parts", parts, "00:00:05.42"},
        {"appln.log", logText, "00:00:05 17/12/2026"},
    };
    for (const Shown& s : shown)
        EXPECT_EQ(s.text, s.expected) << s.where;
    // DisplayedMarketNow is Unix seconds on the host clock: the workstation time plus the 15 s
    // host lead.
    EXPECT_EQ(UtilTime::DisplayedMarketNow(), workstation + 15) << "the backup's and the reports' now";
}

TEST_P(Clock, IsDifferentDay)
{
    CSysTime clock;
    const int64_t evening = IstUnix(2012, 1, 5, 23, 59, 59);
    // evening is 23:59:59 on the exchange clock. An hour earlier is the same day, but one second
    // later is the next exchange day whatever the machine zone.
    EXPECT_EQ(clock.IsDifferentDay(evening, evening - 3600), 0);
    EXPECT_EQ(clock.IsDifferentDay(evening, evening + 1), 1);
    EXPECT_EQ(clock.IsDifferentDay(evening, IstUnix(2013, 1, 5, 12, 0, 0)), 1);
    kztest::FixWallClock([=] { return evening * 1000; });
    // With −1 as the second moment and the wall clock fixed at evening, a moment a minute earlier
    // counts as the same day.
    EXPECT_EQ(clock.IsDifferentDay(evening - 60, -1), 0);
}

} // namespace
