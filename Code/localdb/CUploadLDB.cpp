#include "CUploadLDB.h"

#include "LdbHooks.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>

namespace
{
const std::string kStars(61, '*');
constexpr int kProgressEvery = 250;
constexpr int kParticipantMarket = 1;

// Field widths by the file's field number (from 0). 0: a field the record does not take.
constexpr int kZoraWidths[49] = {
    10, 10, 2, 1, 20, 1, 17, 1, 1, 1, 1, 1, 1, 1, 1, // 0..14
    9, 9, 25, 4, 10, 10, 10, 5, 10, 10, 10, 10, 10, 10, 10, // 15..29
    1, 1, 1, 5, 10, 10, 1, 1, 1, 1, 1, 1, 24, 10, 1, 9, 12, 1, 1}; // 30..48
constexpr int kCMWidths[54] = {
    6, 10, 2, 1, 20, 1, 19, 1, 1, 1, 1, 1, 1, 1, 1, // 0..14
    0, 0, 0, 0, // 15..18 not taken
    9, 9, 25, 4, 10, 10, 10, 5, 10, 10, 10, 10, 10, 10, 10, // 19..33
    1, 1, 1, 5, 10, 10, 1, 1, 1, 1, 1, 1, // 34..45
    0, 0, 0, // 46..48 not taken
    24, 10, 1, 9, 12}; // 49..53

constexpr int kPriceRangeField = 6;
constexpr int kZoraIsinField = 46;
constexpr int kCMIsinField = 53;
constexpr int kCMDeleteField = 51;

void TrimRight(std::string& s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
}

void Trim(std::string& s)
{
    TrimRight(s);
    size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    s.erase(0, i);
}

// The field text at [start, bar) cut to its width; a one-character field takes the character
// at the field's place even when the field is empty (it is then the separator itself).
std::string FieldText(const std::string& line, size_t start, size_t bar, int width)
{
    if (width <= 0)
        return std::string();
    if (width == 1)
        return std::string(1, line[start]);
    return line.substr(start, std::min<size_t>(bar - start, static_cast<size_t>(width)));
}

// Splits the fields 0..lastField of a security line into entry.field[k + 1].
void SplitSecurity(const std::string& line, SecurityMasterEntry& entry, const int* widths, int lastField,
                   int isinField)
{
    size_t start = 0;
    for (int k = 0; k <= lastField; ++k)
    {
        const size_t bar = line.find('|', start);
        if (bar == std::string::npos)
            break;
        std::string text = FieldText(line, start, bar, widths[k]);
        if (k == kPriceRangeField && bar - start > static_cast<size_t>(widths[k]))
            text = "--" + std::string(static_cast<size_t>(widths[k]) - 2, ' ');
        if (k == 1 || k == 2 || k == isinField)
            TrimRight(text);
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
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
}

char FirstChar(const std::string& s)
{
    return s.empty() ? ' ' : s[0];
}

bool KeepOrDelete(char c)
{
    return c == 'Y' || c == 'N' || c == ' ';
}
} // namespace

// The update operations write their per-record lines through this view of the open log.
class CUploadLDB::Log : public CLogFile
{
public:
    explicit Log(CUploadLDB& owner) : m_owner(owner) {}
    void WriteString(const std::string& text) override { m_owner.Write(text); }

private:
    CUploadLDB& m_owner;
};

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
    if (!m_strLogPath.empty())
        m_LogFile = std::fopen(m_strLogPath.c_str(), "w");
    if (!m_LogFile)
        LdbMessageBox("Could not open Out File " + m_strLogPath, "KovaZORA");
}

CUploadLDB::~CUploadLDB()
{
    if (m_LogFile)
        std::fclose(m_LogFile);
}

void CUploadLDB::Write(const std::string& text)
{
    if (m_LogFile)
        std::fwrite(text.data(), 1, text.size(), m_LogFile);
}

std::string CUploadLDB::Today()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%m/%d/%y", &tm);
    return buf;
}

int CUploadLDB::ParseParticipantLine(std::string line, ParticipantEntry& entry)
{
    entry = ParticipantEntry{};
    if (line.find('|') == std::string::npos)
        return 0;
    constexpr int widths[4] = {12, 25, 1, 1};
    std::string* fields[4] = {&entry.participant_id, &entry.participant_name, &entry.status, &entry.delete_flag};
    size_t start = 0;
    for (int k = 0; k < 4; ++k)
    {
        const size_t bar = line.find('|', start);
        if (bar == std::string::npos)
            return 1;
        *fields[k] = FieldText(line, start, bar, widths[k]);
        start = bar + 1;
    }
    entry.last_update_time = line.substr(start, 10);
    // The key and the stored record take the id without its padding, so a padded id in the
    // file finds the participant it names instead of colliding with it as a new one.
    Trim(entry.participant_id);
    return 1;
}

int CUploadLDB::ParseZORASecurityLine(std::string line, ZoraSecurityEntry& entry)
{
    Clear(entry);
    if (line.find('|') == std::string::npos)
        return 0;
    SplitSecurity(line, entry, kZoraWidths, 47, kZoraIsinField);
    // The repay flag is the first character after the 48th separator, when there is one.
    size_t bars = 0;
    size_t pos = 0;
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
    SplitSecurity(line, entry, kCMWidths, 53, kCMIsinField);
    return 1;
}

int CUploadLDB::UploadParticipant()
{
    return Upload(Kind::Participant);
}

int CUploadLDB::UploadZORASecurity()
{
    return Upload(Kind::ZoraSecurity);
}

int CUploadLDB::UploadCMSecurity()
{
    return Upload(Kind::CMSecurity);
}

int CUploadLDB::Upload(Kind kind)
{
    const bool participant = kind == Kind::Participant;
    const bool zora = kind == Kind::ZoraSecurity;
    const char* fileName = participant ? kParticipantFile : zora ? kZoraSecurityFile : kCMSecurityFile;
    m_strFilePath = DrivePath(m_strRoot, fileName);
    const std::string& path = m_strFilePath;

    std::ifstream in;
    if (!path.empty())
        in.open(path, std::ios::in | std::ios::binary);
    if (!in.is_open())
    {
        if (participant)
        {
            Write("\nCould not open file " + path);
            Write("\nProgram Aborted " + Today());
            LdbMessageBox("Unable to open file " + path, "KovaZORA");
        }
        else if (zora)
        {
            Write("\nCould not open file \n" + path);
            Write("Program Aborted " + Today());
            LdbMessageBox("Unable to Open security_zor.txt File", "KovaZORA");
        }
        else
        {
            Write("\nCould not open security.txt file \n" + path);
            Write("Program Aborted " + Today());
            LdbMessageBox("Unable to Open security.txt File", "KovaZORA");
        }
        return 0;
    }

    std::string line;
    if (!std::getline(in, line))
    {
        if (participant)
        {
            Write("\n Invalid or corrupt file " + path);
            LdbMessageBox("Invalid or corrupt file " + path, "KovaZORA");
        }
        else
        {
            const std::string which = zora ? "security_zor.txt" : "security.txt";
            Write("\n Invalid or corrupt " + which + " File " + path);
            LdbMessageBox("Invalid or corrupt " + which + " File", "KovaZORA");
        }
        return 0;
    }

    const std::string word = kind == Kind::CMSecurity ? "KOVACM" : "KOVAZOR";
    std::memset(m_szHeader, 0, sizeof m_szHeader);
    std::memcpy(m_szHeader, line.data(), std::min(line.size(), word.size()));
    if (word != m_szHeader)
    {
        if (participant)
        {
            Write("\nFile " + path + " is not for KOVAZORA");
            Write("Program Aborted " + Today());
            LdbMessageBox("Invalid or corrupt file " + path, "KovaZORA");
        }
        else
        {
            Write("\n" + path + " file is not for KOVAZORA \n");
            Write("Program Aborted " + Today());
            LdbMessageBox(zora ? "Invalid or corrupt security_zor.txt File" : "Invalid or corrupt security.txt File",
                          "KovaPlus");
        }
        return 0;
    }

    const char* startText = participant ? "\nZORA Participant Updation Started at "
                            : zora      ? "\nZORA Security Updation Started at "
                                        : "\nSecurity Updation Started at on ";
    Write("\n" + kStars);
    Write(startText + Today());
    Write("\n" + kStars);

    Log log(*this);
    CKovaPlusDB* db = m_pDB;
    ParticipantEntry partEntry;
    ZoraSecurityEntry zoraEntry;
    CMSecurityEntry cmEntry;
    int count = 0;
    while (std::getline(in, line))
    {
        if (m_progress && ++count % kProgressEvery == 0)
            m_progress();
        StripLineEnd(line);
        if (participant)
        {
            if (!ParseParticipantLine(line, partEntry))
                continue;
            if (!KeepOrDelete(FirstChar(partEntry.delete_flag)))
            {
                Write("\n");
                Write(" Invalid character in Delete flag field for ID " +
                      std::to_string(std::atol(partEntry.participant_id.c_str())));
                LdbMessageBox("Invalid Character in Delete flag in Participant file ", "KOVAZORA");
                return 0;
            }
            unsigned char key[20] = {};
            const int32_t market = kParticipantMarket;
            std::memcpy(key, &market, sizeof market);
            std::memcpy(key + 4, partEntry.participant_id.data(), std::min<size_t>(partEntry.participant_id.size(), 16));
            ldb_participant_info found{};
            const int16_t lookup = db ? db->GetParticpantInfo(key, &found) : -3;
            if (lookup != 0 && lookup != -1 && lookup != -2)
            {
                Write("\nError in Positioning.Could not open Participant File.Program Aborted.");
                LdbMessageBox("Error in positioning Participant record", "KovaZORA");
                return 0;
            }
            if (db->UpdateParticipantData(key, &partEntry, lookup, &log) != 0)
            {
                Write("\nError in Updating the  Database of Participant.Program Aborted.");
                LdbMessageBox("Error in Updating participant in Database", "KovaZORA");
                return 0;
            }
            continue;
        }

        SecurityMasterEntry* entry = zora ? static_cast<SecurityMasterEntry*>(&zoraEntry) : &cmEntry;
        if (!(zora ? ParseZORASecurityLine(line, zoraEntry) : ParseCMSecurityLine(line, cmEntry)))
            continue;
        if (!zora && !KeepOrDelete(FirstChar(entry->F(kCMDeleteField + 1))))
        {
            Write("\n");
            Write(" Invalid character in Delete flag field. Program Aborted\n");
            LdbMessageBox("Invalid Character in Delete flag in Security file ", "KOVAZORA");
            return 0;
        }
        const int32_t token = static_cast<int32_t>(std::strtol(entry->F(1).c_str(), nullptr, 10));
        ldb_security_info found{};
        const int16_t lookup = db ? db->GetSecurityInfo(token, &found) : -3;
        if (lookup != 0 && lookup != -1 && lookup != -2)
        {
            Write("\nError in Positioning.Could not open Security File.Program Aborted.");
            LdbMessageBox("Error in Positioning in Database", "KOVAZORA");
            return 0;
        }
        const int16_t r = zora ? db->UpdateZORASecurityData(token, &zoraEntry, lookup, &log)
                               : db->UpdateSecurityData(token, &cmEntry, lookup, &log);
        if (r != 0 && r != -1 && r != -2)
        {
            Write("Error in Updating the  Database of Security.Program Aborted.");
            LdbMessageBox("Error in Updating the Database", "KovaZORA");
            return 0;
        }
    }

    const char* endText = participant ? "ZORA Participant Updation completed successfully at "
                          : zora      ? "ZORA Security Updation completed successfully at "
                                      : "CM Security Updation completed successfully at ";
    Write("\n" + kStars);
    Write(endText + Today() + "\n");
    Write(kStars);
    if (m_LogFile)
        std::fflush(m_LogFile);
    return 1;
}
