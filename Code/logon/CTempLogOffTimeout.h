#pragma once
// The "Automatic Lockout Interval" dialog in which the user chooses between the host's idle
// period (sent at logon) and the user's own. Periods are seconds wherever they are stored; the dialog shows and
// takes whole minutes, at most 500. 0 means no idle lock.
#include "platform/KzTypes.h"
#include "core/CommandIds.h"
#include "logon/IdleLockSettings.h"

#include <QDialog>

class CGEdit;
class QCheckBox;
class QLabel;
class QPushButton;

// The settings half is IdleLockSettings (no widgets: the logon conversation applies the host's
// period); the dialog inherits it, so both are reached as CTempLogOffTimeout::...
class CTempLogOffTimeout : public QDialog, public IdleLockSettings {
public:
    static constexpr int kDialogId = 182;
    static constexpr int kCommandId = CommandId::AutoLockInterval;
    static constexpr int kMaxMinutes = 500;
    static constexpr const char* kCaption = "Automatic Lockout Interval";
    static constexpr const char* kTextTooLong = "Enter Time out period less than or equal to 500 minutes";
    // The dialog on the active market (the market of the first logon).
    explicit CTempLogOffTimeout(QWidget* parent = nullptr);
    explicit CTempLogOffTimeout(int market, QWidget* parent = nullptr);
    ~CTempLogOffTimeout() override;

    // Runs the dialog modally; IDOK when a period was stored.
    int Run();

    // Dialog handlers, public for the tests that drive the dialog without a modal loop.
    void OnInitDialog();
    void OnCheckClicked();
    void OnOK();
    void ShowPeriod();

    int Market() const { return m_nMarket; }
    CGEdit* PeriodEdit() const { return m_pEdit; }
    QCheckBox* UseSystemBox() const { return m_pCheck; }
    QLabel* StatusLine() const { return m_pStatus; }

private:
    void Build();

    int m_nMarket = 0;
    CGEdit* m_pEdit = nullptr;
    QCheckBox* m_pCheck = nullptr;
    QLabel* m_pStatus = nullptr;
    QPushButton* m_pOK = nullptr;
    QPushButton* m_pCancel = nullptr;
};

// Puts the dialog behind command 32828 (Ctrl+L, "Auto-lock Interval"). Called once at start-up.
void InstallIdleTimeoutCommand();
