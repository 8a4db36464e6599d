// Shortcuts as desktop entries: names, the menu's sub-folder, the working folder and the quoting
// of the command.
#include "InstallerFixture.h"

#include <QFile>
#include <QFileInfo>

namespace {

using kzsetup::CInstallerDlg;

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
    EXPECT_EQ(m_dialog->CreateShortcut(target, QString(), QStringLiteral("KOVAZORA DSK/Help"), CInstallerDlg::kStartMenuPrograms), 0);
    EXPECT_EQ(m_dialog->CreateShortcut(target, QString(), QStringLiteral("KOVAZORA DSK/Install-UnInstall"),
                                       CInstallerDlg::kStartMenuPrograms), 0);
    EXPECT_TRUE(QFileInfo::exists(Applications() + QStringLiteral("/KOVAZORA DSK/Help.desktop")));
    EXPECT_TRUE(QFileInfo::exists(Applications() + QStringLiteral("/KOVAZORA DSK/Install-UnInstall.desktop")));
}

TEST_F(Shortcut, ProgramsStartThemselvesDocumentsOpenAndEveryPathIsQuoted)
{
    const QString program = Path(QStringLiteral("a $dir \"x\" 100%/KOVAZORA"));
    WriteFile(program);
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    ASSERT_EQ(m_dialog->CreateShortcut(program, QString(), QStringLiteral("P"), CInstallerDlg::kDesktop), 0);
    const QByteArray entry = ReadFile(Desktop() + QStringLiteral("/P.desktop"));
    const QByteArray dir = Path(QStringLiteral("a $dir \"x\" 100%")).toUtf8();
    // In the file a backslash of the quoting is itself escaped.
    QByteArray quoted = dir;
    quoted.replace("$", "\\\\$").replace("\"", "\\\\\"").replace("%", "%%");
    EXPECT_TRUE(entry.contains("Exec=\"" + quoted + "/KOVAZORA\"\n")) << entry.constData();
    EXPECT_TRUE(entry.contains("Path=" + dir + "\n")) << entry.constData();
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n"));

    const QString help = Path(QStringLiteral("prog/KovaZORAHelp.chm"));
    WriteFile(help);
    ASSERT_EQ(m_dialog->CreateShortcut(help, QString(), QStringLiteral("H"), CInstallerDlg::kDesktop), 0);
    EXPECT_TRUE(ReadFile(Desktop() + QStringLiteral("/H.desktop")).contains("Exec=xdg-open \"" + help.toUtf8() + "\"\n"));
}

TEST_F(Shortcut, WithoutADesktopFolderNothingIsWrittenAndTheResultSaysSo)
{
    qputenv("XDG_DESKTOP_DIR", Path(QStringLiteral("no-desktop")).toUtf8());
    EXPECT_NE(m_dialog->CreateShortcut(Path(QStringLiteral("x")), QString(), QStringLiteral("P"), CInstallerDlg::kDesktop), 0);
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("no-desktop"))));
}

TEST_F(Shortcut, RemovingTheMenuFolderTakesOnlyAnEmptyOne)
{
    WriteFile(Applications() + QStringLiteral("/KOVAZORA DSK/Help.desktop"));
    m_dialog->RemoveShortcut(QStringLiteral("Start Menu/Programs"), QStringLiteral("/KOVAZORA DSK"), false);
    EXPECT_TRUE(QFileInfo::exists(Applications() + QStringLiteral("/KOVAZORA DSK/Help.desktop")));
    m_dialog->RemoveShortcut(QStringLiteral("Start Menu/Programs/KOVAZORA DSK"), QStringLiteral("/Help"), true);
    m_dialog->RemoveShortcut(QStringLiteral("Start Menu/Programs"), QStringLiteral("/KOVAZORA DSK"), false);
    EXPECT_FALSE(QFileInfo::exists(Applications() + QStringLiteral("/KOVAZORA DSK")));
    // Nothing there: nothing happens.
    m_dialog->RemoveShortcut(QStringLiteral("Desktop"), QStringLiteral("/KOVAZORA DSK"), true);
}

} // namespace
