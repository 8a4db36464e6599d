/*
 * Implements kz::Paths. A drive text is reduced to an upper-case letter, and that letter names a
 * value under kDriveMapKey; if the value is missing, the home folder is used. The result is
 * cleaned to '/' separators with no trailing slash. setDriveRoot writes or removes those letter
 * values, while the folder-name and join helpers build paths without touching the store.
 */
#include "settings/KzPaths.h"

#include "settings/KzSettings.h"

#include <QDir>

namespace kz {
namespace {

QChar driveLetter(const QString& drive)
{
    const QString t = drive.trimmed();
    if (t.isEmpty())
        return QChar();
    // Only the first non-blank character counts, so "c:\\" gives 'C', while "1" or a blank text
    // gives a null QChar.
    const QChar c = t.at(0).toUpper();
    if (c < u'A' || c > u'Z')
        return QChar();
    return c;
}

QString stripTrailingSlash(QString p)
{
    // A lone "/" is kept, so the filesystem root never becomes empty.
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return p;
}

} // namespace

bool Paths::isNoDrive(const QString& drive)
{
    const QChar c = driveLetter(drive);
    return c.isNull() || c == u'A';
}

QString Paths::driveRoot(const QString& drive)
{
    if (isNoDrive(drive))
        return QString();
    const QChar c = driveLetter(drive);
    QString folder = Settings::readValue(QString::fromLatin1(kDriveMapKey), QString(c));
    if (folder.isEmpty())
        folder = QDir::homePath();
    // A stored folder "C:\\Data\\" comes back as "C:/Data".
    return stripTrailingSlash(QDir::cleanPath(QDir::fromNativeSeparators(folder)));
}

bool Paths::setDriveRoot(QChar letter, const QString& folder)
{
    const QChar c = letter.toUpper();
    // 'A' cannot be mapped, matching isNoDrive.
    if (c < u'B' || c > u'Z')
        return false;
    const QString key = QString::fromLatin1(kDriveMapKey);
    // Removing a value that is not there counts as success.
    if (folder.isEmpty())
        return !Settings::valueExists(key, QString(c)) || Settings::deleteValue(key, QString(c));
    return Settings::createKey(key) && Settings::writeValue(key, QString(c), folder);
}

QString Paths::userFolderName(long long userId) { return QStringLiteral("User") + QString::number(userId); }

QString Paths::userThemeFolderName(long long userId, const QString& marketName)
{
    return userFolderName(userId) + marketName;
}

QString Paths::join(const QString& a, const QString& b)
{
    if (a.isEmpty())
        return QString();
    if (b.isEmpty())
        return a;
    QString left = a;
    QString right = b;
    // For example, join("/data/", "/logs") gives "/data/logs".
    while (left.size() > 1 && left.endsWith(u'/'))
        left.chop(1);
    while (right.startsWith(u'/'))
        right.remove(0, 1);
    // This keeps "/" joined with "x" as "/x" rather than "//x".
    if (left == u"/")
        return left + right;
    return left + u'/' + right;
}

} // namespace kz
