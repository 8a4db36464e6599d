#pragma once
// The session a market-watch test starts from: a fresh session, five empty panes, the routing
// released, and the capital market logged on and current.
#include "session/CAppSession.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace kztest {

inline void StartWatchSession()
{
    gApp.ResetForTest();
    gApp.m_PaneList = QList<std::array<int, 2>>(5, std::array<int, 2>{0, -1});
    gApp.m_PaneNames = QStringList(5, QString());
    gApp.m_bRoutingHold = 0;
    gApp.m_nCurrentMarket = 0;
    gApp.m_MarketSession[0].m_bLoggedOn = 1;
}

} // namespace kztest
