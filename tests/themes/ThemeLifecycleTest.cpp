// The theme's part of a session: after logon, at log-off with each save reason, and for a new
// market watch.
#include "ThemeFixture.h"

#include "config/themes/ThemeInstall.h"
#include "shell/CUtilSession.h"
#include "shell/ShellHooks.h"

namespace kztest {
namespace {

class ThemeLifecycleTest : public ThemeTest {
protected:
    // These paths are built from user 1234 and market 1: the standard theme sits in the shared
    // theme folder, the automatic theme in the user's folder, and the temporary copy in the shared
    // folder with a -Temporary suffix.
    QString Standard() const { return ThemeFolder() + QStringLiteral("/KovaZora Standard.thm"); }
    QString UserAuto() const { return UserFolder() + QStringLiteral("/Theme_1234_1.thm"); }
    QString Temporary() const { return ThemeFolder() + QStringLiteral("/Theme_1234_1-Temporary.thm"); }
    static CThemeFile Read(const QString& path)
    {
        CThemeFile f;
        EXPECT_EQ(CThemeFile::Parse(ReadFile(path), f), CThemeFile::Result::Ok) << path.toStdString();
        return f;
    }
    // Logon: the standard theme comes into being and is current.
    void FirstLogon()
    {
        // Temporaries are deleted first, as at logon, so each test starts with the standard theme
        // written and current.
        CTheme().DeleteTemporaryThemes();
        CTheme().ApplyDefaultTheme();
        ASSERT_EQ(gApp.m_strCurrentTheme, QStringLiteral("KovaZora Standard"));
    }
};

} // namespace

TEST_F(ThemeLifecycleTest, FirstLogonWritesTheStandardTheme)
{
    // With no theme file on disk, applying the default creates the standard theme with id 1 and
    // makes it current with its checksum and market 1's default.
    StateView* messages = Open(WindowType::MessageWindow, "MSG");
    CTheme().ApplyDefaultTheme();

    const CThemeFile standard = Read(Standard());
    EXPECT_EQ(standard.name, QStringLiteral("KovaZora Standard"));
    EXPECT_EQ(+standard.id, 1);
    EXPECT_EQ(gApp.m_strCurrentTheme, QStringLiteral("KovaZora Standard"));
    EXPECT_EQ(gApp.m_dwCurrentThemeChecksum, standard.checksum);
    EXPECT_EQ(DefaultTheme(1), QStringLiteral("KovaZora Standard"));
    // Every recorded window went back to its defaults first.
    EXPECT_EQ(messages->Applied, std::vector<QByteArray>{"<default>"});
}

TEST_F(ThemeLifecycleTest, DefaultThemeIsAppliedOrFallsBackToTheStandardOne)
{
    StateView* messages = Open(WindowType::MessageWindow, "now");
    // The Night theme holds one kind-4 record addressed to this view's id; the standard theme is
    // written too, so the fallback below has a file.
    ASSERT_TRUE(WriteFile(UserFolder() + QStringLiteral("/n.thm"),
                          ThemeBytes(QStringLiteral("Night"), 1001, {{4, 0, u32(messages->m_nId), "night"}})));
    ASSERT_TRUE(WriteFile(Standard(), ThemeBytes(QStringLiteral("KovaZora Standard"), 1, {{4, 0, 1, "std"}})));

    CAppRegistry(gApp).WriteDefaultTheme(QStringLiteral("Night"), 1);
    CTheme().ApplyDefaultTheme();
    EXPECT_EQ(messages->Applied, std::vector<QByteArray>{"night"});
    EXPECT_EQ(gApp.m_strCurrentTheme, QStringLiteral("Night"));

    // Gone has no file, so the standard theme is applied instead and becomes the registry default.
    CAppRegistry(gApp).WriteDefaultTheme(QStringLiteral("Gone"), 1);
    CTheme().ApplyDefaultTheme();
    EXPECT_EQ(messages->Applied.back(), QByteArray("std"));
    EXPECT_EQ(gApp.m_strCurrentTheme, QStringLiteral("KovaZora Standard"));
    EXPECT_EQ(DefaultTheme(1), QStringLiteral("KovaZora Standard"));
}

TEST_F(ThemeLifecycleTest, OnlyTheLogonUsersTemporariesAreDeleted)
{
    const QByteArray any = ThemeBytes(QStringLiteral("T"), 0, {});
    // The names cover this user on both markets, another user, a user id that begins with 1234,
    // and a file that is not a temporary; only the first two are expected to go.
    for (const char* name : {"Theme_1234_1-Temporary.thm", "Theme_1234_0-Temporary.thm", "Theme_555_1-Temporary.thm",
                             "Theme_12345_1-Temporary.thm", "Keep.thm"})
        ASSERT_TRUE(WriteFile(ThemeFolder() + u'/' + QString::fromLatin1(name), any));
    EXPECT_TRUE(CTheme().DeleteTemporaryThemes());
    QDir dir(ThemeFolder());
    EXPECT_EQ(dir.entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("Keep.thm"), QStringLiteral("Theme_12345_1-Temporary.thm"),
                           QStringLiteral("Theme_555_1-Temporary.thm")}));
    // No theme folder at all is no failure.
    QDir(ThemeFolder()).removeRecursively();
    EXPECT_TRUE(CTheme().DeleteTemporaryThemes());
}

TEST_F(ThemeLifecycleTest, ReasonOneKeepsTheChangeAndATemporaryCopyWithOneSuffix)
{
    StateView* messages = Open(WindowType::MessageWindow, "first");
    FirstLogon();
    const QByteArray standardBefore = ReadFile(Standard());

    messages->m_State = "changed";
    // Save reason 1 for market 1, with both markets logged on.
    CTheme().SaveCurrentTheme(1, 1);
    // The standard theme is never overwritten: the change goes to the user's automatic file.
    EXPECT_EQ(ReadFile(Standard()), standardBefore);
    EXPECT_EQ(Read(UserAuto()).name, QStringLiteral("KovaZora Standard (Modified)"));
    EXPECT_EQ(+Read(UserAuto()).id, 0);
    EXPECT_EQ(DefaultTheme(1), QStringLiteral("KovaZora Standard (Modified)"));
    EXPECT_EQ(Read(Temporary()).name, QStringLiteral("KovaZora Standard (Modified)"));
    EXPECT_EQ(gApp.m_strCurrentTheme, QStringLiteral("KovaZora Standard (Modified)"));

    // Saving again must not add a second (Modified) suffix.
    CTheme().SaveCurrentTheme(1, 1);
    EXPECT_EQ(gApp.m_strCurrentTheme, QStringLiteral("KovaZora Standard (Modified)"));
    EXPECT_EQ(Read(Temporary()).name, QStringLiteral("KovaZora Standard (Modified)"));
}

TEST_F(ThemeLifecycleTest, ReasonSixWritesOnlyAChangedLayoutAndDropsTheTemporary)
{
    StateView* messages = Open(WindowType::MessageWindow, "first");
    FirstLogon();
    // With market 0 logged off, market 1 is the last market logged on.
    gApp.m_MarketSession[0].m_bLoggedOn = 0;

    // The layout still equals the standard theme, so reason 6 writes no file and leaves the
    // default alone.
    CTheme().SaveCurrentTheme(6, 1);
    EXPECT_FALSE(QFile::exists(UserAuto()));
    EXPECT_EQ(DefaultTheme(1), QStringLiteral("KovaZora Standard"));

    messages->m_State = "changed";
    CTheme().SaveCurrentTheme(6, 1);
    const CThemeFile saved = Read(UserAuto());
    EXPECT_EQ(saved.name, QStringLiteral("KovaZora Standard (Modified)"));
    EXPECT_EQ(DefaultTheme(1), QStringLiteral("KovaZora Standard (Modified)"));
}

TEST_F(ThemeLifecycleTest, ReasonFourMakesTheTemporaryPermanentAndDeletesIt)
{
    StateView* messages = Open(WindowType::MessageWindow, "first");
    FirstLogon();
    messages->m_State = "changed";
    CTheme().SaveCurrentTheme(1, 1);   // the shown market went first; the other stayed
    const QByteArray temporary = ReadFile(Temporary());
    ASSERT_FALSE(temporary.isEmpty());
    // Removing the automatic file shows that reason 4 recreates it from the temporary copy, byte
    // for byte.
    QFile::remove(UserAuto());

    // Only market 1 remains logged on, so this save is expected to remove the temporary.
    gApp.m_MarketSession[0].m_bLoggedOn = 0;
    kz::MessageBoxRecorder boxes;
    CTheme().SaveCurrentTheme(4, 1);
    EXPECT_EQ(ReadFile(UserAuto()), temporary);
    EXPECT_EQ(DefaultTheme(1), QStringLiteral("KovaZora Standard (Modified)"));
    EXPECT_FALSE(QFile::exists(Temporary()));
    EXPECT_TRUE(boxes.texts().empty());
}

TEST_F(ThemeLifecycleTest, ReasonsTwoAndFourWithoutACurrentThemeFileKeepTheLayout)
{
    // The theme folder stands (the standard theme was written at the first logon).
    ASSERT_TRUE(QDir().mkpath(ThemeFolder()));
    // In each round the current theme Lost has no file, yet the open windows are saved as Lost
    // (Modified) to the automatic file, and that name becomes the default.
    for (const short reason : {short(2), short(4)}) {
        QFile::remove(UserAuto());
        // A window is opened in each round, so the second round saves two windows; all of them
        // hold the state layout.
        Open(WindowType::MessageWindow, "layout");
        gApp.m_strCurrentTheme = QStringLiteral("Lost");
        CAppRegistry(gApp).WriteDefaultTheme(QStringLiteral("Lost"), 1);
        CTheme().SaveCurrentTheme(reason, 1);
        const CThemeFile saved = Read(UserAuto());
        EXPECT_EQ(saved.name, QStringLiteral("Lost (Modified)")) << reason;
        ASSERT_FALSE(saved.records.empty()) << reason;
        EXPECT_EQ(saved.records.back().data, QByteArray("layout")) << reason;
        EXPECT_EQ(DefaultTheme(1), QStringLiteral("Lost (Modified)")) << reason;
    }
}

TEST_F(ThemeLifecycleTest, ReasonsThreeAndFiveSaveNothing)
{
    StateView* messages = Open(WindowType::MessageWindow, "first");
    FirstLogon();
    messages->m_State = "changed";
    CTheme().SaveCurrentTheme(1, 1);
    QFile::remove(UserAuto());
    // The default is reset here, so the checks below show that reasons 3 and 5 leave it alone.
    CAppRegistry(gApp).WriteDefaultTheme(QStringLiteral("KovaZora Standard"), 1);

    CTheme().SaveCurrentTheme(3, 1);   // two markets: the temporary stays
    EXPECT_TRUE(QFile::exists(Temporary()));
    gApp.m_MarketSession[0].m_bLoggedOn = 0;
    CTheme().SaveCurrentTheme(5, 1);   // the last market: it goes
    EXPECT_FALSE(QFile::exists(Temporary()));
    EXPECT_FALSE(QFile::exists(UserAuto()));
    EXPECT_EQ(DefaultTheme(1), QStringLiteral("KovaZora Standard"));
}

TEST_F(ThemeLifecycleTest, NewMarketWatchTakesItsOwnRecordOnly)
{
    StateView* messages = Open(WindowType::MessageWindow, "now");
    // The theme holds two watch records of kind 7, with indices 2 and 3, plus one record for the
    // message window.
    ASSERT_TRUE(WriteFile(Standard(), ThemeBytes(QStringLiteral("KovaZora Standard"), 1,
                                                 {{4, 0, u32(messages->m_nId), "msg"}, {7, 2, 1, "two"}, {7, 3, 1, "three"}})));
    EXPECT_FALSE(CTheme().ApplyToNewMarketWatch(WindowType::MarketWatch));   // no current theme
    gApp.m_strCurrentTheme = QStringLiteral("KovaZora Standard");
    // Watch 2 is opened first; only the newest window, watch 3, is expected to receive a record.
    Open(WindowType::MarketWatch, "w", 2);
    StateView* newest = Open(WindowType::MarketWatch, "w", 3);
    EXPECT_TRUE(CTheme().ApplyToNewMarketWatch(WindowType::MarketWatch));
    EXPECT_EQ(newest->Applied, std::vector<QByteArray>{"three"});
    // The message window's record is not applied, so only the new watch is touched.
    EXPECT_TRUE(messages->Applied.empty());
}

TEST_F(ThemeLifecycleTest, InstalledHooksRunTheLifecycle)
{
    // InstallThemes fills the lifecycle hooks, and the test then calls each of them directly.
    InstallThemes();
    const ThemeLifecycleHooks& hooks = GetThemeLifecycleHooks();
    ASSERT_TRUE(hooks.deleteTemporaryThemes && hooks.applyDefaultTheme && hooks.saveCurrentTheme);
    StateView* messages = Open(WindowType::MessageWindow, "a");
    EXPECT_TRUE(hooks.deleteTemporaryThemes());
    hooks.applyDefaultTheme();
    EXPECT_TRUE(QFile::exists(Standard()));
    messages->m_State = "b";
    hooks.saveCurrentTheme(1, 1);
    EXPECT_TRUE(QFile::exists(Temporary()));
    // The hooks are cleared so that later tests do not run theme code through them.
    SetThemeLifecycleHooks({});
}

} // namespace kztest

namespace kztest {

TEST_F(ThemeLifecycleTest, LogOffSavePassesItsReasonToTheThemes)
{
    std::vector<std::pair<short, u16>> calls;
    ThemeLifecycleHooks hooks;
    // Each call is recorded instead of saved, so only the arguments passed by the session code are
    // checked.
    hooks.saveCurrentTheme = [&](short reason, u16 market) { calls.emplace_back(reason, market); };
    SetThemeLifecycleHooks(hooks);
    // SaveTradeSettings takes the market first and the reason second, while the hook receives the
    // reason first and then the market, hence {4, 1} and {5, 0}.
    CUtilSession().SaveTradeSettings(1, 4);
    CUtilSession().SaveTradeSettings(0, 5);
    SetThemeLifecycleHooks({});
    EXPECT_EQ(calls, (std::vector<std::pair<short, u16>>{{4, 1}, {5, 0}}));
}

} // namespace kztest
