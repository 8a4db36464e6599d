#pragma once
// "Save Theme": asks for the name under which the current layout is saved as a theme. The
// caller reads m_strThemeName after the dialog ends with OK; whether the name may overwrite
// an existing theme is the caller's question.
#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

class CSaveUserTheme : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 172 };
    enum ItemId { IDC_OK = 1, IDC_CANCEL = 2, IDC_THEME_NAME = 1035 };

    explicit CSaveUserTheme(QWidget* parent = nullptr);
    ~CSaveUserTheme() override;

    QLineEdit* NameEdit() const { return m_pName; }
    QPushButton* OkButton() const { return m_pOk; }

    // OK: a name longer than 25 characters or holding one of \ / : * ? " < > | keeps the dialog
    // open (the latter with a box that says so); otherwise the dialog ends with OK.
    void OnOK();

    QString m_strThemeName;

private:
    QLineEdit* m_pName = nullptr;
    QPushButton* m_pOk = nullptr;
};
