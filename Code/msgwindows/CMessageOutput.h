#pragma once
// Where the message windows send their lines: a text file of the user's choice, the clipboard,
// or the printer. Printing belongs to the frame's print view; until the program installs its
// print hook, printing is not available and the windows grey their print commands.
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

class CMessageOutput {
public:
    struct PrintHook {
        // Whether the print view is printing now (a new job is then refused).
        std::function<bool()> isPrinting;
        // Prints the list of lines in the font-table entry given.
        std::function<void(const QStringList& lines, int fontEntry)> print;
    };
    static void SetPrintHook(PrintHook hook);
    // A print hook is installed and the print view is free.
    static bool CanPrint();
    // Hands "Message Header", "End Of Message", "" and the lines to the print hook (font-table
    // entry 7); false when printing is not available or busy.
    static bool PrintLines(const QStringList& lines);

    // The Save As dialog: returns the chosen path, or empty when cancelled. Tests install their
    // own chooser.
    using SaveFileChooser = std::function<QString(QWidget* parent, const QString& defaultPath)>;
    static void SetSaveFileChooser(SaveFileChooser chooser);
    // Offers `fileName` in the user folder of the market and writes the lines to the file
    // chosen, each followed by "\n". A file that cannot be opened is reported
    // ("ERROR ! File Could not be opened for Saving Messages "). True when written.
    static bool ExportLines(QWidget* parent, const QString& fileName, int market, const QStringList& lines);
    // The lines, each followed by "\n", as the clipboard's text.
    static void CopyLines(const QStringList& lines);
};
