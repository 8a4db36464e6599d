#pragma once
// The Installer's own registry wrapper. It keeps its settings in the terminal's settings store
// (kz::Settings), so that what it writes is what the terminal reads, but it is a class of its
// own: the Installer links none of the terminal's settings classes. One object holds at most one
// open key; every failure becomes an empty string or a 0 result, and nothing here shows a message.
#include <QString>

namespace kzsetup {

// The store holds the tree of the current user only; other roots open nothing.
inline constexpr int HKEY_CURRENT_USER = 1;

class CRegistry
{
public:
    CRegistry() = default;
    CRegistry(const CRegistry&) = delete;
    CRegistry& operator=(const CRegistry&) = delete;
    virtual ~CRegistry();

    // Opens root\path (or root\path\subKey); with `create` the key and the keys above it are
    // created. A key held before is closed first. 0 when it cannot be opened or created.
    int CreateKeyPath(int root, const QString& path, const QString& subKey, int create);
    // Opens root\path\subKey without creating it and reads one value. A missing value with a
    // non-null default stores the default and returns it; a missing key reads as empty and
    // stores nothing. The key stays open for the calls that follow.
    QString ReadString(QString& out, int root, const QString& path, const QString& subKey,
                       const QString& valueName, const QString& defaultText = QString());
    // 1 stored; 0 when no key is open, the name is empty or the store cannot be written.
    int WriteString(const QString& valueName, const QString& text);
    // 1 when the value of the open key was deleted, else 0.
    int DeleteValue(const QString& valueName);
    int ValueExists(const QString& valueName) const;
    // The sub-key at the running index of the open key; 1 and the index moves on, or 0 and an
    // empty name after the last one.
    int EnumNextSubKey(QString& out);
    int SubKeyExists(const QString& name) const;
    // Deletes the sub-key `name` of the open key with everything below it; 1 done.
    int DeleteKeyTree(const QString& name);
    // 1 when a key was open.
    int Close();

    bool IsOpen() const { return m_bOpen; }

private:
    bool m_bOpen = false;
    QString m_strOpenKey;
    int m_nEnumIndex = 0;
};

} // namespace kzsetup
