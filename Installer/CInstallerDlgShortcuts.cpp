// Shortcuts are desktop entry files (.desktop): on the desktop, and in the applications menu of
// the user's data folder. The profile folders the shortcuts were placed in elsewhere map to:
//   "Desktop"                   the desktop folder (XDG_DESKTOP_DIR, else the user's desktop)
//   "Start Menu"                <data home>/applications
//   "Start Menu/Programs"       <data home>/applications (the menu has no separate level)
//   "Start Menu/Programs/<sub>" <data home>/applications/<sub>
// A shortcut carries the target, its arguments and the working folder (the target's folder).
#include "Installer/CInstallerDlg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace kzsetup {

namespace {

const QString kExtension = QStringLiteral(".desktop");

// The desktop folder as the desktop conventions name it: XDG_DESKTOP_DIR when the session sets
// it, else the user's folder list (user-dirs.dirs), else ~/Desktop. It need not exist.
QString DesktopFolder()
{
    const QString fromEnv = qEnvironmentVariable("XDG_DESKTOP_DIR");
    if (!fromEnv.isEmpty())
        return QDir::cleanPath(fromEnv);
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

QString ApplicationsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
}

// A string value of a desktop entry: backslashes and control characters escaped.
QString EscapeValue(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else
            out += c;
    }
    return out;
}

// One argument of the Exec key, quoted, with the characters that are special inside the quotes
// escaped and '%' doubled so that it is never taken for a field code.
QString QuoteArgument(const QString& argument)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            out += u'\\';
        if (c == u'%')
            out += u'%';
        out += c;
    }
    return out + u'"';
}

} // namespace

QString CInstallerDlg::ProfileFolder(const QString& relative)
{
    QString rel = QDir::cleanPath(QString(relative).replace(u'\\', u'/'));
    if (rel == QLatin1String("Desktop"))
        return DesktopFolder();
    for (const QString& prefix : {QStringLiteral("Start Menu/Programs"), QStringLiteral("Start Menu")}) {
        if (rel == prefix)
            return ApplicationsFolder();
        if (rel.startsWith(prefix + u'/'))
            return ApplicationsFolder() + rel.mid(prefix.size());
    }
    return QString();
}

bool CInstallerDlg::HasDesktopFolder()
{
    const QString folder = DesktopFolder();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    return QFileInfo(folder).canonicalFilePath() != QFileInfo(QDir::homePath()).canonicalFilePath();
}

int CInstallerDlg::CreateShortcut(const QString& target, const QString& arguments, const QString& linkName, int location)
{
    QString link;
    switch (location) {
    case kLinkPath:
        link = linkName;
        break;
    case kDesktop:
    case kStartMenu:
    case kStartMenuPrograms: {
        const QString folder = location == kDesktop ? DesktopFolder() : ApplicationsFolder();
        // The desktop folder is the user's to make: it is never created here.
        if (folder.isEmpty() || (location == kDesktop && !HasDesktopFolder()))
            return -1;
        // The applications folder belongs to the menu and may not exist yet for a new user.
        if (location != kDesktop)
            QDir().mkpath(folder);
        if (!QFileInfo(folder).isDir())
            return -1;
        const qsizetype slash = linkName.indexOf(u'/');
        if (location == kStartMenuPrograms && slash > 0)
            QDir().mkdir(folder + u'/' + linkName.left(slash));
        link = folder + u'/' + linkName;
        break;
    }
    default:
        return -1;
    }
    if (!link.toLower().contains(kExtension))
        link += kExtension;

    const QFileInfo targetInfo(target);
    const QString workingFolder = targetInfo.absolutePath();
    // A program starts itself; a document (the help file) opens with the desktop's handler.
    QString exec = targetInfo.isFile() && targetInfo.isExecutable()
                       ? QuoteArgument(target)
                       : QStringLiteral("xdg-open ") + QuoteArgument(target);
    if (!arguments.isEmpty())
        exec += u' ' + arguments;
    QString name = QFileInfo(link).fileName();
    name.chop(kExtension.size());

    QSaveFile file(link);
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\nPath=%3\nTerminal=false\n")
                             .arg(EscapeValue(name), EscapeValue(exec), EscapeValue(workingFolder));
    file.write(text.toUtf8());
    if (!file.commit())
        return -1;
    // Desktops start only launchers that their owner marked executable.
    QFile::setPermissions(link, QFile::permissions(link) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    return 0;
}

void CInstallerDlg::RemoveShortcut(const QString& folder, const QString& name, bool isLink)
{
    const QString base = ProfileFolder(folder);
    if (base.isEmpty())
        return;
    const QString path = base + name;
    if (isLink)
        QFile::remove(path + kExtension);
    else
        QDir().rmdir(path); // only an empty folder goes
}

} // namespace kzsetup
