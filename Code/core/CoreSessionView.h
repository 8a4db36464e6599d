#pragma once
// What the core utilities read of the session object: the displayed market, the per-market
// clock offsets and users, and the lending market's default interest rate. The session object
// installs its own view at start-up; until then the defaults below answer (market 0, no offset,
// nobody logged on), which is also what a test gets unless it installs a view of its own.
#include <cstdint>

class CSysTime;

class CoreSessionView
{
public:
    virtual ~CoreSessionView() = default;

    // The market whose logon completed while no other market was logged on.
    virtual int16_t FirstLogonMarket() const { return 0; }
    // Host time minus workstation time of a market, seconds.
    virtual int64_t HostClockOffset(int16_t market) const { return 0; }
    virtual int32_t UserId(int16_t market) const { return 0; }
    virtual bool IsMarketLoggedOn(int16_t market) const { return false; }
    // The lending market's default interest rate in hundredths of a per cent.
    virtual int32_t DefaultInterestRate() const { return 0; }
    // The process clock, or null before it exists.
    virtual CSysTime* HostClock() const { return nullptr; }
    // The 52-byte security selection record of the market watch, or null.
    virtual const unsigned char* SelectedSecurity() const { return nullptr; }

    // The installed view (never null) and its replacement; null restores the defaults.
    static const CoreSessionView& Get();
    static void Install(const CoreSessionView* view);
};
