/*
 * Holds one process-wide set of market watch hooks and the fallbacks used when a hook is empty. A
 * set hook answers alone; otherwise the file choices open a Qt save or open dialog suggesting
 * MWDataExport.csv, and the clipboard hook falls back to the application clipboard.
 */
#include "marketwatch/MarketWatchHooks.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMimeData>

// A function-local static is built on first call and then shared, so hooks wired at start-up reach
// every later caller.
MarketWatchHooks& MarketWatchHooks::Get()
{
    static MarketWatchHooks hooks;
    return hooks;
}

QString MarketWatchHooks::ChooseExportFile(QWidget* parent) const
{
    if (chooseExportFile)
        return chooseExportFile(parent);
    QFileDialog dialog(nullptr, QString(), QStringLiteral("MWDataExport.csv"),
                       QStringLiteral("Comma Separated Value Files (*.csv)"));
    Q_UNUSED(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.setFileMode(QFileDialog::AnyFile);
    // A cancelled dialog, or one accepted with no file, yields an empty string, which callers take
    // as a cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

QString MarketWatchHooks::ChooseImportFile(QWidget* parent) const
{
    if (chooseImportFile)
        return chooseImportFile(parent);
    Q_UNUSED(parent);
    QFileDialog dialog(nullptr, QString(), QStringLiteral("MWDataExport.csv"),
                       QStringLiteral("Comma Separated Value Files (*.csv)"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

void MarketWatchHooks::ToClipboard(QMimeData* data) const
{
    // Null data reaches neither the hook nor the clipboard.
    if (!data)
        return;
    if (toClipboard) {
        toClipboard(data);
        return;
    }
    QGuiApplication::clipboard()->setMimeData(data);
}
