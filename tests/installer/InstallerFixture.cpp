/*
 * Builds a temporary world for each test and takes it down again. SetUp saves and then overrides
 * three environment variables, makes the folders, points the settings store and drives C, D and E
 * into the temporary folder, fills the medium, makes the medium the current folder and then starts
 * recording message boxes. TearDown undoes these steps in the opposite order. The helpers drive
 * the dialog's controls, read and write settings values, and write files and small SQLite
 * databases that tests check afterwards.
 */
#include "InstallerFixture.h"

#include "settings/KzPaths.h"
#include "settings/KzSettingNames.h"
#include "settings/KzSettings.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace kztest {

namespace {

// The variables SetUp overrides; their earlier values are saved first so TearDown can put each
// back.
const char* const kEnv[] = {"XDG_DATA_HOME", "XDG_DESKTOP_DIR", "KOVAZORA_LOCK_DIR"};

} // namespace

void InstallerFixture::SetUp()
{
    ASSERT_TRUE(m_tmp.isValid());
    // qgetenv yields a null array for an unset variable, which TearDown uses to unset it again
    // rather than set it to an empty value.
    for (const char* name : kEnv)
        m_savedEnv.emplace_back(name, qgetenv(name));
    qputenv("XDG_DATA_HOME", Path(QStringLiteral("xdgdata")).toUtf8());
    qputenv("XDG_DESKTOP_DIR", Desktop().toUtf8());
    qputenv("KOVAZORA_LOCK_DIR", Path(QStringLiteral("lock")).toUtf8());
    // Made up front: "c", "d" and "e" are the drive roots mapped below, and "medium" becomes the
    // current folder.
    for (const char* folder : {"xdgdata", "Desktop", "lock", "c", "d", "e", "medium"})
        ASSERT_TRUE(QDir(m_tmp.path()).mkpath(QString::fromLatin1(folder)));

    // Settings writes by the dialog and by WriteApp land in the temporary folder and vanish with
    // it.
    kz::Settings::setStorageFolder(Path(QStringLiteral("settings")));
    // Every drive of the list is a temporary folder: nothing reaches the real home folder.
    ASSERT_TRUE(kz::Paths::setDriveRoot(u'C', Drive('c')));
    ASSERT_TRUE(kz::Paths::setDriveRoot(u'D', Drive('d')));
    ASSERT_TRUE(kz::Paths::setDriveRoot(u'E', Drive('e')));

    // The medium: the program folder with the terminal and its help, the data folder, the
    // Installer itself and a loose file.
    const QString db = Medium() + QStringLiteral("/KOVAZORADB-DSK/");
    WriteFile(db + QStringLiteral("KOVAZORA"), QByteArrayLiteral("new terminal"));
    // Adds the owner's execute bit, so the program file on the medium is an executable like a real
    // one.
    QFile::setPermissions(db + QStringLiteral("KOVAZORA"), QFile::permissions(db + QStringLiteral("KOVAZORA")) |
                                                               QFileDevice::ExeOwner);
    WriteFile(db + QStringLiteral("KovaZORAHelp.chm"), QByteArrayLiteral("help"));
    WriteFile(db + QStringLiteral("INITIAL/readme"), QByteArrayLiteral("initial"));
    const QString data = Medium() + QStringLiteral("/KovaZoraData-DSK/");
    WriteFile(data + QStringLiteral("Colour/KovaZora.ncf"), QByteArrayLiteral("new colours"));
    WriteFile(data + QStringLiteral("Images/logo.png"), QByteArrayLiteral("logo"));
    WriteFile(Medium() + QStringLiteral("/KOVAZORADSKSetup"), QByteArrayLiteral("setup program"));
    WriteFile(Medium() + QStringLiteral("/notes.txt"), QByteArrayLiteral("loose"));

    // Saved so TearDown can leave the process in the folder it started in.
    m_savedCurrent = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(Medium()));
    // Created last, so only boxes shown after the world is ready are recorded.
    m_boxes = std::make_unique<kz::MessageBoxRecorder>();
}

void InstallerFixture::TearDown()
{
    // The dialog goes first, so it never outlives the recorder, the current folder or the
    // environment it was built in.
    m_dialog.reset();
    m_boxes.reset();
    QDir::setCurrent(m_savedCurrent);
    kz::Settings::setStorageFolder(QString());
    // Restores each saved variable: a null value means it was unset before SetUp, so it is unset
    // again.
    for (const auto& [name, value] : m_savedEnv) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
}

QString InstallerFixture::Drive(char letter) const
{
    // Drive('d') gives "<tmp>/d"; the letter is used as given, so callers pass lower case to match
    // the folders SetUp made.
    return Path(QString(QChar(letter)));
}

kzsetup::CInstallerDlg& InstallerFixture::Dialog(const QString& commandLine)
{
    // Each call replaces any earlier dialog; exit codes go to m_exits, so a test can check them.
    m_dialog = std::make_unique<kzsetup::CInstallerDlg>(commandLine);
    m_dialog->SetExitProcess([this](int code) { m_exits.push_back(code); });
    return *m_dialog;
}

void InstallerFixture::SelectDrive(char letter)
{
    auto* list = qobject_cast<QComboBox*>(m_dialog->GetDlgItem(kzsetup::CInstallerDlg::IDC_DRIVE));
    ASSERT_NE(list, nullptr);
    // Entries read "[-X-]" with the upper-case letter, so 'e' looks for "[-E-]". A failed ASSERT
    // here ends only this helper, not the calling test.
    const int index = list->findText(QStringLiteral("[-%1-]").arg(QChar(letter).toUpper()));
    ASSERT_GE(index, 0);
    list->setCurrentIndex(index);
}

void InstallerFixture::Click(int id)
{
    auto* button = qobject_cast<QAbstractButton*>(m_dialog->GetDlgItem(id));
    ASSERT_NE(button, nullptr);
    button->click();
}

void InstallerFixture::WriteApp(const char* name, const QString& value)
{
    const QString key = QString::fromLatin1(kz::reg::kAppSettingsKey);
    // The key is created before the write.
    ASSERT_TRUE(kz::Settings::createKey(key));
    ASSERT_TRUE(kz::Settings::writeValue(key, QString::fromLatin1(name), value));
}

QString InstallerFixture::ReadApp(const char* name, bool* found)
{
    // found is passed straight through; it may be null.
    return kz::Settings::readValue(QString::fromLatin1(kz::reg::kAppSettingsKey), QString::fromLatin1(name), found);
}

void InstallerFixture::CreateKey(const QString& relative)
{
    ASSERT_TRUE(kz::Settings::createKey(kz::Settings::joinKey(QString::fromLatin1(kz::reg::kRootKey), relative)));
}

void InstallerFixture::WriteFile(const QString& path, const QByteArray& content)
{
    // Missing parent folders are made first, so any depth of path can be written.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file is flushed and closed when f goes out of scope.
    f.write(content);
}

QByteArray InstallerFixture::ReadFile(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file gives an empty array, just as an empty file does.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void InstallerFixture::WriteDatabase(const QString& path, const char* marker)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    // marker is pasted in as the table name, so it must be a plain SQL identifier; "saved" gives
    // "CREATE TABLE saved(x INTEGER); INSERT INTO saved VALUES (1);".
    const std::string sql = std::string("CREATE TABLE ") + marker + "(x INTEGER); INSERT INTO " + marker + " VALUES (1);";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

bool InstallerFixture::HasTable(const QString& path, const char* table)
{
    // A missing path returns false without handing it to SQLite.
    if (!QFileInfo(path).isFile())
        return false;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite can return a handle even when opening fails, so it is closed here too.
        sqlite3_close(db);
        return false;
    }
    sqlite3_stmt* st = nullptr;
    bool found = false;
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?", -1, &st, nullptr) == SQLITE_OK) {
        // SQLITE_STATIC is enough because table outlives the statement.
        sqlite3_bind_text(st, 1, table, -1, SQLITE_STATIC);
        found = sqlite3_step(st) == SQLITE_ROW;
    }
    // Also reached when prepare failed; finalizing a null statement does nothing.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return found;
}

bool InstallerFixture::Shown(const QString& text) const
{
    // Only an exact match of a whole box text counts.
    for (const QString& t : m_boxes->texts())
        if (t == text)
            return true;
    return false;
}

} // namespace kztest
