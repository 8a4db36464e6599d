#pragma once
// The hidden window that owns one transport and routes what it receives. Every received host
// message is looked up by transaction code in the session's three routing tables and a private
// copy goes (WM_DATA_BLOCK) to every open window of the kinds listed for it. While the market's
// message-area download runs, order and trade replies are held back in arrival order and
// replayed, 30 per turn, once the download is done.
//
// A network window lives in one worker thread; all its handlers run there, and the hold queue
// is touched by that thread only.
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hostcomm/CNetworkProtocol.h"
#include "hostcomm/LaggingReceivers.h"
#include "platform/KzWindowMessages.h"
#include "platform/KzWindow.h"
#include "session/RoutingTables.h"

inline constexpr UINT WM_NETWORK_CREATE = 0x0001; // the window's creation (WM_CREATE)

// Largest host message the terminal handles whole (header and body).
inline constexpr int kMaxHostMessage = 1024;
inline constexpr int kHostHeaderSize = 38;

// One held message as AddMessageToList takes it: the message (processor order) and where it
// was going. The whole message is kept, up to the largest host message.
struct HELD_MESSAGE {
    u8 message[kMaxHostMessage];
    u32 mask;        // window-kind mask of the routing entry
    u16 table;       // routing table index 0..2
    u16 firstKind;   // 30 * table
    u16 size;        // bytes of `message` in use
};

// A held message's movable block: the record and the handle of the next block (0 in the last).
struct HELD_MESSAGE_BLOCK {
    HELD_MESSAGE record;
    HGLOBAL next;
};

class CNetworkWindow : public KzWindow, public NetworkProtocolOwner
{
public:
    static constexpr int kHeldCodeCount = 81;
    static constexpr int kReplayPerTurn = 30;
    // Held replies kept at most (about 10 MB); beyond it the oldest goes, logged once a download.
    static constexpr int kMaxHeld = 10000;

    // The routing tables and their counts default to the session's.
    CNetworkWindow(int market, const ROUTING_TABLE* tables = nullptr, const i32* counts = nullptr);
    ~CNetworkWindow() override;

    // Gives the window its handle in the calling thread (its thread from then on) and runs its
    // creation step (OnWindowCreated). False when the handle could not be made.
    bool Create(const QString& name, int controlId);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // --- Operations the windows of each channel override ---------------------------------------
    virtual LRESULT OnTimer(UINT_PTR id);
    void Dispatch(uint8_t* message, int size, int streamId) override;
    // Replays up to 30 held messages (wParam low word the market); returns the number still held.
    virtual int ReRouteMessage();
    virtual int IsConnected();
    virtual void SetAddresses(const char* remote, const char* local, const char* callData);
    void PostMessageLine(const char* text) override;
    int GetConnectionSelector() const override { return m_nConnectionSelector; }
    virtual void SetConnectionSelector(int value) { m_nConnectionSelector = value; }
    int GetMarket() const override { return m_nMarket; }
    HWND GetOwnerHwnd() const override { return GetSafeHwnd(); }
    void StartIdleTimer(unsigned milliseconds) override;
    // A window that keeps a lagging receiver's feed (KeepLatestForLaggingReceivers) is never
    // busy: its transport reads on whatever a receiver does.
    bool ReceiversBusy() const override;
    // What is kept for receivers that lag (null for a window that posts everything).
    const broadcast::LaggingReceivers* Lagging() const { return m_pLagging.get(); }

    // An event of an X.25 transport (either channel): handed to the transport.
    virtual LRESULT OnX25Event(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnUdpEvent(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnTcpEvent(WPARAM wParam, LPARAM lParam);
    // Frees the request's block; the interactive window sends it.
    virtual LRESULT OnSendRequest(WPARAM wParam, LPARAM lParam);
    // Replays held messages, 30 a turn, until none is left; then messages are routed directly.
    virtual LRESULT OnDrainQueue(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnWindowCreated(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnLinkLost(WPARAM wParam, LPARAM lParam);
    // Closes a connected transport and frees every held message.
    virtual LRESULT OnLogoff(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnLogonComplete(WPARAM wParam, LPARAM lParam);

    // --- Hold queue ---------------------------------------------------------------------------
    void AddMessageToList(const HELD_MESSAGE& record);
    // Frees every held block and arms holding again for the next logon.
    void DeleteList();
    int GetHeldCount() const { return m_nHeldCount; }
    bool IsDirect() const { return m_bDirect != 0; }
    bool IsReplayPending() const { return m_bReplayPending != 0; }
    // True for the 81 order and trade reply codes that wait for the download.
    bool IsHeldCode(i16 code) const;

    CNetworkProtocol* GetProtocol() const { return m_pProtocol; }
    UINT_PTR GetIdleTimerId() const { return m_nIdleTimerId; }
    UINT_PTR GetReconnectTimerId() const { return m_nReconnectTimerId; }
    // Period the idle timer runs with instead of the one the transport asks for (0: as asked).
    void SetIdlePeriodOverride(unsigned milliseconds) { m_nIdlePeriodOverride = milliseconds; }

protected:
    // The routing core shared by both channels. `size` bytes of `message` were received and
    // checked. Returns the number of windows reached (a copy posted, or left out by the
    // window's filter); *held is set when at least one table held the message back.
    int RouteReceived(const u8* message, int size, u16 value, bool* held);
    // Posts one copy to every registered window of every kind in the mask whose filter
    // (SetRouteFilter) does not leave the message out; the last post's result in *lastPosted.
    int DeliverByMask(int table, u32 mask, u16 value, const u8* message, int size, bool* lastPosted);
    // The body of ReRouteMessage: replays with wParam low word `value`.
    int ReplayHeld(u16 value);
    // The body of OnDrainQueue.
    LRESULT DrainHeld();
    // Checks a received message: a whole header, a length field that matches the bytes
    // received and no more than the largest host message. Logs and returns false otherwise.
    bool CheckReceived(const u8* message, int size, int* length) const;
    // The same check: why the message cannot be routed, empty (and its length) when it can.
    std::string ReceivedProblem(const u8* message, int size, int* length) const;
    // The base link-loss handling: hands the market to the main frame, which logs it off and
    // tells the user in the GUI thread.
    LRESULT HandleLinkLost(WPARAM wParam, LPARAM lParam);
    void SortHeldCodes();
    // Logs how many held replies the cap dropped, once the hold ends.
    void ReportHeldDropped();
    // Frees the transport; the derived destructors call it while their object is whole.
    void DeleteProtocol();
    // From now on a receiver whose queue reaches the lag mark has its pictures kept latest per
    // security and its other messages kept in order here, instead of the reading being held
    // back for every receiver (the broadcast windows; broadcast/LaggingReceivers.h).
    void KeepLatestForLaggingReceivers();
    // Posts what is kept while the receivers take it; the timer goes once nothing is.
    void FlushLagging();
    static constexpr UINT_PTR kLagTimerId = 400;
    static constexpr unsigned kLagTimerMs = 5;

    CNetworkProtocol* m_pProtocol = nullptr;
    int m_nMarket = 0;
    RouteFilterView m_RouteFilters;
    const ROUTING_TABLE* m_pRouteTables = nullptr;
    const i32* m_pRouteCounts = nullptr;
    i16 m_HeldCodes[kHeldCodeCount] = {};
    HGLOBAL m_hHeldHead = nullptr;
    HGLOBAL m_hHeldTail = nullptr;
    int m_nHeldCount = 0;
    int m_nHeldDropped = 0;
    int m_bDirect = 0;
    int m_bReplayPending = 1;
    UINT_PTR m_nIdleTimerId = 200;
    UINT_PTR m_nReconnectTimerId = 100;
    int m_nConnectionSelector = 0;
    unsigned m_nIdlePeriodOverride = 0;
    // The last receiver found with half its queue's limit waiting, until it has taken most of it.
    mutable HWND m_hBusyReceiver = nullptr;
    std::unique_ptr<broadcast::LaggingReceivers> m_pLagging;
    bool m_bLagTimer = false;

private:
    // The registered handles of each window kind the routing posted to, as copied when the
    // registry last changed (CAppSession::RegistryChanges): every message asks for them.
    const std::vector<HWND>& RouteHandles(int kind);
    std::vector<std::vector<HWND>> m_RouteHandles;
    std::vector<bool> m_RouteHandlesKnown;
    std::uint64_t m_nRouteHandlesAt = ~std::uint64_t(0);
};
