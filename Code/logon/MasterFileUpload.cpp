#include "logon/MasterFileUpload.h"

#include "logon/CUploadUI.h"
#include "localdb/CUploadLDB.h"
#include "settings/UtilFolders.h"
#include "settings/KzPaths.h"
#include "session/CAppSession.h"
#include "session/SessionDatabase.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

#include <atomic>
#include <memory>

namespace MasterFileUpload {

namespace {

int ActiveMarket()
{
    const int m = gApp.m_nCurrentMarket;
    return m == 0 || m == 1 ? m : 0;
}

// Lets the dialog repaint and the progress move between the steps of a run.
void KeepResponsive()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// One file's upload (CUploadLDB::UploadParticipant and its kind): 1 when every record was handled.
using UploadStep = int (CUploadLDB::*)();

// The reading thread takes a free worker slot of the session for the time of one file, since
// the database hands out its handles per thread and the session opens them per slot.
int TakeFreeWorkerSlot()
{
    for (int slot = 1; slot < kThreadSlotCount; ++slot) {
        if (!gApp.GetThread(slot)) {
            gApp.SetThreadSlot(slot, QThread::currentThread(), kz::GetCurrentThreadId());
            return slot;
        }
    }
    return -1;
}

// Runs one file's upload on a thread of its own while the GUI thread's event loop goes on, so
// the dialog repaints, shows the records read as they come and can be moved or closed. Returns
// the step's result; -1 when the step could not run off the GUI thread (no free worker slot, or
// the common database would not open there), which leaves it to the caller's own thread.
int ReadOffGuiThread(const QPointer<CUploadUI>& dialog, CUploadLDB& upload, UploadStep step, int market)
{
    std::atomic<int> result{-1};
    // Set as the reader's last step and read after the wait: the hand-over of `upload` (its
    // progress hook, its handles) back to this thread, in a form the thread checker sees too.
    std::atomic<bool> readerDone{false};
    // The reader posts to this object of the GUI thread, which alone may look at the dialog.
    QEventLoop loop;
    std::unique_ptr<QThread> reader(QThread::create([&upload, step, market, &loop, &dialog, &result, &readerDone] {
        struct Done {
            std::atomic<bool>& flag;
            ~Done() { flag.store(true, std::memory_order_release); }
        } done{readerDone};
        const int slot = TakeFreeWorkerSlot();
        if (slot < 0)
            return;
        if (gApp.OpenCommonDB(market) == 1) {
            // CUploadLDB calls its hook once every 250 records.
            int records = 0;
            upload.SetProgressHook([&loop, &dialog, &records] {
                records += 250;
                QMetaObject::invokeMethod(&loop, [&dialog, n = records] {
                    if (dialog)
                        dialog->ShowRecordsRead(n);
                }, Qt::QueuedConnection);
            });
            result = (upload.*step)();
            upload.SetProgressHook(nullptr);
        }
        CloseDatabasesOfEndingThread();
        if (gApp.GetThread(slot) == QThread::currentThread())
            gApp.ClearThreadSlot(slot);
    }));
    QObject::connect(reader.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    reader->start();
    loop.exec();
    reader->wait();
    while (!readerDone.load(std::memory_order_acquire))
        QThread::yieldCurrentThread();
    // The counts still queued arrive before the step's end is shown.
    QCoreApplication::sendPostedEvents(&loop, QEvent::MetaCall);
    return result;
}

void Finish(CUploadUI& dialog)
{
    dialog.OkButton()->setEnabled(true);
    dialog.Progress()->setValue(dialog.Progress()->maximum());
}

// Each run starts from the dialog's initial lines, with OK held back until the run ends.
void StartDialog(CUploadUI& dialog)
{
    if (dialog.isVisible())
        dialog.hide();
    dialog.setGeometry(40, 100, 280, 290);
    dialog.setModal(true);
    dialog.show();
    dialog.repaint();
    dialog.OkButton()->setEnabled(false);
    dialog.Progress()->setRange(0, 4);
    dialog.SetStatusText(QStringLiteral("Uploading....Please  Wait"));
}

// The found flags in the logon window's order: participants, lending-market and capital-market
// securities (the fourth flag is not a file of this upload and stays 0).
void FindMasterFiles(const QString& root, uint32_t (&fileFound)[4])
{
    const auto exists = [&](const char* name) {
        const std::string path = CUploadLDB::DrivePath(root.toStdString(), name);
        return !path.empty() && QFileInfo(QString::fromStdString(path)).isFile() ? 1u : 0u;
    };
    fileFound[0] = exists(CUploadLDB::kParticipantFile);
    fileFound[1] = exists(CUploadLDB::kZoraSecurityFile);
    fileFound[2] = exists(CUploadLDB::kCMSecurityFile);
}

void ReportNoFiles(CUploadUI& dialog)
{
    dialog.ShowZORAParticipantFound(CUploadUI::kFileNotFound);
    dialog.StepProgress();
    dialog.ShowZORASecurityFound(CUploadUI::kFileNotFound);
    dialog.StepProgress();
    dialog.ShowCMSecurityFound(CUploadUI::kFileNotFound);
    dialog.StepProgress();
    dialog.SetStatusText(QStringLiteral("Upload failed."));
    Finish(dialog);
}

// Uploads the files found, in the dialog's order; returns the logon window's status line.
// complete: every file found was uploaded to its end.
QString UploadFoundFiles(CUploadUI& dialog, CUploadLDB& upload, const uint32_t (&fileFound)[4], int market,
                         bool& complete)
{
    complete = false;
    struct Step {
        uint32_t found;
        void (CUploadUI::*showFound)(int);
        int (CUploadLDB::*run)();
        void (CUploadUI::*showUploaded)();
    };
    const Step steps[3] = {
        {fileFound[0], &CUploadUI::ShowZORAParticipantFound, &CUploadLDB::UploadParticipant,
         &CUploadUI::ShowZORAParticipantUploaded},
        {fileFound[1], &CUploadUI::ShowZORASecurityFound, &CUploadLDB::UploadZORASecurity,
         &CUploadUI::ShowZORASecurityUploaded},
        {fileFound[2], &CUploadUI::ShowCMSecurityFound, &CUploadLDB::UploadCMSecurity,
         &CUploadUI::ShowCMSecurityUploaded},
    };
    // The dialog may go with its logon window while the events run; the run then stops showing.
    const QPointer<CUploadUI> shown(&dialog);
    int uploaded = 0;
    int found = 0;
    for (const Step& s : steps) {
        if (s.found)
            ++found;
        if (s.found) {
            (dialog.*s.showFound)(CUploadUI::kFileFound);
            KeepResponsive();
            if (!shown)
                return {};
            int result = ReadOffGuiThread(shown, upload, s.run, market);
            if (!shown)
                return {};
            if (result < 0) {
                upload.SetProgressHook(KeepResponsive);
                result = (upload.*s.run)();
                upload.SetProgressHook(nullptr);
            }
            if (result == 1) {
                (dialog.*s.showUploaded)();
                ++uploaded;
            }
            dialog.StepProgress();
        } else {
            (dialog.*s.showFound)(CUploadUI::kFileNotFound);
        }
        dialog.StepProgress();
        KeepResponsive();
        if (!shown)
            return {};
    }
    complete = found > 0 && uploaded == found;
    if (uploaded == 3) {
        dialog.SetStatusText(QStringLiteral("Upload Completed Successfully"));
        dialog.OkButton()->setEnabled(true);
        dialog.CloseOK();
        return QStringLiteral("Upload Completed Successfully");
    }
    dialog.StepProgress();
    dialog.SetStatusText(QStringLiteral("Upload completed."));
    dialog.StepProgress();
    dialog.OkButton()->setEnabled(true);
    return {};
}

// The uploaded masters are kept as the common database's backup for a later restore. Only a
// complete upload is: a stopped one leaves the database half-way, and the backup made before it
// is the last good one.
void BackUpCommonDatabase(int market)
{
    static SessionCommonDbAccess access;
    UtilFolders folders;
    folders.SetSettingsFields(&gApp);
    folders.SetCommonDbAccess(&access);
    folders.BackupCommonDatabase(market);
}

} // namespace

QString Run(CUploadUI& dialog, uint32_t (&fileFound)[4])
{
    // The dialog is modal while a run goes on; a second Upload cannot start one inside it.
    static bool running = false;
    if (running)
        return {};
    running = true;
    struct Done {
        ~Done() { running = false; }
    } done;

    const int market = ActiveMarket();
    const QString root =
        kz::Paths::driveRoot(RecordField(gApp.m_Config[market].m_ConnectionSettings.LogDrive));
    CUploadLDB upload(root.toStdString(), gApp.m_pDB);

    StartDialog(dialog);
    for (uint32_t& f : fileFound)
        f = 0;
    KeepResponsive();

    if (gApp.OpenCommonDB(market) != 1) {
        dialog.SetStatusText(QStringLiteral("Error! Could't Open Common Database"));
        Finish(dialog);
        return {};
    }

    FindMasterFiles(root, fileFound);
    dialog.StepProgress();
    QString statusLine;
    bool complete = false;
    if (!fileFound[0] && !fileFound[1] && !fileFound[2])
        ReportNoFiles(dialog);
    else
        statusLine = UploadFoundFiles(dialog, upload, fileFound, market, complete);
    if (complete)
        BackUpCommonDatabase(market);
    return statusLine;
}

} // namespace MasterFileUpload
