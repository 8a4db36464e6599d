#pragma once
// The file side of a limits upload: the lines read from the user's file, the line in work and
// its fields, the counts, the results written into each processed line, and the file written
// back at the end. The pages drive it one line at a time and pace the lines themselves.
//
// The results replace the user's file as a whole: they are written to a new file beside it,
// which then takes the file's name, so a failed write leaves the original as it was.
#include <QString>

#include <string>
#include <vector>

class CLimitsUpload
{
public:
    // Status numbers of the upload texts.
    enum Status {
        kLoadFailed = 1, kTimerFailed = 3, kFinished = 4, kStopped = 5, kRequestSent = 6, kWaiting = 7,
        kLinesProcessed = 8, kLoading = 9, kWriting = 10, kPleaseWait = 11, kWriteFailed = 13, kNotAllowed = 14,
        kNoFileName = 15, kWrongExtension = 16
    };

    // What the next step of an upload meets.
    enum class Step { Finished, Empty, Line };

    static QString StatusText(int status);

    // Reads the file and checks its extension (".txt" or ".csv", any case); 0 and the status of
    // the failure (kLoadFailed, kWrongExtension), else starts the upload. 0 while one runs.
    int Load(const QString& path, int* failure);
    bool Running() const { return m_bRunning; }

    // Takes the line in work: Finished past the last line, Empty for a line without fields (it
    // is left as it was and not counted; call Advance), else the line counted as processed with
    // its fields in Fields().
    Step Take();
    const std::vector<std::string>& Fields() const { return m_fields; }
    void Advance() { ++m_nCurrent; }
    void CountFailed() { ++m_nFailed; }

    // Writes "Success" (0) or the code into field `resultIndex` of the line in work.
    void RecordResult(int resultIndex, int code);

    // Ends the upload: writes the lines back when there were any; the status becomes
    // kWriteFailed when that failed. Returns the final status text. Nothing when not running.
    QString Finish(int status);

    int Current() const { return m_nCurrent; }
    int LineCount() const { return static_cast<int>(m_lines.size()); }
    int Processed() const { return m_nProcessed; }
    int Failed() const { return m_nFailed; }
    const QString& FileName() const { return m_strFile; }
    const std::vector<std::string>& Lines() const { return m_lines; }

    // "3 of 10 lines processed. Request sent to host. Waiting for response."
    QString SentText() const;
    // "3 of 10 lines processed."
    QString RecordedText() const;

    // Writes `lines` to a new file beside `path` and renames it over `path`; false (and the
    // file untouched) when any step fails.
    static bool ReplaceFile(const QString& path, const std::vector<std::string>& lines);

private:
    void Reset();

    QString m_strFile;
    std::vector<std::string> m_lines;
    std::vector<std::string> m_fields;
    std::string m_lineEnd; // the end of the line in work as read
    int m_nCurrent = 0;
    int m_nProcessed = 0;
    int m_nFailed = 0;
    bool m_bRunning = false;
};
