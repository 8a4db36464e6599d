#pragma once
// A thread window factory made of the test's own makers, installed for its life; a kind the
// test gives no maker gets the stand-in endpoint.
#include "platform/KzServices.h"
#include "session/CThreadWnd.h"

#include <functional>
#include <map>

namespace kztest {

class ThreadWindowMakers : public kz::ThreadWindowFactory {
public:
    std::function<CreatedWindow(int market, const BROADCAST_CIRCUITS& circuits)> broadcast;
    std::function<CreatedWindow(int market)> interactive;
    std::map<int, std::function<CreatedWindow()>> handlers;
    std::function<CreatedWindow(TASK_CREATE_INFO* info, int* windowType)> view;

    std::optional<CreatedWindow> Broadcast(int market, const BROADCAST_CIRCUITS& circuits) override
    {
        return broadcast ? std::optional(broadcast(market, circuits)) : std::nullopt;
    }
    std::optional<CreatedWindow> Interactive(int market) override
    {
        return interactive ? std::optional(interactive(market)) : std::nullopt;
    }
    std::optional<CreatedWindow> Handler(int type) override
    {
        const auto it = handlers.find(type);
        return it != handlers.end() && it->second ? std::optional(it->second()) : std::nullopt;
    }
    CreatedWindow View(TASK_CREATE_INFO* info, int* windowType) override
    {
        return view ? view(info, windowType) : CreatedWindow{};
    }

private:
    kz::Installed<kz::ThreadWindowFactory> m_installed{this};
};

} // namespace kztest

#include "hostcomm/NetworkWindows.h"

namespace kztest {

// The workers make the real network windows, as in the terminal, for the rest of the test
// program (a ThreadWindowMakers made later stands in front while it lives).
inline void UseNetworkWindows()
{
    static NetworkWindowFactory networkWindows;
    static kz::Installed<kz::ThreadWindowFactory> installed(&networkWindows);
}

} // namespace kztest
