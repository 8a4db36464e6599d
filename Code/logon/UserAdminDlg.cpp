/*
 * Holds the parts that every user-administration dialog shares: the endpoint and its registration,
 * the reply path and the helpers for requests and user lists. A request is made zero-filled by
 * MakeRequest, its body is filled, for example by PutMemberAndBranch, and PostRequest hands it to
 * the lending market's interactive window. A reply that comes back as WM_DATA_BLOCK goes through
 * WindowProc to the dialog's OnHostReply. A user-list reply can be split by ParseUserList and
 * shown with ShowUserIds.
 */
#include "logon/UserAdminDlg.h"

#include "hostcomm/HostMessage.h"
#include "platform/KzMessageBox.h"
#include "settings/UtilLog.h"
#include "session/CAppSession.h"
#include "session/CUtilBlocks.h"
#include "session/CUtility.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cstdlib>
#include <cstring>

UserAdminDlg::UserAdminDlg(int dialogId, int windowType, const QString& caption, QWidget* parent)
    : QDialog(parent)
    , m_nWindowType(windowType)
{
    // The object name is taken from the dialog id, so id 12 gives "dialog12".
    setObjectName(QStringLiteral("dialog%1").arg(dialogId));
    setWindowTitle(caption);
    CreateEndpoint(caption);
}

UserAdminDlg::~UserAdminDlg()
{
    // Only a dialog whose registration succeeded is taken out of the registry.
    if (m_bRegistered)
        gApp.RemoveRegisteredWindow(m_nWindowType, this);
    // Replies still queued for the dialog are freed by the message layer with the handle.
    DestroyWindow();
}

void UserAdminDlg::RegisterInRegistry()
{
    // Calling this again after a success does nothing; after a failure (a negative result) it
    // tries to register again.
    if (!m_bRegistered)
        m_bRegistered = gApp.RegisterWindow(m_nWindowType, this) >= 0;
}

QWidget* UserAdminDlg::GetDlgItem(int id) const
{
    return kz::controls::FindDialogItem(this, id);
}

QString UserAdminDlg::GetDlgItemText(int id) const
{
    return kz::controls::DialogItemText(GetDlgItem(id));
}

QPushButton* UserAdminDlg::MakeButton(const QString& text, int id)
{
    auto* button = AddItem(new QPushButton(text, this), id);
    // Only the button a handler names is the default; a focused button does not take it over.
    button->setAutoDefault(false);
    return button;
}

std::pair<QPushButton*, QPushButton*> UserAdminDlg::AddStatusAndButtonRow(QGridLayout* layout, QWidget* owner, int row,
                                                                         int columns, int statusId,
                                                                         const QString& action, int actionId,
                                                                         int exitId)
{
    m_pStatus = AddItem(new QLabel(owner), statusId);
    layout->addWidget(m_pStatus, row, 0, 1, columns);

    auto* buttons = new QHBoxLayout;
    const std::pair<QPushButton*, QPushButton*> made{MakeButton(action, actionId),
                                                     MakeButton(QStringLiteral("E&xit"), exitId)};
    buttons->addWidget(made.first);
    buttons->addWidget(made.second);
    layout->addLayout(buttons, row + 1, 0, 1, columns);
    return made;
}

void UserAdminDlg::ShowUserIds(QComboBox* box, const std::vector<uint32_t>& ids, std::initializer_list<uint32_t> skipped)
{
    for (uint32_t id : ids) {
        // Skipped ids are never listed, and an id whose text the box already holds, from this
        // reply or an earlier one, is not added twice.
        if (std::find(skipped.begin(), skipped.end(), id) != skipped.end())
            continue;
        const QString text = QString::number(id);
        if (box->findText(text, Qt::MatchExactly) < 0)
            box->addItem(text);
    }
    box->setFocus();
    // Index 0 can be an entry left from an earlier reply, not this reply's first id.
    box->setCurrentIndex(0);
    m_pStatus->clear();
}

LRESULT UserAdminDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DATA_BLOCK:
        CUtilBlocks::ConsumeDataBlock(wParam, lParam, [this](const unsigned char* data, std::size_t length) {
            // A block shorter than the host header never reaches OnHostReply, so handlers may read
            // the header without checking the length.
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

std::vector<uint8_t> UserAdminDlg::MakeRequest(int16_t code, int length)
{
    // Every byte starts at zero, so fields a caller leaves unset go out as zero. The length must
    // reach past the header fields that are written next.
    std::vector<uint8_t> request(static_cast<std::size_t>(length), 0);
    request[hostmsg::kOffAlpha] = ' ';
    request[hostmsg::kOffAlpha + 1] = ' ';
    hostmsg::SetTransactionCode(request.data(), code);
    hostmsg::SetMessageLength(request.data(), static_cast<int16_t>(length));
    return request;
}

void UserAdminDlg::PutMemberId(uint8_t* at)
{
    const char* broker = gApp.m_MarketSession[kMarket].m_szBrokerId;
    // The id is blank-filled first and then copied up to five characters or the first NUL, so
    // "AB12" becomes "AB12 ".
    std::memset(at, ' ', 5);
    for (int i = 0; i < 5 && broker[i] != '\0'; ++i)
        at[i] = static_cast<uint8_t>(broker[i]);
}

void UserAdminDlg::PutMemberAndBranch(std::vector<uint8_t>& request, int16_t branch)
{
    PutMemberId(request.data() + 38);
    hostmsg::ByteWriter(request).I16(44, branch);
}

std::optional<std::vector<uint32_t>> UserAdminDlg::ParseUserList(const uint8_t* message, size_t length)
{
    hostmsg::ByteReader r(message, length);
    const uint16_t count = r.U16(38);
    // Ok is false when the count field at 38 lies outside the bytes received.
    if (!r.Ok())
        return std::nullopt;
    if (count > kMaxListedUsers)
        return std::nullopt;
    // The ids start at 46, four bytes each. A count of 3 needs 58 bytes, so a 57-byte reply is
    // logged and dropped.
    const std::size_t needed = 46 + std::size_t(count) * 4;
    if (needed > length) {
        UtilLog::WriteAppLog(QStringLiteral("User list dropped: TCode - %1, Count - %2, Recv Len - %3")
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

uint32_t UserAdminDlg::UserIdOf(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    // strtol stops at the first character that is not a digit, so "123ab" gives 123 and empty text
    // gives 0. A negative value wraps through the unsigned cast.
    return static_cast<uint32_t>(std::strtol(bytes.constData(), nullptr, 10));
}

bool UserAdminDlg::PostRequest(const std::vector<uint8_t>& request)
{
    const TASK_INFO interactive = gApp.GetNetworkWindow(NetworkWindowSlot::InteractiveZORA);
    // With no interactive window open, nothing is posted and the caller sees false.
    if (!interactive.hWnd)
        return false;
    return gApp.m_Utility.PostBlockToWindow(interactive.hWnd, static_cast<u16>(WM_HOST_REQUEST), 0, request.data(),
                                            static_cast<i16>(request.size())) != 0;
}
