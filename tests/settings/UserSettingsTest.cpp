/*
 * Exercises CAppRegistry, which reads and writes per-user settings through kz::Settings according
 * to the AppSettingsFields it is built on. The fixture gives market index 0 user 7, kept under
 * "User Settings\CM", and market index 1 user 8, kept under "User Settings\ZORA", and creates both
 * market keys but no user keys. Tests change m_fields after building the registry and the registry
 * follows those changes, so it works on the live fields. record() installs a write observer that
 * logs every store write in order, which lets tests check which names a save writes and in what
 * sequence.
 */
#include "SettingsTestSupport.h"

#include "platform/KzMessageBox.h"
#include "settings/CAppRegistry.h"

#include <QDir>
#include <QFile>

namespace kzt_user_settings_test {

using kz::Settings;

namespace {

const QString kRoot = QStringLiteral("SOFTWARE\\ORMIX\\KOVAZORA-DSK");
const QString kApp = kRoot + QStringLiteral("\\Application Settings");
const QString kUsers = kRoot + QStringLiteral("\\User Settings");

// One store write as seen by the observer.
struct Write {
    QString key, name, value;
};

} // namespace

class UserSettingsTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // Both configurations point their log drive at C, which the base fixture maps to its
        // temporary "c" folder.
        SetRecordField(m_fields.m_Config[0].m_ConnectionSettings.LogDrive, QStringLiteral("C"));
        SetRecordField(m_fields.m_Config[1].m_ConnectionSettings.LogDrive, QStringLiteral("C"));
        m_fields.m_ConnectionProfile = 0;
        // Market index 0 is user 7 and index 1 is user 8; the CM and ZORA keys that follow match
        // those indexes.
        m_fields.m_MarketUser[0].m_lUserId = 7;
        m_fields.m_MarketUser[1].m_lUserId = 8;
        Settings::createKey(kUsers + QStringLiteral("\\CM"));
        Settings::createKey(kUsers + QStringLiteral("\\ZORA"));
    }
    void record()
    {
        // Called with the key, name and value of each store write. The base TearDown removes it.
        Settings::setWriteObserver([this](const QString& key, const QString& name, const QString& value) {
            m_writes.push_back({key, name, value});
        });
    }
    QStringList writtenNames() const
    {
        QStringList out;
        for (const Write& w : m_writes)
            out << w.name;
        return out;
    }
    // Reads one value from "User Settings\CM\<user>".
    QString cm(const QString& user, const char* name) const
    {
        return Settings::readValue(kUsers + QStringLiteral("\\CM\\") + user, QLatin1String(name));
    }

    AppSettingsFields m_fields;
    std::vector<Write> m_writes;
};

TEST_F(UserSettingsTest, ManagerReadsTheActedUserAndWritesHisOwn)
{
    // User 7 with manager type 1: reads come from the key of the second number, 42, while writes
    // go to his own key, 7.
    m_fields.m_MarketUser[0] = {7, 42, 1};
    ASSERT_TRUE(Settings::createKey(kUsers + QStringLiteral("\\CM\\42")));
    ASSERT_TRUE(Settings::writeValue(kUsers + QStringLiteral("\\CM\\42"), QStringLiteral("ColorScheme"), QStringLiteral("Dark")));
    CAppRegistry reg(m_fields);
    QString v;
    ASSERT_EQ(reg.ReadSettingValue(QStringLiteral("ColorScheme"), v, 0), 1);
    EXPECT_EQ(v, QStringLiteral("Dark"));
    ASSERT_EQ(reg.WriteSettingValue(QStringLiteral("ColorScheme"), QStringLiteral("Light"), 0), 1);
    EXPECT_EQ(cm(QStringLiteral("7"), "ColorScheme"), QStringLiteral("Light"));
    EXPECT_EQ(cm(QStringLiteral("42"), "ColorScheme"), QStringLiteral("Dark"));
    // Manager type 0 reads his own key.
    m_fields.m_MarketUser[0].m_nManagerType = 0;
    // With manager type 0 the read comes from key 7, so it sees the "Light" just written.
    ASSERT_EQ(reg.ReadSettingValue(QStringLiteral("ColorScheme"), v, 0), 1);
    EXPECT_EQ(v, QStringLiteral("Light"));
}

TEST_F(UserSettingsTest, GenericAccessorsRefuseEmptyNamesAndMissingKeys)
{
    CAppRegistry reg(m_fields);
    QString v = QStringLiteral("kept");
    // Without a CM\7 key the read answers 0 and leaves v as it was.
    EXPECT_EQ(reg.ReadSettingValue(QStringLiteral("Menu"), v, 0), 0);   // no key for user 7 yet
    EXPECT_EQ(v, QStringLiteral("kept"));
    // An empty name answers 0, and so does an index past the two markets.
    EXPECT_EQ(reg.WriteSettingValue(QString(), QStringLiteral("1"), 0), 0);
    EXPECT_EQ(reg.WriteSettingValue(QStringLiteral("Menu"), QStringLiteral("1"), 2), 0);
    // The current-user accessors use "User Settings\<id>" directly, not a market key. The read
    // fails while that key is missing.
    EXPECT_EQ(reg.ReadUserSettingValue(QStringLiteral("MW1"), v), 0);
    m_fields.m_lCurrentUserId = -3;   // an id below 1 is the key "0"
    // The write creates "User Settings\0", which did not exist before, and answers 1.
    EXPECT_EQ(reg.WriteUserSettingValue(QStringLiteral("MW1"), QStringLiteral("state")), 1);
    EXPECT_EQ(Settings::readValue(kUsers + QStringLiteral("\\0"), QStringLiteral("MW1")), QStringLiteral("state"));
    // Once the key exists, a missing name answers 1 with an empty v.
    EXPECT_EQ(reg.ReadUserSettingValue(QStringLiteral("Nothing"), v), 1);
    EXPECT_EQ(v, QString());
}

TEST_F(UserSettingsTest, NewUserStartsFromTheMarketsFlags)
{
    CAppRegistry reg(m_fields);
    // The flags are Menu, Toolbar, IntRptPrint and BstRptPrint in that order, so {0, 1, 1, 0}
    // stores "0", "1", "1", "0".
    USER_SETTINGS& prefs = m_fields.m_Config[0].m_UserSettings;
    prefs = {0, 1, 1, 0};
    m_fields.m_strFontName = QStringLiteral("Courier");
    m_fields.m_nFontSize = 11;
    // The logon's load: no key yet for user 7, so the market's flags are stored as his.
    const QString user = CAppRegistry::UserIdText(7);
    // The read answers 0 because CM\7 does not exist yet; the write then creates the key with the
    // flags.
    EXPECT_EQ(reg.ReadUserPreferences(prefs, user, 0), 0);
    ASSERT_EQ(reg.WriteUserPreferences(prefs, user, 0), 1);
    EXPECT_EQ(cm(user, "Menu"), QStringLiteral("0"));
    EXPECT_EQ(cm(user, "Toolbar"), QStringLiteral("1"));
    EXPECT_EQ(cm(user, "IntRptPrint"), QStringLiteral("1"));
    EXPECT_EQ(cm(user, "BstRptPrint"), QStringLiteral("0"));
    // "Verdana" and "15" are stored, not the "Courier" and 11 set above.
    EXPECT_EQ(cm(user, "Font"), QStringLiteral("Verdana"));
    EXPECT_EQ(cm(user, "FontSize"), QStringLiteral("15"));
}

TEST_F(UserSettingsTest, PreferenceReaderEdgeCases)
{
    CAppRegistry reg(m_fields);
    const QString key = kUsers + QStringLiteral("\\CM\\7");
    ASSERT_TRUE(Settings::createKey(key));
    // The fives mark flags the read leaves alone.
    USER_SETTINGS prefs{5, 5, 5, 5};

    // "Menu" present, "Toolbar" empty: Menu taken, the rest kept, font reset, result 0.
    Settings::writeValue(key, QStringLiteral("Menu"), QStringLiteral("0"));
    m_fields.m_strFontName = QStringLiteral("Arial");
    EXPECT_EQ(reg.ReadUserPreferences(prefs, QStringLiteral("7"), 0), 0);
    EXPECT_EQ(prefs.Menu, 0);
    EXPECT_EQ(prefs.Toolbar, 5);
    EXPECT_EQ(prefs.BstRptPrint, 5);
    EXPECT_EQ(m_fields.m_strFontName, QStringLiteral("Verdana"));
    EXPECT_EQ(m_fields.m_nFontSize, 15);

    // Per the checks after the loop, "1x" reads as 1 from its leading digit, "abc" as 0, and " 1"
    // as 1 with the space skipped.
    Settings::writeValue(key, QStringLiteral("Toolbar"), QStringLiteral("1x"));
    Settings::writeValue(key, QStringLiteral("IntRptPrint"), QStringLiteral("abc"));
    Settings::writeValue(key, QStringLiteral("BstRptPrint"), QStringLiteral(" 1"));
    struct Case {
        const char* font;
        const char* size;
        const char* expectFont;
        int expectSize;
    };
    // A size such as "11pt" reads its leading digits; an empty or zero size becomes 15; an empty
    // font becomes "Verdana" and forces size 15 even with "22" stored.
    const Case cases[] = {
        {"Tahoma", "12", "Tahoma", 12},
        {"Tahoma", "11pt", "Tahoma", 11},
        {"Tahoma", "", "Tahoma", 15},    // a font of size 0 could not be drawn
        {"Tahoma", "0", "Tahoma", 15},
        {"", "22", "Verdana", 15},
    };
    for (const Case& c : cases) {
        Settings::writeValue(key, QStringLiteral("Font"), QLatin1String(c.font));
        Settings::writeValue(key, QStringLiteral("FontSize"), QLatin1String(c.size));
        // With all four flags now stored the read answers 1.
        EXPECT_EQ(reg.ReadUserPreferences(prefs, QStringLiteral("7"), 0), 1) << c.font << c.size;
        EXPECT_EQ(m_fields.m_strFontName, QLatin1String(c.expectFont));
        EXPECT_EQ(m_fields.m_nFontSize, c.expectSize) << c.size;
    }
    EXPECT_EQ(prefs.Toolbar, 1);
    EXPECT_EQ(prefs.IntRptPrint, 0);
    EXPECT_EQ(prefs.BstRptPrint, 1);

    // Without the market's key at all the built-in flags apply.
    ASSERT_TRUE(Settings::deleteKey(kUsers + QStringLiteral("\\ZORA")));
    EXPECT_EQ(reg.ReadUserPreferences(prefs, QStringLiteral("8"), 1), 0);
    EXPECT_EQ(prefs.Menu, 1);
    EXPECT_EQ(prefs.Toolbar, 1);
    EXPECT_EQ(prefs.IntRptPrint, 0);
    EXPECT_EQ(prefs.BstRptPrint, 0);
}

TEST_F(UserSettingsTest, FirstStartTemplateWritesOnlyItsFourValues)
{
    m_fields.m_bFirstStart = 1;
    CAppRegistry reg(m_fields);
    // First start on market 1 writes a template into ZORA\0. It has exactly four names, listed
    // sorted. Menu is stored as "1" although the passed Menu is 0, and FontSize is 14.
    ASSERT_EQ(reg.WriteUserPreferences(USER_SETTINGS{0, 0, 1, 1}, QStringLiteral("0"), 1), 1);
    EXPECT_EQ(Settings::valueNames(kUsers + QStringLiteral("\\ZORA\\0")), (QStringList{"Font", "FontSize", "Menu", "Toolbar"}));
    EXPECT_EQ(Settings::readValue(kUsers + QStringLiteral("\\ZORA\\0"), QStringLiteral("FontSize")), QStringLiteral("14"));
    EXPECT_EQ(Settings::readValue(kUsers + QStringLiteral("\\ZORA\\0"), QStringLiteral("Menu")), QStringLiteral("1"));
}

TEST_F(UserSettingsTest, ToolbarLayoutIsSavedTwiceInOrder)
{
    CAppRegistry reg(m_fields);
    ToolbarState bar;
    // Entries are id and flag pairs. A true flag stores the id negated, so 32790 becomes -32790.
    // The run of two separators is saved as a single 0.
    bar.buttons = {{32771, false}, {0, false}, {0, false}, {32790, true}};
    // The corners give top 50, left 10, bottom 79 and right 409. The save writes top, left,
    // bottom+1 and right+1, with the top negated while docked: "-50,10,80,410".
    bar.windowRect = QRect(QPoint(10, 50), QPoint(409, 79));
    bar.docked = true;
    record();
    ASSERT_EQ(reg.SaveToolbarLayout(0, bar), 1);
    EXPECT_EQ(cm(QStringLiteral("7"), "ToolButtons"), QStringLiteral("32771,0,-32790"));
    EXPECT_EQ(cm(QStringLiteral("7"), "ToolPos"), QStringLiteral("-50,10,80,410"));
    // Each save writes both values twice, in this order.
    EXPECT_EQ(writtenNames(), (QStringList{"ToolButtons", "ToolPos", "ToolButtons", "ToolPos"}));

    // Docked at the very top of the screen still reads back as docked.
    bar.windowRect.moveTop(0);
    // At top 0 the negated top is still 0, yet loading must report the toolbar as docked.
    ASSERT_EQ(reg.SaveToolbarLayout(0, bar), 1);
    EXPECT_TRUE(reg.LoadToolbarLayout(0, 4).DockAtTop());

    // Leading and trailing separators are kept; a floating toolbar has a positive top.
    bar.buttons = {{0, false}, {5, false}, {0, false}};
    bar.docked = false;
    bar.windowRect.moveTop(200);
    ASSERT_EQ(reg.SaveToolbarLayout(0, bar), 1);
    EXPECT_EQ(cm(QStringLiteral("7"), "ToolButtons"), QStringLiteral("0,5,0"));
    // Floating keeps a positive top and the same 30-pixel height: "200,10,230,410".
    EXPECT_EQ(cm(QStringLiteral("7"), "ToolPos"), QStringLiteral("200,10,230,410"));
}

TEST_F(UserSettingsTest, ToolbarSaveFailureIsShown)
{
    kz::MessageBoxRecorder boxes;
    QFile blocker(tmp(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Settings::setStorageFolder(tmp(QStringLiteral("blocked")));
    CAppRegistry reg(m_fields);
    ToolbarState bar;
    bar.buttons = {{1, false}};
    // The write fails against the blocked folder, so the save answers 0 and shows one box with
    // this text.
    EXPECT_EQ(reg.SaveToolbarLayout(0, bar), 0);
    EXPECT_EQ(boxes.texts(), (std::vector<QString>{QStringLiteral("Couldn't store toolbar settings!")}));
}

TEST_F(UserSettingsTest, ToolbarLayoutLoadIsBoundedByTheToolbar)
{
    const QString key = kUsers + QStringLiteral("\\CM\\7");
    ASSERT_TRUE(Settings::createKey(key));
    CAppRegistry reg(m_fields);

    // With nothing stored, the load gives a single 0 button and no position.
    ToolbarLayout empty = reg.LoadToolbarLayout(0, 3);
    EXPECT_EQ(empty.buttons, (QList<int>{0}));
    EXPECT_FALSE(empty.hasPosition);

    Settings::writeValue(key, QStringLiteral("ToolButtons"), QStringLiteral("11,0,-12,13,14,15,16,17"));
    Settings::writeValue(key, QStringLiteral("ToolPos"), QStringLiteral("100,20,130,300"));
    ToolbarLayout l = reg.LoadToolbarLayout(0, 4);
    // The second argument caps the buttons read, so eight stored entries give the first four.
    EXPECT_EQ(l.buttons, (QList<int>{11, 0, -12, 13}));   // surplus entries are ignored
    ASSERT_TRUE(l.hasPosition);
    // Top 100 is positive, so the toolbar floats. Its rect runs from x 20 to 300 and y 100 to 130,
    // which fits a 1024-wide frame but not a 200-wide one.
    EXPECT_FALSE(l.DockAtTop());
    EXPECT_TRUE(l.FloatsInside(QRect(0, 0, 1024, 768)));
    EXPECT_FALSE(l.FloatsInside(QRect(0, 0, 200, 768)));   // reaches outside the frame
    EXPECT_EQ(reg.LoadToolbarLayout(0, 0).buttons.size(), 0);

    // A negative top reads as docked; text that cannot be read as a position gives hasPosition
    // false.
    Settings::writeValue(key, QStringLiteral("ToolPos"), QStringLiteral("-40,0,-10,600"));
    EXPECT_TRUE(reg.LoadToolbarLayout(0, 4).DockAtTop());
    Settings::writeValue(key, QStringLiteral("ToolPos"), QStringLiteral("junk"));
    EXPECT_FALSE(reg.LoadToolbarLayout(0, 4).hasPosition);
}

TEST_F(UserSettingsTest, EmptyPaneInfoStartsWithOnePane)
{
    ASSERT_TRUE(Settings::createKey(kUsers + QStringLiteral("\\CM\\7")));
    CAppRegistry reg(m_fields);
    // Empty PaneInfo answers 0, stores "1,0,MW1", fills slot 0 with {1, 0} and "MW1", and leaves
    // slot 1 free as {0, -1}.
    EXPECT_EQ(reg.LoadPaneInfo(0), 0);
    EXPECT_EQ(cm(QStringLiteral("7"), "PaneInfo"), QStringLiteral("1,0,MW1"));
    EXPECT_EQ(m_fields.m_PaneList[0], (std::array<int, 2>{1, 0}));
    EXPECT_EQ(m_fields.m_PaneNames[0], QStringLiteral("MW1"));
    EXPECT_EQ(m_fields.m_PaneList[1], (std::array<int, 2>{0, -1}));
}

TEST_F(UserSettingsTest, PaneInfoRoundTripAndBounds)
{
    CAppRegistry reg(m_fields);
    // Records are joined with ":" and each holds two numbers and a name. The numbers are kept as
    // they are, even -2 and 501. Only five of the six used slots are saved, and m_strPaneInfo gets
    // the same text.
    m_fields.m_PaneList = {{1, 20}, {-2, 0}, {3, 501}, {4, 5}, {5, 6}, {6, 7}};
    m_fields.m_PaneNames = {"MW1", "Shares", "x", "Futures", "MW5", "MW6"};
    ASSERT_EQ(reg.SavePaneInfo(0), 1);
    const QString saved = QStringLiteral("1,20,MW1:-2,0,Shares:3,501,x:4,5,Futures:5,6,MW5");
    EXPECT_EQ(cm(QStringLiteral("7"), "PaneInfo"), saved);   // six used entries: five saved
    EXPECT_EQ(m_fields.m_strPaneInfo, saved);

    // The first free slot ends the list.
    m_fields.m_PaneList = {{1, 2}, {0, -1}, {3, 4}};
    m_fields.m_PaneNames = {"A", "", "C"};
    ASSERT_EQ(reg.SavePaneInfo(0), 1);
    EXPECT_EQ(cm(QStringLiteral("7"), "PaneInfo"), QStringLiteral("1,2,A"));

    const QString key = kUsers + QStringLiteral("\\CM\\7");
    struct Case {
        const char* text;
        QList<std::array<int, 2>> panes;
        QStringList names;
    };
    // A trailing ":" adds no record; seven records fill only five slots; ":x:y" leaves every slot
    // free; "9,,,..." gives {9, 0} and leaves slots 1 to 4 as {0, 0} rather than free.
    const Case cases[] = {
        {"1,20,MW1:-2,0,Shares:3,7,B", {{1, 20}, {-2, 0}, {3, 7}, {0, -1}, {0, -1}}, {"MW1", "Shares", "B", "", ""}},
        {"1,0,A:", {{1, 0}, {0, -1}, {0, -1}, {0, -1}, {0, -1}}, {"A", "", "", "", ""}},
        // Seven records: the ones beyond the five slots are ignored.
        {"1,1,a:2,2,b:3,3,c:4,4,d:5,5,e:6,6,f:7,7,g", {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}, {"a", "b", "c", "d", "e"}},
        // Malformed texts never write outside the list.
        {":x:y", {{0, -1}, {0, -1}, {0, -1}, {0, -1}, {0, -1}}, {"", "", "", "", ""}},
        {"9,,,,,,,,,,,,,,,,", {{9, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}, {"", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        // Every case starts from five free slots and empty names.
        m_fields.m_PaneList = QList<std::array<int, 2>>(5, std::array<int, 2>{0, -1});
        m_fields.m_PaneNames = QStringList(5, QString());
        Settings::writeValue(key, QStringLiteral("PaneInfo"), QLatin1String(c.text));
        EXPECT_EQ(reg.LoadPaneInfo(0), 1) << c.text;
        EXPECT_EQ(m_fields.m_PaneList, c.panes) << c.text;
        EXPECT_EQ(m_fields.m_PaneNames, c.names) << c.text;
    }
}

TEST_F(UserSettingsTest, ScreenScaleWithoutThemeFolder)
{
    CAppRegistry reg(m_fields);
    // With no theme folder the design size is 800 x 600, so 1600 x 1200 gives factors of 2. The
    // screen size is stored both as StdThmX/StdThmY and as the user's SM_CXSCREEN/SM_CYSCREEN.
    ASSERT_EQ(reg.LoadScreenScale(0, 1600, 1200), 1);
    EXPECT_FLOAT_EQ(m_fields.m_fThemeXFactor, 2.0f);
    EXPECT_FLOAT_EQ(m_fields.m_fThemeYFactor, 2.0f);
    EXPECT_EQ(Settings::readValue(kApp, QStringLiteral("StdThmX")), QStringLiteral("1600"));
    EXPECT_EQ(Settings::readValue(kApp, QStringLiteral("StdThmY")), QStringLiteral("1200"));
    EXPECT_EQ(cm(QStringLiteral("7"), "SM_CXSCREEN"), QStringLiteral("1600"));
    EXPECT_EQ(cm(QStringLiteral("7"), "SM_CYSCREEN"), QStringLiteral("1200"));
}

TEST_F(UserSettingsTest, ScreenScaleFromStoredDesignSizes)
{
    const QString theme = driveC() + QStringLiteral("/KovaZoraData-DSK/Theme");
    ASSERT_TRUE(QDir().mkpath(theme + QStringLiteral("/User7CM")));
    QFile standard(theme + QStringLiteral("/KovaZora Standard.thm"));
    ASSERT_TRUE(standard.open(QIODevice::WriteOnly));
    standard.close();
    CAppRegistry reg(m_fields);
    ASSERT_TRUE(Settings::createKey(kApp));

    // Standard theme only, "StdThmY" empty: 800 x 600.
    Settings::writeValue(kApp, QStringLiteral("StdThmX"), QStringLiteral("1280"));
    // Only StdThmX is stored, so both sides use 800 x 600: 1600/800 gives 2.
    ASSERT_EQ(reg.LoadScreenScale(0, 1600, 1200), 1);
    EXPECT_FLOAT_EQ(m_fields.m_fThemeXFactor, 2.0f);
    // Both stored; a stored 0 counts as not stored.
    Settings::writeValue(kApp, QStringLiteral("StdThmY"), QStringLiteral("0"));
    ASSERT_EQ(reg.LoadScreenScale(0, 1600, 1200), 1);
    // With StdThmX 1280 and a stored 0 standing in as 600, the factors are 1600/1280 = 1.25 and
    // 1200/600 = 2. StdThmX is not overwritten.
    EXPECT_FLOAT_EQ(m_fields.m_fThemeXFactor, 1.25f);
    EXPECT_FLOAT_EQ(m_fields.m_fThemeYFactor, 2.0f);
    EXPECT_EQ(Settings::readValue(kApp, QStringLiteral("StdThmX")), QStringLiteral("1280"));

    // The user's own theme: the size of his last logon.
    QFile user(theme + QStringLiteral("/User7CM/Theme_7_0.thm"));
    ASSERT_TRUE(user.open(QIODevice::WriteOnly));
    user.close();
    const QString key = kUsers + QStringLiteral("\\CM\\7");
    Settings::writeValue(key, QStringLiteral("SM_CXSCREEN"), QStringLiteral("0"));
    Settings::writeValue(key, QStringLiteral("SM_CYSCREEN"), QStringLiteral("600"));
    // With the user's theme file present, his stored sizes are used: the width 0 falls back to 800
    // and the height is 600, so 1000/800 = 1.25 and 900/600 = 1.5. Afterwards SM_CXSCREEN holds
    // 1000.
    ASSERT_EQ(reg.LoadScreenScale(0, 1000, 900), 1);
    EXPECT_FLOAT_EQ(m_fields.m_fThemeXFactor, 1.25f);
    EXPECT_FLOAT_EQ(m_fields.m_fThemeYFactor, 1.5f);
    EXPECT_EQ(cm(QStringLiteral("7"), "SM_CXSCREEN"), QStringLiteral("1000"));
}

TEST_F(UserSettingsTest, SwitchOverFlag)
{
    const QString key = kUsers + QStringLiteral("\\CM\\7");
    ASSERT_TRUE(Settings::createKey(key));
    CAppRegistry reg(m_fields);
    // Only "true", in any case, gives 1.
    const std::pair<const char*, int> cases[] = {{"True", 1}, {"TRUE", 1}, {"true", 1}, {"Yes", 0}, {"False", 0}, {"", 0}};
    for (const auto& [text, expected] : cases) {
        Settings::writeValue(key, QStringLiteral("SwitchOver Flag"), QLatin1String(text));
        EXPECT_EQ(reg.IsSwitchOverSet(0), expected) << text;
    }
}

TEST_F(UserSettingsTest, LogOffSaveByMode)
{
    CAppRegistry reg(m_fields);
    m_fields.m_strColorScheme = QStringLiteral("Blue");
    FrameSettingsState frame;
    frame.toolbarExists = true;
    frame.toolbarVisible = true;
    frame.menuShown = false;
    frame.toolbar.buttons = {{1, false}, {2, true}};
    // SaveUserSettings calls this with the market, and it writes two online filters.
    frame.saveOnlineFilters = [&reg](short market) {
        reg.WriteOnlineFilter(0, QString(100, u'1'), 0, market);
        reg.WriteOnlineFilter(0, QString(100, u'0'), 1, market);
    };
    record();
    // These modes answer 1 but write nothing.
    for (int mode : {3, 5, 0, 7})
        EXPECT_EQ(reg.SaveUserSettings(0, mode, frame), 1);
    EXPECT_TRUE(m_writes.empty());

    EXPECT_EQ(reg.SaveUserSettings(0, 6, frame), 1);
    // Mode 6 writes the filters, then ColorScheme, Toolbar and Menu, then the toolbar layout's two
    // values twice.
    EXPECT_EQ(writtenNames(), (QStringList{"CM OnLine Filter0", "CM OnLine Filter1", "ColorScheme", "Toolbar", "Menu",
                                           "ToolButtons", "ToolPos", "ToolButtons", "ToolPos"}));
    // Toolbar comes from toolbarVisible and Menu from menuShown.
    EXPECT_EQ(cm(QStringLiteral("7"), "Toolbar"), QStringLiteral("1"));
    EXPECT_EQ(cm(QStringLiteral("7"), "Menu"), QStringLiteral("0"));
    QString filter;
    EXPECT_EQ(reg.ReadOnlineFilter(filter, 0, 0, 0), 1);
    EXPECT_EQ(filter, QString(100, u'1'));
    // A read with 2 as its first number answers 0 and leaves filter empty.
    EXPECT_EQ(reg.ReadOnlineFilter(filter, 2, 0, 0), 0);
    EXPECT_EQ(filter, QString());
}

TEST_F(UserSettingsTest, OnlinePrintResetForEveryKnownUser)
{
    // Three user keys across both markets, with only one holding "0|0"; each one, whether or not
    // it held the value, must end with "1|1".
    for (const char* k : {"\\CM\\0", "\\CM\\7", "\\ZORA\\8"})
        ASSERT_TRUE(Settings::createKey(kUsers + QLatin1String(k)));
    Settings::writeValue(kUsers + QStringLiteral("\\CM\\7"), QStringLiteral("Online Print"), QStringLiteral("0|0"));
    CAppRegistry reg(m_fields);
    EXPECT_EQ(reg.ResetOnlinePrintForAllUsers(), 1);
    for (const char* k : {"\\CM\\0", "\\CM\\7", "\\ZORA\\8"})
        EXPECT_EQ(Settings::readValue(kUsers + QLatin1String(k), QStringLiteral("Online Print")), QStringLiteral("1|1"));
}

TEST_F(UserSettingsTest, CurrentUserValuesWithDefaults)
{
    m_fields.m_lCurrentUserId = 7;
    CAppRegistry reg(m_fields);
    // The final true stores the default for a missing value. With true, a lone space also counts
    // as missing and gives the default; with false, the space is answered as it is.
    EXPECT_EQ(reg.ReadUserSettingOrDefault(QStringLiteral("Full Msg Wnd0"), QStringLiteral("0|"), true), QStringLiteral("0|"));
    EXPECT_EQ(Settings::readValue(kUsers + QStringLiteral("\\7"), QStringLiteral("Full Msg Wnd0")), QStringLiteral("0|"));
    reg.WriteUserSettingValue(QStringLiteral("Full Msg Wnd1"), QStringLiteral(" "));
    EXPECT_EQ(reg.ReadUserSettingOrDefault(QStringLiteral("Full Msg Wnd1"), QStringLiteral("0|"), true), QStringLiteral("0|"));
    reg.WriteUserSettingValue(QStringLiteral("MW_CONTAINER"), QStringLiteral(" "));
    EXPECT_EQ(reg.ReadUserSettingOrDefault(QStringLiteral("MW_CONTAINER"), QStringLiteral("d"), false), QStringLiteral(" "));
    // The theme is written under the current user's key, "User Settings\7", and
    // DeleteUserSettingValue removes it again.
    EXPECT_EQ(reg.SetUserDefaultTheme(QStringLiteral("Night")), 1);
    EXPECT_EQ(Settings::readValue(kUsers + QStringLiteral("\\7"), QStringLiteral("DefaultTheme")), QStringLiteral("Night"));
    EXPECT_EQ(reg.DeleteUserSettingValue(QStringLiteral("DefaultTheme")), 1);
    EXPECT_FALSE(Settings::valueExists(kUsers + QStringLiteral("\\7"), QStringLiteral("DefaultTheme")));
}

} // namespace kzt_user_settings_test
