// Scheme files as the terminal writes and reads them: record order and heads byte for byte,
// the filters of a load, hostile files and the fall-back to the standard and built-in colours.
#include "ColourSchemeFixture.h"

#include "settings/CAppRegistry.h"

namespace colourstest {
namespace {

using FileTest = ColourSchemeTest;

// Fill(base) sets colour i to base + i, so a value such as 0x30A read back at colour 10 shows that
// record 0x300 reached the right window.
TEST_F(FileTest, WritesMarketWatchesFirstThenKindsInFileOrder)
{
    FakeView* mw1 = View(7, 1);
    FakeView* mw3 = View(7, 3);
    FakeView* msg0 = View(4);
    FakeView* msg1 = View(4);
    FakeView* logon = View(1);
    FakeWindow* graph = Window(13);
    mw1->Fill(0x100);
    mw3->Fill(0x300);
    msg0->Fill(0x400);
    msg1->Fill(0x410);
    logon->Fill(0x10);
    graph->ColourBlock();
    std::memcpy(graph->ColourBlock(), "\x01\x00\x00\x00\x02\x00\x00\x00\x03\x00\x00\x00\x04\x00\x00\x00\x05\x00\x00\x00", 20);
    // Zeroed session defaults make every head for a kind with no open window carry all-zero
    // colours in the expected bytes.
    gApp.m_DefaultColours = SESSION_DEFAULT_COLOURS{};

    TestScheme scheme;
    scheme.CaptureFromWindows();
    scheme.WriteScheme();

    // Kinds without an open window appear only when the session keeps colours for them.
    FileBytes want;
    // Market-watch records carry the window's own number (1 and 3), while the two message windows
    // are numbered by position, 0 and 1.
    want.Record(7, 1, 11, 0x100).Record(7, 3, 11, 0x300);
    want.Record(4, 0, 3, 0x400).Record(4, 1, 3, 0x410);
    want.Record(1, 0, 2, 0x10);
    // Windowless kinds follow in a fixed order (12, 11, 8, 30, 40, 41, 37, 39, 31, 47), each with
    // its colour count. The open graph window's kind 13 record falls between 8 and 30.
    want.Head(12, 0);
    for (int i = 0; i < 8; ++i) want.U32(0);
    want.Head(11, 0).U32(0).U32(0).U32(0);
    want.Head(8, 0).U32(0).U32(0).U32(0).U32(0);
    want.Record(13, 0, 5, 1);
    want.Head(30, 0);
    for (int i = 0; i < 7; ++i) want.U32(0);
    want.Head(40, 0).U32(0).U32(0).U32(0).U32(0);
    want.Head(41, 0).U32(0).U32(0).U32(0).U32(0);
    want.Head(37, 0).U32(0).U32(0).U32(0).U32(0);
    want.Head(39, 0).U32(0).U32(0).U32(0);
    want.Head(31, 0).U32(0).U32(0);
    want.Head(47, 0).U32(0).U32(0).U32(0).U32(0);
    // Comparing as hex makes a mismatch show the bytes around it.
    EXPECT_EQ(ReadFile("Mine").toHex(), want.Bytes().toHex());
    EXPECT_FALSE(scheme.Modified());

    // Read back into cleared windows: every block comes back.
    for (FakeView* v : {mw1, mw3, msg0, msg1, logon})
        v->Fill(0);
    Pump();
    TestScheme reader;
    reader.LoadScheme();
    EXPECT_EQ(mw3->Colour(10), 0x30Au);
    EXPECT_EQ(mw1->Colour(0), 0x100u);
    EXPECT_EQ(msg1->Colour(2), 0x412u);
    EXPECT_EQ(logon->Colour(1), 0x11u);
    EXPECT_FALSE(reader.LoadFailed());
    const Posted posted = Pump();
    // One post per window that was coloured; market watches are posted by position (0 and 1), not
    // by their numbers 1 and 3.
    EXPECT_EQ(posted, (Posted{{7, 0}, {7, 1}, {4, 0}, {4, 1}, {1, 0}, {13, 0}}));
}

// LoadScheme(-1, -1) loads every kind. Market watch 1 and message window 1 are not open, so their
// records are skipped while the records after them still apply.
TEST_F(FileTest, RecordsOfClosedWindowsAreSkippedWholeAndLaterOnesStillLoad)
{
    FakeView* mw3 = View(7, 3);
    FakeView* msg0 = View(4);
    FileBytes f;
    f.Record(7, 1, 11, 0x100).Record(7, 3, 11, 0x300).Record(4, 1, 3, 0x410).Record(4, 0, 3, 0x400);
    f.Record(12, 0, 8, 0x1200).Record(9, 0, 4, 0x900);
    WriteFile("Mine", f.Bytes());

    TestScheme scheme;
    scheme.LoadScheme(-1, -1);
    EXPECT_EQ(mw3->Colour(0), 0x300u);
    EXPECT_EQ(msg0->Colour(0), 0x400u);
    EXPECT_EQ(scheme.Applied(7), 1);
    EXPECT_EQ(scheme.Applied(4), 1);
    // The closed market-by-order window's record went to the session's record for new windows.
    const COLORREF mboBack = gApp.m_DefaultColours.mbo[0];
    EXPECT_EQ(mboBack, 0x1200u);
    EXPECT_EQ(Pump(), (Posted{{7, 0}, {4, 0}}));
}

// Kind 12's record comes first and still updates the session defaults; the load stops after kind
// 13's record, so the message window's record is never reached.
TEST_F(FileTest, OneKindLoadStopsAfterItsRecord)
{
    FakeWindow* graph = Window(13);
    FakeView* msg = View(4);
    FileBytes f;
    f.Record(12, 0, 8, 0x1200).Record(13, 0, 5, 0x1300).Record(4, 0, 3, 0x400);
    WriteFile("Mine", f.Bytes());

    TestScheme scheme;
    scheme.LoadScheme(13, 0);
    EXPECT_EQ(graph->Colour(4), 0x1304u);
    EXPECT_EQ(msg->Colour(0), 0u);
    const COLORREF mboText = gApp.m_DefaultColours.mbo[1];
    EXPECT_EQ(mboText, 0x1201u);
    EXPECT_EQ(Pump(), (Posted{{13, 0}}));
}

// Market watch 4 is not open, so its record is appended to the table, the open window 2 is left
// alone, and nothing is posted.
TEST_F(FileTest, MarketWatchNumbersNotOpenGoToTheTable)
{
    FakeView* mw2 = View(7, 2);
    FileBytes f;
    f.Record(7, 2, 11, 0x200).Record(7, 4, 11, 0x400);
    WriteFile("Mine", f.Bytes());

    TestScheme scheme;
    ASSERT_EQ(scheme.Tables().marketWatch.size(), 1u);
    scheme.LoadScheme(7, 4);
    ASSERT_EQ(scheme.Tables().marketWatch.size(), 2u);
    const COLORREF appended = scheme.Tables().marketWatch[1].clrBack;
    EXPECT_EQ(appended, 0x400u);
    EXPECT_EQ(mw2->Colour(0), 0u);
    EXPECT_TRUE(Pump().empty());

    // A negative number asks for the table even when that market watch is open.
    scheme.LoadScheme(7, -2);
    ASSERT_EQ(scheme.Tables().marketWatch.size(), 3u);
    // Record 2's text colour is base 0x200 plus one.
    const COLORREF second = scheme.Tables().marketWatch[2].clrText;
    EXPECT_EQ(second, 0x201u);
    EXPECT_EQ(mw2->Colour(0), 0u);

    // The newest market watch takes its own record.
    scheme.CollectOpenWindows();
    scheme.ApplyToNewMarketWatch(7);
    EXPECT_EQ(mw2->Colour(0), 0x200u);
    EXPECT_EQ(Pump(), (Posted{{7, 0}}));
}

TEST_F(FileTest, KindZeroRecordColoursTheFrame)
{
    FakeWindow* frame = Window(0);
    WriteFile("Mine", FileBytes().Record(0, 0, 1, 0xABCDEF).Bytes());
    TestScheme scheme;
    scheme.LoadScheme();
    EXPECT_EQ(frame->Colour(0), 0xABCDEFu);
    EXPECT_EQ(Pump(), (Posted{{0, 0}}));
}

// The file has no kind-4 record, so the second message window copies the first one's colours,
// 0x700 + 2 at colour 2, and nothing is posted.
TEST_F(FileTest, LaterWindowsOfAKindWithoutRecordsTakeTheFirstOnesColours)
{
    FakeView* msg0 = View(4);
    FakeView* msg1 = View(4);
    msg0->Fill(0x700);
    WriteFile("Mine", FileBytes().Record(1, 0, 2, 0x10).Bytes());
    TestScheme scheme;
    scheme.LoadScheme();
    EXPECT_EQ(msg1->Colour(2), 0x702u);
    EXPECT_TRUE(Pump().empty());
}

// Each case starts with a valid record, and the whole file must still be refused: nothing is
// applied and nothing is posted.
TEST_F(FileTest, HostileFilesAreRefusedWhole)
{
    struct Case { const char* what; QByteArray bytes; };
    const QByteArray good = FileBytes().Record(4, 0, 3, 0x400).Bytes();
    QByteArray oversize = good;
    // Whole records are appended until the file is larger than kMaxFileBytes.
    while (oversize.size() <= CColorScheme::kMaxFileBytes)
        oversize += FileBytes().Record(4, 0, 3, 0x400).Bytes();
    const Case cases[] = {
        {"kind beyond the last", good + FileBytes().Record(68, 0, 3, 0x500).Bytes()},
        {"huge kind", good + FileBytes().Head(0xFFFFFFFFu, 0).Bytes()},
        {"truncated record", good + FileBytes().Record(4, 0, 3, 0x500).Bytes().left(15)},
        {"half a head", good + QByteArray("\x04\x00\x00", 3)},
        {"oversize", oversize},
    };
    FakeView* msg = View(4);
    for (const Case& c : cases) {
        WriteFile("Mine", c.bytes);
        msg->Fill(0);
        TestScheme scheme;
        // Keeping the name blocks the fall-back, so the refusal itself shows through LoadFailed.
        scheme.SetKeepName(true);
        scheme.SetSchemeName(QStringLiteral("Mine"));
        scheme.LoadScheme();
        EXPECT_TRUE(scheme.LoadFailed()) << c.what;
        EXPECT_EQ(msg->Colour(0), 0u) << c.what;
        EXPECT_TRUE(Pump().empty()) << c.what;
    }
    // A refused file is treated as unreadable: the standard scheme takes over.
    WriteFile("Mine", cases[0].bytes);
    WriteFile("KovaZora", FileBytes().Record(4, 0, 3, 0x900).Bytes());
    TestScheme scheme;
    // Without a kept name, the refused "Mine" gives way to "KovaZora", which also becomes the
    // session's scheme name.
    scheme.LoadScheme();
    EXPECT_EQ(msg->Colour(0), 0x900u);
    EXPECT_EQ(gApp.m_strColorScheme, QStringLiteral("KovaZora"));
}

TEST_F(FileTest, NegativeAndHugeIndexesAreSkipped)
{
    FakeView* msg = View(4);
    FakeView* mw = View(7, 1);
    // Only one message window is open, so neither 0xFFFFFFFF nor 2 matches it; the huge
    // market-watch number is skipped as well.
    FileBytes f;
    f.Record(4, 0xFFFFFFFFu, 3, 0x100).Record(4, 2, 3, 0x200).Record(7, 0x80000000u, 11, 0x300)
        .Record(7, static_cast<u32>(-1), 11, 0x700);
    WriteFile("Mine", f.Bytes());
    TestScheme scheme;
    scheme.LoadScheme();
    EXPECT_EQ(msg->Colour(0), 0u);
    // Market watch numbers are compared by their absolute value: -1 is number 1.
    EXPECT_EQ(mw->Colour(0), 0x700u);
}

// An empty file counts as a failure but is not treated as unreadable: no fall-back happens and the
// name stays "Mine".
TEST_F(FileTest, EmptyFileAppliesNothingAndDoesNotFallBack)
{
    FakeView* msg = View(4);
    WriteFile("Mine", QByteArray());
    WriteFile("KovaZora", FileBytes().Record(4, 0, 3, 0x900).Bytes());
    TestScheme scheme;
    scheme.LoadScheme();
    EXPECT_TRUE(scheme.LoadFailed());
    EXPECT_EQ(msg->Colour(0), 0u);
    EXPECT_EQ(gApp.m_strColorScheme, QStringLiteral("Mine"));
}

// With "Mine" absent the standard file is read; its colour 1 comes back as 0x901 and both names
// switch to it.
TEST_F(FileTest, MissingFileFallsBackToTheStandardScheme)
{
    FakeView* msg = View(4);
    WriteFile("KovaZora", FileBytes().Record(4, 0, 3, 0x900).Bytes());
    TestScheme scheme;
    scheme.LoadScheme();
    EXPECT_EQ(msg->Colour(1), 0x901u);
    EXPECT_EQ(scheme.SchemeName(), QStringLiteral("KovaZora"));
    EXPECT_EQ(gApp.m_strColorScheme, QStringLiteral("KovaZora"));
}

// With the name kept and its file missing, nothing loads and neither the standard scheme nor the
// built-in file is used.
TEST_F(FileTest, MissingFileWithKeptNameChangesNothing)
{
    FakeView* msg = View(4);
    WriteFile("KovaZora", FileBytes().Record(4, 0, 3, 0x900).Bytes());
    TestScheme scheme;
    scheme.SetKeepName(true);
    scheme.SetSchemeName(QStringLiteral("Gone"));
    scheme.LoadScheme();
    EXPECT_TRUE(scheme.LoadFailed());
    EXPECT_EQ(msg->Colour(0), 0u);
    EXPECT_EQ(gApp.m_strColorScheme, QStringLiteral("Mine"));
    // Still nothing when the flag was already set by an earlier failure.
    scheme.LoadScheme();
    EXPECT_EQ(msg->Colour(0), 0u);
    EXPECT_FALSE(QFile::exists(File("Color_42_CM")));
}

// Neither "Mine" nor "KovaZora" exists, so built-in colours are applied, written to Color_42_CM
// and saved under the ColorScheme setting, all without a message box.
TEST_F(FileTest, NoReadableSchemeGivesBuiltInColoursAndTheUsersOwnFile)
{
    FakeView* msg = View(4);
    FakeView* logon = View(1);
    gApp.m_DefaultColours = SESSION_DEFAULT_COLOURS{};
    kz::MessageBoxRecorder boxes;
    TestScheme scheme;
    scheme.LoadScheme();

    EXPECT_EQ(msg->Colour(1), KzRgb(162, 244, 166));
    EXPECT_EQ(logon->Colour(0), KzRgb(165, 164, 143));
    const COLORREF mktInqBack = gApp.m_DefaultColours.mktInquiry[0];
    EXPECT_EQ(mktInqBack, KzRgb(225, 225, 225));
    EXPECT_FALSE(scheme.LoadFailed());
    EXPECT_EQ(gApp.m_strColorScheme, QStringLiteral("Color_42_CM"));
    QString saved;
    CAppRegistry registry(gApp);
    ASSERT_EQ(registry.ReadSettingValue(QStringLiteral("ColorScheme"), saved, 0), 1);
    EXPECT_EQ(saved, QStringLiteral("Color_42_CM"));
    EXPECT_TRUE(boxes.texts().empty());

    // No market watch open: the file starts with five market-watch defaults numbered 1 to 5.
    const QByteArray file = ReadFile("Color_42_CM");
    ASSERT_GE(file.size(), 5 * 52);
    for (u32 n = 1; n <= 5; ++n) {
        const char* rec = file.constData() + (n - 1) * 52;
        EXPECT_EQ(qFromLittleEndian<u32>(rec), 7u);
        EXPECT_EQ(qFromLittleEndian<u32>(rec + 4), n);
        EXPECT_EQ(qFromLittleEndian<u32>(rec + 8 + 4), KzRgb(255, 255, 255));
        EXPECT_EQ(qFromLittleEndian<u32>(rec + 8 + 36), TestScheme::kHighlight);
    }
    EXPECT_EQ(qFromLittleEndian<u32>(file.constData() + 5 * 52), 4u);
    // The written file loads back.
    msg->Fill(0);
    TestScheme again;
    again.LoadScheme();
    EXPECT_EQ(msg->Colour(1), KzRgb(162, 244, 166));
}

TEST_F(FileTest, OneWindowLoadWithoutFilesGivesTheSingleWindowColours)
{
    FakeView* logon = View(1);
    FakeView* mw = View(7, 2);
    mw->Fill(0);
    TestScheme scheme;
    // A single-window load with no files uses the built-in colours for that window alone and names
    // the scheme "KovaZora", not the user's own file.
    scheme.LoadScheme(1, 0);
    EXPECT_EQ(logon->Colour(0), KzRgb(165, 164, 143));
    EXPECT_EQ(logon->Colour(1), KzRgb(255, 255, 255));
    EXPECT_EQ(gApp.m_strColorScheme, QStringLiteral("KovaZora"));
    EXPECT_EQ(Pump(), (Posted{{1, 0}}));

    TestScheme watch;
    watch.LoadScheme(7, 2);
    EXPECT_EQ(mw->Colour(9), KzRgb(0, 255, 0));
    EXPECT_EQ(mw->Colour(7), TestScheme::kHighlight);
    // Fill(0) left 0x0A in colour 10, and the built-in load does not overwrite it.
    EXPECT_EQ(mw->Colour(10), 0x0Au); // "Indicator Highlight" keeps its value
    EXPECT_EQ(Pump(), (Posted{{7, 0}}));
}

// The first write creates the missing folder silently.
TEST_F(FileTest, AMissingFolderIsCreatedAndOneThatCannotBeIsReported)
{
    View(4);
    kz::MessageBoxRecorder boxes;
    TestScheme scheme;
    scheme.CaptureFromWindows();
    scheme.WriteScheme();
    EXPECT_TRUE(QFile::exists(File("Mine")));
    EXPECT_TRUE(boxes.texts().empty());

    // A file in the folder's place: the folder cannot be made, and the failure is reported.
    ASSERT_TRUE(QDir(Folder()).removeRecursively());
    QFile blocker(Folder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The write is only attempted when the scheme is marked modified; after the failure it stays
    // modified.
    scheme.SetModified(true);
    scheme.WriteScheme();
    EXPECT_EQ(boxes.texts(), (std::vector<QString>{QStringLiteral(" FileOpen for writing not successful!!")}));
    EXPECT_TRUE(scheme.Modified());

    // Gone again (another logon's drive, a folder removed by hand): made again at the next write.
    ASSERT_TRUE(QFile::remove(Folder()));
    boxes.clear();
    scheme.WriteScheme();
    EXPECT_TRUE(QFile::exists(File("Mine")));
    EXPECT_TRUE(boxes.texts().empty());
}

} // namespace
} // namespace colourstest

namespace colourstest {
namespace {

// With log drive "A" for both markets, the built-in colours still reach the window, but no folder
// is created and no box is shown.
TEST_F(ColourSchemeTest, ProfileWithoutDriveKeepsNoFileAndShowsNoBox)
{
    for (int m = 0; m < 2; ++m)
        SetRecordField(gApp.m_Config[m].m_ConnectionSettings.LogDrive, QStringLiteral("A"));
    FakeView* msg = View(4);
    kz::MessageBoxRecorder boxes;
    TestScheme scheme;
    scheme.LoadScheme();
    EXPECT_EQ(msg->Colour(1), KzRgb(162, 244, 166));
    EXPECT_TRUE(boxes.texts().empty());
    EXPECT_FALSE(QDir(Folder()).exists());
}

} // namespace
} // namespace colourstest
