/*
 * Exposes the application session's logon state, host clock offset, user id, default interest rate
 * and selected security to the core layer through a CoreSessionView implementation that is
 * installed once.
 */
#include "session/SessionCoreView.h"

#include "session/CAppSession.h"
#include "core/CoreSessionView.h"
#include "core/CSysTime.h"

namespace {

class SessionView : public CoreSessionView {
public:
    int16_t FirstLogonMarket() const override { return static_cast<int16_t>(gApp.m_nFirstLogonMarket); }
    int64_t HostClockOffset(int16_t market) const override
    {
        // Markets other than 0 and 1 get neutral answers (0 or false) instead of indexing
        // m_MarketSession.
        return (market == 0 || market == 1) ? gApp.m_MarketSession[market].m_llHostClockOffset : 0;
    }
    int32_t UserId(int16_t market) const override
    {
        return (market == 0 || market == 1) ? static_cast<int32_t>(gApp.m_MarketSession[market].m_lUserId) : 0;
    }
    bool IsMarketLoggedOn(int16_t market) const override
    {
        return (market == 0 || market == 1) && gApp.m_MarketSession[market].m_bLoggedOn;
    }
    // Always read from market 1, the lending market.
    int32_t DefaultInterestRate() const override { return gApp.m_MarketSession[1].m_lDefaultInterestRate; }
    CSysTime* HostClock() const override { return &::HostClock(); }
    const unsigned char* SelectedSecurity() const override { return gApp.m_SelectedSecurity; }
};

} // namespace

CSysTime& HostClock()
{
    // A function-local static built on first call and shared by every caller, including the view's
    // HostClock.
    static CSysTime clock;
    return clock;
}

void InstallSessionCoreView()
{
    static SessionView view;
    CoreSessionView::Install(&view);
}
