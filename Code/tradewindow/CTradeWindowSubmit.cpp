// The trade window's submission: validation, the client-master check of the legs, the confirmed send,
// the status line by stage and the host's replies; apart because it runs after the form is filled.
#include "tradewindow/CTradeWindow.h"

#include "controls/CGStatic.h"
#include "hostcomm/TransactionCodes.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/ldb_records_clients.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CUtility.h"
#include "session/CUtilBlocks.h"
#include "session/Markets.h"
#include "shell/WindowServices.h"
#include "tradewindow/CTrade.h"

#include <cstring>
#include <string>
#include <vector>

// --- Submitting -----------------------------------------------------------------------------------

void CTradeWindow::Submit()
{
    // Only actions 1 and 2 submit: action 1 goes to modification and action 2 to cancellation,
    // matching the captions ShowStage gives them.
    if (Action() != 1 && Action() != 2)
        return;
    // The first Enter only loads the trade (the status line then reads "Press Enter to Get Trade
    // Details."); only a later Enter validates.
    if (!m_bTradeLoaded) {
        LoadTrade();
        return;
    }
    if (!m_pTrade || !m_pTradeRecord)
        return;
    // Enter is ignored while validating (1), awaiting confirmation (4), sending (5) or complete
    // (6); stages 0, 2 (after a failed validation) and 3 (editing) go on to validate again.
    if (m_nStage == 1 || m_nStage == 4 || m_nStage == 5 || m_nStage == 6)
        return;
    if (Action() == 1)
        ValidateModification();
    else
        PrepareCancellation();
}

void CTradeWindow::Validate(UINT)
{
    if (m_pInitData)
        m_pInitData->nMarket = i16(CAppSession::GetMarketIndex(FieldText(FMarket).trimmed()));
}

void CTradeWindow::ValidateModification()
{
    m_nStage = 1;
    ShowStage();
    // Each field's enabled state is saved in m_bWasEnabled before it is disabled, so that a failed
    // validation and ReturnToEditing can restore exactly the fields that were usable.
    for (int i = FBorrowLabel; i < FieldCount; ++i) {
        m_bWasEnabled[i] = IsFieldEnabled(i);
        EnableField(i, false);
    }
    setFocus(Qt::OtherFocusReason);
    ReadTradeForm();
    // Mode 1 makes CTrade::Validate run the modification checks against the trade as loaded.
    m_pTradeRecord->nMode = 1;
    if (!m_pTrade->Validate(*m_pTradeRecord)) {
        m_nStage = 2;
        for (int i = FBorrowLabel; i < FieldCount; ++i)
            EnableField(i, m_bWasEnabled[i]);
        std::string text;
        int field = -1;
        // The field code comes from the validator, for example 94 for a quantity that is not a lot
        // multiple; ShowMessageLine hands it to FocusErrorField, which places the cursor there.
        m_pTrade->GetErrorText(text, &field);
        ShowMessageLine(QString::fromStdString(text), field);
        return;
    }
    // Unknown accounts are offered to the client master before the confirmation stage, while the
    // user is still at the form.
    OfferMissingAccounts();
    m_nStage = 4;
    ShowStage();
}

void CTradeWindow::PrepareCancellation()
{
    OfferMissingAccounts();
    m_nStage = 4;
    ShowStage();
    // The form is not read again for a cancellation; mode 2 makes Validate store the loaded record
    // for SendTrade and reset the stored error, as CTradeZORA::Validate does.
    m_pTradeRecord->nMode = 2;
    m_pTrade->Validate(*m_pTradeRecord);
}

// --- Accounts missing from the client master ------------------------------------------------------

namespace {

// The lending market's client of this account and member in the client master.
bool InClientMaster(const QString& account, const QString& member)
{
    CKovaPlusDB* db = GetKovaPlusDB();
    if (!db)
        return false;
    // The key starts zeroed and each text keeps one byte less than its field, so a field of N
    // bytes holds at most N-1 characters and stays terminated.
    CLIENT_SEARCH_KEY key{};
    const QByteArray acc = account.toLatin1().left(int(sizeof key.account_number - 1));
    const QByteArray mem = member.toLatin1().left(int(sizeof key.broker_id - 1));
    std::memcpy(key.account_number, acc.constData(), std::size_t(acc.size()));
    std::memcpy(key.broker_id, mem.constData(), std::size_t(mem.size()));
    std::vector<const ldb_client_info*> found;
    bool known = false;
    // A search result of 0 means success; a record counts as known only when both its trimmed
    // account and its trimmed member equal the ones asked for, and strnlen bounds the fixed-width
    // fields.
    if (db->SearchClientDB(std::string(), reinterpret_cast<const unsigned char*>(&key), found, kLendingMarket,
                           std::string()) == 0)
        for (const ldb_client_info* c : found)
            if (c && QString::fromLatin1(c->account_number, int(strnlen(c->account_number, sizeof c->account_number))).trimmed() ==
                         account &&
                QString::fromLatin1(c->broker_id, int(strnlen(c->broker_id, sizeof c->broker_id))).trimmed() == member)
                known = true;
    // The search hands over records of its own making.
    for (const ldb_client_info* c : found)
        delete c;
    return known;
}

} // namespace

void CTradeWindow::OfferMissingAccounts()
{
    // Without a record, or with the lending market's order-defaults option at 0, nothing is
    // offered.
    if (!m_pTradeRecord || gApp.m_nOrderDefaultsOption[kLendingMarket] == 0)
        return;
    const int side = m_pTradeRecord->nSide;
    const QString member = QString::fromLatin1(gApp.m_MarketSession[kLendingMarket].m_szBrokerId,
                                               int(strnlen(gApp.m_MarketSession[kLendingMarket].m_szBrokerId, 5)))
                               .trimmed();
    // Side 1 checks the borrow account, side 2 the lend account and side 3 both, borrow first, so
    // the user may be asked twice.
    std::vector<int> legs;
    if (side == 1 || side == 3)
        legs.push_back(FBorrowAccount);
    if (side == 2 || side == 3)
        legs.push_back(FLendAccount);
    for (int field : legs) {
        const QString account = FieldText(field).trimmed();
        // The "ACCOUNT" placeholder, an empty field and the terminal's own member id are not
        // client accounts and are never offered.
        if (account.isEmpty() || account == QLatin1String("ACCOUNT") || account == member || InClientMaster(account, member))
            continue;
        const int answer =
            kz::MessageBox(QStringLiteral("Account Number not present in the Client Master \n Add the Account Number in Client Master?"),
                           QStringLiteral("KOVAZORA"), MB_YESNO);
        // Any answer but Yes leaves the account as typed and moves on to the next leg.
        if (answer != IDYES)
            continue;
        // The client master for the account, run modally; the cursor then goes back to the
        // account where it can be edited.
        if (kz::ClientDialogs* dialogs = kz::Service<kz::ClientDialogs>())
            dialogs->OpenClientMaster(this, kLendingMarket, account);
        // If the account field cannot take focus, the window itself takes it.
        if (IsFieldEnabled(field) && GetControl(field)->isVisible())
            FocusAndSelect(field);
        else
            setFocus(Qt::OtherFocusReason);
    }
}

// --- Sending --------------------------------------------------------------------------------------

void CTradeWindow::SendTrade()
{
    // Sending is allowed only from the confirmation stage, so a second Confirm during or after a
    // send does nothing.
    if (m_nStage != 4 || !m_pTrade)
        return;
    // Stage 5 is shown before the request goes out, so "Sending to Host..." is on screen while
    // CTrade::SendTrade runs.
    m_nStage = 5;
    ShowStage();
    // A request that never left is not a completed trade: say so and keep the confirmation.
    if (m_pTrade->SendTrade() != 1) {
        m_nStage = 4;
        ShowStage();
        ShowMessageLine(QString::fromStdString(CTrade::ErrorText(61722)), -1);
        return;
    }
    // Stage 6 only means the request left; the host's reply text comes later through HandleReply,
    // which stores it in m_strReply and redraws.
    m_nStage = 6;
    ShowStage();
}

void CTradeWindow::ReturnToEditing()
{
    // The enabled states saved by ValidateModification are restored, and editing resumes at the
    // quantity.
    for (int i = FBorrowLabel; i < FieldCount; ++i)
        EnableField(i, m_bWasEnabled[i]);
    if (QWidget* q = GetControl(FQuantity))
        q->setFocus(Qt::OtherFocusReason);
    m_nStage = 3;
    ShowStage();
}

// --- Status line and replies ----------------------------------------------------------------------

void CTradeWindow::ShowStage()
{
    const int action = Action();
    QString left, right;
    // After a failed validation, ShowStage clears only the message line and leaves the status
    // halves as they are.
    if (m_nStage == 2) {
        SetStatic(SMessage, QString(), false);
        return;
    }
    // Until a trade is loaded, stages 0 and 3 both prompt for fetching details instead of
    // validating.
    if (!m_bTradeLoaded && (m_nStage == 0 || m_nStage == 3)) {
        right = QStringLiteral("Press Enter to Get Trade Details.");
    } else {
        switch (m_nStage) {
        case 0:
            left = action == 1 ? QStringLiteral("TRADE MODIFICATION") : QStringLiteral("TRADE CANCELLATION");
            right = QStringLiteral("Press Enter to Validate.");
            break;
        case 1: left = QStringLiteral("Validating..."); break;
        case 3:
            left = QStringLiteral("Editing...");
            right = QStringLiteral("Press Enter to Validate.");
            break;
        case 4:
            left = action == 1 ? QStringLiteral("TRADE MODIFICATION") : QStringLiteral("TRADE CANCELLATION");
            right = QStringLiteral("Press Confirm to Confirm.");
            break;
        case 5: left = QStringLiteral("Sending to Host..."); break;
        case 6:
            left = QStringLiteral("Trade Complete...");
            // Only a modification shows the host's reply text on the right; a cancellation shows
            // "Trade Complete..." alone.
            if (action == 1)
                right = m_strReply;
            break;
        default: break;
        }
    }
    // Every other stage rewrites both status halves and clears the message line, so an earlier
    // error text disappears.
    SetStatic(SStatusLeft, left, true);
    SetStatic(SStatusRight, right, true);
    SetStatic(SMessage, QString(), false);
}

void CTradeWindow::ShowMessageLine(const QString& text, int errorField)
{
    // Both status halves are emptied and hidden so that the message line stands alone; an
    // errorField of -1 moves no focus.
    if (CGStatic* s = GetStatic(SStatusLeft)) {
        s->clear();
        s->hide();
    }
    if (CGStatic* s = GetStatic(SStatusRight)) {
        s->clear();
        s->hide();
    }
    SetStatic(SMessage, text, true);
    if (errorField != -1)
        FocusErrorField(errorField);
}

bool CTradeWindow::FocusErrorField(int errorField)
{
    int field = -1;
    // The codes are the field codes given by the trade's validation; for example 84 (quantity
    // unchanged) and 94 to 97 (quantity checks) all go to the quantity field.
    switch (errorField) {
    case 80: case 82: field = FBorrowParticipant; break;
    case 81: case 83: field = FLendParticipant; break;
    case 84: case 94: case 95: case 96: case 97: field = FQuantity; break;
    case 87: field = FBorrowAccount; break;
    case 88: field = FLendAccount; break;
    case 89: case 90: case 91: case 92: case 93: field = FTradeNumber; break;
    default: break;
    }
    if (field >= 0 && IsFieldEnabled(field) && GetControl(field)->isVisible()) {
        // The field's text is put in again so that its whole text can be selected.
        SetFieldText(field, FieldText(field));
        FocusAndSelect(field);
    } else if (IsFieldEnabled(FQuantity) && GetControl(FQuantity)->isVisible()) {
        FocusAndSelect(FQuantity);
    }
    // The result tells only whether the code was mapped; a fallback to the quantity field still
    // returns false.
    return field >= 0;
}

LRESULT CTradeWindow::OnDataBlock(WPARAM wParam, LPARAM lParam)
{
    CUtilBlocks::ConsumeDataBlock(wParam, lParam, [this](const unsigned char* data, std::size_t size) {
        // Replies that arrive while the window is hidden are not for anything it shows.
        if (isVisible())
            HandleReply(data, size);
    });
    return 1;
}

void CTradeWindow::HandleReply(const unsigned char* data, std::size_t size)
{
    if (!m_pTrade)
        return;
    ORDER_RECORD record{};
    record.nMode = i16(Action());
    int code = 0;
    std::string text;
    // The record's mode is set from the action before the helper fills in the rest.
    const int result = m_pTrade->HandleReply(OTHostMessage{data, size}, &record, &code, text);
    // A result of 1 with one of the listed trade messages stores the host's text; if the window is
    // at stage 6, ShowStage then shows it on the right for a modification.
    if (result == 1) {
        switch (code) {
        case TC_TRADE_MSG_5439: case TC_TRADE_RESPONSE_5441: case TC_TRADE_RESPONSE_5446:
        case TC_TRADE_RESPONSE_5561: case TC_TRADE_RESPONSE_5566: case TC_TRADE_MSG_5570:
            m_strReply = QString::fromStdString(text);
            ShowStage();
            return;
        case TC_TRADE_RESPONSE_1701:
            // Trade details (1701) are posted back to this window as an open-task message carrying
            // the filled record, with 2 for a cancellation and 1 otherwise.
            gApp.m_Utility.PostBlockToWindow(static_cast<KzWindow*>(this), static_cast<u16>(WM_OPEN_TASK),
                                             u16(Action() == 2 ? 2 : 1), &record, i16(sizeof record));
            return;
        default: return;
        }
    }
    // Any other reply with text is shown with field code 0, which FocusErrorField maps to no
    // field, so the cursor goes to the quantity field if it is usable.
    if (!text.empty())
        ShowMessageLine(QString::fromStdString(text), 0);
}
