#pragma once
// The About box of the Help menu: program and lending-market versions, the maker and the
// licensee, the legal warning and a button that tells how to reach the support desk.
#include <QDialog>
#include <QFont>

class QLabel;
class QPushButton;

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 150 };
    enum ItemId {
        IDC_OK = 1,
        IDC_VERSION = 1103,
        IDC_BLANK = 1104,
        IDC_MARKET_VERSION = 1105,
        IDC_WARNING = 1119,
        IDC_MAKER = 1122,
        IDC_NOTICE = 1123,
        IDC_TECH_SUPPORT = 1035,
        IDC_ICON = 185,
    };

    static constexpr const char* kVersionText = "1. 3. 3";
    static constexpr int kMarketVersion[3] = {1, 0, 33};
    // Support desk shown by "Tech Support...".
    static constexpr int kSupportPhone = 24311234;
    static constexpr int kSupportExtension = 411;

    explicit CAboutDlg(QWidget* parent = nullptr);
    ~CAboutDlg() override;

    // The label or button of a dialog item, null for an unknown id.
    QWidget* GetDlgItem(int id) const;
    QString GetDlgItemText(int id) const;

    void OnTechSupport();

protected:
    bool OnInitDialog();
    // Runs only when the dialog is closed with OK.
    void DoDataExchange();
    void accept() override;

private:
    QLabel* AddLabel(int id, const QString& text);
    QFont m_WarningFont;   // kept as long as the dialog shows it
    QFont m_BoldFont;
};
