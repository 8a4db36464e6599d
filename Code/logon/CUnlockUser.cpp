/*
 * Lets a user unlock another user of the same market through a sequence of host requests.
 * Construction asks the host for the user list, and the list reply fills a text-sorted drop-down
 * that leaves out the user's own id. Get Details sends a details request for the chosen id,
 * disables the buttons and starts a reply timer. The details reply shows the addresses, keeps a
 * 4-byte value and a lock-status byte, and enables Send Request. Send Request then echoes that
 * value in the unlock request, so details must be fetched first, and error replies give the
 * controls back.
 */
#include "logon/CUnlockUser.h"

#include "hostcomm/HostMessage.h"
#include "settings/UtilLog.h"
#include "session/CAppSession.h"

#include <QColor>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <atomic>
#include <cstring>
#include <tuple>

namespace {

constexpr UINT_PTR kReplyTimer = 1;
// The timeout is shared by every dialog instance; the atomic lets it be set from any thread.
std::atomic<int> g_replyTimeoutMs{30000};

// A sorted drop-down list keeps its items in text order, as the list box compares them.
void AddSorted(QComboBox* combo, const QString& text)
{
    // Each item goes after all existing items that compare equal or lower, ignoring case. The
    // order is textual, not numeric: inserting "3" into "100", "25" puts it at index 2.
    int at = 0;
    while (at < combo->count() && QString::compare(combo->itemText(at), text, Qt::CaseInsensitive) <= 0)
        ++at;
    combo->insertItem(at, text);
}

// One blank-padded address field of the details reply, without its trailing blanks.
QString AddressAt(const uint8_t* message, int index)
{
    // Field i starts at byte 44 plus i field widths. A field made up only of blanks or NULs gives
    // an empty string, which the callers treat as the end of the addresses.
    const char* p = reinterpret_cast<const char*>(message + 44 + index * CUnlockUser::kAddressWidth);
    int n = CUnlockUser::kAddressWidth;
    while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\0'))
        --n;
    return QString::fromLatin1(p, n);
}

} // namespace

// A non-positive value restores the 30000 ms default instead of being stored.
void CUnlockUser::SetReplyTimeout(int milliseconds) { g_replyTimeoutMs.store(milliseconds > 0 ? milliseconds : 30000); }
int CUnlockUser::ReplyTimeout() { return g_replyTimeoutMs.load(); }

CUnlockUser::CUnlockUser(QWidget* parent)
    : UserAdminDlg(IDD, kWindowType, QStringLiteral("Unlock User"), parent)
{
    auto* outer = new QVBoxLayout(this);
    auto* group = new QGroupBox(this);
    outer->addWidget(group);
    auto* layout = new QGridLayout(group);

    layout->addWidget(new QLabel(QStringLiteral("User ID"), group), 0, 0);
    m_pUserId = AddItem(new QComboBox(group), IDC_USERID);
    layout->addWidget(m_pUserId, 0, 1);
    m_pGetDetails = MakeButton(QStringLiteral("&Get Details"), IDC_GET_DETAILS);
    m_pGetDetails->setDefault(true);
    layout->addWidget(m_pGetDetails, 0, 2);

    layout->addWidget(new QLabel(QStringLiteral("Primary IP"), group), 1, 0);
    m_pPrimaryIp = AddItem(new QLineEdit(group), IDC_PRIMARY_IP);
    m_pPrimaryIp->setReadOnly(true);
    layout->addWidget(m_pPrimaryIp, 1, 1, 1, 2);

    layout->addWidget(new QLabel(QStringLiteral("Secondary IPs"), group), 2, 0);
    m_pSecondaryIps = AddItem(new QTreeWidget(group), IDC_SECONDARY_IPS);
    m_pSecondaryIps->setColumnCount(1);
    m_pSecondaryIps->setHeaderLabels({QString()});
    m_pSecondaryIps->setHeaderHidden(true);
    m_pSecondaryIps->setRootIsDecorated(false);
    m_pSecondaryIps->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pSecondaryIps->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pSecondaryIps->setColumnWidth(0, 125);
    QPalette palette = m_pSecondaryIps->palette();
    palette.setColor(QPalette::Base, QColor(212, 208, 200));
    m_pSecondaryIps->setPalette(palette);
    layout->addWidget(m_pSecondaryIps, 2, 1, 1, 2);

    layout->addWidget(new QLabel(QStringLiteral("Reason for unlocking:"), group), 3, 0);
    m_pReason = AddItem(new QComboBox(group), IDC_REASON);
    layout->addWidget(m_pReason, 3, 1, 1, 2);

    std::tie(m_pSendRequest, m_pExit) =
        AddStatusAndButtons(layout, group, 4, 3, IDC_STATUS, QStringLiteral("&Send Request"), IDC_SEND_REQUEST,
                            IDC_EXIT, &CUnlockUser::OnSendRequest, &QDialog::reject);

    connect(m_pUserId, &QComboBox::activated, this, &CUnlockUser::OnUserIdChange);
    connect(m_pGetDetails, &QPushButton::clicked, this, &CUnlockUser::OnGetDetails);

    // Opening.
    for (const char* reason : {"VSAT/LL down", "VSAT/LL slow", "VSAT/LL fluctuation"})
        AddSorted(m_pReason, QString::fromLatin1(reason).toUpper());
    // The reasons are upper-cased before sorting, so index 0 is "VSAT/LL DOWN".
    m_pReason->setCurrentIndex(0);
    // Only the user id box and Exit stay usable until the list reply enables Get Details.
    for (QWidget* w : {static_cast<QWidget*>(m_pPrimaryIp), static_cast<QWidget*>(m_pReason),
                       static_cast<QWidget*>(m_pSendRequest), static_cast<QWidget*>(m_pSecondaryIps),
                       static_cast<QWidget*>(m_pGetDetails)})
        w->setEnabled(false);
    RegisterInRegistry();
    std::vector<uint8_t> request = MakeRequest(kListRequest, kListRequestLength);
    PutMemberAndBranch(request, 0);
    // The wait message appears only when PostRequest reports success.
    if (PostRequest(request))
        m_pStatus->setText(QStringLiteral("Request sent to Host - Please Wait..."));
}

// The destructor kills any pending reply timer so that it cannot fire for a destroyed dialog.
CUnlockUser::~CUnlockUser() { StopReplyTimer(); }

void CUnlockUser::StopReplyTimer()
{
    // The flag is set only when SetTimer succeeded, so KillTimer is called only for a timer that
    // exists.
    if (m_bWaitingForDetails) {
        KillTimer(kReplyTimer);
        m_bWaitingForDetails = false;
    }
}

void CUnlockUser::OnUserIdChange()
{
    // Choosing another id discards the previous user's details, and Send Request stays disabled
    // until new details arrive.
    m_pPrimaryIp->clear();
    m_pSecondaryIps->clear();
    m_pReason->setCurrentIndex(0);
    for (QWidget* w : {static_cast<QWidget*>(m_pPrimaryIp), static_cast<QWidget*>(m_pReason),
                       static_cast<QWidget*>(m_pSendRequest), static_cast<QWidget*>(m_pSecondaryIps)})
        w->setEnabled(false);
    m_pGetDetails->setEnabled(true);
    // A lock status of 0 would also make OnSendRequest refuse with "User already unlocked".
    m_chLockStatus = 0;
}

void CUnlockUser::OnGetDetails()
{
    const QString text = m_pUserId->currentText();
    if (text.isEmpty())
        return;
    const uint32_t id = UserIdOf(text);
    if (id == gApp.m_MarketSession[kMarket].m_lUserId) {
        m_pStatus->setText(QStringLiteral("CM can not request For self"));
        return;
    }
    // The value is cleared so that a stale value from an earlier user can never be echoed in an
    // unlock request.
    std::memset(m_DetailsValue, 0, sizeof m_DetailsValue);
    std::vector<uint8_t> request = MakeRequest(kDetailsRequest, kDetailsRequestLength);
    hostmsg::ByteWriter(request).U32(38, id);
    PostRequest(request);
    m_pStatus->setText(QStringLiteral("Request sent to Host - Please Wait..."));
    m_pSendRequest->setEnabled(false);
    m_pGetDetails->setEnabled(false);
    // Exit stays disabled until a reply, an error or OnTimer enables it again.
    m_pExit->setEnabled(false);
    m_chLockStatus = 0;
    // A reply that never comes must not keep the user in the dialog: after the time-out the
    // user may leave or ask again.
    StopReplyTimer();
    // Any earlier timer is stopped first, so one request has at most one pending timeout.
    m_bWaitingForDetails = SetTimer(kReplyTimer, static_cast<UINT>(ReplyTimeout())) != 0;
}

void CUnlockUser::OnTimer(UINT_PTR id)
{
    // Any other timer id is ignored.
    if (id != kReplyTimer)
        return;
    StopReplyTimer();
    m_pStatus->setText(QStringLiteral("No reply from Host - Please try again."));
    m_pGetDetails->setEnabled(true);
    m_pExit->setEnabled(true);
    m_pUserId->setEnabled(true);
}

void CUnlockUser::OnSendRequest()
{
    m_pStatus->setText(QStringLiteral(" "));
    const QString userText = m_pUserId->currentText();
    if (userText.isEmpty())
        return;
    const QString reason = m_pReason->currentText();
    if (reason.isEmpty()) {
        m_pStatus->setText(QStringLiteral("Select reason for unlocking"));
        return;
    }
    // Only a lock status of 'Y' or 'y', taken from the details reply, lets the request go. After a
    // new selection or a fresh Get Details the status is 0, so this check fails.
    if (m_chLockStatus != 'Y' && m_chLockStatus != 'y') {
        m_pStatus->setText(QStringLiteral("User already unlocked"));
        return;
    }
    std::vector<uint8_t> request = MakeRequest(kUnlockRequest, kUnlockRequestLength);
    hostmsg::ByteWriter(request).U32(38, UserIdOf(userText));
    // The 4 bytes kept from the details reply are echoed unchanged at offset 78, and the member id
    // follows at offset 82.
    std::memcpy(request.data() + 78, m_DetailsValue, 4);
    PutMemberId(request.data() + 82);
    // The reason is upper-cased, truncated to kReasonWidth bytes and written over blanks, so a
    // shorter reason is blank-padded to the full width.
    const QByteArray bytes = reason.toUpper().toLatin1().left(kReasonWidth);
    std::memset(request.data() + 87, ' ', kReasonWidth);
    std::memcpy(request.data() + 87, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    PostRequest(request);
}

QString CUnlockUser::ErrorText(int errorCode, uint32_t id)
{
    const QString user = QString::number(id);
    // Only these three codes have a text; any other code, including 0, clears the status line. For
    // example, 16810 with id 1234 gives "User 1234 Already Unlocked ".
    switch (errorCode) {
    case 16273: return QStringLiteral("User ") + user + QStringLiteral(" not found. ");
    case 16810: return QStringLiteral("User ") + user + QStringLiteral(" Already Unlocked ");
    case 16811: return QStringLiteral("Duplicate request for user ") + user;
    default: return {};
    }
}

void CUnlockUser::ShowErrorText(int errorCode, uint32_t id) { m_pStatus->setText(ErrorText(errorCode, id)); }

void CUnlockUser::OnHostReply(const uint8_t* message, size_t length)
{
    const int16_t code = hostmsg::GetTransactionCode(message);
    const int16_t error = hostmsg::GetErrorCode(message);
    if (error != 0) {
        // Any error reply ends the wait, whichever request it answers.
        StopReplyTimer();
        // The texts that name the user need the id the reply carries; a reply too short to
        // carry it leaves the status line empty.
        hostmsg::ByteReader r(message, length);
        const uint32_t user = r.U32(38);
        // Passing 0 when the reply is too short to hold the id at offset 38 yields an empty text.
        ShowErrorText(r.Ok() ? error : 0, user);
        m_pUserId->setEnabled(true);
        m_pExit->setEnabled(true);
        return;
    }
    switch (code) {
    case kListReply: {
        // Existing entries are checked for duplicates only when the box already had items, such as
        // on a second list reply; the user's own id is always skipped.
        const bool hadItems = m_pUserId->count() > 0;
        if (const auto ids = ParseUserList(message, length)) {
            const u32 self = gApp.m_MarketSession[kMarket].m_lUserId;
            for (uint32_t id : *ids) {
                if (id == self)
                    continue;
                const QString text = QString::number(id);
                if (hadItems && m_pUserId->findText(text, Qt::MatchExactly) >= 0)
                    continue;
                AddSorted(m_pUserId, text);
            }
            // The first entry in text order is preselected. A list that fails to parse leaves the
            // box untouched and Get Details disabled, but the status line is still cleared.
            m_pUserId->setCurrentIndex(0);
            m_pGetDetails->setEnabled(true);
        }
        m_pStatus->clear();
        m_pUserId->setFocus();
        return;
    }
    case kDetailsReply:
        ShowUserDetails(message, length);
        return;
    case kUnlockReply:
        // Send Request is disabled after success and Exit becomes the default, so Enter closes the
        // dialog instead of sending again.
        m_pSendRequest->setEnabled(false);
        m_pStatus->setText(QStringLiteral("Unlock Request Sent successfully"));
        m_pExit->setFocus();
        m_pSendRequest->setDefault(false);
        m_pGetDetails->setDefault(false);
        m_pExit->setDefault(true);
        return;
    default:
        return;
    }
}

void CUnlockUser::ShowUserDetails(const uint8_t* message, size_t length)
{
    // A short reply is dropped with the timer still running, so OnTimer later returns control of
    // the dialog to the user.
    if (length < static_cast<size_t>(kDetailsReplyLength)) {
        // Left to the reply time-out, which gives the user the dialog back.
        UtilLog::WriteAppLog(QStringLiteral("Message dropped: TCode - %1, Msg Len - %2, Recv Len - %3")
                                  .arg(kDetailsReply)
                                  .arg(hostmsg::GetMessageLength(message))
                                  .arg(length));
        return;
    }
    StopReplyTimer();
    m_pSecondaryIps->clear();
    // The box is switched to the id the reply names, when that id is in the list.
    const int shown = m_pUserId->findText(QString::number(hostmsg::ByteReader(message, length).U32(38)), Qt::MatchExactly);
    if (shown >= 0)
        m_pUserId->setCurrentIndex(shown);
    std::memcpy(m_DetailsValue, message + 314, 4);

    const QString primary = AddressAt(message, 0);
    // With no primary address, Send Request stays disabled and Get Details becomes the default.
    // The lock status is not read and stays 0.
    if (primary.isEmpty()) {
        m_pStatus->setText(QStringLiteral("Invalid IP Address"));
        m_pPrimaryIp->clear();
        m_pSendRequest->setEnabled(false);
        m_pGetDetails->setEnabled(true);
        m_pExit->setEnabled(true);
        m_pGetDetails->setFocus();
        m_pSendRequest->setDefault(false);
        m_pGetDetails->setDefault(true);
        return;
    }
    m_pPrimaryIp->setText(primary);
    for (int i = 1; i < kAddressCount; ++i) {
        const QString address = AddressAt(message, i);
        if (address.isEmpty())
            break;
        // Each address is inserted at the top, so fields 1, 2 and 3 appear in the list as 3, 2 and
        // 1.
        m_pSecondaryIps->insertTopLevelItem(0, new QTreeWidgetItem(QStringList{address}));
    }
    // The byte at offset 318 becomes the lock status that OnSendRequest checks for 'Y'.
    m_chLockStatus = static_cast<char>(message[318]);
    for (QWidget* w : {static_cast<QWidget*>(m_pPrimaryIp), static_cast<QWidget*>(m_pReason),
                       static_cast<QWidget*>(m_pSendRequest), static_cast<QWidget*>(m_pSecondaryIps),
                       static_cast<QWidget*>(m_pGetDetails), static_cast<QWidget*>(m_pExit)})
        w->setEnabled(true);
    m_pReason->setFocus();
    m_pGetDetails->setDefault(false);
    m_pSendRequest->setDefault(true);
    m_pStatus->setText(QStringLiteral(" "));
}
