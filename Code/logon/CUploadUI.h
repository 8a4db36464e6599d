#pragma once
// The "Upload Process" dialog of the master-file upload: three check boxes and lines for the
// three master files, a progress bar and a status text. The logon window owns one for its life.
#include <QDialog>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

class CUploadUI : public QDialog
{
public:
    // Control ids of the dialog (also the widgets' "controlId" property).
    enum : int {
        kOk = 1,
        kZoraParticipantCheck = 1132,
        kCMSecurityCheck = 1134,
        kZoraSecurityCheck = 1136,
        kZoraParticipantLine = 1150,
        kCMSecurityLine = 1151,
        kZoraSecurityLine = 1152,
        kProgress = 1139,
        kStatus = 1140,
    };
    // Codes of the Show...Found operations.
    enum : int { kFileFound = 100, kFileNotFound = 101 };

    explicit CUploadUI(QWidget* parent = nullptr);
    ~CUploadUI() override;

    void ShowZORAParticipantFound(int code);
    void ShowZORASecurityFound(int code);
    void ShowCMSecurityFound(int code);
    void ShowZORAParticipantUploaded();
    void ShowZORASecurityUploaded();
    void ShowCMSecurityUploaded();
    // The records of the file being read so far, shown on the progress bar while it is read.
    void ShowRecordsRead(int records);
    int RecordsRead() const { return m_recordsRead; }
    // Closes the dialog as its OK button does.
    void CloseOK();

    // What the run drives.
    void SetStatusText(const QString& text);
    QString StatusText() const;
    QPushButton* OkButton() const { return m_ok; }
    QProgressBar* Progress() const { return m_progress; }
    // Steps the progress bar by one, never past its end.
    void StepProgress();
    QCheckBox* Check(int id) const;
    QLabel* Line(int id) const;

protected:
    // Each showing starts from the initial lines, an empty bar and clear boxes.
    void showEvent(QShowEvent* event) override;

private:
    void OnShowWindow();

    QPushButton* m_ok = nullptr;
    QCheckBox* m_zoraParticipant = nullptr;
    QCheckBox* m_cmSecurity = nullptr;
    QCheckBox* m_zoraSecurity = nullptr;
    QLabel* m_zoraParticipantLine = nullptr;
    QLabel* m_cmSecurityLine = nullptr;
    QLabel* m_zoraSecurityLine = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_status = nullptr;
    int m_recordsRead = 0;
};
