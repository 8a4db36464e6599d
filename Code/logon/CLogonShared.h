#pragma once
// Which markets the files of the logon window look at (private to the logon library): the
// markets logged on, a market index kept to 0 or 1, and the market of the connection profile.
#include "session/CAppSession.h"

namespace kz::logonwindow {

inline int LoggedOnMarketCount()
{
    int n = 0;
    for (const CMarketSession& s : gApp.m_MarketSession)
        n += s.m_bLoggedOn ? 1 : 0;
    return n;
}

inline int ValidMarket(int market, int fallback)
{
    return market == 0 || market == 1 ? market : fallback;
}

inline int ProfileMarket()
{
    return gApp.m_ConnectionProfile == 1 ? 1 : 0;
}

} // namespace kz::logonwindow
