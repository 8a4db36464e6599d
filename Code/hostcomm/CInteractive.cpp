/*
 * Runs a market's interactive channel. The constructor copies the settings record and builds a TCP
 * or X.25 transport from it. Dispatch counts every message, routes replies by a value holding the
 * market in both bytes, and logs a reply that no window took and that was not held. OnSendRequest
 * may switch the X.25 call between the primary and the report call data before it hands the
 * request block to the transport. OnLinkLost resets the transport, clears the list and tells the
 * first main frame, before the base class handles the loss.
 */
#include "hostcomm/CInteractive.h"

#include <cstdio>
#include <string>

#include "hostcomm/CTCPInteractive.h"
#include "hostcomm/CX25Interactive.h"
#include "hostcomm/HostCommLog.h"
#include "hostcomm/HostMessage.h"
#include "core/WindowTypes.h"
#include "session/CAppSession.h"
#include "platform/KzWindowMessages.h"

namespace {

std::string field(const char* text, std::size_t width)
{
    std::size_t n = 0;
    while (n < width && text[n])
        ++n;
    return std::string(text, n);
}

template <std::size_t N>
std::string field(const char (&text)[N])
{
    return field(text, N);
}

// The call data of the report connection: the primary call data up to and including its last
// '_', then "rpt".
std::string reportCallData(const std::string& primary)
{
    const std::size_t cut = primary.rfind('_');
    return (cut == std::string::npos ? std::string() : primary.substr(0, cut + 1)) + "rpt";
}

} // namespace

CInteractive::CInteractive(int market, const ROUTING_TABLE* tables, const i32* counts, int forceX25,
                           const CONNECTION_SETTINGS* settings)
    : CNetworkWindow(market, tables, counts)
{
    // The record is kept because OnSendRequest reads it for later calls. A market other than 0 or
    // 1 with no settings leaves every field empty, which selects X.25.
    if (settings)
        m_Settings = *settings;
    else if (market == 0 || market == 1)
        m_Settings = gApp.m_Config[market].m_ConnectionSettings;

    if (!forceX25 && field(m_Settings.InteractiveProtocol) == "TCP") {
        m_pProtocol = new CTCPInteractive(this, field(m_Settings.InteractiveIPAddress).c_str(),
                                          field(m_Settings.InteractiveTCPPort).c_str(),
                                          field(m_Settings.LocalIPAddress).c_str());
        m_bTcp = 1;
    } else {
        m_pProtocol = new CX25Interactive(this, field(m_Settings.InteractiveX25Address).c_str(),
                                          field(m_Settings.LocalAddress).c_str(),
                                          field(m_Settings.InteractiveX25CallData).c_str(),
                                          field(m_Settings.EiconServerName).c_str());
        m_bTcp = 0;
    }
}

CInteractive::~CInteractive()
{
    if (m_pProtocol && m_pProtocol->IsConnected())
        m_pProtocol->Close();
    DeleteProtocol();
}

LRESULT CInteractive::OnTimer(UINT_PTR id)
{
    // Timer 100 is only stopped here; nothing else is done on it.
    if (id == 100)
        KillTimer(100);
    return 0;
}

void CInteractive::Dispatch(uint8_t* message, int size, int)
{
    // Every message is counted, including refused ones, and the count appears in the failure line.
    ++m_nPacketCount;
    int length = 0;
    if (!CheckReceived(message, size, &length))
        return;
    // Market 1 gives 1 | 1 << 8 = 257.
    const u16 value = static_cast<u16>((m_nMarket & 0xFF) | ((m_nMarket & 0xFF) << 8));
    bool held = false;
    const int posted = RouteReceived(message, length, value, &held);
    // Only a reply that was neither held nor posted to any window is logged.
    if (!held && posted == 0) {
        char line[96];
        std::snprintf(line, sizeof line, "Route faild: TCode - %d, Pckt Count:%u",
                      int(hostmsg::GetTransactionCode(message)), static_cast<unsigned>(m_nPacketCount));
        hostcomm::WriteAppLog(line);
    }
}

LRESULT CInteractive::OnTcpEvent(WPARAM wParam, LPARAM lParam)
{
    return m_pProtocol ? m_pProtocol->OnSocketEvent(wParam, lParam) : 0;
}

LRESULT CInteractive::OnSendRequest(WPARAM wParam, LPARAM lParam)
{
    // The block arrives in lParam. With no transport it is freed here, since whoever posted it has
    // passed it on.
    auto block = reinterpret_cast<HGLOBAL>(lParam);
    if (!m_pProtocol) {
        if (block)
            CUtilBlocks::FreeBlock(block);
        return 0;
    }
    const int selector = LOWORD(wParam);
    // Any non-zero selector on X.25 sets the report call data each time. TCP ignores the selector
    // for call parameters.
    if (selector != 0 && !m_bTcp) {
        // The report connection: the same circuit details with the report call data.
        const std::string callData = reportCallData(field(m_Settings.InteractiveX25CallData));
        m_pProtocol->SetCallParameters(field(m_Settings.InteractiveX25Address).c_str(),
                                       field(m_Settings.LocalAddress).c_str(), callData.c_str(),
                                       field(m_Settings.EiconServerName).c_str());
    } else if (selector == 0 && m_nConnectionSelector != 0 && !m_bTcp) {
        // Back to the primary connection: the report call ends first.
        if (m_pProtocol->IsConnected())
            m_pProtocol->Close();
        m_pProtocol->SetCallParameters(field(m_Settings.InteractiveX25Address).c_str(),
                                       field(m_Settings.LocalAddress).c_str(),
                                       field(m_Settings.InteractiveX25CallData).c_str(),
                                       field(m_Settings.EiconServerName).c_str());
    }
    // Remembered so that the next request with selector 0 knows it must switch back.
    m_nConnectionSelector = selector;
    // The transport owns the block from here on.
    m_pProtocol->Send(HIWORD(wParam), block);
    return 0;
}

LRESULT CInteractive::OnLinkLost(WPARAM, LPARAM lParam)
{
    // The transports close their socket before they report the loss; closing again puts the
    // transport back to its first state, so that the next request connects afresh and its
    // replies are read.
    gApp.m_bInteractiveClosed = 1;
    if (m_pProtocol)
        m_pProtocol->Close();
    DeleteList();
    const std::vector<HWND> frames = gApp.GetRegisteredHandles(WindowType::KOVAMain);
    // Only the first registered main frame is told, and it is sent the message rather than posted
    // it.
    if (!frames.empty())
        kz::SendMessage(frames.front(), WM_INTERACTIVE_CLOSED, 0, 0);
    return HandleLinkLost(1, lParam);
}

