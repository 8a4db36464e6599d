/*
 * Implements CRegistry on top of kz::Settings: an object keeps its open key as a full path string,
 * not a handle, so opening only checks for or creates the key in the store and closing just
 * forgets the path. Only HKEY_CURRENT_USER is accepted as a root; any other root leaves the object
 * closed. Binary and number values are stored as text with "hex:" and "dword:" prefixes, written
 * and parsed by the helpers in the anonymous namespace. Enumeration fetches the sub-key or
 * value-name list again on each call and steps through it with m_nEnumIndex, which the sub-key and
 * value-name methods share.
 */
#include "settings/CRegistry.h"

#include "settings/KzSettings.h"

#include <QByteArray>
#include <cstring>

using kz::Settings;

namespace {

// Every path the class builds goes through Settings::joinKey, so parent and child are always
// joined the same way.
QString fullPath(const QString& path, const QString& subKey)
{
    return Settings::joinKey(path, subKey);
}

constexpr QLatin1StringView kHexPrefix("hex:");
constexpr QLatin1StringView kDwordPrefix("dword:");

// Two lowercase hex digits per byte, separated by commas: bytes 0x0A,0xFF give "hex:0a,ff", and no
// bytes give just "hex:".
QString HexText(const QByteArray& bytes)
{
    return kHexPrefix + QString::fromLatin1(bytes.toHex(','));
}

// The bytes of a "hex:" value; false when the text is not one.
bool ParseHex(const QString& text, QByteArray& bytes)
{
    if (!text.startsWith(kHexPrefix))
        return false;
    bytes.clear();
    const QString body = text.mid(kHexPrefix.size());
    // An empty body is a valid empty value, which is the form HexText writes for zero bytes.
    if (body.isEmpty())
        return true;
    for (const QString& part : body.split(u',')) {
        bool ok = false;
        const uint v = part.toUInt(&ok, 16);
        // Each part must be exactly two digits, so "hex:a,ff" and "hex:0a,,ff" fail; on failure
        // bytes keeps whatever parts were already appended.
        if (!ok || part.size() != 2 || v > 0xFF)
            return false;
        bytes.append(char(v));
    }
    return true;
}

// The number of a "dword:" value (exactly eight hexadecimal digits); false otherwise.
bool ParseDword(const QString& text, unsigned long& value)
{
    // The length check requires all eight digits: "dword:000000ff" (14 characters) passes, but
    // "dword:ff" does not.
    if (!text.startsWith(kDwordPrefix) || text.size() != kDwordPrefix.size() + 8)
        return false;
    bool ok = false;
    const uint v = text.mid(kDwordPrefix.size()).toUInt(&ok, 16);
    if (!ok)
        return false;
    value = v;
    return true;
}

QString upToFirstZero(const QString& text)
{
    // Text after an embedded zero character is dropped, so "ab\0cd" reads as "ab".
    const qsizetype zero = text.indexOf(QChar(0));
    return zero < 0 ? text : text.left(zero);
}

} // namespace

// The key is opened at once; check IsOpen to see whether it succeeded.
CRegistry::CRegistry(HKEY root, const QString& path, const QString& subKey, int create)
{
    CreateKeyPath(root, path, subKey, create);
}

CRegistry::~CRegistry()
{
    Close();
}

int CRegistry::OpenKey(const QString& path, bool create)
{
    // The old state is dropped first, so a failed open leaves the object closed with no path.
    m_bOpen = false;
    m_strOpenKey.clear();
    if (create) {
        bool created = false;
        if (!Settings::createKey(path, &created))
            return 0;
        // The disposition changes only on a creating open; a plain open keeps the earlier value.
        m_dwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    } else if (!Settings::keyExists(path)) {
        return 0;
    }
    m_bOpen = true;
    m_strOpenKey = path;
    return 1;
}

int CRegistry::CreateKeyPath(HKEY root, const QString& path, const QString& subKey, int create)
{
    // Root and base path are stored before the root check, so OpenSubKey mode 1 later builds on
    // this path and rejects the same root.
    Close();
    m_hRootKey = root;
    m_strKeyPath = path;
    m_nEnumIndex = 0;
    if (root != HKEY_CURRENT_USER)
        return 0;
    // The open key is path\subKey, while m_strKeyPath keeps only path.
    return OpenKey(fullPath(path, subKey), create != 0);
}

QString CRegistry::ReadString(QString& out, HKEY root, const QString& path, const QString& subKey,
                              const QString& valueName, const QString& defaultText)
{
    Close();
    m_nEnumIndex = 0;
    m_hRootKey = root;
    m_strKeyPath = path;
    out.clear();
    if (root != HKEY_CURRENT_USER || !OpenKey(fullPath(path, subKey), false))
        return out;
    if (valueName.isEmpty())
        return out;
    bool found = false;
    const QString value = Settings::readValue(m_strOpenKey, valueName, &found);
    if (found) {
        out = upToFirstZero(value);
        return out;
    }
    // A null defaultText (the default argument) means no default; an empty but non-null text is
    // still written.
    if (!defaultText.isNull()) {
        WriteString(valueName, defaultText);
        out = defaultText;
    }
    return out;
}

QString CRegistry::QueryString(QString& out, const QString& valueName, int)
{
    out.clear();
    if (!m_bOpen || valueName.isEmpty())
        return out;
    // A missing value reads as empty; the int argument is ignored.
    out = upToFirstZero(Settings::readValue(m_strOpenKey, valueName));
    return out;
}

int CRegistry::WriteString(const QString& valueName, const QString& text)
{
    if (!m_bOpen || valueName.isEmpty())
        return 0;
    return Settings::writeValue(m_strOpenKey, valueName, text) ? 1 : 0;
}

int CRegistry::DeleteValue(const QString& valueName)
{
    if (!m_bOpen)
        return 0;
    return Settings::deleteValue(m_strOpenKey, valueName) ? 1 : 0;
}

int CRegistry::EnumNextSubKey(QString& out)
{
    out.clear();
    if (!m_bOpen)
        return 0;
    // The list is fetched again on each call, so keys added or removed between calls shift which
    // name the index points at.
    const QStringList keys = Settings::subKeys(m_strOpenKey);
    if (m_nEnumIndex < 0 || m_nEnumIndex >= keys.size())
        return 0;
    out = keys.at(m_nEnumIndex++);
    return 1;
}

int CRegistry::KeyExists(HKEY root, const QString& path)
{
    // path is taken as a full path below the root; nothing is joined to it.
    return root == HKEY_CURRENT_USER && Settings::keyExists(path) ? 1 : 0;
}

int CRegistry::OpenSubKey(const QString& name, int mode)
{
    if (name.isEmpty())
        return 0;
    // Mode 0 creates a child of the open key; both the open path and m_strKeyPath grow by name.
    // For example, with base "A" and open key "A\B", OpenSubKey("C", 0) opens "A\B\C".
    if (mode == 0) {
        if (!m_bOpen)
            return 0;
        const QString target = fullPath(m_strOpenKey, name);
        m_strKeyPath = fullPath(m_strKeyPath, name);
        m_nEnumIndex = 0;
        return OpenKey(target, true);
    }
    // Mode 1 joins name to the base path, not to the open key, and creates it: with base "A" and
    // open key "A\B", OpenSubKey("C", 1) opens "A\C".
    if (mode == 1) {
        Close();
        if (m_hRootKey != HKEY_CURRENT_USER)
            return 0;
        m_nEnumIndex = 0;
        return OpenKey(fullPath(m_strKeyPath, name), true);
    }
    return 0;
}

int CRegistry::Close()
{
    // This returns 0 when the object is already closed, which lets the destructor and each re-open
    // call it unconditionally.
    if (!m_bOpen)
        return 0;
    m_bOpen = false;
    m_strOpenKey.clear();
    return 1;
}

int CRegistry::DeleteKey(const QString& name)
{
    if (!m_bOpen)
        return 0;
    return DeleteKeyTree(m_strOpenKey, name);
}

int CRegistry::DeleteKeyTree(const QString& parentKey, const QString& name)
{
    if (name.isEmpty())
        return 0;
    // An empty name is refused, so this call never deletes the parent key itself.
    return Settings::deleteKey(fullPath(parentKey, name)) ? 1 : 0;
}

int CRegistry::GetFirstSubKey(QString& out)
{
    m_nEnumIndex = 0;
    out.clear();
    if (!m_bOpen)
        return 0;
    const QStringList keys = Settings::subKeys(m_strOpenKey);
    if (keys.isEmpty())
        return 0;
    out = keys.first();
    return 1;
}

int CRegistry::GetSubKeyAt(QString& out, int index)
{
    // The index is stored even when it is out of range.
    m_nEnumIndex = index;
    out.clear();
    if (!m_bOpen)
        return 0;
    const QStringList keys = Settings::subKeys(m_strOpenKey);
    if (index < 0 || index >= keys.size())
        return 0;
    out = keys.at(index);
    return 1;
}

int CRegistry::GetFirstValueName(QString& out)
{
    m_nEnumIndex = 0;
    out.clear();
    if (!m_bOpen)
        return 0;
    const QStringList names = Settings::valueNames(m_strOpenKey);
    if (names.isEmpty())
        return 0;
    out = names.first();
    return 1;
}

int CRegistry::GetNextValueName(QString& out)
{
    // The index is incremented before the check, so the first call after GetFirstValueName returns
    // the second name.
    ++m_nEnumIndex;
    out.clear();
    if (!m_bOpen)
        return 0;
    const QStringList names = Settings::valueNames(m_strOpenKey);
    if (m_nEnumIndex < 0 || m_nEnumIndex >= names.size())
        return 0;
    out = names.at(m_nEnumIndex);
    return 1;
}

int CRegistry::SubKeyExists(const QString& name)
{
    if (!m_bOpen || name.isEmpty())
        return 0;
    return Settings::keyExists(fullPath(m_strOpenKey, name)) ? 1 : 0;
}

int CRegistry::ValueExists(const QString& name)
{
    if (!m_bOpen || name.isEmpty())
        return 0;
    return Settings::valueExists(m_strOpenKey, name) ? 1 : 0;
}

int CRegistry::QueryBinary(const QString& valueName, void* buffer, unsigned long* size)
{
    if (!buffer || !size || !m_bOpen || valueName.isEmpty())
        return 0;
    bool found = false;
    const QString text = Settings::readValue(m_strOpenKey, valueName, &found);
    if (!found)
        return 0;
    QByteArray bytes;
    unsigned long number = 0;
    // A value is tried as a number first, then as hex bytes, and otherwise as plain text.
    if (ParseDword(text, number)) {
        // The bytes go least significant first: 0x12345678 gives 78 56 34 12.
        for (int i = 0; i < 4; ++i)
            bytes.append(char((number >> (8 * i)) & 0xFF));
    } else if (!ParseHex(text, bytes)) {
        // Plain text gives its Latin-1 bytes plus a zero, so "ab" needs 3 bytes.
        bytes = text.toLatin1();
        bytes.append('\0');
    }
    const auto needed = static_cast<unsigned long>(bytes.size());
    // When *size is too small it is set to the needed count, so a second call with a buffer of
    // that size succeeds.
    if (needed > *size) {
        *size = needed;
        return 0;
    }
    if (needed)
        std::memcpy(buffer, bytes.constData(), needed);
    *size = needed;
    return 1;
}

unsigned long CRegistry::ReadDword(const QString& valueName, unsigned long defaultValue)
{
    if (m_bOpen && !valueName.isEmpty()) {
        unsigned long value = 0;
        if (ParseDword(Settings::readValue(m_strOpenKey, valueName), value))
            return value;
    }
    // The marker value is never written, so a caller can read without creating the value.
    if (defaultValue != kNoDwordDefault)
        WriteDword(valueName, defaultValue);
    return defaultValue;
}

int CRegistry::WriteBinary(const QString& valueName, const void* bytes, unsigned long size)
{
    // A null pointer with a nonzero size is refused; a zero size writes "hex:".
    if (!m_bOpen || valueName.isEmpty() || (!bytes && size))
        return 0;
    const QByteArray data = size ? QByteArray(static_cast<const char*>(bytes), qsizetype(size)) : QByteArray();
    return Settings::writeValue(m_strOpenKey, valueName, HexText(data)) ? 1 : 0;
}

int CRegistry::WriteDword(const QString& valueName, unsigned long value)
{
    if (!m_bOpen || valueName.isEmpty())
        return 0;
    // The value is masked to 32 bits and padded to eight lowercase digits: 255 gives
    // "dword:000000ff".
    const QString text = kDwordPrefix + QStringLiteral("%1").arg(uint(value & 0xFFFFFFFFu), 8, 16, QChar(u'0'));
    return Settings::writeValue(m_strOpenKey, valueName, text) ? 1 : 0;
}
