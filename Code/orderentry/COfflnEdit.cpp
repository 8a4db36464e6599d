/*
 * Edits one order of the lending market for the offline order list. ShowOrder resets the fields
 * with SetUp for the lending market, then either loads an existing ORDER_RECORD or, for a new
 * order (item -1), asks the first visible market watch for its security, which comes back through
 * FillFromInitialData. The combo rules enable and clear the fields that depend on book, MF/AON,
 * validity and pro/cli; because they are connected to user activation only, code that sets a combo
 * must call its rule itself. OnOK checks the combos, builds m_Order with BuildOrder, validates it
 * with COrderZORA and passes the record and item to the accepted callback; Exit calls the exit
 * callback. m_strLastAccount holds the last account looked up, so the same account does not set
 * the participant twice.
 */
#include "orderentry/COfflnEdit.h"
#include "controls/WireText.h"
#include "platform/KzWindow.h"
#include "platform/KzWindowMessages.h"
#include "core/WindowTypes.h"

#include "controls/CGEdit.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/ldb_records_clients.h"
#include "orderentry/COrderMarketValues.h"
#include "orderentry/COrderZORA.h"
#include "platform/KzMessageBox.h"
#include "session/CAppSession.h"
#include "session/Markets.h"
#include "shell/CUtilSession.h"
#include "shell/WindowServices.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The object name is the numeric control id.
template <class W>
W* Named(W* widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}

template <std::size_t N>
void Put(char (&field)[N], const QString& text)
{
    // Zero-filled, converted to Latin-1 and cut to N-1 bytes, so the field keeps its terminating
    // zero; characters outside Latin-1 become '?' by QString::toLatin1.
    std::memset(field, 0, N);
    const QByteArray bytes = text.toLatin1();
    std::memcpy(field, bytes.constData(), std::min<std::size_t>(static_cast<std::size_t>(bytes.size()), N - 1));
}

template <std::size_t N>
QString Text(const char (&field)[N])
{
    // strnlen keeps the read inside the field when it has no terminator.
    return QString::fromLatin1(field, static_cast<int>(strnlen(field, N)));
}

// Each item's data is the code that DataOf returns and SelectByData looks for.
void Fill(QComboBox* combo, std::initializer_list<std::pair<const char*, int>> items)
{
    combo->clear();
    for (const auto& [text, data] : items)
        combo->addItem(QString::fromLatin1(text), data);
}

void Clear(QLineEdit* edit, bool enabled)
{
    edit->clear();
    edit->setEnabled(enabled);
}

} // namespace

COfflnEdit::COfflnEdit(QWidget* parent) : CPropPageTemplate(171, 0, parent)
{
    auto* grid = new QGridLayout(this);
    int row = 0;
    auto add = [&](const char* label, QWidget* field, QWidget* beside = nullptr) {
        grid->addWidget(new QLabel(QString::fromLatin1(label), this), row, 0);
        grid->addWidget(field, row, 1);
        if (beside)
            grid->addWidget(beside, row, 2);
        ++row;
    };
    m_pBook = Named(new QComboBox(this), 1129);
    m_pInstrument = Named(new QComboBox(this), 1047);
    // The symbol and expiry edits are members; only their parent is set.
    m_SymbolEdit.setParent(this);
    m_pSeries = Named(new QLineEdit(this), 1041);
    m_ExpiryEdit.setParent(this);
    m_pStrike = Named(new QLineEdit(this), 1043);
    m_pOptionType = Named(new QComboBox(this), 1044);
    m_pSide = Named(new QComboBox(this), 1130);
    m_pOpenClose = Named(new QLineEdit(this), 1115);
    m_pCoverUncover = Named(new QLineEdit(this), 1116);
    m_pQuantity = Named(new QLineEdit(this), 1119);
    m_pPriceEdit = Named(new CGEdit(CGEdit::KindDecimal, 0, -1), 1121);
    m_pPriceEdit->setParent(this);
    m_pPriceEdit->EnableLimitDecimals(1);
    m_pPriceEdit->SetKeyNotifyTag(1);
    m_pValidity = Named(new QComboBox(this), 1131);
    m_pGoodTill = Named(new QLineEdit(this), 1123);
    m_pProCli = Named(new QComboBox(this), 1132);
    m_pAccount = Named(new QComboBox(this), 1118);
    m_pAccount->setEditable(true);
    m_pParticipant = Named(new QLineEdit(this), 1048);
    m_pDisclosed = Named(new QLineEdit(this), 1125);
    m_pTrigger = Named(new QLineEdit(this), 1127);
    m_pMfAon = Named(new QComboBox(this), 1133);
    m_pMfAonQty = Named(new QLineEdit(this), 1128);
    m_pRemark = Named(new QLineEdit(this), 1124);
    m_pAccept = Named(new QPushButton(QStringLiteral("&Accept"), this), 1);
    m_pExit = Named(new QPushButton(QStringLiteral("E&xit"), this), 1091);
    m_pStatus = Named(new QLabel(this), 1035);
    add("Book", m_pBook);
    add("Instrument", m_pInstrument);
    add("Symbol", &m_SymbolEdit);
    add("Series", m_pSeries);
    add("Settlement Date", &m_ExpiryEdit);
    add("Strike Price", m_pStrike);
    add("Option Type", m_pOptionType);
    add("Buy/Sell", m_pSide);
    add("O/C", m_pOpenClose);
    add("U/V", m_pCoverUncover);
    add("Quantity", m_pQuantity);
    add("Price", m_pPriceEdit);
    add("Ord Type", m_pValidity, m_pGoodTill);
    add("Pro/Cli", m_pProCli, m_pAccount);
    add("Part ID", m_pParticipant);
    add("Disclosed", m_pDisclosed);
    add("Trg Price", m_pTrigger);
    add("MF/AON", m_pMfAon, m_pMfAonQty);
    add("Remark", m_pRemark);
    grid->addWidget(m_pAccept, row, 1);
    grid->addWidget(m_pExit, row, 2);
    // The status line spans all three columns below the buttons.
    grid->addWidget(m_pStatus, ++row, 0, 1, 3);
    m_SymbolEdit.EnableAutoComplete(1);
    // What the order request carries, as typed: each field refuses a character its request field
    // cannot carry, and the status line says what it takes.
    const auto tell = [this](const QString& text) { m_pStatus->setText(text); };
    const struct {
        QLineEdit* edit;
        UtilText::WireSet set;
        const char* name;
    } kWire[] = {{m_pSeries, UtilText::WireSet::Alnum, "Series"},
                 {m_pStrike, UtilText::WireSet::Printable, "Strike Price"},
                 {m_pOpenClose, UtilText::WireSet::Alnum, "O/C"},
                 {m_pCoverUncover, UtilText::WireSet::Alnum, "U/V"},
                 {m_pQuantity, UtilText::WireSet::Printable, "Quantity"},
                 {m_pGoodTill, UtilText::WireSet::Printable, "Ord Type"},
                 {m_pAccount->lineEdit(), UtilText::WireSet::Alnum, "Account"},
                 {m_pParticipant, UtilText::WireSet::Alnum, "Part ID"},
                 {m_pDisclosed, UtilText::WireSet::Printable, "Disclosed"},
                 {m_pTrigger, UtilText::WireSet::Printable, "Trg Price"},
                 {m_pMfAonQty, UtilText::WireSet::Printable, "MF/AON"},
                 {m_pRemark, UtilText::WireSet::Printable, "Remark"}};
    // Only the character set is limited here; formats are checked later by the good-till and
    // trigger handlers and by COrderZORA's validation.
    for (const auto& w : kWire)
        kz::controls::LimitToWire(w.edit, w.set, QString::fromLatin1(w.name), tell);
    m_SymbolEdit.SetWireSet(UtilText::WireSet::Graphic, QStringLiteral("Symbol"));
    connect(&m_SymbolEdit, &CGEdit::InputRefused, this, tell);
    // The event filter gives the price edit its "/" and "MKT" handling.
    m_pPriceEdit->installEventFilter(this);
    DoDataExchange();

    // activated fires only on a user's choice, not on setCurrentIndex, so the loading code calls
    // these rules after setting each combo.
    connect(m_pBook, QOverload<int>::of(&QComboBox::activated), this, [this] { ApplyBookRule(); });
    connect(m_pMfAon, QOverload<int>::of(&QComboBox::activated), this, [this] { ApplyMfAonRule(); });
    connect(m_pValidity, QOverload<int>::of(&QComboBox::activated), this, [this] { ApplyValidityRule(); });
    connect(m_pProCli, QOverload<int>::of(&QComboBox::activated), this, [this] { ApplyProCliRule(); });
    // textEdited fires only on typing, so the setText calls in these handlers do not re-enter
    // them.
    connect(m_pGoodTill, &QLineEdit::textEdited, this, [this](const QString& t) { OnGoodTillEdited(t); });
    connect(m_pTrigger, &QLineEdit::textEdited, this, [this](const QString& t) { OnTriggerEdited(t); });
    connect(m_pAccount->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& t) { OnAccountEdited(t); });
    connect(m_pAccount->lineEdit(), &QLineEdit::editingFinished, this, [this] { OnAccountLeft(); });
    connect(m_pAccept, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_pExit, &QPushButton::clicked, this, [this] { OnCancel(); });
}

COfflnEdit::~COfflnEdit() = default;

void COfflnEdit::SetReturns(OrderReturn accepted, ListReturn exit)
{
    m_Accepted = std::move(accepted);
    m_Exit = std::move(exit);
}

QString COfflnEdit::Status() const
{
    return m_pStatus->text();
}

void COfflnEdit::SetStatus(const QString& text)
{
    m_pStatus->setText(text);
}

COrderMarketValues COfflnEdit::Values() const
{
    // Without stored market values, they are built from the lending market's session on each call.
    return m_Values ? *m_Values : COrderMarketValues::FromSession(gApp.m_MarketSession[kLendingMarket]);
}

QString COfflnEdit::BrokerId() const
{
    return Text(Values().szBrokerId);
}

int COfflnEdit::SelectByData(QComboBox* combo, int data)
{
    // Data not in the combo makes findData return -1, which leaves no item selected.
    const int index = combo->findData(data);
    combo->setCurrentIndex(index);
    return index;
}

int COfflnEdit::DataOf(const QComboBox* combo)
{
    // -1 when nothing is selected, so the rules treat an empty combo as no choice.
    return combo->currentIndex() < 0 ? -1 : combo->currentData().toInt();
}

void COfflnEdit::SetUp()
{
    // Book data: 1 for RL, 3 for SL.
    Fill(m_pBook, {{"RL", 1}, {"SL", 3}});
    m_pBook->setCurrentIndex(0);
    m_pInstrument->clear();
    m_pInstrument->setEnabled(true);
    FillInstrumentTypes(4);
    if (m_pInstrument->count() > 0)
        m_pInstrument->setCurrentIndex(0);
    ResetSecurityFields();
    // The lending market's orders always name a symbol, whatever the instrument list held.
    m_SymbolEdit.setEnabled(true);
    m_SymbolEdit.setMaxLength(10);
    m_pSeries->clear();
    m_pSeries->setEnabled(true);
    m_pSeries->setMaxLength(2);
    m_ExpiryEdit.clear();
    m_ExpiryEdit.setEnabled(true);
    m_ExpiryEdit.setMaxLength(11);
    Clear(m_pStrike, false);
    m_pStrike->setMaxLength(10);
    m_pOptionType->clear();
    m_pOptionType->setEnabled(false);
    Fill(m_pSide, {{"BORROW", 1}, {"LEND", 2}, {"RECALL", 9}, {"REPAY", 10}});
    m_pSide->setCurrentIndex(0);
    Clear(m_pOpenClose, false);
    Clear(m_pCoverUncover, false);
    m_pQuantity->clear();
    m_pQuantity->setMaxLength(9);
    m_pPriceEdit->clear();
    m_pPriceEdit->setMaxLength(9);
    Fill(m_pValidity, {{"DAY", 1}, {"IOC", 2}});
    // GTC, GTD and GTDAYS are offered only when the market values allow good-till days.
    if (Values().nMaxGTDDays != 0)
        for (const auto& [text, data] : {std::pair{"GTC", 3}, {"GTD", 4}, {"GTDAYS", 5}})
            m_pValidity->addItem(QString::fromLatin1(text), data);
    m_pValidity->setCurrentIndex(0);
    Clear(m_pGoodTill, false);
    m_pGoodTill->setMaxLength(11);
    Fill(m_pProCli, {{"PRO", 1}, {"CLI", 2}});
    // Pro/Cli starts at CLI.
    m_pProCli->setCurrentIndex(1);
    m_pAccount->clear();
    m_pAccount->addItem(QStringLiteral("ACCOUNT"));
    if (CKovaPlusDB* db = GetKovaPlusDB()) {
        std::vector<const ldb_client_info*> clients;
        // Any result other than 7 adds the accounts; the records are deleted either way, so this
        // caller owns what ReadAllCliAcc returns.
        if (db->ReadAllCliAcc(clients) != 7)
            for (const ldb_client_info* c : clients)
                if (c)
                    m_pAccount->addItem(Text(c->account_number));
        for (const ldb_client_info* c : clients)
            delete c;
    }
    m_pAccount->setCurrentIndex(0);
    m_pAccount->lineEdit()->setMaxLength(10);
    m_pParticipant->setText(BrokerId());
    m_pParticipant->setMaxLength(12);
    m_pDisclosed->clear();
    m_pDisclosed->setMaxLength(9);
    Clear(m_pTrigger, false);
    m_pTrigger->setMaxLength(9);
    Fill(m_pMfAon, {{"MF", 2}, {"AON", 1}});
    // MF/AON starts with no choice and disabled, as RL requires.
    m_pMfAon->setCurrentIndex(-1);
    m_pMfAon->setEnabled(false);
    Clear(m_pMfAonQty, false);
    m_pMfAonQty->setMaxLength(9);
    Clear(m_pRemark, false);
    // Cleared so the first account lookup sets the participant.
    m_strLastAccount.clear();
    // With CLI chosen, this enables the account at "ACCOUNT".
    ApplyProCliRule();
}

// ---- Field rules ---------------------------------------------------------------------------------

void COfflnEdit::ApplyBookRule()
{
    // SL (3): no disclosed quantity, trigger enabled and empty, MF preselected. RL (1): disclosed
    // enabled, trigger disabled, MF/AON emptied and disabled. No book returns without the
    // follow-up rules.
    if (DataOf(m_pBook) == 3) {
        Clear(m_pDisclosed, false);
        Clear(m_pTrigger, true);
        m_pMfAon->setCurrentIndex(m_pMfAon->findData(2));
        m_pMfAon->setEnabled(true);
    } else if (DataOf(m_pBook) == 1) {
        Clear(m_pDisclosed, true);
        Clear(m_pTrigger, false);
        m_pMfAon->setCurrentIndex(-1);
        m_pMfAon->setEnabled(false);
    } else {
        return;
    }
    // Both follow-up rules depend on the book, so they run after it.
    ApplyMfAonRule();
    ApplyValidityRule();
}

void COfflnEdit::ApplyMfAonRule()
{
    // AON (1) disables the minimum fill quantity, MF (2) enables it empty, no choice disables it;
    // the validity rule runs again because AON also forbids the disclosed quantity.
    switch (DataOf(m_pMfAon)) {
    case 1:
        Clear(m_pMfAonQty, false);
        ApplyValidityRule();
        break;
    case 2:
        Clear(m_pMfAonQty, true);
        ApplyValidityRule();
        break;
    default:
        Clear(m_pMfAonQty, false);
        break;
    }
}

void COfflnEdit::ApplyValidityRule()
{
    const int validity = DataOf(m_pValidity);
    // IOC (2) empties and disables good-till and disclosed; GTD (4) and GTDAYS (5) enable an empty
    // good-till; any other validity disables good-till and enables disclosed.
    if (validity == 2) {
        Clear(m_pGoodTill, false);
        Clear(m_pDisclosed, false);
    } else if (validity == 4 || validity == 5) {
        Clear(m_pGoodTill, true);
        m_pDisclosed->setEnabled(true);
    } else {
        Clear(m_pGoodTill, false);
        m_pDisclosed->setEnabled(true);
    }
    // Disclosed is allowed only outside SL, AON and IOC; SL with DAY, for example, enables it
    // above and clears and disables it here.
    const bool disclosedAllowed = DataOf(m_pBook) != 3 && DataOf(m_pMfAon) != 1 && validity != 2;
    if (!disclosedAllowed)
        Clear(m_pDisclosed, false);
}

void COfflnEdit::ApplyProCliRule()
{
    const int proCli = DataOf(m_pProCli);
    // PRO empties and disables the account and shows the broker id as participant; CLI enables the
    // account at "ACCOUNT"; any other value only clears the last account.
    if (proCli == 1) {
        m_pAccount->setEditText(QString());
        m_pAccount->setCurrentIndex(-1);
        m_pAccount->setEnabled(false);
        m_pParticipant->setEnabled(true);
        m_pParticipant->setText(BrokerId());
    } else if (proCli == 2) {
        m_pAccount->setEnabled(true);
        m_pAccount->setCurrentIndex(0);
        m_pParticipant->setEnabled(true);
    }
    m_strLastAccount.clear();
}

// ---- Typing filters ------------------------------------------------------------------------------

bool COfflnEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pPriceEdit && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // "/" (also the keypad's divide key) makes a market order.
        if (key->key() == Qt::Key_Slash || key->text() == QLatin1String("/")) {
            m_pPriceEdit->setText(QStringLiteral("MKT"));
            return true;
        }
        // A printable key over "MKT" clears it before the key reaches the edit, and the digit
        // limits are set again each time.
        if (!key->text().isEmpty() && key->text().at(0).isPrint()) {
            // A character typed over "MKT" replaces it; a price has six digits and two decimals.
            if (m_pPriceEdit->text().compare(QLatin1String("MKT"), Qt::CaseInsensitive) == 0)
                m_pPriceEdit->clear();
            m_pPriceEdit->SetDecimalDigits(6, 2);
        }
    }
    // Every other event, and the printable key itself, goes on to the base class.
    return CPropPageTemplate::eventFilter(watched, event);
}

void COfflnEdit::OnGoodTillEdited(const QString& text)
{
    const int validity = DataOf(m_pValidity);
    // GTD takes up to 9 characters, digits at positions 0–1 and 5 on and letters at 2–4, so "12J"
    // fits and "1J" does not; GTDAYS takes up to 2 digits; any other validity takes only empty
    // text.
    auto accepted = [validity](const QString& t) -> bool {
        if (validity == 4) {
            if (t.size() > 9)
                return false;
            for (int i = 0; i < t.size(); ++i) {
                const QChar c = t.at(i);
                const bool letter = c.unicode() < 128 && c.isLetter();
                const bool digit = c.unicode() < 128 && c.isDigit();
                if ((i >= 2 && i <= 4) ? !letter : !digit)
                    return false;
            }
            return true;
        }
        if (validity == 5) {
            if (t.size() > 2)
                return false;
            for (QChar c : t)
                if (c.unicode() >= 128 || !c.isDigit())
                    return false;
            return true;
        }
        return t.isEmpty();
    };
    if (accepted(text)) {
        m_strGoodTillBefore = text;
        return;
    }
    // The character just typed goes; anything else that does not fit takes the text back.
    const int caret = m_pGoodTill->cursorPosition();
    QString without = text;
    if (caret > 0)
        without.remove(caret - 1, 1);
    const QString kept = accepted(without) ? without : validity == 4 || validity == 5 ? m_strGoodTillBefore : QString();
    m_pGoodTill->setText(kept);
    m_strGoodTillBefore = kept;
    m_pGoodTill->setCursorPosition(std::max(0, std::min(caret - 1, int(kept.size()))));
}

void COfflnEdit::OnTriggerEdited(const QString& typed)
{
    // Digits with at most one point; at most 2 decimals after a point, and at most 6 characters
    // without one, so "12.34" fits and "12.345" does not.
    auto fits = [](const QString& text) {
    bool ok = true;
    const int point = text.indexOf(QLatin1Char('.'));
    for (int i = 0; i < text.size() && ok; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('.'))
            ok = i == point;
        else
            ok = c.unicode() < 128 && c.isDigit();
    }
    if (ok && point >= 0)
        ok = text.size() - point - 1 <= 2;
    if (ok && point < 0)
        ok = text.size() <= 6;
    return ok;
    };
    if (fits(typed)) {
        m_strTriggerBefore = typed;
        return;
    }
    const int caret = m_pTrigger->cursorPosition();
    QString without = typed;
    if (caret > 0)
        without.remove(caret - 1, 1);
    // Same fallback as the good-till field: the text without the typed character, else the last
    // accepted trigger.
    const QString kept = fits(without) ? without : m_strTriggerBefore;
    m_pTrigger->setText(kept);
    m_strTriggerBefore = kept;
    m_pTrigger->setCursorPosition(std::max(0, std::min(caret - 1, int(kept.size()))));
}

void COfflnEdit::OnAccountEdited(const QString& text)
{
    // Only ASCII letters and digits stay; any removal beeps, rewrites the text and moves the caret
    // back by the number removed.
    QString kept;
    int removed = 0;
    for (QChar c : text)
        if (c.unicode() < 128 && c.isLetterOrNumber())
            kept += c;
        else
            ++removed;
    if (removed == 0)
        return;
    const int caret = m_pAccount->lineEdit()->cursorPosition();
    QApplication::beep();
    m_pAccount->lineEdit()->setText(kept);
    m_pAccount->lineEdit()->setCursorPosition(std::max(0, caret - removed));
}

// ---- Account -------------------------------------------------------------------------------------

int COfflnEdit::ValidateAccount(const QString& accountText, QString& participant, bool offerToAdd)
{
    // Only trailing spaces are cut; leading spaces stay part of the account.
    QString account = accountText;
    while (!account.isEmpty() && account.back() == QLatin1Char(' '))
        account.chop(1);
    const QString member = BrokerId();
    CLIENT_SEARCH_KEY key{};
    const QByteArray a = account.toLatin1();
    const QByteArray m = member.toLatin1();
    // The key is zeroed first and each copy leaves its last byte zero.
    std::memcpy(key.account_number, a.constData(), std::min<std::size_t>(std::size_t(a.size()), sizeof key.account_number - 1));
    std::memcpy(key.broker_id, m.constData(), std::min<std::size_t>(std::size_t(m.size()), sizeof key.broker_id - 1));
    bool known = false;
    QString clientParticipant;
    if (CKovaPlusDB* db = GetKovaPlusDB()) {
        std::vector<const ldb_client_info*> found;
        // The search uses the account and broker id key in the lending market; the first record
        // whose trimmed account equals the typed one counts, and every record is deleted
        // afterwards.
        if (db->SearchClientDB(std::string(), reinterpret_cast<const unsigned char*>(&key), found, kLendingMarket,
                               std::string()) == 0)
            for (const ldb_client_info* c : found)
                if (c && !known && Text(c->account_number).trimmed() == account) {
                    known = true;
                    clientParticipant = Text(c->participant_id).trimmed();
                }
        for (const ldb_client_info* c : found)
            delete c;
    }
    // An unknown account returns 0; with offerToAdd a Yes opens the client master on it, and
    // without a Yes the participant receives the message text for the caller to show.
    if (!known) {
        bool added = false;
        if (offerToAdd) {
            const int answer = kz::MessageBox(
                QStringLiteral("Account Number not present in the Client Master \n Add the Account Number in Client Master?"),
                QStringLiteral("KOVAZORA"), MB_YESNO);
            added = answer == IDYES;
            // Yes: the client master, opened on this account; the order is accepted either way.
            if (added)
                if (kz::ClientDialogs* dialogs = kz::Service<kz::ClientDialogs>())
                    dialogs->OpenClientMaster(this, kLendingMarket, account);
        }
        if (!added)
            participant = QStringLiteral("Client ID does not exist.");
        m_strLastAccount = account;
        return 0;
    }
    // The same account as the last lookup returns 0 and leaves the participant alone, so leaving
    // the field again does not overwrite an edited participant.
    if (account == m_strLastAccount)
        return 0;
    // A known new account gives the client's participant, or the broker id when the client has
    // none, and returns 1.
    participant = clientParticipant.isEmpty() ? member : clientParticipant;
    m_strLastAccount = account;
    return 1;
}

void COfflnEdit::OnAccountLeft()
{
    // Only a CLI order with an enabled account is looked up.
    if (DataOf(m_pProCli) != 2 || !m_pAccount->isEnabled())
        return;
    QString participant;
    // 1 sets the participant, 0 with text shows that text as status, 0 without text does nothing.
    if (ValidateAccount(m_pAccount->currentText(), participant, false) == 1)
        m_pParticipant->setText(participant);
    else if (!participant.isEmpty())
        SetStatus(participant);
}

// ---- Showing and filling -------------------------------------------------------------------------

void COfflnEdit::ShowOrder(const ORDER_RECORD* order, int item, int market)
{
    // A null order leaves the record all zero.
    std::memset(&m_Order, 0, sizeof m_Order);
    if (order)
        m_Order = *order;
    m_nItem = item;
    m_nMarket = market;
    // Other markets keep the fields as they are.
    if (market == kLendingMarket)
        SetUp();
    if (item == -1) {
        // The security comes from the first visible market watch, through the order initiator,
        // when one is open; the answer arrives as the sheet's WM_OPEN_TASK.
        m_bNewOrder = 1;
        // Only the first visible market watch is asked; with none visible the fields stay as SetUp
        // left them.
        for (int i = 0; i < gApp.GetTaskCount(WindowType::MarketWatch); ++i) {
            KzWindow* watch = gApp.GetTaskInfo(WindowType::MarketWatch, i).pWnd;
            auto* shown = dynamic_cast<QWidget*>(watch);
            if (watch && watch->IsWindow() && shown && shown->isVisible()) {
                watch->PostMessage(WM_MW_OFFLINE_ORDER, 0, 0);
                break;
            }
        }
    } else {
        const ORDER_RECORD& o = m_Order;
        // nOrderKind 1 gives RL and 3 gives SL; the rule is called because setCurrentIndex does
        // not emit activated.
        m_pBook->setCurrentIndex(o.nOrderKind == 1 ? 0 : o.nOrderKind == 3 ? 1 : -1);
        ApplyBookRule();
        if (m_pInstrument->count() > 0)
            m_pInstrument->setCurrentIndex(0);
        m_SymbolEdit.setText(Text(o.szSymbol));
        m_pSeries->setText(Text(o.szSeries));
        const QString expiry = Text(o.szExpiryDate);
        m_ExpiryEdit.setText(expiry == QLatin1String("-1") ? QString() : expiry);
        // Side codes 1, 2, 9 and 10 give indexes 0..3, the order SetUp fills them in.
        const int side = o.nSide == 1 ? 0 : o.nSide == 2 ? 1 : o.nSide == 9 ? 2 : o.nSide == 10 ? 3 : -1;
        m_pSide->setCurrentIndex(side);
        m_pProCli->setCurrentIndex(o.nProCli == 1 ? 0 : o.nProCli == 2 ? 1 : -1);
        // The pro/cli rule resets the account, so the account text is set after it.
        ApplyProCliRule();
        m_pAccount->setEditText(Text(o.szAccount));
        m_pQuantity->setText(Text(o.szQuantity));
        const QString price = Text(o.szPrice);
        // A stored "MARKET" shows as "MKT"; BuildOrder turns it back.
        m_pPriceEdit->setText(price.compare(QLatin1String("MARKET"), Qt::CaseInsensitive) == 0 ? QStringLiteral("MKT") : price);
        static const char* const kValidity[6] = {nullptr, "DAY", "IOC", "GTC", "GTD", "GTDAYS"};
        // Validity is found by its text because GTC, GTD and GTDAYS are listed only for some
        // market values; a missing one gives no selection.
        m_pValidity->setCurrentIndex(o.nValidity >= 1 && o.nValidity <= 5
                                         ? m_pValidity->findText(QString::fromLatin1(kValidity[o.nValidity]))
                                         : -1);
        ApplyValidityRule();
        m_pRemark->clear();
        m_pParticipant->setText(Text(o.szParticipant));
        const QString disclosed = Text(o.szDisclosedQty);
        // The "DISCLOSED" placeholder shows as an empty field; BuildOrder writes it back for empty
        // text.
        if (disclosed.compare(QLatin1String("DISCLOSED"), Qt::CaseInsensitive) != 0)
            m_pDisclosed->setText(disclosed);
        m_pTrigger->setText(Text(o.szTriggerPrice));
        m_pMfAon->setCurrentIndex(o.nSpecialTerms == 1 ? 1 : o.nSpecialTerms == 2 ? 0 : -1);
        ApplyMfAonRule();
        // The quantity and good-till are set after their rules, which clear those fields.
        m_pMfAonQty->setText(Text(o.szMinFillQty));
        if (o.nValidity == 4)
            m_pGoodTill->setText(Text(o.szGoodTillDate));
        else if (o.nValidity == 5)
            m_pGoodTill->setText(Text(o.szDays));
        // These become the fallbacks of the edit handlers, so a refused keystroke returns to the
        // loaded text.
        m_strGoodTillBefore = m_pGoodTill->text();
        m_strTriggerBefore = m_pTrigger->text();
        m_bNewOrder = 0;
    }
    SetStatus(QString());
}

void COfflnEdit::FillFromInitialData(const ORDER_INIT_DATA& d)
{
    // A market watch row without a security (the initiator's placeholders) has nothing to give,
    // and must not wipe what the trader has typed meanwhile.
    const QString symbol = Text(d.szSymbol);
    if (symbol.isEmpty() || symbol == QLatin1String("SYMBOL"))
        return;
    const QString instrument = Text(d.szInstrument);
    int type = -1;
    if (CKovaPlusDB* db = GetKovaPlusDB()) {
        ldb_instrument_info info{};
        if (db->GetInstrumentInfo(instrument.toLatin1().constData(), &info) == 0)
            type = info.instrument_id;
    }
    // Only instruments with a settlement date belong to the lending market.
    if (type < 51)
        return;
    const QString book = Text(d.szBook);
    // RL gives 1, RD 6 and OL 5; SetUp's book list holds only 1 and 3, so there only RL changes
    // the book.
    const int bookType = book == QLatin1String("RL") ? 1 : book == QLatin1String("RD") ? 6 : book == QLatin1String("OL") ? 5 : -1;
    if (m_pBook->findData(bookType) >= 0) {
        SelectByData(m_pBook, bookType);
        ApplyBookRule();
    }
    if (m_pInstrument->findData(type) >= 0) {
        SelectByData(m_pInstrument, type);
        OnInstrumentTypeChange();
    }
    m_SymbolEdit.setText(Text(d.szSymbol));
    m_pSeries->setText(Text(d.szSeries));
    const QString expiry = Text(d.szExpiryDate);
    m_ExpiryEdit.setText(expiry == QLatin1String("-1") ? QString() : expiry);
    m_pStrike->setText(Text(d.szStrikePrice));
    const QString option = Text(d.szOptionType);
    // The first option type starting with the given text is chosen; empty text chooses none.
    for (int i = 0; i < m_pOptionType->count(); ++i)
        if (!option.isEmpty() && m_pOptionType->itemText(i).startsWith(option)) {
            m_pOptionType->setCurrentIndex(i);
            break;
        }
    // Side, pro/cli, account, quantity and price are filled only for a new order; an existing
    // order keeps its own.
    if (m_bNewOrder) {
        SelectByData(m_pSide, d.nSide);
        SelectByData(m_pProCli, d.nProCli);
        ApplyProCliRule();
        // The order-entry defaults' participant (its flag and text).
        const CLIENT_DETAIL& defaults = g_ClientDetail[kLendingMarket];
        // The defaults give the participant when their flag is 1 and their text is not empty.
        const bool defaultParticipant = defaults.nField4 == 1 && defaults.szField5[0] != 0;
        if (d.nProCli == 1) {
            m_pAccount->setEditText(QString());
            m_pParticipant->setText(defaultParticipant ? Text(defaults.szField5) : BrokerId());
        } else if (d.nProCli == 2) {
            const QString account = Text(d.szAccount);
            // An empty account shows as "ACCOUNT".
            m_pAccount->setEditText(account.isEmpty() ? QStringLiteral("ACCOUNT") : account);
            if (defaultParticipant) {
                m_pParticipant->setText(Text(defaults.szField5));
            } else {
                QString participant;
                if (ValidateAccount(m_pAccount->currentText(), participant, false) == 1)
                    m_pParticipant->setText(participant);
            }
        }
        m_pQuantity->setText(Text(d.szQuantity));
        m_pPriceEdit->setText(Text(d.szPrice));
        m_pRemark->clear();
    }
    // Later initial data then no longer fills the order fields, and the shown account counts as
    // already looked up.
    m_bNewOrder = 0;
    m_strLastAccount = m_pAccount->currentText();
}

// ---- Accept --------------------------------------------------------------------------------------

void COfflnEdit::BuildOrder()
{
    ORDER_RECORD& o = m_Order;
    // The record is rebuilt from zero on each accept, always with mode 5.
    std::memset(&o, 0, sizeof o);
    o.nMode = 5;
    Put(o.szInstrument, m_pInstrument->currentText());
    Put(o.szSymbol, m_SymbolEdit.text());
    Put(o.szSeries, m_pSeries->text());
    if (CKovaPlusDB* db = GetKovaPlusDB()) {
        ldb_symbol_series_key key{};
        Put(key.symbol, m_SymbolEdit.text());
        Put(key.series, m_pSeries->text());
        char name[16] = {};
        // The database's instrument for symbol and series replaces the combo's text, cut to one
        // less than the field.
        if (db->GetInstrument(key, name) == 0 && name[0])
            Put(o.szInstrument, QString::fromLatin1(name, int(strnlen(name, sizeof o.szInstrument - 1))));
    }
    // A lending security without a settlement date carries "-1", as the order file's records do.
    Put(o.szExpiryDate, m_ExpiryEdit.text().trimmed().isEmpty() ? QStringLiteral("-1") : m_ExpiryEdit.text());
    Put(o.szStrikePrice, QStringLiteral("-1"));
    Put(o.szOptionType, QStringLiteral("XX"));
    Put(o.szQuantity, m_pQuantity->text());
    const QString price = m_pPriceEdit->text();
    Put(o.szPrice, price.compare(QLatin1String("MKT"), Qt::CaseInsensitive) == 0 ? QStringLiteral("MARKET") : price);
    Put(o.szAccount, m_pAccount->currentText());
    Put(o.szDisclosedQty, m_pDisclosed->text().isEmpty() ? QStringLiteral("DISCLOSED") : m_pDisclosed->text());
    Put(o.szMinFillQty, m_pMfAonQty->text());
    Put(o.szTriggerPrice, m_pTrigger->text());
    const int validity = DataOf(m_pValidity);
    // The good-till text goes to the date for GTD and to the days for GTDAYS; other validities
    // leave both empty.
    if (validity == 4)
        Put(o.szGoodTillDate, m_pGoodTill->text());
    if (validity == 5)
        Put(o.szDays, m_pGoodTill->text());
    Put(o.szParticipant, m_pParticipant->text());
    Put(o.szRemarks, m_pRemark->text());
    o.nSide = static_cast<i16>(DataOf(m_pSide));
    o.nOrderKind = static_cast<i16>(DataOf(m_pBook));
    o.nProCli = static_cast<i16>(DataOf(m_pProCli));
    o.nValidity = static_cast<i16>(validity);
    // SL (3) gives stop-loss 4, book 10 gives 3, anything else -1; SetUp's book list offers only 1
    // and 3.
    o.nStopLoss = static_cast<i16>(o.nOrderKind == 3 ? 4 : o.nOrderKind == 10 ? 3 : -1);
    // No MF/AON choice gives -1.
    o.nSpecialTerms = static_cast<i16>(DataOf(m_pMfAon));
}

void COfflnEdit::FocusField(int field)
{
    // Maps the field number from COrderZORA's error to its control; -1 or an unlisted number
    // leaves the focus where it is.
    QWidget* target = nullptr;
    switch (field) {
    case 1: target = m_pBook; break;
    case 2: target = m_pInstrument; break;
    case 3: target = &m_SymbolEdit; break;
    case 4: target = m_pSeries; break;
    case 5: target = &m_ExpiryEdit; break;
    case 6: target = m_pStrike; break;
    case 7: target = m_pOptionType; break;
    case 8: target = m_pQuantity; break;
    case 9: target = m_pPriceEdit; break;
    case 10: target = m_pProCli; break;
    case 11: target = m_pAccount; break;
    case 12: case 13: case 16: target = m_pValidity; break;
    case 14: case 15: target = m_pGoodTill; break;
    case 17: target = m_pDisclosed; break;
    case 18: target = m_pParticipant; break;
    case 19: target = m_pRemark; break;
    case 20: target = m_pMfAonQty; break;
    case 21: target = m_pTrigger; break;
    case 24: target = m_pMfAon; break;
    default: break;
    }
    if (target)
        target->setFocus();
}

void COfflnEdit::OnOK()
{
    // The combos are checked in the order side, validity, pro/cli, MF/AON; the first failure sets
    // the status and focus and stops.
    if (m_pSide->currentIndex() < 0) {
        SetStatus(QStringLiteral("Invalid Order Type"));
        m_pSide->setFocus();
        return;
    }
    if (m_pValidity->currentIndex() < 0) {
        SetStatus(QStringLiteral("Invalid Duration"));
        m_pValidity->setFocus();
        return;
    }
    // Taken before the pro/cli check: any choice but PRO, when the lending market's defaults
    // option is nonzero.
    const bool checkAccount = m_pProCli->currentText() != QLatin1String("PRO") &&
                              gApp.m_nOrderDefaultsOption[kLendingMarket] != 0;
    if (m_pProCli->currentIndex() < 0) {
        SetStatus(QStringLiteral("Invalid Pro/Cli"));
        m_pProCli->setFocus();
        return;
    }
    if (m_pMfAon->isEnabled() && m_pMfAon->currentIndex() < 0) {
        SetStatus(QStringLiteral("Invalid MF/AON"));
        m_pMfAon->setFocus();
        return;
    }
    // The validator gets the market values; its error text and field number go to the status and
    // focus.
    COrderZORA order(Values(), nullptr);
    BuildOrder();
    if (!order.Validate(m_Order)) {
        std::string text;
        int field = -1;
        order.GetErrorText(text, &field);
        FocusField(field);
        SetStatus(QString::fromStdString(text));
        return;
    }
    if (checkAccount) {
        QString participant;
        // Only an offer: the order is accepted whatever the client master says.
        m_strLastAccount.clear();
        ValidateAccount(m_pAccount->currentText(), participant, true);
    }
    SetStatus(QStringLiteral("Order OK"));
    // The callback receives the record and the item, -1 for a new order.
    if (m_Accepted)
        m_Accepted(m_Order, m_nItem);
}

void COfflnEdit::OnCancel()
{
    if (m_Exit)
        m_Exit();
}
