#pragma once
// "Unlock User": a user of the lending market asks the host to unlock another user id of the
// same trading member, giving a reason. The dialog lists the member's user ids, shows the
// network addresses and the lock status of the chosen one and sends the unlock request.
#include "logon/UserAdminDlg.h"
#include "core/WindowTypes.h"

class QLineEdit;
class QTreeWidget;

class CUnlockUser : public UserAdminDlg
{
    Q_OBJECT
public:
    enum { IDD = 228, kWindowType = WindowType::UnlockUser };
    enum ItemId {
        IDC_USERID = 1128,
        IDC_GET_DETAILS = 1,
        IDC_PRIMARY_IP = 1213,
        IDC_SECONDARY_IPS = 1244,
        IDC_REASON = 1239,
        IDC_SEND_REQUEST = 1240,
        IDC_EXIT = 2,
        IDC_STATUS = 1195,
    };
    static constexpr int16_t kListRequest = 5116;
    static constexpr int16_t kListReply = 5117;
    static constexpr int16_t kDetailsRequest = 5118;
    static constexpr int16_t kDetailsReply = 5119;
    static constexpr int16_t kUnlockRequest = 5427;
    static constexpr int16_t kUnlockReply = 5428;
    static constexpr int kListRequestLength = 46;
    static constexpr int kDetailsRequestLength = 42;
    static constexpr int kUnlockRequestLength = 112;
    static constexpr int kDetailsReplyLength = 319;
    static constexpr int kAddressCount = 15;
    static constexpr int kAddressWidth = 18;
    static constexpr int kReasonWidth = 25;

    // How long "E&xit" and "&Get Details" wait for the answer to a details request before the
    // user gets them back (milliseconds; tests shorten it).
    static void SetReplyTimeout(int milliseconds);
    static int ReplyTimeout();

    explicit CUnlockUser(QWidget* parent = nullptr);
    ~CUnlockUser() override;

    void OnUserIdChange();
    void OnGetDetails();
    void OnSendRequest();

    // The status line of an error code for the user `id`; empty for other codes.
    static QString ErrorText(int errorCode, uint32_t id);
    char LockStatus() const { return m_chLockStatus; }

protected:
    void OnHostReply(const uint8_t* message, size_t length) override;
    void OnTimer(UINT_PTR id) override;

private:
    void ShowUserDetails(const uint8_t* message, size_t length);
    void ShowErrorText(int errorCode, uint32_t id);
    void StopReplyTimer();

    QComboBox* m_pUserId = nullptr;
    QPushButton* m_pGetDetails = nullptr;
    QLineEdit* m_pPrimaryIp = nullptr;
    QTreeWidget* m_pSecondaryIps = nullptr;
    QComboBox* m_pReason = nullptr;
    QPushButton* m_pSendRequest = nullptr;
    QPushButton* m_pExit = nullptr;

    // 'Y' or 'y' when the user whose details are shown is locked; 0 when none is shown.
    char m_chLockStatus = 0;
    // The value the details reply carries at 314, echoed unchanged in the unlock request.
    uint8_t m_DetailsValue[4] = {};
    bool m_bWaitingForDetails = false;
};
