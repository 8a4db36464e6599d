#pragma once
// The report engines' question whether arriving reports are printed, and whether the answer is
// remembered. Modal; Escape does not close it; closing the window answers "no" and "do not
// remember".
#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QPushButton;

class CPrintSelector : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 170 };
    enum ItemId { IDC_MESSAGE = 1091, IDC_SAVE = 3, IDYES_ = 6, IDNO_ = 7 };

    explicit CPrintSelector(QWidget* parent = nullptr);
    ~CPrintSelector() override;

    int m_bClosed = 0;
    QString m_strMessage;

    // Call after setting m_strMessage, before showing.
    void OnInitDialog();
    int GetPrintChoice() const { return m_Result.print; }
    int GetSaveChoice() const { return m_Result.remember; }
    QWidget* GetDlgItem(int id) const;

    void OnYes();
    void OnNo();
    void OnClose();
    // Shows the dialog modally; always 0.
    int DoModal();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override {}

private:
    struct Result {
        int remember = 0;
        int print = 0;
    } m_Result;
    QCheckBox* m_pSaveCheck = nullptr;
    QLabel* m_pMessage = nullptr;
    QPushButton* m_pYes = nullptr;
    QPushButton* m_pNo = nullptr;
};
