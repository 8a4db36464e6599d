/*
 * Base of the market message classes. DispatchByCode looks a message's code up in a fixed table of
 * handlers. The handler fills a MESSAGE_RECORD and a disposition, using bounded readers,
 * line-building helpers that stop at kLineWidth, and a word wrapper that fills the record's lines.
 * ProcessMessageList joins the record's lines into the shared line buffer, and SendLines passes it
 * to one of two message windows. ProcessStatusText builds its own record; ProcessMessageRecord
 * sends each line alone and stores the record with the next sequence number. Each send goes
 * through CheckMessageWindow, which refreshes the window pointers and handles when a window has
 * gone.
 */
#include "hostmsg/CMessage.h"

#include "platform/KzWindowMessages.h"
#include "hostcomm/HostCommLog.h"
#include "hostcomm/HostMessage.h"
#include "core/HostTextRefusals.h"
#include "core/UtilText.h"
#include "core/UtilTime.h"
#include "core/WindowTypes.h"
#include "localdb/CKovaPlusDB.h"
#include "platform/KzWindow.h"
#include "session/CAppSession.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The number of latest stored messages loaded into each window's ring.
constexpr int kRingSize = 12;
// ProcessMessage treats this code as the end of the message-area download.
constexpr i16 kDownloadTrailerCode = 7031;

MessageWindowHooks& WindowHooks()
{
    // A function-local static, so the hooks exist at first use. SetMessageWindowHooks replaces all
    // of them at once.
    static MessageWindowHooks hooks;
    return hooks;
}

// Scans at most kLineWidth+1 bytes, so an unterminated line reports kLineWidth+1 instead of
// running on. Callers then clamp the result or stop.
size_t LineLength(const char* line) { return ::strnlen(line, CMessage::kLineWidth + 1); }

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction

CMessage::CMessage()
{
    m_nStreamCount = -1;
    // Both windows' pointers and handles are taken from the registry now. Either may still be
    // null; CheckMessageWindow looks again when a line is sent.
    for (int i = 0; i < 2; ++i) {
        const TASK_INFO info = gApp.GetTaskInfo(WindowType::MessageWindow, i);
        m_pMessageWindows[i] = info.pWnd;
        m_hMessageWindows[i] = info.hWnd;
    }
    m_nLinesToSend = 0;
    // The buffer holds the joined lines that SendLines passes to a window, and the destructor
    // frees it.
    m_pLineBuffer = new char[kLineBufferSize];
    m_pLineBuffer[0] = '\0';

    // DispatchByCode takes the first entry for a code. A derived constructor that registers a code
    // already listed here therefore does not replace that handler.
    RegisterHandler(6531, &CMessage::OnMarketStateMessage);
    RegisterHandler(6511, &CMessage::OnMarketStateMessage);
    RegisterHandler(6521, &CMessage::OnMarketStateMessage);
    RegisterHandler(6571, &CMessage::OnMarketStateMessage);
    RegisterHandler(6501, &CMessage::OnSystemMessage);
    RegisterHandler(6581, &CMessage::OnAuctionStatus);
    RegisterHandler(9010, &CMessage::OnNccMessage);
    RegisterHandler(9011, &CMessage::OnNccMessage);
    RegisterHandler(7322, &CMessage::OnCode7322);
    RegisterHandler(6013, &CMessage::OnCode6013);
    RegisterHandler(2301, &CMessage::OnSignOnOffMessage);
    RegisterHandler(2321, &CMessage::OnSignOnOffMessage);
    RegisterHandler(2311, &CMessage::OnSignOnOffMessage);
    RegisterHandler(5717, &CMessage::OnBranchLimitsSet);
    RegisterHandler(2009, &CMessage::OnCode2009);
    RegisterHandler(2008, &CMessage::OnCode2008);
    RegisterHandler(2076, &CMessage::OnCode2008);
    RegisterHandler(2172, &CMessage::OnCode2008);
    RegisterHandler(2212, &CMessage::OnOrderLine2212);
    RegisterHandler(2012, &CMessage::OnCode2012);
    RegisterHandler(2170, &CMessage::OnQuantityFreeze);
    RegisterHandler(2171, &CMessage::OnQuantityFreeze);
    RegisterHandler(2173, &CMessage::OnQuantityFreeze);
    RegisterHandler(2061, &CMessage::OnCode2061);
    // Several codes share one handler; each loop adds one entry per code, in list order.
    for (i16 code : {5441, 5442, 5561, 5446, 5447, 5566})
        RegisterHandler(code, &CMessage::OnTradeResponse);
    for (i16 code : {2282, 2287, 2286, 2288})
        RegisterHandler(code, &CMessage::OnTradeModification);
    RegisterHandler(2222, &CMessage::OnCode2222);
    for (i16 code : {2292, 2231, 2001, 2162, 2011, 2021, 2081, 2005, 2007, 2003, 2023, 2033, 2025, 2027,
                     2035, 2029, 2031, 2041, 2071, 2073, 2075, 2074, 9002, 2042, 2072, 2044, 2077, 2078})
        RegisterHandler(code, &CMessage::OnOrderResponse);
    RegisterHandler(5295, &CMessage::OnCode5295);
    // 18724 and 18120 use the same handlers as 7322 and 6013.
    RegisterHandler(18724, &CMessage::OnCode7322);
    RegisterHandler(18120, &CMessage::OnCode6013);

    InitKeyTypeNames();
    InitErrorTexts();
}

CMessage::~CMessage()
{
    delete[] m_pLineBuffer;
    m_pLineBuffer = nullptr;
}

void CMessage::RegisterHandler(i16 code, MessageHandler handler)
{
    // Once kHandlerCapacity entries are in, further registrations are dropped without notice.
    if (m_nHandlerCount >= static_cast<u32>(kHandlerCapacity))
        return;
    m_Handlers[m_nHandlerCount].code = code;
    m_Handlers[m_nHandlerCount].handler = handler;
    ++m_nHandlerCount;
}

MessageHandler CMessage::FindHandler(i16 code) const
{
    // A linear search that returns the first entry for the code, or nullptr when none matches.
    for (u32 i = 0; i < m_nHandlerCount; ++i)
        if (m_Handlers[i].code == code)
            return m_Handlers[i].handler;
    return nullptr;
}

std::string CMessage::GetErrorText(int code) const
{
    auto it = m_ErrorTexts.find(code);
    // A code with no text gives an empty string.
    return it == m_ErrorTexts.end() ? std::string() : it->second;
}

// The windows registered at construction; when one has gone (or was not there yet) the registry's
// current window of that entry takes its place, so a line never reaches a destroyed window.
bool CMessage::CheckMessageWindow(int index)
{
    if (m_hMessageWindows[index] != nullptr && kz::IsWindow(m_hMessageWindows[index]))
        return true;
    // The stored pair is overwritten even when the registry has no window either, so the next call
    // looks again.
    const TASK_INFO info = gApp.GetTaskInfo(WindowType::MessageWindow, index);
    m_pMessageWindows[index] = info.pWnd;
    m_hMessageWindows[index] = info.hWnd;
    return info.hWnd != nullptr && kz::IsWindow(info.hWnd);
}

void CMessage::SetMessageWindowHooks(MessageWindowHooks hooks) { WindowHooks() = std::move(hooks); }
const MessageWindowHooks& CMessage::GetMessageWindowHooks() { return WindowHooks(); }

// ---------------------------------------------------------------------------------------------
// Dispatch

void CMessage::DispatchByCode(int* handled, unsigned char* message, size_t length, i16 code, MESSAGE_RECORD* record,
                              u16* disposition)
{
    // A null argument returns without setting handled.
    if (handled == nullptr || message == nullptr || record == nullptr || disposition == nullptr)
        return;
    // A message without a whole header cannot be explained; it is dropped as unhandled would be.
    if (length < static_cast<size_t>(hostmsg::kHeaderSize)) {
        *handled = 1;
        return;
    }
    // The loop stops at the first entry for the code. An entry with a thunk is called through it;
    // otherwise the member pointer is called on this object.
    for (u32 i = 0; *handled == 0 && i < m_nHandlerCount; ++i) {
        if (m_Handlers[i].code == code) {
            *handled = 1;
            const MESSAGE_HANDLER_ENTRY entry = m_Handlers[i];
            if (entry.thunk != nullptr)
                entry.thunk(this, entry.handler, message, length, record, disposition);
            else
                (this->*entry.handler)(message, length, record, disposition);
        }
    }
    // OnUnknownCode is called only when no entry matched; the capital market's version clears the
    // disposition.
    if (*handled == 0)
        OnUnknownCode(message, length, record, disposition);
}

// ---------------------------------------------------------------------------------------------
// Line building

void CMessage::AppendChars(char* line, const char* text, size_t count)
{
    // Copying stops at count, at a terminator in text, or at kLineWidth, and the line is
    // terminated again each time. Example: a line already kLineWidth-2 long takes only two more
    // characters. The line buffer must hold kLineWidth+1 bytes.
    size_t used = LineLength(line);
    if (used >= static_cast<size_t>(kLineWidth))
        return;
    size_t i = 0;
    while (i < count && text[i] != '\0' && used < static_cast<size_t>(kLineWidth))
        line[used++] = text[i++];
    line[used] = '\0';
}

void CMessage::AppendText(char* line, const char* text)
{
    // A null text appends nothing.
    if (text != nullptr)
        AppendChars(line, text, std::strlen(text));
}

void CMessage::AppendInteger(char* line, long long value)
{
    char number[32];
    std::snprintf(number, sizeof number, "%lld", value);
    AppendText(line, number);
}

void CMessage::AppendBlanks(char* line, int count)
{
    // Each blank goes through AppendChars, so blanks past kLineWidth are dropped.
    for (int i = 0; i < count; ++i)
        AppendChars(line, " ", 1);
}

void CMessage::AppendTab(char* line) { AppendChars(line, "\t", 1); }

u32 CMessage::HeaderLogTime(const unsigned char* message)
{
    return hostmsg::GetLogTime(message);
}

void CMessage::LogDropped(i16 code, size_t length, const char* what)
{
    char text[192];
    // snprintf cuts the text to 191 characters.
    std::snprintf(text, sizeof text, "Host message %d of %zu bytes dropped: %s", static_cast<int>(code), length, what);
    hostcomm::WriteAppLog(text);
}

i16 CMessage::HeaderErrorCode(const unsigned char* message)
{
    return hostmsg::GetErrorCode(message);
}

// Writes the formatted header time, two blanks and the machine prefix, the start every prefix
// shares.
static void AppendTimeAndMachine(char* line, const unsigned char* message)
{
    char time[64] = {};
    UtilTime::FormatHostTime(CMessage::HeaderLogTime(message), time);
    CMessage::AppendText(line, time);
    CMessage::AppendBlanks(line, 2);
    CMessage::AppendText(line, MsgText::kMachinePrefix);
}

void CMessage::AppendPrefix(char* line, const unsigned char* message)
{
    AppendTimeAndMachine(line, message);
    char digit[8];
    // Byte 35 is taken as signed, and C++ remainder keeps the sign: 23 prints 3, and -7 prints -7.
    std::snprintf(digit, sizeof digit, "%d", static_cast<int>(static_cast<signed char>(message[35])) % 10);
    AppendText(line, digit);
    AppendBlanks(line, 2);
}

void CMessage::AppendBroadcastPrefix(char* line, const unsigned char* message, bool downloadMode)
{
    if (downloadMode) {
        AppendPrefix(line, message);
        return;
    }
    AppendTimeAndMachine(line, message);
    // A live broadcast shows the stream byte at 28 as a character in place of the digit.
    const char stream = static_cast<char>(message[28]);
    AppendChars(line, &stream, 1);
    AppendBlanks(line, 2);
}

void CMessage::AppendNccPrefix(char* line, const unsigned char* message)
{
    AppendTimeAndMachine(line, message);
    char digit[8];
    // Byte 19 is taken as unsigned, so 23 prints 3 and 255 prints 5.
    std::snprintf(digit, sizeof digit, "%d", static_cast<int>(message[19]) % 10);
    AppendText(line, digit);
    AppendBlanks(line, 2);
}

void CMessage::SetGroup(MESSAGE_RECORD* record, const char* group)
{
    // The category is zeroed and at most its size minus one is copied, so it stays terminated even
    // for a long group.
    std::memset(record->category, 0, sizeof record->category);
    std::strncpy(record->category, group, sizeof record->category - 1);
}

void CMessage::SetSystemRecord(MESSAGE_RECORD* record, const unsigned char* message, int lines)
{
    SetGroup(record, "SYS");
    record->line_count = static_cast<i16>(lines);
    record->log_time = HeaderLogTime(message);
}

// out must hold width+1 bytes. The field is copied raw and terminated at width, so a zero byte
// inside the field ends the text early.
void CMessage::CopyTrimmed(char* out, const unsigned char* field, size_t width)
{
    std::memcpy(out, field, width);
    out[width] = '\0';
    UtilText::TrimRight(out);
}

// ---------------------------------------------------------------------------------------------
// Bounded readers

bool CMessage::ReadU16(const unsigned char* message, size_t length, size_t offset, u16* out)
{
    // ByteReader checks the offset against length. out is written only on success, so a caller's
    // initial value survives a short message.
    hostmsg::ByteReader in(message, length);
    const u16 v = in.U16(offset);
    if (!in.Ok())
        return false;
    *out = v;
    return true;
}

bool CMessage::ReadI16(const unsigned char* message, size_t length, size_t offset, i16* out)
{
    u16 v = 0;
    if (!ReadU16(message, length, offset, &v))
        return false;
    *out = static_cast<i16>(v);
    return true;
}

bool CMessage::ReadU32(const unsigned char* message, size_t length, size_t offset, u32* out)
{
    hostmsg::ByteReader in(message, length);
    const u32 v = in.U32(offset);
    if (!in.Ok())
        return false;
    *out = v;
    return true;
}

bool CMessage::ReadF64(const unsigned char* message, size_t length, size_t offset, double* out)
{
    hostmsg::ByteReader in(message, length);
    const double v = in.F64(offset);
    if (!in.Ok())
        return false;
    *out = v;
    return true;
}

// ---------------------------------------------------------------------------------------------
// What a record may show

bool CMessage::AdmitRecord(const MESSAGE_RECORD& record, i16 code, const char* marketName)
{
    const auto what = [&](const char* field) {
        // Example: market CM, code 6501, field symbol gives "CM message 6501 (symbol)". A null
        // market name prints "?".
        return std::string(marketName ? marketName : "?") + " message " + std::to_string(code) + " (" + field + ")";
    };
    struct Field {
        const char* name;
        const char* text;
        size_t width;
    };
    const Field fields[] = {{"group", record.category, sizeof record.category},
                            {"symbol", record.symbol, sizeof record.symbol},
                            {"series", record.series, sizeof record.series},
                            {"client", record.client, sizeof record.client},
                            {"filter code", record.filter_code, sizeof record.filter_code}};
    // The first field that fails IsHostText refuses the whole record, and hosttext::Refuse is told
    // which field. The lines are checked only after all five fields pass.
    for (const Field& f : fields)
        if (!UtilText::IsHostText(f.text, f.width)) {
            hosttext::Refuse(what(f.name), f.text, f.width);
            return false;
        }
    for (const auto& line : record.lines)
        for (size_t i = 0; i < sizeof line && line[i] != '\0'; ++i) {
            const unsigned char c = static_cast<unsigned char>(line[i]);
            if (c != '\t' && !UtilText::IsHostTextCharacter(c)) {
                hosttext::Refuse(what("line"), line, sizeof line);
                return false;
            }
        }
    // Reached only by an admitted record.
    hosttext::TellDue();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Word wrap

int CMessage::TrimmedLength(const char* text, int length)
{
    // Returns the length up to the last graphic character. For "AB  C  " of length 7 it returns 5;
    // with no graphic character it returns 0.
    int last = 0;
    for (int i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (UtilText::IsGraphic(c))
            last = i + 1;
    }
    return last;
}

int CMessage::WrapMessageText(const char* text, MESSAGE_RECORD* record, int line, int length, int used, int mode)
{
    if (text == nullptr || record == nullptr || line < 0)
        return line;
    int n = TrimmedLength(text, length);
    // A text that is blank or has no graphic character leaves the record untouched and returns the
    // line given.
    if (n == 0)
        return line;
    const char* p = text;
    while (n > 0 && *p == ' ') {
        ++p;
        --n;
    }
    // room is the number of lines left after used; wanted is how many lines the text needs, capped
    // by room. Example: a text of 2*kWrapWidth+5 characters wants 3 lines.
    const int room = std::max(0, kMaxLines - used);
    int wanted = std::min(n / kWrapWidth + 1, room);
    int filled = 0;
    // The loop also stops when the line index reaches kMaxLines, whatever room allows.
    for (int i = 0; wanted > 0 && i < kMaxLines && line < kMaxLines; ++i) {
        int take = std::min(n, kWrapWidth);
        // When more than one line's worth remains, take backs up until the piece ends in a blank,
        // a terminator or a full stop, or until the next character is a blank. A word with no such
        // break is cut at kWrapWidth.
        if (n > kWrapWidth) {
            while (take > 0 && p[take - 1] != ' ' && p[take - 1] != '\0' && p[take - 1] != '.' && p[take] != ' ')
                --take;
            if (take == 0)
                take = kWrapWidth;
        }
        char* out = record->lines[line];
        // Mode 1 puts one tab before every piece. Mode 0 puts none before the first piece and two
        // before each later one. Any other mode puts one tab before each later piece. Every piece
        // ends with a tab.
        if (mode == 1 || i > 0)
            AppendTab(out);
        if (mode == 0 && i > 0)
            AppendTab(out);
        AppendChars(out, p, static_cast<size_t>(take));
        AppendTab(out);
        n -= take;
        p += take;
        // Blanks, full stops and terminators after a piece are skipped, so the next line never
        // starts with them.
        while (n > 0 && (*p == ' ' || *p == '.' || *p == '\0')) {
            ++p;
            --n;
        }
        wanted = n == 0 ? 0 : std::min(n / kWrapWidth + 1, room);
        ++line;
        ++filled;
    }
    // line_count only grows, to used+filled capped at kMaxLines. The return value is the next free
    // line index.
    const int count = std::min(used + filled, kMaxLines);
    if (count > record->line_count)
        record->line_count = static_cast<i16>(count);
    return line;
}

// ---------------------------------------------------------------------------------------------
// Showing lines (message server's thread)

void CMessage::SendLines(const MESSAGE_RECORD* record, int market)
{
    int window = 0;
    // A SYS record always goes to window 0. Any other record goes to window 1 only when the
    // isLineShown hook is set and accepts it with the second on-line filter.
    if (std::strncmp(record->category, "SYS", 3) != 0) {
        const MessageWindowHooks& hooks = WindowHooks();
        COnLineFilter* filter = m_pOnLineFilters != nullptr ? m_pOnLineFilters[1] : nullptr;
        if (hooks.isLineShown && hooks.isLineShown(filter, *record, market) != 0)
            window = 1;
    }
    if (!CheckMessageWindow(window))
        return;
    // wParam packs the line count in its low word and the market in its high word. lParam points
    // to the buffer that ProcessMessageList filled.
    kz::SendMessage(m_hMessageWindows[window], WM_MESSAGE_LINE, MAKEWPARAM(static_cast<u16>(m_nLinesToSend),
                                                                          static_cast<u16>(market)),
                    reinterpret_cast<LPARAM>(m_pLineBuffer));
}

void CMessage::SendOneLine(const char* line, int market)
{
    if (!CheckMessageWindow(0))
        return;
    // Two bytes beyond kLineWidth leave room for the added newline and the terminator. The line is
    // clipped at kLineWidth.
    char text[kLineWidth + 2] = {};
    const size_t n = LineLength(line);
    std::memcpy(text, line, std::min(n, static_cast<size_t>(kLineWidth)));
    std::strcat(text, "\n");
    kz::SendMessage(m_hMessageWindows[0], WM_MESSAGE_LINE, MAKEWPARAM(1, static_cast<u16>(market)),
                    reinterpret_cast<LPARAM>(text));
}

void CMessage::ProcessMessageList(u16* disposition, MESSAGE_RECORD* record, const unsigned char*)
{
    // Only a disposition with the Forward bit makes lines.
    if (disposition == nullptr || record == nullptr || (*disposition & MsgDisposition::Forward) == 0)
        return;
    // A negative line count sends nothing, and a count above kMaxLines sends kMaxLines lines.
    const int count = std::clamp<int>(record->line_count, 0, kMaxLines);
    m_nLinesToSend = static_cast<u32>(count);
    m_pLineBuffer[0] = '\0';
    size_t used = 0;
    for (int i = 0; i < count; ++i) {
        const size_t n = std::min(LineLength(record->lines[i]), static_cast<size_t>(kLineWidth));
        // Each line is clipped to kLineWidth and followed by a newline. kLineBufferSize must hold
        // kMaxLines*(kLineWidth+1)+1 bytes.
        std::memcpy(m_pLineBuffer + used, record->lines[i], n);
        used += n;
        m_pLineBuffer[used++] = '\n';
        m_pLineBuffer[used] = '\0';
    }
    SendLines(record, static_cast<int>(m_nMarket));
}

void CMessage::ProcessMessage(const unsigned char* message, size_t length, MESSAGE_SERVER_BLOCK* block)
{
    // A null message or one shorter than a header does nothing.
    if (message == nullptr || length < static_cast<size_t>(hostmsg::kHeaderSize))
        return;
    // For any code but the download trailer, only the block's record is forwarded; the message
    // bytes are not read.
    if (hostmsg::GetTransactionCode(message) != kDownloadTrailerCode) {
        if (block == nullptr)
            return;
        u16 disposition = MsgDisposition::Forward;
        ProcessMessageList(&disposition, &block->record, message);
        return;
    }
    const int market = static_cast<int>(m_nMarket);
    // m_bMsgDownloadInProgress is still set here, so with more than one market logged on the rings
    // are not reloaded.
    RefreshMessageWindows();
    const TASK_INFO interactive = gApp.GetNetworkWindow(market);
    if (interactive.hWnd != nullptr)
        kz::PostMessage(interactive.hWnd, WM_DRAIN_QUEUE, 0, 0);
    // The flag is cleared only after the interactive window has been told to drain its queue.
    gApp.m_bMsgDownloadInProgress = 0;
    const MessageWindowHooks& hooks = WindowHooks();
    for (int w = 0; w < 2; ++w)
        if (hooks.clearAndRedraw && CheckMessageWindow(w))
            hooks.clearAndRedraw(m_pMessageWindows[w]);
}

void CMessage::RefreshMessageWindows()
{
    int loggedOn = 0;
    for (const CMarketSession& session : gApp.m_MarketSession)
        if (session.m_bLoggedOn)
            ++loggedOn;
    // During a download with more than one market logged on, the stored rings are left as they
    // are.
    if (gApp.m_bMsgDownloadInProgress && loggedOn > 1)
        return;
    std::vector<std::string> lists[2];
    // The first list is for window 0 and the second for window 1, each with at most kRingSize
    // entries of this market.
    if (gApp.m_pDB != nullptr)
        gApp.m_pDB->GetLatestLDBMessages(lists[0], lists[1], kRingSize, static_cast<i16>(m_nMarket));
    const MessageWindowHooks& hooks = WindowHooks();
    for (int w = 0; w < 2; ++w) {
        if (!hooks.loadRing || !CheckMessageWindow(w))
            continue;
        // The lists are reversed so the ring runs oldest first, then cut to the newest kRingSize.
        // For example, 15 entries keep the last 12.
        std::vector<std::string> oldestFirst(lists[w].rbegin(), lists[w].rend());
        if (oldestFirst.size() > static_cast<size_t>(kRingSize))
            oldestFirst.erase(oldestFirst.begin(), oldestFirst.end() - kRingSize);
        hooks.loadRing(m_pMessageWindows[w], oldestFirst, static_cast<int>(m_nMarket));
    }
}

void CMessage::ProcessStatusText(const char* text, u16 source, int length)
{
    // The low byte of source is the market and the high byte is the kind. A market above 1 or a
    // null text is ignored.
    const int market = source & 0xFF;
    if (market > 1 || text == nullptr)
        return;
    // Nothing is made for a market whose download is not done.
    if (!gApp.m_MarketSession[market].m_bDownloadDone)
        return;
    // The record lives only for this call: it is deleted after ProcessMessageRecord has sent and
    // stored it.
    auto* record = new MESSAGE_RECORD();
    std::memset(record, 0, sizeof *record);
    u16 disposition = MsgDisposition::Store | MsgDisposition::Forward;
    record->line_count = 1;
    record->stream = -1;
    m_nLinesToSend = 1;
    u32 logTime = 0;
    // Only kind 1 gets a time, the wrapped text and a log time. Any other kind sends and stores
    // one empty line with log time 0.
    if ((source >> 8) == 1) {
        char time[64] = {};
        UtilTime::FormatHostTime(0, time);
        AppendText(record->lines[0], time);
        // The text is measured no further than length. A negative length gives 0, so
        // WrapMessageText leaves the record unchanged.
        const int n = static_cast<int>(::strnlen(text, length < 0 ? 0 : static_cast<size_t>(length)));
        WrapMessageText(text, record, 0, n, 0, 1);
        char date[32] = {};
        UtilTime::FormatHostDate(0, date);
        u16 dateParts[3] = {};
        u16 timeParts[3] = {};
        // The log time comes from parsing the formatted date and time back into seconds; a result
        // that is not positive gives 0.
        const i64 seconds = UtilTime::ParseHostDateTime(dateParts, date, timeParts, time);
        logTime = seconds > 0 ? static_cast<u32>(seconds) : 0;
    }
    ProcessMessageRecord(&disposition, record, logTime, market);
    delete record;
}

void CMessage::ProcessMessageRecord(u16* disposition, MESSAGE_RECORD* record, u32 logTime, int market)
{
    if (disposition == nullptr || record == nullptr)
        return;
    if (*disposition & MsgDisposition::Forward) {
        const int count = std::clamp<int>(record->line_count, 0, kMaxLines);
        // Each line is sent alone to window 0 with its own newline, unlike SendLines.
        for (int i = 0; i < count; ++i)
            SendOneLine(record->lines[i], market);
    }
    if (*disposition & MsgDisposition::Store)
        StoreStatusRecord(record, logTime);
}

void CMessage::StoreStatusRecord(MESSAGE_RECORD* record, u32 logTime)
{
    record->log_time = logTime;
    CKovaPlusDB* db = gApp.m_pDB;
    if (db == nullptr)
        return;
    ldb_seq_no last{};
    // A return of 0 means a last number was found: low becomes one more and high stays the same.
    // Otherwise both parts are set to all bits.
    if (db->GetLastSeqNo(&last, static_cast<i16>(m_nMarket)) == 0) {
        record->seq_low = last.low + 1;
        record->seq_high = last.high;
    } else {
        record->seq_low = 0xFFFFFFFFu;
        record->seq_high = 0xFFFFFFFFu;
    }
    // With several streams, the record goes into the database of every logged-on market; otherwise
    // it goes only into this market's.
    if (HasSeveralStreams()) {
        for (int m = 0; m < 2; ++m)
            if (gApp.m_MarketSession[m].m_bLoggedOn)
                db->AddMessageToLDB(record, static_cast<i16>(m));
    } else {
        db->AddMessageToLDB(record, static_cast<i16>(m_nMarket));
    }
}

// ---------------------------------------------------------------------------------------------
// Maps

void CMessage::InitKeyTypeNames()
{
    m_KeyTypeNames = {
        {5, "SECURITY"},    {6, "BROKER"},     {7, "BRANCH"},         {8, "USER"},
        {9, "PARTICIPANT"}, {10, "COUNTER_BROKER"}, {11, "ORD_NUMBER"}, {12, "NORMAL"},
        {13, "ODDLOT"},     {14, "SPOT"},      {15, "AUCTION"},       {17, "PRICE_FREEZE"},
        {18, "QTY_FREEZE"},
    };
}

void CMessage::InitErrorTexts()
{
    // The map keeps the last text set for a code. AddExchangeErrorTexts sets 16532 and 16533
    // again, with the same texts.
    static const std::pair<int, const char*> kTexts[] = {
        {16000, "Market is not open for trading."},
        {16003, "System Error was encountered.Please call the exchange."},
        {16017, "Cambio en el internio. Por favor revise los campos."},
        {16035, "Not available for trading. Try later."},
        {16056, "Program Error."},
        {16104, "System could not complete your transaction - ADMIN notified."},
        {16169, "Order Priced ATO cannot be entered when a stock is open."},
        {16198, "Duplicate Modification or Cancellation request for same trade encountered."},
        {16251, "Trade Modification with difference in quantities is received."},
        {16260, "has been deleted but exists in file."},
        {16273, "not found."},
        {16278, "The Markets have not been opened for trading."},
        {16279, "The Contract has not yet been admitted for trading."},
        {16282, "The Order quantity is greater than the Issued capital."},
        {16283, "The Order Price is not a multiple of tick size."},
        {16284, "The Order Price is out of the day's price range."},
        {16285, "is not active."},
        {16303, "The Auction is Pending."},
        {16307, "The Order has been cancelled due to quantity freeze."},
        {16308, "The Order has been cancelled due to price freeze."},
        {16311, "The Solicitor period for the auction is over."},
        {16312, "The Competitor period for the auction is over."},
        {16313, "The auction period will cross Market closed time."},
        {16314, "The Auction cannot be cancelled."},
        {16315, "The limit price is worse than the trigger price."},
        {16316, "The Trigger price is not a multiple of tick size."},
        {16317, "AON attribute not allowed."},
        {16319, "AON attribute not allowed."},
        {16318, "MF attribute not allowed."},
        {16320, "MF attribute not allowed."},
        {16321, "MF quantity is greater than Disclosed quantity."},
        {16322, "MF quantity is not a multiple regular lot."},
        {16323, "MF quantity is greater than Original quantity."},
        {16324, "MF quantity is greater than Original quantity."},
        {16325, "Disclosed quantity is not a multiple regular lot."},
        {16326, "GTD is greater than that specified at System."},
        {16327, "Odd Lot Quantity cannot be greater than or equal to regular lot size."},
        {16328, "Quantity is not a multiple of regular lot."},
        {16329, "Trading member not permitted in market."},
        {16330, "is suspended."},
        {16343, "The Order to be cancelled has changed."},
        {16344, "The Order cannot be cancelled."},
        {16345, "Initiator Order cannot be cancelled."},
        {16346, "The Order cannot be modified."},
        {16348, "- Trading not allowed."},
        {16357, "Control has rejected the Negotiated Trade."},
        {16363, "Status is in the required state."},
        {16372, "Order Entry Not Allowed as User is of Inquiry type."},
        {16392, "TurnOver Limit not provided.Please Contact Exchange."},
        {16400, "DQ is less than minimum allowed."},
        {16532, "Branch Buy Order Limit has been exceeded."},
        {16533, "Branch Sell Order Limit has been exceeded."},
    };
    for (const auto& [code, text] : kTexts)
        m_ErrorTexts[code] = text;
}

// Host error explanations that both markets' classes add to the base ones. Spelling, inner
// double blanks and trailing blanks are the host's and must stay as they are.
void CMessage::AddExchangeErrorTexts()
{
    static const std::pair<int, const char*> kTexts[] = {
        {16052, "Function Not Available"},
        {16070, "Limits not changed."},
        {16179, "Order Price out of range."},
        {16264, "Symbol already deleted."},
        {16265, "Order quantity limit already set for the selected Symbol."},
        {16280, "The Security has matured."},
        {16281, "The Security has been expelled."},
        {16369, "Security is in Pre Open."},
        {16387, "Security not allowed to trade in"},
        {16389, "Trade cancellation request rejected as trade is already cancelled"},
        {16404, "The Order has been cancelled due to admin suspension of security."},
        {16431, "Invalid Account in the Account field."},
        {16432, "Participant code for Warehouse Orders cannot be modified to 'O' or 'C' or 'NCIT'."},
        {16435, "Participant code for Warehouse Orders cannot be modified to  broker code "},
        {16450, "Account no must be Entered."},
        {16456, "Invalid Participant."},
        {16457, "Invalid Competitor Period."},
        {16458, "Invalid Soliciitor Period"},
        {16459, "Invalid Security Suspended Indicator"},
        {16460, "Invalid Disclosed Quantity"},
        {16461, "Invalid Total Volume Remaining"},
        {16462, "Invalid Volume"},
        {16463, "Invalid Minimum Fill Volume"},
        {16464, "Invalid Settlement Period"},
        {16465, "GTC / GTD Orders are not allowed"},
        {16468, "Index Basket value less than Minimum."},
        {16469, "Index Basket value  greater than Maximum."},
        {16470, "Function not available for Normal and RETDEBT market."},
        {16473, "Only Regular Lot Market Orders allowed in Closing Session."},
        {16480, "Mod price freeze rejected Original order cancelled."},
        {16481, "Mod qty freeze rejected Original order cancelled."},
        {16482, "Order Cancelled due to Security Suspension."},
        {16483, "Order Cancelled due to Participant Suspension."},
        {16486, "No order quantity limit exists for the symbol."},
        {16487, "Set limit exceeds maximum allowed set limit."},
        {16488, "Bulk Update not allowed."},
        {16489, "Set Limit cannot be less than Used Limit."},
        {16490, "Symbol wise Order quantity limit not set for the User."},
        {16492, "Limit Trading can be set only if SUOQL record exists for the User."},
        {16493, "Limits cannot be set for Inquiry User."},
        {16503, "Order Mod rejected due to quantity freeze."},
        {16530, "Used Limit cannot exceed the user order value limit in buy."},
        {16531, "Used Limit cannot exceed the user order value limit in sell."},
        {16532, "Branch Buy Order Limit has been exceeded."},
        {16533, "Branch Sell Order Limit has been exceeded."},
        {16567, "Price out of operating range."},
        {16568, "Close out order entry not allowed."},
        {16569, "Close out order rejected by the system."},
        {16571, "Trade mod-rejected due to Broker Closeout. "},
    };
    for (const auto& [code, text] : kTexts)
        m_ErrorTexts[code] = text;
}

void CMessage::AppendValueLimit(char* line, double limit)
{
    // A limit of -1 prints Unlimited. Any other value prints in ten columns; for example,
    // 150,000,000 gives "     15.00 lakhs.".
    if (limit == -1.0) {
        AppendText(line, "Unlimited.");
        return;
    }
    AppendText(line, "Rs.");
    AppendBlanks(line, 2);
    char number[64];
    std::snprintf(number, sizeof number, "%10.2f", limit / 10000000.0);
    AppendText(line, number);
    AppendBlanks(line, 1);
    AppendText(line, "lakhs.");
}

void CMessage::AppendBuySellLimitLines(MESSAGE_RECORD* record, const unsigned char* message, const char* buyText,
                                       const char* sellText, long long id, double buy, double sell, int tabLine)
{
    const char* texts[2] = {buyText, sellText};
    const double limits[2] = {buy, sell};
    char number[32];
    // The id is formatted once and used on both lines.
    std::snprintf(number, sizeof number, "%lld", id);
    for (int i = 0; i < 2; ++i) {
        char* line = record->lines[i];
        // The buy line starts with the prefix. The sell line starts with two tabs and six blanks,
        // so it sits under the buy line's text.
        if (i == 0) {
            AppendPrefix(line, message);
        } else {
            AppendTab(line);
            AppendTab(line);
            AppendBlanks(line, 6);
        }
        AppendText(line, texts[i]);
        AppendBlanks(line, 2);
        AppendText(line, number);
        AppendBlanks(line, 1);
        AppendText(line, "has been set to");
        AppendBlanks(line, 1);
        AppendValueLimit(line, limits[i]);
        // Only the line numbered tabLine gets the closing tab: 0 for branch limits and 1 for user
        // limits.
        if (i == tabLine)
            AppendTab(line);
    }
}

// ---------------------------------------------------------------------------------------------
// Local-database updates both markets make alike

void CMessage::ApplySecurityStatus(const unsigned char* m, size_t n)
{
    u32 status = 0;
    // The status is four bytes at 54. Without a database nothing changes.
    if (!ReadU32(m, n, 54, &status) || gApp.m_pDB == nullptr)
        return;
    ldb_security_key key{};
    CopyTrimmed(key.symbol, m + 38, 10);
    CopyTrimmed(key.series, m + 48, 2);
    // The order contract key: symbol and series, and its two flag words set to 1.
    unsigned char flaggedImage[44] = {};
    // The symbol bytes go at 0 and the series at 11, with the flag words at 38 and 40; every other
    // byte stays zero.
    std::memcpy(flaggedImage, key.symbol, sizeof key.symbol);
    std::memcpy(flaggedImage + 11, key.series, sizeof key.series);
    const i16 one = 1;
    std::memcpy(flaggedImage + 38, &one, sizeof one);
    std::memcpy(flaggedImage + 40, &one, sizeof one);
    gApp.m_pDB->ChangeCMSecurityStatus(key, flaggedImage, static_cast<i32>(status), static_cast<i16>(m_nMarket));
}

void CMessage::ApplyOrderQuantity(const unsigned char* m, size_t n)
{
    double orderNumber = 0;
    u32 quantity = 0;
    // The order number is an 8-byte double at 72 and the quantity four bytes at 114. Any short
    // field or a missing database leaves everything unchanged.
    if (!ReadF64(m, n, 72, &orderNumber) || !ReadU32(m, n, 114, &quantity) || gApp.m_pDB == nullptr)
        return;
    ldb_order_key key{};
    key.order_no = orderNumber;
    key.marker = 1;
    gApp.m_pDB->UpdateLDBIndexBRec(&key, 2012, static_cast<i32>(quantity), static_cast<i16>(m_nMarket));
}

// ---------------------------------------------------------------------------------------------
// Lines both markets word alike

void CMessage::AppendLimitTradingLine(char* line, const unsigned char* m, size_t n)
{
    u32 user = 0;
    // The result is not checked; on a short message user stays 0. OnLimitTradingSet has already
    // made bytes 38 to 44 present.
    ReadU32(m, n, 38, &user);
    const char limitFlag = static_cast<char>(m[42]);
    const char indexFlag = static_cast<char>(m[43]);
    // The setter is a one-character text: "C" alone names the corporate manager.
    const bool byCorporate = m[44] == 'C' && (n <= 45 || m[45] == '\0');
    AppendPrefix(line, m);
    AppendText(line, limitFlag == 'Y' ? "Limit Trading set," : "Limit Trading not set,");
    AppendBlanks(line, 1);
    AppendText(line, indexFlag == 'Y' ? "Index orders allowed" : "Index orders not allowed");
    AppendBlanks(line, 1);
    AppendText(line, "for Usr");
    AppendBlanks(line, 1);
    AppendInteger(line, static_cast<i32>(user));
    AppendBlanks(line, 1);
    AppendText(line, "by");
    AppendBlanks(line, 1);
    AppendText(line, byCorporate ? "CM" : "BM");
    AppendTab(line);
}

void CMessage::AppendQuantityLimitLine(char* line, const unsigned char* m, size_t n)
{
    u32 user = 0, buy = 0, sell = 0;
    // These results are not checked, and a field that did not arrive stays 0. OnSuoqlLimitsSet has
    // already made bytes 38 to 76 present.
    ReadU32(m, n, 38, &user);
    ReadU32(m, n, 60, &buy);
    ReadU32(m, n, 68, &sell);
    const char action = static_cast<char>(m[47]);
    char symbol[11] = {};
    std::memcpy(symbol, m + 49, 10);
    // The symbol is cut at its first blank, so only its first word is shown.
    UtilText::CutAtFirstBlank(symbol, 10);
    AppendPrefix(line, m);
    AppendText(line, "Order Qty Lmt for");
    AppendBlanks(line, 1);
    AppendText(line, symbol);
    AppendBlanks(line, 1);
    // Action 'D' prints "removed for" and no limits. 'M' prints "reset to Buy" and 'A' prints "set
    // to Buy". Any other letter prints the limits with no verb.
    if (action == 'D') {
        AppendText(line, "removed for");
        AppendBlanks(line, 1);
    }
    AppendText(line, "User ");
    AppendBlanks(line, 1);
    AppendInteger(line, static_cast<i32>(user));
    AppendBlanks(line, 1);
    if (action != 'D') {
        if (action == 'M')
            AppendText(line, "reset to Buy");
        else if (action == 'A')
            AppendText(line, "set to Buy");
        AppendBlanks(line, 1);
        // A value with all bits set prints "Unlimited." for buy and "unlimited" for sell.
        if (buy == 0xFFFFFFFFu)
            AppendText(line, "Unlimited.");
        else
            AppendInteger(line, static_cast<i32>(buy));
        AppendBlanks(line, 1);
        AppendText(line, "Sell");
        AppendBlanks(line, 1);
        if (sell == 0xFFFFFFFFu)
            AppendText(line, "unlimited");
        else
            AppendInteger(line, static_cast<i32>(sell));
        AppendBlanks(line, 1);
    }
    AppendText(line, "by");
    AppendBlanks(line, 1);
    // The setter byte at 76 prints CM for 'C' and BM for anything else.
    AppendText(line, m[76] == 'C' ? "CM" : "BM");
    AppendTab(line);
}
