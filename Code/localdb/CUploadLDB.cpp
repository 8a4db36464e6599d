/*
 * Uploads three pipe-separated exchange master files into the database and records each run in a
 * log file. Each Upload method opens its file at the drive root and checks the header word on the
 * first line. It then writes a start banner and reads record lines through NextRecord, splitting
 * each into an entry with a Parse method. StoreParticipant or StoreSecurity looks the key up and
 * passes the lookup result on to the database's update operation. Any failure writes the log,
 * shows a box through Box (which commits first) and ends that upload with 0 and no end banner. The
 * log is written to a .new file and replaces the previous log only in the destructor.
 */
#include "localdb/CUploadLDB.h"
#include "core/UtilTime.h"

#include "localdb/LdbHooks.h"
#include "localdb/LdbWriteGroup.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>

#include <unistd.h>

namespace
{
// Banner rule of 61 asterisks, written before and after each banner text.
const std::string kStars(61, '*');
// NextRecord calls the progress hook on the 250th, 500th, ... record line it counts.
constexpr int kProgressEvery = 250;
// Market number placed in the first four bytes of every participant key.
constexpr int kParticipantMarket = 1;

// Field widths by the file's field number (from 0). 0: a field the record does not take.
constexpr int kZoraWidths[49] = {
    10, 10, 2, 1, 20, 1, 17, 1, 1, 1, 1, 1, 1, 1, 1, // 0..14
    9, 9, 25, 4, 10, 10, 10, 5, 10, 10, 10, 10, 10, 10, 10, // 15..29
    1, 1, 1, 5, 10, 10, 1, 1, 1, 1, 1, 1, 24, 10, 1, 9, 12, 1, 1}; // 30..48
// The ZORA layout with fields 15..18 and 46..48 inserted, which shifts every later field (the ISIN
// moves from 46 to 53); the widths of fields 0 and 6 differ as well.
constexpr int kCMWidths[54] = {
    6, 10, 2, 1, 20, 1, 19, 1, 1, 1, 1, 1, 1, 1, 1, // 0..14
    0, 0, 0, 0, // 15..18 not taken
    9, 9, 25, 4, 10, 10, 10, 5, 10, 10, 10, 10, 10, 10, 10, // 19..33
    1, 1, 1, 5, 10, 10, 1, 1, 1, 1, 1, 1, // 34..45
    0, 0, 0, // 46..48 not taken
    24, 10, 1, 9, 12}; // 49..53

// When this field's text is longer than its width, it is replaced by "--" padded with spaces to
// the width.
constexpr int kPriceRangeField = 6;
// ISIN field of each layout; SplitSecurity trims its trailing spaces, as it does for fields 1 and
// 2.
constexpr int kZoraIsinField = 46;
constexpr int kCMIsinField = 53;
// Delete flag field of the capital-market line; SplitSecurity stores field k at index k + 1, so
// the flag is read at 52.
constexpr int kCMDeleteField = 51;

// Removes trailing spaces only; tabs and other whitespace stay.
void TrimRightInPlace(std::string& s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
}

// The field text at [start, bar) cut to its width; a one-character field takes the character
// at the field's place even when the field is empty (it is then the separator itself).
std::string FieldText(const std::string& line, size_t start, size_t bar, int width)
{
    if (width <= 0)
        return std::string();
    if (width == 1)
        return std::string(1, line[start]);
    // Longer fields are cut: a 30-character name in a width-25 field keeps its first 25
    // characters.
    return line.substr(start, std::min<size_t>(bar - start, static_cast<size_t>(width)));
}

// Splits the fields 0..lastField of a security line into entry.field[k + 1].
void SplitSecurity(const std::string& line, SecurityMasterEntry& entry, const int* widths, int lastField,
                   int isinField)
{
    size_t start = 0;
    // Fields are only the text before a '|'. A line with fewer separators stops early, and later
    // fields keep what the caller left in them (the Parse methods clear them first).
    for (int k = 0; k <= lastField; ++k)
    {
        const size_t bar = line.find('|', start);
        if (bar == std::string::npos)
            break;
        std::string text = FieldText(line, start, bar, widths[k]);
        // Example: a 20-character price range in the 17-wide ZORA field becomes "--" followed by
        // 15 spaces, so the stored text still has the field's width.
        if (k == kPriceRangeField && bar - start > static_cast<size_t>(widths[k]))
            text = "--" + std::string(static_cast<size_t>(widths[k]) - 2, ' ');
        if (k == 1 || k == 2 || k == isinField)
            TrimRightInPlace(text);
        entry.field[k + 1] = std::move(text);
        start = bar + 1;
    }
}

void Clear(SecurityMasterEntry& entry)
{
    for (auto& f : entry.field)
        f.clear();
}

void StripLineEnd(std::string& line)
{
    // Also removes the '\r' of CRLF lines, since the files are opened in binary mode and getline
    // keeps it.
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
}

char FlagChar(const std::string& s)
{
    // An empty flag counts as a space, which KeepOrDelete accepts.
    return s.empty() ? ' ' : s[0];
}

bool KeepOrDelete(char c)
{
    // Only 'Y', 'N' and a space pass; any other character stops the whole upload.
    return c == 'Y' || c == 'N' || c == ' ';
}
} // namespace

// The update operations write their per-record lines through this view of the open log.
class CUploadLDB::Log : public CLogFile
{
public:
    explicit Log(CUploadLDB& owner) : m_owner(owner) {}
    // Each line the update operations log goes through the owner's Write, so it lands in the same
    // .new file, and a short write there also marks the log as failed.
    void WriteString(const std::string& text) override { m_owner.Write(text); }

private:
    CUploadLDB& m_owner;
};

// Joins with exactly one '/': "/mnt/d" and "/mnt/d/" both give "/mnt/d/x.txt". An empty root gives
// an empty path, which OpenMasterFile treats as no file and the constructor as no log.
std::string CUploadLDB::DrivePath(const std::string& driveRoot, const std::string& fileName)
{
    if (driveRoot.empty())
        return std::string();
    if (driveRoot.back() == '/')
        return driveRoot + fileName;
    return driveRoot + "/" + fileName;
}

CUploadLDB::CUploadLDB(const std::string& driveRoot, CKovaPlusDB* db)
    : m_strRoot(driveRoot), m_pDB(db ? db : GetKovaPlusDB())
{
    m_strLogPath = DrivePath(driveRoot, kLogFile);
    // The run writes a new file beside the last run's log, which it replaces only once whole:
    // a run that dies half-way leaves the previous log as it was.
    if (!m_strLogPath.empty())
    {
        m_strNewLogPath = m_strLogPath + kNewLogSuffix;
        // Mode "w" empties any .new file left by an earlier run that died.
        m_LogFile = std::fopen(m_strNewLogPath.c_str(), "w");
    }
    // With no drive the path is empty and the box names no file; the run still goes on and Write
    // does nothing.
    if (!m_LogFile)
        LdbMessageBox("Could not open Out File " + m_strLogPath, "KovaZORA");
}

CUploadLDB::~CUploadLDB()
{
    if (!m_LogFile)
        return;
    // The new log counts as whole only when every Write succeeded and both flush and fsync
    // succeeded; fclose must succeed too, and it is always called so the handle is released.
    bool whole = !m_bLogWriteFailed && std::fflush(m_LogFile) == 0 && ::fsync(::fileno(m_LogFile)) == 0;
    whole = std::fclose(m_LogFile) == 0 && whole;
    // On any failure, including a failed rename, the new file is removed and the previous log
    // stays as it was.
    if (!whole || std::rename(m_strNewLogPath.c_str(), m_strLogPath.c_str()) != 0)
        std::remove(m_strNewLogPath.c_str());
}

std::unique_ptr<LdbWriteGroup> CUploadLDB::WriteGroup()
{
    if (!m_pDB)
        return nullptr;
    // One group over database index -1, the same index Box commits before it shows a message.
    return std::make_unique<LdbWriteGroup>(*m_pDB, std::initializer_list<int16_t>{-1});
}

void CUploadLDB::Box(const std::string& text, const std::string& caption)
{
    // Nothing the run has stored waits for the box: the storage is free while it shows.
    if (m_pDB)
        m_pDB->CommitWriteGroup(-1);
    LdbMessageBox(text, caption);
}

void CUploadLDB::Write(const std::string& text)
{
    // A short write is remembered so that the destructor discards this log instead of replacing
    // the previous one.
    if (m_LogFile && std::fwrite(text.data(), 1, text.size(), m_LogFile) != text.size())
        m_bLogWriteFailed = true;
}

std::string CUploadLDB::Today()
{
    // Month/day/two-digit year of the exchange's current time, appended to banners and abort
    // lines.
    return UtilTime::ExchangeNowText("%m/%d/%y");
}

int CUploadLDB::ParseParticipantLine(std::string line, ParticipantEntry& entry)
{
    // Reset first so that fields a short line does not reach come back empty instead of holding
    // the previous record's values.
    entry = ParticipantEntry{};
    if (line.find('|') == std::string::npos)
        return 0;
    constexpr int widths[4] = {12, 25, 1, 1};
    std::string* fields[4] = {&entry.participant_id, &entry.participant_name, &entry.status, &entry.delete_flag};
    size_t start = 0;
    for (int k = 0; k < 4; ++k)
    {
        const size_t bar = line.find('|', start);
        // Fewer than four separators still yields a record: the fields read so far are kept and
        // the rest stay empty.
        if (bar == std::string::npos)
            return 1;
        *fields[k] = FieldText(line, start, bar, widths[k]);
        start = bar + 1;
    }
    // Up to 10 characters after the fourth separator, whatever they are; an empty remainder gives
    // an empty time.
    entry.last_update_time = line.substr(start, 10);
    // The key and the stored record take the id without its trailing padding, so a padded id in
    // the file finds the participant it names instead of colliding with it as a new one.
    TrimRightInPlace(entry.participant_id);
    return 1;
}

int CUploadLDB::ParseZORASecurityLine(std::string line, ZoraSecurityEntry& entry)
{
    Clear(entry);
    if (line.find('|') == std::string::npos)
        return 0;
    // Fields 0..47 of the line go to field[1..48].
    SplitSecurity(line, entry, kZoraWidths, 47, kZoraIsinField);
    // The repay flag is the first character after the 48th separator, when there is one.
    size_t bars = 0;
    size_t pos = 0;
    // pos stops just past the 48th '|', so the flag is the character right after it; a line that
    // ends at that separator leaves field 49 empty.
    for (; pos < line.size() && bars < 48; ++pos)
        if (line[pos] == '|')
            ++bars;
    if (bars == 48 && pos < line.size())
        entry.field[49] = std::string(1, line[pos]);
    return 1;
}

int CUploadLDB::ParseCMSecurityLine(std::string line, CMSecurityEntry& entry)
{
    Clear(entry);
    if (line.find('|') == std::string::npos)
        return 0;
    // All 54 fields, 0..53, go to field[1..54]; the fields of width 0 stay empty.
    SplitSecurity(line, entry, kCMWidths, 53, kCMIsinField);
    return 1;
}

bool CUploadLDB::OpenMasterFile(const char* fileName, std::ifstream& in)
{
    // The path is kept even when opening fails, so the messages can name it.
    m_strFilePath = DrivePath(m_strRoot, fileName);
    if (!m_strFilePath.empty())
        in.open(m_strFilePath, std::ios::in | std::ios::binary);
    return in.is_open();
}

bool CUploadLDB::HeaderIs(const std::string& line, const std::string& word)
{
    // Cleared on each call so that a word shorter than the previous call's leaves no stale bytes.
    std::memset(m_szHeader, 0, sizeof m_szHeader);
    // At most the word's length is copied, so this is a prefix match: a first line "KOVAZORA..."
    // passes for "KOVAZOR", while a first line shorter than the word fails.
    std::memcpy(m_szHeader, line.data(), std::min(line.size(), word.size()));
    return word == m_szHeader;
}

void CUploadLDB::WriteStartBanner(const std::string& text)
{
    Write("\n" + kStars);
    Write(text + Today());
    Write("\n" + kStars);
}

void CUploadLDB::WriteEndBanner(const std::string& text)
{
    Write("\n" + kStars);
    Write(text + Today() + "\n");
    Write(kStars);
    // Flushed so that the completed section reaches the file even if the run dies later.
    if (m_LogFile)
        std::fflush(m_LogFile);
}

bool CUploadLDB::NextRecord(std::ifstream& in, std::string& line, int& count)
{
    if (!std::getline(in, line))
        return false;
    // The count advances only while a hook is set; it is the caller's running count across the
    // file.
    if (m_progress && ++count % kProgressEvery == 0)
        m_progress();
    StripLineEnd(line);
    return true;
}

int CUploadLDB::UploadParticipant()
{
    std::ifstream in;
    if (!OpenMasterFile(kParticipantFile, in))
    {
        Write("\nCould not open file " + m_strFilePath);
        Write("\nProgram Aborted " + Today());
        Box("Unable to open file " + m_strFilePath, "KovaZORA");
        return 0;
    }
    std::string line;
    // The first line is the header; an empty file stops here.
    if (!std::getline(in, line))
    {
        Write("\n Invalid or corrupt file " + m_strFilePath);
        Box("Invalid or corrupt file " + m_strFilePath, "KovaZORA");
        return 0;
    }
    if (!HeaderIs(line, "KOVAZOR"))
    {
        Write("\nFile " + m_strFilePath + " is not for KOVAZORA");
        Write("Program Aborted " + Today());
        Box("Invalid or corrupt file " + m_strFilePath, "KovaZORA");
        return 0;
    }
    WriteStartBanner("\nZORA Participant Updation Started at ");

    Log log(*this);
    ParticipantEntry entry;
    int count = 0;
    // Null when there is no database; records are then stored without grouping.
    const auto group = WriteGroup();
    while (NextRecord(in, line, count))
    {
        // Lines without any '|' are skipped without a message.
        if (!ParseParticipantLine(line, entry))
            continue;
        // The first record that fails ends the upload with 0; the records stored before it stay.
        if (!StoreParticipant(entry, log))
            return 0;
        if (group)
            group->MessageDone();
    }
    WriteEndBanner("ZORA Participant Updation completed successfully at ");
    return 1;
}

bool CUploadLDB::StoreParticipant(const ParticipantEntry& entry, CLogFile& log)
{
    if (!KeepOrDelete(FlagChar(entry.delete_flag)))
    {
        Write("\n");
        // The id is shown as a number: "00123" prints 123, and text that does not start with
        // digits prints 0.
        Write(" Invalid character in Delete flag field for ID " +
              std::to_string(std::atol(entry.participant_id.c_str())));
        Box("Invalid Character in Delete flag in Participant file ", "KOVAZORA");
        return false;
    }
    // Key layout: bytes 0..3 hold the market as a native int32, and bytes 4..19 hold the trimmed
    // id, cut at 16 characters and zero-padded.
    unsigned char key[20] = {};
    const int32_t market = kParticipantMarket;
    std::memcpy(key, &market, sizeof market);
    std::memcpy(key + 4, entry.participant_id.data(), std::min<size_t>(entry.participant_id.size(), 16));
    ldb_participant_info found{};
    // Without a database the lookup is -3, which the check below rejects, so the update is never
    // reached.
    const int16_t lookup = m_pDB ? m_pDB->GetParticpantInfo(key, &found) : -3;
    // Only 0, -1 and -2 let the record through; that value is passed on to the update unchanged.
    if (lookup != 0 && lookup != -1 && lookup != -2)
    {
        Write("\nError in Positioning.Could not open Participant File.Program Aborted.");
        Box("Error in positioning Participant record", "KovaZORA");
        return false;
    }
    if (m_pDB->UpdateParticipantData(key, &entry, lookup, &log) != 0)
    {
        Write("\nError in Updating the  Database of Participant.Program Aborted.");
        Box("Error in Updating participant in Database", "KovaZORA");
        return false;
    }
    return true;
}

int CUploadLDB::UploadZORASecurity()
{
    std::ifstream in;
    if (!OpenSecurityFile(in, kZoraSecurityFile, "KOVAZOR", "\nCould not open file \n"))
        return 0;
    WriteStartBanner("\nZORA Security Updation Started at ");

    Log log(*this);
    ZoraSecurityEntry entry;
    // Captures the entry by reference, so each call sees the record parsed last.
    const auto update = [&](int32_t token, int16_t lookup) {
        return m_pDB->UpdateZORASecurityData(token, &entry, lookup, &log);
    };
    std::string line;
    int count = 0;
    const auto group = WriteGroup();
    while (NextRecord(in, line, count))
    {
        if (!ParseZORASecurityLine(line, entry))
            continue;
        if (!StoreSecurity(entry, update))
            return 0;
        if (group)
            group->MessageDone();
    }
    WriteEndBanner("ZORA Security Updation completed successfully at ");
    return 1;
}

int CUploadLDB::UploadCMSecurity()
{
    std::ifstream in;
    if (!OpenSecurityFile(in, kCMSecurityFile, "KOVACM", "\nCould not open security.txt file \n"))
        return 0;
    WriteStartBanner("\nSecurity Updation Started at on ");

    Log log(*this);
    CMSecurityEntry entry;
    const auto update = [&](int32_t token, int16_t lookup) {
        return m_pDB->UpdateSecurityData(token, &entry, lookup, &log);
    };
    std::string line;
    int count = 0;
    const auto group = WriteGroup();
    while (NextRecord(in, line, count))
    {
        if (!ParseCMSecurityLine(line, entry))
            continue;
        // Only the capital-market file carries a delete flag of its own.
        if (!KeepOrDelete(FlagChar(entry.F(kCMDeleteField + 1))))
        {
            Write("\n");
            Write(" Invalid character in Delete flag field. Program Aborted\n");
            Box("Invalid Character in Delete flag in Security file ", "KOVAZORA");
            return 0;
        }
        if (!StoreSecurity(entry, update))
            return 0;
        if (group)
            group->MessageDone();
    }
    WriteEndBanner("CM Security Updation completed successfully at ");
    return 1;
}

bool CUploadLDB::OpenSecurityFile(std::ifstream& in, const char* which, const std::string& word,
                                  const std::string& notOpened)
{
    if (!OpenMasterFile(which, in))
    {
        Write(notOpened + m_strFilePath);
        Write("Program Aborted " + Today());
        Box(std::string("Unable to Open ") + which + " File", "KovaZORA");
        return false;
    }
    std::string line;
    if (!std::getline(in, line))
    {
        Write("\n Invalid or corrupt " + std::string(which) + " File " + m_strFilePath);
        Box("Invalid or corrupt " + std::string(which) + " File", "KovaZORA");
        return false;
    }
    if (!HeaderIs(line, word))
    {
        Write("\n" + m_strFilePath + " file is not for KOVAZORA \n");
        Write("Program Aborted " + Today());
        Box("Invalid or corrupt " + std::string(which) + " File", "KovaPlus");
        return false;
    }
    return true;
}

bool CUploadLDB::StoreSecurity(const SecurityMasterEntry& entry,
                               const std::function<int16_t(int32_t token, int16_t lookup)>& update)
{
    // The token is field 0 of the line; text that does not start with a number gives 0.
    const int32_t token = static_cast<int32_t>(std::strtol(entry.F(1).c_str(), nullptr, 10));
    ldb_security_info found{};
    const int16_t lookup = m_pDB ? m_pDB->GetSecurityInfo(token, &found) : -3;
    if (lookup != 0 && lookup != -1 && lookup != -2)
    {
        Write("\nError in Positioning.Could not open Security File.Program Aborted.");
        Box("Error in Positioning in Database", "KOVAZORA");
        return false;
    }
    // The update's own result is accepted on the same three values as the lookup.
    const int16_t result = update(token, lookup);
    if (result != 0 && result != -1 && result != -2)
    {
        Write("Error in Updating the  Database of Security.Program Aborted.");
        Box("Error in Updating the Database", "KovaZORA");
        return false;
    }
    return true;
}
