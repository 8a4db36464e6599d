/*
 * A dialog that edits the order-entry defaults of each market. These cover whether previous order
 * details are kept, some warning and client switches, the self-trade prevention choice, and a
 * stored record of market type, Pro-Cli, account, quantity source and remarks. m_nMarket picks the
 * slot of the per-market globals (gApp arrays and g_ClientDetail) that every method reads and
 * writes, so it must be set before LoadDefaults, ApplySwitches or the save path run; the methods
 * that check it return early when it is negative. The constructor builds and wires the widgets,
 * then loads the last market offered. Save writes the switches to the registry and the record to
 * the local database; Exit writes a binary backup of the stored record and the STP value.
 */
#include "orderentry/COrderEntryDefault.h"

#include "localdb/CKovaPlusDB.h"
#include "localdb/ldb_records_clients.h"
#include "platform/KzMessageBox.h"
#include "session/CAppSession.h"
#include "session/CUtility.h"
#include "settings/CAppRegistry.h"
#include "settings/KzSettingNames.h"
#include "settings/UtilFolders.h"
#include "shell/CUtilSession.h"
#include "shell/UtilityUi.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

#include <cstring>
#include <tuple>
#include <utility>

namespace {

// Indices into the per-market arrays, also kept as the data of each market combo entry.
constexpr int kCapital = 0;
constexpr int kLending = 1;

// Reads a fixed-width char field that may lack a terminator: at most `width` bytes, stopping at
// the first 0, decoded as Latin-1.
QString RecordText(const char* field, std::size_t width)
{
    return QString::fromLatin1(field, static_cast<qsizetype>(strnlen(field, width)));
}

template <std::size_t N>
void PutText(char (&field)[N], const QString& text, std::size_t maxChars)
{
    // The whole array is zero-filled first, so the field always ends terminated and padded.
    // Trailing blanks are dropped, and the copy is capped by both `maxChars` and N-1; for example
    // "AB12  " into char[11] with maxChars 10 stores "AB12" followed by seven zeros.
    std::memset(field, 0, N);
    QString cut = text;
    while (cut.endsWith(QLatin1Char(' ')))
        cut.chop(1);
    const QByteArray bytes = cut.toLatin1();
    const std::size_t n = std::min<std::size_t>({static_cast<std::size_t>(bytes.size()), maxChars, N - 1});
    std::memcpy(field, bytes.constData(), n);
}

template <class W>
W* Named(W* widget, int id)
{
    // The numeric id becomes the object name, so the widget can be located by that number.
    widget->setObjectName(QString::number(id));
    return widget;
}

struct Choice {
    QString text;
    int id;
};

// Two radio buttons side by side in a titled group on its own row of the form.
std::pair<QRadioButton*, QRadioButton*> AddChoicePair(QWidget* form, QGridLayout* grid, int row, const QString& title,
                                                      const Choice& first, const Choice& second)
{
    // Both buttons have the group box as their parent, so Qt's auto-exclusive radio buttons act as
    // one exclusive pair, apart from the other pairs.
    auto* group = new QGroupBox(title, form);
    auto* layout = new QGridLayout(group);
    auto* a = Named(new QRadioButton(first.text, group), first.id);
    auto* b = Named(new QRadioButton(second.text, group), second.id);
    layout->addWidget(a, 0, 0);
    layout->addWidget(b, 0, 1);
    grid->addWidget(group, row, 0, 1, 2);
    return {a, b};
}

} // namespace

COrderEntryDefault::COrderEntryDefault(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Order Entry Default"));
    auto* grid = new QGridLayout(this);
    BuildChoices(grid);
    BuildGroups(grid);
    Connect();
    // Every market signed on is offered, each with its own defaults; the lending market, whose
    // orders are entered here, comes up first.
    if (gApp.m_MarketSession[kCapital].m_bLoggedOn)
        m_pMarket->addItem(QStringLiteral("CM"), kCapital);
    if (gApp.m_MarketSession[kLending].m_bLoggedOn)
        m_pMarket->addItem(QStringLiteral("ZORA"), kLending);
    // The last item added is selected: the lending market when it is signed on, otherwise the
    // capital market. With no market signed on, nothing is loaded and m_nMarket is not set here.
    if (m_pMarket->count() > 0) {
        m_pMarket->setCurrentIndex(m_pMarket->count() - 1);
        m_nMarket = m_pMarket->currentData().toInt();
        LoadDefaults();
    }
    ApplySwitches();
}

// Market, the save switch, the warnings, market type, Pro-Cli and account (rows 0 to 7).
void COrderEntryDefault::BuildChoices(QGridLayout* grid)
{
    m_pMarket = Named(new QComboBox(this), 1085);
    grid->addWidget(new QLabel(QStringLiteral("Market"), this), 0, 0);
    grid->addWidget(m_pMarket, 0, 1);

    std::tie(m_pEnable, m_pDisable) =
        AddChoicePair(this, grid, 1, QStringLiteral("Save Previous Order Details "), {QStringLiteral("&Enable"), 1107},
                      {QStringLiteral("&Disable"), 1108});

    m_pClientWarning = Named(new QCheckBox(QStringLiteral("&Client A/C check warning required"), this), 1109);
    m_pAccountNo = Named(new QCheckBox(QStringLiteral("&Account No."), this), 1135);
    m_pParticipant = Named(new QCheckBox(QStringLiteral("&Participant"), this), 1136);
    m_pWarningCheck = Named(new QCheckBox(QStringLiteral("&Warning check for Ord Entry/Mod/Cxl"), this), 1175);
    grid->addWidget(m_pClientWarning, 2, 0, 1, 2);
    grid->addWidget(m_pAccountNo, 3, 0);
    grid->addWidget(m_pParticipant, 3, 1);
    grid->addWidget(m_pWarningCheck, 4, 0, 1, 2);

    m_pMarketType = Named(new QComboBox(this), 1003);
    m_pProCli = Named(new QComboBox(this), 1022);
    grid->addWidget(new QLabel(QStringLiteral("Market Type"), this), 5, 0);
    grid->addWidget(m_pMarketType, 5, 1);
    grid->addWidget(new QLabel(QStringLiteral("Pro-Cli"), this), 6, 0);
    grid->addWidget(m_pProCli, 6, 1);
    m_pAccountLabel = Named(new QLabel(QStringLiteral("Account No."), this), 1032);
    m_pAccount = Named(new QComboBox(this), 1030);
    // The combo is editable so an account missing from the list can be typed. NoInsert keeps typed
    // text out of the list, and the 10-character cap matches the 10 characters PutText keeps in
    // record.account.
    m_pAccount->setEditable(true);
    m_pAccount->setInsertPolicy(QComboBox::NoInsert);
    m_pAccount->lineEdit()->setMaxLength(10);
    grid->addWidget(m_pAccountLabel, 7, 0);
    grid->addWidget(m_pAccount, 7, 1);
}

// Quantity, self-trade prevention, remarks, the status line and the buttons (rows 8 to 12).
void COrderEntryDefault::BuildGroups(QGridLayout* grid)
{
    std::tie(m_pMarketWatch, m_pRegularLot) = AddChoicePair(this, grid, 8, QStringLiteral("Quantity"),
                                                            {QStringLiteral("MARKET WATCH"), 1001},
                                                            {QStringLiteral("REGULAR LOT"), 1002});
    // MARKET WATCH is never enabled in this dialog, yet it can still show as checked when the
    // stored record's quantity source is 1.
    m_pMarketWatch->setEnabled(false);

    std::tie(m_pCancelActive, m_pCancelPassive) = AddChoicePair(
        this, grid, 9, QStringLiteral("Self Trade Prevention Order"), {QStringLiteral("Cancel Active Order"), 1179},
        {QStringLiteral("Cancel Passive Order"), 1180});

    m_pRemarks = Named(new QLineEdit(this), 1031);
    m_pRemarks->setMaxLength(24);
    // Remarks stays disabled on every path of this dialog, but its text is still copied into the
    // record on save.
    m_pRemarks->setEnabled(false);
    grid->addWidget(new QLabel(QStringLiteral("Remarks"), this), 10, 0);
    grid->addWidget(m_pRemarks, 10, 1);
    m_pStatus = Named(new QLabel(this), 1028);
    grid->addWidget(m_pStatus, 11, 0, 1, 2);
    auto* saveButton = Named(new QPushButton(QStringLiteral("&Save"), this), 1027);
    auto* exitButton = Named(new QPushButton(QStringLiteral("E&xit"), this), 1084);
    grid->addWidget(saveButton, 12, 0);
    grid->addWidget(exitButton, 12, 1);

    connect(saveButton, &QPushButton::clicked, this, [this] { OnSave(); });
    connect(exitButton, &QPushButton::clicked, this, [this] { OnExit(); });
}

void COrderEntryDefault::Connect()
{
    // Changing quantity, market type or Pro-Cli clears the status line, so an earlier stored or
    // no-changes message does not linger.
    connect(m_pMarketWatch, &QRadioButton::clicked, this, [this] { m_pStatus->clear(); });
    connect(m_pRegularLot, &QRadioButton::clicked, this, [this] { m_pStatus->clear(); });
    connect(m_pProCli, &QComboBox::activated, this, [this] { OnProCliChanged(); });
    connect(m_pMarketType, &QComboBox::activated, this, [this] { m_pStatus->clear(); });
    connect(m_pMarket, &QComboBox::activated, this, [this] { OnMarketChosen(); });
    // Enable turns the record controls on, then Account and Pro-Cli stay enabled only while
    // Account No. is unchecked, the same rule OnAccountNoClicked keeps.
    connect(m_pEnable, &QRadioButton::clicked, this, [this] {
        EnableDefaultControls(true);
        const bool follow = !m_pAccountNo->isChecked() && m_pEnable->isChecked();
        m_pAccount->setEnabled(follow);
        m_pProCli->setEnabled(follow);
    });
    connect(m_pDisable, &QRadioButton::clicked, this, [this] { EnableDefaultControls(false); });
    connect(m_pAccountNo, &QCheckBox::clicked, this, [this] { OnAccountNoClicked(); });
    // textEdited fires only on user edits, so the setText inside OnAccountEdited does not call the
    // handler again.
    connect(m_pAccount->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& t) { OnAccountEdited(t); });
}

void COrderEntryDefault::EnableDefaultControls(bool enable)
{
    // The market combo stays usable whatever the save switch is, so another market can still be
    // picked.
    m_pMarket->setEnabled(true);
    m_pMarketType->setEnabled(enable);
    m_pProCli->setEnabled(enable);
    m_pAccount->setEnabled(enable);
    m_pRegularLot->setEnabled(enable);
    m_pRemarks->setEnabled(false);
}

void COrderEntryDefault::ApplySwitches()
{
    if (m_nMarket < 0)
        return;
    // Sets the switch widgets from the globals of the chosen market; a negative market leaves the
    // widgets as they were built.
    const int m = m_nMarket;
    const bool saving = gApp.m_nOrderDefaultsOn[m] == 1;
    m_pEnable->setChecked(saving);
    m_pDisable->setChecked(!saving);
    EnableDefaultControls(saving);
    m_pClientWarning->setChecked(gApp.m_nOrderDefaultsOption[m] != 0);
    const CLIENT_DETAIL& detail = g_ClientDetail[m];
    m_pAccountNo->setChecked(detail.nField1 != 0);
    // A checked Account No. overrides the save switch for Account and Pro-Cli, which
    // EnableDefaultControls may just have enabled. That is why this runs after it.
    if (detail.nField1 != 0) {
        m_pAccount->setEnabled(false);
        m_pProCli->setEnabled(false);
    }
    m_pParticipant->setChecked(detail.nField4 != 0);
    // Exactly one STP button ends up checked: a nonzero bSTPDefault means Cancel Active, and zero
    // means Cancel Passive.
    m_pCancelActive->setChecked(detail.bSTPDefault != 0);
    m_pCancelPassive->setChecked(detail.bSTPDefault == 0);
    // Participant applies only together with Account No.; with Account No. unchecked, Participant
    // is also cleared and locked.
    if (!m_pAccountNo->isChecked()) {
        m_pParticipant->setEnabled(false);
        m_pParticipant->setChecked(false);
    } else {
        m_pParticipant->setEnabled(true);
    }
}

void COrderEntryDefault::LoadDefaults()
{
    // The combos are refilled on every call, so switching markets does not pile up items, and the
    // account list always starts with the "ACCOUNT" entry.
    m_pMarketType->clear();
    m_pMarketType->addItem(QStringLiteral("NORMAL"));
    m_pProCli->clear();
    m_pProCli->addItems({QStringLiteral("PRO"), QStringLiteral("CLI")});
    m_pMarketWatch->setEnabled(false);
    m_pRemarks->setEnabled(false);
    m_pAccount->clear();
    m_pAccount->addItem(QStringLiteral("ACCOUNT"));
    const int m = m_nMarket;
    CKovaPlusDB* db = GetKovaPlusDB();
    if (db) {
        // Every client of the broker: the search key names only the broker (the search reads the
        // whole 44-byte key).
        CLIENT_SEARCH_KEY key{};
        const char* broker = gApp.m_MarketSession[m].m_szBrokerId;
        std::memcpy(key.broker_id, broker, strnlen(broker, sizeof key.broker_id));
        std::vector<const ldb_client_info*> clients;
        // The search hands back heap records, which this loop deletes after copying each account
        // number. A search that does not return 0 adds nothing beyond "ACCOUNT".
        if (db->SearchClientDB(std::string(), reinterpret_cast<const unsigned char*>(&key), clients, m,
                               std::string()) == 0)
            for (const ldb_client_info* c : clients)
                if (c) {
                    m_pAccount->addItem(RecordText(c->account_number, sizeof c->account_number));
                    delete c;
                }
    }
    ldb_ord_ent_def stored{};
    // A missing record or database gives the fallback: REGULAR LOT, the first market type, CLI and
    // the ACCOUNT entry, with the account row shown.
    const bool found = db && db->GetOrdEntDef(&stored, static_cast<uint16_t>(m)) == 0;
    bool client = true;
    if (!found) {
        m_pRegularLot->setChecked(true);
        m_pMarketType->setCurrentIndex(0);
        m_pProCli->setCurrentIndex(1);
        m_pAccount->setCurrentIndex(0);
    } else {
        // Stored types are 1-based and combo indices 0-based, and FillDefaultsRecord adds the 1
        // back. For example, pro_cli 2 selects index 1, CLI, which shows the account row.
        m_pMarketType->setCurrentIndex(stored.market_type - 1);
        m_pProCli->setCurrentIndex(stored.pro_cli - 1);
        client = m_pProCli->currentIndex() == 1;
        QString account = RecordText(stored.account, sizeof stored.account).trimmed();
        if (account.isEmpty() || account == QLatin1String("ACCOUNT"))
            account = QStringLiteral("ACCOUNT");
        // A stored account that is not in the client list is still shown, as edit text, rather
        // than dropped.
        const int at = m_pAccount->findText(account);
        if (at >= 0)
            m_pAccount->setCurrentIndex(at);
        else
            m_pAccount->setEditText(account);
        (stored.qty_source == 1 ? m_pMarketWatch : m_pRegularLot)->setChecked(true);
    }
    m_pAccountLabel->setVisible(client);
    m_pAccount->setVisible(client);
    // The warning box follows the shell's per-market session value, not the stored record.
    m_pWarningCheck->setChecked(ShellUtility().GetMarketSessionValue(static_cast<u32>(m)) != 0);
}

void COrderEntryDefault::OnMarketChosen()
{
    m_pStatus->clear();
    // Auto-exclusive buttons cannot both be unchecked, so exclusivity is switched off while both
    // are cleared and then restored. LoadDefaults then checks the one the stored record names.
    m_pMarketWatch->setAutoExclusive(false);
    m_pRegularLot->setAutoExclusive(false);
    m_pMarketWatch->setChecked(false);
    m_pRegularLot->setChecked(false);
    m_pMarketWatch->setAutoExclusive(true);
    m_pRegularLot->setAutoExclusive(true);
    m_pAccountLabel->hide();
    m_pAccount->hide();
    m_pMarketWatch->setEnabled(false);
    // m_nMarket must change before LoadDefaults and ApplySwitches, because both read it.
    m_nMarket = m_pMarket->currentData().toInt();
    LoadDefaults();
    ApplySwitches();
}

void COrderEntryDefault::OnProCliChanged()
{
    m_pStatus->clear();
    const bool client = m_pProCli->currentIndex() == 1;
    m_pAccountLabel->setVisible(client);
    m_pAccount->setVisible(client);
}

void COrderEntryDefault::OnAccountNoClicked()
{
    if (m_pAccountNo->isChecked()) {
        // Checking Account No. locks Account and Pro-Cli and clears the typed account. Unchecking
        // it lets them follow the save switch again, while Participant is cleared and locked.
        m_pAccount->setEnabled(false);
        m_pProCli->setEnabled(false);
        m_pAccount->setEditText(QString());
        m_pParticipant->setEnabled(true);
    } else {
        m_pParticipant->setEnabled(false);
        m_pParticipant->setChecked(false);
        m_pAccount->setEnabled(m_pEnable->isChecked());
        m_pProCli->setEnabled(m_pEnable->isChecked());
    }
}

void COrderEntryDefault::OnAccountEdited(const QString& text)
{
    QString kept;
    int dropped = 0;
    // Only ASCII letters and digits are kept; for example "AB-1 2" keeps "AB12" and drops 2
    // characters.
    for (const QChar c : text) {
        if (c.unicode() < 128 && c.isLetterOrNumber())
            kept += c;
        else
            ++dropped;
    }
    if (!dropped)
        return;
    kz::Beep();
    QLineEdit* edit = m_pAccount->lineEdit();
    // The caret moves back by the dropped count and is clamped to the new length; in the example,
    // a caret at 6 becomes 4, the end of "AB12".
    const int caret = std::max(0, edit->cursorPosition() - dropped);
    edit->setText(kept);
    edit->setCursorPosition(std::min<int>(caret, static_cast<int>(kept.size())));
}

void COrderEntryDefault::StoreSettings()
{
    const int m = m_nMarket;
    CAppRegistry registry(gApp);
    // For each market, the two switches are written as "on;option" and the client details as five
    // ';'-separated values, with the market number as the registry slot.
    registry.WriteSettingValue(QString::fromLatin1(kz::reg::kOrderEntryDefault),
                               QStringLiteral("%1;%2").arg(gApp.m_nOrderDefaultsOn[m]).arg(gApp.m_nOrderDefaultsOption[m]),
                               static_cast<short>(m));
    const CLIENT_DETAIL& d = g_ClientDetail[m];
    registry.WriteSettingValue(QString::fromLatin1(kz::reg::kClientDetail),
                               QStringLiteral("%1;%2;%3;%4;%5")
                                   .arg(d.nField1)
                                   .arg(RecordText(d.szField2, sizeof d.szField2))
                                   .arg(d.nField3)
                                   .arg(d.nField4)
                                   .arg(RecordText(d.szField5, sizeof d.szField5)),
                               static_cast<short>(m));
    WriteStpValue();
}

void COrderEntryDefault::WriteStpValue()
{
    // Under the dialog's own market, where its logon reads it back: under the market signed on
    // last it would overwrite the other market's choice.
    CAppRegistry(gApp).WriteSettingValue(QString::fromLatin1(kz::reg::kSTPDefaultValue),
                                         QString::number(g_ClientDetail[m_nMarket].bSTPDefault),
                                         static_cast<short>(m_nMarket));
}

// The record of the form's defaults; false (the status line says why) when the account is not a
// client of the member.
bool COrderEntryDefault::FillDefaultsRecord(ldb_ord_ent_def& record)
{
    const int m = m_nMarket;
    CKovaPlusDB* db = GetKovaPlusDB();
    // The fields are filled before the Pro-Cli test. A PRO record therefore keeps the zeroed
    // account it starts with at the caller, and it is accepted without any client check.
    PutText(record.remarks, m_pRemarks->text(), 24);
    PutText(record.book_name, QStringLiteral("REG LOT"), 9);
    record.qty_source = m_pMarketWatch->isChecked() ? 1 : 0;
    // max(0, …) turns a combo with nothing selected (-1) into the stored value 1.
    record.market_type = static_cast<int16_t>(std::max(0, m_pMarketType->currentIndex()) + 1);
    record.pro_cli = static_cast<int16_t>(std::max(0, m_pProCli->currentIndex()) + 1);
    if (m_pProCli->currentIndex() != 1)
        return true;
    QString account = m_pAccount->currentText();
    while (account.endsWith(QLatin1Char(' ')))
        account.chop(1);
    PutText(record.account, account, 10);
    // An empty account or the ACCOUNT entry is kept in the record as it is, without any lookup.
    if (account.isEmpty() || account == QLatin1String("ACCOUNT"))
        return true;
    // Same 17-byte key shape as COrder's debarred-account lookup: the account at offset 0 and the
    // broker id at offset 11.
    char key[17] = {};
    std::memcpy(key, record.account, strnlen(record.account, 11));
    const char* broker = gApp.m_MarketSession[m].m_szBrokerId;
    std::memcpy(key + 11, broker, strnlen(broker, 6));
    // Only a return of -5 lets the account through. Any other value, or no database, refuses the
    // save and leaves the reason in the status line.
    if (!db || db->IsClientAccNoInDB(key) != -5) {
        m_pStatus->setText(QStringLiteral(" Client is not in databse.Add through Client Master "));
        return false;
    }
    return true;
}

// Stores the record unless it and every switch are as stored already.
void COrderEntryDefault::StoreDefaultsRecord(const ldb_ord_ent_def& record, bool changed)
{
    const int m = m_nMarket;
    CKovaPlusDB* db = GetKovaPlusDB();
    ldb_ord_ent_def stored{};
    // The database is left alone only when a stored record exists, its quantity source, market
    // type, Pro-Cli, remarks and account all match, and no switch changed in OnSave.
    if (db && db->GetOrdEntDef(&stored, static_cast<uint16_t>(m)) == 0 && stored.qty_source == record.qty_source &&
        stored.market_type == record.market_type && stored.pro_cli == record.pro_cli &&
        std::strncmp(stored.remarks, record.remarks, sizeof record.remarks) == 0 &&
        std::strncmp(stored.account, record.account, sizeof record.account) == 0 && !changed) {
        m_pStatus->setText(QStringLiteral("No changes to save"));
        return;
    }
    // The in-memory copy changes only after the database accepts the record. A failed write leaves
    // both as they were and the status line untouched.
    if (db && db->AddOrdEntDef(record, static_cast<int16_t>(m)) == 0) {
        m_pStatus->setText(QStringLiteral(" Default Values Stored  "));
        gApp.m_OrderEntryDefaults[m] = record;
    }
}

void COrderEntryDefault::OnSave()
{
    if (m_nMarket < 0)
        return;
    const int m = m_nMarket;
    bool changed = false;
    CLIENT_DETAIL& detail = g_ClientDetail[m];
    // Each call copies a checkbox into its setting only when the two differ, and records that a
    // change happened; any nonzero setting counts as checked.
    auto sync = [&changed](auto& setting, bool checked) {
        if ((setting != 0) != checked) {
            setting = checked ? 1 : 0;
            changed = true;
        }
    };
    sync(gApp.m_nOrderDefaultsOption[m], m_pClientWarning->isChecked());
    sync(detail.nField1, m_pAccountNo->isChecked());
    sync(detail.nField4, m_pParticipant->isChecked());
    const bool warning = ShellUtility().GetMarketSessionValue(static_cast<u32>(m)) != 0;
    if (warning != m_pWarningCheck->isChecked()) {
        ShellUtility().SetMarketSessionValue(static_cast<u32>(m), m_pWarningCheck->isChecked() ? 1 : 0);
        changed = true;
    }
    CKovaPlusDB* db = GetKovaPlusDB();
    const i32 stp = m_pCancelActive->isChecked() ? 1 : 0;
    const bool wasSaving = gApp.m_nOrderDefaultsOn[m] == 1;
    // When saving is switched on, the stored record is first loaded into the in-memory defaults,
    // so they match the database even if no new record is written below.
    if (m_pEnable->isChecked()) {
        if (!wasSaving) {
            ldb_ord_ent_def stored{};
            if (db && db->GetOrdEntDef(&stored, static_cast<uint16_t>(m)) == 0)
                gApp.m_OrderEntryDefaults[m] = stored;
            gApp.m_nOrderDefaultsOn[m] = 1;
            changed = true;
        }
        if (detail.bSTPDefault != stp) {
            detail.bSTPDefault = stp;
            changed = true;
        }
        // The settings are written before the record, so the switches are kept even when
        // FillDefaultsRecord refuses the account.
        StoreSettings();

        ldb_ord_ent_def record{};
        if (FillDefaultsRecord(record))
            StoreDefaultsRecord(record, changed);
        return;
    }
    // Switching saving off zeroes this market's in-memory record, but the database record stays in
    // place and no record is written.
    if (wasSaving)
        std::memset(&gApp.m_OrderEntryDefaults[m], 0, sizeof gApp.m_OrderEntryDefaults[m]);
    if (detail.bSTPDefault != stp) {
        detail.bSTPDefault = stp;
        changed = true;
    }
    // With saving off, the status reports stored after a switch-off or any change, and reports no
    // changes otherwise.
    m_pStatus->setText(wasSaving || changed ? QStringLiteral(" Default Values Stored  ")
                                            : QStringLiteral("No changes to save"));
    gApp.m_nOrderDefaultsOn[m] = 0;
    StoreSettings();
}

QString COrderEntryDefault::BackupFilePath(int market)
{
    QString folder;
    UtilFolders folders;
    folders.SetSettingsFields(&gApp);
    // GetPath fills this market's folder. An empty folder gives an empty path, which
    // WriteBackupFile reports as an error.
    folders.GetPath(folder, market, 7);
    if (folder.isEmpty())
        return QString();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // One file per user id; for example user 42 gives defaultord42.dat in that folder.
    return folder + QStringLiteral("defaultord%1.dat").arg(gApp.m_MarketSession[market].m_lUserId);
}

void COrderEntryDefault::WriteBackupFile()
{
    const QString path = BackupFilePath(m_nMarket);
    QFile file(path);
    // Truncate empties an existing file, so when no record is stored the file is left empty rather
    // than holding old bytes.
    if (path.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        kz::MessageBox(QStringLiteral("Can't Create Order Entry Default Detail Backup File"), QStringLiteral("Error "),
                       MB_ICONEXCLAMATION);
        return;
    }
    ldb_ord_ent_def stored{};
    CKovaPlusDB* db = GetKovaPlusDB();
    // The raw bytes of the record struct are written, so the file layout follows the in-memory
    // layout of ldb_ord_ent_def.
    if (db && db->GetOrdEntDef(&stored, static_cast<uint16_t>(m_nMarket)) == 0)
        file.write(reinterpret_cast<const char*>(&stored), sizeof stored);
}

void COrderEntryDefault::OnExit()
{
    // m_bClosing makes OnExit run only once per dialog, whichever of Exit, Escape or a window
    // close arrives first, so the backup and STP value are written once.
    if (m_bClosing)
        return;
    m_bClosing = true;
    // The dialog is closed before the files are written, and the writes use m_nMarket as it stands
    // at that point.
    done(QDialog::Rejected);
    // No market signed on: there are no defaults, and no folder to keep them in.
    if (m_nMarket < 0)
        return;
    WriteBackupFile();
    WriteStpValue();
}

void COrderEntryDefault::reject()
{
    // Escape and the window close both reach reject, so every way out of the dialog goes through
    // OnExit and its writes.
    OnExit();
}
