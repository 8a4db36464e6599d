/*
 * Runs a limits upload over a text file: Load reads every line and starts the run, then the caller
 * repeats Take, sends the fields, RecordResult and Advance for each line. Finish writes the
 * changed lines back over the file and returns a summary. All of this state lives in one object,
 * and only one run can be open at a time.
 */
#include "limits/CLimitsUpload.h"

#include "core/UtilUpload.h"

#include <QSaveFile>

// UtilUpload fills a std::string for the status number, and that text is returned as a QString.
QString CLimitsUpload::StatusText(int status)
{
    std::string text;
    UtilUpload::GetUploadStatusText(text, status);
    return QString::fromStdString(text);
}

// Clears the file, lines, fields and position but leaves the processed and failed counts alone, so
// only Load sets those back to zero.
void CLimitsUpload::Reset()
{
    m_strFile.clear();
    m_lines.clear();
    m_fields.clear();
    m_lineEnd.clear();
    m_nCurrent = 0;
    m_bRunning = false;
}

// The read is tried before the extension check, so an unreadable file reports kLoadFailed even
// when its extension is wrong. A call made while a run is open returns 0 and leaves `failure`
// unset.
int CLimitsUpload::Load(const QString& path, int* failure)
{
    if (m_bRunning)
        return 0;
    Reset();
    const std::string name = path.toStdString();
    std::vector<std::string> lines;
    if (!UtilUpload::ReadFileLines(name, lines)) {
        *failure = kLoadFailed;
        return 0;
    }
    if (!UtilUpload::HasFileExtension(name, {".txt", ".csv"})) {
        *failure = kWrongExtension;
        return 0;
    }
    // A file ending in a line feed reads as one more, empty line: it is no line of the file.
    if (!lines.empty() && lines.back().empty())
        lines.pop_back();
    m_lines = std::move(lines);
    m_strFile = path;
    m_nProcessed = 0;
    m_nFailed = 0;
    m_bRunning = true;
    return 1;
}

// The line is copied, so stripping its end does not change m_lines. m_lineEnd keeps "\n", "\r\n"
// or nothing, so that RecordResult can rebuild the line with the same ending.
CLimitsUpload::Step CLimitsUpload::Take()
{
    if (!m_bRunning || m_nCurrent < 0 || m_nCurrent >= LineCount())
        return Step::Finished;
    std::string line = m_lines[static_cast<std::size_t>(m_nCurrent)];
    m_lineEnd.clear();
    if (!line.empty() && line.back() == '\n') {
        line.pop_back();
        m_lineEnd = "\n";
        // A file written with CR LF line ends keeps them as they were.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
            m_lineEnd = "\r\n";
        }
    }
    // Any line feed still inside the line is dropped before the fields are split.
    std::string noFeeds;
    for (char c : line)
        if (c != '\n')
            noFeeds += c;
    UtilUpload::SplitCommaFields(noFeeds, m_fields);
    if (m_fields.empty())
        return Step::Empty;
    ++m_nProcessed;
    return Step::Line;
}

// Example: the fields {"A","B"}, resultIndex 3 and code 0 give "A,B,,Success" plus the saved line
// end. The fields are padded with empty fields up to the index, and any nonzero code is written as
// its decimal number.
void CLimitsUpload::RecordResult(int resultIndex, int code)
{
    if (!m_bRunning || m_nCurrent < 0 || m_nCurrent >= LineCount() || resultIndex < 0)
        return;
    if (m_fields.size() <= static_cast<std::size_t>(resultIndex))
        m_fields.resize(static_cast<std::size_t>(resultIndex) + 1);
    m_fields[static_cast<std::size_t>(resultIndex)] = code == 0 ? "Success" : std::to_string(code);
    std::string joined;
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        if (i)
            joined += ',';
        joined += m_fields[i];
    }
    m_lines[static_cast<std::size_t>(m_nCurrent)] = joined + m_lineEnd;
}

bool CLimitsUpload::ReplaceFile(const QString& path, const std::vector<std::string>& lines)
{
    // QSaveFile writes to a temporary file and only replaces `path` on commit. After
    // cancelWriting, commit returns false and the original file stays as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (const std::string& line : lines)
        if (file.write(line.data(), static_cast<qint64>(line.size())) != static_cast<qint64>(line.size())) {
            file.cancelWriting();
            break;
        }
    return file.commit();
}

// Example: 10 processed and 2 failed gives "<status> (10 Records Processed: 8 Successful: 2
// Failed)". A write that fails turns the status into kWriteFailed before the text is built.
QString CLimitsUpload::Finish(int status)
{
    if (!m_bRunning)
        return {};
    if (!m_lines.empty() && !ReplaceFile(m_strFile, m_lines))
        status = kWriteFailed;
    const int processed = m_nProcessed;
    const int failed = m_nFailed;
    Reset();
    return QString::asprintf("%s (%d Records Processed: %d Successful: %d Failed)",
                             StatusText(status).toLatin1().constData(), processed, processed - failed, failed);
}

QString CLimitsUpload::SentText() const
{
    // m_nCurrent is zero-based, so the first line shows as "1 of N".
    return QString::asprintf("%d of %d %s %s %s", m_nCurrent + 1, LineCount(),
                             StatusText(kLinesProcessed).toLatin1().constData(),
                             StatusText(kRequestSent).toLatin1().constData(), StatusText(kWaiting).toLatin1().constData());
}

QString CLimitsUpload::RecordedText() const
{
    return QString::asprintf("%d of %d %s", m_nCurrent + 1, LineCount(), StatusText(kLinesProcessed).toLatin1().constData());
}
