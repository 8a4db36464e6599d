#pragma once
// The shared utility object's session family: the product's message box, host reply error
// texts, the per-market order-confirmation switch, and the log-off of one market with the
// saving of its user settings. Everything here runs in the main thread.
#include "platform/KzTypes.h"
#include "platform/KzWindowMessages.h"
#include "settings/CAppRegistry.h"

#include <QString>

#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdio>
#include <functional>

class QWidget;

// The order-entry defaults of one market: the parts of the user setting "Client Detail" and
// the "STP Default Value" flag. Filled when the market's logon completes, written back and
// cleared when it logs off.
struct CLIENT_DETAIL {
    i32 nField1 = 0;
    i32 nField4 = 0;
    u16 nField3 = 0;
    char szField2[11] = {};
    char szField5[13] = {};
    i32 bSTPDefault = 0;
};

// One record per market.
extern CLIENT_DETAIL g_ClientDetail[2];
// The market whose messages the message windows show; written by the message server's thread.
extern std::atomic<i16> g_nMessageMarket;
// Set while the windows are told to save their settings; the market watch clears it.
extern std::atomic<i32> g_bSavingSettings;

// The one value a message text is formatted with: a number or a text, whichever the string's
// conversion asks for. A number given where the text asks for a text is shown in decimal; a
// text given where it asks for a number counts as 0.
class MsgValue {
public:
    MsgValue() = default;
    template <std::integral T>
    MsgValue(T number) : m_nNumber(static_cast<i64>(number)) {}
    MsgValue(const char* text) : m_bText(true), m_strText(QString::fromLatin1(text ? text : "")) {}
    MsgValue(const QString& text) : m_bText(true), m_strText(text) {}

    bool IsText() const { return m_bText; }
    i64 Number() const { return m_nNumber; }
    const QString& Text() const { return m_strText; }

private:
    bool m_bText = false;
    i64 m_nNumber = 0;
    QString m_strText;
};

// What the log-off needs of the windows and services that other subsystems own. An empty
// entry falls back to the least the shell can do itself (see the source).
struct SessionServices {
    // 1 when the market's temporary market watch file "MWTemp.dat" exists.
    std::function<int(int market)> isTempWatchFilePresent;
    // Closes the market's individual database in every thread.
    std::function<void(int market)> closeAllDatabases;
    // Clears and redraws the visible message windows after a download was cut short.
    std::function<void()> refreshMessageWindows;
    // Rebuilds the short-description list from the markets still logged on.
    std::function<void()> loadShortDescCombo;
    std::function<void(int market)> saveCurrentTheme;
    // The frame's share of the saved settings (toolbar, menu, online filters). Empty: the main
    // frame's own, or the least form when there is no frame.
    std::function<FrameSettingsState()> frameSettings;
};

class CUtilSession {
public:
    static constexpr int kMessageTextMax = 139;   // characters of a box text
    static constexpr int kReplyErrorOffset = 50;
    static constexpr int kReplyErrorLength = 128;
    static constexpr int kPrependBuffer = 100;

    CUtilSession() = default;
    virtual ~CUtilSession() = default;

    static void SetSessionServices(SessionServices services);

    // --- Message boxes and the string table -------------------------------------------------
    // String resource `stringId` formatted with `value`, then `suffix`; caption "KOVAZORA".
    // Resource 0 gives the suffix alone. Returns the button pressed. (The box has no owner
    // window here: `parent` is accepted for the callers' sake.)
    int ShowMessage(QWidget* parent, u16 stringId, u32 boxType, const MsgValue& value = {},
                    const char* suffix = nullptr) const;
    // The text ShowMessage shows, cut to kMessageTextMax characters.
    static QString FormatMessageText(u16 stringId, const MsgValue& value, const char* suffix);
    // A printf-style format with at most one conversion (d i u x X o c s) filled from the
    // value; a second conversion shows nothing and an unknown one is shown as written.
    static QString FormatWithValue(const char* format, const MsgValue& value);
    int MatchesStringResource(u32 stringId, const QString& text, i32 ignoreCase) const;

    // --- Host replies ------------------------------------------------------------------------
    // The 128 characters from byte 50 of a reply of `length` received bytes; a reply too short
    // to hold them, a null reply or a market other than 0 and 1 gives the empty text. With
    // cutAtDot the text ends at its last '.', and is empty without one. `text` needs 129 bytes.
    static void GetReplyErrorTextString(const char* reply, std::size_t length, QString& text, i16 market,
                                        i32 cutAtDot);
    static void GetReplyErrorText(const char* reply, std::size_t length, char* text, i16 market, i32 cutAtDot);

    // --- Order confirmation --------------------------------------------------------------------
    u32 GetMarketSessionValue(u32 market) const;
    void SetMarketSessionValue(u32 market, u32 value);
    // 1 after reading the user setting "OrderConfirmation"; 0 (and *flag 1) when unreadable.
    int GetOrderConfirmationFlag(u16 market, i32* flag);
    int SetOrderConfirmationFlag(u16 market, i32 flag);

    // --- Log-off -------------------------------------------------------------------------------
    // The save mode (1..6) for a market being logged off; may ask the user.
    int ConfirmSaveSettings(u32 market);
    // Saves the market's user settings and tells every window. 1 when every window took it;
    // 0 when one refused or could not be told (the others are still told, and each failure is
    // logged).
    int SaveTradeSettings(i16 market, i32 mode);
    void LogOffMarket(u32 market);
    // The market's interactive window learns that the market logged off.
    static void SendLogoffToInteractive(u32 market);
    // The last market is off: the frame logs off, the logon window comes back enabled with the
    // logged-off keys. `markWaiting` sets the caller's flag before the window is shown.
    static void BringBackLogonWindow(const std::function<void()>& markWaiting);
    void ReleaseMarket(i16 market);
    // The interactive connection of `market` was lost: its settings are saved without a
    // question, the market is released (with the other one still logged on) or the frame logs
    // it off (when it was the only one), and the user is told. GUI thread only.
    void LogOffLostMarket(u32 market);

    // --- Text files ----------------------------------------------------------------------------
    // Writes the text without a line break; 1 when written and the stream is not at its end.
    static int WriteTextLine(FILE* stream, const QString& text);
    // Puts `count` blanks in front of the text, in place. The result is at most 99 characters
    // and never more than `capacity` - 1 (the size of the text's buffer): longer results are cut.
    static void PrependBlanks(char* text, i32 count, std::size_t capacity);
    template <std::size_t N>
    static void PrependBlanks(char (&text)[N], i32 count) { PrependBlanks(text, count, N); }

private:
    static int LoggedOnMarketCount();
    // The session's short-description list, rebuilt from the markets still logged on.
    static void ReloadShortDescriptions();
};
