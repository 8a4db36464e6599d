#pragma once
// The thin class through which the terminal reads and writes its settings: one object holds at
// most one open key of the settings store. Every failure becomes an empty string or a 0 result;
// nothing here shows a message.
#include <QString>

// The store holds the tree of the current user only; other roots open nothing.
using HKEY = int;
inline constexpr HKEY HKEY_CURRENT_USER = 1;

inline constexpr unsigned long REG_CREATED_NEW_KEY = 1;
inline constexpr unsigned long REG_OPENED_EXISTING_KEY = 2;

class CRegistry
{
public:
    CRegistry() = default;
    CRegistry(HKEY root, const QString& path, const QString& subKey, int create);
    // Copying would share one open key between two owners; nothing needs it.
    CRegistry(const CRegistry&) = delete;
    CRegistry& operator=(const CRegistry&) = delete;
    virtual ~CRegistry();

    int CreateKeyPath(HKEY root, const QString& path, const QString& subKey, int create);
    // Opens root\path\subKey (never creating it) and reads one value. A missing value with a
    // non-null default stores the default; a missing key reads as empty and stores nothing.
    QString ReadString(QString& out, HKEY root, const QString& path, const QString& subKey,
                       const QString& valueName, const QString& defaultText = QString());
    QString QueryString(QString& out, const QString& valueName, int unused = 0);
    int WriteString(const QString& valueName, const QString& text);
    int DeleteValue(const QString& valueName);
    int EnumNextSubKey(QString& out);
    static int KeyExists(HKEY root, const QString& path);

    int OpenSubKey(const QString& name, int mode);
    int Close();
    int DeleteKey(const QString& name);
    static int DeleteKeyTree(const QString& parentKey, const QString& name);
    unsigned long GetDisposition() const { return m_dwDisposition; }
    int GetFirstSubKey(QString& out);
    int GetSubKeyAt(QString& out, int index);
    int GetFirstValueName(QString& out);
    int GetNextValueName(QString& out);
    int SubKeyExists(const QString& name);
    int ValueExists(const QString& name);

    // Binary and number values. The store holds text, so they are kept in the spelling of a
    // registry export: "hex:0a,ff" and "dword:0000def0" (docs/settings.md).
    // Copies the value's bytes into buffer (at most *size bytes) and sets *size to their count;
    // a text value gives its 8-bit bytes and a terminating zero, a number its four bytes, least
    // significant first. 0 when there is no buffer or size, the value cannot be read, or it is
    // longer than *size (then *size tells the length it needs).
    int QueryBinary(const QString& valueName, void* buffer, unsigned long* size);
    // The number value; when it cannot be read the default is returned and, unless it is the
    // marker kNoDwordDefault, stored.
    unsigned long ReadDword(const QString& valueName, unsigned long defaultValue);
    int WriteBinary(const QString& valueName, const void* bytes, unsigned long size);
    int WriteDword(const QString& valueName, unsigned long value);
    static constexpr unsigned long kNoDwordDefault = 0xDEF0;

    bool IsOpen() const { return m_bOpen; }
    QString OpenKeyPath() const { return m_strOpenKey; }

private:
    int OpenKey(const QString& fullPath, bool create);

    bool m_bOpen = false;
    QString m_strOpenKey;          // full path of the open key
    HKEY m_hRootKey = 0;
    QString m_strKeyPath;
    unsigned long m_dwDisposition = 0;
    int m_nEnumIndex = 0;
};
