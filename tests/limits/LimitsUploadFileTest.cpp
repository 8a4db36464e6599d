// The upload file: the lines kept as read, the results written into them, and the user's file
// replaced only by a complete new one.
#include "LimitsFixture.h"

#include "limits/CLimitsUpload.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace limitstest;

class LimitsUploadFile : public LimitsFixture
{
};

TEST_F(LimitsUploadFile, TheResultFileReplacesTheInputWithoutWritingIntoIt)
{
    // The input mixes a CRLF line and an LF line, and each result line keeps its own ending.
    const QString path = WriteFile("u.csv", "a,b\r\nc\n");
    // A second name of the same file keeps what was there: the input is never rewritten in place.
    const QString link = dir.filePath("link.csv");
    // The hard link shares the input's inode, so writing into the input in place would change what
    // the link reads too.
    ASSERT_EQ(::link(path.toLocal8Bit().constData(), link.toLocal8Bit().constData()), 0);

    CLimitsUpload upload;
    int failure = 0;
    ASSERT_EQ(upload.Load(path, &failure), 1);
    ASSERT_EQ(upload.Take(), CLimitsUpload::Step::Line);
    // The result goes into the field numbered by the first argument, with the line padded by empty
    // fields up to it. "a,b" with 4 becomes "a,b,,,Success" because 0 is written as "Success". "c"
    // with 2 and 16041 becomes "c,,16041".
    upload.RecordResult(4, 0);
    upload.Advance();
    ASSERT_EQ(upload.Take(), CLimitsUpload::Step::Line);
    upload.RecordResult(2, 16041);
    upload.Advance();
    // After the last line's Advance, Take reports the end instead of another line.
    EXPECT_EQ(upload.Take(), CLimitsUpload::Step::Finished);
    EXPECT_EQ(upload.Finish(CLimitsUpload::kFinished),
              "Upload process finished. See file for details. (2 Records Processed: 2 Successful: 0 Failed)");
    EXPECT_EQ(ReadFile(path), "a,b,,,Success\r\nc,,16041\n");
    EXPECT_EQ(ReadFile(link), "a,b\r\nc\n");
    // Only the input and its link are left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2) << "no working file is left behind";
}

TEST_F(LimitsUploadFile, AFailedWriteReportsItself)
{
    // The input sits in its own folder so that deleting the folder after Load leaves nowhere to
    // write the results.
    const QString sub = dir.filePath("sub");
    ASSERT_TRUE(QDir().mkpath(sub));
    const QString path = sub + "/u.txt";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x\n");
    f.close();
    CLimitsUpload upload;
    int failure = 0;
    ASSERT_EQ(upload.Load(path, &failure), 1);
    ASSERT_EQ(upload.Take(), CLimitsUpload::Step::Line);
    upload.RecordResult(1, 0);
    // The folder is removed after a result is recorded but before Finish, so the failure happens
    // while the results are written.
    ASSERT_TRUE(QDir(sub).removeRecursively());
    EXPECT_EQ(upload.Finish(CLimitsUpload::kFinished),
              "Upload process finished. Failed to write to file. (1 Records Processed: 1 Successful: 0 Failed)");
    // A failed write still ends the upload.
    EXPECT_FALSE(upload.Running());
}

TEST_F(LimitsUploadFile, AnEmptyFileIsNotRewritten)
{
    // An empty file loads and gives no line, so the first Take already reports the end.
    const QString path = WriteFile("e.csv", "");
    QFileInfo before(path);
    CLimitsUpload upload;
    int failure = 0;
    ASSERT_EQ(upload.Load(path, &failure), 1);
    EXPECT_EQ(upload.Take(), CLimitsUpload::Step::Finished);
    // Replacing the file would give it a new inode, so an unchanged inode shows the file was left
    // as it was.
    struct stat st1 {}, st2 {};
    ::stat(path.toLocal8Bit().constData(), &st1);
    EXPECT_EQ(upload.Finish(CLimitsUpload::kFinished),
              "Upload process finished. See file for details. (0 Records Processed: 0 Successful: 0 Failed)");
    ::stat(path.toLocal8Bit().constData(), &st2);
    EXPECT_EQ(st1.st_ino, st2.st_ino);
}

} // namespace
