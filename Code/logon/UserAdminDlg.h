#pragma once
// The lending market's user-administration dialogs (reset user, reset password, unlock user)
// and what they share: each is a modal dialog that is also a message target registered under its
// window type, so that the interactive window's routed replies reach it as WM_DATA_BLOCK, and
// each sends its requests to the lending market's interactive window as WM_HOST_REQUEST blocks.
#include "controls/DialogItems.h"
#include "platform/KzTypes.h"
#include "platform/KzWindow.h"

#include <QDialog>
#include <QPushButton>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

class QLabel;

// What the three dialogs have in common.
class UserAdminDlg : public QDialog, public KzWindow
{
    Q_OBJECT
public:
    // The market whose host the dialogs talk to.
    static constexpr int kMarket = 1;
    // Longest user-id list the host sends.
    static constexpr int kMaxListedUsers = 999;

    ~UserAdminDlg() override;

    // The control of a dialog item, null for an unknown id.
    QWidget* GetDlgItem(int id) const;
    QString GetDlgItemText(int id) const;
    int WindowType() const { return m_nWindowType; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // A request of `length` bytes: zeroed, alpha two blanks, code and length in the header.
    static std::vector<uint8_t> MakeRequest(int16_t code, int length);
    // The member-id body of the user-list requests: member id at 38 (five characters, blank
    // padded) and the branch at 44 (big-endian).
    static void PutMemberAndBranch(std::vector<uint8_t>& request, int16_t branch);
    // The member id of the lending market's session, blank-padded to five characters.
    static void PutMemberId(uint8_t* at);
    // The user ids of a list reply (count at 38, ids from 46); nothing when the count is above
    // 999 or the ids it announces are not all inside the bytes received.
    static std::optional<std::vector<uint32_t>> ParseUserList(const uint8_t* message, size_t length);
    // "Number read as a number": leading blanks, an optional sign and the digits that follow.
    static uint32_t UserIdOf(const QString& text);

protected:
    UserAdminDlg(int dialogId, int windowType, const QString& caption, QWidget* parent);

    // Enters the dialog in the window registry under its type (entry 0 while it is open).
    void RegisterInRegistry();
    // Posts a request to the lending market's interactive window; false when nothing was posted.
    bool PostRequest(const std::vector<uint8_t>& request);
    // A reply routed to the dialog: the message (header in processor order) and the bytes
    // actually received.
    virtual void OnHostReply(const uint8_t* message, size_t length) = 0;
    virtual void OnTimer(UINT_PTR) {}

    template <class T>
    T* AddItem(T* widget, int id)
    {
        return kz::controls::NameDialogItem(widget, id);
    }
    QPushButton* MakeButton(const QString& text, int id);
    // The status line (dialog id statusId, its parent `owner`, the widget that holds the grid)
    // across `columns` at `row`, and under it the dialog's action button and Exit (dialog id
    // exitId) side by side, clicked to the dialog's handler and to `onExit` (accept or reject).
    // Answers the buttons.
    template <class Dialog>
    std::pair<QPushButton*, QPushButton*> AddStatusAndButtons(class QGridLayout* layout, QWidget* owner, int row,
                                                              int columns, int statusId, const QString& action,
                                                              int actionId, int exitId, void (Dialog::*onAction)(),
                                                              void (QDialog::*onExit)())
    {
        const auto made = AddStatusAndButtonRow(layout, owner, row, columns, statusId, action, actionId, exitId);
        connect(made.first, &QAbstractButton::clicked, static_cast<Dialog*>(this), onAction);
        connect(made.second, &QAbstractButton::clicked, this, onExit);
        return made;
    }
    // A user list reply's ids into the user id box, each once and none of `skipped`; the box
    // then has the focus on its first entry and the status line is cleared.
    void ShowUserIds(class QComboBox* box, const std::vector<uint32_t>& ids, std::initializer_list<uint32_t> skipped);
    QLabel* m_pStatus = nullptr;

private:
    std::pair<QPushButton*, QPushButton*> AddStatusAndButtonRow(class QGridLayout* layout, QWidget* owner, int row,
                                                                int columns, int statusId, const QString& action,
                                                                int actionId, int exitId);

    int m_nWindowType;
    bool m_bRegistered = false;
};
