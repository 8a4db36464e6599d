// Writing a theme from the open windows, applying it back, listing and finding theme files.
#include "ThemeFixture.h"

#include "shell/PlacementRecord.h"

namespace kztest {
namespace {

// ThemeWindowsTest adds nothing to ThemeTest. It only gives these tests their own suite name, so
// they share the base fixture's helpers such as Open, ThemeFolder, ReadFile, WriteFile and
// ThemeBytes.
class ThemeWindowsTest : public ThemeTest {};

// Parses a whole theme file and returns its records. A failed parse is reported through EXPECT_EQ
// but does not end the test, so the caller then gets whatever read.records holds after that
// failure.
std::vector<CThemeFile::Record> RecordsOf(const QByteArray& file)
{
    CThemeFile read;
    EXPECT_EQ(CThemeFile::Parse(file, read), CThemeFile::Result::Ok);
    return read.records;
}

} // namespace

// The windows are opened out of kind order, and watch number 3 before number 1. This shows that
// the file is ordered by kind and, within market watches, by registry order rather than by watch
// number.
TEST_F(ThemeWindowsTest, WrittenFileHoldsFramesThenWindowsInKindOrderThenFreeWatchNumbers)
{
    // The third argument of Open is the watch number. This window is opened first, so it is the
    // first market watch in the registry, and its state is the one copied into the free watch
    // numbers at the end.
    StateView* watch3 = Open(WindowType::MarketWatch, "W3", 3);
    StateView* messages = Open(WindowType::MessageWindow, "MSG");
    StateView* watch1 = Open(WindowType::MarketWatch, "W1", 1);
    StateView* mbo = Open(WindowType::MBO, "MBO");
    ASSERT_TRUE(watch3 && messages && watch1 && mbo);

    const QString path = ThemeFolder() + QStringLiteral("/Mine.thm");
    DWORD checksum = 0;
    // Arguments: the theme name, the path, the theme id 1001, an out-pointer for the layout
    // checksum, the write mode, and the checksum to compare against (unused by WriteAlways here).
    ASSERT_TRUE(CTheme().WriteThemeFile(QStringLiteral("Mine"), path, 1001, &checksum, CTheme::WriteAlways, 0));
    const QByteArray file = ReadFile(path);
    CThemeFile read;
    ASSERT_EQ(CThemeFile::Parse(file, read), CThemeFile::Result::Ok);
    EXPECT_EQ(read.name, QStringLiteral("Mine"));
    EXPECT_EQ(+read.id, 1001);
    EXPECT_EQ(read.checksum, checksum);
    // The checksum is recomputed over every byte after the first 16, seeded with 0. It must match
    // both the out-parameter and the value stored in the file.
    EXPECT_EQ(CThemeFile::Checksum(file.mid(16), 0), checksum);

    // Three frames of recorded kinds (the market by order is not recorded), each a placement
    // with the frame's caption and its terminator.
    ASSERT_EQ(read.records.size(), 3u + 3u + 3u);
    // Frame ids are gathered and sorted, and so are the expected ids. Only the set of framed
    // windows is checked, not the order in which frames are written.
    std::vector<u32> frameIds;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(read.records[i].IsFrame());
        frameIds.push_back(read.records[i].windowId);
        PLACEMENT_RECORD placement;
        QString title;
        ASSERT_TRUE(kz::DecodePlacement(read.records[i].data.constData(), std::size_t(read.records[i].data.size()),
                                        &placement, &title));
        // A frame record is the placement, then the caption, then one terminating byte. The
        // hand-built frame in OneRecordAppliedOrCopiedOut is 60 zero bytes plus "T" and a zero, 62
        // bytes, which is 61 + 1.
        EXPECT_EQ(read.records[i].data.size(), 61 + title.toLatin1().size());
    }
    std::sort(frameIds.begin(), frameIds.end());
    std::vector<u32> expectedIds{u32(watch3->m_nId), u32(messages->m_nId), u32(watch1->m_nId)};
    std::sort(expectedIds.begin(), expectedIds.end());
    EXPECT_EQ(frameIds, expectedIds);

    // The message window (kind 4) comes before the market watches (kind 7); market watches in
    // registry order, indexed by their watch numbers.
    const auto& r = read.records;
    // Record 3 is the first window record after the three frames. The message window's state is
    // stored verbatim, with its own window id.
    EXPECT_EQ(+r[3].kind, 4);
    EXPECT_EQ(r[3].data, QByteArray("MSG"));
    EXPECT_EQ(r[3].windowId, u32(messages->m_nId));
    // Market watch records carry the watch number in index. W3 precedes W1 because it was opened
    // first.
    EXPECT_EQ(+r[4].kind, 7);
    EXPECT_EQ(+r[4].index, 3);
    EXPECT_EQ(r[4].data, QByteArray("W3"));
    EXPECT_EQ(+r[5].index, 1);
    EXPECT_EQ(r[5].data, QByteArray("W1"));
    // Free watch numbers 2, 4, 5 without a current theme file: the first market watch's state.
    for (int i = 6; i < 9; ++i) {
        EXPECT_EQ(+r[i].kind, 7);
        EXPECT_EQ(r[i].data, QByteArray("W3"));
        EXPECT_EQ(r[i].windowId, u32(watch3->m_nId));
    }
    // The free numbers are filled in ascending order. Together with 3 and 1, every number from 1
    // to 5 then has a record.
    EXPECT_EQ(+r[6].index, 2);
    EXPECT_EQ(+r[7].index, 4);
    EXPECT_EQ(+r[8].index, 5);
}

TEST_F(ThemeWindowsTest, FreeWatchNumbersTakeTheCurrentThemesRecords)
{
    Open(WindowType::MarketWatch, "W1", 1);
    // Each Record is kind, index, window id and data. Cur.thm holds saved market watch states for
    // watch numbers 2 and 4 only.
    const std::vector<CThemeFile::Record> saved{{7, 2, 41, "two"}, {7, 4, 42, "four"}};
    ASSERT_TRUE(WriteFile(ThemeFolder() + QStringLiteral("/Cur.thm"), ThemeBytes(QStringLiteral("Cur"), 1001, saved)));
    // Naming Cur as the current theme makes WriteThemeFile take free watch numbers from that file
    // instead of copying the first open watch.
    gApp.m_strCurrentTheme = QStringLiteral("Cur");

    const QString path = ThemeFolder() + QStringLiteral("/Next.thm");
    ASSERT_TRUE(CTheme().WriteThemeFile(QStringLiteral("Next"), path, 0, nullptr, CTheme::WriteAlways, 0));
    const auto records = RecordsOf(ReadFile(path));
    // This is one frame, one record for open watch 1, and the two saved records. The free numbers
    // 3 and 5 have nothing in Cur.thm and get no record at all, unlike the first test, where all
    // of 2, 4 and 5 were filled.
    ASSERT_EQ(records.size(), 1u + 1u + 2u);
    EXPECT_EQ(+records[2].index, 2);
    // The saved record keeps its own window id, 41, not the id of any open window.
    EXPECT_EQ(records[2].windowId, 41u);
    EXPECT_EQ(records[2].data, QByteArray("two"));
    EXPECT_EQ(+records[3].index, 4);
    EXPECT_EQ(records[3].data, QByteArray("four"));
}

TEST_F(ThemeWindowsTest, WriteModesCompareBeforeWriting)
{
    Open(WindowType::MessageWindow, "A");
    const QString path = ThemeFolder() + QStringLiteral("/M.thm");
    DWORD sum = 0;
    // CompareOnly answers whether the layout checksum equals the one passed in. Against 0 it
    // differs, so the call returns false, yet the computed checksum still comes back through &sum
    // and no file is created.
    EXPECT_FALSE(CTheme().WriteThemeFile(QStringLiteral("M"), path, 0, &sum, CTheme::CompareOnly, 0));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(CTheme().WriteThemeFile(QStringLiteral("M"), path, 0, nullptr, CTheme::CompareOnly, sum));

    // Unchanged layout: mode 2 writes nothing and says so.
    EXPECT_FALSE(CTheme().WriteThemeFile(QStringLiteral("M"), path, 0, nullptr, CTheme::WriteIfChanged, sum));
    EXPECT_FALSE(QFile::exists(path));
    DWORD other = 0;
    // With a checksum that differs, WriteIfChanged writes the file and returns true. The
    // out-parameter receives the layout's own checksum, not the compared value.
    EXPECT_TRUE(CTheme().WriteThemeFile(QStringLiteral("M"), path, 0, &other, CTheme::WriteIfChanged, sum + 1));
    EXPECT_EQ(other, sum);
    EXPECT_TRUE(QFile::exists(path));
}

TEST_F(ThemeWindowsTest, WritingIntoAMissingParentFails)
{
    Open(WindowType::MessageWindow, "A");
    // Only the file's own folder is made: a missing folder above it is a failure.
    const QString path = ThemeFolder() + QStringLiteral("/No/Such/M.thm");
    EXPECT_FALSE(CTheme().WriteThemeFile(QStringLiteral("M"), path, 0, nullptr, CTheme::WriteAlways, 0));
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(ThemeWindowsTest, WholeThemeGoesBackToTheWindowsAndWatchesByNumber)
{
    StateView* messages = Open(WindowType::MessageWindow, "MSG");
    // The index window is given an explicit rectangle so that its frame has a known geometry to
    // move and then restore.
    StateView* index = Open(WindowType::IndexWindow, "IDX", 0, QRect(10, 10, 300, 200));
    StateView* watch1 = Open(WindowType::MarketWatch, "W1", 1);
    StateView* watch3 = Open(WindowType::MarketWatch, "W3", 3);
    const QString path = ThemeFolder() + QStringLiteral("/Saved.thm");
    ASSERT_TRUE(CTheme().WriteThemeFile(QStringLiteral("Saved"), path, 1001, nullptr, CTheme::WriteAlways, 0));

    // Later the watches stand in the other registry order (numbers swapped) and the frame moved.
    watch1->setProperty("watchId", 3);
    watch3->setProperty("watchId", 1);
    CMDIChild* frame = index->GetParentFrame();
    const QRect before = frame->geometry();
    frame->move(before.topLeft() + QPoint(120, 80));
    ASSERT_NE(frame->geometry(), before);

    // Kind and index -1, -1 load the whole theme rather than one record, as the 7, 2 call in
    // OneRecordAppliedOrCopiedOut does.
    ASSERT_TRUE(CTheme().LoadTheme(path, TRUE, -1, -1, nullptr, TRUE));
    ASSERT_EQ(messages->Applied.size(), 1u);
    EXPECT_EQ(messages->Applied[0], QByteArray("MSG"));
    EXPECT_EQ(index->Applied, std::vector<QByteArray>{"IDX"});
    // The record of watch number 1 goes to the window now numbered 1.
    ASSERT_EQ(watch3->Applied.size(), 1u);
    EXPECT_EQ(watch3->Applied[0], QByteArray("W1"));
    ASSERT_EQ(watch1->Applied.size(), 1u);
    EXPECT_EQ(watch1->Applied[0], QByteArray("W3"));
    // The frame record moves the index window's frame back to where it was when saved, undoing the
    // 120, 80 shift.
    EXPECT_EQ(frame->geometry().topLeft(), before.topLeft());
    EXPECT_EQ(gApp.m_strCurrentTheme, QStringLiteral("Saved"));
    CThemeFile read;
    ASSERT_EQ(CThemeFile::Parse(ReadFile(path), read), CThemeFile::Result::Ok);
    // After a whole load the current theme's checksum is the one stored in the file, so a later
    // CompareOnly can tell whether the layout has changed since.
    EXPECT_EQ(gApp.m_dwCurrentThemeChecksum, read.checksum);
}

TEST_F(ThemeWindowsTest, OneRecordAppliedOrCopiedOut)
{
    StateView* watch2 = Open(WindowType::MarketWatch, "now", 2);
    StateView* messages = Open(WindowType::MessageWindow, "now");
    // A frame record for the message window, laid out by hand: a 60-byte all-zero placement, the
    // caption "T" and a terminating zero.
    const std::vector<CThemeFile::Record> saved{{-1, -1, u32(messages->m_nId), [] {
                                                     QByteArray d(60, '\0');
                                                     d.append("T\0", 2);
                                                     return d;
                                                 }()},
                                                {4, 0, u32(messages->m_nId), "msg"},
                                                {7, 2, 77, "two"},
                                                {7, 4, 78, "four"}};
    const QString path = ThemeFolder() + QStringLiteral("/One.thm");
    ASSERT_TRUE(WriteFile(path, ThemeBytes(QStringLiteral("One"), 1001, saved)));
    const QRect before = messages->GetParentFrame()->geometry();

    // Only the kind 7, number 2 record is applied. The frame and message window records in the
    // same file are skipped, so the message frame keeps its geometry, and no current theme is set.
    ASSERT_TRUE(CTheme().LoadTheme(path, TRUE, 7, 2, nullptr, FALSE));
    ASSERT_EQ(watch2->Applied.size(), 1u);
    EXPECT_EQ(watch2->Applied[0], QByteArray("two"));
    EXPECT_TRUE(messages->Applied.empty());
    EXPECT_EQ(messages->GetParentFrame()->geometry(), before);
    EXPECT_TRUE(gApp.m_strCurrentTheme.isEmpty());

    // Watch number 4 is not open: its record is copied out as id, length and data.
    QByteArray record;
    // With the second argument FALSE and an output buffer, the selected record is copied out
    // rather than applied to any window.
    ASSERT_TRUE(CTheme().LoadTheme(path, FALSE, 7, 4, &record, FALSE));
    // Window id 78 is 0x4E as four little-endian bytes. It is followed by the data length 4 as two
    // bytes and then the data "four".
    const QByteArray expected = QByteArray("\x4E\x00\x00\x00\x04\x00", 6) + "four";
    EXPECT_EQ(record, expected);
    EXPECT_EQ(watch2->Applied.size(), 1u);
}

TEST_F(ThemeWindowsTest, DamagedOrMissingFileResetsEveryRecordedWindowQuietly)
{
    StateView* messages = Open(WindowType::MessageWindow, "MSG");
    StateView* watch = Open(WindowType::MarketWatch, "W", 1);
    StateView* mbo = Open(WindowType::MBO, "MBO");
    const QString path = ThemeFolder() + QStringLiteral("/D.thm");
    ASSERT_TRUE(CTheme().WriteThemeFile(QStringLiteral("D"), path, 1001, nullptr, CTheme::WriteAlways, 0));
    QByteArray bytes = ReadFile(path);
    // Flipping one bit of the last record byte leaves the layout intact but breaks the checksum.
    bytes[bytes.size() - 1] = char(bytes[bytes.size() - 1] ^ 0x01);
    ASSERT_TRUE(WriteFile(path, bytes));

    kz::MessageBoxRecorder boxes;
    // Both the damaged file and a missing one return TRUE with no message box. Each resets every
    // recorded window kind to its default state.
    EXPECT_TRUE(CTheme().LoadTheme(path, TRUE, -1, -1, nullptr, TRUE));
    EXPECT_TRUE(CTheme().LoadTheme(ThemeFolder() + QStringLiteral("/none.thm"), TRUE, -1, -1, nullptr, TRUE));
    EXPECT_TRUE(boxes.texts().empty());
    const std::vector<QByteArray> twoResets{"<default>", "<default>"};
    EXPECT_EQ(messages->Applied, twoResets);
    EXPECT_EQ(watch->Applied, twoResets);
    // The market-by-order window is not a recorded kind, so neither reset touches it.
    EXPECT_TRUE(mbo->Applied.empty());
    EXPECT_TRUE(gApp.m_strCurrentTheme.isEmpty());
}

TEST_F(ThemeWindowsTest, HostileRecordIsNeverHalfApplied)
{
    StateView* messages = Open(WindowType::MessageWindow, "MSG");
    StateView* watch = Open(WindowType::MarketWatch, "W", 1);
    // A good record followed by one whose length runs past the file, with the checksum right.
    QByteArray body;
    // AppendRecord takes the body, kind, index, window id and data, in the same field order as
    // Record.
    CThemeFile::AppendRecord(body, 4, 0, 1, "good");
    CThemeFile::AppendRecord(body, 7, 1, 1, "tail");
    // The last record's two-byte length sits just before its 4 data bytes, so body.size() - 6 is
    // its low byte. Setting it to 0x40 claims 64 bytes where only 4 remain. The checksum is
    // computed afterwards, so the file passes that check.
    body[body.size() - 6] = char(0x40);   // length of the last record: 0x0040
    const QString path = ThemeFolder() + QStringLiteral("/H.thm");
    ASSERT_TRUE(WriteFile(path, CThemeFile::Compose(QStringLiteral("H"), 1001, CThemeFile::Checksum(body, 0), body)));

    EXPECT_TRUE(CTheme().LoadTheme(path, TRUE, -1, -1, nullptr, TRUE));
    // The valid first record is not applied either. The whole file is rejected and each window
    // only gets its default state.
    EXPECT_EQ(messages->Applied, std::vector<QByteArray>{"<default>"});
    EXPECT_EQ(watch->Applied, std::vector<QByteArray>{"<default>"});
}

TEST_F(ThemeWindowsTest, NewerVersionIsRefusedWithItsMessage)
{
    StateView* messages = Open(WindowType::MessageWindow, "MSG");
    QByteArray file = ThemeBytes(QStringLiteral("V"), 1001, {{4, 0, 1, "x"}});
    // The version field is bytes 8 and 9, low byte first. Writing 2001 there without recomputing
    // anything marks the file with a newer version.
    file[8] = char(2001 & 0xFF);
    file[9] = char(2001 >> 8);
    const QString path = ThemeFolder() + QStringLiteral("/V.thm");
    ASSERT_TRUE(WriteFile(path, file));
    kz::MessageBoxRecorder boxes;
    EXPECT_FALSE(CTheme().LoadTheme(path, TRUE, -1, -1, nullptr, TRUE));
    // Unlike a damaged file, a newer version is refused with this exact text, LoadTheme returns
    // FALSE, and no window is reset.
    EXPECT_EQ(boxes.texts(), std::vector<QString>{QStringLiteral("Incompatible Theme Version!Update the Theme file. ")});
    EXPECT_TRUE(messages->Applied.empty());
    EXPECT_TRUE(gApp.m_strCurrentTheme.isEmpty());
}

TEST_F(ThemeWindowsTest, ListingAndFindingByNameAndId)
{
    ASSERT_TRUE(WriteFile(ThemeFolder() + QStringLiteral("/a.thm"), ThemeBytes(QStringLiteral("KovaZora Standard"), 1, {})));
    ASSERT_TRUE(WriteFile(ThemeFolder() + QStringLiteral("/b.thm"), ThemeBytes(QStringLiteral("Night"), 1001, {})));
    // Id 0 marks a theme that listing leaves out but lookup by name still finds.
    ASSERT_TRUE(WriteFile(ThemeFolder() + QStringLiteral("/auto.thm"), ThemeBytes(QStringLiteral("Hidden"), 0, {})));
    ASSERT_TRUE(WriteFile(ThemeFolder() + QStringLiteral("/short.thm"), QByteArray("\0\0\0", 3)));
    ASSERT_TRUE(WriteFile(ThemeFolder() + QStringLiteral("/notes.txt"), ThemeBytes(QStringLiteral("Txt"), 5, {})));
    ASSERT_TRUE(WriteFile(UserFolder() + QStringLiteral("/u.thm"), ThemeBytes(QStringLiteral("Mine"), 1001, {})));

    QStringList names, paths;
    QList<uint> ids;
    // Only a.thm and b.thm are listed. Auto.thm has id 0, short.thm is too short to parse, and
    // notes.txt lacks the .thm extension.
    EXPECT_EQ(CTheme().ListThemes(CTheme::ListShared, names, paths, ids), 2);
    EXPECT_EQ(names, (QStringList{QStringLiteral("KovaZora Standard"), QStringLiteral("Night")}));
    EXPECT_EQ(ids, (QList<uint>{1, 1001}));
    EXPECT_EQ(paths.value(1), ThemeFolder() + QStringLiteral("/b.thm"));
    // Each call replaces the output lists rather than appending to them, so names holds only the
    // user folder's theme here.
    EXPECT_EQ(CTheme().ListThemes(CTheme::ListUser, names, paths, ids), 1);
    EXPECT_EQ(names, QStringList{QStringLiteral("Mine")});
    EXPECT_EQ(CTheme().ListThemes(CTheme::ListBoth, names, paths, ids), 3);

    QString path = QStringLiteral("unchanged");
    u16 id = 99;
    EXPECT_TRUE(CTheme().FindThemeByName(QStringLiteral("Hidden"), path, id));
    EXPECT_EQ(path, ThemeFolder() + QStringLiteral("/auto.thm"));
    EXPECT_EQ(+id, 0);
    EXPECT_TRUE(CTheme().FindThemeByName(QStringLiteral("Mine"), path, id));
    EXPECT_EQ(path, UserFolder() + QStringLiteral("/u.thm"));
    path = QStringLiteral("unchanged");
    id = 99;
    // Name matching is case-sensitive. A miss leaves the path and id outputs exactly as the caller
    // had them.
    EXPECT_FALSE(CTheme().FindThemeByName(QStringLiteral("night"), path, id));
    EXPECT_EQ(path, QStringLiteral("unchanged"));
    EXPECT_EQ(+id, 99);
}

TEST_F(ThemeWindowsTest, AnotherUsersTemporaryCopyIsNeverFound)
{
    ASSERT_TRUE(WriteFile(ThemeFolder() + QStringLiteral("/Theme_555_1-Temporary.thm"),
                          ThemeBytes(QStringLiteral("X (Modified)"), 0, {})));
    QString path;
    u16 id = 0;
    // Temporary copies are named Theme_<user>_<n>-Temporary. A copy under user 555 is never found
    // by name, while one under 1234, the user in Theme_1234_1.thm below, is.
    EXPECT_FALSE(CTheme().FindThemeByName(QStringLiteral("X (Modified)"), path, id));
    ASSERT_TRUE(WriteFile(ThemeFolder() + QStringLiteral("/Theme_1234_1-Temporary.thm"),
                          ThemeBytes(QStringLiteral("X (Modified)"), 0, {})));
    EXPECT_TRUE(CTheme().FindThemeByName(QStringLiteral("X (Modified)"), path, id));
    EXPECT_EQ(path, ThemeFolder() + QStringLiteral("/Theme_1234_1-Temporary.thm"));
}

TEST_F(ThemeWindowsTest, FoldersAndFileNames)
{
    CTheme theme;
    EXPECT_EQ(theme.GetThemeFolder(), ThemeFolder());
    EXPECT_EQ(theme.GetUserThemeFolder(), UserFolder());
    EXPECT_EQ(theme.GetMarketUserThemeFolder(0), ThemeFolder() + QStringLiteral("/User77CM"));
    // The first argument appears after the user id: market 0 goes with user 77 and market 1 with
    // user 1234. A nonzero second argument adds -Temporary.
    EXPECT_EQ(theme.GetUserThemeFileName(1, 0), QStringLiteral("Theme_1234_1.thm"));
    EXPECT_EQ(theme.GetUserThemeFileName(0, 1), QStringLiteral("Theme_77_0-Temporary.thm"));
}

} // namespace kztest
