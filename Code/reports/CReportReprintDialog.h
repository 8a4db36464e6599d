#pragma once
// "Report Reprint Selector": the last broadcast reports of a market (market statistics on both
// markets, market indices on the capital market) with their copies and the time they came, the
// copies to print kept in the user's resume file, and a raw reprint of the stored copy.
#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <string>

class CRRQData;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;

class CReportReprintDialog : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 178 };
    enum ItemId {
        IDC_LIST = 1096, IDC_MARKET = 1097, IDC_COPIES = 1098, IDC_SPIN = 1099, IDC_CHANGE = 1100, IDC_REPRINT = 1036,
        IDC_EXIT = 1106, IDC_STATUS = 1101
    };
    static constexpr const char* kSpoolName = "ReprintSpool.tmp";

    explicit CReportReprintDialog(QWidget* parent = nullptr);
    ~CReportReprintDialog() override;

    void OnInitDialog();
    void RefreshList();
    void OnClickList();
    void OnChangeMarket();
    void OnBnClickedChange();
    void OnBnClickedReprint();
    void OnBnClickedExit();

    // Path of the stored copy of the selected row when it exists (empty otherwise).
    QString GetReprintFilePath();
    // Copies the stored report to the spool file, prints it raw `copies` times and removes the
    // spool file. False when the print failed.
    bool SpoolAndPrint(const QString& path, int copies);

    QWidget* GetDlgItem(int id) const;
    QString StatusText() const;
    int Market() const { return m_nMarket; }
    int SelectedItem() const { return m_nSelItem; }
    CRRQData& ResumeData(int market) const { return *m_pResumeData[market == 1 ? 1 : 0]; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void EnableEditing(bool enable, bool reprint);
    void SelectRow(int row);
    void SetStatus(const QString& text);
    QString RowText(int row, int column) const;
    QString ReportFolder(int market) const;

    int m_nCopies = 1;
    std::unique_ptr<CRRQData> m_pResumeData[2];
    int m_nSelItem = -1;
    int m_nMarket = 0;

    QTreeWidget* m_pList;
    QComboBox* m_pMarket;
    QLineEdit* m_pCopies;
    QSpinBox* m_pSpin;
    QPushButton* m_pChange;
    QPushButton* m_pReprint;
    QPushButton* m_pExit;
    QLabel* m_pStatus;
};
