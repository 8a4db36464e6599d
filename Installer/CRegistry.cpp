/*
 * Maps the Installer's registry calls onto kz::Settings keys. CreateKeyPath, called directly or
 * through ReadString, records one open key path. WriteString, DeleteValue, ValueExists,
 * EnumNextSubKey, SubKeyExists and DeleteKeyTree all act on that path and return 0 while nothing
 * is open. Close runs at the start of every CreateKeyPath and in the destructor; it clears the
 * path and resets the enumeration index, so reopening a key restarts the enumeration.
 */
#include "Installer/CRegistry.h"

#include "settings/KzSettings.h"

#include <QStringList>

namespace kzsetup {

namespace {

QString KeyOf(const QString& path, const QString& subKey)
{
    // An empty subKey leaves the path as it is, so the path itself is opened and no empty child
    // name is passed to joinKey.
    return subKey.isEmpty() ? path : kz::Settings::joinKey(path, subKey);
}

} // namespace

CRegistry::~CRegistry()
{
    Close();
}

int CRegistry::CreateKeyPath(int root, const QString& path, const QString& subKey, int create)
{
    Close();
    if (root != HKEY_CURRENT_USER)
        return 0;
    const QString key = KeyOf(path, subKey);
    // A nonzero create makes the key, while 0 only checks that it exists. Either failure leaves
    // the object closed, because Close has already run.
    if (create ? !kz::Settings::createKey(key) : !kz::Settings::keyExists(key))
        return 0;
    m_strOpenKey = key;
    m_bOpen = true;
    return 1;
}

QString CRegistry::ReadString(QString& out, int root, const QString& path, const QString& subKey,
                              const QString& valueName, const QString& defaultText)
{
    out.clear();
    if (!CreateKeyPath(root, path, subKey, 0) || valueName.isEmpty())
        return out;
    bool found = false;
    const QString value = kz::Settings::readValue(m_strOpenKey, valueName, &found);
    if (found) {
        // The text up to its first zero, as a string value of the registry reads.
        const qsizetype zero = value.indexOf(QChar(0));
        out = zero < 0 ? value : value.left(zero);
        return out;
    }
    // A null default means there is no default, so nothing is written and out stays empty. An
    // empty but non-null default is still stored, under the key opened above.
    if (!defaultText.isNull()) {
        WriteString(valueName, defaultText);
        out = defaultText;
    }
    return out;
}

int CRegistry::WriteString(const QString& valueName, const QString& text)
{
    if (!m_bOpen || valueName.isEmpty() || text.isNull())
        return 0;
    return kz::Settings::writeValue(m_strOpenKey, valueName, text) ? 1 : 0;
}

int CRegistry::DeleteValue(const QString& valueName)
{
    if (!m_bOpen || !kz::Settings::valueExists(m_strOpenKey, valueName))
        return 0;
    return kz::Settings::deleteValue(m_strOpenKey, valueName) ? 1 : 0;
}

int CRegistry::ValueExists(const QString& valueName) const
{
    return m_bOpen && kz::Settings::valueExists(m_strOpenKey, valueName) ? 1 : 0;
}

int CRegistry::EnumNextSubKey(QString& out)
{
    out.clear();
    if (!m_bOpen)
        return 0;
    const QStringList keys = kz::Settings::subKeys(m_strOpenKey);
    // The sub-key list is read again on each call, so keys added or removed between calls change
    // which name the index lands on.
    if (m_nEnumIndex < 0 || m_nEnumIndex >= keys.size())
        return 0;
    out = keys.at(m_nEnumIndex++);
    return 1;
}

int CRegistry::SubKeyExists(const QString& name) const
{
    return m_bOpen && !name.isEmpty() && kz::Settings::keyExists(KeyOf(m_strOpenKey, name)) ? 1 : 0;
}

int CRegistry::DeleteKeyTree(const QString& name)
{
    if (!m_bOpen || name.isEmpty())
        return 0;
    return kz::Settings::deleteKey(KeyOf(m_strOpenKey, name)) ? 1 : 0;
}

int CRegistry::Close()
{
    const bool wasOpen = m_bOpen;
    m_bOpen = false;
    m_strOpenKey.clear();
    m_nEnumIndex = 0;
    return wasOpen ? 1 : 0;
}

} // namespace kzsetup
