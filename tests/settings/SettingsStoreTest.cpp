/*
 * Exercises kz::Settings, a store of registry-style keys and values kept in a file, and the
 * CRegistry wrapper that works on top of it. Each test starts from the fresh store folder that
 * SettingsTest provides. The store tests cover key creation with its parent keys, values that must
 * survive the file's escaping, case-sensitive names, subkey order, recursive deletion, file
 * permissions, a failed disk write and threads writing at once. The CRegistry tests follow the
 * single key the wrapper holds open: CreateKeyPath, OpenSubKey or ReadString opens it, later
 * reads, writes and enumerations use it, and Close drops it.
 */
#include "SettingsTestSupport.h"

#include "settings/CRegistry.h"
#include "settings/KzSettingNames.h"

#include <QSettings>
#include <QThread>
#include <sys/stat.h>
#include <atomic>
#include <thread>
#include <vector>

namespace kzt_settings_store_test {

using kz::Settings;

namespace {
// kApp sits two levels below kRoot, so creating it has to bring kRoot and "SOFTWARE" into being as
// well.
const QString kApp = QStringLiteral("SOFTWARE\\ORMIX\\KOVAZORA-DSK\\Application Settings");
const QString kRoot = QStringLiteral("SOFTWARE\\ORMIX\\KOVAZORA-DSK");
} // namespace

using SettingsStoreTest = SettingsTest;

TEST_F(SettingsStoreTest, KeyWithoutValuesExistsAndSurvivesAReload)
{
    EXPECT_FALSE(Settings::keyExists(kApp));
    bool created = false;
    // created tells whether this call made the key; it comes back false once the key already
    // exists, even after the store is pointed at its folder again.
    ASSERT_TRUE(Settings::createKey(kApp, &created));
    EXPECT_TRUE(created);
    // Every key above it exists too, also without values.
    EXPECT_TRUE(Settings::keyExists(kRoot));
    EXPECT_TRUE(Settings::keyExists(QStringLiteral("SOFTWARE")));
    EXPECT_TRUE(Settings::valueNames(kApp).isEmpty());
    // A second store pointed at the same folder finds it on disk.
    Settings::setStorageFolder(tmp(QStringLiteral("store")));
    EXPECT_TRUE(Settings::keyExists(kApp));
    ASSERT_TRUE(Settings::createKey(kApp, &created));
    EXPECT_FALSE(created);
}

TEST_F(SettingsStoreTest, ValuesRoundTripThroughTheFile)
{
    ASSERT_TRUE(Settings::createKey(kApp));
    // Names and values that the INI format QSettings uses treats specially: commas, semicolons,
    // slashes, backslashes, percent escapes, a "@Variant(" prefix, a null string and a lone space.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("CM User ID"), QStringLiteral("12345")},
        {QStringLiteral("PaneInfo"), QStringLiteral("1,0,MW1:2,5,My, odd; pane")},
        {QStringLiteral("Empty"), QString()},
        {QStringLiteral("Odd/Name\\With%25"), QStringLiteral("@Variant(not one)")},
        {QStringLiteral("MW_CONTAINER"), QStringLiteral("1,111,802,567|0| |1|0|")},
        {QStringLiteral("Blank"), QStringLiteral(" ")},
    };
    for (const auto& [name, value] : cases)
        ASSERT_TRUE(Settings::writeValue(kApp, name, value)) << name.toStdString();
    // The store file must open as INI with no error, so the escaping of the cases above keeps it
    // well-formed.
    QSettings raw(Settings::storageFile(), QSettings::IniFormat);
    EXPECT_EQ(raw.status(), QSettings::NoError);
    for (const auto& [name, value] : cases) {
        bool found = false;
        // found turns true for every case, including the null value, so a stored empty value stays
        // distinct from a missing one.
        EXPECT_EQ(Settings::readValue(kApp, name, &found), value) << name.toStdString();
        EXPECT_TRUE(found);
    }
    // Exactly six names, with the odd name given back as written. Writing values creates no
    // subkeys.
    EXPECT_EQ(Settings::valueNames(kApp).size(), 6);
    EXPECT_TRUE(Settings::valueNames(kApp).contains(QStringLiteral("Odd/Name\\With%25")));
    EXPECT_TRUE(Settings::subKeys(kApp).isEmpty());
}

TEST_F(SettingsStoreTest, WritingNeedsAnExistingKeyAndNamesAreCaseSensitive)
{
    // A write to a missing key fails and does not create the key.
    EXPECT_FALSE(Settings::writeValue(kApp, QStringLiteral("X"), QStringLiteral("1")));
    EXPECT_FALSE(Settings::keyExists(kApp));
    ASSERT_TRUE(Settings::createKey(kApp));
    // An empty value name is refused.
    EXPECT_FALSE(Settings::writeValue(kApp, QString(), QStringLiteral("1")));
    ASSERT_TRUE(Settings::writeValue(kApp, QStringLiteral("Version"), QStringLiteral("1.33.0")));
    bool found = true;
    // A name that differs only in case misses: it answers an empty string and sets found to false.
    EXPECT_EQ(Settings::readValue(kApp, QStringLiteral("VERSION"), &found), QString());
    EXPECT_FALSE(found);
}

TEST_F(SettingsStoreTest, SubKeysInRegistryOrderAndRecursiveDelete)
{
    const QString users = QStringLiteral("SOFTWARE\\ORMIX\\KOVAZORA-DSK\\User Settings\\CM");
    for (const char* id : {"42", "7", "0", "abc", "Zed"})
        ASSERT_TRUE(Settings::createKey(users + u'\\' + QLatin1String(id)));
    ASSERT_TRUE(Settings::writeValue(users + QStringLiteral("\\42"), QStringLiteral("Menu"), QStringLiteral("1")));
    ASSERT_TRUE(Settings::createKey(users + QStringLiteral("\\42\\deeper")));
    // The order is by text, ignoring case: "42" comes before "7" because no numeric order applies,
    // and "abc" comes before "Zed".
    EXPECT_EQ(Settings::subKeys(users), (QStringList{"0", "42", "7", "abc", "Zed"}));

    // Deleting a key removes its values and its deeper subkeys, and the remaining siblings keep
    // their order.
    EXPECT_TRUE(Settings::deleteKey(users + QStringLiteral("\\42")));
    EXPECT_FALSE(Settings::keyExists(users + QStringLiteral("\\42")));
    EXPECT_FALSE(Settings::keyExists(users + QStringLiteral("\\42\\deeper")));
    EXPECT_FALSE(Settings::valueExists(users + QStringLiteral("\\42"), QStringLiteral("Menu")));
    EXPECT_EQ(Settings::subKeys(users), (QStringList{"0", "7", "abc", "Zed"}));
    // An empty path is refused.
    EXPECT_FALSE(Settings::deleteKey(QString()));
}

namespace {
// Answers the permission bits, with the 07777 mask also keeping setuid, setgid and sticky. It
// answers 0 when stat fails, so a missing file never matches 0600.
mode_t FileMode(const QString& path)
{
    struct stat st{};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}
} // namespace

// The store holds every user's settings: whatever the umask, other users cannot read it.
TEST_F(SettingsStoreTest, TheStoreFileIsTheOwnersAlone)
{
    // A umask of 0022 would leave a new file at 0644; the store must still come out at 0600. The
    // old mask is put back at the end.
    const mode_t oldMask = ::umask(0022);
    Settings::setStorageFolder(tmp(QStringLiteral("fresh/folder")));
    ASSERT_TRUE(Settings::createKey(kApp));
    ASSERT_TRUE(Settings::writeValue(kApp, QStringLiteral("Protocol"), QStringLiteral("TCP")));
    EXPECT_EQ(FileMode(Settings::storageFile()), mode_t(0600));

    // A store an earlier version left readable by all is closed at the next write.
    ASSERT_EQ(::chmod(QFile::encodeName(Settings::storageFile()).constData(), 0644), 0);
    ASSERT_TRUE(Settings::writeValue(kApp, QStringLiteral("Protocol"), QStringLiteral("UDP")));
    EXPECT_EQ(FileMode(Settings::storageFile()), mode_t(0600));
    EXPECT_EQ(Settings::readValue(kApp, QStringLiteral("Protocol")), QStringLiteral("UDP"));
    ::umask(oldMask);
}

TEST_F(SettingsStoreTest, FailedDiskWriteIsReported)
{
    // A store folder that cannot exist: a plain file sits where the folder should be.
    QFile blocker(tmp(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Settings::setStorageFolder(tmp(QStringLiteral("blocked")));
    // createKey has to write the file, which cannot happen while a plain file stands at the
    // folder's path, so it answers false.
    EXPECT_FALSE(Settings::createKey(kApp));
}

TEST_F(SettingsStoreTest, ThreadsWritingAtOnceLoseNothing)
{
    ASSERT_TRUE(Settings::createKey(kApp));
    // Six threads each fill their own key with ten values. A value is t*1000+i, so each value is
    // distinct across threads: thread 2's write 5 is "2005".
    constexpr int kThreads = 6;
    constexpr int kWrites = 10;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            const QString key = QStringLiteral("SOFTWARE\\ORMIX\\KOVAZORA-DSK\\User Settings\\%1").arg(t);
            // The threads do not check their own results; the checks after the joins catch any
            // write that one thread's save lost to another's.
            Settings::createKey(key);
            for (int i = 0; i < kWrites; ++i)
                Settings::writeValue(key, QStringLiteral("V%1").arg(i), QString::number(t * 1000 + i));
        });
    }
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < kThreads; ++t) {
        const QString key = QStringLiteral("SOFTWARE\\ORMIX\\KOVAZORA-DSK\\User Settings\\%1").arg(t);
        // Each key must hold exactly ten names.
        ASSERT_EQ(Settings::valueNames(key).size(), kWrites);
        for (int i = 0; i < kWrites; ++i)
            EXPECT_EQ(Settings::readValue(key, QStringLiteral("V%1").arg(i)), QString::number(t * 1000 + i));
    }
}

// ---- CRegistry ----

using RegistryTest = SettingsTest;

TEST_F(RegistryTest, ReadStringWritesTheDefaultOnlyIntoAnExistingKey)
{
    CRegistry reg;
    QString out = QStringLiteral("junk");
    // Whole key missing: empty, nothing created.
    EXPECT_EQ(reg.ReadString(out, HKEY_CURRENT_USER, kRoot, QStringLiteral("Application Settings"),
                             QStringLiteral("BackUPDrive"), QStringLiteral("A")),
              QString());
    EXPECT_EQ(out, QString());
    EXPECT_FALSE(Settings::keyExists(kApp));
    EXPECT_FALSE(reg.IsOpen());
    EXPECT_EQ(reg.WriteString(QStringLiteral("X"), QStringLiteral("1")), 0);

    ASSERT_TRUE(Settings::createKey(kApp));
    // Once the key exists, the missing value answers the default "A" and stores it.
    EXPECT_EQ(reg.ReadString(out, HKEY_CURRENT_USER, kRoot, QStringLiteral("Application Settings"),
                             QStringLiteral("BackUPDrive"), QStringLiteral("A")),
              QStringLiteral("A"));
    EXPECT_EQ(Settings::readValue(kApp, QStringLiteral("BackUPDrive")), QStringLiteral("A"));

    // A stored empty value is a value: the default is not used.
    ASSERT_TRUE(Settings::writeValue(kApp, QStringLiteral("ReportDrive"), QString()));
    // The stored empty value is answered in place of the default "D".
    EXPECT_EQ(reg.ReadString(out, HKEY_CURRENT_USER, kRoot, QStringLiteral("Application Settings"),
                             QStringLiteral("ReportDrive"), QStringLiteral("D")),
              QString());
    // A null default stores nothing.
    EXPECT_EQ(reg.ReadString(out, HKEY_CURRENT_USER, kRoot, QStringLiteral("Application Settings"),
                             QStringLiteral("Missing")),
              QString());
    EXPECT_FALSE(Settings::valueExists(kApp, QStringLiteral("Missing")));
    // The key stays open for further calls.
    EXPECT_EQ(reg.WriteString(QStringLiteral("Later"), QStringLiteral("x")), 1);
    EXPECT_EQ(reg.QueryString(out, QStringLiteral("Later")), QStringLiteral("x"));
    // The static KeyExists answers 1 for a key that exists.
    EXPECT_EQ(CRegistry::KeyExists(HKEY_CURRENT_USER, kRoot), 1);
}

TEST_F(RegistryTest, CreateKeyPathWithoutCreateFlagNeedsTheKey)
{
    CRegistry reg;
    // Without the create flag a missing key answers 0 and leaves the wrapper closed: QueryString
    // gives an empty string and WriteString answers 0.
    EXPECT_EQ(reg.CreateKeyPath(HKEY_CURRENT_USER, kRoot, QStringLiteral("User Settings"), 0), 0);
    QString out;
    EXPECT_EQ(reg.QueryString(out, QStringLiteral("Menu")), QString());
    EXPECT_EQ(reg.WriteString(QStringLiteral("Menu"), QStringLiteral("1")), 0);
    // The first creating open reports REG_CREATED_NEW_KEY; the same call again reports
    // REG_OPENED_EXISTING_KEY.
    EXPECT_EQ(reg.CreateKeyPath(HKEY_CURRENT_USER, kRoot, QStringLiteral("User Settings"), 1), 1);
    EXPECT_EQ(reg.GetDisposition(), REG_CREATED_NEW_KEY);
    EXPECT_EQ(reg.CreateKeyPath(HKEY_CURRENT_USER, kRoot, QStringLiteral("User Settings"), 1), 1);
    EXPECT_EQ(reg.GetDisposition(), REG_OPENED_EXISTING_KEY);
    EXPECT_EQ(reg.CreateKeyPath(2, kRoot, QString(), 1), 0);   // no other root
}

TEST_F(RegistryTest, EnumeratesSubKeysThenStops)
{
    const QString users = kRoot + QStringLiteral("\\User Settings");
    for (const char* k : {"ZORA", "CM", "42"})
        ASSERT_TRUE(Settings::createKey(users + u'\\' + QLatin1String(k)));
    CRegistry reg;
    ASSERT_EQ(reg.CreateKeyPath(HKEY_CURRENT_USER, users, QString(), 0), 1);
    QString name;
    QStringList seen;
    // Each call answers 1 with the next name, in the same text order as subKeys. At the end it
    // answers 0 and clears name, and further calls keep answering 0.
    while (reg.EnumNextSubKey(name) == 1)
        seen << name;
    EXPECT_EQ(seen, (QStringList{"42", "CM", "ZORA"}));
    EXPECT_EQ(name, QString());
    EXPECT_EQ(reg.EnumNextSubKey(name), 0);
    // Re-opening restarts the enumeration.
    ASSERT_EQ(reg.CreateKeyPath(HKEY_CURRENT_USER, users, QString(), 0), 1);
    EXPECT_EQ(reg.EnumNextSubKey(name), 1);
    EXPECT_EQ(name, QStringLiteral("42"));
    EXPECT_EQ(reg.GetSubKeyAt(name, 2), 1);
    EXPECT_EQ(name, QStringLiteral("ZORA"));
    EXPECT_EQ(reg.GetSubKeyAt(name, 3), 0);
}

TEST_F(RegistryTest, SubKeysValuesAndDeletion)
{
    CRegistry reg;
    ASSERT_EQ(reg.CreateKeyPath(HKEY_CURRENT_USER, kRoot, QString(), 1), 1);
    // OpenSubKey moves the wrapper onto the child, and OpenKeyPath answers the full path of the
    // key now open.
    EXPECT_EQ(reg.OpenSubKey(QStringLiteral("Application Settings"), 0), 1);
    EXPECT_EQ(reg.OpenKeyPath(), kApp);
    EXPECT_EQ(reg.WriteString(QStringLiteral("B"), QStringLiteral("2")), 1);
    EXPECT_EQ(reg.WriteString(QStringLiteral("A"), QStringLiteral("1")), 1);
    QString name;
    // Value names come back sorted, so "A" is first even though "B" was written first.
    EXPECT_EQ(reg.GetFirstValueName(name), 1);
    EXPECT_EQ(name, QStringLiteral("A"));
    EXPECT_EQ(reg.GetNextValueName(name), 1);
    EXPECT_EQ(name, QStringLiteral("B"));
    EXPECT_EQ(reg.GetNextValueName(name), 0);
    EXPECT_EQ(reg.ValueExists(QStringLiteral("A")), 1);
    EXPECT_EQ(reg.DeleteValue(QStringLiteral("A")), 1);
    // Deleting a value that is already gone answers 0.
    EXPECT_EQ(reg.DeleteValue(QStringLiteral("A")), 0);
    EXPECT_EQ(reg.ValueExists(QStringLiteral("A")), 0);

    // The root is opened again so that its child can be deleted from the parent. Close answers 1
    // the first time and 0 once the wrapper is already closed.
    ASSERT_EQ(reg.CreateKeyPath(HKEY_CURRENT_USER, kRoot, QString(), 0), 1);
    EXPECT_EQ(reg.SubKeyExists(QStringLiteral("Application Settings")), 1);
    EXPECT_EQ(reg.DeleteKey(QStringLiteral("Application Settings")), 1);
    EXPECT_EQ(reg.SubKeyExists(QStringLiteral("Application Settings")), 0);
    EXPECT_EQ(reg.Close(), 1);
    EXPECT_EQ(reg.Close(), 0);
}

} // namespace kzt_settings_store_test
