#pragma once
// Where the message windows send their lines: a text file of the user's choice, the clipboard,
// or the printer. Printing belongs to the frame's print view; without a printing service, or
// while it prints, printing is not available and the windows grey their print commands.
#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>

class QTableWidget;
class QWidget;

class CMessageOutput {
public:
    // A printer is there and the print view is free.
    static bool CanPrint();
    // Hands "Message Header", "End Of Message", "" and the lines to the print view; false when
    // printing is not available, busy, or did not print.
    static bool PrintLines(const QStringList& lines);

    // Offers `fileName` in the user folder of the market and writes the lines to the file
    // chosen, each followed by "\n". A file that cannot be opened is reported
    // ("ERROR ! File Could not be opened for Saving Messages "). True when written.
    static bool ExportLines(QWidget* parent, const QString& fileName, int market, const QStringList& lines);
    // The lines, each followed by "\n", as the clipboard's text.
    static void CopyLines(const QStringList& lines);

    // The text of a message line as the windows show it. A line that holds what no host text
    // carries (one stored before such lines were refused on arrival) is not shown: nothing is
    // returned, and the refusal is counted and logged as a line of `where`. A TAB separates
    // the pieces of a line.
    static std::optional<QString> ShownLine(const char* line, std::size_t width, const char* where);

    // The message windows' list: one column of lines, no headers, not editable, whole rows
    // selected in one run, no context menu.
    static QTableWidget* NewLineGrid(QWidget* parent, int rows, const QString& name);
};
