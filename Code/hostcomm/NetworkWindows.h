#pragma once
// The network windows that the workers hold: the broadcast windows (market 0 on window 2, market
// 1 on window 3) and the interactive windows (0 and 1), made in the worker that asks.
#include "session/CThreadWnd.h"

class NetworkWindowFactory : public kz::ThreadWindowFactory {
public:
    std::optional<CreatedWindow> Broadcast(int market, const BROADCAST_CIRCUITS& circuits) override;
    std::optional<CreatedWindow> Interactive(int market) override;
};
