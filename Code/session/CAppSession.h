#pragma once
#include <atomic>
// The program's global state: one object, gApp, reached directly by every subsystem.
//
// Above all it holds the window registry: for every window type the list of windows of that
// type, its limit, the free-for-reuse flags and the thread that owns each window. The registry,
// the counts, the single-instance table, the thread slots and the window-order lists are used
// from the GUI thread and the workers, so they are guarded by one mutex (m_RegistryMutex). The
// mutex is never held while a message is sent or a window is created or destroyed, because
// those run handlers that come back to the registry. Code outside the session uses the
// operations below; a caller that must read several members at once takes LockRegistry().
#include "session/CMarketSession.h"
#include "platform/KzTypes.h"
#include "session/RoutingTables.h"
#include "core/CMD5.h"
#include "core/WindowTypes.h"
#include "localdb/ldb_records.h"
#include "settings/AppSettingsFields.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <mutex>
#include <span>
#include <vector>

class KzWindow;
class QThread;
class QWidget;
class QFont;
class QComboBox;
class CKovaPlusDB;
class CUtility;

// The fixed vocabulary lists with which the market watch, order, inquiry and backup windows fill
// and read their combo boxes.
enum class Vocabulary {
    Books,
    OptionTypes,
    MarketTypes,
    RecallRepay,
    OpenClose,
    Cover,
    Validity,
    OrderTerms,
    AccountTypes,
    Days,
    BookCodes,
    LendingActions,
};

inline constexpr int kWindowTypeCount = 68;
inline constexpr int kThreadSlotCount = 6;
inline constexpr int kSingleInstanceCount = 45;
inline constexpr int kNetworkWindowCount = 6;

// One entry of the window registry.
class TASK_INFO {
public:
    KzWindow* pWnd = nullptr; // the registered window (a view, a dialog or a handler window)
    HWND hWnd = nullptr;      // its handle when registered: what other threads post to
    u32 layout1[3] = {};      // cleared with the entry, no other use
    i32 nStdHeight = 0;       // standard height of a standard window (message windows)
    u32 layout2[2] = {};
    i32 bFree = 0;            // hidden as a closed task: may be handed out again
    DWORD dwThreadId = 0;     // thread that created (owns) the window
    u8 bTheme = 1;            // 0 for hidden service windows that take no colour scheme
};

// The colours a new window of a kind without a scheme record starts from, one record per kind
// (m_DefaultColours). The colour scheme keeps them up to date from scheme files and writes them
// for windows that are not open.
struct SESSION_DEFAULT_COLOURS {
    // The colours of each record in scheme order (0x00BBGGRR), laid out as the kind's colour
    // record of core/ColourRecords.h.
    u32 mktInquiry[3];     // kind 11, COLOR_SECMKTINQUIRY
    u32 mbo[8];            // 12, COLOR_MBO
    u32 spreadMbp[4];      // 8, COLOR_SPREAD_MBP
    u32 activityLog[4];    // 37, COLOR_INQUIRY
    u32 spdActivityLog[3]; // 39, COLOR_SPD_ACTIVITY_LOG
    u32 orderStatus[4];    // 40, COLOR_ORDSTAT
    u32 spdOrderStatus[4]; // 41, COLOR_ORDSTAT
    u32 auctionInquiry[4]; // 47, COLOR_INQUIRY
    u32 spdOutOrders[2];   // 31, COLOR_SPD_OUT_ORD
    u32 snapQuote[7];      // 30, COLOR_SNAPQUOTE
    // The kind's record (ColourRecordBytes(kind) bytes), or null for a kind without one.
    void* Record(int kind);
    // The built-in session colours; the snap quote takes only its first two.
    void SetBuiltIn();
};

// A frame that keeps an order level in m_WndZOrder.
struct WNDZORDER {
    QWidget* pFrame = nullptr;
    i32 nLevel = 0;
};

// An entry of the single-instance table: the window, a second copy of it, the owning thread
// (0 or the GUI thread for windows of the GUI thread). Empty when pWnd is null.
struct SINGLE_INSTANCE {
    KzWindow* pWnd = nullptr;
    KzWindow* pObject = nullptr;
    DWORD dwThreadId = 0;
};

// Slots of the single-instance table. Every window that may exist once owns its own slot;
// the others stay empty.
namespace SingleInstanceSlot {
inline constexpr int SecurityList = 0;
inline constexpr int MultipleIndex = 3;      // multiple index data
inline constexpr int OnlinePrint = 6;        // online slip printing settings
inline constexpr int OfflinePrint = 7;       // offline slip printing
inline constexpr int OfflineOrderEntry = 8;
inline constexpr int MarketMovement = 9;
inline constexpr int IndexInquiry = 12;
inline constexpr int IndexGraph = 13;
inline constexpr int LimitsSheet = 14;
inline constexpr int UserBranchLimits = 15;
inline constexpr int ActiveSecurities = 19;
inline constexpr int AlertConfig = 21;
inline constexpr int OnlineBackup = 23;
inline constexpr int MarketWatchContainer = 24;
inline constexpr int OrderInitiation = 28;   // read by order initiation
// The security-wise user order quantity limits dialog has its own slot: it used to share 13 with
// the index graph, so closing one cleared the other and a second graph could be opened.
inline constexpr int SUOQLDialog = 29;
// The logon status dialog ("Logon in Progress ..") has its own slot instead of sharing 24.
inline constexpr int LogonStatus = 30;
} // namespace SingleInstanceSlot

// Network window slots of m_NetworkWindows.
namespace NetworkWindowSlot {
inline constexpr int InteractiveCM = 0;
inline constexpr int InteractiveZORA = 1;
inline constexpr int BroadcastCM = 2;
inline constexpr int BroadcastZORA = 3;
} // namespace NetworkWindowSlot

// What the session needs to know of task frames to pass the focus on when one closes. The
// child frame and the market watch install it; without it the operation only prunes the list.
struct FrameOrderOps {
    std::function<int(HWND frame)> visibilityState;  // the frame's four-state visibility byte
    std::function<bool(HWND frame)> isVisible;
    std::function<bool(HWND frame)> isLocked;         // focus-mode byte is 1
    std::function<HWND()> firstMarketWatchFrame;      // frame of type 7 entry 0, or null
    std::function<void()> focusMarketWatch;
    std::function<void(HWND frame)> focusActiveView;
    std::function<int(QWidget* frame)> orderLevel;    // the frame's current order level
};

class CAppSession : public AppSettingsFields {
public:
    CAppSession();
    virtual ~CAppSession();
    CAppSession(const CAppSession&) = delete;
    CAppSession& operator=(const CAppSession&) = delete;

    // --- Start-up -----------------------------------------------------------------------------
    // The scale factors from the primary screen; the full message window's rows leave room for a
    // caption of `captionHeight` pixels (the shell measures it: sessionui::InitScreenFactors).
    void InitScreenFactors(int captionHeight = 0);
    void InitTaskLimits();
    void BuildRoutingTables();
    void ClearBroadcastUpFlags();
    // Puts the registry, counts, flags, tables and slots back to their state after construction
    // (the object is static; tests start each case from a clean session).
    void ResetForTest();

    // --- Window registry ----------------------------------------------------------------------
    // A caller holding the lock may change entries: the registry counts as changed.
    std::unique_lock<std::mutex> LockRegistry() const
    {
        std::unique_lock lk(m_RegistryMutex);
        m_nRegistryChanges.fetch_add(1, std::memory_order_release);
        return lk;
    }
    // Raised, under the registry's lock, whenever registered windows may have changed: a copy
    // of the handles of a type (CopyRegisteredHandles) made after reading a value stays right
    // while the value stays the same. The broadcast routing keeps its copies on it instead of
    // taking the lock for every message.
    std::uint64_t RegistryChanges() const { return m_nRegistryChanges.load(std::memory_order_acquire); }
    // Registers `window` under `type` in the next entry; the owning thread is the window's (or
    // the calling thread when it has no handle yet). bFree keeps the value an opener set on the
    // entry beforehand, unless clearFree (a view added as a tab to an existing frame).
    // Returns the entry index, -1 when the type is unknown or its list is full.
    int RegisterWindow(int type, KzWindow* window, bool clearFree = false, u8 theme = 1);
    // Removes the window's entry, moving the later entries down; false when it is not there.
    bool RemoveRegisteredWindow(int type, const KzWindow* window);
    int FindRegisteredWindow(int type, const KzWindow* window) const;
    // A window's "System Configuration" command: the sheet is to open on the appearance page with
    // this window chosen.
    void SelectColourPage(int type, const KzWindow* window);
    // Hands out a free registered window among the first `eligible` entries, clearing its flag.
    KzWindow* OpenTask(int type, int eligible);
    // Reuse protocol step 1: marks the entry the next window will take as free; false when the
    // type is full.
    bool MarkNextEntryFree(int type);
    bool SetTaskFree(int type, int index, bool free);
    int GetTaskCount(int type) const;
    int GetTaskLimit(int type) const;
    TASK_INFO GetTaskInfo(int type, int index) const;
    // Handles of the registered windows of a type, in registry order (what routing posts to).
    std::vector<HWND> GetRegisteredHandles(int type) const;
    // The same into `out` without allocating (the broadcast routing asks for every message):
    // the number of handles, which may exceed `capacity` (then only the first `capacity` are
    // written and the caller asks GetRegisteredHandles).
    int CopyRegisteredHandles(int type, HWND* out, int capacity) const;

    // --- Single-instance table ----------------------------------------------------------------
    SINGLE_INSTANCE GetSingleInstance(int slot) const;
    // Takes an empty slot for `window` (both pointer words and the owning thread); false when
    // the slot is taken or out of range, so two openers cannot both create the window.
    bool ClaimSingleInstance(int slot, KzWindow* window, DWORD threadId = 0);
    // Empties the slot when it holds `window` (any window when null); false otherwise.
    bool ReleaseSingleInstance(int slot, const KzWindow* window = nullptr);

    // --- Thread slots -------------------------------------------------------------------------
    void SetThreadSlot(int slot, QThread* thread, DWORD threadId);
    void ClearThreadSlot(int slot);
    QThread* GetThread(int slot) const;
    DWORD GetThreadIdOfSlot(int slot) const;
    // The hidden thread window of a worker (null for slot 0 and for empty slots).
    void SetThreadWindow(int slot, HWND window);
    HWND GetThreadWindow(int slot) const;
    int GetThreadIndex(DWORD threadId) const;
    int GetThreadSlot(const QThread* thread) const;

    // --- Network windows ----------------------------------------------------------------------
    void SetNetworkWindow(int slot, KzWindow* window);
    TASK_INFO GetNetworkWindow(int slot) const;

    // --- Window order -------------------------------------------------------------------------
    void UpdateWindowOrder(QWidget* frame, u8 level);
    void RemoveClosedWindow(HWND frame);
    void AddToFrameOrder(HWND frame);
    static void SetFrameOrderOps(FrameOrderOps ops);

    // --- Routing ------------------------------------------------------------------------------
    static int GetRoutingTableIndex(int windowType) { return RoutingTableIndexOf(windowType); }
    static u32 GetRoutingMask(int windowType) { return RoutingMaskOf(windowType); }
    // The enabled entry of `code` in table `table`, or null.
    const ROUTE_ENTRY* LookupRoute(int table, i16 code) const;
    // Posts a copy of the message (WM_DATA_BLOCK, wParam low word `value`) to every registered
    // window of every type of `mask` in table `table`. Returns the number of copies posted.
    int DeliverByMask(int table, u32 mask, u16 value, const void* data, i16 size) const;
    // Looks the code up in the three tables and delivers; the number of copies posted.
    int RouteMessage(i16 code, u16 value, const void* data, i16 size) const;
    // The same, logging "Route faild: TCode - %d, Pckt Count:%u" when nothing was delivered.
    int RouteMessageLogged(i16 code, u16 value, const void* data, i16 size, u32 packetCount) const;

    // --- Per-thread database handles (CAppSessionDB.cpp) ---------------------------------------
    // Each runs in the thread whose handles it concerns; the slot is the calling thread's. A
    // thread that holds no slot opens nothing (0) and has nothing to close (1).
    int OpenCommonDB(int market);
    int OpenIndividualDB(int market);
    // From the GUI thread: slot 0 here, every worker through its thread window, in slot order.
    int OpenCommonDBInAllThreads(int market);
    int OpenIndividualDBInAllThreads(int market);
    int CloseCommonDBForThread();
    int CloseIndividualDBForThread(int market);
    int CloseCommonDBInThreads();
    int CloseAllDatabases(int market);
    // Another user's individual database of the market, for the online backup.
    int OpenUserDBForThread(int market, long long userId);

    // --- Session services (CAppSessionServices.cpp) -------------------------------------------
    // "CM" 0, "ZORA" 1, anything else -1 (exact comparison).
    static int GetMarketIndex(const QString& name);
    // 0 "CM", 1 "ZORA", anything else the empty text; returns `out`.
    static QString& GetMarketName(QString& out, int market);
    // "ALL" 0, "NORMAL" 1, "ODDLOT" 2, "RETDEBT" 3, "AUCTION" 4, anything else -1.
    static int GetBookTypeIndex(const QString& name);
    static QString& GetBookTypeName(QString& out, int index);
    static std::span<const char* const> GetVocabulary(Vocabulary list);
    // Markets whose session record has its logged-on flag set (0 to 2).
    int GetLoggedOnMarketCount() const;
    // The sixteen program fonts (made on first use: no font exists before the application) and
    // the default font of the user's size and face.
    void CreateFonts();
    void DeleteFonts();
    QFont* GetFont(int index);
    void CreateDefaultFont();
    // Marks the functions a restricted user of the market may not use.
    void InitRightsRecord(int market);
    // Puts "ACCOUNT" into the market's order-entry defaults when their account names no client
    // (check: not in the client master; else: equal to `text`) and stores them.
    void SetAccountDefault(BOOL checkClientMaster, const QString& text, int market);
    // What the frame's status line says when Back To Logon cannot act (sessionui::ReturnToLogon).
    static constexpr const char* kBackToLogonDownload =
        "Back To Logon is not available while the message area download is in progress";
    static constexpr const char* kBackToLogonNoWindow = "Back To Logon is not available: there is no logon window";
    static constexpr const char* kBackToLogonShown = "The logon window is already open";
    static constexpr const char* kBackToLogonBothMarkets = "Back To Logon is not available: both markets are logged on";
    // Keeps the CM order counter in the user's database for the next session (the counter's
    // numbers must never come again) and lets the next logon read it afresh. Called while the
    // GUI thread still holds the CM individual database.
    void StoreUniqueSeqNo();
    // Clears m_bPwdDigestValid when neither market keeps a password digest.
    void ClearPwdDigestIfUnused();
    // Standard frames (message, index and full message windows and the logon window), newest
    // first: a frame already in the list keeps its place.
    void AddStandardFrame(QWidget* frame);
    void ClearStandardFrames();
    QList<QWidget*> StandardFrames() const;

    // --- Members ------------------------------------------------------------------------------
    // Flags read and written by several threads: atomic.
    std::atomic<i32> m_bInteractiveClosed{0};
    i32 m_bMarketWatchFocused = 0;
    std::atomic<u16> m_nMessageStreams[2] = {};
    std::atomic<i32> m_bMultiStream[2] = {};
    i32 m_bDebarredClientsPresent = 0;
    QHash<long, double> m_SecurityValues; // values per token kept by the security list
    i32 m_lUniqueSeqNoCM = 1;
    i32 m_lUniqueSeqNoZORA = 1;
    i32 m_nOrderRequestFlag[2] = {1, 1}; // read by the order request of order processing
    i16 m_nMBPAlternate = 0;             // market-by-price window taken next when both are busy
    i32 m_bTradeNotification = 0;
    std::atomic<i32> m_bRoutingHold{0};
    std::atomic<i32> m_bReLogonFilter{0};
    i32 m_bDisablePrimary = 0;
    std::atomic<i32> m_bLinkLost{0};
    CMD5 m_MD5;
    float m_fXFactor = 1.0f;
    float m_fYFactor = 1.0f;
    i32 m_nOrderDefaultsOn[2] = {};
    i32 m_nOrderDefaultsOption[2] = {};
    i32 m_bToolbarWasShown = 0;
    i32 m_bFocusTopFrame = 0;
    i32 m_bRestoreFocus = 1;
    KzWindow* g_pPrintThreadWnd = nullptr;
    QList<WNDZORDER> m_WndZOrder;
    QThread* m_Threads[kThreadSlotCount] = {};
    QList<HWND> m_FrameZOrder;
    i32 m_bTrackActivation = 0;
    i32 m_nFullMsgRows = 0;
    i32 m_bFullMsgWndOpen = 0;
    i32 m_nColorPageType = WindowType::Logon;
    i32 m_nColorPageIndex = 0;
    // Built-in colours from the start, so that a window opened before any scheme was loaded is
    // not all black.
    SESSION_DEFAULT_COLOURS m_DefaultColours{};
    i32 m_nTaskLimit[kWindowTypeCount] = {};
    i32 m_nSysConfigPage = 0;
    std::atomic<i32> m_bMsgDownloadInProgress{0};
    std::atomic<u16> m_wMessageMarket{0}; // the market whose messages the full message window shows
    std::atomic<i32> m_bTerminalLocked{0};
    std::atomic<i32> m_bPwdDigestValid{0};
    std::atomic<i32> m_bLogonWindowActive{0};
    std::atomic<i32> m_nBroadcastNotReady{0};
    i32 m_nMsgWndIndex = 0;
    i32 m_bMsgWndExpanded = 0;
    i32 m_bSignOffInProgress = 0;
    SINGLE_INSTANCE m_SingleInstance[kSingleInstanceCount];
    SINGLE_INSTANCE (&m_SingleInstanceWindows)[kSingleInstanceCount] = m_SingleInstance;
    QFont* m_Fonts[16] = {};
    QFont* m_pDefaultFont = nullptr;
    KzWindow* m_pMainFrame = nullptr;
    QWidget* m_pConfigSheet = nullptr;
    i32 m_ThreadDBOpen[kThreadSlotCount] = {};        // common database open, per thread slot
    i32 m_ThreadUserDBOpen[kThreadSlotCount][2] = {}; // individual database of market m open
    i32& m_bCommonDBOpen = m_ThreadDBOpen[0];
    i32 m_nFirstLogonMarket = 0;
    unsigned char m_SelectedSecurity[52] = {};
    std::vector<std::vector<TASK_INFO>> m_WindowRegistry;
    TASK_INFO m_NetworkWindows[kNetworkWindowCount];
    i32 m_nTaskCount[kWindowTypeCount] = {};
    ROUTING_TABLE m_RoutingTables[kRoutingTableCount] = {};
    i32 m_nRoutingCount[kRoutingTableCount] = {};
    CKovaPlusDB* m_pDB = nullptr;
    // The shared services object; lives as long as the process, like the session.
    CUtility& m_Utility;
    std::atomic<i32> m_bLogonRequested{0};
    std::atomic<i32> m_bConfigFromLogon{0};
    // Between a refused save of the configuration and the end of the sheet shown again, and
    // before the first sheet of a new installation: the sheet then loads no profile.
    i32 m_bConfigInvalid = 0;
    i32 m_bMenuShown = 0;
    CMarketSession m_MarketSession[2];
    i32 m_bBroadcastUp[2] = {};
    QComboBox* m_pSymbolList = nullptr;
    QComboBox* m_pSymbolList2 = nullptr;
    i32 m_bLogonWaiting = 0;
    QString m_strLogonTexts[4];
    char m_szDBPath[256] = {};
    char m_szTafPath[256] = {};
    QWidget* g_pPrintView = nullptr;
    i32 m_nBroadcastCircuits = 0;
    // Set when the broadcast protocols of the active profile name no usable circuit, so that
    // no broadcast link will ever come up: the frame then opens the logon window at once.
    i32 m_bBroadcastConfigError = 0;
    i32 m_bUserFolderReady = 0;
    QComboBox* m_pShortDescList = nullptr;
    u32 m_Rights[2][3] = {};
    // The order initiator's order-entry defaults per market (54-byte record of the individual
    // database); filled from the database or zero-filled after each logon.
    ldb_ord_ent_def m_OrderEntryDefaults[2] = {};
    // The full message window was put away for the logon window and comes back after the logon.
    i32 m_bFullMsgParked = 0;
    QList<QWidget*> m_StandardFrames;
    // Read by the main frame's logon completion.
    i32 m_nLogonCompletionValue1 = -1;
    i32 m_nLogonCompletionValue2 = 1;

private:
    void InitMembers();
    int RegisterLocked(int type, KzWindow* window, DWORD threadId, bool clearFree, u8 theme);
    bool ValidType(int type) const { return type >= 0 && type < kWindowTypeCount; }

    mutable std::mutex m_RegistryMutex;
    mutable std::atomic<std::uint64_t> m_nRegistryChanges{0};
    DWORD m_ThreadIds[kThreadSlotCount] = {};
    HWND m_ThreadWindows[kThreadSlotCount] = {};
};

extern CAppSession gApp;

// Set when a logon completes from the user's switch-over flag, or when the lending market
// reports the switch-over: the terminal runs on the disaster-recovery site, where net positions
// are not offered.
extern int g_bSwitchOver;

// The shell's application-log line: appln.log through UtilLog.
namespace kz::shell {
void WriteLog(const QString& line);
} // namespace kz::shell
