/*
 * Maintains one market member's client master, or, built with debarred true, the debarred client
 * list, in a single dialog. Every control is found through its "item<id>" object name, so the
 * Build steps must run before any Enable, Text or SetText. The user searches by account, name,
 * participant and PAN, and the results fill the list. Add inserts the fields after checks. Modify
 * takes two presses: the first loads the selected row, the second checks and writes it. Delete
 * removes every selected row. Upload inserts a file line by line and writes a ".out" result next
 * to it, and Save writes the whole list to a text file. Exit stores the folders and, outside the
 * debarred list, writes a read-only backup. m_nMarket picks the session, member id and database
 * partition for all of these.
 */
#include "limits/CClientMasterUpdt.h"

#include "limits/CClientChecks.h"
#include "limits/CLimitsUpload.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/ldb_records.h"
#include "platform/KzMessageBox.h"
#include "session/CAppSession.h"
#include "shell/WindowServices.h"
#include "settings/CAppRegistry.h"
#include "settings/KzSettingNames.h"
#include "settings/UtilFolders.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTreeWidget>

#include <cstring>

namespace {

// Zero-fills the field and copies at most width-1 bytes, so the field always ends in a NUL; with a
// width of 11, a 12-character text keeps its first 10.
void PutText(char* field, std::size_t width, const std::string& text)
{
    std::memset(field, 0, width);
    std::memcpy(field, text.data(), std::min(text.size(), width - 1));
}

// Stops at the first NUL or at the field's width, whichever comes first.
std::string FieldText(const char* field, std::size_t width) { return std::string(field, strnlen(field, width)); }

// A byte copy between the two record types; the static_assert holds them to the same size, so no
// byte is cut or read past.
ldb_debarredcli_info AsDebarred(const ldb_client_info& r)
{
    static_assert(sizeof(ldb_debarredcli_info) == sizeof(ldb_client_info));
    ldb_debarredcli_info d{};
    std::memcpy(&d, &r, sizeof d);
    return d;
}

// The folder UtilFolders gives for this market and kind 3; both file choosers start there unless
// the stored setting overrides it.
QString UserFolder(int market)
{
    UtilFolders folders;
    folders.SetSettingsFields(&gApp);
    QString folder;
    folders.GetPath(folder, market, 3);
    return folder;
}

} // namespace

// The plain client master; the debarred list uses the other constructor with true.
CClientMasterUpdt::CClientMasterUpdt(QWidget* parent)
    : CClientMasterUpdt(false, parent)
{
}

CClientMasterUpdt::CClientMasterUpdt(bool debarred, QWidget* parent)
    : QDialog(parent)
    , m_bDebarred(debarred)
{
    setWindowTitle(debarred ? QStringLiteral("Debarred Client Master") : QStringLiteral("Client Master"));
    const bool cm = gApp.m_MarketSession[0].m_bLoggedOn, zora = gApp.m_MarketSession[1].m_bLoggedOn;
    // Only market 0 logged on gives 0, only market 1 gives 1; with both or neither, 1 only when
    // gApp.m_nCurrentMarket is 1, else 0.
    m_nMarket = zora && !cm ? 1 : (cm && !zora ? 0 : (gApp.m_nCurrentMarket == 1 ? 1 : 0));
    Build();
}

CClientMasterUpdt::~CClientMasterUpdt() = default;

void CClientMasterUpdt::Build()
{
    m_pGrid = new QGridLayout(this);
    BuildSearchFields();
    BuildList();
    BuildButtons();
    BuildUploadRow();
    BuildMarketRow();
    m_pStatus = new QLabel(this);
    m_pStatus->setObjectName(QStringLiteral("item%1").arg(IDC_STATUS));
    m_pGrid->addWidget(m_pStatus, 6, 0, 1, 5);
    // Modify and Delete start disabled until a row is selected.
    Enable(IDC_MODIFY, false);
    Enable(IDC_DELETE, false);
    // Folders are read last, once m_nMarket is final, since both the default folder and the stored
    // setting are per market.
    ReadFolders();
}

// The "item<id>" object name is the only link from an id to its widget; Item, Text, SetText and
// Enable all find controls by it.
QLineEdit* CClientMasterUpdt::AddEdit(int id, int row, int column, int max)
{
    auto* e = new QLineEdit(this);
    e->setObjectName(QStringLiteral("item%1").arg(id));
    e->setMaxLength(max);
    m_pGrid->addWidget(e, row, column);
    return e;
}

QPushButton* CClientMasterUpdt::AddButton(int id, const QString& text, int row, int column)
{
    auto* b = new QPushButton(text, this);
    b->setObjectName(QStringLiteral("item%1").arg(id));
    // With auto-default off on every button, only Search, made default below, answers Enter in an
    // edit.
    b->setAutoDefault(false);
    m_pGrid->addWidget(b, row, column);
    return b;
}

void CClientMasterUpdt::BuildSearchFields()
{
    m_pGrid->addWidget(new QLabel(QStringLiteral("Account No"), this), 0, 0);
    AddEdit(IDC_ACCOUNT, 0, 1, 10);
    m_pGrid->addWidget(new QLabel(QStringLiteral("Participant Id"), this), 0, 2);
    AddEdit(IDC_PARTICIPANT, 0, 3, 12);
    m_pGrid->addWidget(new QLabel(QStringLiteral("Name"), this), 1, 0);
    AddEdit(IDC_NAME, 1, 1, 20);
    m_pGrid->addWidget(new QLabel(QStringLiteral("PAN"), this), 1, 2);
    AddEdit(IDC_PAN, 1, 3, 10);
    // Each edit is filtered as it is typed, with its own id deciding the rule.
    for (int id : {IDC_ACCOUNT, IDC_PARTICIPANT, IDC_NAME, IDC_PAN}) {
        auto* e = qobject_cast<QLineEdit*>(Item(id));
        connect(e, &QLineEdit::textEdited, this, [this, e, id](const QString& typed) { KeepAllowed(e, id, typed); });
    }
    connect(AddButton(IDC_SEARCH, QStringLiteral("&Search"), 0, 4), &QPushButton::clicked, this, &CClientMasterUpdt::OnSearch);
    qobject_cast<QPushButton*>(Item(IDC_SEARCH))->setDefault(true);
}

void CClientMasterUpdt::KeepAllowed(QLineEdit* e, int id, const QString& typed)
{
    // Upper case, and only the characters each field may hold: a character that breaks the rule
    // is taken out again as it is typed.
    const QString upper = typed.toUpper();
    // Outside the debarred list, a PAN that is still a prefix of "PAN_EXEMPT" (such as "PAN_")
    // keeps every character typed; on the debarred list the underscore is always dropped.
    const bool exemptForm = !m_bDebarred && QStringLiteral("PAN_EXEMPT").startsWith(upper);
    QString kept;
    for (QChar c : upper) {
        const bool letter = c >= u'A' && c <= u'Z', digit = c >= u'0' && c <= u'9';
        bool ok = letter || digit;
        // A blank is kept only after a kept character, so names never start with a blank.
        if (id == IDC_NAME)
            ok = ok || (c == u' ' && !kept.isEmpty());
        // The position counts kept characters, so a dropped one does not shift the pattern:
        // "abcde1x" becomes "ABCDE1", since 'X' at position 6 must be a digit.
        if (id == IDC_PAN && !exemptForm) {
            const int at = static_cast<int>(kept.size());
            ok = (at >= 5 && at <= 8) ? digit : letter;
        }
        if (id == IDC_PAN && exemptForm)
            ok = true;
        if (ok)
            kept += c;
    }
    // Lower-case input differs from its upper-case form, so it is rewritten too; the caret moves
    // back by the number of dropped characters, never below 0.
    if (kept != typed) {
        const int caret = e->cursorPosition() - static_cast<int>(typed.size() - kept.size());
        e->setText(kept);
        e->setCursorPosition(std::max(0, caret));
    }
}

void CClientMasterUpdt::BuildList()
{
    m_pList = new QTreeWidget(this);
    m_pList->setObjectName(QStringLiteral("item%1").arg(IDC_LIST));
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pList->setHeaderLabels({QStringLiteral("Account No."), QStringLiteral("Participant Id"), QStringLiteral("Client Name"),
                              QStringLiteral("PAN")});
    m_pGrid->addWidget(m_pList, 2, 0, 1, 5);
    connect(m_pList, &QTreeWidget::itemSelectionChanged, this, [this] {
        // Any selection change arms the next Modify press to load the newly selected row,
        // abandoning a half-done load.
        m_bLoadOnModify = true;
        const bool any = !m_pList->selectedItems().isEmpty();
        Enable(IDC_ADD, !any);
        Enable(IDC_MODIFY, any);
        // Add is offered only with nothing selected; Delete also needs the account edit enabled,
        // which it is not while a modification is open.
        Enable(IDC_DELETE, any && IsEnabled(IDC_ACCOUNT));
    });
}

void CClientMasterUpdt::BuildButtons()
{
    connect(AddButton(IDC_ADD, QStringLiteral("&Add"), 3, 0), &QPushButton::clicked, this, &CClientMasterUpdt::OnAdd);
    connect(AddButton(IDC_MODIFY, QStringLiteral("&Modify"), 3, 1), &QPushButton::clicked, this, &CClientMasterUpdt::OnModify);
    connect(AddButton(IDC_DELETE, QStringLiteral("&Delete"), 3, 2), &QPushButton::clicked, this, &CClientMasterUpdt::OnDelete);
    connect(AddButton(IDC_SELECT_ALL, QStringLiteral("S&elect All"), 3, 3), &QPushButton::clicked, this,
            &CClientMasterUpdt::OnSelectAll);
    connect(AddButton(IDC_SAVE, QStringLiteral("Sa&ve"), 3, 4), &QPushButton::clicked, this, &CClientMasterUpdt::OnSave);
}

void CClientMasterUpdt::OnSave()
{
    const QString path = kz::ChooseSaveFile(
        this, QString(), m_strSaveFolder, QStringLiteral("Text Files(*.TXT) (*.txt);;Word Files(*.DOC) (*.doc);;All files(*.*) (*)"));
    // A cancelled chooser leaves the status saying nothing was saved.
    if (path.isEmpty()) {
        ShowStatus(QStringLiteral("File not saved "));
        Item(IDC_SEARCH)->setFocus();
        return;
    }
    // SaveTo sets its own status on success and failure; only focus is handled here.
    if (!SaveTo(path))
        Item(IDC_SEARCH)->setFocus();
}

void CClientMasterUpdt::BuildUploadRow()
{
    m_pGrid->addWidget(new QLabel(QStringLiteral("File Name"), this), 4, 0);
    AddEdit(IDC_FILE, 4, 1, 255);
    connect(AddButton(IDC_BROWSE, QStringLiteral("...."), 4, 2), &QPushButton::clicked, this, &CClientMasterUpdt::OnBrowse);
    connect(AddButton(IDC_UPLOAD, QStringLiteral("&Upload"), 4, 3), &QPushButton::clicked, this, &CClientMasterUpdt::OnUpload);
}

void CClientMasterUpdt::OnBrowse()
{
    const QString path = kz::ChooseOpenFile(
        this, QString(), m_strUploadFolder, QStringLiteral("Text Files(*.TXT) (*.txt);;Comma Separated Value Files(*.csv) (*.csv)"));
    if (path.isEmpty())
        return;
    if (!QFileInfo::exists(path)) {
        ShowStatus(QStringLiteral("File does not exist "));
        return;
    }
    // The chosen folder becomes the next starting folder and is stored by OnExit.
    m_strUploadFolder = QFileInfo(path).path();
    SetText(IDC_FILE, path);
}

void CClientMasterUpdt::BuildMarketRow()
{
    auto* market = new QComboBox(this);
    market->setObjectName(QStringLiteral("item%1").arg(IDC_MARKET));
    m_pGrid->addWidget(market, 5, 0);
    // Only logged-on markets are offered, each item carrying its market number as data.
    for (int m = 0; m < 2; ++m)
        if (gApp.m_MarketSession[m].m_bLoggedOn)
            market->addItem(m == 0 ? QStringLiteral("CM") : QStringLiteral("ZORA"), m);
    // When m_nMarket has no item, findData gives -1 and the first item is shown.
    market->setCurrentIndex(std::max(0, market->findData(m_nMarket)));
    // Fires only on a user choice, not on setCurrentIndex; the new market's list, file,
    // participant, name and status start empty, while account and PAN keep their text.
    connect(market, &QComboBox::activated, this, [this, market] {
        m_nMarket = market->currentData().toInt();
        m_pList->clear();
        SetText(IDC_FILE, QString());
        SetText(IDC_PARTICIPANT, QString());
        SetText(IDC_NAME, QString());
        ShowStatus(QString());
        Enable(IDC_DELETE, false);
        Enable(IDC_MODIFY, false);
    });
    connect(AddButton(IDC_EXIT, QStringLiteral("E&xit"), 5, 4), &QPushButton::clicked, this, &CClientMasterUpdt::OnExit);
}

void CClientMasterUpdt::ReadFolders()
{
    // Both folders default to the market's user folder; the debarred list never reads or writes
    // the stored setting.
    m_strUploadFolder = m_strSaveFolder = UserFolder(m_nMarket);
    if (m_bDebarred)
        return;
    QString path;
    CAppRegistry registry(gApp);
    registry.ReadSettingValue(QString::fromLatin1(kz::reg::kClientMasterPath), path, static_cast<short>(m_nMarket));
    if (!path.isEmpty()) {
        // The setting holds "save|upload": "D:/s|D:/u" gives D:/s for saving and D:/u for uploads;
        // text without '|' sets the save folder and leaves the upload folder empty.
        m_strSaveFolder = path.section('|', 0, 0);
        m_strUploadFolder = path.section('|', 1);
    }
}

// Puts an account in the account edit and, for market 0 or 1, switches the market and combo to it;
// any other market keeps the current one. Returns 1 in every case.
int CClientMasterUpdt::PresetAccount(int market, const QString& account)
{
    m_nPresetMarket = market;
    m_strPresetAccount = account;
    SetText(IDC_ACCOUNT, account);
    if (market == 0 || market == 1)
        m_nMarket = market;
    if (auto* combo = qobject_cast<QComboBox*>(Item(IDC_MARKET)))
        combo->setCurrentIndex(std::max(0, combo->findData(m_nMarket)));
    Item(IDC_ACCOUNT)->setFocus();
    return 1;
}

// --- Controls ------------------------------------------------------------------------------------

QWidget* CClientMasterUpdt::Item(int id) const { return findChild<QWidget*>(QStringLiteral("item%1").arg(id)); }

// Reads line edits and labels only; any other control, or an unknown id, gives empty text.
QString CClientMasterUpdt::Text(int id) const
{
    if (auto* e = qobject_cast<QLineEdit*>(Item(id)))
        return e->text();
    if (auto* l = qobject_cast<QLabel*>(Item(id)))
        return l->text();
    return {};
}

// Affects line edits only; other controls are left as they are.
void CClientMasterUpdt::SetText(int id, const QString& text)
{
    if (auto* e = qobject_cast<QLineEdit*>(Item(id)))
        e->setText(text);
}

void CClientMasterUpdt::Enable(int id, bool enable)
{
    if (QWidget* w = Item(id))
        w->setEnabled(enable);
}

// An id with no control counts as disabled.
bool CClientMasterUpdt::IsEnabled(int id) const
{
    QWidget* w = Item(id);
    return w && w->isEnabled();
}

QString CClientMasterUpdt::Status() const { return m_pStatus->text(); }
void CClientMasterUpdt::ShowStatus(const QString& text) { m_pStatus->setText(text); }

QList<QStringList> CClientMasterUpdt::Rows() const
{
    QList<QStringList> rows;
    for (int i = 0; i < m_pList->topLevelItemCount(); ++i) {
        QStringList r;
        for (int c = 0; c < 4; ++c)
            r << m_pList->topLevelItem(i)->text(c);
        rows << r;
    }
    return rows;
}

void CClientMasterUpdt::SelectRows(const std::vector<int>& rows)
{
    m_pList->clearSelection();
    for (int r : rows)
        if (r >= 0 && r < m_pList->topLevelItemCount())
            m_pList->topLevelItem(r)->setSelected(true);
}

// m_nMarket is only ever set to 0 or 1 here, so the session index stays in range; the id is read
// up to 5 bytes.
std::string CClientMasterUpdt::MemberId() const
{
    const char* id = gApp.m_MarketSession[m_nMarket].m_szBrokerId;
    return std::string(id, strnlen(id, 5));
}

// --- Database ------------------------------------------------------------------------------------

std::vector<ldb_client_info> CClientMasterUpdt::SearchRecords(const std::string& account, const std::string& name,
                                                              const std::string& participant, const std::string& pan,
                                                              int* result) const
{
    // The result starts at -2, and stays so when there is no database; otherwise it is whatever
    // the search call returns.
    std::vector<ldb_client_info> out;
    *result = -2;
    if (!gApp.m_pDB)
        return out;
    CLIENT_SEARCH_KEY key{};
    PutText(key.account_number, sizeof key.account_number, account);
    PutText(key.client_name, sizeof key.client_name, name);
    PutText(key.broker_id, sizeof key.broker_id, MemberId());
    // Account, name and member id travel in the key; participant and PAN are passed separately.
    const auto* raw = reinterpret_cast<const unsigned char*>(&key);
    if (m_bDebarred) {
        std::vector<const ldb_debarredcli_info*> found;
        *result = gApp.m_pDB->SearchClientiDebCliDB(participant, raw, found, m_nMarket, pan);
        // The database hands over heap records; each is copied out and freed here.
        for (const ldb_debarredcli_info* r : found) {
            ldb_client_info c{};
            // Byte copy into the client type, relying on the equal sizes asserted in AsDebarred.
            std::memcpy(&c, r, sizeof c);
            out.push_back(c);
            delete r;
        }
    } else {
        std::vector<const ldb_client_info*> found;
        *result = gApp.m_pDB->SearchClientDB(participant, raw, found, m_nMarket, pan);
        for (const ldb_client_info* r : found) {
            out.push_back(*r);
            delete r;
        }
    }
    return out;
}

// Name, participant and PAN are cut to 20, 12 and 10 characters, then PutText cuts again to each
// field's width less one; member id and user id come from the current market's session.
ldb_client_info CClientMasterUpdt::MakeRecord(const Record& r) const
{
    ldb_client_info rec{};
    PutText(rec.account_number, sizeof rec.account_number, r.account);
    PutText(rec.client_name, sizeof rec.client_name, r.name.substr(0, 20));
    PutText(rec.participant_id, sizeof rec.participant_id, r.participant.substr(0, 12));
    PutText(rec.broker_id, sizeof rec.broker_id, MemberId());
    rec.user_id = static_cast<int32_t>(gApp.m_MarketSession[m_nMarket].m_lUserId);
    PutText(rec.pan, sizeof rec.pan, r.pan.substr(0, 10));
    return rec;
}

bool CClientMasterUpdt::ParticipantKnown(const std::string& participant) const
{
    // An empty participant is always accepted, since the participant is optional.
    if (participant.empty())
        return true;
    // Without a database, any named participant is treated as unknown.
    if (!gApp.m_pDB)
        return false;
    unsigned char key[20] = {};
    const int32_t market = m_nMarket;
    // Key: the market as a 4-byte integer in host byte order, then up to 12 participant bytes at
    // offset 4, the rest zero.
    std::memcpy(key, &market, sizeof market);
    std::memcpy(key + 4, participant.data(), std::min<std::size_t>(participant.size(), 12));
    ldb_participant_info info{};
    // Known only when the lookup returns 0.
    return gApp.m_pDB->GetParticpantInfo(key, &info) == 0;
}

int CClientMasterUpdt::Insert(const ldb_client_info& record)
{
    // Each database call here returns -2 when there is no database; callers treat -5 as a
    // duplicate or unchanged record.
    if (!gApp.m_pDB)
        return -2;
    if (!m_bDebarred)
        return gApp.m_pDB->AddClient(&record);
    const ldb_debarredcli_info d = AsDebarred(record);
    const int r = gApp.m_pDB->AddDebClient(&d);
    // The flag is refreshed after every debarred insert, failed or not.
    UpdateDebarredFlag();
    return r;
}

int CClientMasterUpdt::Modify(const ldb_client_info& record)
{
    if (!gApp.m_pDB)
        return -2;
    if (!m_bDebarred)
        return gApp.m_pDB->ModifyClientDB(&record);
    const ldb_debarredcli_info d = AsDebarred(record);
    return gApp.m_pDB->ModifyDebClientDB(&d);
}

int CClientMasterUpdt::Remove(const ldb_client_info& record)
{
    if (!gApp.m_pDB)
        return -2;
    if (!m_bDebarred)
        return gApp.m_pDB->DeleteClient(&record);
    const ldb_debarredcli_info d = AsDebarred(record);
    return gApp.m_pDB->DeleteDebClient(&d);
}

int CClientMasterUpdt::AccountExists(const std::string& account) const
{
    if (!gApp.m_pDB)
        return -2;
    char key[20] = {};
    std::memcpy(key, account.data(), std::min<std::size_t>(account.size(), 10));
    const std::string member = MemberId();
    // Key: up to 10 account bytes at offset 0 and the member id at offset 11, the same layout the
    // client list reads by.
    std::memcpy(key + 11, member.data(), member.size());
    return m_bDebarred ? gApp.m_pDB->IsClientAccNoInDebCliDB(key) : gApp.m_pDB->IsClientAccNoInDB(key);
}

// IsDebCliDBEmpty returning 1 clears the flag; any other return, a failure included, sets it.
void CClientMasterUpdt::UpdateDebarredFlag() const
{
    // Order entry looks debarred accounts up while the table holds any: the table decides, not
    // what one search happened to find.
    if (gApp.m_pDB)
        gApp.m_bDebarredClientsPresent = gApp.m_pDB->IsDebCliDBEmpty(static_cast<uint16_t>(m_nMarket)) == 1 ? 0 : 1;
}

// --- Search, add, modify, delete -----------------------------------------------------------------

void CClientMasterUpdt::FillList(bool newSearch)
{
    m_pList->clear();
    // A new search remembers the account, participant and name as typed.
    if (newSearch) {
        m_strSearchAccount = Text(IDC_ACCOUNT);
        m_strSearchParticipant = Text(IDC_PARTICIPANT);
        m_strSearchName = Text(IDC_NAME);
    }
    // An empty account or name edit falls back to the remembered search, so after the fields are
    // cleared the last search repeats: searching "A1" and then modifying still lists "A1".
    const QString account = Text(IDC_ACCOUNT).isEmpty() ? m_strSearchAccount : Text(IDC_ACCOUNT);
    const QString name = Text(IDC_NAME).isEmpty() ? m_strSearchName : Text(IDC_NAME);
    int result = 0;
    // Participant and PAN are always taken from the edits as they are now, never from the
    // remembered search.
    const auto records = SearchRecords(account.toStdString(), name.toStdString(), Text(IDC_PARTICIPANT).toStdString(),
                                       Text(IDC_PAN).toStdString(), &result);
    for (const ldb_client_info& r : records)
        m_pList->addTopLevelItem(new QTreeWidgetItem(QStringList{
            QString::fromStdString(FieldText(r.account_number, sizeof r.account_number)),
            QString::fromStdString(FieldText(r.participant_id, sizeof r.participant_id)),
            QString::fromStdString(FieldText(r.client_name, sizeof r.client_name)),
            QString::fromStdString(FieldText(r.pan, sizeof r.pan))}));
    if (records.empty())
        ShowStatus(QStringLiteral("No records found."));
    // The list was rebuilt, so no selection survives; Modify and Delete wait for a new one.
    Enable(IDC_DELETE, false);
    Enable(IDC_MODIFY, false);
}

void CClientMasterUpdt::OnSearch()
{
    // A blank status clears the previous message before the search.
    ShowStatus(QStringLiteral(" "));
    FillList(true);
}

void CClientMasterUpdt::OnAdd()
{
    ShowStatus(QStringLiteral(" "));
    // Checks run in this order, the first failure setting the status and focus: debarred account
    // rules, participant, complete fields, PAN, name, then the database insert.
    const Record r{Text(IDC_ACCOUNT).toStdString(), Text(IDC_NAME).toStdString(), Text(IDC_PARTICIPANT).toStdString(),
                   Text(IDC_PAN).toStdString()};
    auto refuse = [this](const QString& text, int focus) {
        ShowStatus(text);
        Item(focus)->setFocus();
    };
    if (m_bDebarred) {
        if (r.account == "ACCOUNT")
            return refuse(QStringLiteral("Account Number cannot be ACCOUNT"), IDC_ACCOUNT);
        if (r.account == MemberId())
            return refuse(QStringLiteral("Client Account Number cannot be trading member's own Trading Member Id."),
                          IDC_ACCOUNT);
    }
    // The participant is checked before completeness, so an unknown participant is reported even
    // when other fields are empty.
    if (!ParticipantKnown(r.participant))
        return refuse(QStringLiteral(" Participant is Invalid."), IDC_PARTICIPANT);
    if (r.account.empty() || r.name.empty() || r.pan.empty()) {
        Enable(IDC_DELETE, false);
        Enable(IDC_MODIFY, false);
        return refuse(QStringLiteral("Enter Complete Details"), IDC_ACCOUNT);
    }
    const QString pan = QString::fromStdString(r.pan);
    // The debarred list asks only for 10 characters; the typing filter already holds its PAN to
    // the letter and digit pattern.
    if (m_bDebarred ? pan.size() < 10 : !CClientChecks::IsValidPAN(pan, true))
        return refuse(QStringLiteral("Invalid PAN Number"), IDC_PAN);
    if (!CClientChecks::IsValidName(QString::fromStdString(r.name)))
        return refuse(QStringLiteral("Invalid Client Name"), IDC_NAME);
    const int result = Insert(MakeRecord(r));
    // -5 from the insert means the account is already there.
    if (result == -5)
        return refuse(QStringLiteral(" Account No. Already Exists "), IDC_ACCOUNT);
    if (result != 0) {
        ShowStatus(QStringLiteral(" Add failed "));
        return;
    }
    Enable(IDC_ACCOUNT, true);
    for (int id : {IDC_ACCOUNT, IDC_NAME, IDC_PARTICIPANT, IDC_PAN})
        SetText(id, QString());
    // The remembered search is cleared, so the refill lists all records the empty key gives.
    m_strSearchAccount.clear();
    m_strSearchName.clear();
    FillList(true);
    // The added account's row is made current and scrolled to; with several matches, the last one
    // stays current.
    for (int i = 0; i < m_pList->topLevelItemCount(); ++i)
        if (m_pList->topLevelItem(i)->text(0).toStdString() == r.account) {
            m_pList->setCurrentItem(m_pList->topLevelItem(i));
            m_pList->scrollToItem(m_pList->topLevelItem(i));
        }
    ShowStatus(QStringLiteral(" Add Successful "));
    Enable(IDC_DELETE, true);
    Enable(IDC_MODIFY, true);
    Enable(IDC_ADD, false);
}

// Ends a two-step modification without writing: fields cleared, every locked control enabled
// again, and the next Modify loads the selection afresh.
void CClientMasterUpdt::DropModification()
{
    for (int id : {IDC_ACCOUNT, IDC_NAME, IDC_PARTICIPANT, IDC_PAN})
        SetText(id, QString());
    Enable(IDC_ACCOUNT, true);
    for (int id : {IDC_SEARCH, IDC_UPLOAD, IDC_ADD, IDC_SAVE, IDC_BROWSE, IDC_MARKET, IDC_SELECT_ALL})
        Enable(id, true);
    Enable(IDC_MODIFY, false);
    ShowStatus(QString());
    m_bLoadOnModify = true;
    m_bModifyInProgress = false;
}

// The first press loads the first selected row; the second checks the edits, asks for confirmation
// and writes.
void CClientMasterUpdt::OnModify()
{
    const auto selected = m_pList->selectedItems();
    if (selected.isEmpty())
        return;
    m_bModifyInProgress = true;
    QTreeWidgetItem* row = selected.first();
    // Loading locks the account, the record's key, and every action that could change the list or
    // the market until the modification ends.
    if (m_bLoadOnModify) {
        m_bLoadOnModify = false;
        SetText(IDC_ACCOUNT, row->text(0));
        SetText(IDC_PARTICIPANT, row->text(1));
        SetText(IDC_NAME, row->text(2));
        SetText(IDC_PAN, row->text(3));
        Enable(IDC_ACCOUNT, false);
        for (int id : {IDC_SEARCH, IDC_UPLOAD, IDC_ADD, IDC_DELETE, IDC_SAVE, IDC_BROWSE, IDC_SELECT_ALL, IDC_MARKET})
            Enable(id, false);
        Item(IDC_PARTICIPANT)->setFocus();
        ShowStatus(QStringLiteral(" Modify Client Details"));
        return;
    }
    const Record r{Text(IDC_ACCOUNT).toStdString(), Text(IDC_NAME).toStdString(), Text(IDC_PARTICIPANT).toStdString(),
                   Text(IDC_PAN).toStdString()};
    const QString pan = QString::fromStdString(r.pan);
    // On the debarred list an empty name passes here; it is refused after the confirmation below.
    if (!CClientChecks::IsValidName(QString::fromStdString(r.name)) && !(m_bDebarred && r.name.empty())) {
        ShowStatus(QStringLiteral("Invalid Client Name"));
        return;
    }
    if (m_bDebarred) {
        // The debarred list checks only that the PAN is letters and digits.
        if (!CClientChecks::IsAlnum(pan)) {
            ShowStatus(QStringLiteral("Invalid PAN"));
            Item(IDC_PAN)->setFocus();
            return;
        }
    } else {
        if (r.name.empty() || r.pan.empty()) {
            ShowStatus(QStringLiteral("Enter Complete Details"));
            return;
        }
        if (!CClientChecks::IsValidPAN(pan, true)) {
            ShowStatus(QStringLiteral("Invalid PAN Number"));
            return;
        }
    }
    // No abandons the modification entirely.
    if (kz::MessageBox(QStringLiteral("Do you want to Modify the selected Client ?"), QStringLiteral("KOVAZORA"),
                       MB_YESNO | MB_ICONQUESTION)
        == IDNO) {
        DropModification();
        Item(IDC_ACCOUNT)->setFocus();
        return;
    }
    // The participant is checked only after the user confirms, so a bad participant keeps the
    // modification open with the edits intact.
    if (!ParticipantKnown(r.participant)) {
        ShowStatus(QStringLiteral(" Participant is Invalid."));
        return;
    }
    if (m_bDebarred && r.name.empty()) {
        ShowStatus(QStringLiteral(" Enter The Name   "));
        Item(IDC_NAME)->setFocus();
        return;
    }
    // The row's index is taken before the write, because FillList deletes every item and row would
    // then dangle.
    const int index = m_pList->indexOfTopLevelItem(row);
    const int result = Modify(MakeRecord(r));
    // -5 means nothing changed; the modification stays open, with the account still locked and the
    // next press validating again.
    if (result == -5) {
        ShowStatus(QStringLiteral(" Data Has Not Changed "));
        Enable(IDC_ADD, false);
        for (int id : {IDC_MODIFY, IDC_DELETE, IDC_SELECT_ALL, IDC_BROWSE, IDC_SAVE, IDC_MARKET, IDC_UPLOAD, IDC_SEARCH})
            Enable(id, true);
        return;
    }
    // Any other failure returns quietly and keeps the edits for another try.
    if (result != 0)
        return;
    DropModification();
    // The refill repeats the remembered search, and the row at the old index, not necessarily the
    // same client, is made current.
    FillList(false);
    if (index >= 0 && index < m_pList->topLevelItemCount())
        m_pList->setCurrentItem(m_pList->topLevelItem(index));
    ShowStatus(QStringLiteral(" Client Modified Successfully "));
    Enable(IDC_ADD, false);
    Enable(IDC_MODIFY, true);
    Enable(IDC_DELETE, true);
}

void CClientMasterUpdt::OnDelete()
{
    // Deletes every selected row after one confirmation, counting the rows the database refused.
    const auto selected = m_pList->selectedItems();
    if (selected.isEmpty())
        return;
    if (kz::MessageBox(QStringLiteral("Do you want to permanently delete the selected client/s ?"),
                       QStringLiteral("KOVAZORA"), MB_YESNO | MB_ICONQUESTION)
        == IDNO) {
        m_pList->setFocus();
        return;
    }
    int failed = 0;
    for (int i = 0; i < m_pList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_pList->topLevelItem(i);
        if (!item->isSelected())
            continue;
        const QString account = item->text(0);
        // Outside the debarred list, SetAccountDefault is called with 0 for the account in each
        // logged-on market before the record is removed.
        if (!m_bDebarred)
            for (int m = 0; m < 2; ++m)
                if (gApp.m_MarketSession[m].m_bLoggedOn)
                    gApp.SetAccountDefault(0, account, m);
        // Only the account, member id and user id are filled; the rest of the record is blank.
        const int r = Remove(MakeRecord(Record{account.toStdString(), {}, {}, {}}));
        if (r == 0) {
            for (int id : {IDC_ACCOUNT, IDC_PARTICIPANT, IDC_NAME})
                SetText(id, QString());
        } else {
            ++failed;
        }
    }
    // Refreshed once after all removals, not per row.
    if (m_bDebarred)
        UpdateDebarredFlag();
    FillList(false);
    // The outcome as the database reported it.
    ShowStatus(failed == 0 ? QStringLiteral(" Delete Successful ")
                           : QStringLiteral(" Delete failed for %1 client(s) ").arg(failed));
    Enable(IDC_DELETE, false);
    Enable(IDC_ADD, true);
}

void CClientMasterUpdt::OnSelectAll()
{
    // Focus moves to the list even when it is empty.
    m_pList->setFocus();
    if (m_pList->topLevelItemCount() == 0) {
        ShowStatus(QStringLiteral("No records to select "));
        return;
    }
    m_pList->selectAll();
    Enable(IDC_DELETE, true);
}

// --- Files ---------------------------------------------------------------------------------------

void CClientMasterUpdt::OnUpload()
{
    // Checks the file name, existence and extension, then reads each line, checks it, inserts it
    // when clean, and writes one result line per input line.
    ShowStatus(QString());
    const QString path = Text(IDC_FILE);
    if (path.isEmpty()) {
        ShowStatus(QStringLiteral(" Enter the file name."));
        Item(IDC_FILE)->setFocus();
        return;
    }
    QFile input(path);
    // Existence is checked before opening, so a missing file and an unreadable one get different
    // messages.
    if (!QFileInfo::exists(path)) {
        ShowStatus(QStringLiteral(" Could not open the given file name."));
        Item(IDC_FILE)->setFocus();
        return;
    }
    const QString lower = path.toLower();
    // The extension test ignores case, so ".TXT" and ".Csv" both pass.
    if (!lower.endsWith(QLatin1String(".txt")) && !lower.endsWith(QLatin1String(".csv"))) {
        ShowStatus(CLimitsUpload::StatusText(CLimitsUpload::kWrongExtension));
        Item(IDC_FILE)->setFocus();
        return;
    }
    ShowStatus(QStringLiteral("Uploading Client Info ...."));
    const QString outName = CClientChecks::ResultFileName(path);
    if (!input.open(QIODevice::ReadOnly)) {
        ShowStatus(QStringLiteral("File ") + path + QStringLiteral(" can not open"));
        return;
    }
    // QSaveFile replaces the result file only on commit; a run that ends early leaves any earlier
    // result file untouched.
    QSaveFile out(outName);
    if (!out.open(QIODevice::WriteOnly)) {
        const QString text = QStringLiteral("Can not open the out file ") + outName;
        kz::MessageBox(text, QStringLiteral("KOVAZORA"), MB_OK);
        ShowStatus(text);
        return;
    }
    int read = 0, added = 0;
    while (!input.atEnd()) {
        QByteArray bytes = input.readLine();
        // Both LF and CR LF endings are removed, and so are any run of trailing CRs.
        while (!bytes.isEmpty() && (bytes.endsWith('\n') || bytes.endsWith('\r')))
            bytes.chop(1);
        const std::string line = bytes.toStdString();
        ++read;
        std::vector<std::string> fields;
        int commas = 0;
        const bool separatorsOk = CClientChecks::SplitUploadLine(line, fields, &commas);
        int code = CClientChecks::CheckUploadLine(separatorsOk, fields, m_bDebarred, MemberId());
        // Account existence and participant are checked against the database only after the text
        // rules pass; a taken account gives 811 and an unknown participant 542.
        if (code == 0 && AccountExists(fields[0]) == -5)
            code = CClientChecks::kAccountExists;
        if (code == 0 && !ParticipantKnown(fields[2]))
            code = CClientChecks::kBadParticipant;
        std::string result;
        if (code != 0) {
            // A rejected line gets its code appended; an accepted line is echoed unchanged.
            result = CClientChecks::RejectedLine(line, commas, code);
        } else {
            const int r = Insert(MakeRecord(Record{fields[0], fields[1], fields[2], fields[3]}));
            if (r == 0) {
                ++added;
                result = line;
                ShowStatus(QStringLiteral(" Add Successful "));
            } else {
                // A failed insert is reported in the result file like a rejected line.
                result = CClientChecks::RejectedLine(line, commas, r);
            }
        }
        // Every result line ends in CR LF, whatever the input used.
        result += "\r\n";
        out.write(result.data(), static_cast<qint64>(result.size()));
    }
    input.close();
    const bool written = out.commit();
    // An empty input still commits an empty result file before this message.
    if (read == 0) {
        ShowStatus(QStringLiteral("Blank file cannot be uploaded"));
        return;
    }
    // Every line that was not added counts as an error: 5 lines read with 3 added reports 2.
    if (!written)
        ShowStatus(QStringLiteral("Can not open the out file ") + outName);
    else if (added < read)
        ShowStatus(QStringLiteral("Error in %1 records.Check error code in <%2>").arg(read - added).arg(outName));
    else
        ShowStatus(QStringLiteral("File ") + path + QStringLiteral(" Uploaded Successfully"));
}

bool CClientMasterUpdt::SaveTo(const QString& path)
{
    int result = 0;
    // Empty search keys select the whole list the database returns for the member.
    const auto records = SearchRecords({}, {}, {}, {}, &result);
    // Only -2 with no records is a failure; an empty list from a working database still writes an
    // empty file.
    if (result == -2 && records.empty()) {
        ShowStatus(QStringLiteral("File not saved "));
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        ShowStatus(QStringLiteral("File not saved "));
        return false;
    }
    for (const ldb_client_info& r : records) {
        const std::string line = CClientChecks::SaveLine(r);
        file.write(line.data(), static_cast<qint64>(line.size()));
    }
    if (!file.commit()) {
        ShowStatus(QStringLiteral("File not saved "));
        return false;
    }
    // The folder of a successful save becomes the next starting folder.
    m_strSaveFolder = QFileInfo(path).path();
    ShowStatus(QStringLiteral(" Client details saved in file successfully "));
    return true;
}

// "CL<member id>.dat" in the market's kind 5 folder, or empty when UtilFolders gives no folder.
QString CClientMasterUpdt::BackupFilePath() const
{
    UtilFolders folders;
    folders.SetSettingsFields(&gApp);
    QString folder;
    folders.GetPath(folder, m_nMarket, 5);
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("CL%1.dat").arg(QString::fromStdString(MemberId())));
}

void CClientMasterUpdt::WriteBackup()
{
    const QString path = BackupFilePath();
    if (path.isEmpty())
        return;
    // The backup is kept read-only between writes, so write permission is restored before it is
    // replaced.
    if (QFile::exists(path))
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
    int result = 0;
    const auto records = SearchRecords({}, {}, {}, {}, &result);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        kz::MessageBox(QStringLiteral("Can't Create Client Detail Backup File"), QStringLiteral("Error "),
                       MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Writes the member's whole list as fixed 43-byte records, one after another.
    for (const ldb_client_info& r : records) {
        const std::string rec = CClientChecks::BackupRecord(r);
        file.write(rec.data(), static_cast<qint64>(rec.size()));
    }
    file.commit();
    // Every write permission is removed again once the file is written.
    QFile::setPermissions(path, QFile::permissions(path) & ~(QFileDevice::WriteOwner | QFileDevice::WriteUser |
                                                               QFileDevice::WriteGroup | QFileDevice::WriteOther));
}

void CClientMasterUpdt::OnExit()
{
    // Runs at most once, however the dialog is closed.
    if (m_bEnded)
        return;
    m_bEnded = true;
    if (!m_bDebarred) {
        CAppRegistry registry(gApp);
        // Stored per market in the "save|upload" form that ReadFolders splits.
        registry.WriteSettingValue(QString::fromLatin1(kz::reg::kClientMasterPath), m_strSaveFolder + '|' + m_strUploadFolder,
                                   static_cast<short>(m_nMarket));
    }
    m_nPresetMarket = -1;
    m_strPresetAccount.clear();
    // The dialog closes before the backup is written; the debarred list writes no backup.
    done(1);
    if (!m_bDebarred)
        WriteBackup();
}

// While a modification holds the account edit disabled, Escape or close abandons the modification
// instead of closing the dialog.
void CClientMasterUpdt::reject()
{
    if (!IsEnabled(IDC_ACCOUNT)) {
        DropModification();
        Item(IDC_SEARCH)->setFocus();
        return;
    }
    OnExit();
}
