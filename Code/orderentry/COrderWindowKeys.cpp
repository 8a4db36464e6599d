// The order window's keys, field events, status line, error display and client-master check.
#include "orderentry/COrderWindow.h"

#include "controls/CGEdit.h"
#include "controls/CGStatic.h"
#include "core/NotifyCodes.h"
#include "core/UtilTime.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/ldb_records.h"
#include "localdb/ldb_records_clients.h"
#include "orderentry/COrderZORA.h"
#include "orderentry/TrimmedText.h"
#include "platform/KzKeys.h"
#include "platform/KzMessageBox.h"
#include "session/CAppSession.h"
#include "session/CUtilBlocks.h"
#include "shell/CUtilSession.h"
#include "shell/UtilityUi.h"
#include "shell/WindowServices.h"

#include <QApplication>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Status line texts. kConfirmCapital is also the fallback when the order supplies no confirmation
// text, and the fixed confirm text for cancellation and quick cancellation.
constexpr const char* kEnterValidate = "Press Enter to Validate the Order.";
constexpr const char* kEnterDetails = "Press Enter to Get Order Details.";
constexpr const char* kConfirmCapital = "Press Confirm to Confirm the Order.";
// The message is shown both in the yes/no box and on the error line, and it is stored as
// m_strClientAccount when no client is found.
constexpr const char* kNotInClientMaster = "Account Number not present in the Client Master \n Add the Account Number in Client Master?";

// The entries a client-master search hands over belong to the caller: freed on every path.
struct ClientList {
    std::vector<const ldb_client_info*> entries;
    // Deletes every entry and empties the vector, so the destructor's call after an earlier Free
    // deletes nothing twice.
    void Free()
    {
        for (const ldb_client_info* c : entries)
            delete c;
        entries.clear();
    }
    ~ClientList() { Free(); }
};

// The market session's broker id, trimmed; it serves as the member id in client checks and as the
// fallback participant.
QString BrokerIdOf(int market)
{
    return TrimmedText(gApp.m_MarketSession[market].m_szBrokerId);
}

// The market's client of this account in the client master, searched by account and member:
// a longer account that begins with the given one, or another member's client of the same code,
// is not this client. Null when there is none (or no database); `found` keeps the entries.
const ldb_client_info* FindClient(ClientList& found, const QString& account, const QString& member, int market)
{
    CLIENT_SEARCH_KEY key{};
    const QByteArray acc = account.toLatin1();
    // At most size-1 bytes are copied into the zeroed key, so the key field stays terminated and a
    // longer account is cut short.
    std::memcpy(key.account_number, acc.constData(), std::min<std::size_t>(acc.size(), sizeof key.account_number - 1));
    const QByteArray mem = member.toLatin1();
    std::memcpy(key.broker_id, mem.constData(), std::min<std::size_t>(mem.size(), sizeof key.broker_id - 1));
    CKovaPlusDB* db = GetKovaPlusDB();
    // A missing database or a nonzero search result frees the entries and returns null.
    if (!db || db->SearchClientDB(std::string(), reinterpret_cast<const unsigned char*>(&key), found.entries, market, std::string()) != 0) {
        found.Free();
        return nullptr;
    }
    // The returned pointer is owned by `found`, so it stays valid only while that ClientList
    // lives. Null entries are skipped, and the first exact match wins.
    for (const ldb_client_info* c : found.entries) {
        if (!c)
            continue;
        const QString broker = TrimmedText(c->broker_id);
        if (TrimmedText(c->account_number) == account && (broker.isEmpty() || broker == member))
            return c;
    }
    return nullptr;
}

// The field an error number puts the focus on (an error of the whole order names the book).
struct ErrorField {
    int error;
    int field;
};
// Searched front to back by FocusErrorField; a number missing from this table is used as a field
// id as it stands (for example, MoveFocusAfterTab passes 10 and 18).
constexpr ErrorField kErrorFields[] = {
    {1, COrderWindow::fBook}, {26, COrderWindow::fBook},
    {2, COrderWindow::fInstrument},
    {3, COrderWindow::fSymbol},
    {4, COrderWindow::fSeries},
    {5, COrderWindow::fExpiry},
    {6, COrderWindow::fStrike},
    {7, COrderWindow::fOptionType},
    {8, COrderWindow::fQuantity}, {70, COrderWindow::fQuantity},
    {9, COrderWindow::fPrice},
    {10, COrderWindow::fProCli},
    {11, COrderWindow::fAccount}, {59, COrderWindow::fAccount}, {60, COrderWindow::fAccount},
    {12, COrderWindow::fValidity}, {13, COrderWindow::fValidity}, {16, COrderWindow::fValidity},
    {14, COrderWindow::fGoodTillDate},
    {15, COrderWindow::fDays},
    {17, COrderWindow::fDisclosed},
    {18, COrderWindow::fParticipant}, {61, COrderWindow::fParticipant}, {62, COrderWindow::fParticipant},
    {19, COrderWindow::fRemarks},
    {20, COrderWindow::fMinFill},
    {21, COrderWindow::fTrigger},
    {22, COrderWindow::fCounterParty},
    {23, COrderWindow::fAuctionNumber},
    {24, COrderWindow::fSpecialTerms},
    {66, COrderWindow::fOrderNumber}, {68, COrderWindow::fOrderNumber}, {69, COrderWindow::fOrderNumber},
    {71, COrderWindow::fOrderNumber}, {72, COrderWindow::fOrderNumber}, {73, COrderWindow::fOrderNumber},
    {74, COrderWindow::fOrderNumber}, {75, COrderWindow::fOrderNumber}, {76, COrderWindow::fOrderNumber},
    {77, COrderWindow::fOrderNumber}, {78, COrderWindow::fOrderNumber}, {79, COrderWindow::fOrderNumber},
    {98, COrderWindow::fOrderNumber},
    {101, COrderWindow::fOrderNumber}, // the details request could not be sent
    {102, COrderWindow::fBranch},
    {103, COrderWindow::fUser},
};

// The prompt a field shows again when its entry is taken back (fields with a fixed prompt).
struct FieldPrompt {
    int field;
    const char* prompt;
};
// RestoreFieldDefault checks this table before its own cases, so a field listed here never reaches
// the switch; the option type's prompt is empty.
constexpr FieldPrompt kFieldPrompts[] = {
    {COrderWindow::fSymbol, "SYMBOL"},
    {COrderWindow::fSeries, "SE"},
    {COrderWindow::fOptionType, ""},
    {COrderWindow::fQuantity, "ORD QTY"},
    {COrderWindow::fPrice, "ORD PRICE"},
    {COrderWindow::fGoodTillDate, "DDMMMYYYY"},
    {COrderWindow::fDays, "DAYS"},
    {COrderWindow::fAuctionNumber, "AUC NO"},
    {COrderWindow::fDisclosed, "DISCLOSED"},
    {COrderWindow::fTrigger, "TRG PRICE"},
    {COrderWindow::fCounterParty, "CPID"},
    {COrderWindow::fSettlement, "1"},
    {COrderWindow::fCompetitor, "00:00"},
    {COrderWindow::fMinFill, "MF QTY"},
    {COrderWindow::fSolicitor, "HH:MM"},
    {COrderWindow::fAccount, "ACCOUNT"},
    {COrderWindow::fParticipant, "PARTICIPANT"},
    {COrderWindow::fRemarks, "REMARKS"},
};

} // namespace

// --- Status line ---------------------------------------------------------------------------------

int COrderWindow::GetConfirmPrompt(QString& text) const
{
    // Answers 0 with an empty text when there is no order; otherwise the order's own confirmation
    // text, or the default one when it gives none.
    text.clear();
    if (!m_pOrder)
        return 0;
    std::string prompt;
    m_pOrder->GetConfirmationText(prompt);
    text = prompt.empty() ? QString::fromLatin1(kConfirmCapital) : QString::fromStdString(prompt);
    return 1;
}

void COrderWindow::UpdateStatusLine()
{
    // A host refusal overrides every mode's status texts once the order is complete.
    if (m_nOrderState == Complete && !m_strHostRefusal.isEmpty()) {
        // The host refused what went out: the whole line says so, in the error colours, in place
        // of "Order Complete...".
        ShowError(m_strHostRefusal, -1);
        return;
    }
    // Without opening data the window behaves as mode 5, the plain entry form.
    const int mode = m_pInitData ? m_pInitData->nMode : 5;
    QString left, right;
    bool set = true;
    QString confirm;
    GetConfirmPrompt(confirm);
    const QString validate = QString::fromLatin1(kEnterValidate);
    switch (mode) {
    case 5:
        switch (m_nOrderState) {
        case Entry: left = QStringLiteral("ORDER ENTRY"); right = validate; break;
        case Editing: left = QStringLiteral("Editing..."); right = validate; break;
        case Validating: left = QStringLiteral("Validating..."); break;
        case AwaitingConfirm: left = QStringLiteral("ORDER ENTRY"); right = confirm; break;
        case Sending: left = QStringLiteral("Sending to Host..."); break;
        case Complete: left = QStringLiteral("Order Complete..."); break;
        // A state not listed leaves both status texts as they were; the error line below is still
        // cleared.
        default: set = false; break;
        }
        break;
    case 3:
    case 4: {
        const QString caption = mode == 3 ? QStringLiteral("ORDER MODIFICATION") : QStringLiteral("ORDER CANCELLATION");
        const QString details = QString::fromLatin1(kEnterDetails);
        switch (m_nOrderState) {
        case Entry:
            // Until the order to modify or cancel has been loaded, the left side stays empty and
            // Enter asks for the order details.
            left = m_bOrderLoaded ? caption : QString();
            right = m_bOrderLoaded ? validate : details;
            break;
        case Editing:
            left = m_bOrderLoaded ? QStringLiteral("Editing...") : QString();
            right = m_bOrderLoaded ? validate : details;
            break;
        case Validating: left = m_bOrderLoaded ? QStringLiteral("Validating...") : QStringLiteral("Retrieving..."); break;
        case AwaitingConfirm:
            left = caption;
            // Modification shows the order's own confirmation text; cancellation always shows the
            // fixed one.
            right = mode == 3 ? confirm : QString::fromLatin1(kConfirmCapital);
            break;
        case Sending: left = QStringLiteral("Sending to Host..."); break;
        case Complete: left = QStringLiteral("Order Complete..."); break;
        default: set = false; break;
        }
        break;
    }
    case 6:
        switch (m_nOrderState) {
        case Entry: right = validate; break;
        case Editing: left = QStringLiteral("Editing..."); right = validate; break;
        case Validating: left = QStringLiteral("Retrieving..."); break;
        case AwaitingConfirm: right = QString::fromLatin1(kConfirmCapital); break;
        case Sending: left = QStringLiteral("Sending to Host..."); break;
        case Complete: left = QStringLiteral("Order Complete..."); break;
        default: set = false; break;
        }
        break;
    default: set = false; break;
    }
    if (set) {
        if (CGStatic* s = GetStatic(sStatusLeft)) {
            s->setText(left);
            s->show();
        }
        if (CGStatic* s = GetStatic(sStatusRight)) {
            s->setText(right);
            s->show();
        }
    }
    // A status update always hides the error line, so a later status overwrites any error shown.
    if (CGStatic* s = GetStatic(sErrorLine)) {
        s->clear();
        s->hide();
    }
}

// --- Errors ----------------------------------------------------------------------------------------

void COrderWindow::ShowError(const QString& text, int field)
{
    // The error line takes the place of both status texts.
    for (int n : {sStatusLeft, sStatusRight})
        if (CGStatic* s = GetStatic(n)) {
            s->clear();
            s->hide();
        }
    // An empty text leaves the error line as it was but still hides the status texts.
    if (!text.isEmpty())
        if (CGStatic* s = GetStatic(sErrorLine)) {
            s->setText(text);
            s->show();
            s->raise();
        }
    // `field` is an error number here; FocusErrorField turns it into the field id, in place,
    // before Edit uses it.
    if (field != -1 && FocusErrorField(field))
        if (CGEdit* e = Edit(field)) {
            // Selects the whole entry of the focused field, so the next key typed replaces it.
            e->setText(e->text());
            e->selectAll();
        }
}

int COrderWindow::FocusErrorField(int& field)
{
    // Translates the error number through kErrorFields; the first match wins, and a number not
    // found is kept as a field id.
    for (const ErrorField& row : kErrorFields)
        if (row.error == field) {
            field = row.field;
            break;
        }
    // A number that names no field of the form puts the focus nowhere.
    if (field < 0 || field >= kFieldCount)
        return 0;
    CGEdit* e = Edit(field);
    if (!e)
        return 0;
    // A disabled or hidden target falls back to Book. For example, error 21 (Trigger) on an RL
    // book, where Trigger is hidden, focuses Book, and `field` tells the caller so.
    if (!e->isEnabled() || e->isHidden()) {
        field = fBook;
        e = Edit(field);
        if (!e || !e->isEnabled())
            return 0;
    }
    e->setFocus();
    return 1;
}

void COrderWindow::RestoreFieldDefault(int field)
{
    const bool quick = m_pInitData && m_pInitData->nMode == 6;
    // The lending market being logged on decides the default instrument, expiry, strike and market
    // text.
    const bool lending = gApp.m_MarketSession[1].m_bLoggedOn != 0;
    for (const FieldPrompt& row : kFieldPrompts)
        if (row.field == field) {
            SetText(field, QLatin1String(row.prompt));
            return;
        }
    switch (field) {
    case fBook:
        // Restoring the book in the full form also reapplies its field rules, so the dependent
        // fields match RL again.
        SelectWord(fBook, quick ? QStringLiteral("ALL") : QStringLiteral("RL"));
        if (!quick)
            ApplyBookRules();
        break;
    case fCoverUncover:
        SetText(field, QString());
        EnableField(field, false);
        break;
    case fInstrument: SelectWord(fInstrument, lending ? QStringLiteral("ZORINS") : QStringLiteral("EQUITY")); break;
    case fExpiry: SetText(field, lending ? QStringLiteral("DDMMMYYYY") : QString()); break;
    case fStrike: SetText(field, lending ? QStringLiteral("STRIKE") : QString()); break;
    case fValidity:
        SelectWord(fValidity, QStringLiteral("DAY"));
        // Reapplied, so the disclosed and date fields match DAY again.
        ApplyValidityRules();
        break;
    case fSpecialTerms: SelectWord(fSpecialTerms, QStringLiteral("MF")); break;
    case fProCli:
        if (quick) {
            SelectWord(fProCli, QStringLiteral("ALL"));
        } else {
            SelectWord(fProCli, QStringLiteral("CLI"));
            // Going back to CLI also resets the account fields for a client.
            SetClientAccountFields();
        }
        break;
    case fMarket:
        SetText(field, lending ? QStringLiteral("ZORA") : gApp.m_MarketSession[0].m_bLoggedOn ? QStringLiteral("CM") : QString());
        break;
    case fBranch:
    case fUser:
        // The defaults of the market whose user type decides; without one, the field's prompt.
        if (BranchUserMarket() >= 0)
            SetBranchUserFields();
        else
            SetText(field, QLatin1String(field == fBranch ? "BRID" : "USER"));
        break;
    default: break;
    }
}

// --- Client master ----------------------------------------------------------------------------

int COrderWindow::CheckClientMaster(int ask)
{
    // The market follows the instrument type: 51 and above is market 1, anything else market 0.
    const int market = InstrumentType(Text(fInstrument)) >= 51 ? 1 : 0;
    // Kept so the focus can go back to where it was after a message box when the user declines.
    QWidget* focus = QApplication::focusWidget();
    const QString account = Text(fAccount).trimmed();
    const QString member = BrokerIdOf(market);
    // The member's own id is refused as a client account. The typed text is remembered so
    // SettleParticipant does not look it up again, and 0 is the only failing answer.
    if (account == member) {
        ShowError(QStringLiteral("Client Account Number cannot be trading member's own Trading Member Id."), -1);
        m_strClientAccount = Text(fAccount);
        return 0;
    }
    ClientList found;
    const ldb_client_info* match = FindClient(found, account, member, market);
    if (!match) {
        const QString text = QString::fromLatin1(kNotInClientMaster);
        int answer = IDNO;
        // With ask 0 no box is shown and the answer stays IDNO, so only the error line reports the
        // missing client.
        if (ask)
            answer = kz::MessageBox(text, QStringLiteral("KOVAZORA"), MB_YESNO);
        if (answer == IDYES) {
            // The client master is run for the account (modal), then the cursor goes back to
            // Account.
            if (kz::ClientDialogs* dialogs = kz::Service<kz::ClientDialogs>())
                dialogs->OpenClientMaster(this, market, account);
            if (CGEdit* e = Edit(fAccount))
                e->setFocus();
        } else {
            ShowError(text, -1);
            if (focus)
                focus->setFocus();
        }
        // Remembering the message instead of the account makes the next SettleParticipant see a
        // different account and look it up again.
        m_strClientAccount = text;
        m_strClientParticipant = Text(fParticipant);
        return 1;
    }
    // The participant is filled from the client master only when the account has changed since the
    // last check, so a participant already edited for this account is kept; a blank participant id
    // falls back to the member id.
    if (Text(fAccount) != m_strClientAccount) {
        const QString participant = TrimmedText(match->participant_id);
        SetText(fParticipant, participant.isEmpty() ? member : participant);
        if (CGEdit* e = Edit(fParticipant))
            e->selectAll();
    }
    m_strClientAccount = Text(fAccount);
    m_strClientParticipant = Text(fParticipant);
    return 1;
}

// Empty when the client is not found; otherwise the client's participant id, or the member id when
// that is blank.
QString COrderWindow::LookupClientParticipant(const QString& account, int market) const
{
    const QString member = BrokerIdOf(market);
    ClientList found;
    const ldb_client_info* match = FindClient(found, account.trimmed(), member, market);
    if (!match)
        return {};
    const QString participant = TrimmedText(match->participant_id);
    return participant.isEmpty() ? member : participant;
}

void COrderWindow::SettleParticipant()
{
    const QString account = Text(fAccount);
    // The same account as at the last check or lookup is not looked up again.
    if (account == m_strClientAccount)
        return;
    // The market here comes from the opening data (only 0 stays 0; any other value is 1), not from
    // the instrument as in CheckClientMaster.
    const int market = m_pInitData && m_pInitData->nMarket == 0 ? 0 : 1;
    const QString participant = LookupClientParticipant(account, market);
    if (!participant.isEmpty())
        SetText(fParticipant, participant);
    // Remembered even when nothing was found, so the same account is not searched again.
    m_strClientAccount = account;
}

// --- Keys of the window itself ------------------------------------------------------------------

void COrderWindow::OnKeyDown(const KzKeyDescription& key)
{
    int vk = key.nVirtKey;
    // Escape closes the task first; the checks below still run after it.
    if (vk == VK_ESCAPE)
        CloseTask();
    if (!m_pInitData || !m_pOrder) {
        if (vk == VK_ESCAPE)
            return;
        return;
    }
    if (m_nOrderState == AwaitingConfirm) {
        // While awaiting confirmation, the main Enter or an auto-repeated keypad Enter is treated
        // as Tab; a single keypad Enter is ignored.
        if (vk == VK_RETURN && !(key.IsKeypadEnter() && !key.bAutoRepeat))
            vk = VK_TAB;
        if (vk == VK_CONTROL) {
            const int market = m_pInitData->nMarket == 0 ? 0 : 1;
            // Confirmation needs the right Ctrl, unless the market's session value is 0, in which
            // case either Ctrl confirms.
            if (key.bRightCtrl || ShellUtility().GetMarketSessionValue(u32(market)) == 0) {
                Confirm();
            } else {
                return;
            }
        } else if (vk == VK_TAB && m_pInitData->nMode != 4) {
            RestoreFieldsEnabled(fRemarks);
            if (CGEdit* e = Edit(fBook))
                e->setFocus();
            SetState(Editing);
            // A counted quick cancellation is not sent once its criteria are edited again.
            m_pOrder->ClearQuickCancelPending();
            return;
        } else {
            return;
        }
    }
    // Keys are dropped while a request is in flight.
    if (m_nOrderState == Validating || m_nOrderState == Sending)
        return;
    // A loaded cancellation submits on keypad Enter, and the right Ctrl is swallowed there.
    if (m_pInitData->nMode == 4 && m_bOrderLoaded && m_nOrderState != Complete) {
        if (key.IsKeypadEnter()) {
            SubmitOrder();
            return;
        }
        if (vk == VK_CONTROL && key.bRightCtrl)
            return;
    }
    CMDIChildView::OnKeyDown(key);
}

void COrderWindow::OnToggleMarketPrice()
{
    CGEdit* e = Edit(fPrice);
    // Acts only while Price has the focus.
    if (e && e->hasFocus())
        ToggleMarketPrice();
}

void COrderWindow::ToggleMarketPrice()
{
    CGEdit* e = Edit(fPrice);
    if (!e)
        return;
    // Any text other than MARKET, a typed number included, becomes MARKET; MARKET becomes the
    // prompt.
    e->setText(e->text() == QLatin1String("MARKET") ? QStringLiteral("ORD PRICE") : QStringLiteral("MARKET"));
    e->selectAll();
}

void COrderWindow::OnResetEntry()
{
    // Does nothing without opening data or in quick cancellation.
    if (!m_pInitData || m_pInitData->nMode == 6)
        return;
    const bool lending = gApp.m_MarketSession[1].m_bLoggedOn != 0;
    SelectWord(fBook, QStringLiteral("RL"));
    ApplyBookRules();
    RefillInstrumentList();
    if (lending)
        ShowField(fRemarks, true);
    SelectWord(fInstrument, QStringLiteral("ZORINS"));
    FillValidityList();
    SetText(fSymbol, QStringLiteral("SYMBOL"));
    SetText(fQuantity, QStringLiteral("ORD QTY"));
    SetText(fPrice, QStringLiteral("ORD PRICE"));
    SelectWord(fProCli, QStringLiteral("CLI"));
    // With the lending market logged on, account and participant become editable prompts;
    // otherwise both are set to the first market's member id and locked.
    if (lending) {
        SetText(fAccount, QStringLiteral("ACCOUNT"));
        EnableField(fAccount, true);
        SetText(fParticipant, QStringLiteral("PARTICIPANT"));
        EnableField(fParticipant, true);
    } else {
        SetText(fAccount, BrokerIdOf(0));
        EnableField(fAccount, false);
        SetText(fParticipant, BrokerIdOf(0));
        EnableField(fParticipant, false);
    }
    SetText(fRemarks, QStringLiteral("REMARKS"));
}

// --- Field events -------------------------------------------------------------------------------

LRESULT COrderWindow::OnControlNotify(WPARAM wParam, NMHDR* pHdr)
{
    if (!pHdr)
        return 0;
    // The control sends a full CTRLNOTIFYINFO whose header comes first, so the header pointer is
    // read as that structure.
    const auto* info = reinterpret_cast<const CTRLNOTIFYINFO*>(pHdr);
    return OnFieldNotify(UINT(wParam), *info);
}

int COrderWindow::OnFieldNotify(UINT id, const CTRLNOTIFYINFO& info)
{
    UINT code = info.hdr.code;
    const int field = int(id);
    // Gaining focus only settles the participant; it does not clear the error line.
    if (code == CtrlNotify::FocusGained) {
        if (field == fParticipant)
            SettleParticipant();
        return 0;
    }
    // Any other notification clears a visible error and restores the status line before handling
    // the key.
    if (CGStatic* s = GetStatic(sErrorLine); s && !s->isHidden() && !s->text().isEmpty()) {
        s->clear();
        s->hide();
        UpdateStatusLine();
    }
    // Only the keypad Enter (or a double click) submits; the main Enter moves on like Tab.
    bool keypadEnter = false;
    // A double click counts as keypad Enter, so it submits.
    if (code == CtrlNotify::DoubleClick) {
        code = VK_RETURN;
        keypadEnter = true;
    } else if (code == VK_RETURN) {
        keypadEnter = m_bLastKeyKeypad;
        if (!keypadEnter)
            code = VK_TAB;
    }
    // Page Up on Price asks for the protected market price whatever the order state.
    if (code == VK_PRIOR && info.value == 0x149 && field == fPrice) {
        SetProtectedMarketPrice();
        return 0;
    }
    // The state gate applies after every opening, the auction's security information included.
    if (m_nOrderState == Validating || m_nOrderState == Sending)
        return 0;
    // A refused order goes back to editing on the next key, so the key is handled.
    if (m_nOrderState == Refused)
        SetState(Editing);
    // A completed order takes only Escape; it returns the form to Entry and then closes the task
    // through the Escape handler.
    if (m_nOrderState == Complete) {
        if (code != VK_ESCAPE)
            return 0;
        SetState(Entry);
    }
    // Ids outside the form's fields go straight to the view.
    if (field < 0 || field >= kFieldCount)
        return CMDIChildView::OnControlNotify(id, const_cast<NMHDR*>(&info.hdr));
    const bool quick = m_pInitData && m_pInitData->nMode == 6;
    if (quick)
        EnableQuickCancelUserFields();
    // One handler per key; a handler answering -1 leaves the key to the view.
    using Handler = int (COrderWindow::*)(int field, bool quick, bool keypadEnter);
    // Keys not in the table, and handlers answering -1, fall through to the view's own handling.
    static constexpr struct {
        UINT key;
        Handler handler;
    } kKeyHandlers[] = {{VK_BACK, &COrderWindow::OnFieldBackspace}, {VK_TAB, &COrderWindow::OnFieldTab},
                        {VK_RETURN, &COrderWindow::OnFieldEnter},    {VK_CONTROL, &COrderWindow::OnFieldControl},
                        {VK_ESCAPE, &COrderWindow::OnFieldEscape},   {VK_UP, &COrderWindow::OnFieldUp},
                        {VK_DOWN, &COrderWindow::OnFieldDown}};
    for (const auto& k : kKeyHandlers)
        if (k.key == code) {
            const int r = (this->*k.handler)(field, quick, keypadEnter);
            if (r >= 0)
                return r;
            break;
        }
    return CMDIChildView::OnControlNotify(id, const_cast<NMHDR*>(&info.hdr));
}

// A quick cancellation lets a corporate manager name the user and branch, a branch manager the
// user.
void COrderWindow::EnableQuickCancelUserFields()
{
    const int market = CAppSession::GetMarketIndex(Text(fMarket));
    if (market != 0 && market != 1)
        return;
    // Any other user type leaves these fields as they were.
    const int type = gApp.m_MarketSession[market].m_nUserType;
    if (type == 4) {
        EnableField(fUser, true);
        EnableField(fBranch, true);
    } else if (type == 5) {
        EnableField(fUser, true);
    }
}

// An auction order goes round Book type and Auction number until the auction's security
// information has been put into the form.
bool COrderWindow::AuctionRing(int field, bool quick)
{
    // Applies only to the full form's auction book, before the security information is awaited and
    // when not opened with sub-code 4. Either direction moves to the other field of the pair.
    if ((field != fBook && field != fAuctionNumber) || quick || m_bAwaitingInfo || m_nOpenSubCode == 4 ||
        Text(fBook) != QLatin1String("AU"))
        return false;
    if (CGEdit* to = Edit(field == fBook ? fAuctionNumber : fBook))
        to->setFocus(Qt::TabFocusReason);
    return true;
}

int COrderWindow::OnFieldBackspace(int field, bool quick, bool)
{
    if (AuctionRing(field, quick))
        return 0;
    CGEdit* e = Edit(field);
    if (!e)
        return -1;
    // Backspace in an empty field restores a prompt; in Price it alternates between the remembered
    // texts.
    if (e->text().isEmpty()) {
        if (field == fPrice) {
            // With memo "ORD PRICE", an empty Price gets "ORD PRICE" and the memo becomes
            // "MARKET". The shown flag then blocks a second insert until text is typed, which
            // clears both flags.
            if (!m_bPriceMemoShown && !m_bNoPriceMemo) {
                e->setText(m_strPriceMemo);
                m_bPriceMemoShown = 1;
                m_strPriceMemo = m_strPriceMemo == QLatin1String("ORD PRICE") ? QStringLiteral("MARKET") : QStringLiteral("ORD PRICE");
            }
        } else if (!m_bNoPriceMemo) {
            RestoreFieldDefault(field);
        }
    } else if (field == fPrice) {
        m_bNoPriceMemo = 0;
        m_bPriceMemoShown = 0;
    }
    return 0;
}

int COrderWindow::OnFieldTab(int field, bool quick, bool)
{
    // Shift is read from the last key, so Shift+Tab moves backwards.
    const bool backwards = m_bLastKeyShift;
    CGEdit* e = Edit(field);
    // An emptied field gets its prompt back before focus leaves it.
    if (e && e->text().isEmpty()) {
        if (field == fPrice)
            e->setText(m_strPriceMemo.isEmpty() ? QStringLiteral("ORD PRICE") : m_strPriceMemo);
        else
            RestoreFieldDefault(field);
    }
    // The memo is the other placeholder from the one Price now holds. For example, "ORD" (a prefix
    // of ORD PRICE) gives MARKET, "MAR" gives ORD PRICE, and a number or an empty field gives
    // MARKET.
    if (field == fQuantity || field == fPrice || field == fValidity) {
        const QString price = Text(fPrice);
        if (!price.isEmpty() && QStringLiteral("ORD PRICE").startsWith(price))
            m_strPriceMemo = QStringLiteral("MARKET");
        else if (!price.isEmpty() && QStringLiteral("MARKET").startsWith(price))
            m_strPriceMemo = QStringLiteral("ORD PRICE");
        else
            m_strPriceMemo = QStringLiteral("MARKET");
    }
    // Book rules run before AuctionRing, so an auction book has its fields set before the focus
    // loops.
    if (field == fBook && !quick)
        ApplyBookRules();
    if (AuctionRing(field, quick))
        return 0;
    if (field == fValidity)
        ApplyValidityRules();
    // For CLI the account is reset only while it is empty or still a member id, so a typed client
    // account is kept.
    if (field == fProCli && !quick) {
        if (Text(fProCli) == QLatin1String("PRO"))
            SetProAccountFields();
        else if (Text(fAccount).isEmpty() || Text(fAccount) == BrokerIdOf(1) || Text(fAccount) == BrokerIdOf(0))
            SetClientAccountFields();
    }
    MoveFocusAfterTab(field, backwards);
    return 0;
}

int COrderWindow::OnFieldEnter(int, bool, bool keypadEnter)
{
    // Only the keypad Enter reaches here as Enter; the main Enter has already become Tab.
    if (keypadEnter)
        SubmitOrder();
    return 0;
}

int COrderWindow::OnFieldControl(int, bool, bool)
{
    // Only the right Ctrl confirms, and only while awaiting confirmation.
    if (m_nOrderState == AwaitingConfirm && m_bLastKeyRightCtrl)
        Confirm();
    return 0;
}

int COrderWindow::OnFieldEscape(int, bool, bool)
{
    CloseTask();
    return 0;
}

int COrderWindow::OnFieldUp(int field, bool, bool)
{
    if (field != fPrice)
        return -1;
    // Stepping works only in modification mode (3) with the order loaded; in other cases the key
    // is still consumed.
    if (m_pInitData && m_pInitData->nMode == 3 && m_bOrderLoaded)
        StepPrice(true);
    return 0;
}

int COrderWindow::OnFieldDown(int field, bool, bool)
{
    // Down on Account opens the client list instead of moving.
    if (field == fAccount) {
        OpenClientList();
        return 0;
    }
    if (field != fPrice)
        return -1;
    if (m_pInitData && m_pInitData->nMode == 3 && m_bOrderLoaded)
        StepPrice(false);
    return 0;
}

void COrderWindow::MoveFocusAfterTab(int field, bool backwards)
{
    const bool quick = m_pInitData && m_pInitData->nMode == 6;
    auto focus = [&](int f) {
        if (CGEdit* e = Edit(f))
            e->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    };
    auto usable = [&](int f) { return IsFieldEnabled(f) && IsFieldVisible(f); };
    if (!quick) {
        // An account still at its prompt raises an error that focuses ProCli going back or
        // Participant going forward (error numbers 10 and 18). Otherwise the client master is
        // checked without a question box.
        if (field == fAccount) {
            if (Text(fAccount) == QLatin1String("ACCOUNT")) {
                ShowError(QStringLiteral("Account no must be Entered."), backwards ? 10 : 18);
                return;
            }
            CheckClientMaster(0);
        }
        // Forward from Remarks wraps to Action, or to Book when Action is disabled or hidden.
        if (!backwards && field == fRemarks) {
            focus(usable(fAction) ? fAction : fBook);
            return;
        }
        // Backwards from the first usable field wraps to Remarks if it is visible, else to ProCli
        // for PRO or Participant otherwise.
        if (backwards && (field == fAction || (field == fBook && !usable(fAction)))) {
            if (IsFieldVisible(fRemarks))
                focus(fRemarks);
            else
                focus(Text(fProCli) == QLatin1String("PRO") ? fProCli : fParticipant);
            return;
        }
        // After Order number the focus goes to Market when usable; otherwise it stays on Order
        // number.
        if (field == fOrderNumber) {
            focus(usable(fMarket) ? fMarket : fOrderNumber);
            return;
        }
    }
    MoveFocus(UINT(field), backwards);
}

// --- Price keys and the client list ---------------------------------------------------------------

namespace {

template <std::size_t N>
void KeyPut(char (&field)[N], const QString& text)
{
    // The field is zeroed and at most N-1 bytes are copied, so it is always terminated and longer
    // text is cut short.
    std::memset(field, 0, N);
    const QByteArray bytes = text.toLatin1();
    std::memcpy(field, bytes.constData(), std::min<std::size_t>(std::size_t(bytes.size()), N - 1));
}

// The highest price a field can show, in hundredths.
constexpr i64 kMaxPriceHundredths = 999999999;

} // namespace



bool COrderWindow::GetFieldInstrumentInfo(int field, ldb_instrument_info* out) const
{
    CKovaPlusDB* db = GetKovaPlusDB();
    if (!db || !out)
        return false;
    *out = ldb_instrument_info{};
    // The key holds at most six Latin-1 bytes plus the zero left by the 7-byte initialiser.
    const QByteArray name = Text(field).left(6).toLatin1();
    char key[7] = {};
    std::memcpy(key, name.constData(), std::size_t(name.size()));
    // On failure `out` is reset to zeros, so a caller never reads part of a record.
    if (db->GetInstrumentInfo(key, out) != 0) {
        *out = ldb_instrument_info{};
        return false;
    }
    return true;
}

bool COrderWindow::FindContract(const QString& instrument, const QString& symbol, const QString& series,
                                const QString& expiry, ldb_security_info& out) const
{
    CKovaPlusDB* db = GetKovaPlusDB();
    if (!db)
        return false;
    ldb_security_key key{};
    // Each part is cut to its key width: instrument 6, symbol 10, series 2.
    KeyPut(key.instrument_name, instrument.left(6));
    KeyPut(key.symbol, symbol.left(10));
    KeyPut(key.series, series.left(2));
    std::memcpy(key.option_type, "XX", 3);
    // "-1" marks a contract without expiry and is passed through as is.
    if (expiry == QLatin1String("-1")) {
        key.expiry_date = -1;
    } else {
        // A placeholder or an unreadable date names the security without a settlement date,
        // as the order checks read it.
        char normal[32] = {};
        const QByteArray text = expiry.left(11).toLatin1();
        key.expiry_date = UtilTime::NormaliseDateText(text.constData(), normal, 0)
                              ? static_cast<i32>(UtilTime::ParseHostDateText(normal))
                              : 0;
    }
    key.strike_price = -1;
    key.contract_qualifier = 99;
    out = ldb_security_info{};
    // True only when the database reports the security as valid; `out` is zeroed first either way.
    return db->IsValidSecurity(key, &out) == 0;
}

void COrderWindow::SetProtectedMarketPrice()
{
    ldb_instrument_info instrument{};
    // An unknown instrument, or one with id 0, leaves Price and Validity untouched.
    if (!GetFieldInstrumentInfo(fInstrument, &instrument) || instrument.instrument_id == 0)
        return;
    const bool lending = instrument.instrument_id >= 51;
    QString text = QStringLiteral("MARKET");
    ldb_security_info security{};
    if (FindContract(Text(fInstrument), Text(fSymbol), Text(fSeries), lending ? Text(fExpiry) : QStringLiteral("-1"),
                     security)) {
        ldb_market_key key{};
        key.token = security.token;
        // The index of each code is its book type. For example, AU gives 7, and then the auction
        // number field supplies the auction word; MT gives 10, and empty entries are never
        // matched.
        static const char* const kKinds[] = {"", "RL", "ST", "SL", "NT", "OL", "RD", "AU", "", "", "MT"};
        for (int kind = 1; kind <= 10; ++kind)
            if (kKinds[kind][0] && Text(fBook) == QLatin1String(kKinds[kind]))
                key.book_type = static_cast<i16>(kind);
        if (key.book_type == 7)
            key.auction_word = static_cast<i16>(Text(fAuctionNumber).toInt());
        ldb_market_info market{};
        CKovaPlusDB* db = GetKovaPlusDB();
        if (lending && db && db->MktInfoExistingInLDB(key, &market) == 0) {
            const QByteArray side = Text(fAction).toLatin1();
            const double price = COrderZORA::GetMarketProtectionPrice(market.last_traded_price, security.tick_size,
                                                                      side.constData(), gApp.m_MarketSession[1].m_dMPPPercent);
            // A computed price outside (0, 999999.99] keeps MARKET.
            if (price > 0 && price <= 999999.99)
                text = QString::asprintf("%.2f", price);
        }
    }
    SetText(fPrice, text);
    // Whatever price came out, the validity becomes IOC and its rules run, which hides Disclosed.
    SelectWord(fValidity, QStringLiteral("IOC"));
    ApplyValidityRules();
}

void COrderWindow::StepPrice(bool up)
{
    if (!m_pInitData)
        return;
    bool ok = false;
    const double typed = Text(fPrice).trimmed().toDouble(&ok);
    // A price that is not a number (the placeholders among them) is left for the user to type.
    if (!ok)
        return;
    // The contract comes from the order the window opened with, not from the current fields.
    const QString instrument = TrimmedText(m_pInitData->szInstrument);
    const QString expiry = TrimmedText(m_pInitData->szExpiryDate);
    ldb_security_info security{};
    if (FindContract(instrument,
                     TrimmedText(m_pInitData->szSymbol),
                     TrimmedText(m_pInitData->szSeries),
                     InstrumentType(instrument) >= 51 ? expiry : QStringLiteral("-1"), security)) {
        // The tick size counts in hundredths here. For example, 12.34 with tick 5 gives 1234+5 =
        // 1239, shown as "12.39".
        const i64 value = std::llround(typed * 100.0) + (up ? security.tick_size : -i64(security.tick_size));
        // Up stops at kMaxPriceHundredths, and down stops below 10 hundredths (0.10); outside
        // these bounds the price is not changed.
        if (up ? value <= kMaxPriceHundredths : value >= 10)
            SetText(fPrice, QString::asprintf("%.2f", double(value) / 100.0));
    }
    // Price is focused and selected even when no contract was found.
    if (CGEdit* e = Edit(fPrice)) {
        e->setFocus();
        e->selectAll();
    }
}

void COrderWindow::OpenClientList()
{
    int market = 0;
    // The placeholder instrument names no market, so the application's current market is used.
    if (Text(fInstrument) == QLatin1String("INSTR"))
        market = gApp.m_nCurrentMarket;
    else
        market = InstrumentType(Text(fInstrument)) >= 51 ? 1 : 0;
    if (kz::ClientDialogs* dialogs = kz::Service<kz::ClientDialogs>())
        dialogs->OpenClientList(this, kWindowType, GetSafeHwnd(), market);
}

LRESULT COrderWindow::OnClientSelected(WPARAM wParam, LPARAM lParam)
{
    // wParam 1 carries no client: nothing is read and Account is focused without selecting its
    // text.
    if (wParam != 1) {
        CUtilBlocks::ConsumeDataBlock(wParam, lParam, [&](const unsigned char* data, std::size_t size) {
            if (!data)
                return;
            const auto [account, participant] = kz::ReadChosenClient(data, size);
            if (!account.isEmpty()) {
                SetText(fAccount, account);
                // A chosen value is remembered, so SettleParticipant and CheckClientMaster treat
                // it as already settled.
                m_strClientAccount = account;
            }
            if (!participant.isEmpty()) {
                SetText(fParticipant, participant);
                m_strClientParticipant = participant;
            }
        });
    }
    if (CGEdit* e = Edit(fAccount)) {
        e->setFocus();
        if (wParam != 1)
            e->selectAll();
    }
    return 1;
}

bool COrderWindow::FieldKeyPress(int field, int key)
{
    int code = 0;
    u32 value = 0;
    // Only Page Up and Up on Price, and Down on Price or Account, are turned into notifications;
    // false tells the caller the key is not handled here.
    if (field == fPrice && key == Qt::Key_PageUp) {
        code = VK_PRIOR;
        value = 0x149;
    } else if ((field == fPrice && key == Qt::Key_Up) || ((field == fPrice || field == fAccount) && key == Qt::Key_Down)) {
        code = key == Qt::Key_Up ? VK_UP : VK_DOWN;
    } else {
        return false;
    }
    CTRLNOTIFYINFO info;
    info.hdr.code = UINT(code);
    info.hdr.idFrom = UINT(field);
    info.value = value;
    // Routed through OnFieldNotify, so the error line and state checks apply as they do for a key
    // from the control.
    OnFieldNotify(UINT(field), info);
    return true;
}

// --- Keys typed in an auction window --------------------------------------------------------------

void COrderWindow::OnAuctionKey(int key, int auctionNo)
{
    CGEdit* field = Edit(fAuctionNumber);
    switch (key) {
    case VK_RETURN: SubmitOrder(); return;
    case VK_ESCAPE:
        CloseTask();
        ShellUtility().FocusMarketWatch();
        return;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        if (field) {
            // An arrow key puts the current row's auction number in the field, with the cursor at
            // its end.
            field->setText(QString::number(auctionNo));
            field->end(false);
        }
        return;
    default:
        // A typed key starts the auction number afresh; a row's number comes with the arrows only.
        if (field && auctionNo == 0 && key > 0 && key < 256) {
            field->setText(QString(QChar(char16_t(key))));
            field->setFocus(Qt::OtherFocusReason);
            field->end(false);
        }
        return;
    }
}

// --- Keys typed in the outstanding orders and market by price windows ------------------------------

namespace {

// Covers the standard virtual keys from Page Up to Down: Page Up and Down, End, Home and the four
// arrows.
bool IsNavigationKey(int key) { return key >= VK_PRIOR && key <= VK_DOWN; }

// An order number as the Order number field shows it; empty for what no order can have.
QString OrderNumberText(double orderNo)
{
    // Negative, non-finite or too large values give an empty text; otherwise the number has no
    // decimals, so 1234567.0 gives "1234567".
    if (!std::isfinite(orderNo) || orderNo < 0 || orderNo >= 1e18)
        return {};
    return QString::asprintf("%.0f", orderNo);
}

} // namespace

void COrderWindow::OnOrderKey(int key, const double* orderNo)
{
    CGEdit* field = Edit(fOrderNumber);
    if (key == VK_RETURN) {
        // Enter submits only when the form has an Order number field.
        if (field)
            SubmitOrder();
        return;
    }
    if (key == VK_ESCAPE) {
        CloseTask();
        ShellUtility().FocusMarketWatch();
        return;
    }
    if (!field)
        return;
    if (IsNavigationKey(key)) {
        // A navigation key without its row's number leaves the field as it is.
        const QString text = orderNo ? OrderNumberText(*orderNo) : QString();
        if (!text.isEmpty()) {
            field->setText(text);
            field->end(false);
        }
        return;
    }
    // A typed key starts a new order number only when no row number came with it.
    if (orderNo || key <= 0 || key >= 256)
        return;
    field->setText(QString(QChar(char16_t(key))));
    field->setFocus(Qt::OtherFocusReason);
    field->end(false);
}

void COrderWindow::OnOrderKeyOther(int key, const double* orderNo)
{
    CGEdit* field = Edit(fOrderNumber);
    // Unlike OnOrderKey, Enter submits even without an Order number field.
    if (key == VK_RETURN) {
        SubmitOrder();
        return;
    }
    if (key == VK_ESCAPE || IsNavigationKey(key)) {
        OnOrderKey(key, orderNo);
        return;
    }
    if (!field || orderNo)
        return;
    // Any other key only empties the field and focuses it; the key itself is not inserted.
    field->clear();
    field->setFocus(Qt::OtherFocusReason);
}

void COrderWindow::OnMbpKey(int key)
{
    // The market by price window passes on Escape only.
    if (key != VK_ESCAPE)
        return;
    CloseTask();
    ShellUtility().FocusMarketWatch();
}
