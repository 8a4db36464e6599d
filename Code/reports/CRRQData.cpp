/*
 * Keeps a user's resume record in memory as one fixed 1564-byte array: a 4-byte header, then 30
 * entries of 52 bytes, of which the first five are filled. Load reads the user's file, or rebuilds
 * it, and then overlays the broadcast kinds' times from user 0's file. The accessors edit times
 * and copy digits, and Save writes the record back. UpdateResumeFile is a separate read, change
 * and write of one time, used by the report engines. Every write goes through a temporary file,
 * fsync and rename.
 */
#include "reports/CRRQData.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <fcntl.h>

namespace {

struct Kind
{
    int requestCode;
    const char* title;
};

// Entry order matches CReport::KindIndex: 0 open orders, 1 order log, 2 trades, 3 market
// statistics, 4 market indices.
constexpr Kind kKinds[CRRQData::kKindCount] = {
    {1800, "OPEN ORDERS"},
    {1913, "ORDER LOG"},
    {1850, "TRADES DONE TODAY"},
    {1916, "MARKET STATISTICS"},
    {1920, "MARKET INDICES"},
};

// Entries start after the 4-byte header: entry 2 is at 4 + 2*52 = 108, and 4 + 30*52 = 1564 is the
// record size.
std::size_t EntryAt(int entry) { return 4 + static_cast<std::size_t>(entry) * CRRQData::kEntrySize; }

// Little-endian, low byte first, as the file stores its numbers.
void PutU16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void PutU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

// Any market other than 1 is kept as 0.
CRRQData::CRRQData(int market, const QString& folder, int userId)
    : m_nMarket(market == 1 ? 1 : 0), m_strFolder(folder), m_nUserId(userId)
{
}

QString CRRQData::FileName(int userId)
{
    char name[32];
    // User 42 gives "TRPT00042.RRQ"; user 0 names the shared file.
    std::snprintf(name, sizeof name, "TRPT%05d.RRQ", userId);
    return QString::fromLatin1(name);
}

QString CRRQData::GetResumePath() const { return QDir(m_strFolder).filePath(FileName(m_nUserId)); }
QString CRRQData::GetSharedResumePath() const { return QDir(m_strFolder).filePath(FileName(0)); }

// Out-of-range entries give request code 0 and an empty title.
int CRRQData::RequestCode(int entry) { return entry >= 0 && entry < kKindCount ? kKinds[entry].requestCode : 0; }
const char* CRRQData::KindTitle(int entry) { return entry >= 0 && entry < kKindCount ? kKinds[entry].title : ""; }

void CRRQData::FillNew(std::array<uint8_t, kRecordSize>& record)
{
    // Zeroing first leaves entries 5 to 29 and every unused byte at zero.
    record.fill(0);
    for (int i = 0; i < kKindCount; ++i) {
        uint8_t* e = record.data() + EntryAt(i);
        // Byte 1 holds the 1-based entry number and byte 5 the copies digit, the two things
        // IsValid checks.
        e[1] = static_cast<uint8_t>(i + 1);
        e[5] = '1';
        // Titles are cut to 12 bytes with no terminator, so "TRADES DONE TODAY" keeps only its
        // first twelve characters.
        const std::size_t n = std::min<std::size_t>(12, std::strlen(kKinds[i].title));
        std::memcpy(e + 23, kKinds[i].title, n);
        PutU32(e + 48, 1);
    }
    // The kind count as a u16 lands as bytes 5 and 0, the header IsValid expects.
    PutU16(record.data(), kKindCount);
    PutU16(record.data() + 2, 0);
}

void CRRQData::InitRecord() { FillNew(m_Record); }

bool CRRQData::IsValid(const std::array<uint8_t, kRecordSize>& record)
{
    // Only the header and the five kind entries are checked; the remaining entries are not looked
    // at.
    if (record[0] != kKindCount || record[1] != 0)
        return false;
    for (int i = 0; i < kKindCount; ++i) {
        const uint8_t* e = record.data() + EntryAt(i);
        if (e[1] != i + 1 || e[5] < '0' || e[5] > '9')
            return false;
    }
    return true;
}

bool CRRQData::ReadRecord(const QString& path, std::array<uint8_t, kRecordSize>& out, bool& missing)
{
    // out is zeroed on every failure path, so a caller never sees part of a file.
    out.fill(0);
    QFile f(path);
    // missing separates an absent file from a damaged one; Load treats the two differently for the
    // shared file.
    missing = !f.exists();
    if (missing || !f.open(QIODevice::ReadOnly))
        return false;
    // A file of any other length fails before anything is read.
    if (f.size() != kRecordSize)
        return false;
    if (f.read(reinterpret_cast<char*>(out.data()), kRecordSize) != kRecordSize) {
        out.fill(0);
        return false;
    }
    if (!IsValid(out)) {
        out.fill(0);
        return false;
    }
    return true;
}

bool CRRQData::WriteRecord(const QString& folder, const QString& path, const std::array<uint8_t, kRecordSize>& record)
{
    if (!QDir().mkpath(folder))
        return false;
    // The temporary file sits in the target folder, so the rename below stays within one file
    // system.
    const QByteArray temp = QFile::encodeName(QDir(folder).filePath(QString::fromLatin1(kTempName)));
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    // The loop resumes after partial writes; a zero or failed write closes and deletes the
    // temporary file.
    while (done < record.size()) {
        const ssize_t n = ::write(fd, record.data() + done, record.size() - done);
        if (n <= 0) {
            ::close(fd);
            ::unlink(temp.constData());
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    // The data is forced to disk before the rename makes it visible; a failing close counts as a
    // failure as well.
    const bool synced = ::fsync(fd) == 0;
    if (::close(fd) != 0 || !synced) {
        ::unlink(temp.constData());
        return false;
    }
    // On POSIX, rename replaces an existing file in one step.
    if (std::rename(temp.constData(), QFile::encodeName(path).constData()) != 0) {
        ::unlink(temp.constData());
        return false;
    }
    return true;
}

bool CRRQData::Load()
{
    bool missing = false;
    // A failed read writes a fresh record at once. If that write also fails, m_bLoaded stays false
    // and Save refuses to write.
    if (!ReadRecord(GetResumePath(), m_Record, missing)) {
        // Missing or damaged: start the user's file afresh.
        FillNew(m_Record);
        if (!WriteRecord(m_strFolder, GetResumePath(), m_Record)) {
            m_bLoaded = false;
            return false;
        }
    }
    m_bLoaded = true;

    std::array<uint8_t, kRecordSize> shared{};
    bool sharedMissing = false;
    // User 0's own file is the shared one, so it is not merged with itself.
    const bool sharedRead = m_nUserId != 0 && ReadRecord(GetSharedResumePath(), shared, sharedMissing);
    if (m_nUserId != 0) {
        // Entries 3 and 4, statistics and indices, are stored only under user 0. Their times come
        // from the shared file when it reads. A missing shared file resets the time to 0 and the
        // copies to '1'. A damaged shared file leaves the user's own values. These changes stay in
        // memory until Save.
        for (int entry = 3; entry <= 4; ++entry) {
            uint8_t* e = m_Record.data() + EntryAt(entry);
            if (sharedRead) {
                std::memcpy(e + kTimeOffset, shared.data() + EntryAt(entry) + kTimeOffset, 4);
            } else if (sharedMissing) {
                PutU32(e + kTimeOffset, 0);
                e[5] = '1';
            }
        }
    }
    return true;
}

bool CRRQData::Save()
{
    // Before a successful Load the record may be all zero, so it is never written over the file.
    if (!m_bLoaded)
        return false;
    return WriteRecord(m_strFolder, GetResumePath(), m_Record);
}

uint32_t CRRQData::GetTime(int entry) const
{
    // Reads accept any of the 30 entries; any other index gives 0.
    if (entry < 0 || entry >= kEntryCount)
        return 0;
    return GetU32(m_Record.data() + EntryAt(entry) + kTimeOffset);
}

void CRRQData::SetTime(int entry, uint32_t hostTime)
{
    // Out-of-range entries are ignored without any signal.
    if (entry >= 0 && entry < kKindCount)
        PutU32(m_Record.data() + EntryAt(entry) + kTimeOffset, hostTime);
}

char CRRQData::GetCopies(int entry) const
{
    // Out-of-range entries read as '0'.
    if (entry < 0 || entry >= kKindCount)
        return '0';
    return static_cast<char>(m_Record[EntryAt(entry) + 5]);
}

bool CRRQData::SetCopies(int entry, char digit)
{
    if (entry < 0 || entry >= kKindCount || digit < '0' || digit > '9')
        return false;
    m_Record[EntryAt(entry) + 5] = static_cast<uint8_t>(digit);
    return true;
}

QString CRRQData::GetTitle(int entry) const
{
    return entry >= 0 && entry < kKindCount ? QString::fromLatin1(kKinds[entry].title) : QString();
}

bool CRRQData::UpdateResumeFile(const QString& folder, int userId, int kindId, uint32_t hostTime)
{
    // Kind ids are 1-based: id 1 is entry 0. CReport passes KindIndex + 1.
    if (kindId < 1 || kindId > kKindCount)
        return false;
    const QString path = QDir(folder).filePath(FileName(userId));
    std::array<uint8_t, kRecordSize> record{};
    bool missing = false;
    // A missing or damaged file is replaced by a fresh record, so the update still lands, but
    // every other kind's time starts again at zero.
    if (!ReadRecord(path, record, missing))
        FillNew(record);
    PutU32(record.data() + EntryAt(kindId - 1) + kTimeOffset, hostTime);
    return WriteRecord(folder, path, record);
}
