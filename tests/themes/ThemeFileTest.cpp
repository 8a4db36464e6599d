// The theme file's bytes: the head, the checksum, the record heads, and files that must be
// refused whole.
#include "config/themes/CTheme.h"
#include "config/themes/CThemeFile.h"

#include <QByteArray>
#include <gtest/gtest.h>

namespace {

// Each value is truncated to its low byte, so -1 gives 0xFF.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (const int v : values)
        out.append(char(v));
    return out;
}

QByteArray Frame(const char* caption)
{
    // Sixty filler bytes for the placement come first, then a NUL-terminated caption, so
    // Frame("W") is 62 bytes, the length seen in the record head below.
    QByteArray data(60, '\x11');
    data.append(caption);
    data.append('\0');
    return data;
}

// A whole file around a body, its checksum correct unless told otherwise.
QByteArray File(const QByteArray& body, int version = 1, int delta = 0)
{
    // Composes a file with name T and id 3, then overwrites bytes 8 and 9, the little-endian
    // version field; a nonzero delta makes the stored checksum wrong. For example, version -3 is
    // written as 0xFD 0xFF.
    QByteArray f = CThemeFile::Compose(QStringLiteral("T"), 3, CThemeFile::Checksum(body, 0) + u32(delta), body);
    f[8] = char(version & 0xFF);
    f[9] = char((version >> 8) & 0xFF);
    return f;
}

// This value lies outside the 16-bit length field, so it can stand for use data.size(), while any
// real length, even a negative or wrong one, can still be passed.
constexpr int kDataLength = 0x10000;   // the length field tells the data's own length

QByteArray Record(int kind, int index, u32 id, const QByteArray& data, int length = kDataLength)
{
    const int l = length == kDataLength ? int(data.size()) : length;
    // A record head is 10 little-endian bytes: kind 2, index 2, window id 4 and data length 2.
    QByteArray out = Bytes({kind & 0xFF, (kind >> 8) & 0xFF, index & 0xFF, (index >> 8) & 0xFF, int(id & 0xFF),
                            int((id >> 8) & 0xFF), int((id >> 16) & 0xFF), int(id >> 24), l & 0xFF, (l >> 8) & 0xFF});
    return out + data;
}

} // namespace

TEST(ThemeFileTest, ComposedFileIsByteExact)
{
    QByteArray body;
    ASSERT_TRUE(CThemeFile::AppendRecord(body, -1, -1, 0x01020304, Frame("W")));
    ASSERT_TRUE(CThemeFile::AppendRecord(body, 7, 3, 600, Bytes({0xFF, 0x01})));
    const u32 sum = CThemeFile::Checksum(body, 0);
    const QByteArray file = CThemeFile::Compose(QStringLiteral("Blue"), 1001, sum, body);

    // 0xE9 0x03 is 1001; the name follows without terminator.
    const QByteArray head = Bytes({0, 0, int(sum & 0xFF), int((sum >> 8) & 0xFF), int((sum >> 16) & 0xFF), int(sum >> 24),
                                   0xE9, 0x03, 1, 0, 4, 0}) + "Blue";
    // Head layout: bytes 0-1 hold the seed, 2-5 the checksum, 6-7 the id, 8-9 the version and
    // 10-11 the name length, followed by the name; here the head ends at byte 16.
    EXPECT_EQ(file.left(16), head);
    const QByteArray expectedBody = Record(-1, -1, 0x01020304, Frame("W")) + Record(7, 3, 600, Bytes({0xFF, 0x01}));
    EXPECT_EQ(file.mid(16), expectedBody);
    // Kind and index -1 show as 0xFF 0xFF, the id 0x01020304 is stored low byte first, and the
    // length is 62.
    EXPECT_EQ(file.mid(16, 10), Bytes({0xFF, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1, 62, 0}));

    // With seed 0 the checksum is the plain sum of the body bytes, each taken as unsigned.
    u32 expected = 0;
    for (const char c : expectedBody)
        expected += u8(c);
    EXPECT_EQ(sum, expected);

    CThemeFile read;
    ASSERT_EQ(CThemeFile::Parse(file, read), CThemeFile::Result::Ok);
    EXPECT_EQ(read.name, QStringLiteral("Blue"));
    EXPECT_EQ(+read.id, 1001);
    ASSERT_EQ(read.records.size(), 2u);
    EXPECT_TRUE(read.records[0].IsFrame());
    EXPECT_EQ(read.records[0].windowId, 0x01020304u);
    EXPECT_EQ(read.records[1].data, Bytes({0xFF, 0x01}));
    EXPECT_EQ(+read.records[1].index, 3);
}

TEST(ThemeFileTest, ChecksumWrapsAndTakesTheSignedSeed)
{
    const QByteArray ones(0x10000, '\xFF');
    // Unsigned arithmetic wraps modulo 2^32, so adding 0x10000 bytes of 0xFF to 0xFFFFFFFF gives
    // this wrapped value.
    EXPECT_EQ(CThemeFile::Checksum(ones, 0xFFFFFFFFu), u32(0xFFFFFFFFu + 0x10000u * 0xFFu));
    const u8 bytes[] = {1, 2, 250};
    DWORD computed = 0;
    // Seed -1 is widened to 0xFFFFFFFF: 253 - 1.
    EXPECT_TRUE(CTheme::VerifyChecksum(bytes, 3, 252, -1, &computed));
    EXPECT_EQ(computed, 252u);
    EXPECT_FALSE(CTheme::VerifyChecksum(bytes, 3, 253, -1, &computed));
    // The sum is 1 + 2 + 250 + 10.
    EXPECT_EQ(CTheme::ComputeChecksum(bytes, 3, 10), 263u);

    // A stored negative seed is part of the sum the file must add up to.
    const QByteArray body = Record(4, 0, 1, "ab");
    QByteArray file = CThemeFile::Compose(QStringLiteral("S"), 0, CThemeFile::Checksum(body, 0) - 2, body);
    // Bytes 0 and 1 become 0xFE 0xFF, which is -2 as a signed 16-bit seed, matching the stored
    // checksum of the body sum minus 2.
    file[0] = char(0xFE);
    file[1] = char(0xFF);
    CThemeFile read;
    EXPECT_EQ(CThemeFile::Parse(file, read), CThemeFile::Result::Ok);
}

TEST(ThemeFileTest, VersionLimits)
{
    const QByteArray body = Record(4, 0, 9, "x");
    CThemeFile read;
    // Versions up to 2000 pass, negative ones included; 2001 and above are refused.
    for (const auto& [version, result] : {std::pair{1, CThemeFile::Result::Ok}, {2000, CThemeFile::Result::Ok},
                                          {-3, CThemeFile::Result::Ok}, {2001, CThemeFile::Result::BadVersion},
                                          {32000, CThemeFile::Result::BadVersion}})
        EXPECT_EQ(CThemeFile::Parse(File(body, version), read), result) << version;
    // A damaged file is damaged whatever its version says.
    EXPECT_EQ(CThemeFile::Parse(File(body, 2001, 1), read), CThemeFile::Result::Damaged);
}

TEST(ThemeFileTest, HostileFilesAreRefusedWhole)
{
    const QByteArray good = Record(4, 0, 9, "abc");
    struct Case {
        const char* what;
        QByteArray file;
    };
    QByteArray shortName = File(good);
    // The name length becomes 100, while the file holds only one name byte and a 13-byte record.
    shortName[10] = char(100);   // the name would run past the end of the file
    QByteArray negativeName = File(good);
    // Setting the high byte of the name length gives 0x8001, which is negative as a signed 16-bit
    // value.
    negativeName[11] = char(0x80);
    const Case cases[] = {
        {"empty", QByteArray()},
        {"head cut", File(good).left(11)},
        {"name beyond the file", shortName},
        {"negative name length", negativeName},
        {"one body byte changed", [&] { QByteArray f = File(good); f[f.size() - 1] = 'X'; return f; }()},
        {"negative length", File(good + Record(4, 1, 9, "", -2))},
        {"length beyond the body", File(good + Record(4, 1, 9, "ab", 3))},
        {"head cut after a record", File(good + Bytes({4, 0, 1}))},
        {"frame record shorter than a placement", File(Record(-1, -1, 9, QByteArray(60, 'a')) + good)},
        {"frame caption without terminator", File(Record(-1, -1, 9, QByteArray(64, 'a')) + good)},
    };
    // Each damaged file must leave the target as it was, with its name unchanged and no records,
    // so Parse never fills read part way.
    for (const Case& c : cases) {
        CThemeFile read;
        read.name = QStringLiteral("untouched");
        EXPECT_EQ(CThemeFile::Parse(c.file, read), CThemeFile::Result::Damaged) << c.what;
        EXPECT_EQ(read.name, QStringLiteral("untouched")) << c.what;
        EXPECT_TRUE(read.records.empty()) << c.what;
    }
}

TEST(ThemeFileTest, UnknownKindsAreCarriedWithTheirDataConsumed)
{
    // A kind outside the window kinds is still a record: its data is stepped over, so the next
    // head is read from the right place.
    const QByteArray body = Record(300, 0, 1, QByteArray(8, '\x07')) + Record(4, 0, 2, "ok");
    CThemeFile read;
    ASSERT_EQ(CThemeFile::Parse(File(body), read), CThemeFile::Result::Ok);
    ASSERT_EQ(read.records.size(), 2u);
    // Getting two records back shows that the unknown one is kept, not dropped.
    EXPECT_EQ(+read.records[1].kind, 4);
    EXPECT_EQ(read.records[1].data, QByteArray("ok"));
}

TEST(ThemeFileTest, RecordTooLongForItsLengthFieldIsNotWritten)
{
    QByteArray body;
    // 0x8000 bytes do not fit the signed 16-bit length, so nothing is appended; 0x7FFF is the
    // largest length accepted.
    EXPECT_FALSE(CThemeFile::AppendRecord(body, 7, 1, 1, QByteArray(0x8000, 'a')));
    EXPECT_TRUE(body.isEmpty());
    EXPECT_TRUE(CThemeFile::AppendRecord(body, 7, 1, 1, QByteArray(0x7FFF, 'a')));
}

TEST(ThemeFileTest, ThemeNameRules)
{
    // A name of letters, spaces and digits passes; then each of the nine characters listed in the
    // dialog's message is tested alone between letters.
    EXPECT_FALSE(CTheme::HasForbiddenCharacter(QStringLiteral("My Layout 2")));
    for (const char* bad : {"a\\b", "a/b", "a:b", "a*b", "a?b", "a\"b", "a<b", "a>b", "a|b"})
        EXPECT_TRUE(CTheme::HasForbiddenCharacter(QString::fromLatin1(bad))) << bad;
}
