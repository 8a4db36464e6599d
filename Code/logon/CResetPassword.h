#pragma once
// "Reset Password": a corporate manager of the lending market resets the password of another
// user of the same trading member. The dialog asks for the member's user ids, then for the
// status of the chosen user; only an inactive or disabled user can be reset.
#include "logon/UserAdminDlg.h"
#include "core/WindowTypes.h"

#include <QComboBox>

class QLineEdit;

class CResetPassword : public UserAdminDlg
{
    Q_OBJECT
public:
    enum { IDD = 216, kWindowType = WindowType::ResetPassword };
    enum ItemId {
        IDC_USERID = 1176,
        IDC_CHECK_STATUS = 1035,
        IDC_USERID_LABEL = 1177,
        IDC_STATUS_USERID = 1178,
        IDC_USER_STATUS = 1179,
        IDC_PASSWORD = 1180,
        IDC_RESET = 1,
        IDC_EXIT = 2,
        IDC_STATUS = 1049,
    };
    static constexpr int16_t kListRequest = 5135;
    static constexpr int16_t kListReply = 5136;
    static constexpr int16_t kStatusRequest = 5322;
    static constexpr int16_t kStatusReply = 5323;
    static constexpr int16_t kResetRequest = 5740;
    static constexpr int16_t kResetReply = 5741;
    static constexpr int kListRequestLength = 46;
    static constexpr int kStatusRequestLength = 42;
    static constexpr int kResetRequestLength = 56;
    static constexpr int kPasswordLength = 8;

    explicit CResetPassword(QWidget* parent = nullptr);
    ~CResetPassword() override;

    void OnUserIdSelChange();
    void OnCheckStatus();
    void OnPasswordChange();
    void OnReset();

    // The status-line text of an error code of the host.
    static QString ErrorText(int errorCode);
    char StatusLetter() const { return m_chStatus; }

protected:
    void OnHostReply(const uint8_t* message, size_t length) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowUserStatus(const uint8_t* message, size_t length);
    void ShowErrorText(int errorCode);

    QComboBox* m_pUserId = nullptr;
    QPushButton* m_pCheckStatus = nullptr;
    QLineEdit* m_pStatusUserId = nullptr;
    QLineEdit* m_pUserStatus = nullptr;
    QLineEdit* m_pPassword = nullptr;
    QPushButton* m_pReset = nullptr;
    QPushButton* m_pExit = nullptr;

    // The value the status reply carries at 52, echoed unchanged in the reset request.
    uint8_t m_StatusValue[4] = {};
    // 'A' active, 'I' inactive, 'D' disabled; 0 before the first status reply.
    char m_chStatus = 0;
};
