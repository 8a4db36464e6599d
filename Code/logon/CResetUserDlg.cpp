#include "CResetUserDlg.h"

#include "CResetPassword.h"
#include "CUnlockUser.h"

#include "hostcomm/HostMessage.h"
#include "platform/KzMessageBox.h"
#include "platform/KzMessageBoxUi.h"
#include "settings/CUtilLog.h"
#include "shell/CAppCommands.h"
#include "shell/CAppSession.h"
#include "shell/CUtilBlocks.h"
#include "shell/CUtility.h"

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

// ---------------------------------------------------------------------------------------------
// Shared part of the user-administration dialogs

CUserAdminDlg::CUserAdminDlg(int dialogId, int windowType, const QString& caption, QWidget* parent)
    : QDialog(parent)
    , m_nWindowType(windowType)
{
    setObjectName(QStringLiteral("dialog%1").arg(dialogId));
    setWindowTitle(caption);
    CreateEndpoint(caption);
}

CUserAdminDlg::~CUserAdminDlg()
{
    if (m_bRegistered)
        gApp.RemoveRegisteredWindow(m_nWindowType, this);
    // Replies still queued for the dialog are freed by the message layer with the handle.
    DestroyWindow();
}

void CUserAdminDlg::RegisterInRegistry()
{
    if (!m_bRegistered)
        m_bRegistered = gApp.RegisterWindow(m_nWindowType, this) >= 0;
}

QWidget* CUserAdminDlg::GetDlgItem(int id) const
{
    return findChild<QWidget*>(QStringLiteral("item%1").arg(id));
}

QString CUserAdminDlg::GetDlgItemText(int id) const
{
    QWidget* w = GetDlgItem(id);
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->text();
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->currentText();
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return button->text();
    return {};
}

QPushButton* CUserAdminDlg::MakeButton(const QString& text, int id)
{
    auto* button = AddItem(new QPushButton(text, this), id);
    // Only the button a handler names is the default; a focused button does not take it over.
    button->setAutoDefault(false);
    return button;
}

LRESULT CUserAdminDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DATA_BLOCK:
        CUtilBlocks::ConsumeDataBlock(wParam, lParam, [this](const unsigned char* data, std::size_t length) {
            if (length >= static_cast<std::size_t>(hostmsg::kHeaderSize))
                OnHostReply(data, length);
        });
        return 1;
    case WM_TIMER:
        OnTimer(static_cast<UINT_PTR>(wParam));
        return 0;
    default:
        return KzWindow::WindowProc(message, wParam, lParam);
    }
}

std::vector<uint8_t> CUserAdminDlg::MakeRequest(int16_t code, int length)
{
    std::vector<uint8_t> request(static_cast<std::size_t>(length), 0);
    request[hostmsg::kOffAlpha] = ' ';
    request[hostmsg::kOffAlpha + 1] = ' ';
    hostmsg::SetTransactionCode(request.data(), code);
    hostmsg::SetMessageLength(request.data(), static_cast<int16_t>(length));
    return request;
}

void CUserAdminDlg::PutMemberId(uint8_t* at)
{
    const char* broker = gApp.m_MarketSession[kMarket].m_szBrokerId;
    std::memset(at, ' ', 5);
    for (int i = 0; i < 5 && broker[i] != '\0'; ++i)
        at[i] = static_cast<uint8_t>(broker[i]);
}

void CUserAdminDlg::PutMemberAndBranch(std::vector<uint8_t>& request, int16_t branch)
{
    PutMemberId(request.data() + 38);
    hostmsg::ByteWriter(request).I16(44, branch);
}

std::optional<std::vector<uint32_t>> CUserAdminDlg::ParseUserList(const uint8_t* message, size_t length)
{
    hostmsg::ByteReader r(message, length);
    const uint16_t count = r.U16(38);
    if (!r.Ok())
        return std::nullopt;
    if (count > kMaxListedUsers)
        return std::nullopt;
    const std::size_t needed = 46 + std::size_t(count) * 4;
    if (needed > length) {
        CUtilLog::WriteAppLog(QStringLiteral("User list dropped: TCode - %1, Count - %2, Recv Len - %3")
                                  .arg(hostmsg::GetTransactionCode(message))
                                  .arg(count)
                                  .arg(length));
        return std::nullopt;
    }
    std::vector<uint32_t> ids;
    ids.reserve(count);
    for (uint16_t i = 0; i < count; ++i)
        ids.push_back(r.U32(46 + std::size_t(i) * 4));
    return ids;
}

uint32_t CUserAdminDlg::UserIdOf(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    return static_cast<uint32_t>(std::strtol(bytes.constData(), nullptr, 10));
}

bool CUserAdminDlg::PostRequest(const std::vector<uint8_t>& request)
{
    const TASK_INFO interactive = gApp.GetNetworkWindow(NetworkWindowSlot::InteractiveZORA);
    if (!interactive.hWnd)
        return false;
    return gApp.m_Utility.PostBlockToWindow(interactive.hWnd, static_cast<u16>(WM_HOST_REQUEST), 0, request.data(),
                                            static_cast<i16>(request.size())) != 0;
}

// ---------------------------------------------------------------------------------------------
// Reset User Id

CResetUserDlg::CResetUserDlg(QWidget* parent)
    : CUserAdminDlg(IDD, kWindowType, QStringLiteral("Reset User Id"), parent)
{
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

    m_pStatus = AddItem(new QLabel(this), IDC_STATUS);
    layout->addWidget(m_pStatus, 2, 0, 1, 2);

    auto* buttons = new QHBoxLayout;
    m_pReset = MakeButton(QStringLiteral("&Reset"), IDC_RESET);
    m_pExit = MakeButton(QStringLiteral("E&xit"), IDC_EXIT);
    buttons->addWidget(m_pReset);
    buttons->addWidget(m_pExit);
    layout->addLayout(buttons, 3, 0, 1, 2);

    connect(m_pCM, &QRadioButton::clicked, this, &CResetUserDlg::OnMarketCM);
    connect(m_pUserId, &QComboBox::editTextChanged, this, &CResetUserDlg::OnUserIdEdit);
    connect(m_pUserId, &QComboBox::activated, this, &CResetUserDlg::OnUserIdSelChange);
    connect(m_pReset, &QPushButton::clicked, this, &CResetUserDlg::OnReset);
    connect(m_pExit, &QPushButton::clicked, this, &QDialog::accept);

    // Opening.
    RegisterInRegistry();
    m_pZORA->setChecked(true);
    RequestUserList();
}

CResetUserDlg::~CResetUserDlg() = default;

void CResetUserDlg::RequestUserList()
{
    m_pUserId->clear();
    m_bListFlag = 1;
    std::vector<uint8_t> request = MakeRequest(kListRequest, kListRequestLength);
    const CMarketSession& session = gApp.m_MarketSession[kMarket];
    PutMemberAndBranch(request, session.m_nUserType == 5 ? session.m_nBranchId : 0);
    PostRequest(request);
}

void CResetUserDlg::OnMarketCM() { RequestUserList(); }

void CResetUserDlg::OnUserIdEdit()
{
    if (m_bInEdit)
        return;
    const QString text = m_pUserId->currentText();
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

void CResetUserDlg::OnUserIdSelChange() { m_pStatus->setText(QStringLiteral(" ")); }

void CResetUserDlg::OnReset()
{
    std::vector<uint8_t> request = MakeRequest(kResetRequest, kResetRequestLength);
    hostmsg::ByteWriter(request).U32(38, UserIdOf(m_pUserId->currentText()));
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
    default: return {};
    }
}

void CResetUserDlg::OnHostReply(const uint8_t* message, size_t length)
{
    const int16_t code = hostmsg::GetTransactionCode(message);
    const int16_t error = hostmsg::GetErrorCode(message);
    const bool resetReply = code == kResetReply || code == kResetReplyOld;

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
        const auto ids = m_bListFlag ? ParseUserList(message, length) : std::nullopt;
        if (!ids) {
            m_pStatus->setText(QStringLiteral("Invalid user list received from Host."));
            m_pExit->setFocus();
            return;
        }
        const u32 self = gApp.m_MarketSession[kMarket].m_lUserId;
        for (uint32_t id : *ids) {
            if (id == self)
                continue;
            const QString text = QString::number(id);
            if (m_pUserId->findText(text, Qt::MatchExactly) < 0)
                m_pUserId->addItem(text);
        }
        m_pUserId->setFocus();
        m_pUserId->setCurrentIndex(0);
        m_pStatus->clear();
        m_pExit->setFocus();
        return;
    }

    if (resetReply) {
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
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return dynamic_cast<QWidget*>(gApp.m_pMainFrame);
}

template <class Dialog>
void RunModal(const QString& name)
{
    Dialog dialog(DialogParent());
    kz::ExecDialog(&dialog, name);
}

} // namespace

void InstallUserAdminCommands()
{
    CAppCommands::SetCommandHandler(32848, [] { RunModal<CResetUserDlg>(QStringLiteral("Reset User Id")); });
    CAppCommands::SetCommandHandler(32872, [] { RunModal<CResetPassword>(QStringLiteral("Reset Password")); });
    CAppCommands::SetCommandHandler(32880, [] { RunModal<CUnlockUser>(QStringLiteral("Unlock User")); });
}
