#pragma once
// The lending market's session the inquiry window tests open their windows in: dealer 202 of
// branch 3 of member M0001, a plain dealer (user type 0) with no manager signed on.
#include "session/CAppSession.h"

#include <cstring>

namespace kztest {

inline CMarketSession& SeatLendingDealer()
{
    CMarketSession& ms = gApp.m_MarketSession[1];
    ms.m_lUserId = 202;
    ms.m_nBranchId = 3;
    ms.m_nUserType = 0;
    ms.m_nManagerType = 0;
    std::strcpy(ms.m_szBrokerId, "M0001");
    return ms;
}

} // namespace kztest
