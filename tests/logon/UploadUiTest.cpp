// The "Upload Process" dialog and the upload run the logon window's Upload button starts: what
// the dialog shows for each file, the run's end texts and the common database's backup.
#include "logon/CUploadUI.h"
#include "logon/MasterFileUpload.h"

#include "localdb/CRDMDB.h"
#include "localdb/LdbHooks.h"
#include "settings/UtilFolders.h"
#include "settings/UtilLog.h"
#include "settings/KzPaths.h"
#include "settings/KzSettings.h"
#include "session/CAppSession.h"

#include "platform/KzWindow.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <functional>

#include <map>
#include <string>
#include <vector>

namespace kzt_upload_ui_test {

namespace {

std::string Fields(const std::map<int, std::string>& fields, int count)
{
    std::string s;
    for (int k = 0; k < count; ++k) {
        auto it = fields.find(k);
        s += (it == fields.end() ? std::string() : it->second) + "|";
    }
    return s;
}

class UploadRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        // Settings are stored under the temporary folder, and drive letter D is mapped to its
        // "drive" subfolder, which is created first so the mapping points at an existing folder.
        kz::Settings::setStorageFolder(m_root.filePath("settings"));
        QDir(m_root.path()).mkpath("drive");
        ASSERT_TRUE(kz::Paths::setDriveRoot(u'D', m_root.filePath("drive")));
        UtilLog::SetAppLogFile(m_root.filePath("appln.log"));
        gApp.ResetForTest();
        // Registers the test's own thread as thread slot 0 of the application session.
        gApp.SetThreadSlot(0, QThread::currentThread(), kz::GetCurrentThreadId());
        // Both market configurations, 0 and 1, get log drive "D". The files that Write puts in the
        // "drive" folder are the ones a run finds through that letter.
        for (int m = 0; m < 2; ++m) {
            gApp.m_Config[m].m_ConnectionSettings = CONNECTION_SETTINGS{};
            SetRecordField(gApp.m_Config[m].m_ConnectionSettings.LogDrive, QStringLiteral("D"));
        }
        gApp.m_nCurrentMarket = 0;
        gApp.m_pDB = &m_db;
        // The session and the local-database hook both point at the fixture's m_db, so the run and
        // the checks after it use the same database object.
        SetKovaPlusDB(&m_db);
        LdbEnvironment env;
        // Records the box's first text and the thread that raised it, so tests can check both the
        // message and that it came from the reading thread.
        env.messageBox = [this](const std::string& t, const std::string&) {
            m_boxes.push_back(t);
            m_boxThreads.push_back(QThread::currentThread());
        };
        SetLdbEnvironment(env);
    }

    // Closes the databases before detaching m_db, and clears the environment whose box hook
    // captures this, so no later test calls into a destroyed fixture.
    void TearDown() override
    {
        gApp.CloseCommonDBForThread();
        m_db.CloseThreadDatabases();
        SetLdbEnvironment(LdbEnvironment{});
        gApp.m_pDB = nullptr;
        SetKovaPlusDB(nullptr);
        gApp.ResetForTest();
        UtilLog::SetAppLogFile(QString());
        kz::Settings::setStorageFolder(QString());
    }

    // Writes each line with CRLF endings into the mapped drive folder. WriteOnly truncates, so
    // writing a name again replaces the earlier file. The ASSERT only returns from this helper,
    // not from the calling test.
    void Write(const char* name, const std::vector<std::string>& lines)
    {
        QFile f(m_root.filePath("drive") + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (const auto& l : lines)
            f.write((l + "\r\n").c_str());
    }

    // Writes the three input files, each a header line followed by one record. Security numbers
    // 27001 (ZOR) and 11 (CM) are the first fields, which later tests look up.
    void WriteAll()
    {
        Write("participant_zor.txt", {"KOVAZOR", "P1|Alpha|A|N|10"});
        Write("security_zor.txt", {"KOVAZOR", Fields({{0, "27001"}, {1, "LEND"}, {2, "SL"}, {43, "10"}}, 48)});
        Write("security.txt", {"KOVACM", Fields({{0, "11"}, {1, "ACME"}, {2, "EQ"}, {50, "10"}, {51, "N"}}, 54)});
    }

    QString Text(CUploadUI& d, int id) { return d.Line(id)->text(); }

    // A participant file long enough for several progress reports; lastFlag: the delete flag
    // of its last record.
    void WriteLongParticipantFile(char lastFlag)
    {
        // Header plus 1000 ordinary records P0 to P999, then PLAST, which carries the chosen
        // delete flag: 1002 lines in all. 'X' makes the file fail only at its end.
        std::vector<std::string> lines{"KOVAZOR"};
        for (int i = 0; i < 1000; ++i)
            lines.push_back("P" + std::to_string(i) + "|Participant " + std::to_string(i) + "|A|N|10");
        lines.push_back(std::string("PLAST|Last|A|") + lastFlag + "|10");
        Write("participant_zor.txt", lines);
    }

    // Starts a run from the event loop, calls `whileReading` from a timer of the GUI thread for
    // as long as the participant file is read, and waits for the run's end. Returns the run's
    // status line; beats: how often the timer fired while the file was read.
    QString RunFromEventLoop(CUploadUI*& dialog, const std::function<void()>& whileReading = {})
    {
        // The per-file codes Run writes here are not checked by the tests that use this helper.
        uint32_t found[4] = {};
        bool done = false;
        QString line;
        // An interval of 0 fires on each event-loop pass. A beat counts only while the status
        // reads "Uploading....Please  Wait" and the participant line reads File Found, that is,
        // while the participant file is read. The dialog check lets whileReading null the pointer.
        QTimer beat;
        beat.setInterval(0);
        QObject::connect(&beat, &QTimer::timeout, [&] {
            if (!done && dialog && dialog->StatusText() == QStringLiteral("Uploading....Please  Wait") &&
                Text(*dialog, CUploadUI::kZoraParticipantLine) ==
                    QStringLiteral("ZOR Participant............File Found")) {
                ++m_beats;
                m_mostRecordsShown = std::max(m_mostRecordsShown, dialog->RecordsRead());
                if (whileReading)
                    whileReading();
            }
        });
        beat.start();
        // The reference is taken before the run starts, so Run gets the dialog even if
        // whileReading later sets the pointer to null.
        CUploadUI& d = *dialog;
        // Starting Run from a zero-delay timer puts it inside the event loop that qWaitFor spins,
        // so the beat timer can fire while the run is in progress.
        QTimer::singleShot(0, [&] {
            line = MasterFileUpload::Run(d, found);
            done = true;
        });
        // qWaitFor keeps processing events for up to 300000 ms, five minutes, until the run sets
        // done.
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 300000));
        return line;
    }

    QTemporaryDir m_root;
    CRDMDB m_db;
    // m_boxes and m_boxThreads grow together, so index i of each describes the same box.
    std::vector<std::string> m_boxes;
    std::vector<QThread*> m_boxThreads;
    int m_beats = 0;
    // The largest RecordsRead value any counted beat saw.
    int m_mostRecordsShown = 0;
};

} // namespace

// The found and not-found texts are compared exactly. Their dot counts differ, and the
// participant's not-found text starts with a space.
TEST(UploadDialog, ControlsAndFoundTexts)
{
    CUploadUI d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Upload Process"));
    EXPECT_EQ(d.OkButton()->text(), QStringLiteral("OK"));
    EXPECT_EQ(d.Check(CUploadUI::kZoraParticipantCheck)->text(), QStringLiteral("ZORA Participant"));
    EXPECT_EQ(d.Check(CUploadUI::kCMSecurityCheck)->text(), QStringLiteral("CM Security"));
    EXPECT_EQ(d.Check(CUploadUI::kZoraSecurityCheck)->text(), QStringLiteral("ZORA Security"));

    // Each case pairs a member-function pointer with the line it updates and the two texts
    // expected for kFileFound and kFileNotFound.
    struct Case {
        void (CUploadUI::*show)(int);
        int line;
        const char* found;
        const char* notFound;
    } cases[] = {
        {&CUploadUI::ShowZORAParticipantFound, CUploadUI::kZoraParticipantLine, "ZOR Participant............File Found",
         " ZOR Participant.........File Not Found"},
        {&CUploadUI::ShowZORASecurityFound, CUploadUI::kZoraSecurityLine, "ZOR Security................File Found",
         "ZOR Security..............File Not Found"},
        {&CUploadUI::ShowCMSecurityFound, CUploadUI::kCMSecurityLine, "CM Security.................File Found",
         "CM Security..............File Not Found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.found);
        (d.*c.show)(CUploadUI::kFileFound);
        EXPECT_EQ(d.Line(c.line)->text(), QString::fromLatin1(c.found));
        (d.*c.show)(102); // any other code changes nothing
        EXPECT_EQ(d.Line(c.line)->text(), QString::fromLatin1(c.found));
        (d.*c.show)(CUploadUI::kFileNotFound);
        EXPECT_EQ(d.Line(c.line)->text(), QString::fromLatin1(c.notFound));
    }
    // Marking the CM security file uploaded both ticks its check box and rewrites its line.
    d.ShowCMSecurityUploaded();
    EXPECT_TRUE(d.Check(CUploadUI::kCMSecurityCheck)->isChecked());
    EXPECT_EQ(d.Line(CUploadUI::kCMSecurityLine)->text(), QStringLiteral("CM Security.................Uploaded"));

    // Showing the dialog starts it afresh.
    d.show();
    EXPECT_FALSE(d.Check(CUploadUI::kCMSecurityCheck)->isChecked());
    EXPECT_EQ(d.Line(CUploadUI::kCMSecurityLine)->text(), QStringLiteral("CM Security"));
    EXPECT_EQ(d.Line(CUploadUI::kZoraParticipantLine)->text(), QStringLiteral("ZORA Participant"));
}

// Only security.txt exists, so the two ZOR files are reported not found while the CM file is
// uploaded.
TEST_F(UploadRun, OnlyTheCapitalMarketFileLeavesTheDialogOpen)
{
    Write("security.txt", {"KOVACM", Fields({{0, "11"}, {1, "ACME"}, {2, "EQ"}, {50, "10"}, {51, "N"}}, 54)});
    CUploadUI d;
    // Pre-filling with 9 shows that Run writes slots 0 to 2. Slot 3 is not checked.
    uint32_t found[4] = {9, 9, 9, 9};
    // An empty return goes with the dialog staying open with OK enabled and the status "Upload
    // completed.".
    EXPECT_EQ(MasterFileUpload::Run(d, found), QString());
    EXPECT_EQ(found[0], 0u);
    EXPECT_EQ(found[1], 0u);
    EXPECT_EQ(found[2], 1u);
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(d.OkButton()->isEnabled());
    EXPECT_EQ(d.StatusText(), QStringLiteral("Upload completed."));
    EXPECT_EQ(Text(d, CUploadUI::kZoraParticipantLine), QStringLiteral(" ZOR Participant.........File Not Found"));
    EXPECT_EQ(Text(d, CUploadUI::kZoraSecurityLine), QStringLiteral("ZOR Security..............File Not Found"));
    EXPECT_EQ(Text(d, CUploadUI::kCMSecurityLine), QStringLiteral("CM Security.................Uploaded"));
    EXPECT_TRUE(d.Check(CUploadUI::kCMSecurityCheck)->isChecked());
    EXPECT_FALSE(d.Check(CUploadUI::kZoraSecurityCheck)->isChecked());
    EXPECT_TRUE(m_boxes.empty());
    // KZORldbUpdate.out appears in the drive folder even though the run was only partial.
    EXPECT_TRUE(QFileInfo::exists(m_root.filePath("drive") + "/KZORldbUpdate.out"));

    // The OK button closes it.
    d.OkButton()->click();
    EXPECT_FALSE(d.isVisible());
}

TEST_F(UploadRun, AllThreeFilesCloseTheDialogAndBackUpTheDatabase)
{
    WriteAll();
    CUploadUI d;
    uint32_t found[4] = {};
    // With all three files the run returns the success text and hides the dialog itself.
    EXPECT_EQ(MasterFileUpload::Run(d, found), QStringLiteral("Upload Completed Successfully"));
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.StatusText(), QStringLiteral("Upload Completed Successfully"));
    for (int id : {CUploadUI::kZoraParticipantCheck, CUploadUI::kCMSecurityCheck, CUploadUI::kZoraSecurityCheck})
        EXPECT_TRUE(d.Check(id)->isChecked()) << id;
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_TRUE(QFileInfo::exists(m_root.filePath("drive") + "/KOVAZORADB-DSK/BACKUP/ComKovaZoraDB.bak"));

    // OpenCommonDB returns 1 on success. GetSecurityInfo returning 0 for 11 and 27001 shows a
    // record from each security file reached the common database.
    ASSERT_EQ(gApp.OpenCommonDB(0), 1);
    ldb_security_info s{};
    EXPECT_EQ(m_db.GetSecurityInfo(11, &s), 0);
    EXPECT_EQ(m_db.GetSecurityInfo(27001, &s), 0);
}

TEST_F(UploadRun, AStoppedUploadKeepsTheLastGoodBackup)
{
    WriteAll();
    {
        CUploadUI d;
        uint32_t found[4] = {};
        ASSERT_EQ(MasterFileUpload::Run(d, found), QStringLiteral("Upload Completed Successfully"));
    }
    const QString backup = m_root.filePath("drive") + "/KOVAZORADB-DSK/BACKUP/ComKovaZoraDB.bak";
    // Returns an empty array when the file cannot be opened, so the non-empty check below also
    // proves the backup exists.
    const auto bytes = [&] {
        QFile f(backup);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray good = bytes();
    ASSERT_FALSE(good.isEmpty());

    // The capital-market file stops at its second line (a bad delete flag) after its first line
    // reached the database: the upload is partial and the backup stays the last good one.
    Write("security.txt", {"KOVACM", Fields({{0, "12"}, {1, "NEWONE"}, {2, "EQ"}, {50, "20"}, {51, "N"}}, 54),
                           Fields({{0, "13"}, {1, "BAD"}, {2, "EQ"}, {50, "20"}, {51, "X"}}, 54)});
    CUploadUI d;
    uint32_t found[4] = {};
    // The partial run returns an empty string, yet security 12 from the first record is in the
    // database, and the backup bytes are unchanged.
    EXPECT_EQ(MasterFileUpload::Run(d, found), QString());
    EXPECT_EQ(d.StatusText(), QStringLiteral("Upload completed."));
    ASSERT_EQ(gApp.OpenCommonDB(0), 1);
    ldb_security_info s{};
    EXPECT_EQ(m_db.GetSecurityInfo(12, &s), 0);
    EXPECT_EQ(bytes(), good);
}

TEST_F(UploadRun, FailuresTable)
{
    struct Case {
        const char* drive;
        bool files;
        const char* status;
    } cases[] = {
        {"D", false, "Upload failed."},
        {"A", true, "Error! Could't Open Common Database"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // Each case starts with no common database left open by this thread from the case before.
        gApp.CloseCommonDBForThread();
        SetRecordField(gApp.m_Config[0].m_ConnectionSettings.LogDrive, QString::fromLatin1(c.drive));
        if (c.files)
            WriteAll();
        CUploadUI d;
        uint32_t found[4] = {};
        EXPECT_EQ(MasterFileUpload::Run(d, found), QString());
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(d.OkButton()->isEnabled());
        EXPECT_EQ(d.StatusText(), QString::fromLatin1(c.status));
        // Both failures leave the progress bar at 4.
        EXPECT_EQ(d.Progress()->value(), 4);
        EXPECT_FALSE(d.Check(CUploadUI::kCMSecurityCheck)->isChecked());
    }
    // Neither failure produced a backup.
    EXPECT_FALSE(QFileInfo::exists(m_root.filePath("drive") + "/KOVAZORADB-DSK/BACKUP/ComKovaZoraDB.bak"));
}

// The files are read by a thread of their own: the GUI thread's event loop goes on meanwhile,
// the records read reach the dialog, and a box about a bad record comes from the reading thread
// with the texts of before.
TEST_F(UploadRun, FilesAreReadWhileTheGuiThreadKeepsRunning)
{
    WriteLongParticipantFile('X');
    // Allocated on the heap because RunFromEventLoop takes the pointer by reference.
    auto* d = new CUploadUI;
    EXPECT_EQ(RunFromEventLoop(d), QString());
    // More than one beat shows the GUI event loop ran repeatedly while the file was read.
    EXPECT_GT(m_beats, 1);
    // At least 250 of the 1001 participant records were reported to the dialog during reading.
    EXPECT_GE(m_mostRecordsShown, 250);
    // Exactly one box, caused by PLAST's 'X' flag. The expected text ends with a space.
    ASSERT_EQ(m_boxes, std::vector<std::string>{"Invalid Character in Delete flag in Participant file "});
    EXPECT_NE(m_boxThreads[0], QThread::currentThread());
    EXPECT_EQ(d->StatusText(), QStringLiteral("Upload completed."));
    EXPECT_EQ(Text(*d, CUploadUI::kZoraParticipantLine), QStringLiteral("ZOR Participant............File Found"));
    // The participant check stays unticked because its file stopped at the bad flag.
    EXPECT_FALSE(d->Check(CUploadUI::kZoraParticipantCheck)->isChecked());
    EXPECT_TRUE(d->OkButton()->isEnabled());
    EXPECT_EQ(d->Progress()->value(), 4);
    delete d;
}

// Closing the dialog while a file is read leaves the run to end as it would have.
TEST_F(UploadRun, ClosingTheDialogWhileReadingLetsTheRunEnd)
{
    WriteAll();
    // Overwrites WriteAll's short participant file with the long one, whose flags are all 'N', so
    // every file is valid.
    WriteLongParticipantFile('N');
    auto* d = new CUploadUI;
    // reject is called on every counted beat, yet the run still finishes with the success text.
    EXPECT_EQ(RunFromEventLoop(d, [&] { d->reject(); }), QStringLiteral("Upload Completed Successfully"));
    EXPECT_GT(m_beats, 0);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->StatusText(), QStringLiteral("Upload Completed Successfully"));
    for (int id : {CUploadUI::kZoraParticipantCheck, CUploadUI::kCMSecurityCheck, CUploadUI::kZoraSecurityCheck})
        EXPECT_TRUE(d->Check(id)->isChecked()) << id;
    EXPECT_TRUE(m_boxes.empty());
    delete d;

    // Security 11 from the CM file is in the database after the closed-dialog run.
    ASSERT_EQ(gApp.OpenCommonDB(0), 1);
    ldb_security_info s{};
    EXPECT_EQ(m_db.GetSecurityInfo(11, &s), 0);
}

// The dialog may go (with its logon window) while a file is read: the run stops showing and
// ends without touching it.
TEST_F(UploadRun, DialogDestroyedWhileReadingEndsTheRunQuietly)
{
    WriteAll();
    WriteLongParticipantFile('N');
    CUploadUI* d = new CUploadUI;
    QPointer<CUploadUI> alive(d);
    EXPECT_EQ(RunFromEventLoop(d, [&] {
                  // d is the very variable RunFromEventLoop holds as dialog, so setting it to null
                  // stops later beats from touching the deleted dialog.
                  if (d->RecordsRead() > 0) { // the reading thread is past its first records
                      delete d;
                      d = nullptr;
                  }
              }),
              QString());
    // The QPointer confirms the dialog really was destroyed, and the run returned an empty string
    // without raising any box.
    EXPECT_TRUE(alive.isNull());
    EXPECT_GT(m_beats, 0);
    EXPECT_TRUE(m_boxes.empty());
}

} // namespace kzt_upload_ui_test
