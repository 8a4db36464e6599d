/*
 * Places and clears X.25 calls for a channel and turns the adapter's completion events into
 * handler calls. Init starts the adapter and fills the call block. Open restores the saved
 * addresses and places the call, either directly or through a named server. OnSocketEvent reads a
 * bounded number of events, drops those of other circuits or of kinds without a row, and calls the
 * handler that FindHandler picks. Receive routes status-0 events by kind to the subclass hooks,
 * and every event buffer goes back to the adapter.
 */
#include "hostcomm/CX25.h"

#include <algorithm>

#include <cstdio>
#include <cstring>

#include "hostcomm/HostCommLog.h"
#include "platform/KzWindowMessages.h"
#include "hostcomm/HostCommServices.h"
#include "hostcomm/HostMessage.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzWindow.h"

namespace {

using Entry = CX25::DispatchEntry;

// Rows by completion kind: status 0 receives, the listed statuses are circuit errors or the
// end of the call, anything else takes the circuit down.
const Entry kKind0[] = {{&CX25::Receive, 0},          {&CX25::OnCircuitError, 9},   {&CX25::OnCircuitError, 18},
                        {&CX25::OnCircuitError, 144}, {&CX25::OnCircuitError, 145}, {&CX25::OnCircuitError, 146},
                        {&CX25::OnCircuitError, 147}, {&CX25::OnCircuitError, 160}, {&CX25::OnCircuitError, 176},
                        {&CX25::OnCallEnded, 10},     {&CX25::OnCircuitDown, CX25::kEndOfRow}};
const Entry kKind1[] = {{&CX25::Receive, 0}, {&CX25::OnCircuitDown, CX25::kEndOfRow}};
const Entry kKind3[] = {{&CX25::Receive, 0}, {&CX25::OnCallEnded, 10}, {&CX25::OnCircuitDown, CX25::kEndOfRow}};
const Entry kKind7[] = {{&CX25::Receive, 0},
                        {&CX25::OnCallEnded, 10},
                        {&CX25::OnCallEnded, 20},
                        {&CX25::OnCircuitDown, CX25::kEndOfRow}};
const Entry kKind8[] = {{&CX25::Receive, 0},
                        {&CX25::OnCallEnded, 20},
                        {&CX25::OnCallEnded, 144},
                        {&CX25::OnCircuitDown, CX25::kEndOfRow}};

// Kinds other than 0, 1, 3, 7 and 8 give null, and their events are given back unhandled.
const Entry* RowOf(int kind)
{
    switch (kind) {
    case 0:
        return kKind0;
    case 1:
        return kKind1;
    case 3:
        return kKind3;
    case 7:
        return kKind7;
    case 8:
        return kKind8;
    default:
        return nullptr;
    }
}

// Null parameter text becomes an empty string.
std::string Text(const char* s) { return s ? s : ""; }

} // namespace

// The saved copies are what Open restores before each call, so changes to the working strings last
// one call only.
CX25::CX25(NetworkProtocolOwner* owner, const char* remote, const char* local, const char* callData,
           const char* serverName)
    : CNetworkProtocol(owner), m_strRemote(Text(remote)), m_strLocal(Text(local)), m_strCallData(Text(callData)),
      m_strServer(Text(serverName)), m_strSavedRemote(m_strRemote), m_strSavedLocal(m_strLocal),
      m_strSavedCallData(m_strCallData)
{
}

CX25::~CX25() = default;

CX25::Handler CX25::FindHandler(int completionKind, int status)
{
    const Entry* row = RowOf(completionKind);
    if (!row)
        return nullptr;
    // The loop relies on each row ending with kEndOfRow, whose handler catches any unlisted
    // status. Trace: kind 3 with status 10 matches the second entry and gives OnCallEnded; kind 3
    // with status 5 reaches the end marker and gives OnCircuitDown.
    for (;; ++row)
        if (row->status == status || row->status == kEndOfRow)
            return row->handler;
}

int CX25::Init()
{
    // The owner window receives the adapter's event messages and the link-lost posts; without an
    // owner it stays null.
    m_hOwner = m_pOwner ? m_pOwner->GetOwnerHwnd() : nullptr;
    if (kz::x25::Start(1, WM_X25_EVENT) != 0) {
        hostcomm::ShowNotice("Error in X25init");
        return 0;
    }
    std::memset(&m_callBlock, 0, sizeof m_callBlock);
    const size_t n = std::min(m_strCallData.size(), kMaxCallData);
    m_callBlock.length = u32(n);
    std::memcpy(m_callBlock.data, m_strCallData.data(), n);
    return 1;
}

void CX25::PostLinkLost() { kz::PostMessage(m_hOwner, WM_LINK_LOST, 0, 0); }

intptr_t CX25::Open()
{
    m_strRemote = m_strSavedRemote;
    m_strLocal = m_strSavedLocal;
    m_strCallData = m_strSavedCallData;
    // The call's length field holds 0 to 15: longer call data would go out cut short.
    if (m_strCallData.size() > kMaxCallData) {
        hostcomm::WriteAppLog("X25 call data longer than 15 characters: " + m_strCallData);
        PostLinkLost();
        return 0;
    }
    m_callBlock.length = u32(m_strCallData.size());
    std::memcpy(m_callBlock.data, m_strCallData.data(), m_strCallData.size());
    int result;
    if (m_strServer.empty()) {
        result = kz::x25::PlaceCall(m_strRemote.c_str(), m_strLocal.c_str(), &m_callBlock, 255, 0, &m_nCircuitId,
                                    m_hOwner);
    } else {
        kz::x25::ServerBlock server{};
        // The name is cut to leave the last byte of its zero-initialised field as zero.
        server.length = u32(std::min(m_strServer.size(), sizeof server.name - 1));
        std::memcpy(server.name, m_strServer.data(), server.length);
        kz::x25::CallDataBlock callData{};
        callData.length = u32(m_strCallData.size());
        std::memcpy(callData.data, m_strCallData.data(), m_strCallData.size());
        const int facility = 255;
        result = kz::x25::PlaceCallViaServer(&m_nCircuitId, 0, &facility, 0, 0, &callData, &server,
                                             m_strRemote.c_str(), m_strLocal.c_str(), m_hOwner);
    }
    // Only -1 counts as failure. The circuit is then marked unconnected and the owner is told, yet
    // Open still returns 1, so the caller learns of the failure through WM_LINK_LOST.
    if (result == -1) {
        m_nCircuitId = -1;
        PostLinkLost();
    }
    return 1;
}

LRESULT CX25::OnSocketEvent(WPARAM wParam, LPARAM lParam)
{
    // Handlers may set m_lResult (the interactive reply length), which becomes this message's
    // return value.
    m_lResult = 0;
    int read = 0;
    for (; read < kMaxEventsPerTurn; ++read) {
        const int rc = kz::x25::ReadEvent(wParam, 0, &m_event);
        if (rc == -1) {
            const int error = kz::x25::LastError();
            // These codes end the turn without a notice; any other is shown as four hex digits,
            // for example 0x20 as "X25 Error - code 0020h".
            if (error != 0xFF && error != 0x109 && error != 0x10A) {
                char text[64];
                std::snprintf(text, sizeof text, "X25 Error - code %04Xh", unsigned(error));
                hostcomm::ShowNotice(text);
            }
            break;
        }
        if (rc != 0) {
            hostcomm::ShowNotice("Unexpected EICON error code");
            break;
        }
        // An event of an earlier call (one cleared and replaced meanwhile) concerns nobody now.
        if (m_event.circuitId != m_nCircuitId) {
            GiveBackEventBuffer();
            continue;
        }
        const Handler handler = FindHandler(m_event.completionKind, m_event.status);
        if (!handler) {
            GiveBackEventBuffer();
            continue;
        }
        (this->*handler)();
    }
    // A full turn may leave events unread, so the message is reposted and the rest are read in a
    // later turn, with other messages running in between.
    if (read == kMaxEventsPerTurn)
        kz::PostMessage(m_hOwner, WM_X25_EVENT, wParam, lParam);
    return m_lResult;
}

void CX25::GiveBackEventBuffer()
{
    // Clearing the pointer keeps a later call from freeing the same buffer again, since Receive
    // and the handlers can each call this.
    if (m_event.buffer) {
        if (kz::x25::FreeBuffer(m_event.buffer) != 0)
            hostcomm::ShowNotice("EICON Memory problem");
        m_event.buffer = nullptr;
    }
}

LRESULT CX25::OnCircuitDown()
{
    GiveBackEventBuffer();
    m_bReady = 0;
    PostLinkLost();
    return 0;
}

LRESULT CX25::OnCircuitError()
{
    char work[128];
    kz::x25::ErrorDetail(work, sizeof work);
    return OnCircuitDown();
}

void CX25::PostReceiveBuffer()
{
    // The base size is 0, so a plain CX25 posts nothing; the broadcast and interactive subclasses
    // give 1024 and 512.
    const u32 size = ReceiveBufferSize();
    if (size == 0)
        return;
    u8* buffer = kz::x25::AllocateBuffer(int(size));
    if (!buffer) {
        hostcomm::ShowNotice("Error in x25alloc");
        return;
    }
    // On a failed post the link is reported lost and the buffer is freed here.
    if (kz::x25::PostReceive(m_nCircuitId, buffer, int(size), 0, m_hOwner) == -1) {
        PostLinkLost();
        kz::x25::FreeBuffer(buffer);
    }
}

LRESULT CX25::Receive()
{
    switch (m_event.completionKind) {
    case kz::x25::kKindCallCompleted:
        OnCallCompleted();
        break;
    case kz::x25::kKindBufferWanted:
        PostReceiveBuffer();
        break;
    case kz::x25::kKindDataReceived:
        PostReceiveBuffer();
        if (m_event.buffer)
            OnDataReceived(m_event.buffer, int(std::min<u32>(m_event.dataLength, ReceiveBufferSize())));
        GiveBackEventBuffer();
        break;
    default: // a send completed, or anything else
        GiveBackEventBuffer();
        break;
    }
    return 0;
}

LRESULT CX25::OnCallEnded()
{
    m_nCircuitId = -1;
    m_bReady = 0;
    GiveBackEventBuffer();
    // Only done when the owner has a nonzero connection selector; the low byte of the market goes
    // as wParam.
    if (m_pOwner && m_pOwner->GetConnectionSelector() != 0) {
        // The report window ends the market's download; it carries nothing else, so no block
        // goes with it (the window would have nothing to free it with).
        if (HWND report = hostcomm::FindReportWindow())
            kz::PostMessage(report, WM_REPORT_STATUS, WPARAM(m_pOwner->GetMarket() & 0xFF), 0);
    }
    return 0;
}

void CX25::SetAddresses(const char* remote, const char* local, const char* callData)
{
    // All three must be given; any null leaves every address unchanged. SetCallParameters instead
    // takes null as empty and also sets the server.
    if (!remote || !local || !callData)
        return;
    m_strRemote = m_strSavedRemote = remote;
    m_strLocal = m_strSavedLocal = local;
    m_strCallData = m_strSavedCallData = callData;
}

void CX25::SetCallParameters(const char* remote, const char* local, const char* callData, const char* serverName)
{
    m_strRemote = m_strSavedRemote = Text(remote);
    m_strLocal = m_strSavedLocal = Text(local);
    m_strCallData = m_strSavedCallData = Text(callData);
    m_strServer = Text(serverName);
}
