#pragma once
// Base of the per-market host message classes. A market class turns each host message that
// reaches the message store into a message-line record (and whatever side effects the message
// calls for) through a table of handlers by transaction code; back in the message server's
// thread it hands the record's lines to the two message windows, turns the terminal's own
// status texts into stored and shown lines, and ends a message-area download on screen.
//
// Received bytes are untrusted: every handler gets the number of bytes actually received and
// reads fields only through the bounded readers below, so a truncated message or one whose
// count or length field lies is dropped instead of being read past its end.
#include "localdb/ldb_records.h"
#include "platform/KzTypes.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

class COnLineFilter;
class COTHostHelper;
class KzWindow;

// The message-line record (692 bytes) the individual database stores.
using MESSAGE_RECORD = MESSAGE_LINE_RECORD;

// The heap block a message store posts to the message server beside the message itself.
struct MESSAGE_SERVER_BLOCK {
    u32 market;
    MESSAGE_RECORD record;
};
static_assert(sizeof(MESSAGE_SERVER_BLOCK) == 696);

// Bits of the disposition word a handler leaves for its caller.
namespace MsgDisposition {
inline constexpr u16 Store = 0x0001;   // store the record in the individual database
inline constexpr u16 Forward = 0x0002; // forward message and record to the message server
inline constexpr u16 All = 0x0007;     // what a handler sets when the line is to be kept
} // namespace MsgDisposition

// Texts of the line prefix and the maps.
namespace MsgText {
inline constexpr const char* kMachinePrefix = "M/C :";
}

// What the message classes need of the message windows and the on-line filter, which live in
// the message-window library. That library (or the program's start-up) installs these; where
// one is missing the class falls back to the first message window and leaves rings alone.
struct MessageWindowHooks {
    // 1 when the filter shows the record's group for the market (the second window takes it).
    std::function<int(COnLineFilter* filter, const MESSAGE_RECORD& record, int market)> isLineShown;
    // Replaces the window's ring of 12 lines with `oldestFirst` (all lines of `market`); the
    // rest of the ring is emptied (market -1), line count = size, next slot = size % 12.
    std::function<void(KzWindow* window, const std::vector<std::string>& oldestFirst, int market)> loadRing;
    // Clears the window's grid and redraws it from its ring at once (end of a download).
    std::function<void(KzWindow* window)> clearAndRedraw;
};

class CMessage;

// The handlers each market class gives its own body, all of one shape: (message, bytes
// received, record, disposition word). This one list declares them in the base (pure) and in
// each market class (override).
#define KZ_MESSAGE_HANDLERS(X)                                                                          \
    X(OnUnknownCode)                                                                                    \
    X(OnMarketStateMessage)                                                                             \
    X(OnSystemMessage)                                                                                  \
    X(OnAuctionStatus)                                                                                  \
    X(OnNccMessage)                                                                                     \
    X(OnCode6013)                                                                                       \
    X(OnCode7322)                                                                                       \
    X(OnSignOnOffMessage)                                                                               \
    X(OnBranchLimitsSet)                                                                                \
    X(OnCode2009)                                                                                       \
    X(OnCode2008)                                                                                       \
    X(ReservedHandler1)                                                                                 \
    X(OnOrderLine2212)                                                                                  \
    X(OnCode2012)                                                                                       \
    X(OnQuantityFreeze)                                                                                 \
    X(OnCode2061)                                                                                       \
    X(OnTradeResponse)                                                                                  \
    X(OnTradeModification)                                                                              \
    X(ReservedHandler2)                                                                                 \
    X(OnCode2222)                                                                                       \
    X(OnOrderResponse)                                                                                  \
    X(OnCode5295)                                                                                       \
    X(OnUserLimitsSet)                                                                                  \
    X(OnAllOrdersCancelled)
#define KZ_MESSAGE_HANDLER_PURE(name) virtual void name(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d) = 0;
#define KZ_MESSAGE_HANDLER_OVERRIDE(name) void name(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d) override;

// A handler: (message, bytes received, record, disposition word).
using MessageHandler = void (CMessage::*)(unsigned char* message, size_t length, MESSAGE_RECORD* record,
                                          u16* disposition);

struct MESSAGE_HANDLER_ENTRY {
    i16 code = 0;
    MessageHandler handler = nullptr;
    // A market class's own handler is called through its own type rather than through the
    // converted pointer above.
    void (*thunk)(CMessage* self, MessageHandler handler, unsigned char* message, size_t length,
                  MESSAGE_RECORD* record, u16* disposition) = nullptr;
};

class CMessage {
public:
    static constexpr int kHandlerCapacity = 107;
    static constexpr int kLineWidth = 150;   // characters of one line, NUL excluded
    static constexpr int kMaxLines = 4;
    static constexpr int kWrapWidth = 70;    // characters of one wrapped piece
    static constexpr int kMaxFreeText = 239; // a host free text is cut to this before wrapping
    static constexpr int kLineBufferSize = 1000;
    static constexpr int kBaseEntryCount = 66;

    CMessage();
    virtual ~CMessage();
    CMessage(const CMessage&) = delete;
    CMessage& operator=(const CMessage&) = delete;

    // --- Virtual operations ---------------------------------------------------------------
    // Message server's entry (its thread): a 7031 ends the download on screen, anything else
    // shows the record's lines. The caller keeps and frees both blocks.
    virtual void ProcessMessage(const unsigned char* message, size_t length, MESSAGE_SERVER_BLOCK* block);
    // A status text of the terminal (second byte of `source` = 1, low byte = market): stored
    // (for every logged-on market when the class has several streams) and shown.
    virtual void ProcessStatusText(const char* text, u16 source, int length);
    virtual void SetStreamCount(i32 value) { m_nStreamCount = value; }
    virtual bool HasSeveralStreams() const { return m_nStreamCount >= 2; }
    // Hands the record's lines to the window they belong in when the disposition forwards them.
    virtual void ProcessMessageList(u16* disposition, MESSAGE_RECORD* record, const unsigned char* message);
    virtual void ProcessMessageRecord(u16* disposition, MESSAGE_RECORD* record, u32 logTime, int market);

    KZ_MESSAGE_HANDLERS(KZ_MESSAGE_HANDLER_PURE)
    virtual void OnCode2012Line(unsigned char* m, size_t n) = 0;

    // --- Non-virtual operations -----------------------------------------------------------
    // Walks the table for `code` unless *handled is already 1; a code without entry goes to
    // OnUnknownCode. A message shorter than a header is dropped (disposition left as is).
    void DispatchByCode(int* handled, unsigned char* message, size_t length, i16 code, MESSAGE_RECORD* record,
                        u16* disposition);
    // Sends the line buffer (m_nLinesToSend lines) to the window the record belongs in.
    void SendLines(const MESSAGE_RECORD* record, int market);
    // End of a download: reloads both windows' rings from the database.
    void RefreshMessageWindows();
    void InitErrorTexts();
    // The host error explanations both market classes add to the base ones.
    void AddExchangeErrorTexts();
    void InitKeyTypeNames();
    // Length up to and including the last printable non-blank character; 0 when none.
    static int TrimmedLength(const char* text, int length);
    // True when every text of the record (group, symbol, series, client, filter code and the
    // lines) holds only characters a host text carries; a TAB, which separates the pieces of a
    // line, is taken in the lines. Otherwise the refusal is counted and logged (HostTextRefusals)
    // as a message of `code` of market `marketName`, and the answer is false: the record is
    // neither stored nor shown.
    static bool AdmitRecord(const MESSAGE_RECORD& record, i16 code, const char* marketName);
    // Wraps a host free text into the record from line index `line` on; `used` lines are
    // already taken. Mode 0: continuation lines start with two TABs; mode 1: every piece with
    // one. Returns the index of the line after the last one filled.
    int WrapMessageText(const char* text, MESSAGE_RECORD* record, int line, int length, int used, int mode);

    // --- Read access ----------------------------------------------------------------------
    int GetMarket() const { return static_cast<int>(m_nMarket); }
    i32 GetStreamCount() const { return m_nStreamCount; }
    int GetHandlerCount() const { return static_cast<int>(m_nHandlerCount); }
    const MESSAGE_HANDLER_ENTRY& GetHandlerEntry(int index) const { return m_Handlers[index]; }
    // The handler registered first for `code`, null when none.
    MessageHandler FindHandler(i16 code) const;
    const std::map<int, std::string>& GetErrorTexts() const { return m_ErrorTexts; }
    const std::map<int, std::string>& GetKeyTypeNames() const { return m_KeyTypeNames; }
    // The explanation of a host error number; empty when there is none.
    std::string GetErrorText(int code) const;
    const char* GetLineBuffer() const { return m_pLineBuffer; }
    u32 GetLinesToSend() const { return m_nLinesToSend; }

    static void SetMessageWindowHooks(MessageWindowHooks hooks);
    static const MessageWindowHooks& GetMessageWindowHooks();

    // --- Line building (bounded to kLineWidth characters) ----------------------------------
    static void AppendText(char* line, const char* text);
    static void AppendInteger(char* line, long long value);
    static void AppendChars(char* line, const char* text, size_t count);
    static void AppendBlanks(char* line, int count);
    static void AppendTab(char* line);
    // Log time as HH:MM:SS, two blanks, "M/C :", the stream digit (signed byte at 35 % 10), two
    // blanks.
    static void AppendPrefix(char* line, const unsigned char* message);
    // The broadcast variant: while not in download mode the character at header offset 28.
    static void AppendBroadcastPrefix(char* line, const unsigned char* message, bool downloadMode);
    // The member-notice variant: the unsigned byte at header offset 19 % 10.
    static void AppendNccPrefix(char* line, const unsigned char* message);
    // Sets the record's group to `group` (cut to the field, the rest zero).
    static void SetGroup(MESSAGE_RECORD* record, const char* group);
    // A system line: group "SYS", `lines` lines, logged at the message's log time.
    static void SetSystemRecord(MESSAGE_RECORD* record, const unsigned char* message, int lines);
    // Copies up to `width` characters of a fixed-width field into `out` (size width + 1),
    // NUL-terminated and blank-trimmed at the end.
    static void CopyTrimmed(char* out, const unsigned char* field, size_t width);
    // A value limit in hundredths: "Unlimited." for -1, else "Rs.", two blanks, the value in
    // lakhs as "%10.2f", a blank, "lakhs.".
    static void AppendValueLimit(char* line, double limit);
    // The two lines of a buy and a sell value limit set for a branch or a user: the prefix and
    // "<buy text>  <id> has been set to <limit>", then two TABs, six blanks and the same for the
    // sell limit; line `tabLine` (0 or 1) ends with a TAB.
    static void AppendBuySellLimitLines(MESSAGE_RECORD* record, const unsigned char* message, const char* buyText,
                                        const char* sellText, long long id, double buy, double sell, int tabLine);

    // The line of a limit-trading reply (5733, at least 45 bytes) after the prefix: whether
    // limit trading is set and index orders allowed, for which user, and by whom.
    static void AppendLimitTradingLine(char* line, const unsigned char* message, size_t length);
    // The line of a quantity-limit reply (5731, at least 77 bytes) after the prefix: the
    // symbol's buy and sell limits set, reset or removed for a user, and by whom.
    static void AppendQuantityLimitLine(char* line, const unsigned char* message, size_t length);

    // --- Bounded readers of a received message (big-endian numbers) ------------------------
    // Each returns false, leaving `out` untouched, when the field does not lie wholly inside
    // the `length` bytes received.
    static bool ReadU16(const unsigned char* message, size_t length, size_t offset, u16* out);
    static bool ReadI16(const unsigned char* message, size_t length, size_t offset, i16* out);
    static bool ReadU32(const unsigned char* message, size_t length, size_t offset, u32* out);
    static bool ReadF64(const unsigned char* message, size_t length, size_t offset, double* out);
    static bool Has(size_t length, size_t offset, size_t width) { return offset <= length && width <= length - offset; }
    // Header fields of an internal message (processor order); 0 for a message too short.
    static u32 HeaderLogTime(const unsigned char* message);
    static i16 HeaderErrorCode(const unsigned char* message);
    // The application-log line for a message that is dropped: its code, the bytes received and why.
    static void LogDropped(i16 code, size_t length, const char* what);

    // Download mode: set by the message-area download's header, cleared by its last trailer; the
    // handlers then prefix broadcasts differently, and the store skips what it already holds.
    // Written and read by the message store (worker thread 3); atomic because the message
    // server's thread may look at it too.
    void SetDownloadMode(u32 flag) { m_bDownloadMode = flag; }
    u32 IsDownloadMode() const { return m_bDownloadMode.load(); }

protected:
    void RegisterHandler(i16 code, MessageHandler handler);
    // A handler of the market class itself.
    template <class D>
    void RegisterHandler(i16 code, void (D::*handler)(unsigned char*, size_t, MESSAGE_RECORD*, u16*))
    {
        static_assert(std::is_base_of_v<CMessage, D>);
        if (m_nHandlerCount >= static_cast<u32>(kHandlerCapacity))
            return;
        RegisterHandler(code, static_cast<MessageHandler>(handler));
        m_Handlers[m_nHandlerCount - 1].thunk = [](CMessage* self, MessageHandler h, unsigned char* m, size_t n,
                                                   MESSAGE_RECORD* r, u16* d) {
            (static_cast<D*>(self)->*static_cast<void (D::*)(unsigned char*, size_t, MESSAGE_RECORD*, u16*)>(h))(m, n, r,
                                                                                                             d);
        };
    }
    // A security status (6013, 18120) of at least 58 bytes: the status word at 54 for the
    // symbol and series at 38 and 48, in the class's market's local database.
    void ApplySecurityStatus(const unsigned char* m, size_t n);
    // An order's quantity notice (2012) of at least 118 bytes: the quantity at 114 for the
    // order number at 72, in the class's market's local database.
    void ApplyOrderQuantity(const unsigned char* m, size_t n);
    // Stores a status record (sequence = last stored + 1) for the market, or for every
    // logged-on market when the class has several streams.
    void StoreStatusRecord(MESSAGE_RECORD* record, u32 logTime);
    void SendOneLine(const char* line, int market);
    bool CheckMessageWindow(int index);

    u32 m_nMarket = 0;
    u32 m_nHandlerCount = 0;
    COnLineFilter** m_pOnLineFilters = nullptr; // the message server's filter pair
    std::map<int, std::string> m_ErrorTexts;
    std::map<int, std::string> m_KeyTypeNames;
    KzWindow* m_pMessageWindows[2] = {};
    HWND m_hMessageWindows[2] = {};
    MESSAGE_HANDLER_ENTRY m_Handlers[kHandlerCapacity];
    i32 m_nStreamCount = -1;
    COTHostHelper* m_pHostHelpers[2] = {};
    u32 m_nLinesToSend = 0;
    char* m_pLineBuffer = nullptr;
    std::atomic<u32> m_bDownloadMode{0};
};
