#pragma once
// "Reports Download Status": whose reports an interactive download brings, which of the order
// and trade reports have finished, and the download's progress. Shown without blocking the
// report window (its messages keep coming while the dialog is up); OK stays disabled and keys do
// nothing until the first report has finished.
#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;

class CReportStatDialog : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 179 };
    enum ItemId {
        IDC_MARKET = 1016, IDC_USERID = 1095, IDC_MEMBERID = 1096, IDC_STATUS = 1086, IDC_PROGRESS = 1102,
        IDC_TRADES = 1103, IDC_OPEN_ORDERS = 1104, IDC_ORDER_LOG = 1108, IDC_SPREAD_LOG = 1109, IDC_SPREAD_TRADES = 1110,
        IDOK_ = 1
    };
    static constexpr int kRange = 400;
    static constexpr int kStep = 10;

    explicit CReportStatDialog(QWidget* parent = nullptr);
    ~CReportStatDialog() override;

    // Opens the dialog for a download of the market.
    void OnInitDialog(int market);
    void SetUserDetails(const QString& userId, const QString& memberId);
    // A report finished: kind 1 open orders, 2 order log, 3 trades; noRecords 1 for a report
    // without records (nothing is ticked).
    void OnReportStatus(int kind, int noRecords);
    void StepProgress();
    int GetSteps() const { return kRange / kStep; }

    bool m_bShowPending = true;
    bool IsBusy() const { return m_bBusy; }
    QWidget* GetDlgItem(int id) const;
    QString StatusText() const;

    // Where the closing text goes (the logon window's status line; 1 = enable its controls again).
    std::function<void(const QString&)> m_CloseText;

    void OnBnClickedOk();
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLineEdit* m_pMarket;
    QLineEdit* m_pUserId;
    QLineEdit* m_pMemberId;
    QLineEdit* m_pStatus;
    QProgressBar* m_pProgress;
    QCheckBox* m_pCheck[5];
    QPushButton* m_pOkButton;
    bool m_bBusy = true;
    bool m_bTicked[3] = {false, false, false};
};
