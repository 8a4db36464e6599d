// The watch file's layouts as the user's file may hold them: the current tagged text, the
// untagged text of an older version and the earlier fixed-size records; and what is refused.
#include "marketwatch/CMwWatchFile.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Row = CMwWatchFile::Row;

// Builds the fixed-size layout: five 32-bit integers per record, each written low byte first, so
// one record is 20 bytes and cutting it to 19 leaves a record short.
QByteArray Earlier(std::initializer_list<std::array<int, 5>> records)
{
    QByteArray out;
    for (const auto& r : records)
        for (int v : r) {
            // Conversion to unsigned is modular, so a negative value keeps its two's-complement
            // bytes: -1 becomes FF FF FF FF.
            const unsigned u = unsigned(v);
            const char b[4] = {char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF), char((u >> 24) & 0xFF)};
            out.append(b, 4);
        }
    return out;
}

TEST(WatchFileTest, NamesCarryTheUserAndTheMarket)
{
    // Both names join the user number and the market's name (1 gives ZORA, 0 gives CM); only the
    // current name has a hyphen after MW.
    EXPECT_EQ(CMwWatchFile::CurrentFileName(1234, 1), QStringLiteral("MW-1234ZORA.dat"));
    EXPECT_EQ(CMwWatchFile::EarlierFileName(1234, 1), QStringLiteral("MW1234ZORA.dat"));
    EXPECT_EQ(CMwWatchFile::CurrentFileName(7, 0), QStringLiteral("MW-7CM.dat"));
}

TEST(WatchFileTest, WrittenRowsReadBackAsWritten)
{
    // Going by the refused cases below, the fields are pane, row, market type and token, followed
    // by one more field that is non-zero here only in the market type 5 row.
    const std::vector<Row> rows = {{1, 0, 1, 11, 0}, {1, 3, 2, 12, 0}, {2, 0, 5, 40, 41}, {5, 499, 4, 150001, 0}};
    std::vector<Row> withEmpty = rows;
    withEmpty.push_back({1, 4, 1, 0, 0});   // no token: not written
    withEmpty.push_back({1, 5, -1, 13, 0}); // no market type: not written
    // Format drops the two rows without a token or a market type, so the text parses back to
    // exactly the four kept rows.
    const QByteArray text = CMwWatchFile::Format(withEmpty);
    // The text opens with the tag and version 100, then one line per row, led by -1 and followed
    // by the five row fields.
    EXPECT_TRUE(text.startsWith("KovaPlusMW\t100\n-1\t1\t0\t1\t11\t0\n-1\t1\t3\t2\t12\t0\n-1\t2\t0\t5\t40\t41\n")) << text.constData();
    const CMwWatchFile::Parsed p = CMwWatchFile::ParseText(text);
    ASSERT_TRUE(p.ok) << p.fault.toStdString();
    EXPECT_EQ(p.version, 100);
    EXPECT_EQ(p.rows, rows);
}

TEST(WatchFileTest, UntaggedOrOlderFilesAreReadAsVersionZeroFromTheirStart)
{
    struct Case {
        const char* name;
        QByteArray text;
        std::vector<Row> rows;
    } cases[] = {
        {"version 99 under the right tag", "KovaPlusMW\t99\n7\t1\t0\t1\t11\n7\t2\t4\t3\t12\n", {{1, 0, 1, 11, 0}, {2, 4, 3, 12, 0}}},
        {"no first line at all", "0\t3\t1\t2\t11\r\n", {{3, 1, 2, 11, 0}}},
        {"another tag", "SomeoneElse\t100\n0\t1\t0\t1\t11\n", {{1, 0, 1, 11, 0}}},
        {"an empty file", "", {}},
    };
    // Each untagged line has five fields: the first is dropped and the row's last field becomes 0,
    // so "7 1 0 1 11" reads as {1, 0, 1, 11, 0}; CRLF endings and an empty file parse too.
    for (const Case& c : cases) {
        const CMwWatchFile::Parsed p = CMwWatchFile::ParseText(c.text);
        ASSERT_TRUE(p.ok) << c.name << ": " << p.fault.toStdString();
        EXPECT_EQ(p.version, 0) << c.name;
        EXPECT_EQ(p.rows, c.rows) << c.name;
    }
}

TEST(WatchFileTest, DamagedOrHostileTextIsRefusedWhole)
{
    // kMaxRows plus one rows: a single row past the limit.
    QByteArray tooMany = "KovaPlusMW\t100\n";
    for (int i = 0; i <= CMwWatchFile::kMaxRows; ++i)
        tooMany += "-1\t1\t0\t1\t11\t0\n";
    // The tag line plus kMaxTextBytes spaces goes past the byte limit before any row.
    QByteArray huge = "KovaPlusMW\t100\n";
    huge += QByteArray(int(CMwWatchFile::kMaxTextBytes), ' ');
    // Each case breaks one rule; the NUL case gives its length explicitly so the bytes after the
    // embedded NUL stay in the array.
    const struct {
        const char* name;
        QByteArray text;
    } cases[] = {
        {"pane 0", "KovaPlusMW\t100\n-1\t0\t0\t1\t11\t0\n"},
        {"pane 100", "KovaPlusMW\t100\n-1\t100\t0\t1\t11\t0\n"},
        {"row 500", "KovaPlusMW\t100\n-1\t1\t500\t1\t11\t0\n"},
        {"negative row", "KovaPlusMW\t100\n-1\t1\t-1\t1\t11\t0\n"},
        {"market type 9", "KovaPlusMW\t100\n-1\t1\t0\t9\t11\t0\n"},
        {"a spread in the untagged layout", "0\t1\t0\t5\t11\n"},
        {"negative token", "KovaPlusMW\t100\n-1\t1\t0\t1\t-5\t0\n"},
        {"token beyond 32 bits", "KovaPlusMW\t100\n-1\t1\t0\t1\t99999999999\t0\n"},
        {"a word for a number", "KovaPlusMW\t100\n-1\t1\tzero\t1\t11\t0\n"},
        {"a field short", "KovaPlusMW\t100\n-1\t1\t0\t1\t11\n"},
        {"a field too many", "KovaPlusMW\t100\n-1\t1\t0\t1\t11\t0\t9\n"},
        {"a NUL byte", QByteArray("KovaPlusMW\t100\n-1\t1\t0\t1\t1\0\t0\n", 30)},
        {"an overlong tag line", QByteArray("KovaPlusMW") + QByteArray(5000, 'X') + "\t100\n-1\t1\t0\t1\t11\t0\n"},
        {"more rows than five panes hold", tooMany},
        {"larger than any watch file", huge},
    };
    // Refusal is whole: no row survives, and a fault text is always given.
    for (const auto& c : cases) {
        const CMwWatchFile::Parsed p = CMwWatchFile::ParseText(c.text);
        EXPECT_FALSE(p.ok) << c.name;
        EXPECT_TRUE(p.rows.empty()) << c.name;
        EXPECT_FALSE(p.fault.isEmpty()) << c.name;
    }
}

// 0x10003 reads as pane 3 because only its low 16 bits count; each record's first integer (9, then
// 0) is not part of the row, and the last row field comes back 0.
TEST(WatchFileTest, EarlierRecordsAreReadInTheVersionZeroOrder)
{
    // Pane, row and market type in the low 16 bits.
    const CMwWatchFile::Parsed p = CMwWatchFile::ParseEarlier(Earlier({{9, 1, 2, 1, 11}, {0, 0x10003, 7, 4, 150001}}));
    ASSERT_TRUE(p.ok) << p.fault.toStdString();
    EXPECT_EQ(p.rows, (std::vector<Row>{{1, 2, 1, 11, 0}, {3, 7, 4, 150001, 0}}));

    const struct {
        const char* name;
        QByteArray bytes;
    } refused[] = {
        {"a record cut short", Earlier({{0, 1, 0, 1, 11}}).left(19)},
        {"pane 6", Earlier({{0, 6, 0, 1, 11}})},
        {"row 500", Earlier({{0, 1, 500, 1, 11}})},
        {"market type 0", Earlier({{0, 1, 0, 0, 11}})},
        {"token 0", Earlier({{0, 1, 0, 1, 0}})},
    };
    // The earlier layout refuses pane 6, while among the text cases only panes 0 and 100 are
    // refused.
    for (const auto& c : refused) {
        const CMwWatchFile::Parsed r = CMwWatchFile::ParseEarlier(c.bytes);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_TRUE(r.rows.empty()) << c.name;
    }
}

} // namespace
