/*
 * Shows every index as a row of thirteen figures in a dialog that is shown, hidden and reused.
 * OpenTask reloads the rows from the common database. After that, each index broadcast reaching
 * WindowProc is merged by name into m_indices by ApplyIndexBroadcast and redrawn by FillGrid,
 * which compares the values still on screen with the new ones to choose cells to flash. After each
 * FillGrid, grid row r, m_indices[r], m_highlight[r] and m_pair[r] describe the same index, which
 * PrintLines relies on. Broadcasts are ignored while the dialog is hidden through Exit.
 */
#include "tickers/CMultipleIndex.h"
#include "shell/ReportPrinting.h"

#include "tickers/IndexBroadcast.h"
#include "core/CommandIds.h"
#include "core/UtilTime.h"
#include "hostcomm/HostMessage.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/ldb_records_marketdata.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CUtilBlocks.h"
#include "shell/CAppCommands.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>
#include <cstring>

namespace {
// One heading per column, in the order FillGrid fills them; column 11 holds open interest and
// column 12 market capitalisation.
const char* const kHeadings[CMultipleIndex::kColumns] = {
    "Current Index", "Percent Change", "Hi Index", "Low Index", "Open Index", "Previous Close",
    "Points Change in index", "52week High", "52week Low", "Up Moves", "Down Moves", "Open Interest",
    "Curr.Mcap (in Crs)"};
// Indexed by highlight pair: kUp (0) flashes blue, kDown (1) red.
const QColor kFlashBack[2] = {QColor(0, 0, 255), QColor(255, 0, 0)};

QString IndexName(const ldb_index_info& i)
{
    // The name field need not end in a terminator, so strnlen bounds the read to the field's size.
    return QString::fromLatin1(i.index_name, int(strnlen(i.index_name, sizeof i.index_name))).trimmed();
}
// Figures are kept in hundredths: 1234567 shows as "12345.67".
QString Hundredths(double v) { return QString::number(v / 100.0, 'f', 2); }
} // namespace

CMultipleIndex::CMultipleIndex()
{
    setWindowTitle(QStringLiteral("Multiple Index Data as of "));
    auto* layout = new QVBoxLayout(this);
    // Starts with five empty rows; FillGrid sets the real row count.
    m_grid = new QTableWidget(5, kColumns, this);
    QStringList headings;
    for (const char* h : kHeadings)
        headings << QString::fromLatin1(h);
    m_grid->setHorizontalHeaderLabels(headings);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int c = 0; c < kColumns; ++c)
        m_grid->setColumnWidth(c, c == 12 ? 95 : 75);
    m_grid->verticalHeader()->setDefaultSectionSize(15);
    layout->addWidget(m_grid);
    m_status = new QLabel(this);
    auto* print = new QPushButton(QStringLiteral("P&rint"), this);
    print->setDefault(true);
    auto* exit = new QPushButton(QStringLiteral("E&xit"), this);
    layout->addWidget(m_status);
    layout->addWidget(print);
    layout->addWidget(exit);
    connect(print, &QPushButton::clicked, this, [this] {
        if (!reportprint::Print(PrintLines()))
            m_status->setText(QStringLiteral("Printing is not available"));
    });
    connect(exit, &QPushButton::clicked, this, [this] { Exit(); });
    // Each timeout ages every flashing cell by one tick.
    connect(&m_timer, &QTimer::timeout, this, [this] { DecrementHighlights(); });
    CreateEndpoint(QStringLiteral("Multiple Index Data"));
    resize(800, 260);
}

CMultipleIndex::~CMultipleIndex()
{
    // Releases the single-instance slot only while it still names this dialog, so another window
    // holding the slot keeps it.
    if (gApp.GetSingleInstance(SingleInstanceSlot::MultipleIndex).pWnd == this)
        gApp.ReleaseSingleInstance(SingleInstanceSlot::MultipleIndex, this);
    if (GetSafeHwnd())
        DestroyWindow();
}

LRESULT CMultipleIndex::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INDEX_DATA) {
        // The block's bytes reach OnIndexData through the callback, and the message is reported as
        // handled with 1.
        CUtilBlocks::ConsumeDataBlock(wParam, lParam, [this](const unsigned char* m, size_t n) { OnIndexData(m, n); });
        return 1;
    }
    if (message == WM_OPEN_TASK) {
        // Posted by ShowMultipleIndex, so the reload runs from this window's message handling
        // rather than inside the command.
        OpenTask();
        return 1;
    }
    return KzWindow::WindowProc(message, wParam, lParam);
}

QString CMultipleIndex::Status() const { return m_status->text(); }

void CMultipleIndex::OpenTask()
{
    // Clearing the flag first lets broadcasts through as soon as the dialog is open again.
    m_hidden = false;
    m_indices.clear();
    CKovaPlusDB* db = GetKovaPlusDB();
    // A result other than 0, or no rows, counts as failure and any rows read are discarded. Market
    // capitalisation is divided by 1e9 as ApplyIndexBroadcast also does, so both sources show in
    // the same unit.
    if (db && db->ReadAllIndexInfo(m_indices) == 0 && !m_indices.empty()) {
        m_status->clear();
        for (ldb_index_info& i : m_indices)
            i.market_cap /= 1e9;
    } else {
        m_indices.clear();
        m_status->setText(QStringLiteral("No information on indexes found. Broadcast may not be available."));
    }
    m_grid->scrollToTop();
    // An initial fill flashes nothing; it also creates any missing cells, which the open-interest
    // loop below needs.
    FillGrid(true);
    for (int r = 0; r < int(m_indices.size()); ++r) {
        ldb_oi_info oi{};
        const bool found = db && db->GetOIInfo(m_indices[size_t(r)].token, &oi) == 0;
        // Open interest is written only here, since FillGrid never rewrites column 11; broadcasts
        // leave it as loaded, and an index without an entry shows 0.
        m_grid->item(r, 11)->setText(QString::number(found ? oi.current_oi : 0));
    }
    // 0 makes the caption take the first index's update time.
    SetCaptionTime(0);
    show();
    raise();
}

void CMultipleIndex::Exit()
{
    // With the flag set OnIndexData drops broadcasts, and stopping the timer ends the tick
    // countdown while hidden.
    m_hidden = true;
    m_timer.stop();
    hide();
}

void CMultipleIndex::OnIndexData(const unsigned char* message, size_t length)
{
    // A message shorter than the host header cannot be read, so it is dropped, as is anything
    // received while hidden.
    if (m_hidden || !message || length < size_t(hostmsg::kHeaderSize))
        return;
    // The message is still processed; a later successful apply clears this status again.
    if (hostmsg::GetErrorCode(message) != 0)
        m_status->setText(QStringLiteral("Error reported by host in Index Broadcast."));
    if (hostmsg::GetTransactionCode(message) != TC_BCAST_INDICES)
        return;
    // The log time becomes the caption time once the grid is refreshed.
    const uint32_t logTime = hostmsg::GetLogTime(message);
    if (!ApplyIndexBroadcast(message, length))
        return;
    FillGrid(false);
    SetCaptionTime(logTime);
}

bool CMultipleIndex::ApplyIndexBroadcast(const unsigned char* message, size_t length)
{
    const int n = INDEX_BCAST_RECORD::UsableCount(message, length);
    // Without usable records the status shows an error and neither the rows nor the grid change.
    if (n <= 0) {
        m_status->setText(QStringLiteral("Error in Index Broadcast."));
        return false;
    }
    m_status->clear();
    const uint32_t logTime = hostmsg::GetLogTime(message);
    for (int i = 0; i < n; ++i) {
        INDEX_BCAST_RECORD r;
        // Reading stops at the first record that cannot be read, but the records applied before it
        // stay and the call still reports success.
        if (!INDEX_BCAST_RECORD::Read(message, length, i, &r))
            break;
        const QString name = QString::fromLatin1(r.TrimmedName().c_str());
        // Matched by trimmed name against each row's name.
        auto it = std::find_if(m_indices.begin(), m_indices.end(), [&](const ldb_index_info& x) { return IndexName(x) == name; });
        if (it == m_indices.end()) {
            // A new index appears at the end of the grid, with token 0.
            m_indices.push_back(ldb_index_info{});
            it = m_indices.end() - 1;
        }
        ldb_index_info& d = *it;
        std::memset(d.index_name, 0, sizeof d.index_name);
        // The field is zeroed first and at most its size less one is copied, so the stored name
        // always ends in a terminator.
        std::memcpy(d.index_name, r.name, std::min(sizeof d.index_name - 1, r.TrimmedName().size()));
        d.current_index = r.current;
        d.high = r.high;
        d.low = r.low;
        d.open = r.open;
        d.prev_close = r.prevClose;
        d.percent_change = r.percentChange;
        d.week52_high = r.week52High;
        d.week52_low = r.week52Low;
        d.up_moves = r.upMoves;
        d.down_moves = r.downMoves;
        // Divided by 1e9 like the database rows in OpenTask.
        d.market_cap = r.marketCap / 1e9;
        d.change_ind = r.indicator;
        // Every updated row takes the broadcast's log time, which SetCaptionTime falls back on.
        d.update_time = logTime;
    }
    return true;
}

void CMultipleIndex::Highlight(int row, int column, int pair)
{
    // A count of 1 means the next timeout clears the cell.
    m_highlight[size_t(row)][size_t(column)] = 1;
    m_pair[size_t(row)][size_t(column)] = pair;
    QTableWidgetItem* item = m_grid->item(row, column);
    item->setBackground(kFlashBack[pair]);
    item->setForeground(QColor(255, 255, 255));
    // Because each highlight restarts the 6000 ms timer, a steady flow of broadcasts keeps earlier
    // flashes showing until 6 seconds after the last one.
    m_timer.start(6000); // every highlight restarts the timer
}

void CMultipleIndex::DecrementHighlights()
{
    for (size_t r = 0; r < m_highlight.size(); ++r)
        for (size_t c = 0; c < m_highlight[r].size(); ++c)
            if (m_highlight[r][c] > 0 && --m_highlight[r][c] == 0) {
                // On reaching zero the pair is forgotten and the cell goes back to the table's
                // default colours.
                m_pair[r][c] = -1;
                if (QTableWidgetItem* item = m_grid->item(int(r), int(c))) {
                    item->setBackground(QBrush());
                    item->setForeground(QBrush());
                }
            }
}

int CMultipleIndex::HighlightOf(int row, int column) const
{
    // Cells outside the grid report -1, like cells without a highlight.
    if (row < 0 || size_t(row) >= m_pair.size() || column < 0 || column >= kColumns)
        return -1;
    return m_pair[size_t(row)][size_t(column)];
}

void CMultipleIndex::FillGrid(bool initial)
{
    const int rows = int(m_indices.size());
    if (m_grid->rowCount() != rows)
        m_grid->setRowCount(rows);
    // resize keeps the state of existing rows and gives new rows no ticks and pair -1.
    m_highlight.resize(size_t(rows), std::vector<int>(kColumns, 0));
    m_pair.resize(size_t(rows), std::vector<int>(kColumns, -1));
    QStringList names;
    for (int r = 0; r < rows; ++r) {
        const ldb_index_info& d = m_indices[size_t(r)];
        names << IndexName(d);
        for (int c = 0; c < kColumns; ++c)
            if (!m_grid->item(r, c)) {
                // Column 11 starts at "0" because only OpenTask writes open interest.
                auto* item = new QTableWidgetItem(c == 11 ? QStringLiteral("0") : QString());
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                m_grid->setItem(r, c, item);
            }
        // The shown high and low before this fill, in hundredths.
        const double shownHigh = std::trunc(m_grid->item(r, 2)->text().toDouble() * 1000.0) / 10.0;
        // Multiplying by 1000 and then dividing by 10 turns "12345.67" into 12345670 and then
        // 1234567.0, the unit of d.high and d.low. A row just added has empty cells that read as
        // 0, so its high flashes on its first broadcast fill.
        const double shownLow = std::trunc(m_grid->item(r, 3)->text().toDouble() * 1000.0) / 10.0;
        // Columns 0 to 10 in heading order; column 6 is the change from the previous close, also
        // in hundredths.
        const QString texts[] = {Hundredths(d.current_index), Hundredths(d.percent_change), Hundredths(d.high),
                                 Hundredths(d.low), Hundredths(d.open), Hundredths(d.prev_close),
                                 Hundredths(double(d.current_index) - d.prev_close), Hundredths(d.week52_high),
                                 Hundredths(d.week52_low), QString::number(d.up_moves), QString::number(d.down_moves)};
        for (int c = 0; c <= 10; ++c)
            m_grid->item(r, c)->setText(texts[c]);
        // Column 12 is already divided by 1e9 and keeps four decimals.
        m_grid->item(r, 12)->setText(QString::number(d.market_cap, 'f', 4));
        if (!initial) {
            // Column 0 follows the broadcast's change indicator; the high and low columns flash
            // only when the new value goes past the one on screen.
            if (d.change_ind == '+')
                Highlight(r, 0, kUp);
            else if (d.change_ind == '-')
                Highlight(r, 0, kDown);
            if (shownHigh < d.high)
                Highlight(r, 2, kUp);
            if (shownLow > d.low)
                Highlight(r, 3, kDown);
        }
    }
    m_grid->setVerticalHeaderLabels(names);
}

void CMultipleIndex::SetCaptionTime(uint32_t hostTime)
{
    QString caption = QStringLiteral("Multiple Index Data as of ");
    if (hostTime == 0 && !m_indices.empty())
        hostTime = m_indices.front().update_time;
    // The time is formatted whenever there are rows, even if their update time is 0; with neither,
    // the caption ends after "as of ".
    if (hostTime != 0 || !m_indices.empty()) {
        char text[32] = {};
        UtilTime::FormatHostTime(hostTime, text);
        caption += QString::fromLatin1(text);
    }
    setWindowTitle(caption);
}

QStringList CMultipleIndex::PrintLines() const
{
    static const char* const upper[kColumns] = {"Current", "Percent", "High ", "Low ", "Open", "Prev", "Absolute",
                                                "52week", "52week", "Up  ", "Down", "Open", "Curr.Mcap"};
    static const char* const lower[kColumns] = {"Index ", "Change", "Index", "Index", "Index", "Close", "Index  ",
                                                "High ", "Low  ", "Moves", "Moves", "Interest", "(inCrores)"};
    // Columns 1 to 5 take 9 characters, column 12 takes 16 and the rest 10, after a 20-character
    // name: 151 characters per line.
    auto width = [](int c) { return c >= 1 && c <= 5 ? 9 : c == 12 ? 16 : 10; };
    QStringList lines;
    lines << QString::fromStdString(UtilTime::ExchangeNowText("%d%b%Y")).toUpper() + QString(8, ' ') + windowTitle();
    lines << QStringLiteral("End of Report");
    QString h1(20, ' '), h2(20, ' ');
    for (int c = 0; c < kColumns; ++c) {
        h1 += QString::fromLatin1(upper[c]).rightJustified(width(c));
        h2 += QString::fromLatin1(lower[c]).rightJustified(width(c));
    }
    lines << h1 << h2 << QStringLiteral(" ");
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        // Reads m_indices by grid row, relying on FillGrid having set the row count to
        // m_indices.size().
        QString line = IndexName(m_indices[size_t(r)]).leftJustified(20);
        for (int c = 0; c < kColumns; ++c)
            line += m_grid->item(r, c)->text().rightJustified(width(c));
        lines << line;
    }
    return lines;
}

bool ShowMultipleIndex()
{
    // If the slot holds a window of another type, the cast yields null and a new dialog claims the
    // slot.
    auto* dialog = dynamic_cast<CMultipleIndex*>(gApp.GetSingleInstance(SingleInstanceSlot::MultipleIndex).pWnd);
    if (!dialog) {
        dialog = new CMultipleIndex;
        gApp.ClaimSingleInstance(SingleInstanceSlot::MultipleIndex, dialog);
    }
    // Without a native window the message could not be posted.
    if (!dialog->GetSafeHwnd())
        return false;
    // Reports only whether the post succeeded; OpenTask runs later through WindowProc.
    return dialog->PostMessage(WM_OPEN_TASK, 0, 0) != 0;
}

void InstallMultipleIndex()
{
    // A failure to open is shown in a message box rather than returned to the command's caller.
    CAppCommands::SetCommandHandler(CommandId::MultipleIndex, [] {
        if (!ShowMultipleIndex())
            kz::MessageBox(QStringLiteral("Multiple Index window could not be invoked."));
    });
}
