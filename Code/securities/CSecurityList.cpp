/*
 * Runs the one security-list dialog. The criteria fields search the common database, each match is
 * listed once per market type, and the chosen rows can be sent to a market watch, dragged,
 * printed, or moved into a portfolio list. Every row keeps its token and market type index as data
 * on its first cell, which RowOf, SelectedRows and AllRows read back for sorting, dragging and
 * item blocks. OnSearch runs FindSecurities, which picks a mode and fills a list from the
 * database, then AddFoundRows, which filters by market type and eligibility. Selecting rows
 * publishes the first selected security as a 52-byte record; exiting or closing publishes an empty
 * one.
 */
#include "securities/CSecurityList.h"

#include "securities/CSecurityPrint.h"
#include "core/ORDER_INIT_DATA.h"
#include "shell/WindowServices.h"
#include "controls/CKPOleDropTarget.h"
#include "core/ByteWriter.h"
#include "core/UtilTime.h"
#include "localdb/UtilVocab.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/ldb_records.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CUtility.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QDrag>
#include <QMimeData>

#include <algorithm>
#include <cstring>

namespace {

// A QPointer turns null once the dialog is deleted (it deletes itself on close), so Open can then
// build a new one.
QPointer<CSecurityList>& ListInstance()
{
    static QPointer<CSecurityList> instance;
    return instance;
}

// Letters for market types 0, 1 and 2, indexed by typeIndex; they fill column 0 and the start of
// the published record.
const char* const kTypeLetters[] = {"N", "O", "D"};

QString ListFixed(const char* text, std::size_t width) { return QString::fromLatin1(text, qsizetype(strnlen(text, width))); }

// Copies at most size - 1 bytes and never writes the last byte, so out must already be zeroed for
// the text to end in a zero. Every caller in this file passes a zero-initialised buffer.
void ListCopy(char* out, std::size_t size, const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    std::strncpy(out, bytes.constData(), size - 1);
}

// Zero, negative or unformattable host times give an empty string, so an unset date shows as a
// blank cell.
QString DateOf(int32_t hostTime)
{
    char text[16] = {};
    if (hostTime <= 0 || !UtilTime::FormatHostDate(uint32_t(hostTime), text))
        return QString();
    return QString::fromLatin1(text);
}

QString SeriesText(const char* series)
{
    const QString s = ListFixed(series, 3);
    // A series of "XX" is shown as an empty cell.
    return s == QLatin1String("XX") ? QString() : s;
}

QString EligibilityText(char flag)
{
    // '1' and '0' map to the two eligibility texts; any other byte leaves the cell blank.
    return flag == '1' ? QStringLiteral("ELIGIBLE") : flag == '0' ? QStringLiteral("NOT ELIGIBLE") : QString();
}

// The role under which the column-0 item stores {token, typeIndex}.
constexpr int kRowDataRole = Qt::UserRole + 1;

} // namespace

CSecurityList* CSecurityList::Instance() { return ListInstance().data(); }

CSecurityList* CSecurityList::Open()
{
    // With a list already open this returns null and shows nothing; otherwise it returns the new
    // dialog.
    if (ListInstance())
        return nullptr;
    auto* dialog = new CSecurityList();
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    ListInstance() = dialog;
    // The session's single-instance entry: a log-off destroys the list with the session.
    gApp.ClaimSingleInstance(SingleInstanceSlot::SecurityList, dialog);
    dialog->show();
    dialog->activateWindow();
    return dialog;
}


// The order of steps matters: the widgets must exist before Connect wires them and before
// ClearList and EnablePortfolioButtons reach the buttons. The criteria combos are filled only when
// market session 1 is logged on, so they stay empty when it is not.
CSecurityList::CSecurityList() : QDialog(nullptr)
{
    setWindowTitle(QStringLiteral("Security List / Portfolio Setup"));
    setObjectName(QStringLiteral("CSecurityList"));
    auto* grid = new QGridLayout(this);
    BuildCriteria(grid);
    BuildLists(grid);
    Connect();
    ClearList(IDC_SECURITIES);
    EnablePortfolioButtons(false);
    if (gApp.m_MarketSession[1].m_bLoggedOn)
        FillCriteriaLists();
    FillPortfolioCombo();
    // Starts with an empty current-security record until a row is selected.
    PublishCurrentSecurity(nullptr);
    LoadFreeFloat(FreeFloatPath());
    // Rows dragged from the list carry the kind 39: market watches (mask 7) and this dialog
    // (mask 36, into the portfolio list) take them.
    m_pDropTarget = new CKPOleDropTarget();
    m_pDropTarget->setParent(this);
    // The drop target is registered on the dialog, but drops are handed to the portfolio list.
    m_pDropTarget->Register(this);
    m_pDropTarget->m_pTargetWnd = m_pPortfolio;
    m_pDropTarget->m_nAcceptMask = 36;
    // The filter on the viewport is what turns a left-button drag into OnBeginDrag.
    m_pSecurities->viewport()->installEventFilter(this);
    CreateEndpoint(QStringLiteral("SecurityList"));
    // Registration counts as done only for an index of 0 or above; the destructor, OnExit and
    // closeEvent undo only a successful one.
    m_bRegistered = gApp.RegisterWindow(kWindowType, this) >= 0;
}

// A label with its control below it.
void CSecurityList::AddLabelled(QGridLayout* grid, const char* label, QWidget* w, int row, int col)
{
    grid->addWidget(new QLabel(QString::fromLatin1(label), this), row, col);
    grid->addWidget(w, row + 1, col);
}

QPushButton* CSecurityList::AddButton(QGridLayout* grid, int id, const char* text, int row, int col)
{
    auto* b = new QPushButton(QString::fromLatin1(text), this);
    // Buttons are kept by id, so Button, ClearList and the enable steps reach them without a field
    // of their own.
    m_Buttons[id] = b;
    grid->addWidget(b, row, col);
    return b;
}

// The search criteria and the Search button (rows 0 to 2).
void CSecurityList::BuildCriteria(QGridLayout* grid)
{
    const auto addLabelled = [&](const char* label, QWidget* w, int row, int col) {
        AddLabelled(grid, label, w, row, col);
    };
    m_pName = new QLineEdit(this);
    // Matches the 25 bytes FindSecurities reads from the name.
    m_pName->setMaxLength(25);
    m_pEligibility = new QComboBox(this);
    m_pBookType = new QComboBox(this);
    m_pInstrument = new QComboBox(this);
    m_pSymbol = new QLineEdit(this);
    m_pSymbol->setMaxLength(10);
    m_pSeries = new QLineEdit(this);
    m_pSeries->setMaxLength(2);
    m_pDate = new QLineEdit(this);
    m_pMarket = new QComboBox(this);
    addLabelled("Security Name", m_pName, 0, 0);
    addLabelled("Eligibility", m_pEligibility, 0, 1);
    addLabelled("Market", m_pBookType, 0, 2);
    addLabelled("Instrument", m_pInstrument, 0, 3);
    addLabelled("Symbol", m_pSymbol, 0, 4);
    addLabelled("Series", m_pSeries, 0, 5);
    addLabelled("Settlement Date", m_pDate, 0, 6);
    addLabelled("Mkt", m_pMarket, 0, 7);
    m_pToday = new QCheckBox(QStringLiteral("Display Today's Listing Security Eligible for Trading"), this);
    m_pIsinCheck = new QCheckBox(QStringLiteral("Search based on ISIN"), this);
    m_pIsin = new QLineEdit(this);
    m_pIsin->setMaxLength(12);
    // Accepts only letters and digits, up to 12. The field stays disabled until the ISIN check box
    // is ticked.
    m_pIsin->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9]{0,12}")), m_pIsin));
    m_pIsin->setEnabled(false);
    grid->addWidget(m_pToday, 2, 0, 1, 3);
    grid->addWidget(m_pIsinCheck, 2, 3, 1, 2);
    grid->addWidget(m_pIsin, 2, 5, 1, 2);
    AddButton(grid, IDC_SEARCH, "&Search", 2, 7);
}

// The security and portfolio lists, the portfolio name, the buttons and the status line.
void CSecurityList::BuildLists(QGridLayout* grid)
{
    const auto button = [&](int id, const char* text, int row, int col) { return AddButton(grid, id, text, row, col); };
    // The column order fixes the indexes used elsewhere: 0 market letter, 4 settlement date, 5
    // name, 6 eligibility, 7 ISIN.
    m_pSecurities = new QTableWidget(0, 8, this);
    m_pSecurities->setHorizontalHeaderLabels({"Mkt", "Instru", "Symbol", "Ser", "Settlement Date", "Name", "Eligibility", "ISIN"});
    const int widths[] = {15, 60, 90, 30, 80, 190, 130, 130};
    for (int c = 0; c < 8; ++c)
        m_pSecurities->setColumnWidth(c, widths[c]);
    m_pPortfolio = new QTableWidget(0, 5, this);
    m_pPortfolio->setHorizontalHeaderLabels({"Mkt", "Instru", "Symbol", "Ser", "Settlement Date"});
    for (int c = 0; c < 5; ++c)
        m_pPortfolio->setColumnWidth(c, c == 2 ? 85 : widths[c]);
    for (QTableWidget* list : {m_pSecurities, m_pPortfolio}) {
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // Users may drag sections to reorder them, but item(row, c) uses logical columns, so the
        // code's indexes still hold.
        list->horizontalHeader()->setSectionsMovable(true);
        list->verticalHeader()->hide();
    }
    grid->addWidget(m_pSecurities, 3, 0, 1, 5);
    m_pPortfolioName = new QComboBox(this);
    m_pPortfolioName->setEditable(true);
    // The combo is editable so a new name can be typed; NoInsert keeps Enter from adding the typed
    // text as an item.
    m_pPortfolioName->setInsertPolicy(QComboBox::NoInsert);
    m_pPortfolioName->lineEdit()->setMaxLength(10);
    AddLabelled(grid, "Portfolio Name", m_pPortfolioName, 4, 5);
    grid->addWidget(m_pPortfolio, 3, 5, 1, 3);
    button(IDC_SELECT_ALL, "Select &All", 6, 0);
    button(IDC_CLEAR_ALL, "&Clear All", 6, 1);
    button(IDC_SET_TO_MW, "Set T&o MW", 6, 2);
    button(IDC_PRINT, "&Print", 6, 3);
    button(IDC_EXIT, "E&xit", 6, 4);
    button(IDC_PF_TO_MW, "Set To M&W", 7, 5);
    button(IDC_PF_DELETE, "&Delete", 7, 6);
    button(IDC_PF_MOVE, "&Move", 7, 7);
    button(IDC_PF_MOVE_ALL, "Mov&e All", 8, 5);
    button(IDC_PF_REMOVE, "&Remove ", 8, 6);
    button(IDC_PF_REMOVE_ALL, "Remove Al&l", 8, 7);
    button(IDC_PF_SAVE, "Sa&ve", 9, 5);
    button(IDC_PF_PRINT, "Prin&t", 9, 6);
    m_pStatus = new QLabel(this);
    grid->addWidget(m_pStatus, 10, 0, 1, 8);
}

void CSecurityList::Connect()
{
    connect(m_Buttons[IDC_SEARCH], &QPushButton::clicked, this, &CSecurityList::OnSearch);
    connect(m_Buttons[IDC_SELECT_ALL], &QPushButton::clicked, this, &CSecurityList::OnSelectAll);
    connect(m_Buttons[IDC_CLEAR_ALL], &QPushButton::clicked, this, &CSecurityList::OnClearAll);
    connect(m_Buttons[IDC_SET_TO_MW], &QPushButton::clicked, this, &CSecurityList::OnSecuritiesToMarketWatch);
    connect(m_Buttons[IDC_PRINT], &QPushButton::clicked, this, [this] { PrintList(IDC_SECURITIES); });
    connect(m_Buttons[IDC_EXIT], &QPushButton::clicked, this, &CSecurityList::OnExit);
    connect(m_Buttons[IDC_PF_TO_MW], &QPushButton::clicked, this, &CSecurityList::OnPortfolioToMarketWatch);
    connect(m_Buttons[IDC_PF_DELETE], &QPushButton::clicked, this, &CSecurityList::OnDeletePortfolio);
    connect(m_Buttons[IDC_PF_MOVE], &QPushButton::clicked, this, &CSecurityList::OnMove);
    connect(m_Buttons[IDC_PF_MOVE_ALL], &QPushButton::clicked, this, &CSecurityList::OnMoveAll);
    connect(m_Buttons[IDC_PF_REMOVE], &QPushButton::clicked, this, &CSecurityList::OnRemove);
    connect(m_Buttons[IDC_PF_REMOVE_ALL], &QPushButton::clicked, this, &CSecurityList::OnRemoveAll);
    connect(m_Buttons[IDC_PF_SAVE], &QPushButton::clicked, this, &CSecurityList::OnSavePortfolio);
    connect(m_Buttons[IDC_PF_PRINT], &QPushButton::clicked, this, [this] { PrintList(IDC_PORTFOLIO); });
    connect(m_pToday, &QCheckBox::clicked, this, &CSecurityList::OnTodaysListingCheck);
    connect(m_pIsinCheck, &QCheckBox::clicked, this, &CSecurityList::OnIsinCheck);
    connect(m_pSecurities, &QTableWidget::itemSelectionChanged, this, &CSecurityList::OnSecurityListClick);
    connect(m_pSecurities->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { SortList(IDC_SECURITIES, c); });
    connect(m_pPortfolio->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { SortList(IDC_PORTFOLIO, c); });
    // A new instrument discards symbol, series, date and the result list together.
    connect(m_pInstrument, &QComboBox::activated, this, [this] {
        m_pSymbol->clear();
        m_pSeries->clear();
        m_pDate->clear();
        ClearList(IDC_SECURITIES);
        m_pStatus->clear();
    });
    // A new book type clears only the results and status; typed criteria stay.
    connect(m_pBookType, &QComboBox::activated, this, [this] {
        ClearList(IDC_SECURITIES);
        m_pStatus->clear();
    });
    connect(m_pPortfolioName, &QComboBox::activated, this, &CSecurityList::OnPortfolioSelChange);
    // textEdited fires only for user typing, not for text set by code.
    connect(m_pPortfolioName->lineEdit(), &QLineEdit::textEdited, this, &CSecurityList::OnPortfolioEditUpdate);
}

// The market, book types, instruments and eligibilities of the lending market.
void CSecurityList::FillCriteriaLists()
{
    // Sets m_nMarket to 1 and offers just this one market in the Mkt combo.
    m_nMarket = 1;
    m_pMarket->addItem(QStringLiteral("ZORA"));
    m_pBookType->addItems({QStringLiteral("ALL"), QStringLiteral("NORMAL"), QStringLiteral("ODDLOT"), QStringLiteral("RETDEBT")});
    // Item data is the instrument id, 0 for ALL; FindSecurities reads it back and uses a
    // settlement date only for ids above 50.
    m_pInstrument->addItem(QStringLiteral("ALL"), 0);
    // The store reports -2 after every full walk: the list it fills is the answer.
    LdbList<ldb_instrument_info> instruments;
    if (CKovaPlusDB* db = GetKovaPlusDB())
        db->GetAllInstruments(instruments);
    // Null entries in the returned list are skipped.
    for (const auto& i : instruments)
        if (i)
            m_pInstrument->addItem(ListFixed(i->instrument_name, sizeof i->instrument_name), int(i->instrument_id));
    m_pEligibility->addItems({QStringLiteral("ALL"), QStringLiteral("ELIGIBLE"), QStringLiteral("NOT ELIGIBLE")});
}

CSecurityList::~CSecurityList()
{
    // Releases the slot and the registration again for a dialog destroyed without OnExit or close,
    // such as on log-off; m_bRegistered keeps the removal to once.
    gApp.ReleaseSingleInstance(SingleInstanceSlot::SecurityList, this);
    if (m_bRegistered)
        gApp.RemoveRegisteredWindow(kWindowType, this);
    if (IsWindow())
        DestroyWindow();
}

QTableWidget* CSecurityList::List(int id) const
{
    // Any other id gives null. ClearList dereferences the result, so it must be called with one of
    // the two ids.
    return id == IDC_SECURITIES ? m_pSecurities : id == IDC_PORTFOLIO ? m_pPortfolio : nullptr;
}

QPushButton* CSecurityList::Button(int id) const { return m_Buttons.value(id, nullptr); }
QString CSecurityList::StatusText() const { return m_pStatus->text(); }
void CSecurityList::SetStatus(const QString& text) { m_pStatus->setText(text); }

void CSecurityList::ClearList(int listId)
{
    // Clearing the result list also disables the buttons that need rows; OnSearch enables Print
    // and Select All again when rows come back.
    List(listId)->setRowCount(0);
    if (listId == IDC_SECURITIES)
        for (int id : {IDC_PRINT, IDC_SELECT_ALL, IDC_CLEAR_ALL, IDC_SET_TO_MW})
            m_Buttons[id]->setEnabled(false);
}

// Cells beyond the list's column count are dropped. Only the column-0 item carries the row data.
void CSecurityList::AppendRow(QTableWidget* list, const QStringList& cells, RowData data)
{
    const int row = list->rowCount();
    list->insertRow(row);
    for (int c = 0; c < cells.size() && c < list->columnCount(); ++c) {
        auto* item = new QTableWidgetItem(cells[c]);
        if (c == 0)
            item->setData(kRowDataRole, QVariantList{data.token, data.typeIndex});
        list->setItem(row, c, item);
    }
}

// An out-of-range row, a missing first item or data without two entries gives the RowData
// defaults.
CSecurityList::RowData CSecurityList::RowOf(int listId, int row) const
{
    RowData d;
    const QTableWidget* list = List(listId);
    if (!list || row < 0 || row >= list->rowCount() || !list->item(row, 0))
        return d;
    const QVariantList v = list->item(row, 0)->data(kRowDataRole).toList();
    if (v.size() == 2) {
        d.token = v[0].toInt();
        d.typeIndex = int16_t(v[1].toInt());
    }
    return d;
}

std::vector<CSecurityList::RowData> CSecurityList::SelectedRows(int listId) const
{
    std::vector<RowData> out;
    const QTableWidget* list = List(listId);
    if (!list)
        return out;
    // Selection is read from column 0, which row selection marks along with the rest of the row.
    // The result follows row order, not the order of clicks.
    for (int r = 0; r < list->rowCount(); ++r)
        if (list->item(r, 0) && list->item(r, 0)->isSelected())
            out.push_back(RowOf(listId, r));
    return out;
}

std::vector<CSecurityList::RowData> CSecurityList::AllRows(int listId) const
{
    std::vector<RowData> out;
    if (const QTableWidget* list = List(listId))
        for (int r = 0; r < list->rowCount(); ++r)
            out.push_back(RowOf(listId, r));
    return out;
}

// Gives the top-most selected result row, with the texts of columns 0 to 6 (market letter through
// eligibility).
bool CSecurityList::FirstSelectedRow(RowData& data, QStringList& texts) const
{
    for (int r = 0; r < m_pSecurities->rowCount(); ++r)
        if (m_pSecurities->item(r, 0) && m_pSecurities->item(r, 0)->isSelected()) {
            data = RowOf(IDC_SECURITIES, r);
            texts.clear();
            for (int c = 0; c <= 6; ++c)
                texts << (m_pSecurities->item(r, c) ? m_pSecurities->item(r, c)->text() : QString());
            return true;
        }
    return false;
}

void CSecurityList::PublishCurrentSecurity(const RowData* row)
{
    // A zero-filled record of fixed text fields. The letter is at 0; instrument at 2 (up to 6
    // bytes); symbol at 9 (up to 10); series at 20 (up to 2); date at 23 (up to 11); strike at 35
    // (up to 10); option type at 46 (up to 2). Each field starts past the longest text of the one
    // before, so a zero byte always follows each field.
    unsigned char record[52] = {};
    CKovaPlusDB* db = GetKovaPlusDB();
    ldb_security_info s{};
    // A null row, a type index outside 0 to 2, no database or an unknown token publishes the
    // all-zero record.
    if (row && row->typeIndex >= 0 && row->typeIndex <= 2 && db && db->GetSecurityInfo(row->token, &s) == 0) {
        auto* text = reinterpret_cast<char*>(record);
        std::strcpy(text, kTypeLetters[row->typeIndex]);
        std::memcpy(text + 2, s.instrument_name, strnlen(s.instrument_name, 6));
        std::memcpy(text + 9, s.symbol, strnlen(s.symbol, 10));
        std::memcpy(text + 20, s.series, strnlen(s.series, 2));
        // A stored -1 is written as the text "-1" rather than a formatted date.
        if (s.expiry_date == -1)
            std::strcpy(text + 23, "-1");
        else
            ListCopy(text + 23, 12, DateOf(s.expiry_date));
        if (s.strike_price == -1)
            std::strcpy(text + 35, "-1");
        else
            ListCopy(text + 35, 11, QString::asprintf("%.2f", s.strike_price / 100.0));
        std::memcpy(text + 46, s.option_type, strnlen(s.option_type, 2));
    }
    // Both copies: the one the record store keeps and the one the session's readers (snap
    // quote, market movement) read as the current security.
    gApp.m_Utility.StoreSecurityRecord(record);
    std::memcpy(gApp.m_SelectedSecurity, record, sizeof record);
}

// typeIndex must be 0 to 2, since it indexes both kTypeLetters and s.market.
void CSecurityList::AppendSecurityRow(const ldb_security_info& s, int typeIndex, bool)
{
    AppendRow(m_pSecurities,
              {QString::fromLatin1(kTypeLetters[typeIndex]), ListFixed(s.instrument_name, sizeof s.instrument_name),
               ListFixed(s.symbol, sizeof s.symbol), SeriesText(s.series), DateOf(s.expiry_date),
               ListFixed(s.company_name, sizeof s.company_name), EligibilityText(s.market[typeIndex].eligibility),
               ListFixed(s.isin, sizeof s.isin)},
              RowData{s.token, int16_t(typeIndex)});
}

namespace {
// What a search asks the database for.
enum SearchMode { Today, Isin, AllInstruments, ByInstrument };
} // namespace

// The securities the criteria name, read from the database; the search's mode.
int CSecurityList::FindSecurities(LdbList<ldb_security_info>& found)
{
    // The first option that applies decides the search: today's listing, then ISIN, then an ALL or
    // blank instrument, then a key built from instrument, symbol, series and date. A typed name
    // narrows only the last two.
    CKovaPlusDB* db = GetKovaPlusDB();
    SearchMode mode;
    const QByteArray name = m_pName->text().left(25).toLatin1();
    if (m_pToday->isChecked()) {
        mode = Today;
        char today[16] = {};
        // Formats host time 0, which gives today's date, then parses that text back into the host
        // date that the listing query takes.
        UtilTime::FormatHostDate(0, today);
        uint16_t d[3] = {}, t[3] = {};
        const int64_t date = UtilTime::ParseHostDateTime(d, today, t, nullptr);
        if (db)
            db->GetSecListedToday(uint32_t(date), found);
    } else if (m_pIsinCheck->isChecked()) {
        mode = Isin;
        char isin[16] = {};
        // The ISIN is cut to 12 characters and goes into a zeroed 16-byte buffer, so it always
        // ends in a zero.
        ListCopy(isin, sizeof isin, m_pIsin->text().left(12));
        if (db)
            db->GetISIN(isin, found);
    } else if (m_pInstrument->currentText() == QLatin1String("ALL") || m_pInstrument->currentText().isEmpty()) {
        mode = AllInstruments;
        if (db) {
            if (name.isEmpty())
                db->GetMultipleSecurity(ldb_security_key{}, found);
            else
                db->GetMultipleSecurity(name.constData(), found);
        }
    } else {
        mode = ByInstrument;
        const int code = m_pInstrument->currentData().toInt();
        ldb_security_key key{};
        ListCopy(key.instrument_name, sizeof key.instrument_name, m_pInstrument->currentText().left(6));
        ListCopy(key.symbol, sizeof key.symbol, m_pSymbol->text().left(10));
        ListCopy(key.series, sizeof key.series, m_pSeries->text().left(2));
        // Expiry and strike start at -1 and the option type at "XX"; below, only the expiry may be
        // replaced.
        key.expiry_date = -1;
        key.strike_price = -1;
        std::memcpy(key.option_type, "XX", 3);
        // Only instrument ids above 50 with a typed date search by settlement date. For example,
        // id 51 with a date takes the parsed date, while id 10 ignores the date field.
        if (code > 50 && !m_pDate->text().isEmpty()) {
            uint16_t d[3] = {}, t[3] = {};
            key.expiry_date = int32_t(UtilTime::ParseHostDateTime(d, m_pDate->text().toLatin1().constData(), t, nullptr));
        }
        if (db) {
            if (name.isEmpty())
                db->GetMultipleSecBySelection(key, found);
            else
                db->GetMultipleSecBySelection(name.constData(), key, found);
        }
    }
    // Returned as an int; AddFoundRows branches on the same enum.
    return mode;
}

// The rows of the found securities, per market type their criteria allow.
void CSecurityList::AddFoundRows(const LdbList<ldb_security_info>& found, int mode)
{
    // The filters of the criteria searches: market type m (0 all, else type m - 1) and
    // eligibility e ('2' any).
    const int m = std::max(0, CAppSession::GetBookTypeIndex(m_pBookType->currentText()));
    const QString eligibility = m_pEligibility->currentText();
    const char e = eligibility == QLatin1String("ELIGIBLE") ? '1' : eligibility == QLatin1String("NOT ELIGIBLE") ? '0' : '2';
    for (const auto& sp : found) {
        if (!sp)
            continue;
        const ldb_security_info& s = *sp;
        const bool upper = UtilVocab::IsUpperRangeToken(s.token) != 0;
        const bool security = UtilVocab::IsSecurityToken(s.token) != 0;
        // Today's listing skips upper-range and index tokens and adds one row for each market type
        // whose eligibility is not '0'. The eligibility and book type combos are disabled in this
        // mode.
        if (mode == Today) {
            if (upper || UtilVocab::IsIndexToken(s.token))
                continue;
            for (int j = 0; j < 3; ++j)
                if (s.market[j].eligibility != '0')
                    AppendSecurityRow(s, j, true);
            continue;
        }
        // An ISIN search lists all three market types without filters.
        if (mode == Isin) {
            for (int j = 0; j < 3; ++j)
                AppendSecurityRow(s, j, true);
            continue;
        }
        // In the ALL search, tokens that are neither security nor upper-range are dropped.
        // Upper-range tokens pass only when the book type is all (0) or the first type (1).
        if (mode == AllInstruments && ((!security && !upper) || (upper && m != 0 && m != 1)))
            continue;
        for (int j = 0; j < 3; ++j) {
            // A type applies when the book type is all or equals j + 1, for non-security tokens in
            // the ALL search, or for upper-range tokens in an instrument search. For example, book
            // type 2 on a security token adds only j = 1.
            const bool applies = m == 0 || m == j + 1 || (mode == AllInstruments && !security) || (mode == ByInstrument && upper);
            if (!applies)
                continue;
            if (e == '2' || e == s.market[j].eligibility)
                AppendSecurityRow(s, j, true);
            // An upper-range token stops after its first applicable type, whether or not that type
            // passed the eligibility filter, so it gives at most one row.
            if (upper)
                break;
        }
    }
}

void CSecurityList::OnSearch()
{
    m_pStatus->clear();
    ClearList(IDC_SECURITIES);
    // The portfolio controls are locked before each search; selecting a row can enable them again.
    LockExchangePortfolio();
    m_Buttons[IDC_CLEAR_ALL]->setEnabled(false);
    LdbList<ldb_security_info> found;
    // The search runs inside this call, so the next SetStatus replaces this text before control
    // returns to the event loop.
    SetStatus(QStringLiteral("   Please Wait  ..."));
    const int mode = FindSecurities(found);
    AddFoundRows(found, mode);
    if (m_pSecurities->rowCount() > 0) {
        // A fresh result has no selection yet, so the published record is emptied.
        PublishCurrentSecurity(nullptr);
        m_Buttons[IDC_PRINT]->setEnabled(true);
        m_Buttons[IDC_SELECT_ALL]->setEnabled(true);
        // NoUpdate makes row 0 current without selecting it, so Clear All and Set To MW stay
        // disabled until the user selects a row.
        m_pSecurities->setCurrentCell(0, 0, QItemSelectionModel::NoUpdate);
        m_pSecurities->setFocus(Qt::OtherFocusReason);
    }
    SetStatus(m_pSecurities->rowCount() > 0 ? QStringLiteral("%1 records found.").arg(m_pSecurities->rowCount())
                                            : QStringLiteral("No records found."));
}

// Runs on every selection change of the result list and publishes the top-most selected row.
void CSecurityList::OnSecurityListClick()
{
    const std::vector<RowData> rows = SelectedRows(IDC_SECURITIES);
    const QString portfolio = m_pPortfolioName->currentText();
    if (rows.empty()) {
        m_Buttons[IDC_CLEAR_ALL]->setEnabled(false);
        m_Buttons[IDC_SET_TO_MW]->setEnabled(false);
        PublishCurrentSecurity(nullptr);
        return;
    }
    m_Buttons[IDC_CLEAR_ALL]->setEnabled(true);
    m_Buttons[IDC_SET_TO_MW]->setEnabled(true);
    // The portfolio buttons are enabled only when the portfolio name has at least two characters.
    if (portfolio.size() > 1) {
        EnablePortfolioButtons(true);
        LockExchangePortfolio();
    }
    PublishCurrentSecurity(&rows.front());
}

void CSecurityList::OnSelectAll()
{
    m_pSecurities->setFocus(Qt::OtherFocusReason);
    m_pSecurities->selectAll();
    // Called directly as well, so the buttons and the published record are updated even when
    // selectAll changed nothing.
    OnSecurityListClick();
}

void CSecurityList::OnClearAll()
{
    // Clearing the selection emits itemSelectionChanged, so OnSecurityListClick also publishes the
    // empty record.
    m_pSecurities->clearSelection();
    m_Buttons[IDC_CLEAR_ALL]->setEnabled(false);
    m_Buttons[IDC_SET_TO_MW]->setEnabled(false);
    m_Buttons[IDC_SELECT_ALL]->setFocus(Qt::OtherFocusReason);
}

void CSecurityList::OnTodaysListingCheck()
{
    // While ticked, every other criterion is disabled, ISIN option included, since FindSecurities
    // ignores them in that mode. Unticking clears the typed criteria and the results.
    const bool on = m_pToday->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(m_pSymbol), static_cast<QWidget*>(m_pSeries), static_cast<QWidget*>(m_pDate),
                       static_cast<QWidget*>(m_pBookType), static_cast<QWidget*>(m_pInstrument), static_cast<QWidget*>(m_pName),
                       static_cast<QWidget*>(m_pEligibility), static_cast<QWidget*>(m_pIsinCheck)})
        w->setEnabled(!on);
    if (!on) {
        m_pSymbol->clear();
        m_pSeries->clear();
        m_pDate->clear();
        ClearList(IDC_SECURITIES);
        m_pStatus->clear();
    }
}

void CSecurityList::OnIsinCheck()
{
    // The ISIN search likewise disables every other criterion, including today's listing.
    // Unticking clears the ISIN, the typed criteria and the results.
    const bool on = m_pIsinCheck->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(m_pSymbol), static_cast<QWidget*>(m_pSeries), static_cast<QWidget*>(m_pDate),
                       static_cast<QWidget*>(m_pBookType), static_cast<QWidget*>(m_pInstrument), static_cast<QWidget*>(m_pName),
                       static_cast<QWidget*>(m_pEligibility), static_cast<QWidget*>(m_pToday)})
        w->setEnabled(!on);
    m_pIsin->setEnabled(on);
    if (!on) {
        m_pIsin->clear();
        m_pSymbol->clear();
        m_pSeries->clear();
        m_pDate->clear();
        ClearList(IDC_SECURITIES);
        m_pStatus->clear();
    }
}

void CSecurityList::OnSecuritiesToMarketWatch()
{
    m_pStatus->clear();
    if (SelectedRows(IDC_SECURITIES).empty()) {
        SetStatus(QStringLiteral("No Securities Selected"));
        return;
    }
    // The result is not checked: with no visible market watch nothing happens and no status is
    // shown.
    PostToFirstVisibleMarketWatch(WM_ADD_SELECTED_SECURITIES);
}

bool CSecurityList::PostToFirstVisibleMarketWatch(UINT message)
{
    // Walks the registered market watches in task order and posts to the first one that is live
    // and visible. It returns false when none qualifies or the post fails.
    for (int i = 0; i < gApp.GetTaskCount(WindowType::MarketWatch); ++i) {
        KzWindow* watch = gApp.GetTaskInfo(WindowType::MarketWatch, i).pWnd;
        auto* widget = dynamic_cast<QWidget*>(watch);
        if (watch && watch->IsWindow() && widget && widget->isVisible())
            return watch->PostMessage(message, 0, 0) != 0;
    }
    return false;
}

QMimeData* CSecurityList::DragData() const
{
    auto* data = new QMimeData;
    // The kind number 39 lets the market watches (mask 7) and this dialog (mask 36) take it.
    data->setText(QString::number(kDragKind));
    const std::vector<RowData> rows = SelectedRows(IDC_SECURITIES);
    // Each selected row takes kItemSize bytes: the token as 32 bits at offset 0 and typeIndex as
    // 16 bits at offset 4. Unlike ItemsBlock, no count comes first.
    QByteArray bytes(qsizetype(kItemSize * rows.size()), '\0');
    hostmsg::ByteWriter out(reinterpret_cast<uint8_t*>(bytes.data()), std::size_t(bytes.size()));
    for (std::size_t i = 0; i < rows.size(); ++i)
        out.I32(kItemSize * i, rows[i].token).I16(kItemSize * i + 4, rows[i].typeIndex);
    data->setData(QLatin1String(kRowsMimeType), bytes);
    return data;
}

HGLOBAL CSecurityList::ItemsBlock(bool listed) const
{
    // listed picks the whole portfolio list; otherwise the selected result rows are used.
    const std::vector<RowData> rows = listed ? AllRows(IDC_PORTFOLIO) : SelectedRows(IDC_SECURITIES);
    if (rows.empty())
        return nullptr;
    // A 32-bit count followed by one entry per row in the DragData layout; two rows take 4 + 2 *
    // kItemSize bytes. The caller gets the unlocked block and owns it.
    const std::size_t size = 4 + kItemSize * rows.size();
    HGLOBAL block = kz::GlobalAlloc(static_cast<long long>(size));
    auto* bytes = static_cast<uint8_t*>(kz::GlobalLock(block));
    if (!bytes) {
        kz::GlobalFree(block);
        return nullptr;
    }
    hostmsg::ByteWriter out(bytes, size);
    out.U32(0, static_cast<uint32_t>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i)
        out.I32(4 + kItemSize * i, rows[i].token).I16(4 + kItemSize * i + 4, rows[i].typeIndex);
    kz::GlobalUnlock(block);
    return block;
}

void CSecurityList::AddWatchRows(const std::vector<WatchRow>& rows)
{
    // Each row is inserted at the next index from the top, so the batch lands above existing rows
    // in its own order.
    int at = 0;
    for (const WatchRow& r : rows) {
        m_pSecurities->insertRow(at);
        const QString cells[] = {r.letter, r.instrument, r.symbol, r.series == QLatin1String("XX") ? QString() : r.series,
                                 r.settlementDate == QLatin1String("-1") ? QString() : r.settlementDate, r.name};
        // The market letter picks the type index; an unknown letter falls back to 0. Only the
        // first six columns are filled.
        int type = 0;
        for (int j = 0; j < 3; ++j)
            if (r.letter == QLatin1String(kTypeLetters[j]))
                type = j;
        for (int c = 0; c < 6; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c == 0)
                item->setData(kRowDataRole, QVariantList{r.token, type});
            m_pSecurities->setItem(at, c, item);
        }
        ++at;
    }
    m_Buttons[IDC_SELECT_ALL]->setEnabled(true);
}

// Rebuilds the list in ascending order of the clicked column. Without a database nothing is
// sorted.
void CSecurityList::SortList(int listId, int column)
{
    QTableWidget* list = List(listId);
    CKovaPlusDB* db = GetKovaPlusDB();
    if (!list || !db)
        return;
    struct Entry {
        QStringList cells;
        RowData data;
        ldb_security_info s{};
        bool known = false;
    };
    std::vector<Entry> rows;
    for (int r = 0; r < list->rowCount(); ++r) {
        Entry e;
        for (int c = 0; c < list->columnCount(); ++c)
            e.cells << (list->item(r, c) ? list->item(r, c)->text() : QString());
        e.data = RowOf(listId, r);
        // Sort keys come from the database record rather than the cell text; rows whose token is
        // unknown never compare as less, and stable_sort keeps ties in their current order.
        e.known = db->GetSecurityInfo(e.data.token, &e.s) == 0;
        rows.push_back(std::move(e));
    }
    auto key = [column](const Entry& e) -> QString {
        switch (column) {
        case 0: return QString::fromLatin1(kTypeLetters[std::clamp<int>(e.data.typeIndex, 0, 2)]);
        case 1: return ListFixed(e.s.instrument_name, sizeof e.s.instrument_name);
        case 2: return ListFixed(e.s.symbol, sizeof e.s.symbol);
        case 3: return ListFixed(e.s.series, sizeof e.s.series);
        case 5: return ListFixed(e.s.company_name, sizeof e.s.company_name);
        case 6: return EligibilityText(e.s.market[std::clamp<int>(e.data.typeIndex, 0, 2)].eligibility);
        case 7: return ListFixed(e.s.isin, sizeof e.s.isin);
        default: return QString();
        }
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const Entry& a, const Entry& b) {
        if (!a.known || !b.known)
            return false;
        // Settlement dates are compared as numbers, with -1 taken as 0, so unset dates sort first.
        if (column == 4)
            return (a.s.expiry_date == -1 ? 0 : int64_t(a.s.expiry_date)) < (b.s.expiry_date == -1 ? 0 : int64_t(b.s.expiry_date));
        return key(a).compare(key(b), Qt::CaseInsensitive) < 0;
    });
    // Rows are rebuilt from their saved text and data, so the displayed text is kept, but the
    // selection is not.
    list->setRowCount(0);
    for (const Entry& e : rows)
        AppendRow(list, e.cells, e.data);
}

QStringList CSecurityList::PrintLines(int listId) const
{
    const QTableWidget* list = List(listId);
    QStringList lines;
    if (!list)
        return lines;
    const bool securities = listId == IDC_SECURITIES;
    lines << (securities ? QStringLiteral(" Security List Print Info")
                         : QStringLiteral(" Portfolio List Print Info") + QString(16, QLatin1Char(' ')) +
                               QStringLiteral("     PORTFOLIO : ") + m_pPortfolioName->currentText());
    lines << QStringLiteral("End of Report");
    lines << (securities ? QStringLiteral("Mkt   Instr       Symbol          Ser     Settlement Date         Security Name     ")
                         : QStringLiteral("Mkt       Instr           Symbol              Ser         Settlement Date             "));
    // The first five cells are padded to 6, 12, 16, 8 and 17 characters for results, or 10, 16,
    // 20, 12 and 21 for the portfolio. leftJustified pads but never cuts, so a longer cell pushes
    // the rest right. Result rows then add the name unpadded.
    const int widths[2][5] = {{6, 12, 16, 8, 17}, {10, 16, 20, 12, 21}};
    for (int r = 0; r < list->rowCount(); ++r) {
        QString line;
        for (int c = 0; c < 5; ++c)
            line += (list->item(r, c) ? list->item(r, c)->text() : QString()).leftJustified(widths[securities ? 0 : 1][c]);
        if (securities && list->item(r, 5))
            line += list->item(r, 5)->text();
        lines << line;
    }
    return lines;
}

void CSecurityList::PrintList(int listId)
{
    // While a print is running this returns without a status message.
    if (CSecurityPrint::IsPrinting())
        return;
    const QTableWidget* list = List(listId);
    if (!list || list->rowCount() == 0) {
        SetStatus(QStringLiteral("No Data avilable for Printing"));
        return;
    }
    const QStringList lines = PrintLines(listId);
    CSecurityPrint::Job job;
    // PrintLines always returns at least three lines for a valid list, so indexes 0 and 1 exist.
    job.title = lines[0];
    job.closing = lines[1];
    job.lines = lines.mid(2);
    CSecurityPrint::Print(job);
}

QPixmap CSecurityList::DragImage() const
{
    QStringList lines;
    // Shows at most the first six selected rows, with columns 0 to 6 joined by spaces.
    for (int r = 0; r < m_pSecurities->rowCount() && lines.size() < 6; ++r) {
        if (!m_pSecurities->item(r, 0) || !m_pSecurities->item(r, 0)->isSelected())
            continue;
        QString line;
        for (int c = 0; c <= 6; ++c)
            line += (m_pSecurities->item(r, c) ? m_pSecurities->item(r, c)->text() : QString()) + QLatin1Char(' ');
        lines << line;
    }
    QFont font(QStringLiteral("Times New Roman"));
    font.setPointSize(7);
    const QFontMetrics metrics(font);
    int width = 1;
    for (const QString& l : lines)
        width = std::max(width, metrics.horizontalAdvance(l));
    // The image is as wide as the longest line and one text line high per row, at least 1 by 1
    // pixel.
    QPixmap image(width, std::max(1, int(lines.size()) * metrics.height()));
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(QColor(0, 128, 0));
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(0, i * metrics.height() + metrics.ascent(), lines[i]);
    return image;
}

void CSecurityList::OnBeginDrag()
{
    if (SelectedRows(IDC_SECURITIES).empty())
        return;
    auto* drag = new QDrag(m_pSecurities);
    drag->setMimeData(DragData());
    drag->setPixmap(DragImage());
    // exec returns only when the drag ends, so the cursor check below sees where it ended.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    // A drag that ends over the portfolio list moves the rows there, when Move is allowed.
    if (m_Buttons[IDC_PF_MOVE]->isEnabled() && m_pPortfolio->rect().contains(m_pPortfolio->mapFromGlobal(QCursor::pos())))
        OnMove();
}

bool CSecurityList::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_pSecurities->viewport()) {
        // A press records the start point. A move with the left button held at least the platform
        // drag distance away starts the drag and swallows the event.
        if (e->type() == QEvent::MouseButtonPress)
            m_DragStart = static_cast<QMouseEvent*>(e)->position().toPoint();
        else if (e->type() == QEvent::MouseMove && (static_cast<QMouseEvent*>(e)->buttons() & Qt::LeftButton) &&
                 (static_cast<QMouseEvent*>(e)->position().toPoint() - m_DragStart).manhattanLength() >= QApplication::startDragDistance()) {
            OnBeginDrag();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void CSecurityList::OnExit()
{
    // Publishes an empty record and drops the registration and the slot before closing. closeEvent
    // then finds m_bRegistered false, and the destructor releases the slot again.
    PublishCurrentSecurity(nullptr);
    if (m_bRegistered)
        gApp.RemoveRegisteredWindow(kWindowType, this);
    m_bRegistered = false;
    gApp.ReleaseSingleInstance(SingleInstanceSlot::SecurityList, this);
    close();
}

void CSecurityList::closeEvent(QCloseEvent* e)
{
    // Closing from the title bar does the same publish and unregister as OnExit; the flag keeps it
    // to once.
    if (m_bRegistered) {
        PublishCurrentSecurity(nullptr);
        gApp.RemoveRegisteredWindow(kWindowType, this);
        m_bRegistered = false;
    }
    QDialog::closeEvent(e);
}

void CSecurityList::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    // Esc follows the same path as the Exit button.
    case Qt::Key_Escape: OnExit(); return;
    case Qt::Key_F1:
    case Qt::Key_F2:
    {
        // An order entry (mode 5) from the security list (source 7), all else zero: the order
        // initiator takes the security from the first selected row of the result list. Mode 7
        // would name a depth view that fills the order itself, and the initiator drops it.
        ORDER_INIT_DATA r{};
        r.nSide = static_cast<i16>(e->key() == Qt::Key_F1 ? 1 : 2);
        r.nMode = 5;
        r.nSource = 7;
        kz::StartOrder(r);
        return;
    }
    // F4 is the keyboard form of Set To MW.
    case Qt::Key_F4: OnSecuritiesToMarketWatch(); return;
    default: QDialog::keyPressEvent(e);
    }
}
