#include "MasterFileUpload.h"

#include "CUploadUI.h"
#include "localdb/CUploadLDB.h"
#include "settings/CUtilFolders.h"
#include "settings/KzPaths.h"
#include "shell/CAppSession.h"
#include "shell/SessionDatabase.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>

namespace MasterFileUpload {

namespace {

int ActiveMarket()
{
    const int m = gApp.m_nCurrentMarket;
    return m == 0 || m == 1 ? m : 0;
}

// Lets the dialog repaint and the progress move while the files are read.
void KeepResponsive()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void Finish(CUploadUI& dialog)
{
    dialog.OkButton()->setEnabled(true);
    dialog.Progress()->setValue(dialog.Progress()->maximum());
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
    upload.SetProgressHook(KeepResponsive);

    if (dialog.isVisible())
        dialog.hide(); // each run starts from the dialog's initial lines
    dialog.setGeometry(40, 100, 280, 290);
    dialog.setModal(true);
    dialog.show();
    dialog.repaint();
    dialog.OkButton()->setEnabled(false);
    dialog.Progress()->setRange(0, 4);
    dialog.SetStatusText(QStringLiteral("Uploading....Please  Wait"));
    for (uint32_t& f : fileFound)
        f = 0;
    KeepResponsive();

    if (gApp.OpenCommonDB(market) != 1) {
        dialog.SetStatusText(QStringLiteral("Error! Could't Open Common Database"));
        Finish(dialog);
        return {};
    }

    const auto exists = [&](const char* name) {
        const std::string path = CUploadLDB::DrivePath(root.toStdString(), name);
        return !path.empty() && QFileInfo(QString::fromStdString(path)).isFile() ? 1u : 0u;
    };
    fileFound[0] = exists(CUploadLDB::kParticipantFile);
    fileFound[1] = exists(CUploadLDB::kZoraSecurityFile);
    fileFound[2] = exists(CUploadLDB::kCMSecurityFile);
    dialog.StepProgress();

    QString statusLine;
    if (!fileFound[0] && !fileFound[1] && !fileFound[2]) {
        dialog.ShowZORAParticipantFound(CUploadUI::kFileNotFound);
        dialog.StepProgress();
        dialog.ShowZORASecurityFound(CUploadUI::kFileNotFound);
        dialog.StepProgress();
        dialog.ShowCMSecurityFound(CUploadUI::kFileNotFound);
        dialog.StepProgress();
        dialog.SetStatusText(QStringLiteral("Upload failed."));
        Finish(dialog);
    } else {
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
        int uploaded = 0;
        for (const Step& s : steps) {
            if (s.found) {
                (dialog.*s.showFound)(CUploadUI::kFileFound);
                KeepResponsive();
                if ((upload.*s.run)() == 1) {
                    (dialog.*s.showUploaded)();
                    ++uploaded;
                }
                dialog.StepProgress();
            } else {
                (dialog.*s.showFound)(CUploadUI::kFileNotFound);
            }
            dialog.StepProgress();
            KeepResponsive();
        }
        if (uploaded == 3) {
            dialog.SetStatusText(QStringLiteral("Upload Completed Successfully"));
            dialog.OkButton()->setEnabled(true);
            dialog.CloseOK();
            statusLine = QStringLiteral("Upload Completed Successfully");
        } else {
            dialog.StepProgress();
            dialog.SetStatusText(QStringLiteral("Upload completed."));
            dialog.StepProgress();
            dialog.OkButton()->setEnabled(true);
        }
    }

    // The uploaded masters are kept as the common database's backup for a later restore.
    static SessionCommonDbAccess access;
    CUtilFolders folders;
    folders.SetSettingsFields(&gApp);
    folders.SetCommonDbAccess(&access);
    folders.BackupCommonDatabase(market);
    return statusLine;
}

} // namespace MasterFileUpload
