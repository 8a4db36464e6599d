// The per-user values of the settings class: generic accessors and the value groups that the
// shell loads at logon and saves at log-off.
#include "settings/CAppRegistry.h"

#include "settings/UtilFolders.h"
#include "settings/KzPaths.h"
#include "settings/KzSettingNames.h"
#include "settings/KzSettings.h"
#include "platform/KzMessageBox.h"

#include <QFileInfo>

using namespace kz::reg;
using kz::Settings;

namespace {

// The size that the theme scale factors divide by when no design size is stored: each factor is
// the screen size over this size.
constexpr int kDesignWidth = 800;
constexpr int kDesignHeight = 600;
// At most five panes are saved and loaded, matching the five free entries the session starts with.
constexpr int kMaxPanes = 5;

bool isMarket(short market) { return market == 0 || market == 1; }

QString latin(const char* s) { return QString::fromLatin1(s); }

// A stored design size of 0 (or less) would divide by zero: it counts as not stored.
int designSize(const QString& stored, int fallback)
{
    if (stored.isEmpty())
        return fallback;
    // Example: "1024px" gives 1024, while "0" or "-5" gives the fallback.
    const int v = LeadingNumber(stored);
    return v > 0 ? v : fallback;
}

} // namespace

// Reads go to the acting user's key when a manager (type 1 or 2) acts for another user. Writes
// always go to the user's own key, so such a manager reads the other user's values but saves into
// their own. Callers must check the market first, because m_MarketUser has two entries.
QString CAppRegistry::ReadingUserId(short market) const
{
    const ::MarketUserKey& u = m_Session.m_MarketUser[market];
    const bool acting = u.m_nManagerType == 1 || u.m_nManagerType == 2;
    return UserIdText(acting ? u.m_lActingUserId : u.m_lUserId);
}

QString CAppRegistry::WritingUserId(short market) const
{
    return UserIdText(m_Session.m_MarketUser[market].m_lUserId);
}

// ---- generic accessors ----

int CAppRegistry::ReadSettingValue(const QString& name, QString& value, short market)
{
    // The market is checked before ReadingUserId indexes m_MarketUser, because the || stops before
    // that call.
    if (name.isEmpty() || !isMarket(market))
        return 0;
    // Passes 0, so a missing user key fails the read instead of being created.
    if (!m_Registry.CreateKeyPath(m_hRoot, MarketUserKey(market), ReadingUserId(market), 0))
        return 0;
    m_Registry.QueryString(value, name);
    // Returns 1 once the key has opened, whatever the value read holds.
    return 1;
}

int CAppRegistry::WriteSettingValue(const QString& name, const QString& value, short market)
{
    if (name.isEmpty() || !isMarket(market))
        return 0;
    if (!m_Registry.CreateKeyPath(m_hRoot, MarketUserKey(market), WritingUserId(market), 1))
        return 0;
    // A failed store is reported: the toolbar saver's message depends on it.
    return m_Registry.WriteString(name, value);
}

// The current-user accessors use m_lCurrentUserId under the user settings key itself, not under a
// market key.
int CAppRegistry::ReadUserSettingValue(const QString& name, QString& value)
{
    if (name.isEmpty())
        return 0;
    if (!m_Registry.CreateKeyPath(m_hRoot, UserSettingsKey(), UserIdText(m_Session.m_lCurrentUserId), 0))
        return 0;
    m_Registry.QueryString(value, name);
    return 1;
}

int CAppRegistry::WriteUserSettingValue(const QString& name, const QString& value)
{
    if (name.isEmpty())
        return 0;
    if (!m_Registry.CreateKeyPath(m_hRoot, UserSettingsKey(), UserIdText(m_Session.m_lCurrentUserId), 1))
        return 0;
    return m_Registry.WriteString(name, value);
}

int CAppRegistry::DeleteUserSettingValue(const QString& name)
{
    if (name.isEmpty())
        return 0;
    if (!m_Registry.CreateKeyPath(m_hRoot, UserSettingsKey(), UserIdText(m_Session.m_lCurrentUserId), 0))
        return 0;
    return m_Registry.DeleteValue(name);
}

// Example: with blankIsEmpty, a stored " " is replaced by defaultText and rewritten; without it,
// the blank is returned as it is. The result of the default's write is not checked.
QString CAppRegistry::ReadUserSettingOrDefault(const QString& name, const QString& defaultText, bool blankIsEmpty)
{
    QString value;
    ReadUserSettingValue(name, value);
    if (value.isEmpty() || (blankIsEmpty && value == u" ")) {
        WriteUserSettingValue(name, defaultText);
        value = defaultText;
    }
    return value;
}

// ---- view preferences ----

int CAppRegistry::ReadUserPreferences(USER_SETTINGS& record, const QString& userId, short market)
{
    const QString fallbackFont = latin(kDefaultFontName);
    // With no key for the market at all, the record gets Menu and Toolbar on and both print flags
    // off, and the font falls back. The 0 lets LoadApplicationSettings write defaults.
    if (!isMarket(market) || !CRegistry::KeyExists(m_hRoot, MarketUserKey(market))) {
        record = USER_SETTINGS{1, 1, 0, 0};
        m_Session.m_strFontName = fallbackFont;
        m_Session.m_nFontSize = kDefaultFontSize;
        return 0;
    }
    if (!m_Registry.CreateKeyPath(m_hRoot, MarketUserKey(market), userId, 0))
        m_Registry.Close();   // a missing key reads as empty values

    // The values are read in the order Menu, Toolbar, IntRptPrint, BstRptPrint. The first empty
    // one ends the read with the fallback font, leaving the fields before it filled and the later
    // ones unchanged.
    int* fields[] = {&record.Menu, &record.Toolbar, &record.IntRptPrint, &record.BstRptPrint};
    const char* names[] = {kMenu, kToolbar, kIntRptPrint, kBstRptPrint};
    for (int i = 0; i < 4; ++i) {
        QString v;
        m_Registry.QueryString(v, latin(names[i]));
        if (v.isEmpty()) {
            m_Session.m_strFontName = fallbackFont;
            m_Session.m_nFontSize = kDefaultFontSize;
            return 0;
        }
        *fields[i] = LeadingNumber(v);
    }
    QString font;
    QString size;
    m_Registry.QueryString(font, latin(kFont));
    m_Registry.QueryString(size, latin(kFontSize));
    m_Session.m_strFontName = font;
    // Example: with a font name set, a size of "12" stays 12, while an empty size gives 0 and is
    // replaced below.
    m_Session.m_nFontSize = LeadingNumber(size);
    if (font.isEmpty()) {
        m_Session.m_strFontName = fallbackFont;
        m_Session.m_nFontSize = kDefaultFontSize;
    } else if (m_Session.m_nFontSize <= 0) {
        // A font of size 0 cannot be drawn: an empty or unusable size takes the default.
        m_Session.m_nFontSize = kDefaultFontSize;
    }
    return 1;
}

int CAppRegistry::WriteUserPreferences(const USER_SETTINGS& record, const QString& userId, short market)
{
    if (!isMarket(market) || !m_Registry.CreateKeyPath(m_hRoot, MarketUserKey(market), userId, 1))
        return 0;
    auto write = [this](const char* name, const QString& value) {
        return m_Registry.WriteString(latin(name), value) != 0;
    };
    // On a first start, the template user's record is ignored. Menu and Toolbar 1 and the default
    // font at size 14 are written, and the print flags are not written at all.
    if (userId == latin(kTemplateUser) && m_Session.m_bFirstStart) {
        return write(kMenu, QStringLiteral("1")) && write(kToolbar, QStringLiteral("1"))
                       && write(kFont, latin(kDefaultFontName)) && write(kFontSize, QStringLiteral("14"))
                   ? 1
                   : 0;
    }
    // Otherwise, all four flags plus the session's current font and size are written. The && chain
    // stops at the first failed write.
    return write(kMenu, QString::number(record.Menu)) && write(kToolbar, QString::number(record.Toolbar))
                   && write(kIntRptPrint, QString::number(record.IntRptPrint))
                   && write(kBstRptPrint, QString::number(record.BstRptPrint))
                   && write(kFont, m_Session.m_strFontName) && write(kFontSize, QString::number(m_Session.m_nFontSize))
               ? 1
               : 0;
}

// ---- colour scheme and themes ----

int CAppRegistry::ReadColorScheme(short market)
{
    // Reads straight into the session's scheme, through the acting user's key when a manager acts
    // for another user.
    return ReadSettingValue(latin(kColorScheme), m_Session.m_strColorScheme, market);
}

int CAppRegistry::SaveColorScheme(short market)
{
    return WriteSettingValue(latin(kColorScheme), m_Session.m_strColorScheme, market);
}

int CAppRegistry::WriteUserColorScheme(const QString& scheme)
{
    return WriteUserSettingValue(latin(kColorScheme), scheme);
}

int CAppRegistry::GetDefaultTheme(QString& out, short market)
{
    return ReadSettingValue(latin(kDefaultTheme), out, market);
}

int CAppRegistry::WriteDefaultTheme(const QString& theme, short market)
{
    return WriteSettingValue(latin(kDefaultTheme), theme, market);
}

int CAppRegistry::SetUserDefaultTheme(const QString& theme)
{
    return WriteUserSettingValue(latin(kDefaultTheme), theme);
}

// Uses the default market (m_ConnectionProfile), not the current market. When that market is
// unknown (-1), the text stays empty.
QString CAppRegistry::ReadActiveDefaultTheme(QString& out)
{
    out.clear();
    const int market = m_Session.m_ConnectionProfile;
    if (isMarket(static_cast<short>(market)))
        GetDefaultTheme(out, static_cast<short>(market));
    return out;
}

// ---- online filters ----

namespace {
// filterMarket picks the value name, and the separate market argument of the callers picks whose
// key the value goes in. Example: filterMarket 1 and table 3 give market 1's filter prefix
// followed by "3".
QString filterName(short filterMarket, int table)
{
    if (filterMarket == 0)
        return latin(kCMOnLineFilter) + QString::number(table);
    if (filterMarket == 1)
        return latin(kZORAOnLineFilter) + QString::number(table);
    return QString();
}
} // namespace

int CAppRegistry::ReadOnlineFilter(QString& out, short filterMarket, int table, short market)
{
    const QString name = filterName(filterMarket, table);
    if (name.isEmpty()) {
        out.clear();
        return 0;
    }
    return ReadSettingValue(name, out, market);
}

int CAppRegistry::WriteOnlineFilter(short filterMarket, const QString& value, int table, short market)
{
    const QString name = filterName(filterMarket, table);
    return name.isEmpty() ? 0 : WriteSettingValue(name, value, market);
}

// ---- market watch pane list ----

int CAppRegistry::SavePaneInfo(short market)
{
    // The list ends at the first entry whose pane id is 0, and at most five entries are written.
    // Example: {1,0}, {4,2}, {0,-1} with the names A and B gives "1,0,A:4,2,B".
    const auto& list = m_Session.m_PaneList;
    qsizetype count = list.size();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i][0] == 0) {
            count = i;
            break;
        }
    }
    count = std::min<qsizetype>(count, kMaxPanes);
    QString text;
    for (qsizetype i = 0; i < count; ++i) {
        // A pane without a name is written with an empty name.
        const QString name = i < m_Session.m_PaneNames.size() ? m_Session.m_PaneNames[i] : QString();
        text += QString::asprintf("%d,%d,", list[i][0], list[i][1]) + name;
        if (i + 1 < count)
            text += u':';
    }
    // The session's text is updated before the write, whether or not the write succeeds.
    m_Session.m_strPaneInfo = text;
    return WriteSettingValue(latin(kPaneInfo), text, market);
}

int CAppRegistry::LoadPaneInfo(short market)
{
    QString text;
    ReadSettingValue(latin(kPaneInfo), text, market);
    m_Session.m_strPaneInfo = text;
    auto& list = m_Session.m_PaneList;
    auto& names = m_Session.m_PaneNames;
    // With nothing stored, entry 0 becomes pane 1 with row count 0 and the formatted name of pane
    // 1, and this is written back. The other entries keep their values, and the 0 tells the caller
    // that the list was defaulted.
    if (text.isEmpty()) {
        text = QString::asprintf("1,%d,", 0) + QString::asprintf(kMWFmt, 1);
        m_Session.m_strPaneInfo = text;
        if (list.isEmpty())
            list.append({0, -1});
        if (names.isEmpty())
            names.append(QString());
        list[0] = {1, 0};
        names[0] = QString::asprintf(kMWFmt, 1);
        WriteSettingValue(latin(kPaneInfo), text, market);
        return 0;
    }

    // Records beyond the pane list's room are ignored: the list never holds more than five.
    auto ensure = [&](int index) {
        if (index < 0 || index >= kMaxPanes)
            return false;
        while (list.size() <= index)
            list.append({0, -1});
        while (names.size() <= index)
            names.append(QString());
        return true;
    };
    // Each record is "id,rows,name": two commas per record, a colon ends the name, and the end of
    // the text closes the last name. Example: "1,0,A:4,2,B" gives {1,0} "A" and {4,2} "B".
    int record = 0;
    int commas = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool last = i + 1 == text.size();
        if (c == u',') {
            const int number = LeadingNumber(text.mid(start, i - start));
            // An even comma count means the number before it is a pane id. An odd count means a
            // row count, after which the record index moves on.
            if (commas % 2 == 0) {
                if (ensure(record))
                    list[record][0] = number;
            } else {
                if (ensure(record))
                    list[record][1] = number;
                ++record;
            }
            ++commas;
            start = i + 1;
        } else if (c == u':' || last) {
            const qsizetype end = c == u':' ? i : i + 1;
            // The name belongs to the record just completed. A colon that comes before any row
            // count gives index -1, which ensure rejects.
            if (ensure(record - 1))
                names[record - 1] = text.mid(start, end - start);
            start = i + 1;
        }
    }
    return 1;
}

// ---- main toolbar ----

bool ToolbarLayout::FloatsInside(const QRect& frameRect) const
{
    // A docked position (negative top) or no position at all never counts as floating inside.
    if (!hasPosition || top < 0)
        return false;
    // Right and bottom are stored one past the rectangle, so they are compared with the frame's
    // edges plus 1.
    return left >= frameRect.left() && top >= frameRect.top() && right <= frameRect.right() + 1
           && bottom <= frameRect.bottom() + 1;
}

int CAppRegistry::SaveToolbarLayout(short market, const ToolbarState& toolbar)
{
    QString buttons;
    const auto& b = toolbar.buttons;
    auto entry = [](const ToolbarButtonState& s) { return QString::number(s.hidden ? -s.commandId : s.commandId); };
    // Every button except the last is written with a trailing comma. A separator that follows
    // another separator is skipped. Example: commands 5, 0, 0 and a hidden 7 give "5,0,-7".
    for (qsizetype i = 0; i + 1 < b.size(); ++i) {
        if (b[i].commandId == 0 && i > 0 && b[i - 1].commandId == 0)
            continue;   // one separator stands for a run of them
        buttons += entry(b[i]) + u',';
    }
    if (!b.isEmpty())
        buttons += entry(b.last());

    const QRect& r = toolbar.windowRect;
    int top = r.top();
    if (toolbar.docked) {
        // The sign of the first number says "docked": a docked toolbar at screen row 0 would
        // otherwise read back as floating.
        top = top > 0 ? -top : (top == 0 ? -1 : top);
    }
    // Stored as top, left, bottom+1, right+1. Example: a docked 300x28 toolbar at (0,0) gives
    // "-1,0,28,300".
    const QString pos = QString::asprintf("%d,%d,%d,%d", top, r.left(), r.bottom() + 1, r.right() + 1);

    const QString namePos = latin(kToolPos);
    const QString nameButtons = latin(kToolButtons);
    if (!WriteSettingValue(nameButtons, buttons, market) || !WriteSettingValue(namePos, pos, market)) {
        kz::MessageBox(QStringLiteral("Couldn't store toolbar settings!"), QStringLiteral("KOVAZORA"), MB_OK);
        return 0;
    }
    WriteSettingValue(nameButtons, buttons, market);
    WriteSettingValue(namePos, pos, market);
    return 1;
}

ToolbarLayout CAppRegistry::LoadToolbarLayout(short market, int buttonCount)
{
    ToolbarLayout layout;
    QString buttons;
    QString pos;
    ReadSettingValue(latin(kToolButtons), buttons, market);
    ReadSettingValue(latin(kToolPos), pos, market);

    // One slot per toolbar button: entries beyond the toolbar's buttons are ignored.
    const QStringList parts = buttons.split(u',');
    // An empty stored text splits into one empty part, which reads as 0. A negative buttonCount
    // allows no entries, and fewer stored entries leave the list short.
    for (const QString& p : parts) {
        if (layout.buttons.size() >= std::max(buttonCount, 0))
            break;
        layout.buttons.append(LeadingNumber(p));
    }

    // A position needs at least one comma. Any of the four numbers that is missing reads as 0.
    if (pos.contains(u',')) {
        const QStringList n = pos.split(u',');
        auto at = [&](int i) { return i < n.size() ? LeadingNumber(n[i]) : 0; };
        layout.hasPosition = true;
        layout.top = at(0);
        layout.left = at(1);
        layout.bottom = at(2);
        layout.right = at(3);
    }
    return layout;
}

int CAppRegistry::SaveToolbarMenuFlags(short market, bool toolbarVisible, bool menuShown)
{
    const int a = WriteSettingValue(latin(kToolbar), toolbarVisible ? QStringLiteral("1") : QStringLiteral("0"), market);
    const int b = WriteSettingValue(latin(kMenu), menuShown ? QStringLiteral("1") : QStringLiteral("0"), market);
    return a && b ? 1 : 0;
}

// ---- screen size and theme scale ----

int CAppRegistry::LoadScreenScale(short market, int screenWidth, int screenHeight)
{
    if (!isMarket(market))
        return 0;
    m_Session.m_nScreenWidth = screenWidth;
    m_Session.m_nScreenHeight = screenHeight;

    // Example: a 1024x768 screen against the 800x600 design size gives factors of 1.28 and 1.28.
    auto setFactors = [&](int designWidth, int designHeight) {
        m_Session.m_fThemeXFactor = static_cast<float>(screenWidth) / static_cast<float>(designWidth);
        m_Session.m_fThemeYFactor = static_cast<float>(screenHeight) / static_cast<float>(designHeight);
    };
    auto recordStandardSize = [&]() {
        CRegistry reg;
        if (reg.CreateKeyPath(m_hRoot, AppSettingsKey(), QString(), 1)) {
            reg.WriteString(latin(kStdThmX), QString::number(screenWidth));
            reg.WriteString(latin(kStdThmY), QString::number(screenHeight));
        }
    };

    // The theme folder comes from the default market's log drive and user id, while the user theme
    // looked up below belongs to the given market.
    const int active = m_Session.m_ConnectionProfile;
    QString themeFolder;
    if (isMarket(static_cast<short>(active)))
        themeFolder = UtilFolders::BuildPath(RecordField(m_Session.m_Config[active].m_ConnectionSettings.LogDrive),
                                              active, m_Session.m_MarketUser[active].m_lUserId, 11);
    // Without a theme folder, the design size is used and the current screen is recorded as the
    // standard theme size.
    if (themeFolder.isEmpty() || !QFileInfo(themeFolder).isDir()) {
        setFactors(kDesignWidth, kDesignHeight);
        recordStandardSize();
    } else {
        const long long id = m_Session.m_MarketUser[market].m_lUserId;
        const QString userFolder = kz::Paths::join(themeFolder, kz::Paths::userThemeFolderName(id, MarketName(market)));
        const QString userTheme = kz::Paths::join(userFolder, QStringLiteral("Theme_%1_%2.thm").arg(id).arg(market));
        const QString standardTheme = kz::Paths::join(themeFolder, QStringLiteral("KovaZora Standard.thm"));
        // A user theme scales against the screen size last saved for this market's user. A missing
        // or non-positive size takes the design size.
        if (QFileInfo::exists(userTheme)) {
            QString cx;
            QString cy;
            ReadSettingValue(latin(kSMCXScreen), cx, market);
            ReadSettingValue(latin(kSMCYScreen), cy, market);
            setFactors(designSize(cx, kDesignWidth), designSize(cy, kDesignHeight));
        } else if (QFileInfo::exists(standardTheme)) {
            CRegistry reg;
            QString x;
            QString y;
            reg.ReadString(x, m_hRoot, AppSettingsKey(), QString(), latin(kStdThmX));
            reg.QueryString(y, latin(kStdThmY));
            if (x.isEmpty() || y.isEmpty())
                setFactors(kDesignWidth, kDesignHeight);
            else
                setFactors(designSize(x, kDesignWidth), designSize(y, kDesignHeight));
        } else {
            setFactors(kDesignWidth, kDesignHeight);
            recordStandardSize();
        }
    }
    // The current screen size is saved last, in every branch, so the next logon's user-theme scale
    // is measured against it.
    return SaveScreenSize(market);
}

int CAppRegistry::SaveScreenSize(short market)
{
    if (!WriteSettingValue(latin(kSMCXScreen), QString::number(m_Session.m_nScreenWidth), market))
        return 0;
    return WriteSettingValue(latin(kSMCYScreen), QString::number(m_Session.m_nScreenHeight), market);
}

// ---- the rest ----

int CAppRegistry::IsSwitchOverSet(short market)
{
    QString v;
    ReadSettingValue(latin(kSwitchOverFlag), v, market);
    // Only "True" in any letter case gives 1. Anything else, including an empty or unread value,
    // gives 0.
    return v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ? 1 : 0;
}

int CAppRegistry::SaveUserSettings(short market, int mode, const FrameSettingsState& frame)
{
    // Only modes 1, 2, 4 and 6 save. Any other mode returns 1 having saved nothing, and the saves
    // below do not change the result.
    if (mode != 1 && mode != 2 && mode != 4 && mode != 6)
        return 1;
    if (frame.saveOnlineFilters)
        frame.saveOnlineFilters(market);
    SaveColorScheme(market);
    // The toolbar is saved as visible only when it exists.
    SaveToolbarMenuFlags(market, frame.toolbarExists && frame.toolbarVisible, frame.menuShown);
    if (frame.toolbarExists)
        SaveToolbarLayout(market, frame.toolbar);
    return 1;
}

int CAppRegistry::ResetOnlinePrint(short market)
{
    return WriteSettingValue(latin(kOnlinePrint), latin(kDefaultOnlinePrint), market);
}

int CAppRegistry::ResetOnlinePrintForAllUsers()
{
    int ok = 1;
    for (int market = 0; market < 2; ++market) {
        const QString key = MarketUserKey(market);
        // Walks every user subkey of both market keys through Settings rather than m_Registry. It
        // keeps going after a failed write and returns 0 if any write failed.
        for (const QString& user : Settings::subKeys(key)) {
            if (!Settings::writeValue(Settings::joinKey(key, user), latin(kOnlinePrint), latin(kDefaultOnlinePrint)))
                ok = 0;
        }
    }
    return ok;
}
