/*
 * Holds the Reset User Id dialog and the command handlers that open it and its two sibling dialogs
 * modally. The dialog posts a user-list request on opening and again when CM is clicked, then
 * fills the editable id box from the list reply. On Reset it posts a 210-byte request that carries
 * only the id at offset 38. While a reset is out, Reset and the id box are disabled, and an error
 * reply or a reset reply enables them again. m_bListFlag is set before the first request goes out,
 * and it gates both the parsing of the list reply and the texts shown for a reset reply.
 */
#include "logon/CResetUserDlg.h"

#include "logon/CResetPassword.h"
#include "logon/CUnlockUser.h"

#include "core/CommandIds.h"
#include "hostcomm/HostMessage.h"
#include "platform/KzMessageBox.h"
#include "platform/KzMessageBoxUi.h"
#include "settings/UtilLog.h"
#include "shell/CAppCommands.h"
#include "session/CAppSession.h"
#include "session/CUtilBlocks.h"
#include "session/CUtility.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cstdlib>
#include <cstring>
#include <tuple>

// ---------------------------------------------------------------------------------------------
// Reset User Id

CResetUserDlg::CResetUserDlg(QWidget* parent)
    : UserAdminDlg(IDD, kWindowType, QStringLiteral("Reset User Id"), parent)
{
    // Row 0 holds the CM and ZORA radio buttons, row 1 the id label and box, and row 2 the status
    // line with Reset and Exit. Exit accepts the dialog.
    auto* layout = new QGridLayout(this);
    auto* markets = new QHBoxLayout;
    m_pCM = AddItem(new QRadioButton(QStringLiteral("CM"), this), IDC_CM);
    m_pZORA = AddItem(new QRadioButton(QStringLiteral("ZORA"), this), IDC_ZORA);
    markets->addWidget(m_pCM);
    markets->addWidget(m_pZORA);
    layout->addLayout(markets, 0, 0, 1, 2);

    layout->addWidget(AddItem(new QLabel(QStringLiteral("User Id:"), this), IDC_USERID_LABEL), 1, 0);
    m_pUserId = AddItem(new QComboBox(this), IDC_USERID);
    m_pUserId->setEditable(true);
    m_pUserId->setInsertPolicy(QComboBox::NoInsert);
    layout->addWidget(m_pUserId, 1, 1);

    std::tie(m_pReset, m_pExit) = AddStatusAndButtons(layout, this, 2, 2, IDC_STATUS, QStringLiteral("&Reset"), IDC_RESET,
                                                      IDC_EXIT, &CResetUserDlg::OnReset, &QDialog::accept);

    // Only a click on CM is connected, and it reloads the user list. ZORA is checked at opening.
    connect(m_pCM, &QRadioButton::clicked, this, &CResetUserDlg::OnMarketCM);
    connect(m_pUserId, &QComboBox::editTextChanged, this, &CResetUserDlg::OnUserIdEdit);
    connect(m_pUserId, &QComboBox::activated, this, &CResetUserDlg::OnUserIdSelChange);

    // Opening.
    RegisterInRegistry();
    m_pZORA->setChecked(true);
    RequestUserList();
}

CResetUserDlg::~CResetUserDlg() = default;

void CResetUserDlg::RequestUserList()
{
    // The box is emptied before the request, so ids of an earlier list never stay beside the new
    // ones.
    m_pUserId->clear();
    m_bListFlag = 1;
    std::vector<uint8_t> request = MakeRequest(kListRequest, kListRequestLength);
    const CMarketSession& session = gApp.m_MarketSession[kMarket];
    // A user of type 5 sends its branch id, and any other type sends 0.
    PutMemberAndBranch(request, session.m_nUserType == 5 ? session.m_nBranchId : 0);
    PostRequest(request);
}

void CResetUserDlg::OnMarketCM() { RequestUserList(); }

void CResetUserDlg::OnUserIdEdit()
{
    // setEditText below emits editTextChanged again, and this flag makes that nested call return
    // at once.
    if (m_bInEdit)
        return;
    const QString text = m_pUserId->currentText();
    // Keeps the leading run of digits and drops the rest: "12a4" becomes "12" with the cursor at
    // 2. An all-digit or empty text is left alone.
    int digits = 0;
    while (digits < text.size() && text[digits] >= QLatin1Char('0') && text[digits] <= QLatin1Char('9'))
        ++digits;
    if (digits == text.size())
        return;
    m_bInEdit = true;
    m_pUserId->setEditText(text.left(digits));
    if (QLineEdit* edit = m_pUserId->lineEdit())
        edit->setCursorPosition(digits);
    m_bInEdit = false;
}

// Writes a single space over the status line, clearing the outcome of the previous id.
void CResetUserDlg::OnUserIdSelChange() { m_pStatus->setText(QStringLiteral(" ")); }

void CResetUserDlg::OnReset()
{
    std::vector<uint8_t> request = MakeRequest(kResetRequest, kResetRequestLength);
    hostmsg::ByteWriter(request).U32(38, UserIdOf(m_pUserId->currentText()));
    // The box and Reset are disabled only if the post goes out, and the reply handler enables them
    // again.
    if (PostRequest(request)) {
        m_pUserId->setEnabled(false);
        m_pReset->setEnabled(false);
    }
}

QString CResetUserDlg::ErrorText(int errorCode)
{
    switch (errorCode) {
    case 16148: return QStringLiteral("Invalid Dealer Id entered");
    case 16560: return QStringLiteral("User can not log off self");
    case 16561: return QStringLiteral("Control user signed on");
    case 16562: return QStringLiteral("User is already reset");
    case 16563: return QStringLiteral("Not authorised to reset the user");
    // A code not listed gives an empty text, and OnHostReply then leaves the status line
    // unchanged.
    default: return {};
    }
}

void CResetUserDlg::OnHostReply(const uint8_t* message, size_t length)
{
    const int16_t code = hostmsg::GetTransactionCode(message);
    const int16_t error = hostmsg::GetErrorCode(message);
    // The old and new reset reply codes are handled alike.
    const bool resetReply = code == kResetReply || code == kResetReplyOld;

    // On an error reply of any code, the box and Reset are enabled again. For a reset reply the
    // selection also goes back to the first entry, and the focus ends on the id box because that
    // call comes after the focus on Exit.
    if (error != 0) {
        if (resetReply) {
            if (m_bListFlag) {
                const QString text = ErrorText(error);
                if (!text.isEmpty())
                    m_pStatus->setText(text);
                m_pExit->setFocus();
            }
            m_pUserId->setFocus();
            m_pUserId->setCurrentIndex(0);
        }
        m_pUserId->setEnabled(true);
        m_pReset->setEnabled(true);
        return;
    }

    if (code == kListReply) {
        // Before m_bListFlag is set, a list reply counts as invalid.
        const auto ids = m_bListFlag ? ParseUserList(message, length) : std::nullopt;
        if (!ids) {
            m_pStatus->setText(QStringLiteral("Invalid user list received from Host."));
            m_pExit->setFocus();
            return;
        }
        // Only the current market's logged-on user id is passed with the list.
        ShowUserIds(m_pUserId, *ids, {gApp.m_MarketSession[kMarket].m_lUserId});
        m_pExit->setFocus();
        return;
    }

    if (resetReply) {
        // At least 42 bytes are needed to read the four-byte id at 38. Example: id 1234 shows
        // "User ID: 1234  reset successfully.".
        if (m_bListFlag && length >= 42) {
            const uint32_t id = hostmsg::ByteReader(message, length).U32(38);
            m_pStatus->setText(QString::asprintf("User ID: %d  reset successfully.", static_cast<int>(id)));
            m_pExit->setFocus();
        }
        m_pUserId->setEnabled(true);
        m_pReset->setEnabled(true);
        m_pUserId->setFocus();
        m_pUserId->setCurrentIndex(0);
    }
}

// ---------------------------------------------------------------------------------------------

namespace {

QWidget* DialogParent()
{
    // The dialog is parented to the active window, or to the main frame when the program has none.
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return dynamic_cast<QWidget*>(gApp.m_pMainFrame);
}

template <class Dialog>
void RunModal(const QString& name)
{
    // The dialog lives on the stack for the length of the modal run.
    Dialog dialog(DialogParent());
    kz::ExecDialog(&dialog, name);
}

} // namespace

void InstallUserAdminCommands()
{
    CAppCommands::SetCommandHandler(CommandId::ResetUserId, [] { RunModal<CResetUserDlg>(QStringLiteral("Reset User Id")); });
    CAppCommands::SetCommandHandler(CommandId::ResetPassword, [] { RunModal<CResetPassword>(QStringLiteral("Reset Password")); });
    CAppCommands::SetCommandHandler(CommandId::UnlockUser, [] { RunModal<CUnlockUser>(QStringLiteral("Unlock User")); });
}
