#pragma once
// CCalCtrlDlg: the small modal calendar that a date field opens with Down. It starts on the
// first expiry date, steps through the expiry dates with Left and Right, writes each chosen
// date into the field and hands Tab, Enter and Esc back to the field.
#include <QDate>
#include <QDialog>

class CGEdit;
class QCalendarWidget;

class CCalCtrlDlg : public QDialog {
    Q_OBJECT
public:
    explicit CCalCtrlDlg(CGEdit* owner);

    int OnInitDialog();
    QString DateText() const { return m_strDate; }
    QDate CurrentDate() const { return m_CurrentDate; }
    QCalendarWidget* Calendar() const { return m_pCalendar; }
    int exec() override;

    void OnSelChange(const QDate& d);
    void OnSelect(const QDate& d);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool PreTranslateKey(int key);

    CGEdit* m_pOwner;
    QString m_strDate;
    QDate m_CurrentDate;
    int m_bReady = 0;
    QCalendarWidget* m_pCalendar = nullptr;
};
