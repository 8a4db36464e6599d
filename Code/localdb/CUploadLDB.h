#pragma once
// The master-file upload of one run: reads, checks and splits the three exchange master files
// ("participant_zor.txt", "security_zor.txt", "security.txt") found at the root folder of the
// log drive, hands every record to the database's update operations and writes what it does
// into the upload log "KZORldbUpdate.out" beside them. Created for one run and destroyed at its
// end; it shows no window of its own (message boxes go through the database's message hook).
#include "localdb/CKovaPlusDB.h"
#include "localdb/ldb_master_entry.h"
#include "localdb/ldb_records_master.h"

#include <cstdio>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

class LdbWriteGroup;

class CUploadLDB
{
public:
    static constexpr const char* kParticipantFile = "participant_zor.txt";
    static constexpr const char* kZoraSecurityFile = "security_zor.txt";
    static constexpr const char* kCMSecurityFile = "security.txt";
    static constexpr const char* kLogFile = "KZORldbUpdate.out";
    // The run's log while it is written; it becomes kLogFile when the run ends.
    static constexpr const char* kNewLogSuffix = ".new";

    // driveRoot: the folder the profile's log drive letter maps to (empty: no drive, so no
    // file is found and no log is written). db: the database object (default the process's).
    // Starts a new log; when it cannot, says so and the run goes on without a log. The last
    // run's log stays until this run's log is complete (at destruction) and replaces it.
    explicit CUploadLDB(const std::string& driveRoot, CKovaPlusDB* db = nullptr);
    virtual ~CUploadLDB();
    CUploadLDB(const CUploadLDB&) = delete;
    CUploadLDB& operator=(const CUploadLDB&) = delete;

    // 1 when every record of the file was handled, 0 when that file's upload stopped.
    int UploadParticipant();
    int UploadZORASecurity();
    int UploadCMSecurity();

    // Split one record line into the caller's entry (emptied first); 0 when the line holds no
    // '|' at all (it is then skipped), else 1.
    static int ParseParticipantLine(std::string line, ParticipantEntry& entry);
    static int ParseZORASecurityLine(std::string line, ZoraSecurityEntry& entry);
    static int ParseCMSecurityLine(std::string line, CMSecurityEntry& entry);

    // The full path of a file at the root of the drive folder; empty on no drive.
    static std::string DrivePath(const std::string& driveRoot, const std::string& fileName);

    // Called every few hundred records so that a window can keep its progress moving.
    void SetProgressHook(std::function<void()> hook) { m_progress = std::move(hook); }

    bool LogOpen() const { return m_LogFile != nullptr; }
    const std::string& LogPath() const { return m_strLogPath; }
    const std::string& FilePath() const { return m_strFilePath; }

private:
    class Log;

    // What every kind of master file goes through: opening it at the drive's root (the path is
    // kept for the messages), the header word, the log's banners and reading record lines.
    bool OpenMasterFile(const char* fileName, std::ifstream& in);
    bool HeaderIs(const std::string& line, const std::string& word);
    void WriteStartBanner(const std::string& text);
    void WriteEndBanner(const std::string& text);
    bool NextRecord(std::ifstream& in, std::string& line, int& count);

    // One participant record into the database; false (said in the log and a box) stops the upload.
    bool StoreParticipant(const ParticipantEntry& entry, CLogFile& log);

    // The steps both security files share; each false is said in the log and a box and stops
    // the upload. notOpened: the log's words before the path when the file cannot be opened.
    bool OpenSecurityFile(std::ifstream& in, const char* which, const std::string& word, const std::string& notOpened);
    bool StoreSecurity(const SecurityMasterEntry& entry,
                       const std::function<int16_t(int32_t token, int16_t lookup)>& update);

    // The records of one file are committed in groups (see LdbWriteGroup): a run that dies
    // loses at most the group it was writing, and the next run adds those records again (every
    // record is looked up before it is added). Null without a database.
    std::unique_ptr<LdbWriteGroup> WriteGroup();
    // A message box of the run, shown once what the run has stored is committed.
    void Box(const std::string& text, const std::string& caption);
    void Write(const std::string& text);
    static std::string Today();

    std::FILE* m_LogFile = nullptr;
    std::string m_strFilePath;
    std::string m_strLogPath;
    std::string m_strNewLogPath;
    bool m_bLogWriteFailed = false;
    char m_szHeader[8] = {};
    std::string m_strRoot;
    CKovaPlusDB* m_pDB = nullptr;
    std::function<void()> m_progress;
};
