// The resume file: a new file's bytes, updates that change only the entry's time, the shared
// file of the broadcast kinds, and damaged files.
#include "ReportFixture.h"

#include "reports/CRRQData.h"

#include <QDir>
#include <QFile>

class ResumeFile : public ReportFixture
{
protected:
    QString Folder() const { return m_root.filePath("reports"); }
    // Reads the whole resume file of one user, under the name CRRQData::FileName gives for that
    // user.
    QByteArray Bytes(int user) const { return Read(QDir(Folder()).filePath(CRRQData::FileName(user))); }
};

TEST_F(ResumeFile, NewFileHasFiveKindsWithOneCopyAndNoTimes)
{
    // The first argument is the market. Loading a user who has no file creates one with the
    // defaults.
    CRRQData data(0, Folder(), 42);
    ASSERT_TRUE(data.Load());
    const QByteArray b = Bytes(42);
    // 1564 bytes is a 4-byte little-endian count of 5 plus 30 entries of 52 bytes each, of which
    // only the first five are filled.
    ASSERT_EQ(b.size(), 1564);
    EXPECT_EQ(b.left(4), QByteArray("\x05\x00\x00\x00", 4));
    const char* titles[] = {"OPEN ORDERS", "ORDER LOG", "TRADES DONE ", "MARKET STATI", "MARKET INDIC"};
    for (int e = 0; e < 5; ++e) {
        // In each entry, byte 1 holds the kind (1 to 5) and byte 5 the copy count as the digit
        // '1'. Bytes 23 to 34 hold the title, cut or padded with NULs to 12, and bytes 44 to 47
        // the time, which is 0 here.
        const QByteArray entry = b.mid(4 + 52 * e, 52);
        EXPECT_EQ(entry[1], char(e + 1));
        EXPECT_EQ(entry[5], '1');
        QByteArray title(titles[e]);
        title.resize(12, '\0');
        EXPECT_EQ(entry.mid(23, 12), title);
        EXPECT_EQ(entry.mid(44, 8), QByteArray("\0\0\0\0\x01\0\0\0", 8));
    }
    EXPECT_EQ(b.mid(4 + 52 * 5), QByteArray(52 * 25, '\0'));
}

TEST_F(ResumeFile, UpdateChangesOnlyTheEntrysTimeAndLeavesNoTemporaryFile)
{
    CRRQData data(0, Folder(), 5);
    ASSERT_TRUE(data.Load());
    // Changing the copies first gives the later update a non-default value that it must keep.
    ASSERT_TRUE(data.SetCopies(0, '3'));
    ASSERT_TRUE(data.Save());
    const QByteArray before = Bytes(5);
    // Kind 2 is entry 1, so its time lies at 4 + 52 + 44 = 100. It is written little-endian, so
    // 0x01020304 becomes 04 03 02 01.
    ASSERT_TRUE(CRRQData::UpdateResumeFile(Folder(), 5, 2, 0x01020304u));
    const QByteArray after = Bytes(5);
    ASSERT_EQ(after.size(), 1564);
    for (int i = 0; i < 1564; ++i) {
        if (i < 100 || i > 103) {
            ASSERT_EQ(after[i], before[i]) << i;
        }
    }
    EXPECT_EQ(after.mid(100, 4), QByteArray("\x04\x03\x02\x01", 4));
    // No temporary file is left in the folder after the update.
    EXPECT_FALSE(QFile::exists(QDir(Folder()).filePath("temp.rrq")));
}

TEST_F(ResumeFile, BroadcastTimesComeFromTheSharedFile)
{
    // User 0 writes the shared file. User 9's own update of kind 4 (55) is not what is read back
    // for that kind.
    ASSERT_TRUE(CRRQData::UpdateResumeFile(Folder(), 0, 4, 1000));
    ASSERT_TRUE(CRRQData::UpdateResumeFile(Folder(), 0, 5, 2000));
    ASSERT_TRUE(CRRQData::UpdateResumeFile(Folder(), 9, 4, 55));
    ASSERT_TRUE(CRRQData::UpdateResumeFile(Folder(), 9, 1, 77));
    CRRQData data(1, Folder(), 9);
    ASSERT_TRUE(data.Load());
    // GetTime takes the kind minus one. Kind 1 comes from user 9's file (77), while kinds 4 and 5
    // come from the shared file.
    EXPECT_EQ(data.GetTime(0), 77u);
    EXPECT_EQ(data.GetTime(3), 1000u);
    EXPECT_EQ(data.GetTime(4), 2000u);
}

TEST_F(ResumeFile, DamagedFilesAreRebuiltNotReadAsGarbage)
{
    struct Case
    {
        const char* what;
        QByteArray content;
    } cases[] = {
        {"short", QByteArray("\x05\x00\x00\x00garbage", 11)},
        {"long", QByteArray(2000, 'x')},
        {"wrong kinds", QByteArray(1564, '\x07')},
    };
    // Each case writes a damaged file. Load rebuilds it with the defaults and rewrites it at the
    // full 1564 bytes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir().mkpath(Folder());
        QFile f(QDir(Folder()).filePath(CRRQData::FileName(3)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.content);
        f.close();
        CRRQData data(0, Folder(), 3);
        ASSERT_TRUE(data.Load());
        EXPECT_EQ(data.GetCopies(2), '1');
        EXPECT_EQ(data.GetTime(2), 0u);
        EXPECT_EQ(Bytes(3).size(), 1564);
    }
}

TEST_F(ResumeFile, CopiesTakeOnlyDigits)
{
    CRRQData data(0, Folder(), 1);
    ASSERT_TRUE(data.Load());
    EXPECT_FALSE(data.SetCopies(1, 'x'));
    // Copies take only digits, and index 7 lies past the five kinds.
    EXPECT_FALSE(data.SetCopies(7, '2'));
    EXPECT_TRUE(data.SetCopies(1, '9'));
    EXPECT_EQ(data.GetCopies(1), '9');
}
