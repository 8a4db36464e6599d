/*
 * Runs a modeless dialog that reprints slips in a batch for the market at index kLending, from
 * records in the local database. The constructor builds three groups of buttons and the two number
 * lists. It restores the stored choices with LoadOfflinePrintSettings, which fills the lists
 * through FillNumberLists. Choosing orders or trades refills the lists. OnOK reads the records in
 * the chosen number range and posts one batch slip per record to the print thread. It then saves
 * the choices in the same "|"-separated form that LoadOfflinePrintSettings parses. A single
 * instance is tracked in g_pOfflinePrintDlg, which OnCancel clears before the dialog deletes
 * itself.
 */
#include "printing/COTOfflinePrint.h"

#include "printing/CPrintThrdHndlr.h"
#include "printing/PrintSwitches.h"
#include "localdb/CKovaPlusDB.h"
#include "platform/KzMessageBox.h"
#include "session/CAppSession.h"
#include "settings/CAppRegistry.h"
#include "settings/KzSettingNames.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

namespace {

// The dialog that ShowOfflinePrintDialog reuses. QPointer turns null by itself once the dialog is
// destroyed, so a deleted dialog is never handed out.
QPointer<COTOfflinePrint> g_pOfflinePrintDlg;
// Market index used for the session check, for the registry user under which the choices are kept,
// and for the database query.
constexpr int kLending = 1;
const QString kCaption = QStringLiteral("Offline Printing");

} // namespace

// The groups must be built before the connect calls below, because those calls use the buttons
// that the Build functions create; connecting first would pass null senders.
COTOfflinePrint::COTOfflinePrint(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Offline Print"));
    auto* grid = new QGridLayout(this);

    QGroupBox* selection = BuildSelectionBox();
    QGroupBox* format = BuildFormatBox();
    QGroupBox* types = BuildTypesBox();

    m_pFrom = new QComboBox(this);
    m_pTo = new QComboBox(this);
    auto* fromLabel = new QLabel(QStringLiteral("&From Number:"), this);
    auto* toLabel = new QLabel(QStringLiteral("To &Number:"), this);
    // Buddies let the mnemonic in each label move focus to its combo box.
    fromLabel->setBuddy(m_pFrom);
    toLabel->setBuddy(m_pTo);
    m_pStart = new QPushButton(QStringLiteral("&Start"), this);
    m_pExit = new QPushButton(QStringLiteral("E&xit"), this);
    m_pStart->setDefault(true);
    m_pResult = new QLabel(this);

    grid->addWidget(selection, 0, 0, 1, 2);
    grid->addWidget(format, 1, 0);
    grid->addWidget(types, 1, 1);
    grid->addWidget(fromLabel, 2, 0);
    grid->addWidget(m_pFrom, 2, 1);
    grid->addWidget(toLabel, 3, 0);
    grid->addWidget(m_pTo, 3, 1);
    grid->addWidget(m_pStart, 4, 0);
    grid->addWidget(m_pExit, 4, 1);
    grid->addWidget(m_pResult, 5, 0, 1, 2);

    // Only order and trade are wired, because the other kind buttons are disabled in
    // BuildSelectionBox.
    connect(m_pZora, &QRadioButton::clicked, this, &COTOfflinePrint::OnMarketLending);
    connect(m_pOrder, &QRadioButton::clicked, this, &COTOfflinePrint::OnOrder);
    connect(m_pTrade, &QRadioButton::clicked, this, &COTOfflinePrint::OnTrade);
    for (int id : {IDC_CONFIRMATION, IDC_MODIFICATION, IDC_CANCELLATION, IDC_REJECTION})
        connect(TypeBox(id), &QCheckBox::clicked, this, [this, id] { OnPrintTypeChanged(id); });
    connect(m_pStart, &QPushButton::clicked, this, &COTOfflinePrint::OnOK);
    connect(m_pExit, &QPushButton::clicked, this, &COTOfflinePrint::OnCancel);

    // Initialisation: the lending market when it is logged on, the stored choices, the boxes.
    if (gApp.m_MarketSession[kLending].m_bLoggedOn.load())
        m_pZora->setEnabled(true);
    // m_pZora is checked even when it stays disabled because its market is not logged on. OnOK
    // takes market 1 only from this check.
    m_pZora->setChecked(true);
    // Loading must come before ReadPrintTypes, so that the integer flags match the boxes as
    // restored. With stale zero flags, the first uncheck would disable Start even with other types
    // still checked.
    LoadOfflinePrintSettings();
    ReadPrintTypes();
}

COTOfflinePrint::~COTOfflinePrint() = default;

QGroupBox* COTOfflinePrint::BuildSelectionBox()
{
    auto* selection = new QGroupBox(QStringLiteral("Order / Trade Selection"), this);
    auto* selectionLayout = new QGridLayout(selection);
    m_pZora = new QRadioButton(QStringLiteral("ZORA"), selection);
    m_pFO = new QRadioButton(QStringLiteral("F&&O"), selection);
    m_pOrder = new QRadioButton(QStringLiteral("&Order"), selection);
    m_pTrade = new QRadioButton(QStringLiteral("&Trade"), selection);
    m_pSpread = new QRadioButton(QStringLiteral("S&pread 2L/3L"), selection);
    m_pGiveUp = new QRadioButton(QStringLiteral("&Give Up Trd"), selection);
    m_pExercise = new QRadioButton(QStringLiteral("&Exercise"), selection);
    // Two separate groups keep the market buttons and the kind buttons exclusive within themselves
    // but independent of each other.
    auto* markets = new QButtonGroup(this);
    markets->addButton(m_pZora);
    markets->addButton(m_pFO);
    auto* kinds = new QButtonGroup(this);
    for (QRadioButton* b : {m_pOrder, m_pTrade, m_pSpread, m_pGiveUp, m_pExercise})
        kinds->addButton(b);
    selectionLayout->addWidget(m_pZora, 0, 0);
    selectionLayout->addWidget(m_pFO, 0, 1);
    selectionLayout->addWidget(m_pOrder, 1, 0);
    selectionLayout->addWidget(m_pTrade, 1, 1);
    selectionLayout->addWidget(m_pSpread, 2, 0);
    selectionLayout->addWidget(m_pGiveUp, 2, 1);
    selectionLayout->addWidget(m_pExercise, 3, 0);
    for (QRadioButton* b : {m_pFO, m_pSpread, m_pGiveUp, m_pExercise})
        b->setEnabled(false);
    // Disabled here and enabled again by the constructor only when the lending session reports a
    // logon.
    m_pZora->setEnabled(false);
    return selection;
}

QGroupBox* COTOfflinePrint::BuildFormatBox()
{
    auto* format = new QGroupBox(QStringLiteral("Slip Format"), this);
    auto* formatLayout = new QGridLayout(format);
    m_pOneLine = new QRadioButton(QStringLiteral("One &Line"), format);
    m_pTabular = new QRadioButton(QStringLiteral("Ta&bular"), format);
    formatLayout->addWidget(m_pOneLine, 0, 0);
    formatLayout->addWidget(m_pTabular, 0, 1);
    return format;
}

QGroupBox* COTOfflinePrint::BuildTypesBox()
{
    auto* types = new QGroupBox(QStringLiteral("Print Type"), this);
    auto* typesLayout = new QGridLayout(types);
    m_pConfirmation = new QCheckBox(QStringLiteral("&Confirmation"), types);
    m_pModification = new QCheckBox(QStringLiteral("&Modification"), types);
    m_pCancellation = new QCheckBox(QStringLiteral("C&ancellation"), types);
    m_pRejection = new QCheckBox(QStringLiteral("&Rejection"), types);
    typesLayout->addWidget(m_pConfirmation, 0, 0);
    typesLayout->addWidget(m_pModification, 0, 1);
    typesLayout->addWidget(m_pCancellation, 1, 0);
    typesLayout->addWidget(m_pRejection, 1, 1);
    return types;
}

// Null while no offline dialog exists.
COTOfflinePrint* COTOfflinePrint::Instance()
{
    return g_pOfflinePrintDlg.data();
}

// Makes the dialog on first use and afterwards only shows and raises the same one, so repeated
// commands never stack dialogs.
COTOfflinePrint* COTOfflinePrint::ShowOfflinePrintDialog(QWidget* parent)
{
    if (!g_pOfflinePrintDlg)
        g_pOfflinePrintDlg = new COTOfflinePrint(parent);
    g_pOfflinePrintDlg->show();
    g_pOfflinePrintDlg->raise();
    return g_pOfflinePrintDlg.data();
}

// Maps the four print-type ids to their check boxes, and any other id to nullptr;
// OnPrintTypeChanged relies on that null.
QCheckBox* COTOfflinePrint::TypeBox(int id) const
{
    switch (id) {
    case IDC_CONFIRMATION: return m_pConfirmation;
    case IDC_MODIFICATION: return m_pModification;
    case IDC_CANCELLATION: return m_pCancellation;
    case IDC_REJECTION: return m_pRejection;
    default: return nullptr;
    }
}

// Ids not listed here fall through to TypeBox, so the four check boxes resolve as well. An unknown
// id yields nullptr.
QWidget* COTOfflinePrint::GetDlgItem(int id) const
{
    switch (id) {
    case IDC_ZORA: return m_pZora;
    case IDC_FO: return m_pFO;
    case IDC_ORDER: return m_pOrder;
    case IDC_TRADE: return m_pTrade;
    case IDC_SPREAD: return m_pSpread;
    case IDC_GIVEUP: return m_pGiveUp;
    case IDC_EXERCISE: return m_pExercise;
    case IDC_ONE_LINE: return m_pOneLine;
    case IDC_TABULAR: return m_pTabular;
    case IDC_FROM: return m_pFrom;
    case IDC_TO: return m_pTo;
    case IDC_START: return m_pStart;
    case IDC_EXIT: return m_pExit;
    case IDC_RESULT: return m_pResult;
    default: return TypeBox(id);
    }
}

// Rebuilds both number lists for a market and kind (1 order, 2 trade). Any other kind leaves the
// lists empty. Both lists hold the same numbers, so the default range runs from the first number
// to the last.
void COTOfflinePrint::FillNumberLists(int market, int kind)
{
    // Puts back the Confirmation label and the enabled state of Modification and Cancellation
    // before every refill.
    m_pConfirmation->setText(QStringLiteral("&Confirmation"));
    m_pCancellation->setEnabled(true);
    m_pModification->setEnabled(true);
    m_pFrom->clear();
    m_pTo->clear();
    if (kind == 1 || kind == 2) {
        std::vector<double> numbers;
        if (CKovaPlusDB* db = GetKovaPlusDB())
            db->GetAllOrderTradeNum(numbers, kind, static_cast<int16_t>(market));
        for (const double n : numbers) {
            // Order numbers arrive as doubles and print with no decimals, e.g. 1200000000012.0
            // gives "1200000000012". Trade numbers are cast to long first.
            const QString text = kind == 1 ? QString::asprintf("%.0f", n)
                                           : QString::asprintf("%ld", static_cast<long>(n));
            m_pFrom->addItem(text);
            m_pTo->addItem(text);
        }
    }
    // Start follows the list contents here, whatever the type boxes say: an empty range disables
    // it until a type box is checked again.
    if (m_pFrom->count() > 0) {
        m_pFrom->setCurrentIndex(0);
        m_pTo->setCurrentIndex(m_pTo->count() - 1);
        m_pStart->setEnabled(true);
    } else {
        m_pFrom->setCurrentIndex(-1);
        m_pTo->setCurrentIndex(-1);
        m_pStart->setEnabled(false);
    }
}

// Restores the kind, format and four type boxes from the "Offline Print" value of the lending
// market's user, then fills the number lists for the restored kind.
void COTOfflinePrint::LoadOfflinePrintSettings()
{
    QString value;
    CAppRegistry registry;
    if (!registry.ReadSettingValue(QString::fromLatin1(kz::reg::kOfflinePrint), value, kLending))
        value.clear();
    // An empty or unreadable value selects orders, one-line format and all four types.
    if (value.isEmpty()) {
        m_pOrder->setChecked(true);
        m_pOneLine->setChecked(true);
        for (int id : {IDC_CONFIRMATION, IDC_MODIFICATION, IDC_CANCELLATION, IDC_REJECTION})
            TypeBox(id)->setChecked(true);
        FillNumberLists(kLending, 1);
        return;
    }
    // Six fields; the last runs to the end of the text. Missing fields read as empty.
    const QStringList f = value.split(QLatin1Char('|'));
    // Fields past the end read as empty, and an empty field is never "0". For example, the value
    // "0" alone restores orders, tabular format and every type checked.
    auto field = [&f](int i) {
        if (i < 5)
            return f.value(i);
        return f.size() > 5 ? f.mid(5).join(QLatin1Char('|')) : QString();
    };
    // The disabled choices (spread, give up, exercise) are never restored for the lending market.
    const int kind = field(0) == QLatin1String("1") ? 2 : 1;
    (kind == 2 ? m_pTrade : m_pOrder)->setChecked(true);
    (field(1) == QLatin1String("0") ? m_pOneLine : m_pTabular)->setChecked(true);
    m_pConfirmation->setChecked(field(2) != QLatin1String("0"));
    m_pModification->setChecked(field(3) != QLatin1String("0"));
    m_pCancellation->setChecked(field(4) != QLatin1String("0"));
    m_pRejection->setChecked(field(5) != QLatin1String("0"));
    FillNumberLists(kLending, kind);
}

// Writes kind|format|conf|mod|cxl|rej with 1 for checked. For example, trades in one-line format
// with Confirmation and Rejection give "1|0|1|0|0|1". The box order here matches fields 2 to 5
// read by LoadOfflinePrintSettings.
void COTOfflinePrint::SaveOfflinePrintSettings()
{
    QString value = m_pTrade->isChecked() ? QStringLiteral("1")
                    : m_pSpread->isChecked() ? QStringLiteral("2")
                    : m_pGiveUp->isChecked() ? QStringLiteral("3")
                    : m_pExercise->isChecked() ? QStringLiteral("4")
                                               : QStringLiteral("0");
    value += m_pOneLine->isChecked() ? QStringLiteral("|0") : QStringLiteral("|1");
    for (QCheckBox* box : {m_pConfirmation, m_pModification, m_pCancellation, m_pRejection})
        value += box->isChecked() ? QStringLiteral("|1") : QStringLiteral("|0");
    CAppRegistry registry;
    registry.WriteSettingValue(QString::fromLatin1(kz::reg::kOfflinePrint), value, kLending);
}

// Selecting the lending market always resets the kind to orders and refills the lists for orders.
void COTOfflinePrint::OnMarketLending()
{
    m_pOrder->setChecked(true);
    m_pTrade->setChecked(false);
    OnOrder();
}

// Lists are filled only while m_pZora is checked, because the other market button is disabled.
void COTOfflinePrint::OnOrder()
{
    if (m_pZora->isChecked())
        FillNumberLists(kLending, 1);
}

void COTOfflinePrint::OnTrade()
{
    if (m_pZora->isChecked())
        FillNumberLists(kLending, 2);
}

// Copies the four check boxes into the public integer flags that OnOK and UpdateStartButton test.
void COTOfflinePrint::ReadPrintTypes()
{
    m_bConfirmation = m_pConfirmation->isChecked() ? 1 : 0;
    m_bModification = m_pModification->isChecked() ? 1 : 0;
    m_bCancellation = m_pCancellation->isChecked() ? 1 : 0;
    m_bRejection = m_pRejection->isChecked() ? 1 : 0;
}

// Start is enabled while at least one print type is set.
void COTOfflinePrint::UpdateStartButton()
{
    m_pStart->setEnabled(m_bConfirmation || m_bModification || m_bCancellation || m_bRejection);
}

// Checking a box enables Start at once. Unchecking recomputes from all four flags, so Start goes
// off only when the last type is cleared.
void COTOfflinePrint::OnPrintTypeChanged(int id)
{
    QCheckBox* box = TypeBox(id);
    if (!box)
        return;
    ReadPrintTypes();
    if (box->isChecked())
        m_pStart->setEnabled(true);
    else
        UpdateStartButton();
}

// Validates the types and the range, reads the matching records, and posts them to the print
// thread. The choices are saved only after a run that passes both checks.
void COTOfflinePrint::OnOK()
{
    ReadPrintTypes();
    if (!m_bConfirmation && !m_bModification && !m_bCancellation && !m_bRejection) {
        kz::MessageBox(QStringLiteral("Please select a print type"), kCaption, MB_OK | MB_ICONEXCLAMATION);
        m_pConfirmation->setFocus();
        return;
    }
    // 1 only when m_pZora is checked; any other market reads records, but none of them is posted
    // below.
    const int market = m_pZora->isChecked() ? 1 : 0;
    const int kind = m_pTrade->isChecked() ? 2 : 1;
    // Set before posting, because record slips pick their format from this offline switch rather
    // than the online one.
    g_bOfflinePrintTabular = m_pTabular->isChecked() ? 1 : 0;
    // Combo text is parsed as a double, so an empty list gives 0.0 at both ends and the range
    // check passes.
    const double from = m_pFrom->currentText().toDouble();
    const double to = m_pTo->currentText().toDouble();
    if (from > to) {
        kz::MessageBox(QStringLiteral("Please select the number range."), kCaption, MB_OK | MB_ICONEXCLAMATION);
        m_pFrom->setFocus();
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    LdbList<ldb_order_info> records;
    if (CKovaPlusDB* db = GetKovaPlusDB())
        db->ReadOfflnPrintOrderTrade(records, m_bConfirmation, m_bModification, m_bCancellation, m_bRejection, kind,
                                     static_cast<int16_t>(market), from, to);
    int posted = 0;
    for (const auto& record : records) {
        // Null records are skipped. The value each Post call returns is added to the count, so
        // failed posts do not raise it.
        if (!record || market != 1)
            continue;
        posted += kind == 1 ? CPrintThrdHndlr::PostBatchOrderRecord(*record)
                            : CPrintThrdHndlr::PostBatchTradeRecord(*record);
    }
    QApplication::restoreOverrideCursor();
    // The count is of slips handed to the print thread, not of records read.
    m_pResult->setText(records.empty() ? QStringLiteral("No Orders or Trades found.")
                                       : QStringLiteral("%1 slips sent for printing").arg(posted));
    SaveOfflinePrintSettings();
}

// Clears the shared pointer only when it refers to this dialog, then closes and deletes later.
// Through reject(), pressing Escape takes the same path, so a closed dialog is always destroyed.
void COTOfflinePrint::OnCancel()
{
    if (g_pOfflinePrintDlg == this)
        g_pOfflinePrintDlg = nullptr;
    close();
    deleteLater();
}
