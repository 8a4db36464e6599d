/*
 * Shows the lending market's movement over the day for one contract, split into time intervals,
 * with the day's prices and order totals. The user picks a book type and a contract, which is
 * prefilled from the market watch when it suits a logged-on market. Search checks the contract
 * against the local database and posts a request to the CM or ZORA network window. Replies arrive
 * as data blocks through WindowProc and are added to the list until the last part clears m_bBusy
 * and unlocks the form. Print and Save then use the same list and value fields; m_nInstrumentCode
 * and m_lToken, set during validation, decide which market and report layout apply.
 */
#include "securities/CMarketMovement.h"
#include "controls/WireText.h"
#include "shell/WindowServices.h"

#include "securities/CSecurityPrint.h"
#include "core/UtilTime.h"
#include "localdb/UtilVocab.h"
#include "hostcomm/HostMessage.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/ldb_records.h"
#include "platform/KzAppLog.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CUtilBlocks.h"
#include "session/CUtility.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>

#include <cstring>

namespace {

// The single live dialog. QPointer becomes null when the dialog is destroyed, so Instance() never
// returns a dangling pointer.
QPointer<CMarketMovement>& MovementInstance()
{
    static QPointer<CMarketMovement> instance;
    return instance;
}

// Headings for the list, which is created with exactly six columns; the row loops in ShowReply
// also fill six cells.
const char* const kSixColumns[] = {"Time Interval", "Borrow Order Qty", "Lend Order Qty", "Trade Qty", "High Price", "Low Price"};
// The label at index v sits above m_pValues[v], so this order must follow the Value indexes.
const char* const kValueLabels[] = {"High Price", "Low Price", "Open Price", "Last Traded Price", "Total Borrow Order",
                                    "Total Lend Order", "Total Traded Qty", "Today's Low OI", "Today's High OI",
                                    "Today's Opening OI"};

// Refusal texts used both when prefilling from the watch and when Search rejects a contract whose
// market is not logged on.
const QString kNotCmText = QStringLiteral("Capital Market Data not available in the current logged on ZORA market.");
const QString kNotZoraText = QStringLiteral("ZORA Data not available in the currently logged in Capital Market.");

// Copies at most size - 1 Latin-1 bytes. strncpy leaves no terminator when the text is longer, so
// the target must already be zeroed, as the value-initialised key in ValidateContract is.
// Characters outside Latin-1 become '?'.
void CopyText(char* out, std::size_t size, const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    std::strncpy(out, bytes.constData(), size - 1);
}

// leftJustified pads with spaces but does not cut longer text, so a long cell pushes the following
// cells to the right.
QString Pad(const QString& text, int width) { return text.leftJustified(width); }

} // namespace

// Null when no dialog is open.
CMarketMovement* CMarketMovement::Instance() { return MovementInstance().data(); }

// The logged-on flags are read once here and decide the book-type choices and whether the watch
// security is taken. m_bRegistered records whether registration for replies succeeded, so removal
// happens only in that case.
CMarketMovement::CMarketMovement(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Market Movement"));
    setObjectName(QStringLiteral("CMarketMovement"));
    // Session 0 is treated as CM and session 1 as ZORA throughout this file.
    const bool cm = gApp.m_MarketSession[0].m_bLoggedOn != 0, zora = gApp.m_MarketSession[1].m_bLoggedOn != 0;
    BuildForm(new QGridLayout(this), cm, zora);
    TakeWatchSecurity(cm, zora);
    CreateEndpoint(QStringLiteral("MarketMovement"));
    m_bRegistered = gApp.RegisterWindow(kWindowType, this) >= 0;
    MovementInstance() = this;
}

// The selection, the list, the values and the buttons.
void CMarketMovement::BuildForm(QGridLayout* grid, bool cm, bool zora)
{
    // Book types follow the sessions: ALL only when CM alone is logged on, NORMAL always, and
    // ODDLOT and RETDEBT only with CM. For example, with both markets logged on the list is
    // NORMAL, ODDLOT, RETDEBT. NORMAL, which always exists, is then selected.
    m_pBookType = new QComboBox(this);
    if (cm && !zora)
        m_pBookType->addItem(QStringLiteral("ALL"));
    m_pBookType->addItem(QStringLiteral("NORMAL"));
    if (cm)
        m_pBookType->addItems({QStringLiteral("ODDLOT"), QStringLiteral("RETDEBT")});
    m_pBookType->setCurrentIndex(m_pBookType->findText(QStringLiteral("NORMAL")));
    m_pInstrument = new QLineEdit(this);
    m_pSymbol = new QLineEdit(this);
    // These limits match the left(10) and left(2) cuts used when the key and the request are
    // built.
    m_pSymbol->setMaxLength(10);
    m_pSeries = new QLineEdit(this);
    m_pSeries->setMaxLength(2);
    // The request carries the symbol and series as single bytes: nothing else is taken.
    kz::controls::LimitToWire(m_pSymbol, UtilText::WireSet::Graphic);
    kz::controls::LimitToWire(m_pSeries, UtilText::WireSet::Alnum);
    m_pDate = new QLineEdit(this);
    m_pStrike = new QLineEdit(this);
    m_pOption = new QLineEdit(this);
    // Each pair puts its label in grid row 0 and its editor in row 1. After the loop col is 7, so
    // Search takes column 7 and the list spans eight columns.
    const std::pair<const char*, QWidget*> selection[] = {
        {"Market Type", m_pBookType}, {"Instrument", m_pInstrument}, {"Symbol", m_pSymbol}, {"Series", m_pSeries},
        {"Settlement Date", m_pDate}, {"Strike Price", m_pStrike}, {"Option", m_pOption}};
    int col = 0;
    for (const auto& [label, w] : selection) {
        grid->addWidget(new QLabel(QString::fromLatin1(label), this), 0, col);
        grid->addWidget(w, 1, col++);
    }
    m_pSearch = new QPushButton(QStringLiteral("&Search"), this);
    grid->addWidget(m_pSearch, 1, col);
    m_pList = new QTableWidget(0, 6, this);
    QStringList headings;
    for (const char* h : kSixColumns)
        headings << QString::fromLatin1(h);
    m_pList->setHorizontalHeaderLabels(headings);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pList->verticalHeader()->hide();
    grid->addWidget(m_pList, 2, 0, 1, col + 1);
    // Five value fields per row pair: v / 5 picks label row 3 or 5 and field row 4 or 6, and v % 5
    // picks the column. For example, v = 7 goes to label row 5, column 2. The fields are disabled
    // because they only display values.
    for (int v = 0; v < ValueCount; ++v) {
        grid->addWidget(new QLabel(QString::fromLatin1(kValueLabels[v]), this), 3 + 2 * (v / 5), v % 5);
        m_pValues[v] = new QLineEdit(this);
        m_pValues[v]->setEnabled(false);
        grid->addWidget(m_pValues[v], 4 + 2 * (v / 5), v % 5);
    }
    m_pStatus = new QLabel(this);
    grid->addWidget(m_pStatus, 7, 0, 1, 4);
    m_pPrint = new QPushButton(QStringLiteral("&Print"), this);
    m_pSave = new QPushButton(QStringLiteral("Sa&ve"), this);
    m_pExit = new QPushButton(QStringLiteral("E&xit"), this);
    grid->addWidget(m_pPrint, 8, 0);
    grid->addWidget(m_pSave, 8, 1);
    grid->addWidget(m_pExit, 8, 2);
    // Print and Save stay off until a complete reply has filled the list.
    m_pPrint->setEnabled(false);
    m_pSave->setEnabled(false);
    m_pSearch->setDefault(true);
    connect(m_pSearch, &QPushButton::clicked, this, &CMarketMovement::OnSearch);
    connect(m_pPrint, &QPushButton::clicked, this, &CMarketMovement::OnPrint);
    connect(m_pSave, &QPushButton::clicked, this, &CMarketMovement::OnSave);
    // reject() goes through done(), which ends the registration.
    connect(m_pExit, &QPushButton::clicked, this, &QDialog::reject);
}

// The current security of the market watch, when it suits a logged-on market.
void CMarketMovement::TakeWatchSecurity(bool cm, bool zora)
{
    // The session security record is read at fixed offsets: a letter string at 0, the instrument
    // at 2 (up to 7 bytes), the symbol at 9 (11), the series at 20 (3) and the settlement date at
    // 23 (12). strnlen bounds each read, and the zeroed buffer leaves unfilled fields empty.
    unsigned char record[52] = {};
    gApp.m_Utility.GetSessionSecurityRecord(record);
    const char* letter = reinterpret_cast<const char*>(record);
    const QString instrument = QString::fromLatin1(reinterpret_cast<const char*>(record + 2), qsizetype(strnlen(reinterpret_cast<const char*>(record + 2), 7)));
    // The form is prefilled only when the letter string is set and is not exactly "S", and an
    // instrument is named.
    if (letter[0] != '\0' && std::strcmp(letter, "S") != 0 && !instrument.isEmpty()) {
        ldb_instrument_info info{};
        CKovaPlusDB* db = GetKovaPlusDB();
        // The code is 0 when there is no database or the instrument does not validate, and then
        // nothing is prefilled. Codes 1 to 50 count as CM and codes above 50 as ZORA. For example,
        // code 30 with only ZORA logged on shows kNotCmText.
        const int code = db && db->ValidateInstrument(instrument.toLatin1().constData(), &info) == 0 ? info.instrument_id : 0;
        if (code >= 1 && code <= 50 && !cm)
            SetStatus(kNotCmText);
        else if (code > 50 && !zora)
            SetStatus(kNotZoraText);
        else if (code > 0)
            SetContract(m_pBookType->currentText(), instrument, code,
                        QString::fromLatin1(reinterpret_cast<const char*>(record + 9), qsizetype(strnlen(reinterpret_cast<const char*>(record + 9), 11))),
                        QString::fromLatin1(reinterpret_cast<const char*>(record + 20), qsizetype(strnlen(reinterpret_cast<const char*>(record + 20), 3))),
                        QString::fromLatin1(reinterpret_cast<const char*>(record + 23), qsizetype(strnlen(reinterpret_cast<const char*>(record + 23), 12))));
    }
}

// Removes the registration only if done() has not already removed it, and destroys the native
// window when one exists.
CMarketMovement::~CMarketMovement()
{
    if (m_bRegistered)
        gApp.RemoveRegisteredWindow(kWindowType, this);
    if (IsWindow())
        DestroyWindow();
}

void CMarketMovement::done(int r)
{
    // Closing ends the registration: a reply that arrives afterwards reaches no window.
    if (m_bRegistered)
        gApp.RemoveRegisteredWindow(kWindowType, this);
    // Clearing the flag keeps the destructor from removing the registration a second time.
    m_bRegistered = false;
    QDialog::done(r);
}

// The book type changes only when the text is one of the combo's items. The enabled fields follow
// the code: series for codes up to 50 or above 1000, strike and option only above 1000. For
// example, code 60 disables all three.
void CMarketMovement::SetContract(const QString& bookType, const QString& instrument, int instrumentCode, const QString& symbol,
                                  const QString& series, const QString& settlementDate, const QString& strike, const QString& option)
{
    const int book = m_pBookType->findText(bookType);
    if (book >= 0)
        m_pBookType->setCurrentIndex(book);
    m_pInstrument->setText(instrument);
    m_nInstrumentCode = instrumentCode;
    m_pSymbol->setText(symbol);
    m_pSeries->setText(series);
    m_pDate->setText(settlementDate);
    m_pStrike->setText(strike);
    m_pOption->setText(option);
    m_pSeries->setEnabled(instrumentCode <= 50 || instrumentCode > 1000);
    m_pStrike->setEnabled(instrumentCode > 1000);
    m_pOption->setEnabled(instrumentCode > 1000);
}

QString CMarketMovement::StatusText() const { return m_pStatus->text(); }
QString CMarketMovement::ValueText(Value v) const { return m_pValues[v]->text(); }
void CMarketMovement::SetStatus(const QString& text) { m_pStatus->setText(text); }

// Returns an empty string for a cell that has no item.
QString CMarketMovement::Cell(int row, int column) const
{
    const QTableWidgetItem* item = m_pList->item(row, column);
    return item ? item->text() : QString();
}

// Clears the rows and value fields but keeps the status text.
void CMarketMovement::ClearResult()
{
    m_pList->setRowCount(0);
    for (QLineEdit* e : m_pValues)
        e->clear();
}

// Series and date follow the same code rules as SetContract, and the date is editable only for
// codes above 50. The Print and Save buttons are left to the callers.
void CMarketMovement::SetSelectionEnabled(bool on)
{
    for (QWidget* w : {static_cast<QWidget*>(m_pBookType), static_cast<QWidget*>(m_pInstrument), static_cast<QWidget*>(m_pSymbol)})
        w->setEnabled(on);
    m_pSeries->setEnabled(on && (m_nInstrumentCode <= 50 || m_nInstrumentCode > 1000));
    m_pDate->setEnabled(on && m_nInstrumentCode > 50);
    m_pList->setEnabled(on);
    m_pSearch->setEnabled(on);
}

// Returns -2 when there is no database or no matching security, 1 when the token is a security
// token, 3 when market 0 has status 3, and 2 otherwise. It stores the token for the report and the
// save folder. The instrument code changes only when the typed instrument is found; otherwise the
// previous code stays.
int CMarketMovement::ValidateContract()
{
    // The instrument the user typed decides the market through its code.
    CKovaPlusDB* db = GetKovaPlusDB();
    ldb_instrument_info instrument{};
    if (db && !m_pInstrument->text().isEmpty() && db->GetInstrumentInfo(m_pInstrument->text().left(6).toLatin1().constData(), &instrument) == 0)
        m_nInstrumentCode = instrument.instrument_id;
    ldb_security_key key{};
    CopyText(key.instrument_name, sizeof key.instrument_name, m_pInstrument->text().left(6));
    CopyText(key.symbol, sizeof key.symbol, m_pSymbol->text().left(10));
    uint16_t date[3] = {}, time[3] = {};
    const QByteArray dateText = m_pDate->text().toLatin1();
    // The expiry is -1 when no date is typed, otherwise the parsed host date. The CM branch below
    // overrides it.
    key.expiry_date = dateText.isEmpty() ? -1 : int32_t(UtilTime::ParseHostDateTime(date, dateText.constData(), time, nullptr));
    // Three key shapes by code. Up to 50 the key uses the series, with no expiry or strike, option
    // "XX" and qualifier 0. From 51 to 1000 it uses the series and date, with no strike, "XX" and
    // qualifier 99. Above 1000 it uses the date, strike and option.
    if (m_nInstrumentCode <= 50) {
        CopyText(key.series, sizeof key.series, m_pSeries->text().left(2));
        key.expiry_date = -1;
        key.strike_price = -1;
        // Copies "XX" with its terminator, so option_type must hold at least three bytes.
        std::memcpy(key.option_type, "XX", 3);
        key.contract_qualifier = 0;
    } else if (m_nInstrumentCode <= 1000) {
        CopyText(key.series, sizeof key.series, m_pSeries->text().left(2));
        key.strike_price = -1;
        std::memcpy(key.option_type, "XX", 3);
        key.contract_qualifier = 99;
    } else {
        // Options: the strike (in hundredths) and the option type the user gave name the contract.
        key.strike_price = int32_t(std::llround(m_pStrike->text().toDouble() * 100.0));
        CopyText(key.option_type, sizeof key.option_type, m_pOption->text().left(2));
        key.contract_qualifier = 0;
    }
    ldb_security_info s{};
    if (!db || db->IsValidSecurity(key, &s) != 0)
        return -2;
    m_lToken = s.token;
    if (UtilVocab::IsSecurityToken(s.token))
        return 1;
    return s.market[0].status == 3 ? 3 : 2;
}

// Ignored while a request is outstanding. The list is cleared before validation, so a refused
// search leaves it empty.
void CMarketMovement::OnSearch()
{
    if (m_bBusy)
        return;
    ClearResult();
    const int result = ValidateContract();
    const bool cm = gApp.m_MarketSession[0].m_bLoggedOn != 0, zora = gApp.m_MarketSession[1].m_bLoggedOn != 0;
    QString refusal;
    // A result must match a logged-on market and a code on that side. For example, result 1 with
    // code 60 is refused with the CM text even when CM is logged on. Result 3 is always refused.
    if (result == 1 && !(cm && m_nInstrumentCode <= 50))
        refusal = kNotCmText;
    else if (result == 2 && !(zora && m_nInstrumentCode > 50))
        refusal = kNotZoraText;
    else if (result == 3)
        refusal = QStringLiteral("Security/Contract is suspended in the normal market.");
    else if (result == -2)
        refusal = QStringLiteral("Not a valid contract");
    if (!refusal.isEmpty()) {
        kz::Beep();
        SetStatus(refusal);
        m_pPrint->setEnabled(false);
        m_pSave->setEnabled(false);
        return;
    }
    if (!SendRequest()) {
        // Nothing left: the dialog stays usable instead of waiting for an answer that never comes.
        SetStatus(QStringLiteral("Request could not be sent to the host"));
        return;
    }
    // While the reply is awaited, the selection and Search are locked and focus goes to Exit.
    SetSelectionEnabled(false);
    m_pPrint->setEnabled(false);
    m_pSave->setEnabled(false);
    m_bBusy = true;
    m_pExit->setFocus(Qt::OtherFocusReason);
    SetStatus(QStringLiteral("Sending Request To The Host "));
}

// Codes up to 50 go to the CM window and codes from 51 to the ZORA window, each only when that
// market is logged on; otherwise nothing is sent. A negative book-type index is sent as 0. The
// result is true only when the network window exists and the post reports success.
bool CMarketMovement::SendRequest()
{
    const bool cm = gApp.m_MarketSession[0].m_bLoggedOn != 0, zora = gApp.m_MarketSession[1].m_bLoggedOn != 0;
    int slot = -1;
    if (cm && m_nInstrumentCode <= 50)
        slot = NetworkWindowSlot::InteractiveCM;
    else if (zora && m_nInstrumentCode >= 51)
        slot = NetworkWindowSlot::InteractiveZORA;
    if (slot < 0)
        return false;
    const QByteArray request = SecurityMessages::MovementRequest(m_pSymbol->text().left(10).toLatin1(), m_pSeries->text().left(2).toLatin1(),
                                                                 static_cast<int16_t>(std::max(0, CAppSession::GetBookTypeIndex(m_pBookType->currentText()))));
    const TASK_INFO net = gApp.GetNetworkWindow(slot);
    return net.hWnd && gApp.m_Utility.PostBlockToWindow(net.hWnd, static_cast<u16>(WM_HOST_REQUEST), 0, request.constData(),
                                                         static_cast<i16>(request.size())) != 0;
}

// Each data block is unpacked and passed on with the low byte of wParam as the market. Handled
// blocks return 1; every other message goes to the base window.
LRESULT CMarketMovement::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DATA_BLOCK) {
        CUtilBlocks::ConsumeDataBlock(wParam, lParam, [&](const unsigned char* data, std::size_t size) {
            OnReply(int(wParam & 0xFF), data, size);
        });
        return 1;
    }
    return KzWindow::WindowProc(message, wParam, lParam);
}

// Drops blocks shorter than the header, other transaction codes, markets other than 0 and 1, and
// replies whose record count does not fit. A host error shows its text and unlocks the form
// without enabling Print or Save.
void CMarketMovement::OnReply(int market, const uint8_t* data, std::size_t size)
{
    if (size < std::size_t(hostmsg::kHeaderSize) || hostmsg::GetTransactionCode(data) != TC_MARKET_MOVEMENT_RESPONSE)
        return;
    if (market != 0 && market != 1)
        return;
    MovementReply reply;
    if (!SecurityMessages::ReadMovement(data, size, reply)) {
        kz::WriteAppLog(QStringLiteral("Market movement reply of %1 bytes dropped: its record count does not fit").arg(size));
        return;
    }
    if (reply.error != 0) {
        SetStatus(reply.errorText);
        SetSelectionEnabled(true);
        m_pPrint->setEnabled(false);
        m_pSave->setEnabled(false);
        m_bBusy = false;
        return;
    }
    ShowReply(reply);
    // ShowReply clears m_bBusy only on the last part, so intermediate parts keep the form locked.
    if (!m_bBusy) {
        SetSelectionEnabled(true);
        m_pPrint->setEnabled(true);
        m_pSave->setEnabled(true);
    }
}

// A record of kind 0 fills the value fields; any other record appends one interval row. Prices
// arrive in hundredths, so a high of 12345 shows as 123.45. Quantities are shown with no decimals.
void CMarketMovement::ShowReply(const MovementReply& reply)
{
    if (reply.last) {
        m_bBusy = false;
        m_pList->setFocus(Qt::OtherFocusReason);
        SetStatus(QString());
    }
    for (const MovementRecord& r : reply.records) {
        if (r.kind == 0) {
            m_pValues[TotalTraded]->setText(QString::asprintf("%.0f", r.tradedQty));
            m_pValues[TotalBorrow]->setText(QString::asprintf("%.0f", r.borrowQty));
            m_pValues[TotalLend]->setText(QString::asprintf("%.0f", r.lendQty));
            m_pValues[HighPrice]->setText(QString::asprintf("%.2f", r.high / 100.0));
            m_pValues[LowPrice]->setText(QString::asprintf("%.2f", r.low / 100.0));
            m_pValues[OpenPrice]->setText(QString::asprintf("%.2f", reply.open / 100.0));
            m_pValues[LastTradedPrice]->setText(QString::asprintf("%.2f", reply.lastTradedPrice / 100.0));
            continue;
        }
        char time[16] = {};
        // The interval start in seconds is the start time plus interval × minutes × 60, computed
        // in 64 bits. For example, interval 3 with 15-minute intervals gives startTime + 2700.
        // Only the first five characters of the formatted time are kept.
        const int64_t start = int64_t(reply.startTime) + int64_t(r.interval) * reply.intervalMinutes * 60;
        UtilTime::FormatHostTime(uint32_t(start), time);
        QString interval = QString::fromLatin1(time).left(5);
        interval += QStringLiteral("   ");
        // Later messages continue the list: the intervals stay in the host's order.
        const int row = m_pList->rowCount();
        m_pList->insertRow(row);
        const QString cells[] = {interval,
                                 QString::asprintf("%.0f", r.borrowQty),
                                 QString::asprintf("%.0f", r.lendQty),
                                 QString::asprintf("%.0f", r.tradedQty),
                                 QString::asprintf("%.2f", r.high / 100.0),
                                 QString::asprintf("%.2f", r.low / 100.0)};
        for (int c = 0; c < 6; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setTextAlignment(Qt::AlignCenter);
            m_pList->setItem(row, c, item);
        }
    }
}

// The token decides the layout. CM uses 6 columns 15 wide (90 characters per row); FO uses 9
// columns 12 wide (108 characters), where the three columns beyond the list's six are blank
// padding. A date or strike starting with "-1" and an option of "XX" are left out. The text is
// returned as Latin-1.
QByteArray CMarketMovement::ReportText() const
{
    const QString book = m_pBookType->currentText();
    const QString rule43 = QString(43, QLatin1Char('-'));
    QString t;
    const bool fo = UtilVocab::IsUpperRangeToken(m_lToken) != 0;
    if (!fo) {
        t += QStringLiteral("\t\t\tCM MARKET MOVEMENT INFORMATION\n");
        t += QStringLiteral("\t\t") + rule43 + QStringLiteral("\n\n");
        t += QStringLiteral("Market : %1\t\tSymbol: %2\tSeries: %3\t").arg(book, m_pSymbol->text(), m_pSeries->text());
    } else {
        t += QStringLiteral("\t\t\tFO MARKET MOVEMENT INFORMATION\n");
        t += QStringLiteral("\t\t") + rule43 + QStringLiteral("\n\n");
        t += QStringLiteral("Market : %1\tInst. Name :%2\tSymbol: %3\t").arg(book, m_pInstrument->text(), m_pSymbol->text());
        if (!m_pDate->text().startsWith(QStringLiteral("-1")))
            t += QStringLiteral("Exp.Dt : %1\t").arg(m_pDate->text());
        if (!m_pStrike->text().startsWith(QStringLiteral("-1")))
            t += QStringLiteral("Str.Pr :%1\t").arg(m_pStrike->text());
        t += !m_pOption->text().startsWith(QStringLiteral("XX")) ? QStringLiteral("Opt.Type :%1\n\n").arg(m_pOption->text())
                                                                  : QStringLiteral("\n\n");
    }
    t += QStringLiteral("Total Buy Order Qty : %1\tTotal Sell Order Qty: %2\tTotal Trade Qty : %3\n\n")
             .arg(ValueText(TotalBorrow), ValueText(TotalLend), ValueText(TotalTraded));
    t += QStringLiteral("High Price : %1  Low Price : %2  Open Price : %3  Last Trade Price : %4\n\n")
             .arg(ValueText(HighPrice), ValueText(LowPrice), ValueText(OpenPrice), ValueText(LastTradedPrice));
    const int columns = fo ? 9 : 6, width = fo ? 12 : 15;
    if (fo)
        t += QStringLiteral(" Opening Open Interest:  %1\t\tTodays high Open Int : %2\t\tTodays Low Open Int : %3 \n\n")
                 .arg(ValueText(OpeningOI), ValueText(HighOI), ValueText(LowOI));
    const QString headingRule = QString(fo ? 109 : 87, QLatin1Char('-')) + QLatin1Char('\n');
    t += headingRule;
    t += fo ? QStringLiteral("Time      BuyOrdQty  SellOrdQty  TradedQty   HighPrice   LowPrice    LstTrdPrice   OpenInt    ChangeInOI  \n")
            : QStringLiteral("Interval    Buy Ord Qty     Sell Ord Qty     Trade Qty    High Price   Low Price\n");
    t += headingRule;
    for (int r = 0; r < m_pList->rowCount(); ++r) {
        for (int c = 0; c < columns; ++c)
            t += Pad(c < m_pList->columnCount() ? Cell(r, c) : QString(), width);
        t += QLatin1Char('\n');
    }
    t += QString(91, QLatin1Char('-')) + QLatin1Char('\n');
    t += QStringLiteral("\n\t\t") + rule43;
    t += QStringLiteral("\n\t\t\tEnd of Report");
    return t.toLatin1();
}

// Replaces any existing file and returns true only when the whole text was written.
bool CMarketMovement::SaveReport(const QString& path) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray text = ReportText();
    return file.write(text) == text.size();
}

// The default folder comes from GetPath, with 1 for an upper-range token and 0 otherwise. An empty
// path, as from a cancelled chooser, saves nothing.
void CMarketMovement::OnSave()
{
    QString folder;
    gApp.m_Utility.GetPath(folder, UtilVocab::IsUpperRangeToken(m_lToken) ? 1 : 0, 3);
    const QString path = kz::ChooseSaveFile(this, QString(), QDir(folder).filePath(QStringLiteral("MktMovement.txt")),
                                                      QStringLiteral("Text File (*.txt)"));
    if (!path.isEmpty())
        SaveReport(path);
}

// The same three header lines are used for both markets, with no blank fields left out.
QStringList CMarketMovement::PrintHeaderLines() const
{
    return {
        QStringLiteral("Market : %1\tInst. Name :%2\tSymbol: %3\tSeries: %4\tSettlement Date : %5")
            .arg(m_pBookType->currentText(), m_pInstrument->text(), m_pSymbol->text(), m_pSeries->text(), m_pDate->text()),
        QStringLiteral("Total Buy Order Qty : %1\tTotal Sell Order Qty : %2\tTotal Traded Qty  : %3")
            .arg(ValueText(TotalBorrow), ValueText(TotalLend), ValueText(TotalTraded)),
        QStringLiteral("High Price: %1  Low Price  : %2  Open Price : %3  Last Traded Price: %4")
            .arg(ValueText(HighPrice), ValueText(LowPrice), ValueText(OpenPrice), ValueText(LastTradedPrice)),
    };
}

// Each column is padded to its longest cell so the rows line up, and cells are joined by three
// spaces. An empty list gives no lines.
QStringList CMarketMovement::PrintRowLines() const
{
    std::vector<int> widths(std::size_t(m_pList->columnCount()), 0);
    for (int r = 0; r < m_pList->rowCount(); ++r)
        for (int c = 0; c < m_pList->columnCount(); ++c)
            widths[std::size_t(c)] = std::max(widths[std::size_t(c)], int(Cell(r, c).size()));
    QStringList lines;
    for (int r = 0; r < m_pList->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m_pList->columnCount(); ++c)
            cells << Pad(Cell(r, c), widths[std::size_t(c)]);
        lines << cells.join(QStringLiteral("   "));
    }
    return lines;
}

// Ignored while another print job runs. The job carries the header lines followed by the row
// lines.
void CMarketMovement::OnPrint()
{
    if (CSecurityPrint::IsPrinting())
        return;
    CSecurityPrint::Job job;
    job.title = QStringLiteral("MARKET  MOVEMENT  REPORT");
    job.closing = QStringLiteral("End of MARKET  MOVEMENT  REPORT");
    job.lines = PrintHeaderLines() + PrintRowLines();
    CSecurityPrint::Print(job);
}
