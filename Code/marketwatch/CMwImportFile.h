#pragma once
// The import file of a market watch: a heading line, then one security a line, fields cut at
// ','. The text after a line's last comma, its line end included, is a field of its own. At
// most 500 records are read; a file is read only up to a size no such file needs.
#include <QByteArray>
#include <QList>
#include <QStringList>
#include <vector>

class CMwImportFile {
public:
    static constexpr int kMaxRecords = 500;
    static constexpr qint64 kMaxBytes = 4 * 1024 * 1024;

    struct Parsed {
        QStringList headings;
        std::vector<QStringList> records;
        std::vector<bool> bad; // per record: an empty line, or all fields but one empty
    };

    // Splits one line (with its "\n"); `bad` tells whether it counts as a bad line.
    static QStringList SplitLine(const QByteArray& line, bool& bad);
    // How many headings are "Mkt", "Instrument" or "Symbol" (a repeated one counts again).
    static int CountImportHeaders(const QStringList& headings);
    static Parsed Parse(const QByteArray& bytes);
};
