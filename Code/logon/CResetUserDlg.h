#pragma once
// "Reset User Id" (CResetUserDlg): a manager asks the host to reset another user id of the same
// trading member.
#include "logon/UserAdminDlg.h"
#include "core/WindowTypes.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

// Installs the handlers of the menu commands Reset User ID (32848), Reset Password (32872) and
// Unlock User (32880); each opens its dialog modally (after the shell's user-type guard).
void InstallUserAdminCommands();

class CResetUserDlg : public UserAdminDlg
{
    Q_OBJECT
public:
    enum { IDD = 203, kWindowType = WindowType::ResetUserDlg };
    enum ItemId {
        IDC_USERID = 1128,
        IDC_USERID_LABEL = 1129,
        IDC_CM = 1130,
        IDC_ZORA = 1131,
        IDC_STATUS = 1116,
        IDC_RESET = 1,
        IDC_EXIT = 2,
    };
    static constexpr int16_t kListRequest = 5126;
    static constexpr int16_t kListReply = 5127;
    static constexpr int16_t kResetRequest = 5723;
    static constexpr int16_t kResetReply = 5724;
    static constexpr int16_t kResetReplyOld = 5585;
    static constexpr int kListRequestLength = 46;
    static constexpr int kResetRequestLength = 210;

    explicit CResetUserDlg(QWidget* parent = nullptr);
    ~CResetUserDlg() override;

    void OnMarketCM();
    void OnUserIdEdit();
    void OnUserIdSelChange();
    void OnReset();

    // The status text of a refused reset; empty for a code without one.
    static QString ErrorText(int errorCode);

protected:
    void OnHostReply(const uint8_t* message, size_t length) override;

private:
    void RequestUserList();

    QComboBox* m_pUserId = nullptr;
    QRadioButton* m_pCM = nullptr;
    QRadioButton* m_pZORA = nullptr;
    QPushButton* m_pReset = nullptr;
    QPushButton* m_pExit = nullptr;
    u32 m_bListFlag = 0;
    bool m_bInEdit = false;
};
