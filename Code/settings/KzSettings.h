#pragma once
// The settings store that stands in for the system registry: one INI file (QSettings) under the
// user's config folder, holding the tree below HKEY_CURRENT_USER. Every value is text (REG_SZ).
//
// Key paths are written as in the registry ("SOFTWARE\\ORMIX\\KOVAZORA-DSK\\User Settings"),
// separated by backslashes; empty segments are ignored and the empty path is the root, which
// always exists. Names are case-sensitive here (the registry is not), so every caller takes its
// names from KzSettingNames.h, which holds one spelling of each.
//
// A key exists only when it was created (createKey, or a write below it that created it): the
// start-up check asks for keys that may hold no value at all, so existence is recorded
// explicitly and never inferred from the values found.
//
// Thread-safe: one mutex serialises every access, and each call uses its own QSettings object.
// Every change is written through to disk before the call returns (QSettings replaces the file
// atomically), so a crash loses no setting that a caller was told is stored.
#include <QString>
#include <QStringList>
#include <functional>

namespace kz {

class Settings
{
public:
    // Folder of the store file; an empty folder selects the default (the user's config folder).
    static void setStorageFolder(const QString& folder);
    static QString storageFile();

    static bool keyExists(const QString& keyPath);
    // Creates the key and every missing key above it. *created tells whether the key was new.
    static bool createKey(const QString& keyPath, bool* created = nullptr);
    // Deletes the key with all its values and sub-keys; false when it did not exist or the
    // store could not be written. The root cannot be deleted.
    static bool deleteKey(const QString& keyPath);

    // Empty when the key or the value is missing; *found tells which.
    static QString readValue(const QString& keyPath, const QString& name, bool* found = nullptr);
    static bool valueExists(const QString& keyPath, const QString& name);
    // Fails when the key does not exist (writers create their key first, as in the registry)
    // or the name is empty.
    static bool writeValue(const QString& keyPath, const QString& name, const QString& value);
    static bool deleteValue(const QString& keyPath, const QString& name);

    // Sub-key and value names in the registry's order (alphabetical, ignoring case).
    static QStringList subKeys(const QString& keyPath);
    static QStringList valueNames(const QString& keyPath);

    // Tests watch the order of writes through this; it is called after each stored value,
    // outside the store's lock.
    using WriteObserver = std::function<void(const QString& keyPath, const QString& name, const QString& value)>;
    static void setWriteObserver(WriteObserver observer);

    static QString joinKey(const QString& a, const QString& b);

    // Whether the store file can be written (its folder, the file itself, room on the disk), as
    // the program checks at start. A store that cannot be written is said once for the run of the
    // program, in a box and in the application log, the first time a check or a write finds it;
    // the failed write still answers false. Returns the cause ("the folder /x is read-only
    // (Operation not permitted)"), empty when the store can be written.
    static QString checkWritable();
    // Tests: a store already said may be said again.
    static void forgetReportedFaults();
};

} // namespace kz
