// Shortcuts as desktop entries: names, the menu's sub-folder, the working folder and the quoting
// of the command.
#include "InstallerFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using kzsetup::CInstallerDlg;

// The dialog is built in SetUp, so every test here can use m_dialog straight away.
class Shortcut : public kztest::InstallerFixture
{
protected:
    void SetUp() override
    {
        InstallerFixture::SetUp();
        Dialog();
    }
};

TEST_F(Shortcut, TheExtensionIsAddedOnlyWhenMissing)
{
    const QString target = Path(QStringLiteral("prog/KOVAZORA"));
    WriteFile(target);
    // A bare name gets ".desktop"; "Mixed.DeskTop" is kept as it is, so the extension check
    // ignores case. With kLinkPath the name is a full path.
    EXPECT_EQ(m_dialog->CreateShortcut(target, QString(), QStringLiteral("KOVAZORA DSK"), CInstallerDlg::kDesktop), 0);
    EXPECT_TRUE(QFileInfo::exists(Desktop() + QStringLiteral("/KOVAZORA DSK.desktop")));
    EXPECT_EQ(m_dialog->CreateShortcut(target, QString(), QStringLiteral("Mixed.DeskTop"), CInstallerDlg::kDesktop), 0);
    EXPECT_TRUE(QFileInfo::exists(Desktop() + QStringLiteral("/Mixed.DeskTop")));
    const QString full = Path(QStringLiteral("elsewhere.desktop"));
    EXPECT_EQ(m_dialog->CreateShortcut(target, QString(), full, CInstallerDlg::kLinkPath), 0);
    EXPECT_TRUE(QFileInfo::exists(full));
}

TEST_F(Shortcut, TheMenuFolderIsMadeOnceAndReused)
{
    const QString target = Path(QStringLiteral("prog/KovaZORAHelp.chm"));
    WriteFile(target);
    // Both entries share the sub-folder; the second call must reuse the folder the first one made.
    EXPECT_EQ(m_dialog->CreateShortcut(target, QString(), QStringLiteral("KOVAZORA DSK/Help"), CInstallerDlg::kStartMenuPrograms), 0);
    EXPECT_EQ(m_dialog->CreateShortcut(target, QString(), QStringLiteral("KOVAZORA DSK/Install-UnInstall"),
                                       CInstallerDlg::kStartMenuPrograms), 0);
    EXPECT_TRUE(QFileInfo::exists(Applications() + QStringLiteral("/KOVAZORA DSK/Help.desktop")));
    EXPECT_TRUE(QFileInfo::exists(Applications() + QStringLiteral("/KOVAZORA DSK/Install-UnInstall.desktop")));
}

TEST_F(Shortcut, ProgramsStartThemselvesDocumentsOpenAndEveryPathIsQuoted)
{
    // A folder name with a space, '$', quotes and '%' exercises every kind of quoting in the Exec
    // line.
    const QString program = Path(QStringLiteral("a $dir \"x\" 100%/KOVAZORA"));
    WriteFile(program);
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    ASSERT_EQ(m_dialog->CreateShortcut(program, QString(), QStringLiteral("P"), CInstallerDlg::kDesktop), 0);
    const QByteArray entry = ReadFile(Desktop() + QStringLiteral("/P.desktop"));
    const QByteArray dir = Path(QStringLiteral("a $dir \"x\" 100%")).toUtf8();
    // In the file a backslash of the quoting is itself escaped.
    QByteArray quoted = dir;
    // Expected form in the file: '$' and '"' get a backslash that is itself escaped, so "$dir"
    // appears as "\\$dir", and '%' is doubled to "%%". The Path line carries the folder unquoted.
    quoted.replace("$", "\\\\$").replace("\"", "\\\\\"").replace("%", "%%");
    EXPECT_TRUE(entry.contains("Exec=\"" + quoted + "/KOVAZORA\"\n")) << entry.constData();
    EXPECT_TRUE(entry.contains("Path=" + dir + "\n")) << entry.constData();
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n"));

    const QString help = Path(QStringLiteral("prog/KovaZORAHelp.chm"));
    WriteFile(help);
    ASSERT_EQ(m_dialog->CreateShortcut(help, QString(), QStringLiteral("H"), CInstallerDlg::kDesktop), 0);
    // The help file is not executable, so its entry opens it with xdg-open and the quoted path.
    EXPECT_TRUE(ReadFile(Desktop() + QStringLiteral("/H.desktop")).contains("Exec=xdg-open \"" + help.toUtf8() + "\"\n"));
}

TEST_F(Shortcut, WithoutADesktopFolderNothingIsWrittenAndTheResultSaysSo)
{
    // The desktop folder named here does not exist: the call fails and does not create it.
    qputenv("XDG_DESKTOP_DIR", Path(QStringLiteral("no-desktop")).toUtf8());
    EXPECT_NE(m_dialog->CreateShortcut(Path(QStringLiteral("x")), QString(), QStringLiteral("P"), CInstallerDlg::kDesktop), 0);
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("no-desktop"))));
}

TEST_F(Shortcut, RemovingTheMenuFolderTakesOnlyAnEmptyOne)
{
    WriteFile(Applications() + QStringLiteral("/KOVAZORA DSK/Help.desktop"));
    // The folder still holds an entry, so removing it leaves it in place.
    m_dialog->RemoveShortcut(QStringLiteral("Start Menu/Programs"), QStringLiteral("/KOVAZORA DSK"), false);
    EXPECT_TRUE(QFileInfo::exists(Applications() + QStringLiteral("/KOVAZORA DSK/Help.desktop")));
    // Once the Help entry is removed, the empty folder can go.
    m_dialog->RemoveShortcut(QStringLiteral("Start Menu/Programs/KOVAZORA DSK"), QStringLiteral("/Help"), true);
    m_dialog->RemoveShortcut(QStringLiteral("Start Menu/Programs"), QStringLiteral("/KOVAZORA DSK"), false);
    EXPECT_FALSE(QFileInfo::exists(Applications() + QStringLiteral("/KOVAZORA DSK")));
    // Nothing there: nothing happens.
    m_dialog->RemoveShortcut(QStringLiteral("Desktop"), QStringLiteral("/KOVAZORA DSK"), true);
}

} // namespace

// The install's shortcut step over the desktop folders a session may have.
namespace {

// The kinds of session desktop setup that Arrange prepares.
enum class DesktopSetting { MissingFolder, NoneNamedAndNoDesktopInHome, HomeItself, FromUserDirs };

// desktopBox and menuBox say whether the box stays ticked; when false, the test clicks it clear
// before installing.
struct DesktopCase {
    const char* name;
    DesktopSetting setting;
    bool desktopBox;
    bool menuBox;
};

class InstallShortcuts : public kztest::InstallerFixture, public ::testing::WithParamInterface<DesktopCase>
{
protected:
    // The base fixture does not save XDG_CONFIG_HOME, so this fixture restores or unsets it before
    // the base TearDown.
    void TearDown() override
    {
        if (m_configHome.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_configHome);
        InstallerFixture::TearDown();
    }
    // Sets the session up; returns the desktop folder a shortcut should land in, or empty.
    QString Arrange(DesktopSetting setting)
    {
        // Saved before the override so TearDown can restore it; Arrange runs once per test.
        m_configHome = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", Path(QStringLiteral("config")).toUtf8());
        switch (setting) {
        case DesktopSetting::MissingFolder:
            // The named folder does not exist, so there is no desktop.
            qputenv("XDG_DESKTOP_DIR", Path(QStringLiteral("no-desktop")).toUtf8());
            return QString();
        case DesktopSetting::NoneNamedAndNoDesktopInHome:
            // With nothing named, the desktop falls back to the home folder's, and the test
            // expects none there.
            qunsetenv("XDG_DESKTOP_DIR");
            return QString();
        case DesktopSetting::HomeItself:
            // The home folder itself as the desktop counts as no desktop.
            qputenv("XDG_DESKTOP_DIR", QDir::homePath().toUtf8());
            return QString();
        case DesktopSetting::FromUserDirs: {
            qunsetenv("XDG_DESKTOP_DIR");
            const QString desktop = Path(QStringLiteral("Bureau"));
            QDir().mkpath(desktop);
            // The desktop is named only in user-dirs.dirs in the config home, and that folder
            // exists.
            WriteFile(Path(QStringLiteral("config/user-dirs.dirs")),
                      "XDG_DESKTOP_DIR=\"" + desktop.toUtf8() + "\"\n");
            return desktop;
        }
        }
        return QString();
    }
    QByteArray m_configHome;
};

TEST_P(InstallShortcuts, WithoutADesktopFolderTheMenuEntryAloneAndTheResultSaysSo)
{
    const DesktopCase c = GetParam();
    const QString desktop = Arrange(c.setting);
    Dialog();
    SelectDrive('d');
    if (!c.desktopBox)
        Click(CInstallerDlg::IDC_DESKTOP);
    if (!c.menuBox)
        Click(CInstallerDlg::IDC_START_MENU);
    Click(CInstallerDlg::IDC_INSTALL);

    // Exactly one box is shown after the install, whatever the case.
    ASSERT_EQ(Texts().size(), 1u);
    const QString text = Texts()[0];
    const QString menu = Applications() + QStringLiteral("/KOVAZORA DSK/");
    // No desktop while the desktop box is ticked: the message gains a note, and the terminal's
    // entry goes to the menu instead.
    if (desktop.isEmpty() && c.desktopBox) {
        EXPECT_TRUE(text.startsWith(QStringLiteral("Installation Done!\nThere is no desktop folder"))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral(": the shortcut is in the applications menu only."))) << text.toStdString();
        // The terminal is in the menu even where only the desktop box was ticked.
        EXPECT_TRUE(QFileInfo::exists(menu + QStringLiteral("KOVAZORA DSK.desktop")));
    } else {
        EXPECT_EQ(text, QStringLiteral("Installation Done!"));
    }
    // Where a desktop exists, it holds the launcher exactly when the desktop box was ticked.
    if (!desktop.isEmpty())
        EXPECT_EQ(QFileInfo::exists(desktop + QStringLiteral("/KOVAZORA DSK.desktop")), c.desktopBox);
    // No desktop folder is ever made, and the home folder gets no launcher.
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("no-desktop"))));
    EXPECT_FALSE(QFileInfo::exists(QDir::homePath() + QStringLiteral("/Desktop")));
    EXPECT_FALSE(QFileInfo::exists(QDir::homePath() + QStringLiteral("/KOVAZORA DSK.desktop")));
    // The Help and Install-UnInstall entries follow the menu box alone.
    EXPECT_EQ(QFileInfo::exists(menu + QStringLiteral("Help.desktop")), c.menuBox);
    EXPECT_EQ(QFileInfo::exists(menu + QStringLiteral("Install-UnInstall.desktop")), c.menuBox);
}

// Each case's name field becomes the suffix of its test name.
INSTANTIATE_TEST_SUITE_P(
    Desktops, InstallShortcuts,
    ::testing::Values(DesktopCase{"MissingFolder", DesktopSetting::MissingFolder, true, true},
                      DesktopCase{"MissingFolderDesktopBoxOnly", DesktopSetting::MissingFolder, true, false},
                      DesktopCase{"NoneNamedAndNoDesktopInHome", DesktopSetting::NoneNamedAndNoDesktopInHome, true, true},
                      DesktopCase{"HomeItself", DesktopSetting::HomeItself, true, true},
                      DesktopCase{"FromUserDirs", DesktopSetting::FromUserDirs, true, true},
                      DesktopCase{"MissingFolderMenuOnly", DesktopSetting::MissingFolder, false, true}),
    [](const ::testing::TestParamInfo<DesktopCase>& info) { return std::string(info.param.name); });

} // namespace
