/*
 * Runs the Reset Password dialog as three host exchanges. On opening it posts a user-list request
 * and fills the editable user id box from the list reply. Check Status posts a status request for
 * the typed or chosen id, and Reset posts a reset request. ShowUserStatus stores the status letter
 * and four status bytes of an accepted status reply in m_chStatus and m_StatusValue, and OnReset
 * copies both into the reset request. Only a status of 'D' or 'I' enables Reset, and choosing
 * another id from the list disables it again. Which button answers Enter moves between Check
 * Status and Reset with the focus and the status outcome.
 */
#include "logon/CResetPassword.h"

#include "logon/LogonDefaults.h"

#include "hostcomm/HostMessage.h"
#include "settings/UtilLog.h"
#include "session/CAppSession.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstring>
#include <tuple>

namespace {

// Accepts only the ASCII ranges 0-9, A-Z and a-z, so a letter outside them, such as an accented
// one, is rejected.
bool IsLetterOrDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

} // namespace

CResetPassword::CResetPassword(QWidget* parent)
    : UserAdminDlg(IDD, kWindowType, QStringLiteral("Reset Password"), parent)
{
    // Row 0 holds the user id box and Check Status, and row 1 the checked id and its status, both
    // read-only and filled only by a status reply. Row 2 holds the new password, and row 3 the
    // status line with Reset and Exit.
    auto* layout = new QGridLayout(this);
    m_pUserId = AddItem(new QComboBox(this), IDC_USERID);
    m_pUserId->setEditable(true);
    // NoInsert keeps a typed id out of the list, so the list holds only ids from the host's list
    // reply.
    m_pUserId->setInsertPolicy(QComboBox::NoInsert);
    m_pCheckStatus = MakeButton(QStringLiteral("&Check Status"), IDC_CHECK_STATUS);
    layout->addWidget(m_pUserId, 0, 0, 1, 2);
    layout->addWidget(m_pCheckStatus, 0, 2);

    layout->addWidget(AddItem(new QLabel(QStringLiteral("User ID"), this), IDC_USERID_LABEL), 1, 0);
    m_pStatusUserId = AddItem(new QLineEdit(this), IDC_STATUS_USERID);
    m_pStatusUserId->setReadOnly(true);
    m_pUserStatus = AddItem(new QLineEdit(this), IDC_USER_STATUS);
    m_pUserStatus->setReadOnly(true);
    layout->addWidget(m_pStatusUserId, 1, 1);
    layout->addWidget(m_pUserStatus, 1, 2);

    layout->addWidget(new QLabel(QStringLiteral("New Password"), this), 2, 0);
    m_pPassword = AddItem(new QLineEdit(this), IDC_PASSWORD);
    m_pPassword->setEchoMode(QLineEdit::Password);
    // Left empty, the reset gives the user the market's default initial password; the default
    // itself is never put on the screen.
    m_pPassword->setPlaceholderText(QStringLiteral("Default initial password"));
    layout->addWidget(m_pPassword, 2, 1, 1, 2);

    // Reset runs OnReset and Exit rejects the dialog.
    std::tie(m_pReset, m_pExit) = AddStatusAndButtons(layout, this, 3, 3, IDC_STATUS, QStringLiteral("&Reset"), IDC_RESET,
                                                      IDC_EXIT, &CResetPassword::OnReset, &QDialog::reject);

    // activated fires only for a choice from the list, not for typing, so typing an id leaves the
    // previous status display and Reset state as they are.
    connect(m_pUserId, &QComboBox::activated, this, &CResetPassword::OnUserIdSelChange);
    connect(m_pCheckStatus, &QPushButton::clicked, this, &CResetPassword::OnCheckStatus);
    // textEdited is emitted only for user edits, so the setText in OnPasswordChange does not call
    // it again.
    connect(m_pPassword, &QLineEdit::textEdited, this, &CResetPassword::OnPasswordChange);
    // The filter goes on both the combo box and its line edit, so focus entering either one is
    // seen.
    m_pUserId->installEventFilter(this);
    if (m_pUserId->lineEdit())
        m_pUserId->lineEdit()->installEventFilter(this);

    // Opening: "&Reset" waits for the status of an inactive or disabled user.
    m_pReset->setEnabled(false);
    RegisterInRegistry();
    m_pStatus->setText(QStringLiteral("Sending Message To Host - Please wait."));
    std::vector<uint8_t> request = MakeRequest(kListRequest, kListRequestLength);
    const CMarketSession& session = gApp.m_MarketSession[kMarket];
    // A user of type 5 sends its own branch id in the list request, and any other type sends 0.
    PutMemberAndBranch(request, session.m_nUserType == 5 ? session.m_nBranchId : 0);
    PostRequest(request);
    // Eight characters is also the width of the password field in the reset request (bytes 43 to
    // 50).
    m_pPassword->setMaxLength(kPasswordLength);
    // Enter starts out as Check Status, and eventFilter and ShowUserStatus move the default later.
    m_pCheckStatus->setDefault(true);
}

CResetPassword::~CResetPassword() = default;

bool CResetPassword::eventFilter(QObject* watched, QEvent* event)
{
    // Whenever focus comes back to the user id, Enter goes back to checking status rather than
    // resetting.
    if (event->type() == QEvent::FocusIn && (watched == m_pUserId || watched == m_pUserId->lineEdit())) {
        m_pReset->setDefault(false);
        m_pCheckStatus->setDefault(true);
    }
    return UserAdminDlg::eventFilter(watched, event);
}

// Clears every trace of the previous user's status and disables Reset, so a reset for the chosen
// id needs a new status check.
void CResetPassword::OnUserIdSelChange()
{
    m_pStatusUserId->clear();
    m_pUserStatus->clear();
    m_pStatus->clear();
    m_pPassword->clear();
    m_pReset->setEnabled(false);
}

void CResetPassword::OnCheckStatus()
{
    const QString text = m_pUserId->currentText();
    if (text.isEmpty())
        return;
    // The 42-byte status request carries only the user id, as four bytes at offset 38.
    std::vector<uint8_t> request = MakeRequest(kStatusRequest, kStatusRequestLength);
    hostmsg::ByteWriter(request).U32(38, UserIdOf(text));
    PostRequest(request);
}

void CResetPassword::OnPasswordChange()
{
    // Only letters and digits: whatever else was typed (or pasted) goes at once.
    const QString text = m_pPassword->text();
    // Example: typing "ab-1" leaves "ab1" with the cursor after the 1.
    QString kept;
    for (QChar c : text)
        if (IsLetterOrDigit(c))
            kept.append(c);
    // Returning when nothing was dropped leaves the cursor where the user put it.
    if (kept == text)
        return;
    m_pPassword->setText(kept);
    m_pPassword->setCursorPosition(kept.size());
}

void CResetPassword::OnReset()
{
    // m_chStatus is the letter of the last accepted status reply, and Reset itself is enabled only
    // after a reply with 'D' or 'I'.
    if (m_chStatus == 'A') {
        m_pStatus->setText(QStringLiteral("Password can not be reset for ACTIVE user."));
        return;
    }
    const QString userText = m_pUserId->currentText();
    if (userText.isEmpty())
        return;
    // The 56-byte reset request holds the user id at 38, the status letter at 42, the password at
    // 43 to 50 and the four status bytes at 52.
    std::vector<uint8_t> request = MakeRequest(kResetRequest, kResetRequestLength);
    hostmsg::ByteWriter(request).U32(38, UserIdOf(userText));
    request[42] = static_cast<uint8_t>(m_chStatus);
    // An empty field resets to the market's default initial password (a setting), which the
    // user could not type here since it may hold other characters than letters and digits.
    QString password = m_pPassword->text();
    if (password.isEmpty())
        password = kz::logon::DefaultInitialPassword(kMarket);
    // The password is cut to 8 characters and padded with spaces, so "abc" goes out as abc
    // followed by five spaces.
    const QByteArray bytes = password.left(kPasswordLength).toLatin1();
    std::memset(request.data() + 43, ' ', kPasswordLength);
    std::memcpy(request.data() + 43, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    std::memcpy(request.data() + 52, m_StatusValue, 4);
    PostRequest(request);
    // Zeroes the password bytes of this local request once it has been posted.
    std::memset(request.data() + 43, 0, kPasswordLength);
    // Reset stays disabled until another status check enables it.
    m_pReset->setEnabled(false);
    m_pUserId->setFocus();
    m_pStatus->setText(QStringLiteral("Sending Reset Password Request to Host."));
}

// Any code not listed gets "Unknown Error.".
QString CResetPassword::ErrorText(int errorCode)
{
    switch (errorCode) {
    case 16001: return QStringLiteral("Invalid user. Only Corporate manager can reset the password.");
    case 16017: return QStringLiteral("Please re-submit your value.");
    case 16063: return QStringLiteral("Invalid user status Password cannot be changed.");
    case 16104: return QStringLiteral("System could not complete your transaction - ADMIN notified");
    case 16134: return QStringLiteral("Control disabled User.");
    case 16260:
    case 16264:
    case 16271: return QStringLiteral("User is deleted.");
    case 16273: return QStringLiteral("User does Not Exist");
    case 16684:
    case 17015: return QStringLiteral("Can not change status, User should be dealer/Branch Manager/Admin/Inquiry.");
    default: return QStringLiteral("Unknown Error.");
    }
}

void CResetPassword::ShowErrorText(int errorCode) { m_pStatus->setText(ErrorText(errorCode)); }

void CResetPassword::OnHostReply(const uint8_t* message, size_t length)
{
    const int16_t code = hostmsg::GetTransactionCode(message);
    const int16_t error = hostmsg::GetErrorCode(message);
    switch (code) {
    case kListReply: {
        if (error != 0) {
            ShowErrorText(error);
            return;
        }
        const auto ids = ParseUserList(message, length);
        // A list that does not parse changes nothing on screen and leaves the focus on Exit.
        if (!ids) {
            m_pExit->setFocus();
            return;
        }
        // The logged-on user ids of both markets are passed along with the parsed list.
        ShowUserIds(m_pUserId, *ids, {gApp.m_MarketSession[0].m_lUserId, gApp.m_MarketSession[1].m_lUserId});
        return;
    }
    case kStatusReply:
        if (error != 0)
            ShowErrorText(error);
        else
            ShowUserStatus(message, length);
        m_pUserId->setEnabled(true);
        return;
    case kResetReply:
        if (error != 0) {
            ShowErrorText(error);
        } else {
            // After a successful reset a disabled user is shown as INACTIVE, while an inactive one
            // keeps its display.
            if (m_chStatus == 'D')
                m_pUserStatus->setText(QStringLiteral("INACTIVE"));
            m_pStatus->setText(QStringLiteral("Password has been reset successfully."));
        }
        m_pUserId->setEnabled(true);
        return;
    default:
        return;
    }
}

void CResetPassword::ShowUserStatus(const uint8_t* message, size_t length)
{
    // The reply must reach byte 55, the last of the four status bytes at 52. A shorter one is
    // logged and dropped, leaving the display, the buttons and the stored values as they were.
    if (length < 56) {
        UtilLog::WriteAppLog(QStringLiteral("Message dropped: TCode - %1, Msg Len - %2, Recv Len - %3")
                                  .arg(kStatusReply)
                                  .arg(hostmsg::GetMessageLength(message))
                                  .arg(length));
        return;
    }
    // These bytes and the letter are kept for OnReset, which writes them back unchanged.
    std::memcpy(m_StatusValue, message + 52, 4);
    m_chStatus = static_cast<char>(message[42]);
    m_pStatusUserId->clear();
    m_pUserStatus->clear();
    m_pPassword->clear();
    m_pStatusUserId->setText(QString::number(hostmsg::ByteReader(message, length).U32(38)));
    // Any letter other than 'D' or 'I', not just 'A', is shown as ACTIVE and leaves Reset
    // disabled.
    if (m_chStatus != 'D' && m_chStatus != 'I') {
        m_pStatus->setText(QStringLiteral("Password can not be reset for ACTIVE user."));
        m_pUserId->setFocus();
        m_pUserStatus->setText(QStringLiteral("ACTIVE"));
        m_pReset->setEnabled(false);
        m_pPassword->clear();
    } else {
        m_pUserStatus->setText(m_chStatus == 'D' ? QStringLiteral("DISABLED") : QStringLiteral("INACTIVE"));
        m_pReset->setEnabled(true);
        m_pReset->setFocus();
        // From here Enter resets the checked user.
        m_pCheckStatus->setDefault(false);
        m_pReset->setDefault(true);
    }
}
