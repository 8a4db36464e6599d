/*
 * Runs the window of one broadcast circuit. The constructor picks the settings record, the circuit
 * letter and the transport: X.25, UDP or none. OnWindowCreated initialises the transport, tells
 * every main frame the channel is up, then opens it. Dispatch refuses unreadable messages into a
 * tally and tags the rest with owner and market. It writes the market into bytes 12 to 15 and
 * routes the message. Three timers, offset by market, handle the delayed unreadable line, the
 * reopen after a lost link, and the idle report driven by the transport's m_bDataSeen flag.
 */
#include "hostcomm/CBroadcast.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "hostcomm/CUDP.h"
#include "hostcomm/CX25Broadcast.h"
#include "hostcomm/HostCommLog.h"
#include "hostcomm/HostMessage.h"
#include "hostcomm/UnreadableBroadcasts.h"
#include "core/WindowTypes.h"
#include "session/CAppSession.h"
#include "platform/KzWindowMessages.h"
#include "session/CUtility.h"

namespace {

// Reads up to width characters and stops at a NUL, so a profile array that is not terminated is
// not read past.
std::string ProfileField(const char* text, std::size_t width)
{
    std::size_t n = 0;
    while (n < width && text[n])
        ++n;
    return std::string(text, n);
}

// The width is taken from the array's own size.
template <std::size_t N>
std::string ProfileField(const char (&text)[N])
{
    return ProfileField(text, N);
}

// Process-wide starting periods for windows built later. 0 keeps the class defaults.
std::atomic<unsigned> g_defaultIdleMs{0};
std::atomic<unsigned> g_defaultReconnectMs{0};

} // namespace

// When a stream list's count byte is 2 or more, one window serves both markets, and the label says
// so.
CBroadcast::CBroadcast(int market, const ROUTING_TABLE* tables, const i32* counts, const u8* streamList,
                       const CONNECTION_SETTINGS* settings, char circuit)
    : CNetworkWindow(market, tables, counts),
      m_Unreadable(std::string(streamList && streamList[0] >= 2 ? "CM and ZORA" : market == 1 ? "ZORA" : "CM") +
                   " broadcast")
{
    // Offsetting by market keeps the two windows' timers apart: market 0 uses 200, 100 and 300,
    // market 1 uses 201, 101 and 301.
    m_nIdleTimerId = static_cast<UINT_PTR>(market + 200);
    m_nReconnectTimerId = static_cast<UINT_PTR>(market + 100);
    m_nUnreadableTimerId = static_cast<UINT_PTR>(market + 300);
    SetTimerPeriods(g_defaultIdleMs.load(), g_defaultReconnectMs.load());
    // A store or window that lags gets each security's latest picture when it catches up; the
    // socket is read on for the others.
    KeepLatestForLaggingReceivers();

    if (streamList) {
        const int count = streamList[0];
        // Copies the count byte plus that many ids, so {2, 5, 7} copies 3 bytes. CUDP is given
        // m_StreamList.data(), so the vector must not be reassigned after this.
        m_StreamList.assign(streamList, streamList + 1 + count);
    } else {
        m_StreamList.assign(1, 0);
    }

    // Zero-initialised, so with no settings and a profile other than 0 or 1 every field is empty.
    // The protocol is then "", and no transport is made.
    CONNECTION_SETTINGS rec{};
    if (settings)
        rec = *settings;
    else if (gApp.m_ConnectionProfile == 0 || gApp.m_ConnectionProfile == 1)
        rec = gApp.m_Config[gApp.m_ConnectionProfile].m_ConnectionSettings;
    // A circuit passed in takes precedence over the session's letter for the market.
    if (!circuit && (market == 0 || market == 1))
        circuit = gApp.m_cMarketRole[market];
    if (!circuit)
        circuit = market == 1 ? 'S' : 'P';

    const bool primary = circuit != 'S';
    const std::string protocol = primary ? ProfileField(rec.PrimaryMarketProtocol) : ProfileField(rec.SecondaryMarketProtocol);
    if (protocol == "X25") {
        // The c_str() pointers of the temporary strings last only until the end of this statement.
        m_pProtocol = new CX25Broadcast(
            this, (primary ? ProfileField(rec.PrimaryMarketAddressX25) : ProfileField(rec.SecondaryMarketAddressX25)).c_str(),
            ProfileField(rec.LocalAddress).c_str(),
            (primary ? ProfileField(rec.PrimaryMarketCallDataX25) : ProfileField(rec.SecondaryMarketCallDataX25)).c_str(),
            ProfileField(rec.EiconServerName).c_str());
    } else if (protocol == "UDP") {
        m_pProtocol = new CUDP(
            this, (primary ? ProfileField(rec.PrimaryMarketAddressUDP) : ProfileField(rec.SecondaryMarketAddressUDP)).c_str(),
            (primary ? ProfileField(rec.PrimaryMarketCallDataUDP) : ProfileField(rec.SecondaryMarketCallDataUDP)).c_str(),
            m_StreamList.data(), ProfileField(rec.LocalIPAddress).c_str());
    } else {
        // Without a transport the window still reports its channel, so the logon is not kept
        // waiting, and says why nothing arrives.
        hostcomm::WriteAppLog("Broadcast window " + std::to_string(market) + ": protocol \"" + protocol +
                              "\" is neither \"UDP\" nor \"X25\"; no broadcast is received");
    }
}

CBroadcast::~CBroadcast()
{
    // What was counted since the last line is told, not lost with the window.
    if (const std::string line = m_Unreadable.Flush(); !line.empty())
        hostcomm::WriteAppLog(line);
    // The transport is closed only if it is connected, before it is deleted.
    if (m_pProtocol && m_pProtocol->IsConnected())
        m_pProtocol->Close();
    DeleteProtocol();
}

void CBroadcast::SetTimerPeriods(unsigned idleMs, unsigned reconnectMs)
{
    SetIdlePeriodOverride(idleMs);
    // A reconnect period of 0 means 10000 ms. The idle period is handed to the base class's
    // override.
    m_nReconnectMs = reconnectMs ? reconnectMs : kDefaultReconnectMs;
}

void CBroadcast::SetDefaultTimerPeriods(unsigned idleMs, unsigned reconnectMs)
{
    g_defaultIdleMs = idleMs;
    g_defaultReconnectMs = reconnectMs;
}

LRESULT CBroadcast::OnWindowCreated(WPARAM, LPARAM)
{
    // The order is Init, then WM_BROADCAST_UP to every registered main frame, then Open. The
    // frames hear of the channel even with no transport, so the logon is not kept waiting.
    if (m_pProtocol)
        m_pProtocol->Init();
    for (HWND frame : gApp.GetRegisteredHandles(WindowType::KOVAMain))
        kz::PostMessage(frame, WM_BROADCAST_UP, static_cast<WPARAM>(m_nMarket), 0);
    if (m_pProtocol)
        m_pProtocol->Open();
    return 0;
}

void CBroadcast::Dispatch(uint8_t* message, int size, int streamId)
{
    // During a routing hold, messages are dropped without being counted as unreadable.
    if (gApp.m_bRoutingHold)
        return;
    int length = 0;
    // The receive check runs first and yields the length. The message check then uses that length,
    // and the first non-empty reason is the one counted.
    std::string unreadable = ReceivedProblem(message, size, &length);
    if (unreadable.empty())
        unreadable = broadcast::UnreadableMessage(message, length);
    if (!unreadable.empty()) {
        NoteUnreadableBroadcast(unreadable);
        return;
    }

    u8 owner = static_cast<u8>(m_nMarket);
    // For a stream id above 0, the owner comes from GetStreamId, and a negative result becomes
    // 0xFF. The value puts the owner in the low byte and market + 2 in the high byte: market 1
    // with no stream gives 1 | 3 << 8 = 769.
    if (streamId > 0) {
        UtilLog streams;
        streams.SetSettingsFields(&gApp);
        const int m = streams.GetStreamId(streamId, 1);
        owner = m < 0 ? 0xFF : static_cast<u8>(m);
    }
    const u16 value = static_cast<u16>(owner | ((m_nMarket + 2) << 8));

    const i16 code = hostmsg::GetTransactionCode(message);
    // Under the re-logon filter everything except re-logon reports is dropped. This comes after
    // the unreadable check, so unreadable messages are still counted.
    if (gApp.m_bReLogonFilter && !broadcast::IsReLogonReport(code))
        return;

    // The receiving market in bytes 12 to 15, in processor order.
    const u32 market = static_cast<u32>(m_nMarket);
    std::memcpy(message + 12, &market, sizeof market);
    RouteReceived(message, length, value, nullptr);
}

void CBroadcast::NoteUnreadableBroadcast(const std::string& reason)
{
    // A non-empty line is logged at once. Otherwise the timer is armed once, and only with a
    // window handle; without one, the count waits for the next note or for Flush.
    const std::string line = m_Unreadable.Note(reason, broadcast::UnreadableTally::Clock::now());
    if (!line.empty())
        hostcomm::WriteAppLog(line);
    else if (!m_bUnreadableTimer && GetSafeHwnd())
        m_bUnreadableTimer = SetTimer(m_nUnreadableTimerId, kUnreadableLineMs) != 0;
}

LRESULT CBroadcast::OnUdpEvent(WPARAM wParam, LPARAM lParam)
{
    return m_pProtocol ? m_pProtocol->OnSocketEvent(wParam, lParam) : 0;
}

LRESULT CBroadcast::OnTimer(UINT_PTR id)
{
    if (id == m_nUnreadableTimerId) {
        // The refusals counted since the last line are told once their second is over, also
        // when no further one comes to say so.
        const std::string line = m_Unreadable.Due(broadcast::UnreadableTally::Clock::now());
        if (!line.empty())
            hostcomm::WriteAppLog(line);
        // The timer is stopped once nothing is left pending, and re-armed by the next refusal.
        if (m_Unreadable.Pending() == 0) {
            KillTimer(m_nUnreadableTimerId);
            m_bUnreadableTimer = false;
        }
    } else if (id == m_nReconnectTimerId) {
        // The reconnect timer is one-shot: it is killed before Open, so each loss leads to one
        // reopen, counted in m_nReopens.
        KillTimer(m_nReconnectTimerId);
        if (m_pProtocol) {
            m_pProtocol->Open();
            ++m_nReopens;
        }
    } else if (id == m_nIdleTimerId) {
        // If no data arrived in the last period, the idle line is posted. Otherwise the flag is
        // cleared, so the next period is judged on its own data.
        if (m_pProtocol && m_pProtocol->m_bDataSeen == 0)
            PostMessageLine("BROADCAST CONFERENCE IDLE .");
        else if (m_pProtocol)
            m_pProtocol->m_bDataSeen = 0;
    }
    return 0;
}

LRESULT CBroadcast::OnLinkLost(WPARAM wParam, LPARAM)
{
    if (m_pProtocol && m_pProtocol->IsConnected())
        m_pProtocol->Close();
    // A wParam of 1 keeps the idle timer running; any other value stops it.
    if (wParam != 1)
        KillTimer(m_nIdleTimerId);
    SetTimer(m_nReconnectTimerId, m_nReconnectMs);
    return 0;
}


LRESULT CBroadcast::OnLogonComplete(WPARAM, LPARAM)
{
    // Market 1 sets bit 2 and any other market sets bit 1. ORing the bit in lets both markets be
    // marked.
    if (m_pProtocol && m_pProtocol->IsReady() == 0)
        gApp.m_nBroadcastNotReady |= (m_nMarket == 1 ? 2 : 1);
    return 0;
}
