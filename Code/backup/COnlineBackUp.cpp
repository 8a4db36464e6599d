/*
 * A non-modal dialog that gathers a backup's user, client, security, time window, number ranges,
 * per-kind choices and folder into m_Criteria and m_CategoryZORA, then hands them to a fresh
 * writer from MakeWriter. One instance at a time lives in g_pDialog: the command handler that
 * InstallOnlineBackup registers creates or raises it, and OnExit deletes it. A run, whether from
 * OnOK or from each OnTimer tick, goes CheckInputZORA, then ValidateRangesZORA, the writer's
 * RunBackup and ShowResult, with m_bInRun guarding re-entry. Only market index 1 is served; any
 * other leaves m_nMarket at -1 and every run returns at once. While logged off, the dialog opens
 * the common and user databases for its own thread and ReleaseResources closes them.
 */
#include "backup/COnlineBackUp.h"

#include "backup/CZORAOnlineBackup.h"
#include "controls/CPathEdit.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/ldb_records_clients.h"
#include "core/CommandIds.h"
#include "core/UtilTime.h"
#include "platform/KzMessageBox.h"
#include "session/CAppSession.h"
#include "settings/KzPaths.h"
#include "shell/CAppCommands.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimeEdit>
#include <QTimer>

#include <cstdlib>

namespace {

// The folder field (a path field: shown from its beginning, a longer path elided, the whole path
// in its tool tip) is as wide as the path up to a point.
void ShowFolder(QLineEdit* field, const QString& path)
{
    field->setText(path);
    // Setting the cursor to 0 after setText keeps the start of a long path visible rather than its
    // end.
    field->setCursorPosition(0);
    // The width is the text's pixel advance plus 16, capped at 48 average characters: a 200-pixel
    // path with 7-pixel characters gives min(216, 336) = 216.
    const int wanted = field->fontMetrics().horizontalAdvance(path) + 16;
    field->setMinimumWidth(std::min(wanted, field->fontMetrics().averageCharWidth() * 48));
}
// Points at the open dialog, or is null; the destructor clears it only when it still points at
// that dialog.
COnlineBackUp* g_pDialog = nullptr;

// The index doubles as the writer's kind, because backup::kTrades is 0 and backup::kOrders is 1,
// matching the category list's rows.
const QString kCategoryName[2] = {QStringLiteral("Trade"), QStringLiteral("Order")};

QString DefaultName(int category)
{
    // Any category other than 0 takes the orders name.
    return CZORAOnlineBackup::DefaultFileName(category == 0 ? backup::kTrades : backup::kOrders);
}

// Host seconds of a DDMMMYYYY date and a HH:MM:SS time.
i64 HostSeconds(const QString& date, const QString& time)
{
    // d and t are scratch buffers for the parser; an empty time passes a null pointer rather than
    // an empty string.
    uint16_t d[3] = {};
    uint16_t t[3] = {};
    const QByteArray dt = date.toLatin1();
    const QByteArray tt = time.toLatin1();
    return UtilTime::ParseHostDateTime(d, dt.constData(), t, time.isEmpty() ? nullptr : tt.constData());
}

QString HostDateText(i64 host)
{
    char date[32] = {};
    char time[32] = {};
    // Only the date half of the formatted output is returned.
    UtilTime::FormatHostDateTime(u32(host), date, time);
    return QString::fromLatin1(date);
}

QString HostTimeText(i64 host)
{
    char date[32] = {};
    char time[32] = {};
    // Only the time half is returned; callers take its first five characters as HH:MM.
    UtilTime::FormatHostDateTimeShort(u32(host), date, time, 1);
    return QString::fromLatin1(time);
}

// The text normalised (DDMMMYYYY, HH:MM:SS), or empty when it is not a date or a time.
QString NormalDate(const QString& text)
{
    char out[32] = {};
    return UtilTime::NormaliseDateText(text.toLatin1().constData(), out, 0) ? QString::fromLatin1(out) : QString();
}

QString NormalTime(const QString& text)
{
    char out[32] = {};
    return UtilTime::NormaliseTimeText(text.toLatin1().constData(), out) ? QString::fromLatin1(out) : QString();
}
// A line edit of the form taking at most `limit` characters.
QLineEdit* LimitedEdit(QWidget* parent, int limit)
{
    auto* e = new QLineEdit(parent);
    // Both typed text and text set by code are cut to the maximum length.
    e->setMaxLength(limit);
    return e;
}

} // namespace

// Controls must exist before they are laid out and connected, so the order of these calls matters;
// the template's data exchange runs last.
COnlineBackUp::COnlineBackUp(QWidget* parent) : CDialogTemplate(199, parent)
{
    setWindowTitle(QStringLiteral("OnLineBackUp"));
    setModal(false);
    CreateControls();
    LayOutControls(new QGridLayout(this));
    Connect();
    CDialogTemplate::DoDataExchange();
    // Named after the exchange: the template's own market-type handler would list the capital
    // market's instruments too, and this dialog backs up the lending market only.
    m_pMarketType->setObjectName(QStringLiteral("1034"));

    // The three fixed choices come first, and FillClientAccounts appends the stored accounts after
    // them.
    m_pClient->addItems({QStringLiteral("All"), QStringLiteral("All Clients"), QStringLiteral("Pro")});
    // SetUpMarket sets m_nMarket, which the database decision just below reads.
    SetUpMarket();
    // Logged off, the securities and instruments of the lines come from the common database,
    // which this thread then opens itself.
    // A database this thread had open already stays open after the dialog.
    const bool wasOpen = gApp.m_bCommonDBOpen != 0;
    if (LoggedOff() && m_nMarket == 1 && !wasOpen) {
        // Connection profile 0 passes 0; any other profile passes 1.
        if (!gApp.OpenCommonDB(gApp.m_ConnectionProfile == 0 ? 0 : 1)) {
            kz::MessageBox(QStringLiteral("Error while opening  Common database"));
            // With no market, OnOK and OnTimer return early and OK stays disabled, so a failed
            // open can never start a run.
            m_nMarket = -1;
            m_pOK->setEnabled(false);
        } else {
            m_bCommonOpened = 1;
        }
    }
    if (m_nMarket == 1)
        FillClientAccounts();
}

// The dialog's controls, in the order the cursor goes through them.
void COnlineBackUp::CreateControls()
{
    // Every field made by this helper is parented to the dialog.
    const auto edit = [this](int limit) { return LimitedEdit(this, limit); };
    // Both patterns use *, so an empty field is still accepted by its validator.
    const QRegularExpression alnum(QStringLiteral("[A-Za-z0-9]*"));
    const QRegularExpression digits(QStringLiteral("[0-9]*"));
    m_pMemberId = edit(5);
    m_pMemberId->setValidator(new QRegularExpressionValidator(alnum, m_pMemberId));
    m_pUserId = edit(5);
    // Digits only, which matters because CheckUserAndClient turns this text into a number with
    // toLongLong.
    m_pUserId->setValidator(new QRegularExpressionValidator(digits, m_pUserId));
    m_pBranchId = edit(5);
    m_pClient = new QComboBox(this);
    m_pClient->setEditable(true);
    // The lending market is the one market with a backup: listed while it is logged on, or
    // while no market is (the typed user's data); with only the capital market the list is
    // empty and the dialog runs nothing.
    m_pLoginMarket = new QComboBox(this);
    if (LoggedOff() || gApp.m_MarketSession[1].m_bLoggedOn) {
        QString name;
        m_pLoginMarket->addItem(CAppSession::GetMarketName(name, 1));
        m_pLoginMarket->setCurrentIndex(0);
    }
    m_pMarketType = new QComboBox(this);
    m_pInstrument = new QComboBox(this);
    m_pInstrument->setObjectName(QStringLiteral("1047"));
    // The symbol and expiry edits are member objects, not heap objects; setParent places them in
    // the dialog's layout.
    m_pSymbol = &m_SymbolEdit;
    m_SymbolEdit.setParent(this);
    m_SymbolEdit.EnableAutoComplete(1);
    m_pSeries = edit(2);
    m_pSeries->setObjectName(QStringLiteral("1041"));
    m_pExpiry = &m_ExpiryEdit;
    m_ExpiryEdit.setParent(this);
    // The strike and option-type controls stay hidden but are still cleared and reset by the
    // security handlers.
    m_pStrike = edit(10);
    m_pStrike->setObjectName(QStringLiteral("1043"));
    m_pStrike->hide();
    m_pOptionType = new QComboBox(this);
    m_pOptionType->setObjectName(QStringLiteral("1044"));
    m_pOptionType->hide();
    m_pStartDate = edit(11);
    m_pEndDate = edit(11);
    m_pStartTime = edit(5);
    m_pEndTime = edit(5);
    m_pPeriodic = new QCheckBox(this);
    m_pInterval = new QTimeEdit(this);
    m_pInterval->setDisplayFormat(QStringLiteral("HH:mm"));
    // One minute is the default interval; the field stays disabled until the periodic box is
    // ticked.
    m_pInterval->setTime(QTime(0, 1));
    m_pInterval->setEnabled(false);
    m_pBookType = new QComboBox(this);
    m_pBookType->addItems({QStringLiteral("ALL"), QStringLiteral("Regular Lot"), QStringLiteral("Stop Loss")});
    m_pFormat = edit(5);
    m_pFormat->setText(QStringLiteral("ASCII"));
    // The format is fixed and only shown.
    m_pFormat->setEnabled(false);
    m_pFolder = new CPathEdit(this);
    // The typed folder may hold up to 260 characters.
    m_pFolder->setMaxLength(260);
    m_pBrowse = new QPushButton(QStringLiteral(" ..."), this);
    CreateCategoryControls();
}

// The categories with their sides, numbers and file name, the buttons and the status line.
void COnlineBackUp::CreateCategoryControls()
{
    const auto edit = [this](int limit) { return LimitedEdit(this, limit); };
    const QRegularExpression digits(QStringLiteral("[0-9]*"));
    m_pCategories = new QListWidget(this);
    // Row 0 is trades and row 1 is orders, the same order as the writer's kinds.
    m_pCategories->addItems({kCategoryName[0], kCategoryName[1]});
    m_pCategoryCheck = new QCheckBox(this);
    m_pBorrow = new QCheckBox(QStringLiteral("Borrow"), this);
    m_pLend = new QCheckBox(QStringLiteral("Lend"), this);
    m_pStartNo = edit(16);
    // The number fields take up to 16 digits; they are later read with atof, so a blank field
    // reads as 0, which means no bound.
    m_pStartNo->setValidator(new QRegularExpressionValidator(digits, m_pStartNo));
    m_pEndNo = edit(16);
    m_pEndNo->setValidator(new QRegularExpressionValidator(digits, m_pEndNo));
    // Typed names are letters and digits, at most 12; the default names are set, not typed.
    m_pFileName = edit(32);
    m_pFileName->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9]{0,12}")), m_pFileName));
    m_pAllBorrow = new QCheckBox(QStringLiteral("All Borrow"), this);
    m_pAllLend = new QCheckBox(QStringLiteral("All Lend"), this);
    m_pOK = new QPushButton(QStringLiteral("OK"), this);
    m_pStartStop = new QPushButton(QStringLiteral("Start"), this);
    // Start stays disabled until the periodic box enables it.
    m_pStartStop->setEnabled(false);
    m_pExit = new QPushButton(QStringLiteral("E&xit"), this);
    m_pStatus = new QLabel(this);
    m_pStatus->setAlignment(Qt::AlignCenter);
    m_pStatus->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The timer gets its interval only when OnStartStop starts it.
    m_pTimer = new QTimer(this);
}

void COnlineBackUp::LayOutControls(QGridLayout* grid)
{
    const auto label = [this](const QString& text) { return new QLabel(text, this); };
    // A label's "&" marks the mnemonic of the field it names: Alt with the letter goes there.
    const auto named = [this](const QString& text, QWidget* field) {
        auto* l = new QLabel(text, this);
        l->setBuddy(field);
        return l;
    };
    // Each ++row inside a call starts a new grid row, so the statement order sets the on-screen
    // order.
    int row = 0;
    grid->addWidget(label(QStringLiteral("Login Market")), row, 0);
    grid->addWidget(m_pLoginMarket, row, 1);
    grid->addWidget(named(QStringLiteral(" &Member ID:"), m_pMemberId), ++row, 0);
    grid->addWidget(m_pMemberId, row, 1);
    grid->addWidget(named(QStringLiteral(" &User ID:"), m_pUserId), row, 2);
    grid->addWidget(m_pUserId, row, 3);
    grid->addWidget(named(QStringLiteral(" &Branch ID:"), m_pBranchId), row, 4);
    grid->addWidget(m_pBranchId, row, 5);
    grid->addWidget(named(QStringLiteral(" &Cli A/C No: "), m_pClient), ++row, 0);
    grid->addWidget(m_pClient, row, 1);
    // The security selection sits in its own group.
    m_pSecurityGroup = new QGroupBox(QStringLiteral("Security / Contract Descriptor"), this);
    auto* security = new QGridLayout(m_pSecurityGroup);
    security->addWidget(label(QStringLiteral("Market Type")), 0, 0);
    security->addWidget(m_pMarketType, 0, 1);
    security->addWidget(label(QStringLiteral("Instrument")), 0, 2);
    security->addWidget(m_pInstrument, 0, 3);
    security->addWidget(label(QStringLiteral("Symbol")), 0, 4);
    security->addWidget(m_pSymbol, 0, 5);
    security->addWidget(label(QStringLiteral("Series")), 1, 0);
    security->addWidget(m_pSeries, 1, 1);
    security->addWidget(label(QStringLiteral("Settlement Date")), 1, 2);
    security->addWidget(m_pExpiry, 1, 3);
    // The security group spans all six columns of its row.
    grid->addWidget(m_pSecurityGroup, ++row, 0, 1, 6);
    grid->addWidget(named(QStringLiteral(" &Start Date"), m_pStartDate), ++row, 0);
    grid->addWidget(m_pStartDate, row, 1);
    grid->addWidget(named(QStringLiteral(" &End Date"), m_pEndDate), row, 2);
    grid->addWidget(m_pEndDate, row, 3);
    grid->addWidget(m_pPeriodic, row, 4);
    grid->addWidget(m_pInterval, row, 5);
    grid->addWidget(named(QStringLiteral(" &Start Time"), m_pStartTime), ++row, 0);
    grid->addWidget(m_pStartTime, row, 1);
    grid->addWidget(named(QStringLiteral(" &End Time"), m_pEndTime), row, 2);
    grid->addWidget(m_pEndTime, row, 3);
    grid->addWidget(label(QStringLiteral("Book Type")), ++row, 0);
    grid->addWidget(m_pBookType, row, 1);
    grid->addWidget(label(QStringLiteral(" Format")), row, 2);
    grid->addWidget(m_pFormat, row, 3);
    grid->addWidget(m_pFolder, row, 4);
    grid->addWidget(m_pBrowse, row, 5);
    grid->addWidget(label(QStringLiteral(" Category")), ++row, 0);
    grid->addWidget(m_pCategories, row, 1);
    // The group of the shown category carries the category's name (set with the controls).
    m_pCategoryGroup = new QGroupBox(this);
    auto* category = new QGridLayout(m_pCategoryGroup);
    category->addWidget(m_pCategoryCheck, 0, 0);
    category->addWidget(m_pBorrow, 0, 1);
    category->addWidget(m_pLend, 0, 2);
    category->addWidget(label(QStringLiteral("Start No")), 1, 0);
    category->addWidget(m_pStartNo, 1, 1);
    category->addWidget(label(QStringLiteral("End No")), 1, 2);
    category->addWidget(m_pEndNo, 1, 3);
    category->addWidget(label(QStringLiteral("FileName")), 2, 0);
    category->addWidget(m_pFileName, 2, 1);
    // The category group sits beside the list and spans the remaining four columns.
    grid->addWidget(m_pCategoryGroup, row, 2, 1, 4);
    grid->addWidget(m_pAllBorrow, ++row, 0);
    grid->addWidget(m_pAllLend, row, 1);
    grid->addWidget(m_pOK, row, 3);
    grid->addWidget(m_pStartStop, row, 4);
    grid->addWidget(m_pExit, row, 5);
    grid->addWidget(m_pStatus, ++row, 0, 1, 6);
}

void COnlineBackUp::Connect()
{
    for (QLineEdit* e : {m_pStartTime, m_pEndTime})
        connect(e, &QLineEdit::textEdited, e, [e](const QString& typed) {
            QString text = typed;
            int caret = e->cursorPosition();
            TypeTime(text, caret);
            if (text != typed) {
                e->setText(text);
                e->setCursorPosition(caret);
            }
        });
    // The filter works on the editable combo's line edit and rewrites the text only when
    // TypeClient removed characters.
    connect(m_pClient->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& typed) {
        QLineEdit* e = m_pClient->lineEdit();
        QString text = typed;
        int caret = e->cursorPosition();
        if (TypeClient(text, caret) > 0) {
            e->setText(text);
            e->setCursorPosition(caret);
        }
    });
    // activated fires only on a user choice, not when code changes the selection.
    connect(m_pLoginMarket, &QComboBox::activated, this, [this] { OnLoginMarketChange(); });
    connect(m_pOK, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_pStartStop, &QPushButton::clicked, this, [this] { OnStartStop(); });
    connect(m_pExit, &QPushButton::clicked, this, [this] { OnExit(); });
    connect(m_pPeriodic, &QCheckBox::toggled, this, [this](bool on) { OnPeriodicCheck(on); });
    connect(m_pTimer, &QTimer::timeout, this, [this] { OnTimer(); });
    // currentRowChanged also fires on setCurrentRow from code, which is why SetUpMarket blocks it.
    connect(m_pCategories, &QListWidget::currentRowChanged, this, [this](int row) { OnCategoryChange(row); });
    connect(m_pCategoryCheck, &QCheckBox::clicked, this, [this](bool on) { OnCategoryCheck(on); });
    // The side boxes write straight into the category whose row is current.
    connect(m_pBorrow, &QCheckBox::clicked, this, [this](bool on) { m_CategoryZORA[GetCategoryIndex()].bBuy = on; });
    connect(m_pLend, &QCheckBox::clicked, this, [this](bool on) { m_CategoryZORA[GetCategoryIndex()].bSell = on; });
    connect(m_pAllBorrow, &QCheckBox::clicked, this, [this](bool on) { OnAllBorrow(on); });
    connect(m_pAllLend, &QCheckBox::clicked, this, [this](bool on) { OnAllLend(on); });
    connect(m_pBrowse, &QPushButton::clicked, this, [this] {
        // A cancelled dialog returns an empty path, which leaves the folder unchanged.
        const QString path = QFileDialog::getExistingDirectory(this, QStringLiteral("Select a Starting Directory"));
        if (!path.isEmpty()) {
            ShowFolder(m_pFolder, path);
            m_strFolder = path;
        }
    });

    connect(m_pInstrument, &QComboBox::activated, this, [this] { OnInstrumentChange(); });
    connect(m_pOptionType, &QComboBox::activated, this, [this] { OnSelectionFieldChange(); });
    connect(m_pBookType, &QComboBox::activated, this, [this] { OnSelectionFieldChange(); });
    // The book types do not depend on the market type.
    connect(m_pMarketType, &QComboBox::activated, this, [this] {
        m_pBookType->clear();
        m_pBookType->addItems({QStringLiteral("ALL"), QStringLiteral("Regular Lot"), QStringLiteral("Stop Loss")});
        m_pBookType->setCurrentIndex(0);
    });
}

void COnlineBackUp::FillClientAccounts()
{
    // Only the application's own pointer is read here; without it the list keeps just the fixed
    // choices.
    CKovaPlusDB* db = gApp.m_pDB;
    if (!db)
        return;
    // The reader answers -2 with a list and 7 without one; a list that cannot be read leaves the
    // three fixed choices. Whatever came back is listed in the order read and freed here.
    std::vector<const ldb_client_info*> clients;
    db->ReadAllCliAcc(clients);
    for (const ldb_client_info* c : clients) {
        // Null entries are skipped, and deleting them is a no-op.
        if (c) {
            const QString account =
                QString::fromLatin1(c->account_number, int(strnlen(c->account_number, sizeof c->account_number))).trimmed();
            if (!account.isEmpty())
                m_pClient->addItem(account);
        }
        delete c;
    }
    // On an editable combo this sets the edit text to "All".
    m_pClient->setCurrentText(QStringLiteral("All"));
}

QStringList COnlineBackUp::ClientChoices() const
{
    QStringList out;
    // Items are returned in list order, the fixed choices first.
    for (int i = 0; i < m_pClient->count(); ++i)
        out << m_pClient->itemText(i);
    return out;
}

void COnlineBackUp::OnInstrumentChange()
{
    ResetSecurityFields();
    for (QLineEdit* e : {m_pSymbol, m_pSeries, m_pExpiry, m_pStrike})
        e->clear();
    // The four text fields are emptied after the reset, and the status line is cleared.
    ShowStatus(QString());
}

void COnlineBackUp::OnSelectionFieldChange()
{
    if (m_pInstrument->currentText() == QLatin1String("ALL")) {
        ResetSecurityFields();
        // With no option types listed, index -1 leaves the combo empty.
        m_pOptionType->setCurrentIndex(m_pOptionType->count() ? 0 : -1);
    } else {
        QLineEdit* const fields[] = {m_pSymbol, m_pSeries, m_pExpiry, m_pStrike};
        // The typed security texts are saved and written back, so a reset caused by the book or
        // option type does not lose them.
        QString kept[4];
        for (int i = 0; i < 4; ++i)
            kept[i] = fields[i]->text();
        ResetSecurityFields();
        for (int i = 0; i < 4; ++i)
            fields[i]->setText(kept[i]);
    }
    ShowStatus(QString());
}

COnlineBackUp::~COnlineBackUp()
{
    if (g_pDialog == this)
        g_pDialog = nullptr;
}

std::unique_ptr<CMktOnlineBackup> COnlineBackUp::MakeWriter() const
{
    // A factory set by tests replaces the default writer.
    return m_WriterFactory ? m_WriterFactory() : std::make_unique<CZORAOnlineBackup>();
}

COnlineBackUp* COnlineBackUp::Instance()
{
    return g_pDialog;
}

void COnlineBackUp::OnOnlineBackup()
{
    // No dialog is shown while a logon has been requested.
    if (gApp.m_bLogonRequested)
        return;
    if (!g_pDialog) {
        // Only the first call creates the dialog; later calls bring the same instance to the
        // front.
        g_pDialog = new COnlineBackUp;
        g_pDialog->setAttribute(Qt::WA_DeleteOnClose);
    }
    g_pDialog->showNormal();
    g_pDialog->raise();
    g_pDialog->activateWindow();
}

bool COnlineBackUp::LoggedOff()
{
    return gApp.GetLoggedOnMarketCount() == 0;
}

i64 COnlineBackUp::HostNow()
{
    // The displayed market clock, converted to host seconds, is the dialog's notion of now.
    return UtilTime::UnixToHost(UtilTime::DisplayedMarketNow());
}

void COnlineBackUp::ShowStatus(const QString& text)
{
    m_pStatus->setText(text);
}

QString COnlineBackUp::StatusText() const
{
    return m_pStatus->text();
}

int COnlineBackUp::TimerInterval() const
{
    return m_pTimer->interval();
}

int COnlineBackUp::GetBookTypeCode(const QString& text)
{
    // The index is the code: "stop loss" in any case gives 3 and an unknown text gives 0 (ALL);
    // the combo itself only lists ALL, Regular Lot and Stop Loss, which give 0, 1 and 3.
    static const char* const kNames[] = {"ALL",        "Regular Lot", "Special Terms", "Stop Loss",
                                         "Negotiated", "Odd Lot",     "Retail Debt",   "Auction"};
    for (int i = 0; i < 8; ++i)
        if (text.compare(QLatin1String(kNames[i]), Qt::CaseInsensitive) == 0)
            return i;
    return 0;
}

int COnlineBackUp::GetCategoryIndex() const
{
    const int row = m_pCategories->currentRow();
    // Any row other than 1, including -1 for no selection, is treated as trades.
    return row == 1 ? 1 : 0;
}

void COnlineBackUp::TypeTime(QString& text, int& caret)
{
    // Checks only the character just typed, the one before the caret: "2" then "4" gives "24" with
    // caret 2, and since the first digit is 2 the 4 (above 3) is removed, leaving "2" with caret
    // 1.
    const int p = caret;
    const int n = int(text.size());
    // A caret at 0 or beyond the text means there is no typed character to check.
    if (p <= 0 || p > n)
        return;
    const QChar c = text[p - 1];
    const auto refuse = [&] {
        text.remove(p - 1, 1);
        caret = p - 1;
    };
    // The hour digits are checked while the text is shorter than 3, and the minute digits when the
    // text is 4 or 5 long.
    if ((p < 3 && n < 3) || ((p == 4 || p == 5) && (n == 4 || n == 5))) {
        const bool digit = c.isDigit();
        if (!digit || (p == 1 && c > QLatin1Char('2')) ||
            (p == 2 && text[0] == QLatin1Char('2') && c > QLatin1Char('3')))
            refuse();
        return;
    }
    // A third digit below 6 moves to the minutes: "093" with caret 3 becomes "09:3" with caret 4;
    // a typed ':' or a 6 there is removed.
    if (p == 3 && n == 3 && c.isDigit() && c < QLatin1Char('6')) {
        text.insert(2, QLatin1Char(':'));
        caret = 4;
        return;
    }
    // Anything else, such as a sixth character or an edit in the middle, is removed.
    refuse();
}

int COnlineBackUp::TypeClient(QString& text, int& caret)
{
    int removed = 0;
    // Walks backwards so that each removal leaves the indices still to visit unchanged; "AB-1"
    // with caret 3 becomes "AB1" with caret 2 and returns 1, beeping once.
    for (int i = int(text.size()) - 1; i >= 0; --i) {
        const QChar c = text[i];
        const bool alnum = c.unicode() < 0x80 && c.isLetterOrNumber();
        if (alnum)
            continue;
        text.remove(i, 1);
        if (i < caret)
            --caret;
        ++removed;
        kz::Beep();
    }
    return removed;
}

void COnlineBackUp::OnLoginMarketChange()
{
    SetUpMarket();
}

void COnlineBackUp::SetUpMarket()
{
    // The market of the list's choice; with an empty list the dialog has no market and runs
    // nothing.
    m_nMarket = m_pLoginMarket->currentIndex() < 0 ? -1 : CAppSession::GetMarketIndex(m_pLoginMarket->currentText());
    if (m_nMarket != 1)
        m_nMarket = -1;
    m_pStartNo->clear();
    m_pEndNo->clear();
    m_pAllBorrow->setChecked(false);
    m_pAllLend->setChecked(false);
    // The category choices and numbers are cleared here; the file names are reset a few lines
    // down.
    for (BACKUP_CATEGORY& c : m_CategoryZORA) {
        c.bSelected = c.bBuy = c.bSell = 0;
        c.dStartNo = c.dEndNo = 0;
    }
    // Lending-market securities only, "NORMAL" the one market type.
    FillBookTypes(0, 2);
    FillInstrumentTypes(5, 1);
    FillOptionTypes(1, 0);
    m_pOptionType->setEnabled(false);
    m_CategoryZORA[0].strFileName = DefaultName(0);
    m_CategoryZORA[1].strFileName = DefaultName(1);
    m_Criteria.Reset();
    // The log drive of the lending market's connection profile.
    const CONNECTION_SETTINGS& profile = gApp.m_Config[1].m_ConnectionSettings;
    // The folder defaults to the root of slot 1's log drive, or to the home folder when that gives
    // nothing.
    m_strFolder = kz::Paths::driveRoot(
        QString::fromLatin1(profile.LogDrive, int(strnlen(profile.LogDrive, sizeof profile.LogDrive))));
    if (m_strFolder.isEmpty())
        m_strFolder = QDir::homePath();
    ShowFolder(m_pFolder, m_strFolder);
    SetDefaultDateTime();
    m_pClient->setCurrentText(QStringLiteral("All"));
    m_pOptionType->setCurrentIndex(0);
    FillUserFields();
    m_pSymbol->setMaxLength(10);
    // The security fields stay disabled, so the criteria take whatever text they hold, normally
    // empty.
    for (QWidget* w : std::initializer_list<QWidget*>{m_pSymbol, m_pSeries, m_pExpiry, m_pStrike, m_pOptionType})
        w->setEnabled(false);
    {
        // Blocking the signal keeps OnCategoryChange from saving the visible fields into the
        // just-cleared categories.
        const QSignalBlocker block(m_pCategories);
        m_pCategories->setCurrentRow(0);
    }
    // m_nCategory names the category whose fields are on screen; OnCategoryChange saves into it
    // before switching.
    m_nCategory = 0;
    m_pFileName->setText(m_CategoryZORA[0].strFileName);
    SetUpCategoryControls(0);
    ShowStatus(QString());
    m_pOK->setEnabled(m_nMarket == 1);
    // A periodic backup needs a logged-on market in addition to a market in the list.
    m_pPeriodic->setEnabled(m_nMarket == 1 && !LoggedOff());
}

void COnlineBackUp::FillUserFields()
{
    // Logged off, the member and user are typed, and the user decides whose database a run opens;
    // the branch field is hidden.
    if (LoggedOff() || m_nMarket != 1) {
        m_pBranchId->hide();
        m_pMemberId->setEnabled(true);
        m_pUserId->setEnabled(true);
        m_pMemberId->clear();
        m_pUserId->clear();
        m_pUserId->setFocus();
    } else {
        // Logged on, the ids come from session slot 1 and are locked.
        const CMarketSession& zora = gApp.m_MarketSession[1];
        m_pMemberId->setText(QString::fromLatin1(zora.m_szBrokerId, int(strnlen(zora.m_szBrokerId, sizeof zora.m_szBrokerId))));
        m_pUserId->setText(QString::number(zora.m_lUserId));
        m_pBranchId->setText(QString::number(zora.m_nBranchId));
        m_pMemberId->setEnabled(false);
        m_pUserId->setEnabled(false);
        m_pBranchId->setEnabled(false);
    }
    m_pBorrow->setChecked(false);
    m_pLend->setChecked(false);
    m_pCategoryCheck->setChecked(false);
}

void COnlineBackUp::SetDefaultDateTime()
{
    const i64 now = HostNow();
    m_pStartDate->setText(HostDateText(now));
    m_pEndDate->setText(HostDateText(now));
    m_pStartTime->setText(QStringLiteral("09:00"));
    // The end time defaults to the current HH:MM.
    m_pEndTime->setText(HostTimeText(now).left(5));
}

void COnlineBackUp::SetUpCategoryControls(int category)
{
    m_pCategoryCheck->setText(kCategoryName[category]);
    m_pCategoryGroup->setTitle(kCategoryName[category]);
    const bool all = m_pAllBorrow->isChecked() || m_pAllLend->isChecked();
    const bool selected = m_CategoryZORA[category].bSelected != 0;
    m_pCategoryCheck->setChecked(false);
    m_pBorrow->setChecked(false);
    m_pLend->setChecked(false);
    m_pBorrow->setEnabled(selected);
    m_pLend->setEnabled(selected);
    m_pStartNo->setEnabled(selected);
    m_pEndNo->setEnabled(selected);
    // The file name stays editable in All mode, because every kind is written then.
    m_pFileName->setEnabled(selected || all);
    // In All mode the window is locked and the side boxes mirror the All boxes instead of the
    // category.
    if (all) {
        for (QLineEdit* e : {m_pStartDate, m_pEndDate, m_pStartTime, m_pEndTime})
            e->setEnabled(false);
        m_pBorrow->setChecked(m_pAllBorrow->isChecked());
        m_pLend->setChecked(m_pAllLend->isChecked());
        m_pCategories->setEnabled(false);
    }
}

void COnlineBackUp::LoadCategoryControls(int category)
{
    if (!m_pAllBorrow->isChecked() && !m_pAllLend->isChecked()) {
        // Outside All mode the stored choices are shown; in All mode the mirror set by
        // SetUpCategoryControls stands.
        m_pCategoryCheck->setChecked(m_CategoryZORA[category].bSelected);
        m_pBorrow->setChecked(m_CategoryZORA[category].bBuy);
        m_pLend->setChecked(m_CategoryZORA[category].bSell);
    }
    m_pFileName->setText(m_CategoryZORA[category].strFileName);
    // The folder is shown again from m_strFolder, which OnCategoryChange reads from the field
    // first.
    ShowFolder(m_pFolder, m_strFolder);
}

void COnlineBackUp::OnCategoryChange(int row)
{
    const int old = m_nCategory;
    const int now = row == 1 ? 1 : 0;
    ShowStatus(QString());
    // The visible folder, name and numbers belong to the old category and are saved before the new
    // one is shown; an empty name falls back to the default.
    m_strFolder = m_pFolder->text();
    const QString name = m_pFileName->text();
    m_CategoryZORA[old].strFileName = name.isEmpty() ? DefaultName(old) : name;
    if (!m_pAllBorrow->isChecked() && !m_pAllLend->isChecked()) {
        // atof reads "1200" as 1200.0 and a blank field as 0; the show lambda writes 1200 back as
        // "1200" and 0 as a blank field.
        m_CategoryZORA[old].dStartNo = std::atof(m_pStartNo->text().toLatin1().constData());
        m_CategoryZORA[old].dEndNo = std::atof(m_pEndNo->text().toLatin1().constData());
        const auto show = [](double v) { return v == 0 ? QString() : QString::asprintf("%.0f", v); };
        m_pStartNo->setText(show(m_CategoryZORA[now].dStartNo));
        m_pEndNo->setText(show(m_CategoryZORA[now].dEndNo));
    }
    SetUpCategoryControls(now);
    LoadCategoryControls(now);
    // Updated last, because everything above saves into the old index.
    m_nCategory = now;
}

void COnlineBackUp::OnCategoryCheck(bool checked)
{
    // The number and name fields follow the tick even in All mode, but the selection is only
    // stored outside it.
    m_pStartNo->setEnabled(checked);
    m_pEndNo->setEnabled(checked);
    m_pFileName->setEnabled(checked);
    if (m_pAllBorrow->isChecked() || m_pAllLend->isChecked())
        return;
    BACKUP_CATEGORY& c = m_CategoryZORA[GetCategoryIndex()];
    c.bSelected = checked;
    m_pBorrow->setEnabled(checked);
    m_pLend->setEnabled(checked);
    if (!checked) {
        m_pBorrow->setChecked(false);
        m_pLend->setChecked(false);
    }
    // The sides are read back after the possible untick, so an unselected category never keeps a
    // side.
    c.bBuy = m_pBorrow->isChecked();
    c.bSell = m_pLend->isChecked();
}

void COnlineBackUp::OnAllBorrow(bool checked)
{
    m_pFileName->setEnabled(true);
    // The borrow side is set or cleared on both categories at once, so unticking clears every
    // stored borrow choice.
    for (BACKUP_CATEGORY& c : m_CategoryZORA)
        c.bBuy = checked;
    const auto lock = [this](bool locked) {
        for (QLineEdit* e : {m_pStartDate, m_pEndDate, m_pStartTime, m_pEndTime})
            e->setEnabled(!locked);
        m_pCategories->setEnabled(!locked);
    };
    // Ticking locks the window, the category list and the per-category fields; Lend stays ticked
    // only when All Lend is also on.
    if (checked) {
        ShowStatus(QStringLiteral("This will select all buy orders and trades overriding date, time and number specifications."));
        lock(true);
        for (QWidget* w : std::initializer_list<QWidget*>{m_pStartNo, m_pEndNo, m_pCategoryCheck, m_pBorrow, m_pLend})
            w->setEnabled(false);
        m_pBorrow->setChecked(true);
        m_pCategoryCheck->setChecked(false);
        if (!m_pAllLend->isChecked())
            m_pLend->setChecked(false);
        return;
    }
    // With All Lend still on, the locks stay and only Borrow is unticked.
    if (m_pAllLend->isChecked()) {
        ShowStatus(QStringLiteral("This will select all sell orders and trades overriding date, time and number specifications."));
        m_pBorrow->setChecked(false);
        return;
    }
    // With both All boxes off, the fields are unlocked and the shown category's selection and lend
    // side are restored.
    m_pCategoryCheck->setEnabled(true);
    ShowStatus(QString());
    lock(false);
    const BACKUP_CATEGORY& shown = m_CategoryZORA[GetCategoryIndex()];
    m_pBorrow->setChecked(false);
    if (shown.bSelected) {
        m_pCategoryCheck->setChecked(true);
        for (QWidget* w : std::initializer_list<QWidget*>{m_pBorrow, m_pLend, m_pStartNo, m_pEndNo})
            w->setEnabled(true);
        m_pLend->setChecked(shown.bSell);
    }
}

void COnlineBackUp::OnAllLend(bool checked)
{
    m_pFileName->setEnabled(true);
    // The mirror of OnAllBorrow for the lend side: both categories' bSell follow the box.
    for (BACKUP_CATEGORY& c : m_CategoryZORA)
        c.bSell = checked;
    const auto lock = [this](bool locked) {
        for (QLineEdit* e : {m_pStartDate, m_pEndDate, m_pStartTime, m_pEndTime})
            e->setEnabled(!locked);
        m_pCategories->setEnabled(!locked);
    };
    if (checked) {
        ShowStatus(QStringLiteral("This will select all sell orders and trades overriding date, time and number specifications."));
        lock(true);
        for (QWidget* w : std::initializer_list<QWidget*>{m_pStartNo, m_pEndNo, m_pCategoryCheck, m_pBorrow, m_pLend})
            w->setEnabled(false);
        m_pLend->setChecked(true);
        m_pCategoryCheck->setChecked(false);
        if (!m_pAllBorrow->isChecked())
            m_pBorrow->setChecked(false);
        return;
    }
    // With All Borrow still on, the locks stay and only Lend is unticked.
    if (m_pAllBorrow->isChecked()) {
        ShowStatus(QStringLiteral("This will select all buy orders and trades overriding date, time and number specifications."));
        m_pLend->setChecked(false);
        return;
    }
    // With both All boxes off, the fields are unlocked and the shown category's selection and
    // borrow side are restored.
    m_pCategoryCheck->setEnabled(true);
    ShowStatus(QString());
    lock(false);
    const BACKUP_CATEGORY& shown = m_CategoryZORA[GetCategoryIndex()];
    m_pLend->setChecked(false);
    if (shown.bSelected) {
        m_pCategoryCheck->setChecked(true);
        for (QWidget* w : std::initializer_list<QWidget*>{m_pBorrow, m_pLend, m_pStartNo, m_pEndNo})
            w->setEnabled(true);
        m_pBorrow->setChecked(shown.bBuy);
    }
}

void COnlineBackUp::OnOK()
{
    if (m_bInRun || m_nMarket != 1)
        return;
    ShowStatus(QString());
    // OK and Exit stay disabled for the whole run, since a message box shown during it keeps the
    // event loop running.
    m_pOK->setEnabled(false);
    m_pExit->setEnabled(false);
    // Each run starts from cleared criteria and a new writer, so nothing carries over from an
    // earlier run.
    m_Criteria.Reset();
    m_pWriter = MakeWriter();
    RunBackupZORA(false);
    m_pExit->setEnabled(true);
    // OK comes back only when the periodic box is not ticked.
    m_pOK->setEnabled(!m_pPeriodic->isChecked());
    // Logged off, the user database that CheckUserAndClient opened for this thread is closed after
    // each run.
    if (LoggedOff())
        gApp.CloseIndividualDBForThread(1);
}

void COnlineBackUp::OnTimer()
{
    // A run that waits in a message box lets the timer through: that tick is skipped, and the
    // next run's window starts where the last one ended, so nothing is lost.
    if (m_bInRun || m_nMarket != 1)
        return;
    m_bInTimedRun = 1;
    m_Criteria.Reset();
    m_pWriter = MakeWriter();
    // The first timed run replaces what the files held; later ones add to them.
    m_pWriter->m_bPeriodic = m_lLastEnd != 0 ? 1 : 0;
    RunBackupZORA(true);
    if (m_pWriter)
        m_pWriter->m_bPeriodic = 0;
    if (LoggedOff())
        gApp.CloseIndividualDBForThread(1);
    m_bInTimedRun = 0;
}

void COnlineBackUp::OnPeriodicCheck(bool checked)
{
    m_pInterval->setEnabled(checked);
    m_pStartStop->setEnabled(checked);
    m_pOK->setEnabled(!checked && m_nMarket == 1);
    // Unticking the periodic box also stops a running timer.
    if (!checked && m_bTimerRunning) {
        m_bTimerRunning = 0;
        m_pTimer->stop();
        m_pStartStop->setText(QStringLiteral("Start"));
    }
}

void COnlineBackUp::OnStartStop()
{
    if (m_bTimerRunning) {
        m_bTimerRunning = 0;
        m_pStartStop->setText(QStringLiteral("Start"));
        m_pTimer->stop();
        return;
    }
    const QTime t = m_pInterval->time();
    // For example 01:30 gives 5400 seconds, started as 5,400,000 milliseconds; 00:00 is refused.
    const int seconds = t.hour() * 3600 + t.minute() * 60;
    if (seconds <= 0) {
        ShowStatus(QStringLiteral("The backup interval must be at least one minute"));
        return;
    }
    m_bTimerRunning = 1;
    m_pStartStop->setText(QStringLiteral("Stop"));
    // The timer repeats, and the first timed run comes one interval after Start.
    m_pTimer->start(seconds * 1000);
}

void COnlineBackUp::RunBackupZORA(bool timed)
{
    // m_bInRun makes OnOK and OnTimer return while this run waits in a message box.
    m_bInRun = 1;
    // The ranges are validated only after the input has been read into the criteria.
    if (CheckInputZORA(timed) && ValidateRangesZORA()) {
        const int r = m_pWriter->RunBackup(m_pAllBorrow->isChecked(), m_pAllLend->isChecked(), m_CategoryZORA, m_Criteria);
        // The next timed window starts where this one ended, whatever the run found.
        m_lLastEnd = m_lRunEnd;
        ShowResult(r, timed);
    }
    m_bInRun = 0;
}

// The user (logged off: whose database is read) and the client criterion.
bool COnlineBackUp::CheckUserAndClient()
{
    if (LoggedOff()) {
        const QString user = m_pUserId->text();
        if (user.isEmpty()) {
            ShowStatus(QStringLiteral("User Id must be entered"));
            return false;
        }
        // Another user's data of this workstation: the account that runs the terminal can
        // read every local file anyway, so the typed ids are the whole check.
        if (gApp.OpenUserDBForThread(1, user.toLongLong()) != 1) {
            ShowStatus(QStringLiteral("User database does not exists."));
            return false;
        }
        BACKUP_CRITERIA::Set(m_Criteria.szUserId, user);
    }
    BACKUP_CRITERIA::Set(m_Criteria.szMemberId, m_pMemberId->text());
    // At most ten characters are taken, and the "Client A/C" placeholder text is refused like an
    // empty one.
    const QString client = m_pClient->currentText().left(10);
    if (client.isEmpty() || client == QLatin1String("Client A/C")) {
        ShowStatus(QStringLiteral("Client I/D has to be entered"));
        m_pClient->setFocus();
        return false;
    }
    BACKUP_CRITERIA::Set(m_Criteria.szClientAc, client);
    return true;
}

// The window's dates and times as typed (normalised) or their defaults; false (status shown)
// when one is not a date or a time.
bool COnlineBackUp::ReadWindowTexts(bool timed, i64 now, QString& startDate, QString& endDate, QString& startTime,
                                    QString& endTime)
{
    // Empty date fields are filled with today and written back to the form; typed ones are
    // normalised or refused.
    startDate = m_pStartDate->text().trimmed();
    if (startDate.isEmpty()) {
        startDate = HostDateText(now);
        m_pStartDate->setText(startDate);
    } else if ((startDate = NormalDate(startDate)).isEmpty()) {
        ShowStatus(QStringLiteral("Start date is invalid. Type date as DDMMMYYYY"));
        return false;
    }
    endDate = m_pEndDate->text().trimmed();
    if (endDate.isEmpty()) {
        endDate = HostDateText(now);
        m_pEndDate->setText(endDate);
    } else if ((endDate = NormalDate(endDate)).isEmpty()) {
        ShowStatus(QStringLiteral("END date is invalid. Type date as DDMMMYYYY"));
        return false;
    }
    startTime = m_pStartTime->text().trimmed();
    if (startTime.isEmpty()) {
        m_pStartTime->setText(QStringLiteral("09:00"));
    } else if ((startTime = NormalTime(startTime)).isEmpty()) {
        ShowStatus(QStringLiteral("Start time is invalid. Type time as HH:MM"));
        return false;
    }
    // A timed run takes its end from now, so its end time is neither defaulted nor checked.
    endTime = m_pEndTime->text().trimmed();
    if (!timed && endTime.isEmpty()) {
        // With now at 14:37:12 this gives "14:37:00", and the field shows "14:37".
        endTime = HostTimeText(now).left(5) + QStringLiteral(":00");
        m_pEndTime->setText(endTime.left(5));
    } else if (!timed && (endTime = NormalTime(endTime)).isEmpty()) {
        ShowStatus(QStringLiteral("End time is invalid. Type time as HH:MM"));
        return false;
    }
    return true;
}

// The order and trade number ranges of the chosen categories, and their files: an existing
// file is replaced only when the user agrees (a timed run replaces it).
bool COnlineBackUp::CheckBackupFiles(bool timed)
{
    const bool all = m_pAllBorrow->isChecked() || m_pAllLend->isChecked();
    // In All mode both kinds are handled whether or not they are selected.
    for (const int kind : {backup::kOrders, backup::kTrades}) {
        BACKUP_CATEGORY& k = m_CategoryZORA[kind];
        if (!k.bSelected && !all)
            continue;
        if (kind == backup::kOrders) {
            // A number of 0 means unset and leaves Reset's open bound of -1.
            if (k.dStartNo != 0)
                m_Criteria.dOrderNoFrom = k.dStartNo;
            if (k.dEndNo != 0)
                m_Criteria.dOrderNoTo = k.dEndNo;
        } else {
            if (k.dStartNo != 0)
                m_Criteria.lTradeNoFrom = i32(std::min(k.dStartNo, 2147483647.0));
            if (k.dEndNo != 0)
                m_Criteria.lTradeNoTo = i32(std::min(k.dEndNo, 2147483647.0));
        }
        QString path = m_strFolder;
        // path holds the folder on entry and comes back as the file's full path, which the
        // question shows.
        const int found = m_pWriter->CheckBackupFile(kind, path, m_CategoryZORA);
        // Only a manual run asks about an existing file; a timed run goes on without asking.
        if (found == 0 && !timed) {
            if (kz::MessageBox(path + QStringLiteral("  file already exists. Delete the old File?"), QStringLiteral("Error"),
                               MB_YESNO | MB_ICONQUESTION) != IDYES)
                return false;
        } else if (found != 0 && found != 2) {
            kz::MessageBox(QStringLiteral("Directory does not exist"), QStringLiteral("KOVAZORA"), MB_OK | MB_ICONQUESTION);
            m_pFolder->setFocus();
            return false;
        }
    }
    return true;
}

int COnlineBackUp::CheckInputZORA(bool timed)
{
    // Only the shown category's name and numbers are read from the form; the other category keeps
    // what OnCategoryChange stored.
    const int c = GetCategoryIndex();
    QString name = m_pFileName->text();
    m_strFolder = m_pFolder->text();
    if (m_strFolder.isEmpty()) {
        ShowStatus(QStringLiteral("Directory Field is empty"));
        return 0;
    }
    if (name.isEmpty()) {
        name = DefaultName(c);
        m_pFileName->setText(name);
    }
    m_CategoryZORA[c].strFileName = name;
    m_CategoryZORA[c].dStartNo = std::atof(m_pStartNo->text().toLatin1().constData());
    m_CategoryZORA[c].dEndNo = std::atof(m_pEndNo->text().toLatin1().constData());
    if (!CheckUserAndClient())
        return 0;
    const i64 now = HostNow();
    QString startDate, endDate, startTime, endTime;
    // The window texts are checked before the files, so a bad date stops the run before any file
    // question.
    if (!ReadWindowTexts(timed, now, startDate, endDate, startTime, endTime) || !CheckBackupFiles(timed))
        return 0;

    // Manual windows run from the start minute's first second up to the end minute's last
    // second; a timed window from the last run's end up to now. The end is never part of it.
    if (timed) {
        // A timed window runs from the last run's end (or the typed start, before any run) up to
        // now.
        m_Criteria.lStartTime = i32(m_lLastEnd != 0 ? m_lLastEnd : HostSeconds(startDate, startTime));
        m_Criteria.lEndTime = i32(now);
    } else {
        m_Criteria.lStartTime = i32(HostSeconds(startDate, startTime.left(5) + QStringLiteral(":00")));
        // Start 09:00 gives 09:00:00; end 14:37 gives 14:37:59 plus one, so 14:38:00 is the first
        // second outside the window.
        m_Criteria.lEndTime = i32(HostSeconds(endDate, endTime.left(5) + QStringLiteral(":59")) + 1);
    }
    // Kept aside so that RunBackupZORA copies it into m_lLastEnd only once the writer has run.
    m_lRunEnd = m_Criteria.lEndTime;
    m_Criteria.nBookType = GetBookTypeCode(m_pBookType->currentText());
    return 1;
}

// The window lies before the end of the current minute and starts before it ends; each chosen
// kind's number range starts before it ends.
bool COnlineBackUp::CheckWindowAndRanges()
{
    const i64 now = HostNow();
    // The limit is the first second of the next minute: at 14:37:12 it is 14:38:00.
    const i64 limit = HostSeconds(HostDateText(now), HostTimeText(now).left(5) + QStringLiteral(":59")) + 1;
    const char* refusal = nullptr;
    // The start must lie below the limit, while the end may equal it, since the end is outside the
    // window.
    if (m_Criteria.lStartTime >= limit)
        refusal = "Start Date and Time must be Less than Current Date and Time";
    else if (m_Criteria.lEndTime > limit)
        refusal = "End Date and Time must be Less than Current Date and Time";
    else if (m_Criteria.lStartTime > m_Criteria.lEndTime)
        refusal = "Start Date and Time must be Less than End Date and Time";
    else if (m_CategoryZORA[backup::kOrders].bSelected && m_Criteria.dOrderNoFrom > m_Criteria.dOrderNoTo)
        refusal = "Order Start No. must be Less than Order End No.";
    else if (m_CategoryZORA[backup::kTrades].bSelected && m_Criteria.lTradeNoFrom > m_Criteria.lTradeNoTo)
        refusal = "Trade Start No. must be Less than Trade End No.";
    if (refusal)
        ShowStatus(QString::fromLatin1(refusal));
    return refusal == nullptr;
}

int COnlineBackUp::ValidateRangesZORA()
{
    // "All Borrow" and "All Lend" take every record whatever the window and the numbers, and
    // lock those fields: a window or a range the user can no longer change must not refuse the
    // run (the start time 09:00 would refuse every run before nine).
    if (!m_pAllBorrow->isChecked() && !m_pAllLend->isChecked() && !CheckWindowAndRanges())
        return 0;
    // The instrument is cut to six characters, which fits the seven-byte field with its
    // terminator.
    BACKUP_CRITERIA::Set(m_Criteria.szInstrument, m_pInstrument->currentText().left(6));
    BACKUP_CRITERIA::Set(m_Criteria.szSymbol, m_pSymbol->text().trimmed());
    BACKUP_CRITERIA::Set(m_Criteria.szSeries, m_pSeries->text().trimmed());
    BACKUP_CRITERIA::Set(m_Criteria.szExpiryDate, m_pExpiry->text().trimmed());
    BACKUP_CRITERIA::Set(m_Criteria.szBranchId, m_pBranchId->text());
    return 1;
}

void COnlineBackUp::ShowResult(int result, bool timed)
{
    const auto done = [this] {
        ShowStatus(QStringLiteral("Last Backup taken at %1").arg(HostTimeText(HostNow()).left(5)));
    };
    // Timed runs skip these boxes, so kNoOrder, kNoTrade and kNothingSelected change nothing on
    // screen during a timed run.
    const auto box = [timed](const char* text) {
        if (!timed)
            kz::MessageBox(QString::fromLatin1(text), QStringLiteral("KOVAZORA"), MB_OK | MB_ICONHAND);
    };
    switch (result) {
    case backup::kDone: done(); break;
    case backup::kNothingChosen: ShowStatus(QStringLiteral("Borrow and/or Lend choice must be given")); break;
    case backup::kNoRecords: ShowStatus(QStringLiteral("The order/ trade database is empty, no data to create backup.")); break;
    case backup::kNoOrder: box("No order satisfies given parameters. Not creating backup for orders."); break;
    case backup::kNoTrade: box("No Trade satisfies given parameters. Not creating backup for trades."); break;
    case backup::kNoSpace: ShowStatus(QStringLiteral("There  is not enough space on the disc")); break;
    case backup::kOrderRead: ShowStatus(QStringLiteral("Could not Open Order File to Read")); break;
    case backup::kOrderFile: ShowStatus(QStringLiteral("Could not make the Order File")); break;
    case backup::kTradeRead: ShowStatus(QStringLiteral("Could not Open Trade File to Read")); break;
    case backup::kTradeFile: ShowStatus(QStringLiteral("Could not make the Trade File")); break;
    // A partial result stamps the time of the backup and then reports the kind that found nothing.
    case backup::kOrdersOnly:
        done();
        box("No Trade satisfies given parameters. Not creating backup for trades.");
        break;
    case backup::kNothingSelected: box("No Order and Trade satisfies given parameters. Not creating backup."); break;
    case backup::kTradesOnly:
        done();
        box("No Order satisfies given parameters. Not creating backup for orders.");
        break;
    // Any other code, kNoDatabase included, leaves the status line as it was.
    default: break;
    }
}

void COnlineBackUp::ReleaseResources()
{
    // Logged on, the databases belong to the logon, and nothing is closed here.
    if (!LoggedOff())
        return;
    if (!gApp.CloseIndividualDBForThread(1))
        kz::MessageBox(QStringLiteral("Error while closing  Individual database"), QStringLiteral("KOVAZORA"), MB_OK | MB_ICONHAND);
    // The common database is closed only when this dialog opened it.
    if (m_bCommonOpened && !gApp.CloseCommonDBForThread())
        kz::MessageBox(QStringLiteral("Error while closing  common database"), QStringLiteral("KOVAZORA"), MB_OK | MB_ICONHAND);
    m_bCommonOpened = 0;
}

void COnlineBackUp::OnExit()
{
    // While the periodic backup runs the dialog is only hidden, and keeps what the runs need.
    if (m_bTimerRunning) {
        hide();
        return;
    }
    ReleaseResources();
    hide();
    // Only the global instance is deleted; its destructor then clears g_pDialog.
    if (g_pDialog == this)
        deleteLater();
}

void COnlineBackUp::closeEvent(QCloseEvent* e)
{
    // Closing the window takes the same path as Exit, so a running timer keeps the dialog alive.
    e->ignore();
    OnExit();
}

void InstallOnlineBackup()
{
    // The command opens the single dialog, or raises it when it already exists.
    CAppCommands::SetCommandHandler(CommandId::OnlineBackup, [] { COnlineBackUp::OnOnlineBackup(); });
}
