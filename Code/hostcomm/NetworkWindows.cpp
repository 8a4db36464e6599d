#include "hostcomm/NetworkWindows.h"

#include "hostcomm/CBroadcast.h"
#include "hostcomm/CInteractive.h"
#include "session/CAppSession.h"

std::optional<CreatedWindow> NetworkWindowFactory::Broadcast(int market, const BROADCAST_CIRCUITS& circuits)
{
    const u8 streams[3] = {circuits.nStreams, circuits.streamIds[0], circuits.streamIds[1]};
    auto* window = new CBroadcast(market, gApp.m_RoutingTables, gApp.m_nRoutingCount, streams);
    const bool made = window->Create(market == 0 ? QStringLiteral("KOVAPLUS CM Broadcast")
                                                 : QStringLiteral("KOVAPLUS ZORA Broadcast"),
                                     market == 0 ? 2 : 3);
    if (!made) {
        delete window;
        return CreatedWindow{};
    }
    return CreatedWindow{window, nullptr, true};
}

std::optional<CreatedWindow> NetworkWindowFactory::Interactive(int market)
{
    auto* window = new CInteractive(market, gApp.m_RoutingTables, gApp.m_nRoutingCount, 0);
    const bool made = window->Create(market == 0 ? QStringLiteral("KOVAPLUS CM Interactive")
                                                 : QStringLiteral("KOVAPLUS ZORA Interactive"),
                                     market == 0 ? 0 : 1);
    if (!made) {
        delete window;
        return CreatedWindow{};
    }
    return CreatedWindow{window, nullptr, true};
}
