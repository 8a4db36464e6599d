/*
 * Reads a market watch import file into its headings and one field list per line, with a bad mark
 * per line. Parse cuts the bytes into lines and hands each one to SplitLine; the first line
 * becomes the headings and is never a record.
 */
#include "marketwatch/CMwImportFile.h"

QStringList CMwImportFile::SplitLine(const QByteArray& line, bool& bad)
{
    bad = false;
    QByteArray body = line;
    // Only a line with no bytes or a lone "\n" is empty; any other line yields at least one field.
    const bool empty = body.isEmpty() || body == "\n";
    if (empty) {
        bad = true;
        return {};
    }
    QStringList fields;
    for (const QByteArray& f : body.split(','))
        fields << QString::fromLatin1(f);
    int filled = 0;
    for (const QString& f : fields)
        if (!f.isEmpty())
            ++filled;
    // The line end stays in the last field, so ",,\n" has one filled field and is bad while
    // "A,,\n" has two. A one-field line is never bad here.
    if (fields.size() > 1 && filled <= 1)
        bad = true;
    return fields;
}

int CMwImportFile::CountImportHeaders(const QStringList& headings)
{
    int n = 0;
    for (const QString& h : headings)
        if (h == QLatin1String("Mkt") || h == QLatin1String("Instrument") || h == QLatin1String("Symbol"))
            ++n;
    return n;
}

CMwImportFile::Parsed CMwImportFile::Parse(const QByteArray& bytes)
{
    Parsed p;
    bool first = true;
    qsizetype start = 0;
    const qsizetype size = std::min<qsizetype>(bytes.size(), kMaxBytes);
    while (start < size && int(p.records.size()) < kMaxRecords) {
        qsizetype end = bytes.indexOf('\n', start);
        // With no '\n' before the cap, the line runs to the last byte read, so a file cut at
        // kMaxBytes ends in a partial line.
        if (end < 0 || end >= size)
            end = size - 1;
        const QByteArray line = bytes.mid(start, end - start + 1);
        start = end + 1;
        bool bad = false;
        const QStringList fields = SplitLine(line, bad);
        if (first) {
            p.headings = fields;
            first = false;
            continue;
        }
        p.records.push_back(fields);
        p.bad.push_back(bad);
    }
    return p;
}
