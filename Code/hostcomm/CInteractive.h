#pragma once
// The network window of a market's interactive channel (worker thread 2). Every request of the
// terminal reaches the host through it: a window posts WM_HOST_REQUEST with a data block, and
// the request goes to the transport (TCP to the gateway, or X.25). Replies are routed by
// transaction code; order and trade replies wait while the market's message-area download
// runs. A lost connection logs the market off.
#include "hostcomm/CNetworkWindow.h"
#include "settings/AppSettingsFields.h"
#include "session/CUtilBlocks.h"

class CInteractive : public CNetworkWindow, public ICreditedWindow
{
public:
    // The transport is chosen from `settings` (default: the market's connection profile,
    // profile 0 for CM and 1 for ZORA): "InteractiveProtocol" "TCP" gives the TCP transport,
    // anything else (or forceX25) the X.25 one.
    CInteractive(int market, const ROUTING_TABLE* tables = nullptr, const i32* counts = nullptr, int forceX25 = 0,
                 const CONNECTION_SETTINGS* settings = nullptr);
    ~CInteractive() override;

    LRESULT OnTimer(UINT_PTR id) override;
    void Dispatch(uint8_t* message, int size, int streamId) override;
    int GetMarket() const override { return m_nMarket; } // for both bases
    LRESULT OnTcpEvent(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnSendRequest(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnLinkLost(WPARAM wParam, LPARAM lParam) override;

    // ICreditedWindow: requests posted to a TCP interactive window are charged to the credit.
    bool UsesTcpTransport() const override { return m_bTcp != 0; }

    int m_bTcp = 0;
    u32 m_nPacketCount = 0;

private:
    CONNECTION_SETTINGS m_Settings{};
};
