#pragma once
// The settings class of the terminal: the key tree under SOFTWARE\ORMIX\KOVAZORA-DSK, the
// connection profiles, the start-up check, the first-start defaults and the per-user values.
// It caches nothing: every call opens its key again through its own CRegistry.
#include "settings/AppSettingsFields.h"
#include "settings/CRegistry.h"

#include <QList>
#include <QRect>
#include <QString>
#include <functional>

// One button of the main toolbar as the toolbar layout saver sees it (command id 0 is a
// separator).
struct ToolbarButtonState {
    int commandId = 0;
    bool hidden = false;
};

// The main toolbar's state at log-off, read from the frame by the toolbar's owner.
struct ToolbarState {
    QList<ToolbarButtonState> buttons;
    QRect windowRect;        // screen coordinates
    bool docked = true;
};

// "ToolButtons" and "ToolPos" as stored, bounded by the toolbar; the toolbar's owner applies it.
struct ToolbarLayout {
    QList<int> buttons;      // signed command ids by position: negative hidden, 0 separator
    bool hasPosition = false;
    int top = 0, left = 0, bottom = 0, right = 0;
    bool DockAtTop() const { return hasPosition && top < 0; }
    // A floating position is used only when the whole rectangle lies inside the frame.
    bool FloatsInside(const QRect& frameRect) const;
};

// The frame's share of the log-off save.
struct FrameSettingsState {
    bool toolbarExists = false;
    bool toolbarVisible = false;
    bool menuShown = true;
    ToolbarState toolbar;
    std::function<void(short market)> saveOnlineFilters;   // the message server's filter object
};

class CAppRegistry
{
public:
    explicit CAppRegistry(AppSettingsFields& session);
    // Uses the fields registered with SetSessionFields.
    CAppRegistry();
    virtual ~CAppRegistry();

    static void SetSessionFields(AppSettingsFields* session);

    // Application settings.
    int LoadApplicationSettings();
    int WriteDefaultSettings();
    int ReadConnectionSettings(CONNECTION_SETTINGS& record, const QString& profile);
    int WriteConnectionSettings(const CONNECTION_SETTINGS& record, const QString& profile);
    QString ReadDefaultMarket(QString& out);
    QString ReadDefaultProfile(QString& out, short market);
    QString ReadDefaultProfileByName(QString& out, const QString& marketName);
    void SaveUserId(short market, const QString& id);
    void SaveMemberId(short market, const QString& id);
    QString ReadUserId(QString& out, short market);
    QString ReadMemberId(QString& out, short market);
    int WriteDefaultMarket(const QString& marketName);
    int WriteDefaultProfile(short market, const QString& profile);
    int WriteDefaultProfileByName(const QString& marketName, const QString& profile);
    int SetDefaultRegistryValues();
    int WriteTemplateUserDefaults();

    // Generic per-user accessors.
    int ReadSettingValue(const QString& name, QString& value, short market);
    int WriteSettingValue(const QString& name, const QString& value, short market);
    int ReadUserSettingValue(const QString& name, QString& value);
    int WriteUserSettingValue(const QString& name, const QString& value);
    int DeleteUserSettingValue(const QString& name);
    // Reads a current-user value; when it is empty (or a single blank, with blankIsEmpty) the
    // default is written and used.
    QString ReadUserSettingOrDefault(const QString& name, const QString& defaultText, bool blankIsEmpty);

    // The shell's own value groups.
    int ReadUserPreferences(USER_SETTINGS& record, const QString& userId, short market);
    int WriteUserPreferences(const USER_SETTINGS& record, const QString& userId, short market);
    int ReadColorScheme(short market);
    int SaveColorScheme(short market);
    int WriteUserColorScheme(const QString& scheme);
    int GetDefaultTheme(QString& out, short market);
    int WriteDefaultTheme(const QString& theme, short market);
    int SetUserDefaultTheme(const QString& theme);
    QString ReadActiveDefaultTheme(QString& out);
    int ReadOnlineFilter(QString& out, short filterMarket, int table, short market);
    int WriteOnlineFilter(short filterMarket, const QString& value, int table, short market);
    int LoadPaneInfo(short market);
    int SavePaneInfo(short market);
    ToolbarLayout LoadToolbarLayout(short market, int buttonCount);
    int SaveToolbarLayout(short market, const ToolbarState& toolbar);
    int SaveToolbarMenuFlags(short market, bool toolbarVisible, bool menuShown);
    int LoadScreenScale(short market, int screenWidth, int screenHeight);
    int SaveScreenSize(short market);
    int IsSwitchOverSet(short market);
    int SaveUserSettings(short market, int mode, const FrameSettingsState& frame);
    int ResetOnlinePrint(short market);
    // The frame's close: "Online Print" back to "1|1" for every user key of both markets.
    int ResetOnlinePrintForAllUsers();

    static QString MarketName(int market);
    static int MarketIndex(const QString& marketName);
    static QString UserIdText(long long id);
    static QString RootKey();
    static QString AppSettingsKey();
    static QString UserSettingsKey();
    // "User Settings"\<market name>, or empty for another market.
    static QString MarketUserKey(int market);

private:
    QString ReadingUserId(short market) const;
    QString WritingUserId(short market) const;

    AppSettingsFields& m_Session;
    CRegistry m_Registry;
    HKEY m_hRoot = HKEY_CURRENT_USER;
};

// The leading decimal number of a text, as the settings take their numbers: optional blanks and
// sign, then digits; a text without digits gives 0.
int LeadingNumber(const QString& text);
