#pragma once
// The idle period after which the terminal locks itself, per market: the host's period (sent
// at logon) or the user's own, and the "Automatic Lockout Interval" dialog in which the user
// chooses between them. Periods are seconds wherever they are stored; the dialog shows and
// takes whole minutes, at most 500. 0 means no idle lock.
#include "platform/KzTypes.h"
#include "core/CommandIds.h"
#include "settings/KzSettingNames.h"

#include <QDialog>

class CGEdit;
class QCheckBox;
class QLabel;
class QPushButton;

class CTempLogOffTimeout : public QDialog {
public:
    static constexpr int kDialogId = 182;
    static constexpr int kCommandId = CommandId::AutoLockInterval;
    static constexpr int kMaxMinutes = 500;
    static constexpr const char* kCaption = "Automatic Lockout Interval";
    static constexpr const char* kTextTooLong = "Enter Time out period less than or equal to 500 minutes";
    // Value names of the user's settings of a market.
    static constexpr const char* kSystemPeriodName = kz::reg::kSystemTimeOutPeriod;
    static constexpr const char* kUserPeriodName = kz::reg::kUserTimeOutPeriod;
    static constexpr const char* kUseSystemName = kz::reg::kUseSystemTimeOut;

    // --- Settings (each opens and closes its own access) -----------------------------------------
    // The host's period in seconds; 0 when missing or empty.
    static i16 GetSystemTimeOutPeriod(int market);
    // The user's period in seconds; the host's when missing or empty.
    static i16 GetUserTimeOutPeriod(int market);
    // 0 only when the value reads exactly "No"; 1 otherwise, also when it is missing.
    static int GetUseSystemTimeOut(int market);
    static int SetSystemTimeOutPeriod(int market, i16 period);
    static int SetUseSystemTimeOut(int market, int flag);
    static int SetUserTimeOutPeriod(int market, i16 period);

    // What a logon does when the host's system information brings its idle period: stores it in
    // the market's session record and in "SystemTimeOutPeriod", and puts the user's own period
    // in its place when the user chose not to use the host's.
    static void ApplyHostIdlePeriod(int market, u16 hostPeriodSeconds);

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
