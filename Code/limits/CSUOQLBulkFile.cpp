#include "limits/CSUOQLBulkFile.h"

#include <QSaveFile>

#include <cstdio>

std::string CSUOQLBulkFile::FormatBulkLine(const std::string& line)
{
    static const int widths[5] = {5, 1, 10, 9, 9};
    // Commas after the first character: more than five means too many fields.
    int commas = 0;
    for (std::size_t i = 1; i < line.size(); ++i)
        if (line[i] == ',')
            ++commas;
    const bool tooMany = commas > 5;

    std::string out;
    std::string fieldText;
    int field = 0; // 0..4, the field being read
    int ended = 0; // fields that ended with a comma
    auto closeField = [&] {
        fieldText.resize(static_cast<std::size_t>(widths[field]), ' ');
        out += fieldText;
        out += ',';
        fieldText.clear();
        ++field;
        ++ended;
    };
    bool done = false;
    for (char c : line) {
        if (c == ',') {
            closeField();
            if (field == 5) {
                // After the fifth field: the rest of the line (an old result) is dropped.
                if (tooMany) {
                    out.resize(kRecordText, ' ');
                    out.replace(kResultAt, 3, "548");
                } else {
                    out += ',';
                    out.resize(kRecordText, ' ');
                }
                done = true;
                break;
            }
            continue;
        }
        if (c == ' ' || static_cast<int>(fieldText.size()) >= widths[field])
            continue;
        fieldText += c;
    }
    if (done)
        return out;
    if (ended == 4) {
        // Five fields, the last one open: it closes the record and the result stays blank.
        fieldText.resize(static_cast<std::size_t>(widths[4]), ' ');
        out += fieldText;
        out += ',';
        out.resize(kRecordText, ' ');
        return out;
    }
    // Too few fields: the open field and the missing ones as blanks, and "548".
    while (field < 5) {
        fieldText.resize(static_cast<std::size_t>(widths[field]), ' ');
        out += fieldText;
        out += ',';
        fieldText.clear();
        ++field;
    }
    out.resize(kRecordText, ' ');
    out.replace(kResultAt, 3, "548");
    return out;
}

bool CSUOQLBulkFile::Prepare(const QString& path)
{
    Close();
    m_nRecordCount = 0;
    m_nCurrent = 0;
    m_nProcessed = 0;
    if (path.isEmpty() || path.size() > 249)
        return false;
    QFile input(path);
    if (!input.open(QIODevice::ReadOnly))
        return false;
    // The converted records are written whole beside the user's file and then take its name:
    // until that rename the user's file stays as it was.
    QSaveFile converted(path);
    if (!converted.open(QIODevice::WriteOnly))
        return false;
    int count = 0;
    while (!input.atEnd()) {
        QByteArray line = input.readLine();
        while (!line.isEmpty() && (line.endsWith('\n') || line.endsWith('\r')))
            line.chop(1);
        if (line.isEmpty())
            continue;
        const std::string record = FormatBulkLine(line.toStdString()) + "\r\n";
        if (converted.write(record.data(), static_cast<qint64>(record.size())) != static_cast<qint64>(record.size())) {
            converted.cancelWriting();
            break;
        }
        ++count;
    }
    input.close();
    if (!converted.commit())
        return false;
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadWrite))
        return false;
    m_nRecordCount = count;
    return true;
}

void CSUOQLBulkFile::Close()
{
    if (m_file.isOpen())
        m_file.close();
}

bool CSUOQLBulkFile::Next(std::string& record)
{
    if (!m_file.isOpen() || m_nCurrent >= m_nRecordCount)
        return false;
    if (!m_file.seek(qint64(m_nCurrent) * kRecordSize))
        return false;
    const QByteArray bytes = m_file.read(kRecordText);
    if (bytes.size() != kRecordText)
        return false;
    record = bytes.toStdString();
    ++m_nCurrent;
    return true;
}

bool CSUOQLBulkFile::WriteResult(int code, bool answered)
{
    if (!m_file.isOpen() || m_nCurrent <= 0)
        return false;
    char text[16];
    if (code == 0)
        std::snprintf(text, sizeof text, "%-9s", "Success");
    else
        std::snprintf(text, sizeof text, "%-9d", code);
    const qint64 at = qint64(m_nCurrent - 1) * kRecordSize + kResultAt;
    if (!m_file.seek(at) || m_file.write(text, kResultWidth) != kResultWidth || !m_file.flush())
        return false;
    if (answered)
        ++m_nProcessed;
    return true;
}
