/*
 * Sends the message windows' lines to a text file the user picks, to the clipboard or to the
 * printing service, turns stored line bytes into shown text, and builds the one-column grid the
 * windows draw lines in. Each output takes a QStringList the window has already put together, so
 * the file, clipboard and printer all get the same lines in the same order.
 */
#include "msgwindows/CMessageOutput.h"

#include "core/HostTextRefusals.h"
#include "core/UtilText.h"
#include "platform/KzMessageBox.h"
#include "session/CAppSession.h"
#include "settings/UtilFolders.h"
#include "shell/WindowServices.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>

std::optional<QString> CMessageOutput::ShownLine(const char* line, std::size_t width, const char* where)
{
    // A null line gives an empty string, not nullopt, so the caller shows a blank row instead of
    // skipping it.
    if (!line)
        return QString();
    // strnlen stops at the first NUL or at width, whichever comes first, so a buffer filled to
    // width without a terminator is not read past it; for width 10 over "ABC\0…", n is 3.
    const std::size_t n = strnlen(line, width);
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        // TAB is allowed because it separates a line's pieces. Any other byte that fails the
        // host-text check refuses the whole line, not just that byte.
        if (c != '\t' && !UtilText::IsHostTextCharacter(c)) {
            hosttext::Refuse(std::string(where) + " line", line, n);
            return std::nullopt;
        }
    }
    hosttext::TellDue();
    // Latin-1 maps each byte to one character, so the text has exactly n characters.
    return QString::fromLatin1(line, qsizetype(n));
}

bool CMessageOutput::CanPrint()
{
    kz::Printing* printing = kz::Service<kz::Printing>();
    return printing && printing->Available();
}

bool CMessageOutput::PrintLines(const QStringList& lines)
{
    if (!CanPrint())
        return false;
    // The body follows two fixed header lines and an empty line, so printing 5 lines hands 8 to
    // the print view.
    QStringList all = {QStringLiteral("Message Header"), QStringLiteral("End Of Message"), QString()};
    all += lines;
    return kz::Service<kz::Printing>()->PrintLines(all, true);
}

bool CMessageOutput::ExportLines(QWidget* parent, const QString& fileName, int market, const QStringList& lines)
{
    UtilFolders folders;
    folders.SetSettingsFields(&gApp);
    QString folder;
    folders.GetPath(folder, market, 3);
    // With no user folder for the market, the bare file name is offered.
    const QString offered = folder.isEmpty() ? fileName : QDir(folder).filePath(fileName);
    const QString path = kz::ChooseSaveFile(parent, QString(), offered, QStringLiteral(" Text Files Files (*.txt)"));
    if (path.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        kz::MessageBox(QStringLiteral("ERROR ! File Could not be opened for Saving Messages "));
        return false;
    }
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toLatin1() + '\n';
    // True only when every byte was written. A short write returns false and shows no message box;
    // QFile closes the file when it goes out of scope.
    return file.write(bytes) == bytes.size();
}

void CMessageOutput::CopyLines(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + QLatin1Char('\n');
    // The clipboard is only used when QApplication returns one.
    if (QClipboard* clipboard = QApplication::clipboard())
        clipboard->setText(text);
}

QTableWidget* CMessageOutput::NewLineGrid(QWidget* parent, int rows, const QString& name)
{
    auto* grid = new QTableWidget(rows, 1, parent);
    grid->setObjectName(name);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    // The only column is the last one, so stretching it makes the lines span the whole width.
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // A contiguous selection is always one run of rows, so the windows can treat it as a
    // top-to-bottom range.
    grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    grid->setContextMenuPolicy(Qt::NoContextMenu);
    return grid;
}
