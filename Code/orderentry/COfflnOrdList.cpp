/*
 * Shows the lending market's offline orders in a table and lets the user load, add, modify,
 * delete, save, convert and send them. The page holds a COfflnOrdHelperZORA, either the one passed
 * in or a default one, and that helper keeps the records. Each table row mirrors one record and
 * keeps that record's index in column 0's Qt::UserRole data. The entry page opens through the
 * EntryOpener hook and returns its order through AddOrUpdateRow. Sending runs in a
 * COfflnOrdSendRun built on the same helper, whose listeners update the status, the remarks column
 * and the progress bar; host replies reach it through OnHostReply.
 */
#include "orderentry/COfflnOrdList.h"
#include "settings/UtilFolders.h"
#include "session/CAppSession.h"
#include "session/Markets.h"
#include "shell/WindowServices.h"

#include "orderentry/COfflnOrdHelperZORA.h"
#include "orderentry/COfflnOrdSendRun.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>

#include <cstring>

namespace {

// The one file filter shared by the Browse, Load and Save dialogs.
const QString kOfflineFilesFilter = QStringLiteral("Offline Order Files (*.txt)");

// Sets the widget's object name to its number and returns the same pointer, so creating and naming
// a widget fit in one expression.
template <class W>
W* Named(W* widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}

// Kinds 1 to 4 get their column text; any other kind leaves the cell empty.
QString KindText(int kind)
{
    switch (kind) {
    case 1: return QStringLiteral("BORROW");
    case 2: return QStringLiteral("LEND");
    case 3: return QStringLiteral("RECALL");
    case 4: return QStringLiteral("REPAY");
    default: return QString();
    }
}

// Equal in every field the entry page writes, the instrument name aside.
bool SameOrder(const ORDER_RECORD& a, const ORDER_RECORD& b)
{
    // strncmp stops at the first NUL and never reads past the field's size, so bytes after a
    // terminator do not count. An edit that changes only the instrument name therefore reads as
    // unchanged.
    auto same = [](const char* x, const char* y, std::size_t n) { return strncmp(x, y, n) == 0; };
#define KZ_SAME_TEXT(f) same(a.f, b.f, sizeof a.f)
    return a.nMode == b.nMode && a.nSide == b.nSide && a.nOrderKind == b.nOrderKind &&
           a.nSpecialTerms == b.nSpecialTerms && a.nProCli == b.nProCli && a.nValidity == b.nValidity &&
           a.nStopLoss == b.nStopLoss && KZ_SAME_TEXT(szSymbol) && KZ_SAME_TEXT(szSeries) &&
           KZ_SAME_TEXT(szExpiryDate) && KZ_SAME_TEXT(szStrikePrice) && KZ_SAME_TEXT(szOptionType) &&
           KZ_SAME_TEXT(szQuantity) && KZ_SAME_TEXT(szPrice) && KZ_SAME_TEXT(szAccount) &&
           KZ_SAME_TEXT(szDisclosedQty) && KZ_SAME_TEXT(szMinFillQty) && KZ_SAME_TEXT(szTriggerPrice) &&
           KZ_SAME_TEXT(szDays) && KZ_SAME_TEXT(szGoodTillDate) && KZ_SAME_TEXT(szParticipant) &&
           KZ_SAME_TEXT(szRemarks);
#undef KZ_SAME_TEXT
}

// Keeps only the ASCII digits, so "E 1203x" gives "1203" and text without digits gives an empty
// string. Load uses it so that column 10 holds only the code that OnListClicked reads with toInt.
QString DigitsOf(const char* text)
{
    QString out;
    for (const char* p = text; *p; ++p)
        if (*p >= '0' && *p <= '9')
            out += QLatin1Char(*p);
    return out;
}

} // namespace

// A null helper is replaced by a default one built from the session values. Grid rows: 0 the list,
// 1 the buttons, 2 status and progress, 3 detail, 4 conversion, 5 segment.
COfflnOrdList::COfflnOrdList(QWidget* parent, std::unique_ptr<COfflnOrdHelperZORA> helper)
    : QWidget(parent), m_pHelper(helper ? std::move(helper) : std::make_unique<COfflnOrdHelperZORA>())
{
    auto* grid = new QGridLayout(this);
    // The lending market is the page's one segment; the second is never offered.
    m_pSegment = Named(new QRadioButton(QStringLiteral("&CM"), this), 1096);
    m_pSegmentFO = Named(new QRadioButton(QStringLiteral("&F&&O"), this), 1097);
    m_pSegment->setChecked(true);
    m_pSegmentFO->setEnabled(false);
    grid->addWidget(m_pSegment, 5, 0);
    grid->addWidget(m_pSegmentFO, 5, 1);
    // Eleven columns: column 0 carries the record index and column 10 the remarks. With
    // MultiSelection each click toggles its row, so several rows can be chosen for Send.
    m_pList = Named(new QTableWidget(0, 11, this), 1104);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setSelectionMode(QAbstractItemView::MultiSelection);
    m_pList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pList->setHorizontalHeaderLabels({QStringLiteral("Order Tye"), QStringLiteral("Instrument"), QStringLiteral("Symbol"),
                                        QStringLiteral("Ser"), QStringLiteral("Settlement Dt"), QStringLiteral("Strike"),
                                        QStringLiteral("Opt "), QStringLiteral("Qty"), QStringLiteral("Price"),
                                        QStringLiteral("Account No."), QStringLiteral("Remarks")});
    // The strike and option columns get width 0 and are also hidden below.
    const int widths[11] = {60, 60, 70, 30, 75, 0, 0, 50, 70, 30, 150};
    for (int c = 0; c < 11; ++c)
        m_pList->setColumnWidth(c, widths[c]);
    m_pList->setColumnHidden(5, true);
    m_pList->setColumnHidden(6, true);
    grid->addWidget(m_pList, 0, 0, 1, 8);
    m_pLoad = Named(new QPushButton(QStringLiteral("&Load"), this), 1106);
    m_pAdd = Named(new QPushButton(QStringLiteral("&Add"), this), 1018);
    m_pModify = Named(new QPushButton(QStringLiteral("&Modify"), this), 1092);
    m_pDelete = Named(new QPushButton(QStringLiteral("&Delete"), this), 1024);
    m_pSave = Named(new QPushButton(QStringLiteral("Sa&ve"), this), 3);
    m_pSelectAll = Named(new QPushButton(QStringLiteral("S&elect All"), this), 1087);
    m_pSend = Named(new QPushButton(QStringLiteral("&Send"), this), 1105);
    m_pExit = Named(new QPushButton(QStringLiteral("E&xit"), this), 1091);
    int col = 0;
    for (QPushButton* b : {m_pLoad, m_pAdd, m_pModify, m_pDelete, m_pSave, m_pSelectAll, m_pSend, m_pExit})
        grid->addWidget(b, 1, col++);
    m_pStatus = Named(new QLabel(this), 1035);
    m_pDetail = Named(new QLabel(this), 1120);
    m_pProgress = Named(new QProgressBar(this), 1086);
    m_pPercent = Named(new QLabel(QStringLiteral("100 %"), this), 1089);
    grid->addWidget(m_pStatus, 2, 0, 1, 4);
    grid->addWidget(m_pProgress, 2, 4, 1, 2);
    grid->addWidget(m_pPercent, 2, 6);
    grid->addWidget(m_pDetail, 3, 0, 1, 7);
    // The field starts as one space; OnGenerateFile trims it, so an untouched field yields an
    // empty path.
    m_pConvertFile = Named(new QLineEdit(QStringLiteral(" "), this), 1189);
    m_pBrowse = Named(new QPushButton(QStringLiteral("..."), this), 1118);
    m_pGenerate = Named(new QPushButton(QStringLiteral("&Generate File"), this), 1171);
    grid->addWidget(m_pConvertFile, 4, 0, 1, 5);
    grid->addWidget(m_pBrowse, 4, 5);
    grid->addWidget(m_pGenerate, 4, 6);
    // Delete, Save and Send wait for rows, and the progress widgets appear only while a run is
    // shown.
    EnableListButtons(false);
    m_pProgress->hide();
    m_pPercent->hide();

    // The run keeps a reference to *m_pHelper, which is created first. The destructor resets the
    // run before the helper goes.
    m_pRun = std::make_unique<COfflnOrdSendRun>(*m_pHelper);
    ConnectRun();
    ConnectButtons();
}

void COfflnOrdList::ConnectButtons()
{
    connect(m_pLoad, &QPushButton::clicked, this, [this] { OnLoad(); });
    connect(m_pDelete, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(m_pSave, &QPushButton::clicked, this, [this] { OnSave(); });
    connect(m_pSelectAll, &QPushButton::clicked, this, [this] { OnSelectAll(); });
    connect(m_pSend, &QPushButton::clicked, this, [this] { OnSend(); });
    connect(m_pSegment, &QRadioButton::clicked, this, [this] { OnSegment(); });
    connect(m_pAdd, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(m_pModify, &QPushButton::clicked, this, [this] { OnModify(); });
    // A double click opens the entry page only while no offline sending is flagged.
    connect(m_pList, &QTableWidget::cellDoubleClicked, this, [this] {
        if (g_bOfflineOrderSending == 0)
            OnModify();
    });
    // Any run ends before the page closes. The page closes through the sheet hook when one is
    // installed, else the widget closes itself.
    connect(m_pExit, &QPushButton::clicked, this, [this] {
        EndSending();
        if (m_CloseSheet)
            m_CloseSheet();
        else
            close();
    });
    connect(m_pGenerate, &QPushButton::clicked, this, [this] { OnGenerateFile(); });
    // Browse only fills the path field. A cancelled dialog clears the status and keeps the old
    // path.
    connect(m_pBrowse, &QPushButton::clicked, this, [this] {
        const QString path = kz::ChooseOpenFile(this, QString(), QString(), kOfflineFilesFilter);
        if (path.isEmpty())
            SetStatus(QString());
        else
            m_pConvertFile->setText(path);
    });
    connect(m_pList, &QTableWidget::itemSelectionChanged, this, [this] { OnListClicked(); });
}

// The listeners belong to the run object, so every new run needs this call; EndSending makes it
// after replacing the run.
void COfflnOrdList::ConnectRun()
{
    m_pRun->SetStatusListener([this](const std::string& s) {
        SetStatus(QString::fromStdString(s));
        // The statuses of the start checks come before the run runs: the layout stays until
        // Start has answered.
        if (m_pRun && !m_pRun->IsRunning() && !m_bStarting)
            SetSendingState(false);
    });
    // Records outside the table are ignored. The remarks cell is replaced and the progress bar and
    // percentage follow the run's counts.
    m_pRun->SetRowListener([this](int record, const std::string& text) {
        if (record < 0 || record >= m_pList->rowCount())
            return;
        m_pList->setItem(record, 10, new QTableWidgetItem(QString::fromStdString(text)));
        m_pProgress->setValue(m_pRun->Placed());
        m_pPercent->setText(QStringLiteral(" %1 %").arg(m_pRun->Percent()));
    });
}

COfflnOrdList::~COfflnOrdList()
{
    // A run ends (and the host hears of it) before the page goes.
    m_pRun.reset();
}

bool COfflnOrdList::IsSending() const
{
    return m_pRun && m_pRun->IsRunning();
}

void COfflnOrdList::SetStatus(const QString& text)
{
    m_pStatus->setText(text);
}

void COfflnOrdList::EnableListButtons(bool enable)
{
    m_pDelete->setEnabled(enable);
    m_pSave->setEnabled(enable);
    m_pSend->setEnabled(enable);
}

// While sending, Send becomes Stop and stays enabled. Otherwise it is enabled only when rows
// exist, and the other buttons are enabled only when no run is shown.
void COfflnOrdList::SetSendingState(bool sending)
{
    m_pSend->setText(sending ? QStringLiteral("&Stop") : QStringLiteral("&Send"));
    m_pSend->setEnabled(sending || m_pList->rowCount() > 0);
    for (QWidget* w : {static_cast<QWidget*>(m_pLoad), static_cast<QWidget*>(m_pAdd), static_cast<QWidget*>(m_pModify),
                       static_cast<QWidget*>(m_pDelete), static_cast<QWidget*>(m_pSave),
                       static_cast<QWidget*>(m_pSelectAll), static_cast<QWidget*>(m_pExit),
                       static_cast<QWidget*>(m_pGenerate), static_cast<QWidget*>(m_pBrowse)})
        w->setEnabled(!sending);
    m_pProgress->setVisible(sending);
    m_pPercent->setVisible(sending);
    if (sending) {
        m_pSegment->setEnabled(false);
        m_pPercent->clear();
    } else {
        m_pSegment->setEnabled(true);
    }
}

// The basket file the Load and Save dialogs offer: "basket.txt" in the user's folder of the
// lending market (the working folder when the user has none yet).
QString COfflnOrdList::DefaultBasketFile()
{
    QString folder;
    UtilFolders folders;
    folders.SetSettingsFields(&gApp);
    folders.GetPath(folder, 1, 3);
    // Without a folder the bare name is used, so the dialogs start in the working folder.
    if (folder.isEmpty())
        return QStringLiteral("basket.txt");
    // The slash is added only when missing, so "/u" and "/u/" both give "/u/basket.txt".
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("basket.txt");
}

void COfflnOrdList::OnLoad()
{
    const QString path = kz::ChooseOpenFile(this, QString(), DefaultBasketFile(), kOfflineFilesFilter);
    // A cancel clears both status lines. A path that does not end in ".txt", in any case, is
    // refused with a notice and is not loaded.
    if (path.isEmpty()) {
        SetStatus(QString());
        m_pDetail->clear();
        return;
    }
    if (!path.toLower().endsWith(QLatin1String(".txt")))
        SetStatus(QStringLiteral("Only .txt are allowed to upload."));
    else
        LoadFile(path);
    m_pDetail->clear();
}

// New rows go at the end, so a row's place matches the order in which records were stored.
void COfflnOrdList::AddRow(const OFFLN_DISPLAY& row, const QString& remarks)
{
    const int r = m_pList->rowCount();
    m_pList->insertRow(r);
    SetRow(r, row, remarks);
}

// All eleven items are replaced. Quantity and price are right-aligned, and only column 0 stores
// the record index.
void COfflnOrdList::SetRow(int r, const OFFLN_DISPLAY& row, const QString& remarks)
{
    const QString cells[11] = {KindText(row.nOrderKind),        QString::fromLatin1(row.szInstrument),
                               QString::fromLatin1(row.szSymbol), QString::fromLatin1(row.szSeries),
                               QString::fromLatin1(row.szSettlementDate), QString::fromLatin1(row.szStrikePrice),
                               QString::fromLatin1(row.szOptionType), QString::fromLatin1(row.szQuantity),
                               QString::fromLatin1(row.szPrice),  QString::fromLatin1(row.szAccount), remarks};
    for (int c = 0; c < 11; ++c) {
        auto* item = new QTableWidgetItem(cells[c]);
        if (c == 7 || c == 8)
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (c == 0)
            item->setData(Qt::UserRole, row.nRecordIndex);
        m_pList->setItem(r, c, item);
    }
}

void COfflnOrdList::SetSheetHooks(EntryOpener openEntry, std::function<void()> closeSheet)
{
    m_OpenEntry = std::move(openEntry);
    m_CloseSheet = std::move(closeSheet);
}

// The flag is cleared even when no run was going.
void COfflnOrdList::EndSending()
{
    // Destroying the run ends it: the file is closed and the host told how many orders it took.
    if (m_pRun && m_pRun->IsRunning()) {
        m_pRun = std::make_unique<COfflnOrdSendRun>(*m_pHelper);
        ConnectRun();
        SetSendingState(false);
    }
    g_bOfflineOrderSending = 0;
}

void COfflnOrdList::OnSegment()
{
    if (IsSending())
        return;
    // Choosing the segment starts over: no orders, no current file, no pause from the host.
    m_pHelper->RemoveAllOfflineOrders();
    m_pHelper->m_strFileName.clear();
    m_pHelper->m_nDelayMs = 0;
    m_pList->setRowCount(0);
    EnableListButtons(false);
    for (QWidget* w : {static_cast<QWidget*>(m_pConvertFile), static_cast<QWidget*>(m_pBrowse), static_cast<QWidget*>(m_pGenerate)})
        w->setEnabled(true);
    m_pConvertFile->setText(QStringLiteral(" "));
    SetStatus(QString());
    m_pDetail->clear();
}

// The zeroed record and row -1 make the entry page's answer, through AddOrUpdateRow, append a new
// row.
void COfflnOrdList::OnAdd()
{
    SetStatus(QString());
    m_pDetail->clear();
    ORDER_RECORD empty;
    std::memset(&empty, 0, sizeof empty);
    if (m_OpenEntry)
        m_OpenEntry(&empty, -1, kLendingMarket);
}

void COfflnOrdList::OnModify()
{
    // Set before the entry page opens; AddOrUpdateRow reads it together with m_RecordBeforeModify
    // to spot an unchanged order.
    m_bModifying = 1;
    SetStatus(QString());
    m_pDetail->clear();
    const QList<QTableWidgetSelectionRange> ranges = m_pList->selectedRanges();
    ORDER_RECORD record;
    std::memset(&record, 0, sizeof record);
    if (!ranges.isEmpty()) {
        // Only the top row of the first selected range is modified, even when more rows are
        // selected.
        const int row = ranges.first().topRow();
        const int index = m_pList->item(row, 0)->data(Qt::UserRole).toInt();
        if (m_pHelper->GetOfflineOrderRecord(index, &record)) {
            m_RecordBeforeModify = record;
            if (m_OpenEntry)
                m_OpenEntry(&record, row, kLendingMarket);
            return;
        }
    }
    // Reached when nothing is selected or the helper has no record at that index; the flag is
    // cleared again.
    SetStatus(QStringLiteral("No Order Selected."));
    m_bModifying = 0;
    // The notice stays half a second; the thread goes on serving its messages meanwhile.
    QTimer::singleShot(500, this, [this] {
        if (m_pStatus->text() == QLatin1String("No Order Selected."))
            SetStatus(QString());
    });
}

void COfflnOrdList::AddOrUpdateRow(const ORDER_RECORD& order, int item)
{
    // Row -1 comes from Add. A row inside the table updates the record at that row's stored index.
    // Any other value stores a new record, index -1, and appends a row. For example, modifying row
    // 2 with index 2 calls StoreOfflineOrder(order, 2) and then SetRow(2, …).
    if (m_bModifying && item >= 0 && SameOrder(order, m_RecordBeforeModify)) {
        SetStatus(QStringLiteral("No Modifications Done"));
        return;
    }
    const bool existing = item >= 0 && item < m_pList->rowCount();
    const int index = existing ? m_pList->item(item, 0)->data(Qt::UserRole).toInt() : -1;
    const OFFLN_DISPLAY row = m_pHelper->StoreOfflineOrder(order, index);
    // strnlen keeps the read within the field when no NUL ends it.
    const QString remarks = QString::fromLatin1(row.szRemarks, static_cast<int>(strnlen(row.szRemarks, sizeof row.szRemarks)));
    if (existing)
        SetRow(item, row, remarks);
    else
        AddRow(row, remarks);
    SetStatus(existing ? QStringLiteral("Order modified") : QStringLiteral("Order added"));
    EnableListButtons(m_pList->rowCount() > 0);
}

void COfflnOrdList::LoadFile(const QString& path)
{
    SetStatus(QStringLiteral("Loading order file."));
    // Table and records are cleared before loading, so a file that cannot be opened leaves an
    // empty list.
    m_pList->setRowCount(0);
    m_pHelper->RemoveAllOfflineOrders();
    std::vector<OFFLN_DISPLAY> rows;
    const int result = m_pHelper->LoadOfflineOrderFile(path.toStdString(), rows);
    int errors = 0;
    for (const OFFLN_DISPLAY& row : rows) {
        // The row's record index locates its record. A record with an order number was accepted by
        // the host, so a code in its remarks is not counted as an error.
        const bool sent = !m_pHelper->Records()[static_cast<std::size_t>(row.nRecordIndex)].IsBlank(OFF_LINE_ORDER_CM::kOrderNumber);
        const QString remarks = DigitsOf(row.szRemarks);
        // For example, five rows of which two carry codes and one of those two has an order number
        // give "5 order(s) loaded, Error in 1 order(s)".
        errors += !remarks.isEmpty() && !sent;
        AddRow(row, remarks);
    }
    EnableListButtons(m_pList->rowCount() > 0);
    // Every loaded row is selected, so Send takes them all unless the user deselects some.
    if (m_pList->rowCount() > 0)
        OnSelectAll();
    SetStatus(result == 0 ? QStringLiteral("%1 order(s) loaded, Error in %2 order(s)").arg(m_pList->rowCount()).arg(errors)
                          : QStringLiteral("Error: Order file cannot be opened"));
}

void COfflnOrdList::OnGenerateFile()
{
    SetStatus(QStringLiteral("Loading order file."));
    // Conversion leaves the list empty and its buttons disabled. The converted file, made beside
    // the basket file, becomes the helper's current file; its records are not shown.
    m_pList->setRowCount(0);
    EnableListButtons(false);
    m_pHelper->RemoveAllOfflineOrders();
    i32 count = 0;
    const int result = m_pHelper->ConvertOrderFile(m_pConvertFile->text().trimmed().toStdString(), &count);
    SetStatus(result == 0 ? QString() : QStringLiteral("Error: Order file cannot be opened"));
}

void COfflnOrdList::OnDelete()
{
    const QList<QTableWidgetSelectionRange> ranges = m_pList->selectedRanges();
    if (ranges.isEmpty()) {
        SetStatus(QStringLiteral("No orders selected."));
    } else {
        // Only the top row of the first selected range is deleted.
        const int row = ranges.first().topRow();
        m_pHelper->DeleteOfflineOrder(m_pList->item(row, 0)->data(Qt::UserRole).toInt());
        m_pList->removeRow(row);
        // Rows and records stand in the same order.
        for (int r = 0; r < m_pList->rowCount(); ++r)
            m_pList->item(r, 0)->setData(Qt::UserRole, r);
        SetStatus(QStringLiteral("Order deleted"));
    }
    m_pDetail->clear();
    EnableListButtons(m_pList->rowCount() > 0);
}

void COfflnOrdList::OnSave()
{
    const QString path = kz::ChooseSaveFile(this, QString(), DefaultBasketFile(), kOfflineFilesFilter);
    if (path.isEmpty()) {
        SetStatus(QString());
        return;
    }
    SetStatus(m_pHelper->SaveOfflineOrderFile(path.toStdString()) == 0 ? QStringLiteral("Order file saved")
                                                                        : QStringLiteral("Error: Order file not saved"));
    m_pDetail->clear();
}

void COfflnOrdList::OnSelectAll()
{
    m_pList->selectAll();
    m_pList->setFocus();
}

void COfflnOrdList::OnSend()
{
    // Pressing Send again during a run (the button then reads Stop) stops it.
    if (m_pRun->IsRunning()) {
        m_pRun->Stop();
        return;
    }
    std::vector<int> selected;
    // Record indices of the selected rows are collected in table order.
    for (int r = 0; r < m_pList->rowCount(); ++r)
        if (m_pList->item(r, 0)->isSelected())
            selected.push_back(m_pList->item(r, 0)->data(Qt::UserRole).toInt());
    m_pDetail->clear();
    SetSendingState(true);
    m_pProgress->setRange(0, static_cast<int>(selected.size()));
    m_pProgress->setValue(0);
    // Keeps the status listener from restoring the idle layout while Start runs its checks. The
    // layout then follows whether the run really started.
    m_bStarting = true;
    const bool started = m_pRun->Start(selected, static_cast<std::size_t>(m_pList->rowCount()));
    m_bStarting = false;
    SetSendingState(started && m_pRun->IsRunning());
}

void COfflnOrdList::OnListClicked()
{
    const QList<QTableWidgetSelectionRange> ranges = m_pList->selectedRanges();
    // The detail line shows host error text only when exactly one row is selected.
    if (ranges.size() != 1 || ranges.first().rowCount() != 1) {
        m_pDetail->clear();
        return;
    }
    const QTableWidgetItem* remarks = m_pList->item(ranges.first().topRow(), 10);
    std::string text;
    // A missing cell or remarks that are not a number give code 0.
    m_pHelper->GetHostErrorText(text, remarks ? remarks->text().toInt() : 0);
    m_pDetail->setText(QString::fromStdString(text));
}

int COfflnOrdList::OnHostReply(const OTHostMessage& reply)
{
    const int result = m_pRun->OnHostReply(reply);
    // The acknowledged order leaves the selection (rows and records stand in the same order).
    const int row = m_pHelper->m_nSentRecord - 1;
    // Only a result of 7 removes the row from the selection, and only when that row is in the
    // table.
    if (result == 7 && row >= 0 && row < m_pList->rowCount())
        for (int c = 0; c < m_pList->columnCount(); ++c)
            if (m_pList->item(row, c))
                m_pList->item(row, c)->setSelected(false);
    return result;
}
