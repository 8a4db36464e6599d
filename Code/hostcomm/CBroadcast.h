#pragma once
// The network window of a broadcast circuit (worker thread 1): UDP multicast or X.25. It tells
// the main frame that the channel exists, routes every broadcast message to the windows that
// want it (what cannot be read is counted and logged instead, UnreadableBroadcasts.h), reports
// an idle channel in the message area every 45 seconds and, after a loss, opens the transport
// again 10 seconds later. One window serves both markets when they share a circuit.
#include <atomic>
#include <string>
#include <vector>

#include "hostcomm/CNetworkWindow.h"
#include "hostcomm/UnreadableBroadcasts.h"
#include "settings/AppSettingsFields.h"

class CBroadcast : public CNetworkWindow
{
public:
    static constexpr unsigned kDefaultIdleMs = 45000;
    static constexpr unsigned kDefaultReconnectMs = 10000;
    // How often the refusals of broadcasts that cannot be read are told at most.
    static constexpr unsigned kUnreadableLineMs = 1000;

    // streamList: {count, id ...}. The transport is chosen from `settings` (default: the active
    // connection profile's record) and the market's circuit letter ('P' or 'S'; default the
    // session's).
    CBroadcast(int market, const ROUTING_TABLE* tables = nullptr, const i32* counts = nullptr,
               const u8* streamList = nullptr, const CONNECTION_SETTINGS* settings = nullptr, char circuit = 0);
    ~CBroadcast() override;

    LRESULT OnTimer(UINT_PTR id) override;
    void Dispatch(uint8_t* message, int size, int streamId) override;
    LRESULT OnUdpEvent(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnWindowCreated(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnLinkLost(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnLogonComplete(WPARAM wParam, LPARAM lParam) override;
    // Counted; the first is logged at once, later ones in one line a second.
    void NoteUnreadableBroadcast(const std::string& reason) override;
    // Broadcasts refused so far as unreadable (the window's thread).
    long long GetUnreadableCount() const { return m_Unreadable.Total(); }

    // Timer periods (tests shorten them); set before Create. 0 keeps the default.
    void SetTimerPeriods(unsigned idleMs, unsigned reconnectMs);
    // The periods every broadcast window made from now on starts with (0, 0: the defaults).
    static void SetDefaultTimerPeriods(unsigned idleMs, unsigned reconnectMs);
    unsigned GetReconnectPeriod() const { return m_nReconnectMs; }
    // How often the reconnect timer has opened the transport again (read from any thread).
    int GetReopenCount() const { return m_nReopens.load(); }

private:
    unsigned m_nReconnectMs = kDefaultReconnectMs;
    std::atomic<int> m_nReopens{0};
    std::vector<u8> m_StreamList;
    broadcast::UnreadableTally m_Unreadable;
    UINT_PTR m_nUnreadableTimerId = 300;
    bool m_bUnreadableTimer = false;
};
