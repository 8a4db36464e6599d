#pragma once
// The resume file of a user and market, "TRPT" + user id (5 digits) + ".RRQ" in the market's
// report folder: one 52-byte entry per report kind with the time of the last report of that
// kind and the copies wanted when it is reprinted. Numbers are little-endian.
//
// The file is only ever replaced whole: a new file "temp.rrq" is written and renamed over the
// old one, so a crash leaves either the old or the new record. A file of the wrong size is
// taken as damaged and rebuilt rather than read as garbage.
#include <QString>

#include <array>
#include <cstdint>

class CRRQData
{
public:
    static constexpr int kRecordSize = 1564;
    static constexpr int kEntrySize = 52;
    static constexpr int kEntryCount = 30;
    static constexpr int kKindCount = 5;
    static constexpr int kTimeOffset = 44;
    static constexpr const char* kTempName = "temp.rrq";

    // folder: the market's report folder (a local folder path).
    CRRQData(int market, const QString& folder, int userId);

    static QString FileName(int userId);
    QString GetResumePath() const;
    QString GetSharedResumePath() const;

    // Reads the user's file, creating it when missing or damaged, then takes the times of the
    // broadcast kinds (market statistics, market index) from the shared file of user 0.
    bool Load();
    // Writes the record back over the user's file (atomically).
    bool Save();
    // A fresh record: five kinds, copies '1', no times.
    void InitRecord();

    int GetCount() const { return kKindCount; }
    uint32_t GetTime(int entry) const;
    void SetTime(int entry, uint32_t hostTime);
    char GetCopies(int entry) const;
    // Only the digits '0' to '9' are stored.
    bool SetCopies(int entry, char digit);
    QString GetTitle(int entry) const;
    bool IsLoaded() const { return m_bLoaded; }
    int GetMarket() const { return m_nMarket; }
    const std::array<uint8_t, kRecordSize>& Record() const { return m_Record; }

    // The engines' update at the end of a report: stores the report time under kind id 1-5 in
    // the file of the user (creating it when missing).
    static bool UpdateResumeFile(const QString& folder, int userId, int kindId, uint32_t hostTime);

    // The kinds in entry order: request code and title.
    static int RequestCode(int entry);
    static const char* KindTitle(int entry);

private:
    static bool ReadRecord(const QString& path, std::array<uint8_t, kRecordSize>& out, bool& missing);
    static bool WriteRecord(const QString& folder, const QString& path, const std::array<uint8_t, kRecordSize>& record);
    static void FillNew(std::array<uint8_t, kRecordSize>& record);
    static bool IsValid(const std::array<uint8_t, kRecordSize>& record);

    int m_nMarket;
    QString m_strFolder;
    int m_nUserId;
    bool m_bLoaded = false;
    std::array<uint8_t, kRecordSize> m_Record{};
};
