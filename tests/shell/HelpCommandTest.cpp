// Help (Alt+F1) opens the help file of the active connection profile with the desktop's viewer;
// without one (the terminal is delivered without a help file) a box says so.
#include "shell/CAppCommands.h"
#include "session/CAppSession.h"
#include "core/CommandIds.h"
#include "platform/KzMessageBox.h"
#include "settings/KzPaths.h"
#include "settings/KzSettings.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <vector>

namespace kzt_help_command_test {

namespace {

// Stands in for the desktop's viewer of local files.
class FileViewer : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.push_back(url); }
};

class HelpCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        kz::Settings::setStorageFolder(dir.filePath("settings"));
        ASSERT_TRUE(QDir(dir.path()).mkpath("drive"));
        ASSERT_TRUE(kz::Paths::setDriveRoot(u'D', dir.filePath("drive")));
        gApp.ResetForTest();
        for (int m = 0; m < 2; ++m)
            gApp.m_Config[m].m_ConnectionSettings = CONNECTION_SETTINGS{};
        SetRecordField(gApp.m_Config[1].m_ConnectionSettings.LogDrive, QStringLiteral("D"));
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &viewer, "open");
    }
    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        for (int m = 0; m < 2; ++m)
            gApp.m_Config[m].m_ConnectionSettings = CONNECTION_SETTINGS{};
        gApp.ResetForTest();
        kz::Settings::setStorageFolder(QString());
    }
    QTemporaryDir dir;
    FileViewer viewer;
    kz::MessageBoxRecorder boxes;
};

const QString kNoHelp = QStringLiteral("No help file is installed.");

TEST_F(HelpCommand, OpensTheHelpFileOfTheActiveProfile)
{
    const QString expected = kz::Paths::join(kz::Paths::driveRoot(QStringLiteral("D")), QStringLiteral("KOVAZORADB-DSK/KovaZoraHelp.chm"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(expected).path()));
    QFile file(expected);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    gApp.m_ConnectionProfile = 1;
    EXPECT_TRUE(CAppCommands::OnCommand(CommandId::Help));
    ASSERT_EQ(viewer.opened.size(), 1u);
    EXPECT_EQ(viewer.opened[0], QUrl::fromLocalFile(expected)) << viewer.opened[0].toString().toStdString();
    EXPECT_TRUE(boxes.texts().empty());
}

// No profile, a profile without a drive, a profile whose folder holds no help file: nothing is
// handed to a viewer and one box says why.
TEST_F(HelpCommand, WithoutAHelpFileABoxSaysNoneIsInstalled)
{
    for (int profile : {-1, 0, 1}) {
        SCOPED_TRACE(profile);
        boxes.clear();
        gApp.m_ConnectionProfile = profile; // 0: the capital market's profile names no drive
        CAppCommands::OnCommand(CommandId::Help);
        EXPECT_TRUE(viewer.opened.empty());
        EXPECT_EQ(boxes.texts(), std::vector<QString>{kNoHelp});
    }
}

} // namespace

} // namespace kzt_help_command_test

#include "HelpCommandTest.moc"
