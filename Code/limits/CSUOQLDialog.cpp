/*
 * A dialog that queries, adds, modifies and deletes per-symbol order quantity limits of a user on
 * market 1, sets that user's limit and index trading options, and uploads limits in bulk from a
 * file. Controls are placed in a grid by id, and every button click comes to OnCommandId; requests
 * go out through m_pHelper. Host replies arrive as WM_DATA_BLOCK, and OnHostReply dispatches them
 * by transaction code; m_bAddPending and m_bBulkRunning decide which handler gets a code that has
 * two uses. A bulk upload sends one record per step: OnBulkUpload posts WM_ORDER_ACTION,
 * OnBulkStep sends a record, and OnBulkReply writes its result and starts kBulkTimer, whose expiry
 * runs the next step.
 */
#include "limits/CSUOQLDialog.h"
#include "controls/WireText.h"
#include "shell/ReportPrinting.h"

#include "controls/DialogItems.h"
#include "core/WindowTypes.h"
#include "limits/CSUOQLHelperCM.h"
#include "limits/CSheetCloser.h"
#include "limits/LimitsWire.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CUtilBlocks.h"
#include "session/CUtility.h"
#include "shell/WindowServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <cstdlib>

namespace {

// Index of the market whose session Zora() reads and whose data blocks WindowProc accepts; it is
// also the item data the market box selects.
constexpr int kSUOQLMarket = 1;
// Shown from the moment a request is handed over until its reply replaces the status.
const QString kSendingSUOQL = QStringLiteral("Sending Message To Host. Please Wait.");

// Control ids switched together by EnableGroup. Group 0 holds every id of groups 1, 2 and 3 plus
// five more, so disabling it switches off all of them at once.
const int kGroup0[] = {1095, 1091, 1097, 1098, 1024, 1112, 1113, 1114, 1124, 1137, 1138, 1104, 1105, 1109, 1110,
                       1108, 1018, 1019, 1107, 1125, 1117, 1118, 1139, 1120, 1116};
const int kGroup1[] = {1125, 1116, 1117, 1118, 1120, 1139};
const int kGroup2[] = {1124, 1018, 1019, 1107, 1108, 1104, 1105, 1109, 1110, 1137, 1138};
const int kGroup3[] = {1112, 1113, 1114};

// -1 is shown as "unlimited" and any other value as its number, e.g. 500 gives "500"; LimitOf
// reads these texts back.
QString SetLimitText(int32_t v) { return v == -1 ? QStringLiteral("unlimited") : QString::number(v); }

// "unlimited" in any letter case gives -1; otherwise strtol reads the leading decimal digits, so
// "12ab" gives 12 and an empty or non-numeric text gives 0.
int32_t LimitOf(const QString& text)
{
    return text.compare(QStringLiteral("unlimited"), Qt::CaseInsensitive) == 0
               ? -1
               : static_cast<int32_t>(std::strtol(text.toLatin1().constData(), nullptr, 10));
}

// Read-only view of market 1's session, whose logon, limits flag, user type and user ids decide
// what the dialog enables.
const CMarketSession& Zora() { return gApp.m_MarketSession[kSUOQLMarket]; }

} // namespace

// Names the widget by id (id 0 stays unnamed) and puts it at row and column across `span` columns.
// Every button, check boxes and radio buttons included, sends its clicks to OnCommandId. A
// checkable button has already toggled when clicked fires, so the handler reads the new state.
template <class T>
T* CSUOQLDialog::Place(T* widget, int id, int row, int column, int span)
{
    if (id)
        kz::controls::NameDialogItem(widget, id);
    m_pGrid->addWidget(widget, row, column, 1, span);
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        // Without auto-default, a focused push button does not take Enter, and the key reaches
        // keyPressEvent, which picks the action by mode.
        if (auto* push = qobject_cast<QPushButton*>(widget))
            push->setAutoDefault(false);
        connect(button, &QAbstractButton::clicked, this, [this, id] { OnCommandId(id); });
    }
    return widget;
}

// A null helper is replaced by a CSUOQLHelperCM, so m_pHelper is never null in the rest of the
// dialog.
CSUOQLDialog::CSUOQLDialog(QWidget* parent, std::unique_ptr<CSUOQLHelper> helper)
    : QDialog(parent)
    , m_pHelper(helper ? std::move(helper) : std::make_unique<CSUOQLHelperCM>())
{
    setObjectName(QStringLiteral("dialog188"));
    setWindowTitle(QStringLiteral("Symbol-wise User Order Quantity Limit Setup"));
    // Place adds each widget to this grid, so the grid must exist before any Build step.
    m_pGrid = new QGridLayout(this);
    BuildQueryRow();
    BuildList();
    BuildEntryRows();
    BuildBulkRows();
    // OpenOnLoggedOnMarkets looks controls up by id, so every row must be built before it runs.
    RegisterDialog();
    OpenOnLoggedOnMarkets();
}

void CSUOQLDialog::BuildQueryRow()
{
    auto* market = Place(new QComboBox(this), IDC_MARKET, 0, 0);
    // activated fires only on a user's choice, so the setCurrentIndex calls made elsewhere do not
    // re-enter the IDC_MARKET handling.
    connect(market, &QComboBox::activated, this, [this] { OnCommandId(IDC_MARKET); });
    auto* user = Place(new QComboBox(this), IDC_USER, 0, 1);
    user->setEditable(true);
    // Typed user ids are at most five characters; OnView still rejects any that are not all
    // digits.
    user->lineEdit()->setMaxLength(5);
    connect(user, &QComboBox::activated, this, [this] { OnUserChanged(); });
    auto* symbol = Place(new QComboBox(this), IDC_SYMBOL, 0, 2);
    symbol->setEditable(true);
    symbol->lineEdit()->setMaxLength(10);
    // The request carries the symbol as single bytes: nothing else is taken.
    kz::controls::LimitToWire(symbol->lineEdit(), UtilText::WireSet::Graphic);
    // textEdited fires only when the user types, not when OnRowChosen sets the text. Typing a new
    // symbol clears the limits and unlimited boxes shown for the previous one.
    connect(symbol->lineEdit(), &QLineEdit::textEdited, this, [this] {
        for (int id : {IDC_NEW_BUY, IDC_NEW_SELL, IDC_BUY_SET, IDC_SELL_SET, IDC_BUY_USED, IDC_SELL_USED})
            SetText(id, QString());
        Check(IDC_BUY_UNLIMITED, false);
        Check(IDC_SELL_UNLIMITED, false);
    });
    Place(new QPushButton(QStringLiteral("&View"), this), IDC_VIEW, 0, 3);
    Place(new QPushButton(QStringLiteral("&Print"), this), IDC_PRINT, 0, 4);
    Place(new QPushButton(QStringLiteral("D&elete"), this), IDC_DELETE, 0, 5);
}

void CSUOQLDialog::BuildList()
{
    // Five columns; AddRow fills them and Rows and PrintLines read them back in this order.
    m_pList = Place(new QTreeWidget(this), IDC_LIST, 1, 0, 6);
    m_pList->setRootIsDecorated(false);
    m_pList->setHeaderLabels({QStringLiteral("Symbol"), QStringLiteral("Buy Set Limits"), QStringLiteral("Buy Used Limits"),
                              QStringLiteral("Sell Set Limits"), QStringLiteral("Sell Used Limits")});
    // A cleared list reports a null current item, which becomes row -1 and disables Delete in
    // OnRowChosen.
    connect(m_pList, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { OnRowChosen(item ? m_pList->indexOfTopLevelItem(item) : -1); });
}

void CSUOQLDialog::BuildEntryRows()
{
    Place(new QLabel(QStringLiteral("0"), this), IDC_TOTAL, 2, 0);
    Place(new QCheckBox(QStringLiteral("&Limit Trading Enabled"), this), IDC_LIMIT_TRADING, 2, 1);
    Place(new QCheckBox(QStringLiteral("&Index Trading Enabled"), this), IDC_INDEX_TRADING, 2, 2);
    Place(new QPushButton(QStringLiteral("&Set"), this), IDC_SET_OPTIONS, 2, 3);
    Place(new QCheckBox(QStringLiteral("Add/Modi&fy SUOQL Data"), this), IDC_ADD_MODIFY, 3, 0);
    auto* addRadio = Place(new QRadioButton(QStringLiteral("A&dd"), this), IDC_ADD_RADIO, 3, 1);
    auto* modRadio = Place(new QRadioButton(QStringLiteral("M&od"), this), IDC_MOD_RADIO, 3, 2);
    // Neither radio unchecks the other on its own; OnAddModifyMode and OnCancelEntry set both
    // explicitly.
    addRadio->setAutoExclusive(false);
    modRadio->setAutoExclusive(false);
    for (int id : {IDC_NEW_BUY, IDC_NEW_SELL}) {
        auto* edit = Place(new QLineEdit(this), id, id == IDC_NEW_BUY ? 4 : 5, 1);
        // Nine digits at most, so a typed limit can reach 999999999, the largest that
        // SendSetRecord accepts.
        edit->setMaxLength(9);
        edit->setAlignment(Qt::AlignRight);
    }
    Place(new QCheckBox(QString(), this), IDC_BUY_UNLIMITED, 4, 2);
    Place(new QCheckBox(QString(), this), IDC_SELL_UNLIMITED, 5, 2);
    Place(new QLabel(this), IDC_BUY_SET, 4, 3);
    Place(new QLabel(this), IDC_SELL_SET, 5, 3);
    Place(new QLabel(this), IDC_BUY_USED, 4, 4);
    Place(new QLabel(this), IDC_SELL_USED, 5, 4);
    Place(new QPushButton(QStringLiteral("&GetDetails"), this), IDC_GET_DETAILS, 6, 0);
    Place(new QPushButton(QStringLiteral("&Add"), this), IDC_ADD, 6, 1);
    Place(new QPushButton(QStringLiteral("&Modify"), this), IDC_MODIFY, 6, 2);
    Place(new QPushButton(QStringLiteral("&Cancel"), this), IDC_CANCEL_ENTRY, 6, 3);
}

void CSUOQLDialog::BuildBulkRows()
{
    Place(new QCheckBox(QStringLiteral("&Bulk Upload"), this), IDC_BULK, 7, 0);
    Place(new QLineEdit(this), IDC_BULK_FILE, 7, 1, 2);
    Place(new QPushButton(QStringLiteral("..."), this), IDC_BULK_BROWSE, 7, 3);
    Place(new QPushButton(QStringLiteral("Bulk&Upld"), this), IDC_BULK_START, 7, 4);
    Place(new QPushButton(QStringLiteral("Ca&ncel"), this), IDC_BULK_CANCEL, 7, 5);
    auto* progress = Place(new QProgressBar(this), IDC_PROGRESS, 8, 0, 2);
    // OnBulkReply raises the bar in ten steps of 10 across this range.
    progress->setRange(0, 100);
    progress->setValue(0);
    Place(new QLabel(QStringLiteral("0"), this), IDC_ERRORS, 8, 2);
    Place(new QLabel(QStringLiteral("0"), this), IDC_RECORDS, 8, 3);
    m_pStatus = Place(new QLabel(this), IDC_STATUS, 9, 0, 5);
    Place(new QPushButton(QStringLiteral("E&xit"), this), IDC_EXIT, 9, 5);
}

void CSUOQLDialog::RegisterDialog()
{
    // The endpoint receives the host data blocks, timers and posted messages that WindowProc
    // handles.
    CreateEndpoint(QStringLiteral("SUOQL"));
    // Registration can fail; m_bRegistered tells the destructor whether there is a registration to
    // remove.
    m_bRegistered = gApp.RegisterWindow(WindowType::SUOQLDialog, this) >= 0;
    m_pCloser = new CSheetCloser(this);
    // The closer is kept only when this dialog holds the single-instance slot; otherwise it is
    // deleted and left null, and the destructor releases nothing.
    if (!gApp.ClaimSingleInstance(SingleInstanceSlot::SUOQLDialog, m_pCloser)) {
        delete m_pCloser;
        m_pCloser = nullptr;
    }
}

void CSUOQLDialog::OpenOnLoggedOnMarkets()
{
    // Only markets 0 and 1 that are logged on are listed, each with its index as item data. When
    // market 1 is not logged on, findData gives -1 and the box shows no selection.
    auto* market = qobject_cast<QComboBox*>(Item(IDC_MARKET));
    // The markets logged on, the lending market chosen.
    for (int m = 0; m < 2; ++m)
        if (gApp.m_MarketSession[m].m_bLoggedOn) {
            QString name;
            market->addItem(CAppSession::GetMarketName(name, m), m);
        }
    market->setCurrentIndex(market->findData(kSUOQLMarket));
    // Groups 1 to 3 start disabled. After that, either all of group 0 is switched off, or
    // OpenLendingMarket enables controls by user type.
    for (int g = 1; g <= 3; ++g)
        EnableGroup(g, false);
    if (!Zora().m_bLoggedOn) {
        ShowStatus(QStringLiteral("Functionality is available for ZORA Market only."));
        EnableGroup(0, false);
        return;
    }
    OpenLendingMarket();
}

CSUOQLDialog::~CSUOQLDialog()
{
    // The bulk file is closed and held requests are dropped before the single-instance slot and
    // the window registration are given up.
    m_pHelper->Bulk().Close();
    m_pHelper->PendingQueue().DeleteList();
    // The closer is released, forgotten and deleted only when the slot was still held by it.
    if (m_pCloser && gApp.ReleaseSingleInstance(SingleInstanceSlot::SUOQLDialog, m_pCloser)) {
        m_pCloser->Forget();
        delete m_pCloser;
    }
    if (m_bRegistered)
        gApp.RemoveRegisteredWindow(WindowType::SUOQLDialog, this);
    DestroyWindow();
}

// --- Controls ------------------------------------------------------------------------------------

QWidget* CSUOQLDialog::Item(int id) const { return kz::controls::FindDialogItem(this, id); }

QString CSUOQLDialog::Text(int id) const
{
    return kz::controls::DialogItemText(Item(id));
}

void CSUOQLDialog::SetText(int id, const QString& text)
{
    kz::controls::SetDialogItemText(Item(id), text, false);
}

// Enable, IsEnabled, IsChecked and Check do nothing, or return false, for an id that has no widget
// or whose widget is not of the needed type.
void CSUOQLDialog::Enable(int id, bool enable)
{
    if (QWidget* w = Item(id))
        w->setEnabled(enable);
}

bool CSUOQLDialog::IsEnabled(int id) const
{
    QWidget* w = Item(id);
    return w && w->isEnabled();
}

bool CSUOQLDialog::IsChecked(int id) const
{
    auto* b = qobject_cast<QAbstractButton*>(Item(id));
    return b && b->isChecked();
}

void CSUOQLDialog::Check(int id, bool checked)
{
    if (auto* b = qobject_cast<QAbstractButton*>(Item(id)))
        b->setChecked(checked);
}

QString CSUOQLDialog::Status() const { return m_pStatus->text(); }
void CSUOQLDialog::ShowStatus(const QString& text) { m_pStatus->setText(text); }

// Group numbers other than 0 to 3 are ignored.
void CSUOQLDialog::EnableGroup(int group, bool enable)
{
    auto apply = [&](const auto& ids) {
        for (int id : ids)
            Enable(id, enable);
    };
    switch (group) {
    case 0: apply(kGroup0); break;
    case 1: apply(kGroup1); break;
    case 2: apply(kGroup2); break;
    case 3: apply(kGroup3); break;
    default: break;
    }
}

// A checkable button is toggled first, as a real click would do, so the handler reached through
// OnCommandId sees the new checked state.
void CSUOQLDialog::Click(int id)
{
    if (auto* b = qobject_cast<QAbstractButton*>(Item(id)))
        if (b->isCheckable())
            b->setChecked(!b->isChecked());
    OnCommandId(id);
}

// The texts of all five columns of each row, in list order.
QList<QStringList> CSUOQLDialog::Rows() const
{
    QList<QStringList> rows;
    for (int i = 0; i < m_pList->topLevelItemCount(); ++i) {
        QStringList r;
        for (int c = 0; c < 5; ++c)
            r << m_pList->topLevelItem(i)->text(c);
        rows << r;
    }
    return rows;
}

// Rows out of range are ignored. A valid row becomes current, and through currentItemChanged it
// reaches OnRowChosen.
void CSUOQLDialog::SelectRow(int row)
{
    if (row >= 0 && row < m_pList->topLevelItemCount())
        m_pList->setCurrentItem(m_pList->topLevelItem(row));
}

void CSUOQLDialog::AddRow(const SUOQL_ROW& row, int at)
{
    // Set limits pass through SetLimitText, so -1 shows as "unlimited"; used limits are shown as
    // plain numbers.
    auto* item = new QTreeWidgetItem(QStringList{QString::fromStdString(row.symbol), SetLimitText(row.buySet),
                                                 QString::number(row.buyUsed), SetLimitText(row.sellSet),
                                                 QString::number(row.sellUsed)});
    // Rows go where they belong however many there are.
    if (at < 0 || at > m_pList->topLevelItemCount())
        m_pList->addTopLevelItem(item);
    else
        m_pList->insertTopLevelItem(at, item);
}

// The first row whose column 0 equals `symbol` exactly, or -1 when none does.
int CSUOQLDialog::FindRow(const QString& symbol) const
{
    for (int i = 0; i < m_pList->topLevelItemCount(); ++i)
        if (m_pList->topLevelItem(i)->text(0) == symbol)
            return i;
    return -1;
}

// --- Messages ------------------------------------------------------------------------------------

LRESULT CSUOQLDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Data blocks are consumed whichever market sent them, and only market 1's reach OnHostReply.
    // WM_ORDER_ACTION runs a bulk step at once. WM_INVITATION offers the helper's held requests to
    // the utility with the invitation's wParam.
    switch (message) {
    case WM_DATA_BLOCK:
        CUtilBlocks::ConsumeDataBlock(wParam, lParam, [&](const unsigned char* data, std::size_t length) {
            // Only the lending market's window answers this dialog.
            if ((wParam & 0xFF) == kSUOQLMarket)
                OnHostReply(data, length);
        });
        return 1;
    case WM_ORDER_ACTION:
        OnBulkStep();
        return 0;
    case WM_TIMER:
        // The bulk timer is killed before the step runs, so each reply schedules at most one step.
        if (static_cast<UINT_PTR>(wParam) == kBulkTimer) {
            KillTimer(kBulkTimer);
            OnBulkStep();
        }
        return 0;
    case WM_INVITATION:
        gApp.m_Utility.DrainPendingRequests(&m_pHelper->PendingQueue(), static_cast<i32>(wParam));
        return 0;
    default:
        return KzWindow::WindowProc(message, wParam, lParam);
    }
}

void CSUOQLDialog::keyPressEvent(QKeyEvent* event)
{
    // Enter: View without a mode, GetDetails in add/modify mode, the upload in bulk mode.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // With both boxes checked, none of the three cases applies; Enter does nothing and is
        // still accepted.
        const bool entry = IsChecked(IDC_ADD_MODIFY), bulk = IsChecked(IDC_BULK);
        if (!entry && !bulk)
            OnView();
        else if (entry && !bulk)
            OnGetDetails();
        else if (bulk && !entry)
            OnBulkUpload();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CSUOQLDialog::OnCommandId(int id)
{
    switch (id) {
    // Choosing another market, or market 1 without its limits flag, switches off every working
    // control; only the bulk box comes back, and only for user type 4.
    case IDC_MARKET: {
        auto* market = qobject_cast<QComboBox*>(Item(IDC_MARKET));
        ShowStatus(QString());
        qobject_cast<QComboBox*>(Item(IDC_USER))->clear();
        if (market->currentData().toInt() != kSUOQLMarket || !Zora().m_bLimitsFlag) {
            EnableGroup(0, false);
            if (Zora().m_nUserType == 4)
                Enable(IDC_BULK, true);
            ShowStatus(QStringLiteral("Function Not Available"));
            return;
        }
        // OpenLendingMarket rebuilds the user and symbol boxes and sets the enabled state by user
        // type before the logon check runs.
        OpenLendingMarket();
        // A lending market that logged off meanwhile serves no request of this dialog.
        if (!Zora().m_bLoggedOn) {
            market->setCurrentIndex(market->findData(kSUOQLMarket));
            ShowStatus(QStringLiteral("Functionality available only after logon."));
        }
        break;
    }
    case IDC_VIEW: OnView(); break;
    case IDC_PRINT: OnPrint(); break;
    case IDC_DELETE: OnDelete(); break;
    case IDC_SET_OPTIONS: OnSetOptions(); break;
    case IDC_ADD_MODIFY: OnAddModifyMode(); break;
    case IDC_GET_DETAILS: OnGetDetails(); break;
    case IDC_ADD: OnAdd(); break;
    case IDC_MODIFY: OnModify(); break;
    case IDC_CANCEL_ENTRY: OnCancelEntry(); break;
    // A checked unlimited box empties its edit and locks it; unchecking unlocks the edit, which is
    // still empty.
    case IDC_BUY_UNLIMITED:
    case IDC_SELL_UNLIMITED: {
        const int edit = id == IDC_BUY_UNLIMITED ? IDC_NEW_BUY : IDC_NEW_SELL;
        SetText(edit, QString());
        Enable(edit, !IsChecked(id));
        break;
    }
    case IDC_BULK: OnBulkMode(); break;
    case IDC_BULK_BROWSE: {
        QString path = kz::ChooseOpenFile(this, QString(), QStringLiteral("bulk.csv"), QStringLiteral("All Files (*.*)"));
        // A cancelled file dialog leaves "bulk.csv" as the file name.
        SetText(IDC_BULK_FILE, path.isEmpty() ? QStringLiteral("bulk.csv") : path);
        break;
    }
    case IDC_BULK_START: OnBulkUpload(); break;
    case IDC_BULK_CANCEL: OnBulkCancel(); break;
    case IDC_EXIT: OnExit(); break;
    default: break;
    }
}

void CSUOQLDialog::OpenLendingMarket()
{
    // Without the session's limits flag, every working control is disabled, except the bulk box
    // for user type 4.
    const CMarketSession& s = Zora();
    if (!s.m_bLimitsFlag) {
        ShowStatus(QStringLiteral("Function Not Available"));
        EnableGroup(0, false);
        if (s.m_nUserType == 4)
            Enable(IDC_BULK, true);
        return;
    }
    Enable(IDC_USER, true);
    auto* user = qobject_cast<QComboBox*>(Item(IDC_USER));
    user->clear();
    // The user box starts with the sign-on user id alone. User types 4 and 5 also ask the host for
    // the member's other users, which OnUserListReply adds.
    user->addItem(QString::number(s.m_lSignOnUserId));
    user->setCurrentIndex(0);
    u32 index = 0, limit = 0;
    s.GetLimitFlags(&index, &limit);
    Check(IDC_LIMIT_TRADING, limit != 0);
    Check(IDC_INDEX_TRADING, index != 0);
    Enable(IDC_SYMBOL, true);
    Enable(IDC_VIEW, true);
    Enable(IDC_PRINT, false);
    Enable(IDC_DELETE, false);
    if (s.m_nUserType == 4 || s.m_nUserType == 5) {
        if (!m_pHelper->SendUserListRequest())
            ShowStatus(QStringLiteral("Failed to send request for UserId's to the host !"));
    }
    // Only user type 4 gets the add/modify and bulk boxes and group 3; every other user can only
    // query.
    if (s.m_nUserType == 4) {
        EnableGroup(1, false);
        EnableGroup(2, false);
        Enable(IDC_ADD_MODIFY, true);
        Enable(IDC_BULK, true);
        EnableGroup(3, true);
    } else {
        EnableGroup(1, false);
        EnableGroup(2, false);
        EnableGroup(3, false);
        Enable(IDC_DELETE, false);
    }
    auto* symbol = qobject_cast<QComboBox*>(Item(IDC_SYMBOL));
    symbol->clear();
    // "ALL" is the symbol OnView treats as every symbol.
    symbol->addItem(QStringLiteral("ALL"));
    symbol->setCurrentIndex(0);
}

void CSUOQLDialog::OnHostReply(const uint8_t* message, std::size_t length)
{
    // Codes not listed here are ignored.
    switch (LimitsWire::CodeOf(message, length)) {
    case CSUOQLHelper::kAddDetailsReply:
        // The add-details reply answers either OnAdd's last check, when m_bAddPending is set, or
        // GetDetails. The flag is cleared first, so a failed check is not taken as a later
        // GetDetails reply.
        if (m_bAddPending) {
            m_bAddPending = false;
            // An add goes out only when the host confirmed the symbol may be added.
            if (LimitsWire::ErrorOf(message, length) == 0)
                SendSetRecord(1);
            else
                ShowStatus(CSUOQLHelper::ErrorText(LimitsWire::ErrorOf(message, length)));
            return;
        }
        OnDetailsReply(message, length);
        return;
    case CSUOQLHelper::kModifyDetailsReply: OnDetailsReply(message, length); return;
    case CSUOQLHelper::kUserListReply: OnUserListReply(message, length); return;
    case CSUOQLHelper::kQueryReply: OnQueryReply(message, length); return;
    case CSUOQLHelper::kSetReply:
        // Set replies that arrive during a bulk upload belong to its records.
        if (m_bBulkRunning)
            OnBulkReply(message, length);
        else
            OnSetReply(message, length);
        return;
    case CSUOQLHelper::kOptionsReply: OnOptionsReply(message, length); return;
    default: return;
    }
}

void CSUOQLDialog::OnUserListReply(const uint8_t* message, std::size_t length)
{
    QStringList users;
    // The helper returns 1 for a readable list; for any other result the box stays as it was.
    const int r = m_pHelper->ParseUserList(message, length, users);
    if (r != 1) {
        ShowStatus(QStringLiteral("Error in response.Please try again."));
        return;
    }
    auto* box = qobject_cast<QComboBox*>(Item(IDC_USER));
    const QString current = box->currentText();
    for (const QString& u : users)
        if (box->findText(u, Qt::MatchExactly) < 0)
            box->addItem(u);
    // The sort is by text, so "100" comes before "25". The previous choice is then found again by
    // its text, since sorting may have moved it.
    box->model()->sort(0);
    box->setCurrentIndex(box->findText(current, Qt::MatchExactly));
}

void CSUOQLDialog::OnUserChanged()
{
    // A new user ends add/modify mode and clears the list, total, status and trading flags shown
    // for the previous user.
    if (IsChecked(IDC_ADD_MODIFY))
        OnCancelEntry();
    m_pList->clear();
    Enable(IDC_DELETE, false);
    Enable(IDC_PRINT, false);
    SetText(IDC_TOTAL, QString());
    ShowStatus(QString());
    Check(IDC_LIMIT_TRADING, false);
    Check(IDC_INDEX_TRADING, false);
}

void CSUOQLDialog::OnView()
{
    m_nReceived = 0;
    ShowStatus(QString());
    const QString user = Text(IDC_USER);
    // Every non-empty entry must be all digits before any request or local lookup.
    if (!CSUOQLHelper::IsAllDigits(user)) {
        ShowStatus(QStringLiteral("Invalid User"));
        return;
    }
    const QString symbol = QString::fromStdString(CSUOQLHelper::SymbolKey(Text(IDC_SYMBOL)));
    // Any symbol other than "ALL" must be at most 10 characters and present in the helper's symbol
    // master.
    m_bSymbolGiven = symbol != QLatin1String("ALL");
    if (m_bSymbolGiven && (symbol.size() > 10 || !m_pHelper->IsSymbolInMaster(symbol))) {
        ShowStatus(QStringLiteral("Invalid Symbol."));
        return;
    }
    const CMarketSession& s = Zora();
    // The session's own user is answered from the helper's local records without a host request.
    // Print is offered only for "ALL" when the helper returns 1.
    if (!user.isEmpty() && user.toULongLong() == s.m_lUserId) {
        u32 index = 0, limit = 0;
        s.GetLimitFlags(&index, &limit);
        Check(IDC_LIMIT_TRADING, limit != 0);
        Check(IDC_INDEX_TRADING, index != 0);
        m_bLimitTradingShown = limit != 0;
        m_bIndexTradingShown = index != 0;
        m_pList->clear();
        std::vector<SUOQL_ROW> rows;
        const int r = m_pHelper->LoadOwnRecords(symbol, rows);
        for (const SUOQL_ROW& row : rows)
            AddRow(row);
        SetText(IDC_TOTAL, QString::number(rows.size()));
        if (r == 1) {
            Enable(IDC_PRINT, !m_bSymbolGiven);
        } else {
            ShowStatus(QStringLiteral("Order quantity limit not set for the selected Symbol."));
            Item(IDC_SYMBOL)->setFocus();
            Enable(IDC_PRINT, false);
        }
        return;
    }
    // -1 means no user id was entered. m_bQueryReady is false from a sent query until its reply
    // arrives with an error or a state other than 'D'; meanwhile another View is still sent, but
    // the list is not cleared and the sending status is not shown.
    const int r = m_pHelper->SendQueryRequest(user, symbol);
    if (r == -1) {
        ShowStatus(QStringLiteral("The User Id must be entered."));
        Item(IDC_USER)->setFocus();
        return;
    }
    if (r == 1 && m_bQueryReady) {
        m_pList->clear();
        ShowStatus(kSendingSUOQL);
        m_bQueryReady = false;
        Item(IDC_SYMBOL)->setFocus();
    }
}

void CSUOQLDialog::OnQueryReply(const uint8_t* message, std::size_t length)
{
    m_pList->clear();
    // Every error unblocks the next query. Only 16490 and 16486 move the focus, and 16486 also
    // sets the total to 0.
    const int error = LimitsWire::ErrorOf(message, length);
    if (error) {
        ShowStatus(CSUOQLHelper::ErrorText(error));
        if (error == 16490)
            Item(IDC_USER)->setFocus();
        if (error == 16486) {
            SetText(IDC_TOTAL, QStringLiteral("0"));
            Item(IDC_SYMBOL)->setFocus();
        }
        m_bQueryReady = true;
        return;
    }
    const auto q = CSUOQLHelper::ParseQueryReply(message, length);
    if (!q) {
        ShowStatus(QStringLiteral("Error in response - Please Try Again "));
        m_bQueryReady = true;
        return;
    }
    // m_nReceived adds up record counts across the replies of one View, and OnView sets it back to
    // 0.
    m_nReceived += q->recordCount;
    if (q->symbolCount > 0)
        Enable(IDC_PRINT, true);
    ShowStatus(QString());
    // A reply in state 'D' leaves View as it was and keeps m_bQueryReady false.
    if (q->state != 'D') {
        Enable(IDC_VIEW, true);
        m_bQueryReady = true;
    }
    if (Zora().m_nUserType == 4)
        Enable(IDC_ADD_MODIFY, true);
    Check(IDC_INDEX_TRADING, q->indexTrading);
    Check(IDC_LIMIT_TRADING, q->limitTrading);
    m_bIndexTradingShown = q->indexTrading;
    m_bLimitTradingShown = q->limitTrading;
    // The total is the record count for one symbol and the symbol count for "ALL", right-aligned
    // in four characters, e.g. 7 gives "   7"; readers trim it before toInt.
    SetText(IDC_TOTAL, QString::asprintf("%4d", m_bSymbolGiven ? q->recordCount : q->symbolCount));
    for (const SUOQL_ROW& row : q->rows)
        AddRow(row);
}

void CSUOQLDialog::OnRowChosen(int row)
{
    // Row -1, or a row with an empty symbol, disables Delete. Only user type 4 may delete, and a
    // chosen row's symbol, cut to 10 characters and trimmed, goes into the symbol box.
    m_nSelectedRow = row;
    const bool filled = row >= 0 && !m_pList->topLevelItem(row)->text(0).isEmpty();
    Enable(IDC_DELETE, filled && Zora().m_nUserType == 4);
    if (filled)
        SetText(IDC_SYMBOL, m_pList->topLevelItem(row)->text(0).left(10).trimmed());
}

// --- Add, modify, delete -------------------------------------------------------------------------

void CSUOQLDialog::OnAddModifyMode()
{
    // Either way the limit edits, unlimited boxes, Add and Modify stay disabled until
    // OnDetailsReply enables them, and the mode box stays usable so the mode can be left.
    const bool on = IsChecked(IDC_ADD_MODIFY);
    if (on) {
        ShowStatus(QStringLiteral("Add Modify SUOQL Selected"));
        EnableGroup(2, true);
        Enable(IDC_BULK, false);
        EnableGroup(3, false);
        Check(IDC_ADD_RADIO, true);
        Check(IDC_MOD_RADIO, false);
    } else {
        ShowStatus(QString());
        EnableGroup(2, false);
        Enable(IDC_BULK, true);
        EnableGroup(3, true);
        Check(IDC_ADD_RADIO, false);
        Check(IDC_MOD_RADIO, false);
        Item(IDC_SYMBOL)->setFocus();
    }
    for (int id : {IDC_NEW_BUY, IDC_NEW_SELL, IDC_BUY_UNLIMITED, IDC_SELL_UNLIMITED, IDC_ADD, IDC_MODIFY})
        Enable(id, false);
    Enable(IDC_ADD_MODIFY, true);
}

void CSUOQLDialog::OnGetDetails()
{
    Check(IDC_BUY_UNLIMITED, false);
    Check(IDC_SELL_UNLIMITED, false);
    // The Mod radio chooses the modify-details request; otherwise the add-details request goes
    // out.
    const int16_t code = IsChecked(IDC_MOD_RADIO) ? CSUOQLHelper::kModifyDetails : CSUOQLHelper::kAddDetails;
    const int r = m_pHelper->SendDetailsRequest(Text(IDC_USER), Text(IDC_SYMBOL), code);
    if (r == CSUOQLHelper::kInvalidSymbol)
        ShowStatus(QStringLiteral("Invalid Symbol."));
    else if (r == CSUOQLHelper::kAlreadySet)
        ShowStatus(QStringLiteral("Order quantity limit already set for the selected Symbol."));
    else if (r == 1)
        ShowStatus(kSendingSUOQL);
    // The input fields stay locked while a details request is out, and also after a refusal.
    for (int id : {IDC_NEW_BUY, IDC_NEW_SELL, IDC_BUY_UNLIMITED, IDC_SELL_UNLIMITED})
        Enable(id, false);
    if (r != 1) {
        Item(IDC_CANCEL_ENTRY)->setFocus();
        return;
    }
    // Symbol, list, user and market stay locked until OnDetailsReply, so the reply cannot be shown
    // against another choice.
    for (int id : {IDC_SYMBOL, IDC_LIST, IDC_USER, IDC_MARKET})
        Enable(id, false);
}

void CSUOQLDialog::ShowLimitsOf(const SUOQL_LIMIT_MSG& m, bool showSet)
{
    // For buy and then sell: -1 checks the unlimited box and locks the edit. The set label is
    // written only when showSet is true.
    const struct { int32_t set; int box, edit, shown; } rows[] = {
        {m.buySet, IDC_BUY_UNLIMITED, IDC_NEW_BUY, IDC_BUY_SET}, {m.sellSet, IDC_SELL_UNLIMITED, IDC_NEW_SELL, IDC_SELL_SET}};
    for (const auto& r : rows) {
        const bool unlimited = r.set == -1;
        Check(r.box, unlimited);
        Enable(r.edit, !unlimited);
        if (showSet)
            SetText(r.shown, SetLimitText(r.set));
    }
    // -1 used limits are shown as empty text.
    SetText(IDC_BUY_USED, m.buyUsed == -1 ? QString() : QString::number(m.buyUsed));
    SetText(IDC_SELL_USED, m.sellUsed == -1 ? QString() : QString::number(m.sellUsed));
}

void CSUOQLDialog::OnDetailsReply(const uint8_t* message, std::size_t length)
{
    // The query controls that OnGetDetails locked are unlocked before the error check, so an error
    // reply also frees them.
    for (int id : {IDC_SYMBOL, IDC_LIST, IDC_USER, IDC_MARKET})
        Enable(id, true);
    ShowStatus(QStringLiteral(" "));
    const int error = LimitsWire::ErrorOf(message, length);
    if (error) {
        ShowStatus(CSUOQLHelper::ErrorText(error));
        return;
    }
    const auto m = CSUOQLHelper::ParseRecordReply(message, length);
    // A reply that cannot be read leaves the inputs locked and the status blank.
    if (!m)
        return;
    for (int id : {IDC_NEW_BUY, IDC_NEW_SELL, IDC_BUY_UNLIMITED, IDC_SELL_UNLIMITED})
        Enable(id, true);
    // 'A' means the symbol may be added: only Add is offered, nothing is prefilled. Otherwise the
    // current limits are shown for modifying, with set labels only for a modify-details reply.
    if (m->action == 'A') {
        Enable(IDC_ADD, true);
        Enable(IDC_MODIFY, false);
    } else {
        Enable(IDC_MODIFY, true);
        Enable(IDC_ADD, false);
        ShowLimitsOf(*m, LimitsWire::CodeOf(message, length) == CSUOQLHelper::kModifyDetailsReply);
    }
    SetText(IDC_BUY_USED, m->buyUsed == -1 ? QString() : QString::number(m->buyUsed));
    SetText(IDC_SELL_USED, m->sellUsed == -1 ? QString() : QString::number(m->sellUsed));
    Item(IDC_NEW_BUY)->setFocus();
}

void CSUOQLDialog::OnAdd()
{
    m_nAction = 1;
    if (!CSUOQLHelper::IsAllDigits(Text(IDC_USER))) {
        ShowStatus(QStringLiteral("Invalid User"));
        Item(IDC_USER)->setFocus();
        return;
    }
    // Adding takes two requests. The add-details check goes out again, and m_bAddPending makes
    // OnHostReply send the add itself when the check returns no error.
    if (m_pHelper->SendDetailsRequest(Text(IDC_USER), Text(IDC_SYMBOL), CSUOQLHelper::kAddDetails) == 1)
        m_bAddPending = true;
}

void CSUOQLDialog::OnModify()
{
    m_nAction = 2;
    SendSetRecord(2);
}

void CSUOQLDialog::OnDelete()
{
    // Answering No keeps the record; otherwise its delete is sent for the selected row.
    if (kz::MessageBox(QStringLiteral("Do you want to Delete the selected SUOQL record ?"), QStringLiteral("SUOQL Query"),
                       MB_YESNO | MB_ICONQUESTION)
        == IDNO)
        return;
    m_nAction = 3;
    SendSetRecord(3);
}

bool CSUOQLDialog::SendSetRecord(int action)
{
    SUOQL_LIMIT_MSG m;
    m.userId = static_cast<int32_t>(std::strtol(Text(IDC_USER).toLatin1().constData(), nullptr, 10));
    // 1 add, 2 modify, 3 delete. A delete takes its symbol from the selected row and checks no
    // limits; with no valid row, nothing is sent.
    if (action == 3) {
        if (m_nSelectedRow < 0 || m_nSelectedRow >= m_pList->topLevelItemCount())
            return false;
        m.symbol = CSUOQLHelper::SymbolKey(m_pList->topLevelItem(m_nSelectedRow)->text(0));
        m.action = 'D';
    } else {
        m.symbol = CSUOQLHelper::SymbolKey(Text(IDC_SYMBOL));
        m.action = action == 1 ? 'A' : 'M';
        if (!m_pHelper->IsSymbolInMaster(QString::fromStdString(m.symbol))) {
            ShowStatus(QStringLiteral("Invalid Symbol."));
            return false;
        }
        const int32_t currentBuy = LimitOf(Text(IDC_BUY_SET));
        const int32_t currentSell = LimitOf(Text(IDC_SELL_SET));
        const bool buyEmpty = Text(IDC_NEW_BUY).isEmpty(), sellEmpty = Text(IDC_NEW_SELL).isEmpty();
        // A checked unlimited box gives -1, a typed number gives that number, and an empty edit
        // keeps the current set limit from its label (0 when the label is empty).
        auto newLimit = [&](int box, int edit, int32_t current) {
            if (IsChecked(box))
                return int64_t(-1);
            if (!Text(edit).isEmpty())
                return static_cast<int64_t>(std::strtoll(Text(edit).toLatin1().constData(), nullptr, 10));
            return int64_t(current);
        };
        const int64_t buy = newLimit(IDC_BUY_UNLIMITED, IDC_NEW_BUY, currentBuy);
        const int64_t sell = newLimit(IDC_SELL_UNLIMITED, IDC_NEW_SELL, currentSell);
        const int64_t buyUsed = LimitOf(Text(IDC_BUY_USED)), sellUsed = LimitOf(Text(IDC_SELL_USED));
        auto refuse = [&](const char* text, int focus) {
            ShowStatus(QString::fromLatin1(text));
            Item(focus)->setFocus();
            return false;
        };
        // The checks run in this order and the first failure stops. For example, current buy 500,
        // used 200 and a typed 150 are refused as less than the used limit.
        if (buyEmpty && sellEmpty && !IsChecked(IDC_BUY_UNLIMITED) && !IsChecked(IDC_SELL_UNLIMITED))
            return refuse("No Limits Entered.", IDC_NEW_BUY);
        if (buy != -1 && buy < buyUsed)
            return refuse("New Buy Set Limit less than the Used Limit.", IDC_NEW_BUY);
        if (buy > 999999999)
            return refuse("New Buy Set Limit greater than the Max Limit.", IDC_NEW_BUY);
        if (sell != -1 && sell < sellUsed)
            return refuse("New Sell Set Limit less than the Used Limit.", IDC_NEW_SELL);
        if (sell > 999999999)
            return refuse("New Sell Set Limit greater than the Max Limit.", IDC_NEW_SELL);
        // Limits equal to the current ones are refused, unless both are 0. So an add with empty
        // labels and 0 typed for both sides still goes out.
        if (!(buy == 0 && sell == 0) && buy == currentBuy && sell == currentSell) {
            ShowStatus(QStringLiteral("Limits not changed."));
            return false;
        }
        m.buySet = static_cast<int32_t>(buy);
        m.sellSet = static_cast<int32_t>(sell);
    }
    // Used limits are read from their labels, where empty gives 0. True means the record reached
    // the helper, whether or not the helper reports sending it.
    m_nTotalShown = Text(IDC_TOTAL).trimmed().toInt();
    m.buyUsed = LimitOf(Text(IDC_BUY_USED));
    m.sellUsed = LimitOf(Text(IDC_SELL_USED));
    if (m_pHelper->SendSetRequest(m))
        ShowStatus(kSendingSUOQL);
    return true;
}

void CSUOQLDialog::OnSetReply(const uint8_t* message, std::size_t length)
{
    for (int id : {IDC_SYMBOL, IDC_LIST, IDC_USER, IDC_MARKET})
        Enable(id, true);
    const int error = LimitsWire::ErrorOf(message, length);
    if (error) {
        // OnCancelEntry clears the status, so the error text has to be shown after it.
        OnCancelEntry();
        ShowStatus(CSUOQLHelper::ErrorText(error));
        return;
    }
    const auto m = CSUOQLHelper::ParseRecordReply(message, length);
    // Replies for a user other than the one shown change nothing.
    if (!m || QString::number(m->userId) != Text(IDC_USER))
        return;
    const QString symbol = QString::fromStdString(m->symbol).left(10).trimmed();
    const SUOQL_ROW row{m->symbol, m->buySet, m->buyUsed, m->sellSet, m->sellUsed};
    // An add appends the row and raises the total by one, e.g. "   7" becomes "8"; the success
    // text comes after OnCancelEntry, which would clear it.
    if (m->action == 'A') {
        ShowLimitsOf(*m, true);
        AddRow(row);
        m_nTotalShown = Text(IDC_TOTAL).trimmed().toInt() + 1;
        SetText(IDC_TOTAL, QString::number(m_nTotalShown));
        Enable(IDC_ADD, false);
        OnCancelEntry();
        ShowStatus(QStringLiteral("Add Successful."));
    } else if (m->action == 'D') {
        // A delete removes the row with that symbol and lowers the total. At 0 or below, Modify
        // and Delete are switched off.
        const int at = FindRow(symbol);
        if (at >= 0)
            delete m_pList->takeTopLevelItem(at);
        ShowStatus(QStringLiteral("Delete Successful."));
        m_nTotalShown = Text(IDC_TOTAL).trimmed().toInt() - 1;
        SetText(IDC_TOTAL, QString::number(m_nTotalShown));
        if (m_nTotalShown <= 0) {
            Enable(IDC_MODIFY, false);
            Enable(IDC_DELETE, false);
        }
        Item(IDC_SYMBOL)->setFocus();
    } else if (m->action == 'M') {
        ShowLimitsOf(*m, true);
        // A modify replaces the row in its own place; when the row is not in the list, the user is
        // asked to view again.
        const int at = FindRow(symbol);
        Enable(IDC_MODIFY, false);
        OnCancelEntry();
        if (at >= 0) {
            delete m_pList->takeTopLevelItem(at);
            AddRow(row, at);
            ShowStatus(QStringLiteral("Modify Successful."));
        } else {
            ShowStatus(QStringLiteral("Modify Successful.Please View the modifications."));
        }
    }
}

void CSUOQLDialog::OnCancelEntry()
{
    // Back to the plain query state: entry fields and boxes cleared, mode and radios unchecked,
    // group 2 off, and group 3 and the query controls on.
    for (int id : {IDC_NEW_BUY, IDC_NEW_SELL, IDC_BUY_SET, IDC_SELL_SET, IDC_BUY_USED, IDC_SELL_USED})
        SetText(id, QString());
    Check(IDC_BUY_UNLIMITED, false);
    Check(IDC_SELL_UNLIMITED, false);
    EnableGroup(2, false);
    Enable(IDC_ADD_MODIFY, true);
    Check(IDC_ADD_MODIFY, false);
    Check(IDC_ADD_RADIO, false);
    Check(IDC_MOD_RADIO, false);
    EnableGroup(3, true);
    for (int id : {IDC_BULK, IDC_SYMBOL, IDC_LIST, IDC_USER, IDC_MARKET})
        Enable(id, true);
    ShowStatus(QString());
    Item(IDC_SYMBOL)->setFocus();
}

void CSUOQLDialog::OnSetOptions()
{
    // The two flags go out as 1 or 0 for the user in the user box.
    if (m_pHelper->SendTradingOptions(IsChecked(IDC_LIMIT_TRADING) ? 1 : 0, IsChecked(IDC_INDEX_TRADING) ? 1 : 0,
                                      Text(IDC_USER)))
        ShowStatus(kSendingSUOQL);
}

void CSUOQLDialog::OnOptionsReply(const uint8_t* message, std::size_t length)
{
    const int error = LimitsWire::ErrorOf(message, length);
    if (error) {
        ShowStatus(CSUOQLHelper::ErrorText(error));
        return;
    }
    // A reply under 44 bytes changes no box and shows no status.
    if (length < 44)
        return;
    // Byte 42 turns limit trading on only for 'Y', while byte 43 keeps index trading on for
    // anything other than 'N'.
    Check(IDC_LIMIT_TRADING, message[42] == 'Y');
    Check(IDC_INDEX_TRADING, message[43] != 'N');
    ShowStatus(QStringLiteral("Modify Successful."));
}

// --- Print ---------------------------------------------------------------------------------------

QStringList CSUOQLDialog::PrintLines() const
{
    // Lines in order: title, end-of-report line, user summary, column heads, and one line per list
    // row. The summary's trading flags come from the last view or query reply, not from the check
    // boxes.
    char clock[32] = {};
    char day[32] = {};
    CUtility::FormatHostTime(0, clock);
    CUtility::FormatHostDate(0, day);
    const QString time = QString::fromLatin1(clock);
    const QString date = QString::fromLatin1(day);
    QStringList lines{CSUOQLHelper::FormatTitleLine(time, date), CSUOQLHelper::FormatEndOfReportLine()};
    lines << QString::asprintf("User Id  : %-5s ", Text(IDC_USER).left(5).toLatin1().constData()) + QString(2, ' ')
                 + QString::asprintf("Limit Trading Set: %4s ", m_bLimitTradingShown ? "YES" : "NO") + QString(1, ' ')
                 + QString::asprintf("Index Orders Allowed: %4s ", m_bIndexTradingShown ? "YES" : "NO") + QString(1, ' ')
                 + QString::asprintf("Total Symbols Set : %-10s ", Text(IDC_TOTAL).left(5).toLatin1().constData());
    lines << CSUOQLHelper::FormatColumnHeadLine();
    for (const QStringList& r : Rows()) {
        QString line = QString::asprintf("  %-10s ", r[0].toLatin1().constData());
        // Each limit takes 11 spaces and then 9 right-aligned characters. "unlimited" stays a word
        // and any other text goes through toLong, so "500" prints as six spaces and 500.
        for (int c = 1; c < 5; ++c)
            line += r[c] == QLatin1String("unlimited") ? QString::asprintf("           %9s", "unlimited")
                                                        : QString::asprintf("           %9ld", r[c].toLong());
        lines << line;
    }
    return lines;
}

void CSUOQLDialog::OnPrint()
{
    // An empty list prints nothing.
    if (m_pList->topLevelItemCount() == 0) {
        ShowStatus(QStringLiteral("No SUOQL Records for Printing."));
        return;
    }
    ShowStatus(QStringLiteral("Printing SUOQL Records."));
    Enable(IDC_DELETE, false);
    Enable(IDC_VIEW, false);
    EnableGroup(2, false);
    EnableGroup(1, false);
    // The printing subsystem takes these lines once it exists; until then they are kept.
    m_printed = PrintLines();
    // The lines stay in m_printed after printing.
    reportprint::Print(m_printed);
    ShowStatus(QStringLiteral("SUOQL Printing Completed."));
    // Delete and groups 1 and 2 stay off after printing; only View and the two mode boxes come
    // back.
    Enable(IDC_VIEW, true);
    Enable(IDC_ADD_MODIFY, true);
    Enable(IDC_BULK, true);
}

// --- Bulk upload ---------------------------------------------------------------------------------

void CSUOQLDialog::OnBulkMode()
{
    ShowStatus(QString());
    // The record and error counters are reset whenever the bulk box changes.
    SetText(IDC_RECORDS, QStringLiteral("0"));
    SetText(IDC_ERRORS, QStringLiteral("0"));
    if (IsChecked(IDC_BULK)) {
        // Bulk mode needs the session's bulk-upload selection; without it the box is unchecked
        // again.
        if (Zora().m_bBulkUploadSelected) {
            ShowStatus(QStringLiteral("Bulk Upload Selected"));
            EnableGroup(1, true);
            Enable(IDC_ADD_MODIFY, false);
            EnableGroup(3, false);
        } else {
            EnableGroup(1, false);
            ShowStatus(QStringLiteral("Functionality not available."));
            Check(IDC_BULK, false);
        }
    } else {
        // Leaving bulk mode clears the file name and the progress bar and returns to query mode.
        SetText(IDC_BULK_FILE, QString());
        EnableGroup(1, false);
        Enable(IDC_ADD_MODIFY, true);
        EnableGroup(3, true);
        qobject_cast<QProgressBar*>(Item(IDC_PROGRESS))->setValue(0);
    }
    Enable(IDC_BULK, true);
}

void CSUOQLDialog::OnBulkUpload()
{
    // At most 255 characters are taken; Prepare refuses paths over 249.
    const QString path = Text(IDC_BULK_FILE).left(255);
    m_bBulkRunning = true;
    m_bBulkStop = false;
    // Progress runs in 10 steps. OnBulkReply sets the records per step on its first reply.
    m_nRecordsPerStep = 0;
    m_nStepsLeft = 10;
    qobject_cast<QProgressBar*>(Item(IDC_PROGRESS))->setValue(0);
    SetText(IDC_RECORDS, QStringLiteral("0"));
    SetText(IDC_ERRORS, QStringLiteral("0"));
    Enable(IDC_BULK_START, false);
    Enable(IDC_BULK, false);
    // Requests still held from earlier are dropped before the new upload.
    m_pHelper->PendingQueue().DeleteList();
    // On failure, the buttons come back and nothing was sent.
    if (!m_pHelper->Bulk().Prepare(path)) {
        ShowStatus(QStringLiteral("Error opening input file for bulk-upload.Please check."));
        Item(IDC_BULK_FILE)->setFocus();
        m_bBulkRunning = false;
        Enable(IDC_BULK_START, true);
        Enable(IDC_BULK, true);
        return;
    }
    m_pHelper->ResetErrors();
    SetText(IDC_RECORDS, QString::number(m_pHelper->Bulk().RecordCount()));
    // The first record goes out on the posted message, after this handler has returned.
    PostMessage(WM_ORDER_ACTION);
}

void CSUOQLDialog::OnBulkStep()
{
    if (m_bBulkRunning && !m_bBulkStop) {
        bool sent = false;
        // True while a record was taken. When it was sent, OnBulkReply schedules the next step;
        // when it failed its checks, the next step is posted at once.
        if (m_pHelper->SendNextBulkRecord(&sent)) {
            if (sent) {
                ShowStatus(QStringLiteral("Waiting for Bulk update response."));
            } else {
                // A record that failed its checks costs no interval.
                SetText(IDC_ERRORS, QString::number(m_pHelper->ErrorCount()));
                PostMessage(WM_ORDER_ACTION);
            }
            return;
        }
    }
    // A stopped or finished upload ends here, once, while it is still marked running.
    if (!m_bBulkRunning)
        return;
    EndBulk(false);
}

void CSUOQLDialog::EndBulk(bool)
{
    // The timer is stopped and the file closed before the results are reported. The error box
    // shows once per upload, and its flag is cleared.
    m_bBulkRunning = false;
    KillTimer(kBulkTimer);
    m_pHelper->Bulk().Close();
    if (m_pHelper->ErrorFlag()) {
        kz::MessageBox(QStringLiteral("Error occured in Bulk Upload.\nPlease check the input file."),
                       QStringLiteral("SUOQL Bulk Upload"), MB_OK);
        SetText(IDC_ERRORS, QString::number(m_pHelper->ErrorCount()));
    }
    m_pHelper->ClearErrorFlag();
    ShowStatus(m_bBulkStop ? QStringLiteral("Stopped Bulk Update.") : QStringLiteral("Bulk Update Processing Completed."));
    // The stop flag is set after the status is chosen, so a later step finds nothing running.
    m_bBulkStop = true;
    Enable(IDC_BULK_START, true);
    Enable(IDC_BULK, true);
    Item(IDC_BULK_FILE)->setFocus();
}

void CSUOQLDialog::OnBulkReply(const uint8_t* message, std::size_t length)
{
    ShowStatus(QStringLiteral("Bulk Update Response received."));
    const int error = LimitsWire::ErrorOf(message, length);
    if (error) {
        // Only replies with an error count; WriteResult writes "Success" for 0 or the error code
        // into the record in work.
        m_pHelper->CountError();
        SetText(IDC_ERRORS, QString::number(m_pHelper->ErrorCount()));
    }
    m_pHelper->Bulk().WriteResult(error);
    auto* bar = qobject_cast<QProgressBar*>(Item(IDC_PROGRESS));
    const int records = m_pHelper->Bulk().RecordCount();
    const int processed = m_pHelper->Bulk().Processed();
    // With 25 records, each step is 2, so the bar gains 10 at records 2, 4, up to 20, and reaches
    // 100 at record 20. Under 10 records the step is 0, and the bar stays at 0 until the last
    // reply.
    if (m_nStepsLeft == 10 && m_nRecordsPerStep == 0)
        m_nRecordsPerStep = records / 10;
    if (m_nRecordsPerStep && processed % m_nRecordsPerStep == 0 && m_nStepsLeft > 0) {
        bar->setValue(bar->value() + 10);
        --m_nStepsLeft;
    }
    // Once every record is answered, the steps left fill the bar to 100.
    if (processed == records)
        while (m_nStepsLeft > 0) {
            bar->setValue(bar->value() + 10);
            --m_nStepsLeft;
        }
    // This error ends the upload at once: the file is closed, held records are dropped, and no
    // further step is scheduled.
    if (error == LimitsWire::kBulkUpdateNotAllowed) {
        ShowStatus(QStringLiteral("Bulk Update stopped."));
        EnableGroup(1, false);
        Enable(IDC_BULK, true);
        m_pHelper->Bulk().Close();
        m_pHelper->PendingQueue().DeleteList();
        m_bBulkRunning = false;
        m_bBulkStop = true;
        kz::MessageBox(QStringLiteral("Error occured while Bulk update.\nPlease check in put CSV file for Errors."),
                       QStringLiteral("SUOQL Bulk Update"), MB_OK);
        m_pHelper->ClearErrorFlag();
        return;
    }
    // The next record waits for the session's limits interval. If the timer cannot be started, the
    // step runs at once.
    if (!SetTimer(kBulkTimer, Zora().m_wLimitsValue))
        OnBulkStep();
}

void CSUOQLDialog::OnBulkCancel()
{
    SetText(IDC_BULK_FILE, QString());
    // With no upload running, Cancel only clears the bulk fields; user type 4 also returns to the
    // query and add/modify state.
    if (!m_bBulkRunning) {
        m_pHelper->Bulk().Close();
        EnableGroup(1, false);
        ShowStatus(QStringLiteral("Bulk-Upload cancelled"));
        SetText(IDC_RECORDS, QStringLiteral("0"));
        SetText(IDC_ERRORS, QStringLiteral("0"));
        qobject_cast<QProgressBar*>(Item(IDC_PROGRESS))->setValue(0);
        Item(IDC_SYMBOL)->setFocus();
        if (Zora().m_nUserType == 4) {
            Check(IDC_BULK, false);
            Enable(IDC_BULK, true);
            Enable(IDC_ADD_MODIFY, true);
            EnableGroup(3, true);
        }
        return;
    }
    if (kz::MessageBox(QStringLiteral("Bulk Upload in progress !\nDo You want to cancel it in between ?"),
                       QStringLiteral("SUOQL Bulk Upload"), MB_YESNO)
        != IDYES)
        return;
    // The upload still counts as running; its next step, from the timer or a post, finds
    // m_bBulkStop set and ends through EndBulk with "Stopped Bulk Update."
    m_pHelper->Bulk().Close();
    // Requests held for credit belong to the cancelled upload: they are not sent later.
    m_pHelper->PendingQueue().DeleteList();
    m_bBulkStop = true;
    ShowStatus(QStringLiteral("Bulk-Upload cancelled in between,all records not completed."));
}

void CSUOQLDialog::OnExit()
{
    // The file is closed and held requests are dropped before the dialog ends.
    m_pHelper->Bulk().Close();
    m_pHelper->PendingQueue().DeleteList();
    done(0);
}
