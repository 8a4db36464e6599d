/*
 * Implements the session utilities: message texts built from the string table with one typed
 * value, error texts cut from host replies, the per-market order-confirmation setting, and the
 * log-off of a market. LogOffMarket and LogOffLostMarket ask ConfirmSaveSettings for a save mode
 * and pass it to SaveTradeSettings. That call writes registry values, has the task windows save,
 * and tells every registered window. The log-off then goes on to ReleaseMarket (or only clears the
 * z-order list) and ends on the other market or on the logon window. Entries installed through
 * SetSessionServices replace single steps, and empty entries fall back to the helpers in the
 * anonymous namespace. The shared state lives in gApp and in the per-market g_ClientDetail
 * records.
 */
#include "shell/SessionUi.h"
#include "shell/CUtilSession.h"

#include "session/CAppSession.h"
#include "shell/FrameAccess.h"
#include "shell/ShellHooks.h"
#include "shell/CUtilWindows.h"
#include "core/WindowTypes.h"
#include "platform/KzWindowMessages.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindow.h"
#include "shell/resources/StringTable.h"
#include "settings/UtilFolders.h"
#include "settings/UtilLog.h"
#include "settings/KzPaths.h"
#include "settings/KzSettingNames.h"

#include <QByteArray>
#include <QFileInfo>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

// Indexed by market 0 or 1; SaveTradeSettings writes the entry to the registry and then zeroes it.
CLIENT_DETAIL g_ClientDetail[2];
// ReleaseMarket stores here the market that is current after a release.
std::atomic<i16> g_nMessageMarket{0};
// SaveTradeSettings sets this to 1 before the windows are told; nothing in this unit clears it.
std::atomic<i32> g_bSavingSettings{0};

namespace {

constexpr const char* kCaption = "KOVAZORA";
constexpr const char* kSaveQuestion = "Do You Want To Save the Settings";
constexpr const char* kTempWatchFile = "MWTemp.dat";
constexpr unsigned kQuestionStyle = 0x24;   // Yes/No with a question mark
// Accelerator table that BringBackLogonWindow puts on the main frame when the logon window
// returns.
constexpr int kLogonAcceleratorTable = 143;
// Widths and precisions come from our own string table; the cap only keeps a mistyped entry
// from asking for a huge field.
constexpr int kMaxFieldWidth = 200;

// A function-local static, so the services exist on first use whatever the order of static
// initialisation; SetSessionServices replaces the whole object.
SessionServices& services()
{
    static SessionServices s;
    return s;
}

// Guards every index into the two-element per-market arrays.
bool isMarket(int market) { return market == 0 || market == 1; }

QString latin(const char* s) { return QString::fromLatin1(s); }

QString marketName(int market) { return CAppRegistry::MarketName(market); }

// Asks UtilFolders for folder kind 7 of the market and reports 1 when MWTemp.dat is a regular file
// there; an unresolved folder gives 0, so no relative path is ever checked.
int defaultTempWatchFilePresent(int market)
{
    UtilFolders folders;
    folders.SetSettingsFields(&gApp);
    QString folder;
    folders.GetPath(folder, market, 7);
    if (folder.isEmpty())
        return 0;
    return QFileInfo(kz::Paths::join(folder, latin(kTempWatchFile))).isFile() ? 1 : 0;
}

// The database handles of each thread are closed by the thread that holds them: the main
// frame for the main thread, each worker's thread window for its own.
void defaultCloseAllDatabases(int market)
{
    // The main frame closes the handles of the main thread; the messages are sent, not posted.
    if (gApp.m_pMainFrame && kz::IsWindow(gApp.m_pMainFrame->GetSafeHwnd()))
        kz::SendMessage(gApp.m_pMainFrame->GetSafeHwnd(), WM_THREAD_CLOSE_USER_DB, WPARAM(market), 0);
    // Slot 0 is skipped because the main frame above already covers the main thread.
    for (int slot = 1; slot < kThreadSlotCount; ++slot) {
        const HWND window = gApp.GetThreadWindow(slot);
        if (window && kz::IsWindow(window))
            kz::SendMessage(window, WM_THREAD_CLOSE_USER_DB, WPARAM(market), 0);
    }
}

// Only menuShown is filled; every other field keeps the default of FrameSettingsState.
FrameSettingsState defaultFrameSettings()
{
    FrameSettingsState state;
    state.menuShown = gApp.m_bMenuShown != 0;
    return state;
}

// Reads decimal digits and moves p past them, capping the value at every step, so "99999" gives
// 200 and int never overflows; with no digit it gives 0 and leaves p where it was.
int parseCount(const char*& p)
{
    int n = 0;
    while (*p >= '0' && *p <= '9') {
        n = std::min(n * 10 + (*p - '0'), kMaxFieldWidth);
        ++p;
    }
    return n;
}

// Two passes of snprintf: the first measures the text, the second writes it into a buffer one byte
// longer for the terminator, which is then trimmed off; a length of zero or less gives the empty
// string.
std::string printed(const std::string& spec, auto... args)
{
    const int n = std::snprintf(nullptr, 0, spec.c_str(), args...);
    if (n <= 0)
        return {};
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), spec.c_str(), args...);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// Formats one conversion of the string's format with the typed value. The value is always
// formatted as what it is, whatever the conversion claims, so a wrong table entry can print
// the wrong thing but never read memory it was not given.
std::string formatConversion(char conv, const std::string& flags, int width, int precision, const MsgValue& value)
{
    // The spec is rebuilt from the parsed parts, and the length modifier is chosen below, so the
    // caller's own modifiers (skipped by the parser) never reach snprintf.
    std::string spec = "%" + flags;
    if (width >= 0)
        spec += std::to_string(width);
    if (precision >= 0)
        spec += "." + std::to_string(precision);
    // A text value counts as 0 for every numeric conversion.
    const i64 number = value.IsText() ? 0 : value.Number();
    switch (conv) {
    case 'd':
    case 'i':
        // Example: "%5d" with 42 becomes "%5lld" and prints "   42".
        return printed(spec + "lld", static_cast<long long>(number));
    case 'u':
    case 'x':
    case 'X':
    case 'o': {
        // A value in 32-bit range reads as the 32-bit number it was for the host.
        const bool in32 = number >= std::numeric_limits<i32>::min() && number <= std::numeric_limits<u32>::max();
        // Example: -1 is inside the range, becomes 4294967295, and "%x" prints ffffffff rather
        // than sixteen f's.
        const unsigned long long u = in32 ? static_cast<u32>(number) : static_cast<unsigned long long>(number);
        return printed(spec + "ll" + conv, u);
    }
    case 'c':
        // Only the low byte is printed: 321 gives 65, the character 'A'.
        return printed(spec + "c", static_cast<int>(static_cast<unsigned char>(number)));
    case 's': {
        // Text is converted to Latin-1; a number asked for as %s is written in decimal first.
        const QByteArray text = value.IsText() ? value.Text().toLatin1() : QByteArray::number(qlonglong(number));
        return printed(spec + "s", text.constData());
    }
    // The caller passes only diuxXocs, and each of those is handled above.
    default:
        return {};
    }
}

// Copies plain characters, turns "%%" into '%', and parses flags, width, precision and length for
// each conversion. Example: "Order %05d of %s" with 7 gives "Order 00007 of ", because the second
// conversion shows nothing.
std::string formatWithOneValue(const char* format, const MsgValue& value)
{
    std::string out;
    bool used = false;
    const char* p = format;
    while (*p) {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        if (p[1] == '%') {
            out += '%';
            p += 2;
            continue;
        }
        const char* start = p++;
        std::string flags;
        while (*p && std::strchr("-+ #0", *p))
            flags += *p++;
        int width = -1;
        // A '*' width is consumed without taking an argument: width stays -1 and the spec has no
        // width.
        if (*p == '*') {
            ++p;
        } else if (*p >= '0' && *p <= '9') {
            width = parseCount(p);
        }
        int precision = -1;
        if (*p == '.') {
            ++p;
            // After a '*' no digits follow, so parseCount gives 0 and the spec gets precision
            // ".0".
            if (*p == '*')
                ++p;
            precision = parseCount(p);
        }
        // Length modifiers are dropped because formatConversion adds its own "ll".
        while (*p && std::strchr("hlLqjzt", *p))
            ++p;
        const char conv = *p;
        // The end of the string also lands here: the partial spec is copied and the loop stops, so
        // "50%" stays "50%".
        if (!conv || !std::strchr("diuxXocs", conv)) {
            // Not a conversion: shown as written.
            out.append(start, static_cast<std::size_t>(p - start));
            continue;
        }
        ++p;
        // p is already past the conversion, so a skipped conversion leaves no trace in the output.
        if (used)
            continue;   // there is one value: a second conversion shows nothing
        used = true;
        out += formatConversion(conv, flags, width, precision, value);
    }
    return out;
}

} // namespace

void CUtilSession::SetSessionServices(SessionServices s)
{
    // Every entry is replaced at once; an entry left empty in s brings back the default for that
    // step.
    services() = std::move(s);
}

// ---- message boxes ----

QString CUtilSession::FormatWithValue(const char* format, const MsgValue& value)
{
    // A null format gives the empty text.
    const std::string text = format ? formatWithOneValue(format, value) : std::string();
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

QString CUtilSession::FormatMessageText(u16 stringId, const MsgValue& value, const char* suffix)
{
    // String id 0 skips the lookup, and a missing resource does the same: in both cases only the
    // suffix remains.
    const char* format = stringId ? LoadResString(stringId) : nullptr;
    std::string text = format ? formatWithOneValue(format, value) : std::string();
    if (suffix)
        text += suffix;
    // The cut comes after the suffix, so a long suffix is cut as well, to 139 characters.
    if (text.size() > std::size_t(kMessageTextMax))
        text.resize(std::size_t(kMessageTextMax));
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

int CUtilSession::ShowMessage(QWidget* parent, u16 stringId, u32 boxType, const MsgValue& value,
                              const char* suffix) const
{
    // The box is shown without an owner window.
    Q_UNUSED(parent);
    return kz::MessageBox(FormatMessageText(stringId, value, suffix), latin(kCaption), boxType);
}

int CUtilSession::MatchesStringResource(u32 stringId, const QString& text, i32 ignoreCase) const
{
    // A missing resource never matches, not even an empty text.
    const char* resource = LoadResString(stringId);
    if (!resource)
        return 0;
    // Only exactly 1 selects the case-insensitive compare; any other value compares
    // case-sensitively.
    const Qt::CaseSensitivity cs = ignoreCase == 1 ? Qt::CaseInsensitive : Qt::CaseSensitive;
    return latin(resource).compare(text, cs) == 0 ? 1 : 0;
}

// ---- host replies ----

void CUtilSession::GetReplyErrorText(const char* reply, std::size_t length, char* text, i16 market, i32 cutAtDot)
{
    if (!text)
        return;
    text[0] = '\0';
    // The reply must hold at least 178 bytes (offset 50 plus 128).
    if (!reply || !isMarket(market) || length < std::size_t(kReplyErrorOffset + kReplyErrorLength))
        return;
    // The 128 bytes are copied raw; a NUL among them ends the text early, because strrchr and
    // fromLatin1 both stop there.
    std::memcpy(text, reply + kReplyErrorOffset, kReplyErrorLength);
    text[kReplyErrorLength] = '\0';
    if (cutAtDot) {
        // Example: "Order rejected. Retry later" becomes "Order rejected."; a text with no dot
        // becomes empty.
        char* dot = std::strrchr(text, '.');
        if (dot)
            dot[1] = '\0';
        else
            text[0] = '\0';
    }
}

void CUtilSession::GetReplyErrorTextString(const char* reply, std::size_t length, QString& text, i16 market,
                                           i32 cutAtDot)
{
    // 129 bytes: the 128 copied characters plus the terminator that GetReplyErrorText writes.
    char buffer[kReplyErrorLength + 1];
    GetReplyErrorText(reply, length, buffer, market, cutAtDot);
    text = QString::fromLatin1(buffer);
}

// ---- order confirmation ----

u32 CUtilSession::GetMarketSessionValue(u32 market) const
{
    // A market of 2 or more reads as 0, and the setter below ignores it.
    return market < 2 ? gApp.m_MarketSession[market].m_bOrderConfirmation : 0;
}

void CUtilSession::SetMarketSessionValue(u32 market, u32 value)
{
    if (market < 2)
        gApp.m_MarketSession[market].m_bOrderConfirmation = value;
}

// "ON" and "OFF" are matched exactly and case-sensitively. Any other stored value is written back
// as "ON" and counts as on. An unreadable setting returns 0 with *flag set to 1. A null flag
// returns 0 without touching the registry.
int CUtilSession::GetOrderConfirmationFlag(u16 market, i32* flag)
{
    if (!flag)
        return 0;
    CAppRegistry registry(gApp);
    QString value;
    if (!registry.ReadSettingValue(latin(kz::reg::kOrderConfirmation), value, short(market))) {
        *flag = 1;
        return 0;
    }
    if (value == u"ON") {
        *flag = 1;
    } else if (value == u"OFF") {
        *flag = 0;
    } else {
        registry.WriteSettingValue(latin(kz::reg::kOrderConfirmation), QStringLiteral("ON"), short(market));
        *flag = 1;
    }
    return 1;
}

int CUtilSession::SetOrderConfirmationFlag(u16 market, i32 flag)
{
    CAppRegistry registry(gApp);
    // Returns 1 only when the registry write reports success.
    return registry.WriteSettingValue(latin(kz::reg::kOrderConfirmation),
                                      flag ? QStringLiteral("ON") : QStringLiteral("OFF"), short(market))
               ? 1
               : 0;
}

// ---- log-off ----

int CUtilSession::LoggedOnMarketCount()
{
    return (gApp.m_MarketSession[0].m_bLoggedOn ? 1 : 0) + (gApp.m_MarketSession[1].m_bLoggedOn ? 1 : 0);
}

// Save modes: with both markets logged on, the first-logon market gets 1, and the other gets 3 on
// a lost link or else 2 or 3 by the user's answer. With one market, a temp watch file gives 5 on a
// lost link or else 4 or 5 by the answer; without the file the result is 5 on a lost link, else 6.
int CUtilSession::ConfirmSaveSettings(u32 market)
{
    // True only when the user presses Yes.
    const auto askToSave = [] {
        return kz::MessageBox(latin(kSaveQuestion), latin(kCaption), kQuestionStyle) == IDYES;
    };
    if (LoggedOnMarketCount() == 2) {
        if (int(market) == gApp.m_nFirstLogonMarket)
            return 1;
        if (gApp.m_bLinkLost)
            return 3;
        return askToSave() ? 2 : 3;
    }
    const auto& present = services().isTempWatchFilePresent;
    const int tempFile = present ? present(int(market)) : defaultTempWatchFilePresent(int(market));
    if (tempFile) {
        if (gApp.m_bLinkLost)
            return 5;
        return askToSave() ? 4 : 5;
    }
    return gApp.m_bLinkLost ? 5 : 6;
}

int CUtilSession::SaveTradeSettings(i16 market, i32 mode)
{
    if (!isMarket(market))
        return 0;
    CAppRegistry registry(gApp);
    // Modes 3 and 5 skip these switches and the task windows' own save; the user settings and the
    // window messages below are handled in every mode.
    const bool savesUser = mode == 1 || mode == 2 || mode == 4 || mode == 6;
    if (savesUser) {
        registry.WriteSettingValue(latin(kz::reg::kDisablePrimary), gApp.m_bDisablePrimary ? "1" : "0", market);
        registry.WriteSettingValue(latin(kz::reg::kTradeNotification), gApp.m_bTradeNotification ? "1" : "0", market);
        SetOrderConfirmationFlag(u16(market), i32(gApp.m_MarketSession[market].m_bOrderConfirmation));
    }
    // Only mode 4 stores the screen size.
    if (mode == 4)
        registry.SaveScreenSize(market);

    const SessionServices& s = services();
    const FrameAccess* frame = FrameAccess::Of(gApp.m_pMainFrame);
    // Order of choice: the installed service, then the main frame's own settings, then the default
    // that carries only the menu flag.
    registry.SaveUserSettings(market, mode, s.frameSettings ? s.frameSettings() : frame ? frame->FrameSettings() : defaultFrameSettings());
    // The installed service receives only the market; the hook fallback receives the save mode and
    // the market.
    if (s.saveCurrentTheme)
        s.saveCurrentTheme(market);
    else if (const auto& save = GetThemeLifecycleHooks().saveCurrentTheme)
        save(i16(mode), u16(market));

    CLIENT_DETAIL& detail = g_ClientDetail[market];
    // Example: fields 5, 3 and 0 give "5;<field2>;3;0;<field5>", with the two texts passed through
    // RecordField.
    const QString clientDetail = QStringLiteral("%1;%2;%3;%4;%5")
                                     .arg(detail.nField1)
                                     .arg(RecordField(detail.szField2))
                                     .arg(detail.nField3)
                                     .arg(detail.nField4)
                                     .arg(RecordField(detail.szField5));
    registry.WriteSettingValue(latin(kz::reg::kClientDetail), clientDetail, market);
    // The record is zeroed once written, so the next logon starts from empty fields; bSTPDefault
    // is left unchanged.
    detail.nField1 = 0;
    std::memset(detail.szField2, 0, sizeof detail.szField2);
    detail.nField3 = 0;
    detail.nField4 = 0;
    std::memset(detail.szField5, 0, sizeof detail.szField5);

    // Set before any window is told, so the market watch can see that a save is under way.
    g_bSavingSettings = 1;

    // The task windows keep their frames' layout (place, caption, title, tabs) while the frames
    // still stand; a window that cannot is named to the user there and does not stop the log-off.
    CUtilWindows().SaveTaskSettings(mode);

    // Every window is told even when one refuses: a refusal must not cost the others their
    // settings. The caller learns of it from the result; each failure is in the log.
    int result = 1;
    const auto fail = [&](const QString& what) {
        UtilLog::WriteAppLog(QStringLiteral("Settings of market %1 (save mode %2): %3").arg(market).arg(mode).arg(what));
        result = 0;
    };
    // The market watch and its database handler get the message sent and answer it: a 0 return
    // counts as a refusal. The other types get it posted, so only a failed post counts.
    for (const int type : {WindowType::MarketWatch, WindowType::MktWatchDBHandler}) {
        for (const HWND window : gApp.GetRegisteredHandles(type)) {
            if (!kz::IsWindow(window))
                continue;
            if (kz::SendMessage(window, WM_APPLY_SETTINGS, WPARAM(market), LPARAM(mode)) == 0)
                fail(QStringLiteral("refused by window type %1").arg(type));
        }
    }
    // The two types sent above are not told a second time.
    for (int type = 0; type < kWindowTypeCount; ++type) {
        if (type == WindowType::MarketWatch || type == WindowType::MktWatchDBHandler)
            continue;
        for (const HWND window : gApp.GetRegisteredHandles(type)) {
            if (!kz::IsWindow(window))
                continue;
            if (!kz::PostMessage(window, WM_APPLY_SETTINGS, WPARAM(market), LPARAM(mode)))
                fail(QStringLiteral("could not be posted to window type %1").arg(type));
        }
    }
    // Single-instance windows get lParam 0 instead of the save mode.
    for (int slot = 0; slot < kSingleInstanceCount; ++slot) {
        const SINGLE_INSTANCE entry = gApp.GetSingleInstance(slot);
        const HWND window = entry.pWnd ? entry.pWnd->GetSafeHwnd() : nullptr;
        if (!window || !kz::IsWindow(window))
            continue;
        if (!kz::PostMessage(window, WM_APPLY_SETTINGS, WPARAM(market), 0))
            fail(QStringLiteral("could not be posted to single-instance window %1").arg(slot));
    }
    return result;
}

void CUtilSession::SendLogoffToInteractive(u32 market)
{
    // Market 0 uses the CM interactive slot, and every other market uses the ZORA slot.
    const TASK_INFO interactive =
        gApp.GetNetworkWindow(market == 0 ? NetworkWindowSlot::InteractiveCM : NetworkWindowSlot::InteractiveZORA);
    if (interactive.hWnd && kz::IsWindow(interactive.hWnd))
        kz::SendMessage(interactive.hWnd, WM_LOGOFF, 0, 0);
}

void CUtilSession::BringBackLogonWindow(const std::function<void()>& markWaiting)
{
    if (gApp.m_pMainFrame && kz::IsWindow(gApp.m_pMainFrame->GetSafeHwnd()))
        kz::PostMessage(gApp.m_pMainFrame->GetSafeHwnd(), WM_LOGOFF, 0, 0);
    const TASK_INFO logon = gApp.GetTaskInfo(WindowType::Logon, 0);
    // The logon widget is touched as an object only when the calling thread owns it.
    if (logon.pWnd && kz::IsWindow(logon.hWnd) && logon.dwThreadId == kz::GetCurrentThreadId()) {
        if (auto* widget = dynamic_cast<QWidget*>(logon.pWnd))
            widget->setEnabled(true);
    }
    if (markWaiting)
        markWaiting();
    CUtilWindows().ShowLogonWindow();
    if (FrameAccess* frame = FrameAccess::Of(gApp.m_pMainFrame))
        frame->SetAcceleratorTable(kLogonAcceleratorTable);
}

void CUtilSession::LogOffMarket(u32 market)
{
    // Markets above 1, and markets not logged on, are ignored.
    if (market > 1 || !gApp.m_MarketSession[market].m_bLoggedOn)
        return;
    const int mode = ConfirmSaveSettings(market);
    // A window that cannot save must not keep the market logged on (the host is ending the
    // day): the log-off goes on and the user is told once it is done.
    const bool saved = SaveTradeSettings(i16(market), mode) != 0;

    // With both markets on, ReleaseMarket hands over to the other one; with only this one, the
    // z-order list is cleared under the registry lock and the session record is not reset here.
    if (LoggedOnMarketCount() == 2) {
        ReleaseMarket(i16(market));
    } else {
        auto lock = gApp.LockRegistry();
        gApp.m_WndZOrder.clear();
    }
    // Cleared only after the release, so ReleaseMarket still counts this market as logged on.
    gApp.m_MarketSession[market].m_bLoggedOn = 0;

    SendLogoffToInteractive(market);

    // A count above 0 means the other market stays logged on.
    if (LoggedOnMarketCount() > 0) {
        ReloadShortDescriptions();
    } else {
        BringBackLogonWindow([] { gApp.m_bLogonWaiting = 1; });
    }

    // The user is told only after the log-off has completed.
    if (!saved) {
        const QString name = marketName(int(market));
        UtilLog::WriteAppLog(
            QStringLiteral("Log-off of market %1: settings not saved by every window (save mode %2)").arg(name).arg(mode));
        kz::MessageBox(QStringLiteral("The settings of market %1 could not be saved by every window. "
                                      "The market has been logged off.")
                           .arg(name),
                       latin(kCaption), MB_OK | MB_ICONEXCLAMATION);
    }
}

void CUtilSession::ReloadShortDescriptions()
{
    // The installed service first, else the session UI's own loader.
    if (services().loadShortDescCombo)
        services().loadShortDescCombo();
    else
        sessionui::LoadShortDescCombo();
}

void CUtilSession::LogOffLostMarket(u32 market)
{
    if (market > 1)
        return;
    CMarketSession& session = gApp.m_MarketSession[market];
    // Only a value of exactly 1 counts as logged on here.
    if (session.m_bLoggedOn != 1)
        return;
    // Nobody is asked about saving while a link is being lost.
    gApp.m_bLinkLost = 1;
    // With the link flag set, no question is asked: the mode is 1, 3 or 5.
    const int mode = ConfirmSaveSettings(market);
    SaveTradeSettings(i16(market), mode);
    if (LoggedOnMarketCount() > 1) {
        // The other market becomes the current one; this market's record is cleared.
        ReleaseMarket(i16(market));
        session.m_bLoggedOn = 0;
        ReloadShortDescriptions();
    } else {
        {
            auto lock = gApp.LockRegistry();
            gApp.m_WndZOrder.clear();
        }
        session.m_bLoggedOn = 0;
        // The frame logs the market off; it is told which market it was.
        const std::vector<HWND> frames = gApp.GetRegisteredHandles(WindowType::KOVAMain);
        // Only the first registered main-frame handle is told.
        if (!frames.empty() && kz::IsWindow(frames.front()))
            kz::SendMessage(frames.front(), WM_LOGOFF, WPARAM(market), 0);
    }
    // Reset before the box, so later log-offs may ask again.
    gApp.m_bLinkLost = 0;
    kz::MessageBox(marketName(int(market)) + QStringLiteral(": Network error - Interactive connection lost"));
}

// Example: with current 1 and first-logon 0, releasing 1 makes 0 current. Releasing 0 while 1 is
// current makes 1 the first-logon market, and the user id follows market 1.
void CUtilSession::ReleaseMarket(i16 market)
{
    if (!isMarket(market))
        return;
    if (market == gApp.m_nCurrentMarket) {
        gApp.m_nCurrentMarket = gApp.m_nFirstLogonMarket;
    } else {
        gApp.m_nFirstLogonMarket = gApp.m_nCurrentMarket;
        // The user settings follow the market that stays logged on.
        if (isMarket(gApp.m_nCurrentMarket))
            gApp.m_lCurrentUserId = gApp.m_MarketSession[gApp.m_nCurrentMarket].m_lUserId;
    }
    g_nMessageMarket = i16(gApp.m_nCurrentMarket);

    CMarketSession& session = gApp.m_MarketSession[market];
    const SessionServices& s = services();
    // The sequence number is stored only for market 0, and only while it is still marked logged
    // on.
    if (market == 0 && session.m_bLoggedOn)
        gApp.StoreUniqueSeqNo();
    // Both markets still count here when the log-off paths call this, since they clear the flag
    // afterwards.
    if (LoggedOnMarketCount() == 2) {
        if (s.closeAllDatabases)
            s.closeAllDatabases(market);
        else
            defaultCloseAllDatabases(market);
        // The auction windows serve the capital market alone and wait for replies on its link,
        // which this log-off closes: they end with it, and the requests they still await with
        // them (the last auction window to go forgets them), while the lending market's windows
        // stay.
        if (market == 0) {
            CUtilWindows().CloseWindowsOfType(WindowType::AucInqDetails);
            CUtilWindows().CloseWindowsOfType(WindowType::AucInquiry);
        }
        // A download this market had not finished is abandoned, and the message windows are
        // refreshed.
        if (!session.m_bDownloadDone && gApp.m_bMsgDownloadInProgress) {
            gApp.m_bMsgDownloadInProgress = 0;
            if (s.refreshMessageWindows)
                s.refreshMessageWindows();
        }
    } else {
        // With a single market, the flag is cleared without any refresh.
        gApp.m_bMsgDownloadInProgress = 0;
    }
    // Reset comes first; then the password digest is zeroed and gApp decides whether the shared
    // digest goes too.
    session.Reset();
    // The password of a released market no longer unlocks the terminal.
    std::memset(session.m_byPwdDigest, 0, sizeof session.m_byPwdDigest);
    gApp.ClearPwdDigestIfUnused();
}

// ---- text files ----

int CUtilSession::WriteTextLine(FILE* stream, const QString& text)
{
    if (!stream)
        return 0;
    // toLatin1 replaces every character outside Latin-1 with '?'.
    const QByteArray bytes = text.toLatin1();
    if (std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream) != std::size_t(bytes.size()))
        return 0;
    // The text counts as written only when every byte went out and the stream has not reached
    // end-of-file.
    return std::feof(stream) ? 0 : 1;
}

void CUtilSession::PrependBlanks(char* text, i32 count, std::size_t capacity)
{
    if (!text || capacity == 0)
        return;
    // Example: with capacity 10, count 3 and text "ABCDEFG", limit is 9, kept is 6, and the result
    // is "   ABCDEF".
    const std::size_t limit = std::min<std::size_t>(kPrependBuffer - 1, capacity - 1);
    char buffer[kPrependBuffer];
    // A count of zero or less adds no blanks, and the text is only cut to fit.
    const std::size_t blanks = count > 0 ? std::min<std::size_t>(std::size_t(count), limit) : 0;
    std::memset(buffer, ' ', blanks);
    // strnlen stops at capacity, so a text with no terminator inside its buffer is read no
    // further.
    const std::size_t length = strnlen(text, capacity);
    const std::size_t kept = std::min(length, limit - blanks);
    std::memcpy(buffer + blanks, text, kept);
    buffer[blanks + kept] = '\0';
    // The copy back includes the terminator; the total is at most limit + 1, which never exceeds
    // capacity.
    std::memcpy(text, buffer, blanks + kept + 1);
}

// The shell's build compiles the sources of its own folder only; the string table in
// resources/ is compiled as part of this unit.
#include "shell/resources/StringTable.inc"
