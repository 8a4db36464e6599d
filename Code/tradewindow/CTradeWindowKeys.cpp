// The trade window's keys in each stage (Enter, Tab moves, right Ctrl, Esc, the previous-trades grid's
// keys) and the client list Ctrl+Down opens; apart because they route keys rather than fill the form.
#include "tradewindow/CTradeWindow.h"

#include "controls/CGEdit.h"
#include "controls/CGStatic.h"
#include "core/NotifyCodes.h"
#include "platform/KzKeys.h"
#include "session/CUtilBlocks.h"
#include "session/Markets.h"
#include "shell/KeyDescription.h"
#include "shell/UtilityUi.h"
#include "shell/WindowServices.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {

// Maps a leg's account or participant field to that leg's account field. Any other field gives -1,
// which keeps Ctrl+Down and the client list away from it.
int LegAccountField(int field)
{
    if (field == CTradeWindow::FBorrowAccount || field == CTradeWindow::FBorrowParticipant)
        return CTradeWindow::FBorrowAccount;
    if (field == CTradeWindow::FLendAccount || field == CTradeWindow::FLendParticipant)
        return CTradeWindow::FLendAccount;
    return -1;
}

// Any field other than the borrow account maps to the lend participant, so callers pass only
// results of LegAccountField.
int LegParticipantField(int accountField)
{
    return accountField == CTradeWindow::FBorrowAccount ? CTradeWindow::FBorrowParticipant : CTradeWindow::FLendParticipant;
}

} // namespace

// --- Keys -----------------------------------------------------------------------------------------

bool CTradeWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Each press is noted with its keypad, Shift and right-Ctrl flags, because the field's
    // notification for it arrives later with only the code. Backtab is noted as Tab with Shift.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool keypad = key->modifiers().testFlag(Qt::KeypadModifier);
        // Keypad "/" is the window's reset command, never a typed character.
        if (keypad && key->key() == Qt::Key_Slash) {
            OnResetFieldCommand();
            return true;
        }
        const KzKeyDescription d = KzKeyDescription::FromKeyEvent(*key);
        const int vk = key->key() == Qt::Key_Backtab ? VK_TAB : kz::controls::VirtualKeyFromQt(key->key(), key->modifiers());
        m_NotedKeys.push_back({vk, keypad, key->key() == Qt::Key_Backtab || key->modifiers().testFlag(Qt::ShiftModifier),
                               d.bRightCtrl});
        // At most 32 presses are kept, and the oldest are dropped first.
        while (m_NotedKeys.size() > 32)
            m_NotedKeys.pop_front();
    }
    return CMDIChildView::eventFilter(watched, event);
}

LRESULT CTradeWindow::OnControlNotify(WPARAM wParam, NMHDR* pHdr)
{
    if (!pHdr)
        return 0;
    const int field = int(wParam);
    // Only notifications from the field's own control are handled here. Others go to the base.
    if (field < 0 || field >= FieldCount || pHdr->hwndFrom != GetControl(field))
        return CMDIChildView::OnControlNotify(wParam, pHdr);
    const UINT code = pHdr->code;
    NotedKey noted{int(code), false, false, false};
    // Codes under 256, other than focus gained, are taken as virtual keys. Example: with noted
    // presses Tab then Return and code Return, Tab is dropped and Return's flags are used. With no
    // match the queue empties and every flag stays false.
    if (code < 256 && code != UINT(CtrlNotify::FocusGained)) {
        // The notifications come in the order of the presses: drop presses that sent none.
        while (!m_NotedKeys.empty()) {
            const NotedKey k = m_NotedKeys.front();
            m_NotedKeys.pop_front();
            if (k.vk == int(code)) {
                noted = k;
                break;
            }
        }
    }
    return OnFieldNotify(field, code, noted.keypad, noted.shift, noted.rightCtrl);
}

// Overrides Tab moves from the quantity and participant fields: the first enabled target in a row
// is focused, or the row's last target when none is enabled. Example: Shift+Tab from quantity with
// all three targets disabled still lands on the lend participant. A field and direction with no
// row return false.
bool CTradeWindow::MoveByTable(int field, bool backwards)
{
    struct Move {
        int from;
        bool backwards;
        int to[4];
    };
    static constexpr Move kMoves[] = {
        {FQuantity, true, {FBorrowOption2, FBorrowOption1, FLendParticipant, -1}},
        {FBorrowParticipant, true, {FBorrowAccount, FQuantity, -1, -1}},
        {FLendParticipant, false, {FBorrowOption1, FBorrowOption2, FQuantity, -1}},
        {FBorrowParticipant, false, {FLendOption1, FLendOption2, FLendAccount, FLendParticipant}},
    };
    for (const Move& m : kMoves) {
        if (m.from != field || m.backwards != backwards)
            continue;
        int target = -1;
        for (int t : m.to) {
            if (t < 0)
                break;
            target = t;
            if (IsFieldEnabled(t))
                break;
        }
        FocusAndSelect(target);
        return true;
    }
    return false;
}

int CTradeWindow::OnFieldNotify(int field, UINT code, bool keypad, bool shift, bool rightCtrl)
{
    if (code == UINT(CtrlNotify::FocusGained))
        return 0;
    // Any notification but focus gained clears a shown message line and calls ShowStage again.
    if (CGStatic* s = GetStatic(SMessage); s && !s->isHidden() && !s->text().isEmpty()) {
        s->clear();
        s->hide();
        ShowStage();
    }
    // The main Enter moves on like Tab; only the keypad Enter (or a double click) submits.
    if (code == UINT(CtrlNotify::DoubleClick)) {
        code = VK_RETURN;
        keypad = true;
    } else if (code == VK_RETURN && !keypad) {
        code = VK_TAB;
    }
    // Stages 1 and 5 ignore all notifications. In stage 4, Esc closes, Tab in a modification
    // returns to editing, and anything else needs right Ctrl. Stage 2 moves to 3 on any
    // notification. Stage 6 answers only Esc, going back to 0.
    if (m_nStage == 1 || m_nStage == 5)
        return 0;
    if (m_nStage == 4) {
        if (code == VK_ESCAPE) {
            CloseTask();
            return 0;
        }
        if (code == VK_TAB && Action() == 1) {
            ReturnToEditing();
            return 0;
        }
        if (!rightCtrl)
            return 0;
    } else if (m_nStage == 2) {
        m_nStage = 3;
        ShowStage();
    } else if (m_nStage == 6) {
        if (code != VK_ESCAPE)
            return 0;
        m_nStage = 0;
        ShowStage();
    }
    // Ctrl+Down in a leg's account or participant: the client list.
    if (code == VK_DOWN && LegAccountField(field) >= 0 && IsFieldEnabled(field) &&
        (QApplication::keyboardModifiers() & Qt::ControlModifier)) {
        OpenClientList(field);
        return 0;
    }
    switch (code) {
    case UINT(CtrlNotify::StaticClick):
        if (auto* e = qobject_cast<QLineEdit*>(GetControl(field)); e && e->hasFocus())
            e->selectAll();
        return 0;
    case VK_CONTROL:
        if (m_nStage == 4 && rightCtrl)
            SendTrade();
        return 0;
    // Backspace or Tab on an emptied field brings back its default text.
    case VK_BACK:
        if (FieldText(field).isEmpty())
            ResetField(field);
        break;
    case VK_TAB:
        if (FieldText(field).isEmpty())
            ResetField(field);
        if (m_bTradeLoaded && MoveByTable(field, shift))
            return 1;
        break;
    default: break;
    }
    CTRLNOTIFYINFO info;
    info.hdr.hwndFrom = GetControl(field);
    info.hdr.idFrom = UINT(field);
    info.hdr.code = code;
    info.value = keypad ? 0x11C : 0x1C;
    info.tag = 1;
    if (code == VK_TAB) {
        // The base moves by the Shift of the key that arrived, which a main Enter never has.
        MoveFocus(UINT(field), shift);
        return 0;
    }
    return CMDIChildView::OnControlNotify(WPARAM(field), &info.hdr);
}

void CTradeWindow::OnKeyDown(const KzKeyDescription& key)
{
    // Handles keys that reach the window rather than a field. In stage 4 the main Enter counts as
    // Tab, and every key but Esc, Tab in a modification or right Ctrl is ignored. In stage 6 Esc
    // goes back to stage 0 and closes the task. Otherwise a keypad Enter submits and other keys go
    // to the base.
    int vk = key.nVirtKey;
    if (vk == VK_DIVIDE && key.bKeypad) {
        OnResetFieldCommand();
        return;
    }
    if (m_nStage == 4) {
        if (vk == VK_RETURN && !key.IsKeypadEnter())
            vk = VK_TAB;
        if (vk == VK_ESCAPE) {
            CloseTask();
        } else if (vk == VK_TAB && Action() == 1) {
            ReturnToEditing();
        } else if (vk == VK_CONTROL && key.bRightCtrl) {
            // No field holds the focus while the confirmation waits: the window takes the key.
            SendTrade();
        }
        return;
    }
    if (m_nStage == 1 || m_nStage == 5)
        return;
    if (m_nStage == 6) {
        if (vk == VK_ESCAPE) {
            m_nStage = 0;
            ShowStage();
            CloseTask();
        }
        return;
    }
    if (CGStatic* s = GetStatic(SMessage); s && !s->isHidden() && !s->text().isEmpty()) {
        s->clear();
        s->hide();
        ShowStage();
    }
    if (m_nStage == 2) {
        m_nStage = 3;
        ShowStage();
    }
    if (key.IsKeypadEnter()) {
        Submit();
        return;
    }
    CMDIChildView::OnKeyDown(key);
}

void CTradeWindow::mouseDoubleClickEvent(QMouseEvent* e)
{
    // A left double click submits except while stage 4 or 6 waits. Other buttons go to the base.
    if (e->button() == Qt::LeftButton) {
        if (m_nStage != 4 && m_nStage != 6)
            Submit();
        return;
    }
    CMDIChildView::mouseDoubleClickEvent(e);
}

int CTradeWindow::OnTradeAction(int key, long tradeNumber)
{
    // Keys are Windows virtual-key codes. 13 (Enter) submits, and 27 (Esc) closes and focuses the
    // market watch. Page Up, Page Down, End, Home, Up and Down copy the grid's new trade number
    // with the cursor at its end. A digit replaces the whole trade number with itself and focuses
    // the field, so typing goes on there.
    switch (key) {
    case 13: Submit(); break;
    case 27:
        CloseTask();
        ShellUtility().FocusMarketWatch();
        break;
    case 33: case 34: case 35: case 36: case 38: case 40:
        SetFieldText(FTradeNumber, QString::number(tradeNumber));
        if (auto* e = qobject_cast<QLineEdit*>(GetControl(FTradeNumber)))
            e->end(false);
        break;
    default:
        if (key >= '0' && key <= '9') {
            SetFieldText(FTradeNumber, QString(QChar(key)));
            if (auto* e = qobject_cast<QLineEdit*>(GetControl(FTradeNumber))) {
                e->setFocus(Qt::OtherFocusReason);
                e->end(false);
            }
        }
        break;
    }
    return 0;
}

// --- The client list ------------------------------------------------------------------------------

void CTradeWindow::OpenClientList(int field)
{
    const int account = LegAccountField(field);
    if (account < 0)
        return;
    // The leg is remembered until the chosen client comes back. A participant field is stored as
    // its leg's account field.
    m_nClientTarget = account;
    // Trades are the lending market's: its clients are offered.
    if (kz::ClientDialogs* dialogs = kz::Service<kz::ClientDialogs>())
        dialogs->OpenClientList(this, kWindowType, GetSafeHwnd(), kLendingMarket);
}

void CTradeWindow::OnClientSelected(WPARAM wParam, LPARAM lParam)
{
    // The target is read and cleared first, so a second reply fills nothing. A wParam of 1 carries
    // no block. Any other block is consumed, and without a target it is discarded.
    const int target = m_nClientTarget;
    m_nClientTarget = -1;
    if (wParam != 1 && target >= 0) {
        CUtilBlocks::ConsumeDataBlock(wParam, lParam, [&](const unsigned char* data, std::size_t size) {
            if (!data)
                return;
            const auto [account, participant] = kz::ReadChosenClient(data, size);
            // An empty account or participant leaves that field as it was.
            if (!account.isEmpty())
                SetFieldText(target, account);
            if (!participant.isEmpty())
                SetFieldText(LegParticipantField(target), participant);
        });
    } else if (wParam != 1) {
        CUtilBlocks::ConsumeDataBlock(wParam, lParam, [](const unsigned char*, std::size_t) {});
    }
    // Focus moves only while the window is visible and a trade is loaded. The fields are tried in
    // this order: participant, account, then quantity.
    if (!isVisible() || !m_bTradeLoaded)
        return;
    // The cursor goes back where the list was asked for, else to the quantity.
    for (int f : {target >= 0 ? LegParticipantField(target) : -1, target, int(FQuantity)})
        if (f >= 0 && IsFieldEnabled(f) && GetControl(f)->isVisible()) {
            FocusAndSelect(f);
            return;
        }
}
