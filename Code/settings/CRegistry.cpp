#include "settings/CRegistry.h"

#include "settings/KzSettings.h"

using kz::Settings;

namespace {

QString fullPath(const QString& path, const QString& subKey)
{
    return Settings::joinKey(path, subKey);
}

QString upToFirstZero(const QString& text)
{
    const qsizetype zero = text.indexOf(QChar(0));
    return zero < 0 ? text : text.left(zero);
}

} // namespace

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
    m_bOpen = false;
    m_strOpenKey.clear();
    if (create) {
        bool created = false;
        if (!Settings::createKey(path, &created))
            return 0;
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
    Close();
    m_hRootKey = root;
    m_strKeyPath = path;
    m_nEnumIndex = 0;
    if (root != HKEY_CURRENT_USER)
        return 0;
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
    const QStringList keys = Settings::subKeys(m_strOpenKey);
    if (m_nEnumIndex < 0 || m_nEnumIndex >= keys.size())
        return 0;
    out = keys.at(m_nEnumIndex++);
    return 1;
}

int CRegistry::KeyExists(HKEY root, const QString& path)
{
    return root == HKEY_CURRENT_USER && Settings::keyExists(path) ? 1 : 0;
}

int CRegistry::OpenSubKey(const QString& name, int mode)
{
    if (name.isEmpty())
        return 0;
    if (mode == 0) {
        if (!m_bOpen)
            return 0;
        const QString target = fullPath(m_strOpenKey, name);
        m_strKeyPath = fullPath(m_strKeyPath, name);
        m_nEnumIndex = 0;
        return OpenKey(target, true);
    }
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
