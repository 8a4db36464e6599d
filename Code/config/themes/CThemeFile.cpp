/*
 * Encodes and decodes the bytes of a theme file. Small little-endian helpers read and write the
 * 16- and 32-bit fields, AppendRecord and Compose build a file, and ReadHead and Parse read one
 * back. Parse fills a local CThemeFile and moves it into `out` only at the end, so `out` is left
 * untouched whenever a file is refused.
 */
#include "config/themes/CThemeFile.h"

namespace {

// Callers must have checked that at+1 is inside the array; for example, bytes 0x34 0x12 give
// 0x1234.
u16 le16(const QByteArray& b, int at)
{
    return u16(u8(b[at]) | (u16(u8(b[at + 1])) << 8));
}

u32 le32(const QByteArray& b, int at)
{
    return u32(u8(b[at])) | (u32(u8(b[at + 1])) << 8) | (u32(u8(b[at + 2])) << 16) | (u32(u8(b[at + 3])) << 24);
}

// The low byte goes first, matching le16; put32 does the same over four bytes.
void put16(QByteArray& b, u16 v)
{
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}

void put32(QByteArray& b, u32 v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

} // namespace

// An empty body returns the seed unchanged; larger sums wrap modulo 2^32.
u32 CThemeFile::Checksum(const QByteArray& body, u32 seed)
{
    u32 sum = seed;
    for (const char c : body)
        sum += u8(c);
    return sum;
}

// The length is checked before anything is appended, so a refusal leaves the body as it was. The
// limit 0x7FFF keeps the length non-negative when Parse reads it back as signed.
bool CThemeFile::AppendRecord(QByteArray& body, i16 kind, i16 index, u32 windowId, const QByteArray& data)
{
    if (data.size() > kMaxRecordData)
        return false;
    put16(body, u16(kind));
    put16(body, u16(index));
    put32(body, windowId);
    put16(body, u16(data.size()));
    body.append(data);
    return true;
}

// Offsets: seed at 0, checksum at 2, id at 6, version at 8, name length at 10, name at 12. Parse
// accepts the file only if `checksum` equals Checksum(body, 0).
QByteArray CThemeFile::Compose(const QString& name, u16 id, u32 checksum, const QByteArray& body)
{
    const QByteArray text = name.toLatin1();
    QByteArray out;
    out.reserve(kHeadSize + text.size() + body.size());
    put16(out, 0);
    put32(out, checksum);
    put16(out, id);
    put16(out, u16(kVersion));
    put16(out, u16(text.size()));
    out.append(text);
    out.append(body);
    return out;
}

// The length is read as signed, so a stored value above 0x7FFF comes out negative and is refused.
// The name must fit both in the real file size and in the bytes passed, so a listing can pass just
// the start of a file.
std::optional<CThemeFile::Head> CThemeFile::ReadHead(const QByteArray& start, qint64 fileSize)
{
    if (start.size() < kHeadSize)
        return std::nullopt;
    const int length = i16(le16(start, 10));
    if (length < 0 || kHeadSize + qint64(length) > fileSize || kHeadSize + length > start.size())
        return std::nullopt;
    Head head;
    head.id = le16(start, 6);
    head.version = i16(le16(start, 8));
    head.name = QString::fromLatin1(start.constData() + kHeadSize, length);
    return head;
}

// The checksum covers only the body, not the head or the name.
CThemeFile::Result CThemeFile::Parse(const QByteArray& bytes, CThemeFile& out)
{
    const auto head = ReadHead(bytes, bytes.size());
    if (!head)
        return Result::Damaged;
    CThemeFile file;
    file.seed = i16(le16(bytes, 0));
    file.checksum = le32(bytes, 2);
    file.id = head->id;
    file.version = head->version;
    file.name = head->name;
    const QByteArray body = bytes.mid(kHeadSize + head->name.size());
    // The seed is stored signed and widened with its sign before it is added.
    if (Checksum(body, u32(i32(file.seed))) != file.checksum)
        return Result::Damaged;
    // Because this check follows the checksum, a damaged file is reported as Damaged, not
    // BadVersion.
    if (file.version >= kFirstRefusedVersion)
        return Result::BadVersion;

    int at = 0;
    while (at < body.size()) {
        // Fewer than 10 bytes left means a cut-off record head.
        if (body.size() - at < kRecordHeadSize)
            return Result::Damaged;
        Record r;
        r.kind = i16(le16(body, at));
        r.index = i16(le16(body, at + 2));
        r.windowId = le32(body, at + 4);
        const int length = i16(le16(body, at + 8));
        at += kRecordHeadSize;
        if (length < 0 || length > body.size() - at)
            return Result::Damaged;
        r.data = body.mid(at, length);
        at += length;
        // A frame record needs at least 61 bytes: the 60-byte placement plus the zero. For
        // example, a 4-character caption gives 65.
        if (r.IsFrame() && (length < kPlacementSize + 1 || r.data.back() != '\0'))
            return Result::Damaged;
        file.records.push_back(std::move(r));
    }
    out = std::move(file);
    return Result::Ok;
}
