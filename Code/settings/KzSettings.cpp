#include "settings/KzSettings.h"

#include "platform/KzMessageBox.h"
#include "settings/UtilLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMetaObject>
#include <QMutexLocker>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace kz {
namespace {

// Marks an existing key. Encoded names never hold a '%' that is not followed by two hex
// digits, so no value name can collide with it.
const QString kKeyMarker = QStringLiteral("%%");

QMutex g_mutex;
QString g_folder;                       // guarded by g_mutex
Settings::WriteObserver g_observer;     // guarded by g_mutex

// QSettings reads '/' and '\\' as group separators: keep them out of single names.
QString encodeName(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        if (c == u'%')
            out += QStringLiteral("%25");
        else if (c == u'/')
            out += QStringLiteral("%2F");
        else if (c == u'\\')
            out += QStringLiteral("%5C");
        else
            out += c;
    }
    return out;
}

QString decodeName(const QString& enc)
{
    QString out;
    out.reserve(enc.size());
    for (qsizetype i = 0; i < enc.size(); ++i) {
        if (enc[i] == u'%' && i + 2 < enc.size()) {
            const QString hex = enc.mid(i + 1, 2);
            bool ok = false;
            const int v = hex.toInt(&ok, 16);
            if (ok) {
                out += QChar(v);
                i += 2;
                continue;
            }
        }
        out += enc[i];
    }
    return out;
}

QStringList segments(const QString& keyPath)
{
    return keyPath.split(u'\\', Qt::SkipEmptyParts);
}

// The QSettings group of a key: encoded segments joined by '/'. Empty for the root.
QString groupOf(const QStringList& segs)
{
    QStringList enc;
    enc.reserve(segs.size());
    for (const QString& s : segs)
        enc << encodeName(s);
    return enc.join(u'/');
}

QString entry(const QString& group, const QString& encodedName)
{
    return group.isEmpty() ? encodedName : group + u'/' + encodedName;
}

QString currentFile()
{
    QString folder = g_folder;
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/KOVAZORA");
    return folder + QStringLiteral("/registry.ini");
}

bool exists(QSettings& s, const QStringList& segs)
{
    return segs.isEmpty() || s.contains(entry(groupOf(segs), kKeyMarker));
}

// The store holds the user's settings (the password digests among them): its owner alone may
// read it. The file exists 0600 before the first write, and a rewrite keeps the mode of the file
// it replaces; a store left readable by others by an earlier version is closed now.
void makePrivate(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st{};
    if (::stat(name.constData(), &st) == 0) {
        if ((st.st_mode & 0077) != 0)
            ::chmod(name.constData(), st.st_mode & 0700);
        return;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

QString readOnlyText(const QString& what, int error)
{
    if (error == EROFS)
        return what + QStringLiteral(" is on a read-only file system");
    return what + QStringLiteral(" is read-only (") +
           QString::fromStdString(std::error_code(error, std::generic_category()).message()) + u')';
}

// What stops the store file `file` from being written; empty when nothing is seen to. As root the
// permission bits never stop a write, but an immutable file or folder and a read-only mount do,
// and access() says so. `probe` also writes a scrap file beside it (a full disk).
QString whyNotWritable(const QString& file, bool probe)
{
    const QFileInfo info(file);
    const QString dir = info.absolutePath();
    // The nearest part of the folder's path that exists: QSettings makes the rest.
    QString existing = dir;
    struct stat st{};
    while (::stat(QFile::encodeName(existing).constData(), &st) != 0) {
        const QString up = QFileInfo(existing).path();
        if (up == existing)
            return QString();
        existing = up;
    }
    const QByteArray existingName = QFile::encodeName(existing);
    if (!S_ISDIR(st.st_mode))
        return existing + QStringLiteral(" is not a folder");
    if (::access(existingName.constData(), W_OK | X_OK) != 0)
        return readOnlyText(QStringLiteral("the folder ") + existing, errno);
    if (existing != dir)
        return QString();
    const QByteArray name = QFile::encodeName(file);
    if (::stat(name.constData(), &st) == 0) {
        // The store is written by replacing the file: a folder in its place cannot be replaced.
        if (!S_ISREG(st.st_mode))
            return QStringLiteral("it is not a file");
        if (::access(name.constData(), W_OK) != 0)
            return readOnlyText(QStringLiteral("the file"), errno);
    }
    struct statvfs vfs{};
    if (::statvfs(existingName.constData(), &vfs) == 0 && vfs.f_bavail == 0)
        return QStringLiteral("the disk is full");
    if (probe) {
        QTemporaryFile scrap(file + QStringLiteral(".XXXXXX"));
        if (!scrap.open())
            return QStringLiteral("no file can be made in the folder ") + dir + QStringLiteral(" (") + scrap.errorString() + u')';
        const QByteArray bytes(4096, ' ');
        if (scrap.write(bytes) != bytes.size() || !scrap.flush())
            return QStringLiteral("the disk is full (") + scrap.errorString() + u')';
    }
    return QString();
}

std::mutex g_saidMutex;
std::set<QString> g_said; // store files already said, guarded by g_saidMutex
// A failed write of this thread, said once the store's lock is given back (the application log
// may show a box of its own, and a box runs events that may reach the store again).
thread_local std::optional<std::pair<QString, QString>> t_unsaid;

// Said once per file for the run: the line at once, the box from the main thread's event loop
// (the write may come from inside a database operation that holds locks).
void reportUnwritable(const QString& file, const QString& why)
{
    {
        std::lock_guard lock(g_saidMutex);
        if (!g_said.insert(file).second)
            return;
    }
    const QString text = QStringLiteral("Settings file ") + file + QStringLiteral(" cannot be written: ") + why +
                         QStringLiteral(". Settings changed now are not kept.");
    UtilLog::WriteAppLog(text);
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        kz::MessageBox(text, QStringLiteral("KOVAZORA"), MB_OK);
        return;
    }
    QMetaObject::invokeMethod(app, [text] { kz::MessageBox(text, QStringLiteral("KOVAZORA"), MB_OK); },
                              Qt::QueuedConnection);
}

bool flush(QSettings& s)
{
    makePrivate(s.fileName());
    s.sync();
    if (s.status() == QSettings::NoError)
        return true;
    QString why = whyNotWritable(s.fileName(), false);
    if (why.isEmpty())
        why = s.status() == QSettings::FormatError ? QStringLiteral("its contents cannot be read")
                                                   : QStringLiteral("the file could not be replaced");
    t_unsaid.emplace(s.fileName(), why);
    return false;
}

// What flush() left to say, outside the store's lock.
void sayUnwritable()
{
    if (!t_unsaid)
        return;
    const auto [file, why] = *t_unsaid;
    t_unsaid.reset();
    reportUnwritable(file, why);
}

void sortRegistryOrder(QStringList& names)
{
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
}

} // namespace

void Settings::setStorageFolder(const QString& folder)
{
    QMutexLocker lock(&g_mutex);
    g_folder = folder;
}

QString Settings::storageFile()
{
    QMutexLocker lock(&g_mutex);
    return currentFile();
}

bool Settings::keyExists(const QString& keyPath)
{
    QMutexLocker lock(&g_mutex);
    QSettings s(currentFile(), QSettings::IniFormat);
    return exists(s, segments(keyPath));
}

bool Settings::createKey(const QString& keyPath, bool* created)
{
    const bool ok = [&] {
        QMutexLocker lock(&g_mutex);
        const QStringList segs = segments(keyPath);
        QSettings s(currentFile(), QSettings::IniFormat);
        bool added = false;
        for (qsizetype n = 1; n <= segs.size(); ++n) {
            const QString marker = entry(groupOf(segs.mid(0, n)), kKeyMarker);
            if (!s.contains(marker)) {
                s.setValue(marker, QString());
                added = true;
            }
        }
        if (created)
            *created = added;
        return !added || flush(s);
    }();
    sayUnwritable();
    return ok;
}

bool Settings::deleteKey(const QString& keyPath)
{
    const bool ok = [&] {
        QMutexLocker lock(&g_mutex);
        const QStringList segs = segments(keyPath);
        if (segs.isEmpty())
            return false;
        QSettings s(currentFile(), QSettings::IniFormat);
        if (!exists(s, segs))
            return false;
        s.remove(groupOf(segs));
        return flush(s);
    }();
    sayUnwritable();
    return ok;
}

QString Settings::readValue(const QString& keyPath, const QString& name, bool* found)
{
    if (found)
        *found = false;
    if (name.isEmpty())
        return QString();
    QMutexLocker lock(&g_mutex);
    const QStringList segs = segments(keyPath);
    QSettings s(currentFile(), QSettings::IniFormat);
    if (!exists(s, segs))
        return QString();
    const QString key = entry(groupOf(segs), encodeName(name));
    if (!s.contains(key))
        return QString();
    if (found)
        *found = true;
    return s.value(key).toString();
}

bool Settings::valueExists(const QString& keyPath, const QString& name)
{
    bool found = false;
    readValue(keyPath, name, &found);
    return found;
}

bool Settings::writeValue(const QString& keyPath, const QString& name, const QString& value)
{
    if (name.isEmpty())
        return false;
    WriteObserver observer;
    const bool ok = [&] {
        QMutexLocker lock(&g_mutex);
        const QStringList segs = segments(keyPath);
        QSettings s(currentFile(), QSettings::IniFormat);
        if (!exists(s, segs))
            return false;
        s.setValue(entry(groupOf(segs), encodeName(name)), value);
        if (!flush(s))
            return false;
        observer = g_observer;
        return true;
    }();
    sayUnwritable();
    if (ok && observer)
        observer(keyPath, name, value);
    return ok;
}

bool Settings::deleteValue(const QString& keyPath, const QString& name)
{
    if (name.isEmpty())
        return false;
    const bool ok = [&] {
        QMutexLocker lock(&g_mutex);
        const QStringList segs = segments(keyPath);
        QSettings s(currentFile(), QSettings::IniFormat);
        if (!exists(s, segs))
            return false;
        const QString key = entry(groupOf(segs), encodeName(name));
        if (!s.contains(key))
            return false;
        s.remove(key);
        return flush(s);
    }();
    sayUnwritable();
    return ok;
}

namespace {

// The names under a key, in the registry's order: its sub-keys (the groups that carry the key
// marker) or its values.
QStringList NamesUnder(const QString& keyPath, bool subKeys)
{
    QMutexLocker lock(&g_mutex);
    const QStringList segs = segments(keyPath);
    QSettings s(currentFile(), QSettings::IniFormat);
    QStringList out;
    if (!exists(s, segs))
        return out;
    const QString group = groupOf(segs);
    if (!group.isEmpty())
        s.beginGroup(group);
    if (subKeys) {
        for (const QString& g : s.childGroups())
            if (s.contains(g + u'/' + kKeyMarker))
                out << decodeName(g);
    } else {
        for (const QString& k : s.childKeys())
            if (k != kKeyMarker)
                out << decodeName(k);
    }
    sortRegistryOrder(out);
    return out;
}

} // namespace

QStringList Settings::subKeys(const QString& keyPath)
{
    return NamesUnder(keyPath, true);
}

QStringList Settings::valueNames(const QString& keyPath)
{
    return NamesUnder(keyPath, false);
}

void Settings::setWriteObserver(WriteObserver observer)
{
    QMutexLocker lock(&g_mutex);
    g_observer = std::move(observer);
}

QString Settings::checkWritable()
{
    QString file;
    {
        QMutexLocker lock(&g_mutex);
        file = currentFile();
    }
    const QString why = whyNotWritable(file, true);
    if (!why.isEmpty())
        reportUnwritable(file, why);
    return why;
}

void Settings::forgetReportedFaults()
{
    std::lock_guard lock(g_saidMutex);
    g_said.clear();
}

QString Settings::joinKey(const QString& a, const QString& b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return a + u'\\' + b;
}

} // namespace kz
