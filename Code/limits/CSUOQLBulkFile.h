#pragma once
// The file of a SUOQL bulk upload. The user's comma-separated lines are converted to fixed
// records of 48 characters and a CR LF (50 bytes, record n at n x 50): user id, action, symbol,
// buy and sell set limits and a result field, which the upload fills record by record. The
// converted file is written whole beside the user's file and then takes its name, so the user's
// file is replaced only by a complete conversion; the results then go into their records in place.
#include <QFile>
#include <QString>

#include <string>

class CSUOQLBulkFile
{
public:
    static constexpr int kRecordSize = 50;
    static constexpr int kRecordText = 48;
    static constexpr int kResultAt = 39, kResultWidth = 9;
    static constexpr int kWrongFieldCount = 548;

    ~CSUOQLBulkFile() { Close(); }

    // One line of the user's file as a 48-character record (no line end).
    static std::string FormatBulkLine(const std::string& line);

    // Converts `path` (its non-empty lines) beside it and renames the result over it, then opens
    // it for the upload. False, with the user's file as it was, when any step fails or the path
    // is longer than 249 characters.
    bool Prepare(const QString& path);
    void Close();
    bool IsOpen() const { return m_file.isOpen(); }
    int RecordCount() const { return m_nRecordCount; }
    int Current() const { return m_nCurrent; }      // the number of the record in work + 1
    int Processed() const { return m_nProcessed; }

    // Reads the next record into `record` (48 characters); false at the end or when closed.
    bool Next(std::string& record);
    // Writes the nine result characters of the record in work (`code` 0: "Success"); a host's
    // answer counts the record as processed.
    bool WriteResult(int code, bool answered = true);

private:
    QFile m_file;
    int m_nRecordCount = 0;
    int m_nCurrent = 0;
    int m_nProcessed = 0;
};
