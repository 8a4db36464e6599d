#pragma once
// The Installer against a temporary world: its own settings store, drives C, D and E mapped to
// temporary folders, a desktop and a data home for the shortcuts, a lock folder, and an
// installation medium that is the current folder while a test runs. Every box is recorded.
#include "Installer/CInstallerDlg.h"

#include "platform/KzMessageBox.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace kztest {

class InstallerFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    QString Path(const QString& relative) const { return m_tmp.filePath(relative); }
    // The root folder of a drive letter ("c", "d", "e" below the temporary folder).
    QString Drive(char letter) const;
    QString Desktop() const { return Path(QStringLiteral("Desktop")); }
    QString Applications() const { return Path(QStringLiteral("xdgdata/applications")); }
    QString Medium() const { return Path(QStringLiteral("medium")); }

    // A dialog started with a command line, preset to a drive; its end of process is recorded.
    kzsetup::CInstallerDlg& Dialog(const QString& commandLine = QString());
    void SelectDrive(char letter);
    void Click(int id);

    // Settings values and keys, by path below the product key.
    static void WriteApp(const char* name, const QString& value);
    static QString ReadApp(const char* name, bool* found = nullptr);
    static void CreateKey(const QString& relative);

    static void WriteFile(const QString& path, const QByteArray& content = QByteArrayLiteral("x"));
    static QByteArray ReadFile(const QString& path);
    // A small database file of this system's format (SQLite) with one marker table.
    static void WriteDatabase(const QString& path, const char* marker = "saved");
    static bool HasTable(const QString& path, const char* table);

    std::vector<QString> Texts() const { return m_boxes->texts(); }
    bool Shown(const QString& text) const;

    QTemporaryDir m_tmp;
    std::unique_ptr<kz::MessageBoxRecorder> m_boxes;
    std::unique_ptr<kzsetup::CInstallerDlg> m_dialog;
    std::vector<int> m_exits;

private:
    QString m_savedCurrent;
    std::vector<std::pair<const char*, QByteArray>> m_savedEnv;
};

} // namespace kztest
