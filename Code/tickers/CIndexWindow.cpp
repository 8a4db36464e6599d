#include "tickers/CIndexWindow.h"

#include "tickers/IndexBroadcast.h"
#include "core/CommandIds.h"
#include "hostcomm/HostMessage.h"
#include "localdb/CKovaPlusDB.h"
#include "platform/KzWindowMessages.h"
#include "settings/CAppRegistry.h"
#include "settings/KzSettingNames.h"
#include "shell/CAppCommands.h"
#include "shell/CAppFactory.h"
#include "shell/CMDIChild.h"
#include "session/CAppSession.h"
#include "session/CUtilBlocks.h"
#include "session/CUtility.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QMenu>
#include <QTableWidget>
#include <QTextStream>
#include <QToolButton>
#include <cstdio>
#include <map>
#include <mutex>

namespace {
std::vector<CIndexWindow::IndexDataReceiver>& Receivers()
{
    static std::vector<CIndexWindow::IndexDataReceiver> r;
    return r;
}
std::function<void(const QString&)>& GraphOpener()
{
    static std::function<void(const QString&)> f;
    return f;
}
// Colours of the three highlight pairs (text, background): neutral, down, up.
const QColor kPairText[3] = {QColor(255, 255, 255), QColor(255, 255, 255), QColor(255, 255, 255)};
const QColor kPairBack[3] = {QColor(0, 0, 128), QColor(200, 0, 0), QColor(0, 128, 0)};
} // namespace

void CIndexWindow::AddIndexDataReceiver(IndexDataReceiver receiver)
{
    if (receiver)
        Receivers().push_back(std::move(receiver));
}

void CIndexWindow::ClearIndexDataReceivers() { Receivers().clear(); }

void CIndexWindow::SetGraphOpener(std::function<void(const QString&)> opener) { GraphOpener() = std::move(opener); }

CIndexWindow::CIndexWindow()
{
    SetWindowType(kWindowType);
    m_pGrid = new QTableWidget(0, 4, this);
    m_pGrid->setHorizontalHeaderLabels({QStringLiteral("Index Name"), QStringLiteral("Index Val"), QStringLiteral("Ind"),
                                        QStringLiteral("Abs Chg")});
    m_pGrid->horizontalHeader()->hide();
    m_pGrid->verticalHeader()->hide();
    m_pGrid->verticalHeader()->setDefaultSectionSize(CIndexWindowLayout::kRowHeight);
    m_pGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pGrid->setContextMenuPolicy(Qt::NoContextMenu);
    for (int c = 0; c < 4; ++c)
        m_pGrid->setColumnWidth(c, m_nColWidth[c]);
    m_btnUp = new QToolButton(this);
    m_btnUp->setArrowType(Qt::UpArrow);
    m_btnDown = new QToolButton(this);
    m_btnDown->setArrowType(Qt::DownArrow);
    connect(m_btnUp, &QToolButton::clicked, this, [this] { RotateUp(); });
    connect(m_btnDown, &QToolButton::clicked, this, [this] { RotateDown(); });
    connect(m_pGrid, &QTableWidget::cellPressed, this, [this](int row, int) {
        m_rows.MoveToTop(row);
        Refresh(false);
    });
    connect(&m_highlightTimer, &QTimer::timeout, this, [this] { DecrementHighlights(); });
    m_highlightTimer.start(1500);

    // The rows known from earlier broadcasts.
    std::vector<std::string> names;
    if (CKovaPlusDB* db = GetKovaPlusDB()) {
        std::map<std::string, int32_t> all;
        int16_t count = 0;
        if (db->GetAllIndex(all, &count) == 0)
            for (const auto& [name, close] : all)
                names.push_back(name);
    }
    m_rows.Load(names);
    for (int i = 0; i < m_rows.Count(); ++i) {
        // Known rows start at 100.00 with no change until their first broadcast.
        m_highlight.push_back(0);
    }
    Refresh(false);
    if (m_rows.Count() > 0) {
        for (int r = 0; r < m_pGrid->rowCount(); ++r) {
            m_pGrid->item(r, 1)->setText(QStringLiteral("100.00"));
            m_pGrid->item(r, 3)->setText(QStringLiteral("0.00"));
            m_pGrid->item(r, 2)->setText(QString());
        }
    }
    PlaceChildren();
}

CIndexWindow::~CIndexWindow() = default;

LRESULT CIndexWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DATA_BLOCK)
        return OnDataBlock(wParam, lParam);
    if (message == WM_COMMAND) {
        const int id = int(wParam & 0xFFFF);
        if (id == 101) {
            RotateUp();
            return 1;
        }
        if (id == 102) {
            RotateDown();
            return 1;
        }
        if (id >= ColName && id <= Caption) {
            OnCommandId(id);
            return 1;
        }
    }
    return CMDIChildView::WindowProc(message, wParam, lParam);
}

LRESULT CIndexWindow::OnDataBlock(WPARAM wParam, LPARAM lParam)
{
    CUtilBlocks::ConsumeDataBlock(wParam, lParam, [this](const unsigned char* message, size_t length) {
        if (length < size_t(hostmsg::kHeaderSize))
            return;
        if (const int16_t own = hostmsg::GetMessageLength(message); own >= hostmsg::kHeaderSize)
            length = std::min(length, size_t(own));
        // Faults of the host go to the log: a box from this strip on every broadcast would stop
        // the user's work.
        if (hostmsg::GetErrorCode(message) != 0)
            return;
        if (hostmsg::GetTransactionCode(message) == INDEX_BCAST_RECORD::kCode)
            HandleBroadcast(message, length);
    });
    return 0;
}

bool CIndexWindow::HandleBroadcast(const unsigned char* received, size_t length)
{
    if (!received || length < INDEX_BCAST_RECORD::kFirstRecord)
        return false;
    std::vector<unsigned char> message(received, received + length);
    if (INDEX_BCAST_RECORD::ConvertIndexBroadcast(message.data(), message.size()) <= 0)
        return false;
    // The converted copy carries each name without its trailing blanks.
    const int n = INDEX_BCAST_RECORD::UsableCount(message.data(), message.size());
    for (int i = 0; i < n; ++i) {
        unsigned char* name = message.data() + INDEX_BCAST_RECORD::kFirstRecord + size_t(i) * INDEX_BCAST_RECORD::kSize;
        name[INDEX_BCAST_RECORD::kNameWidth - 1] = 0;
        for (int k = int(INDEX_BCAST_RECORD::kNameWidth) - 2; k >= 0 && (name[k] == ' ' || name[k] == 0); --k)
            name[k] = 0;
    }
    int added = 0;
    m_rows.ApplyBroadcast(message.data(), message.size(), &added);
    m_highlight.resize(size_t(m_rows.Count()), 0);
    Forward(message.data(), message.size());
    m_bBcastReceived = true;
    Refresh(true);
    if (added && !IsShortDisplay()) {
        // Re-fit the full display to the new number of rows.
        SetShortDisplay(true);
        SetShortDisplay(false);
    }
    return true;
}

void CIndexWindow::Forward(const unsigned char* message, size_t length)
{
    const auto size = static_cast<i16>(std::min<size_t>(length, 0x7FFF));
    auto post = [&](HWND target) {
        if (target && kz::IsWindow(target))
            gApp.m_Utility.PostBlockToWindow(target, WM_INDEX_DATA, 0, message, size);
    };
    for (HWND h : gApp.GetRegisteredHandles(WindowType::MBP))
        post(h);
    if (KzWindow* multiple = gApp.GetSingleInstance(SingleInstanceSlot::MultipleIndex).pWnd)
        post(multiple->GetSafeHwnd());
    for (HWND h : gApp.GetRegisteredHandles(WindowType::MarketWatch))
        post(h);
    if (KzWindow* graph = gApp.GetSingleInstance(SingleInstanceSlot::IndexGraph).pWnd)
        post(graph->GetSafeHwnd());
    for (const IndexDataReceiver& r : Receivers())
        r(message, length);
}

void CIndexWindow::Refresh(bool highlight)
{
    const std::vector<int>& order = m_rows.Order();
    if (m_pGrid->rowCount() != int(order.size()))
        m_pGrid->setRowCount(int(order.size()));
    for (int pos = 0; pos < int(order.size()); ++pos) {
        const int row = order[size_t(pos)];
        const CIndexRows::Cells c = m_rows.CellsOf(row);
        const QString texts[4] = {QString::fromLatin1(c.name.c_str()), QString::fromLatin1(c.value.c_str()),
                                  QString::fromLatin1(c.sign.c_str()), QString::fromLatin1(c.change.c_str())};
        const Qt::Alignment align[4] = {Qt::AlignLeft, Qt::AlignCenter, Qt::AlignCenter, Qt::AlignLeft};
        if (highlight && m_rows.Row(row).updated)
            m_highlight[size_t(row)] = kHighlightTicks;
        for (int col = 0; col < 4; ++col) {
            QTableWidgetItem* item = m_pGrid->item(pos, col);
            if (!item) {
                item = new QTableWidgetItem;
                item->setTextAlignment(align[col] | Qt::AlignVCenter);
                m_pGrid->setItem(pos, col, item);
            }
            item->setText(texts[col]);
            const bool lit = col > 0 && m_highlight[size_t(row)] > 0;
            item->setBackground(lit ? kPairBack[c.pair] : QBrush());
            item->setForeground(lit ? kPairText[c.pair] : QBrush());
            item->setData(Qt::UserRole, lit ? c.pair : -1);
        }
    }
}

int CIndexWindow::HighlightOf(int position) const
{
    QTableWidgetItem* item = m_pGrid->item(position, 1);
    return item ? item->data(Qt::UserRole).toInt() : -1;
}

void CIndexWindow::DecrementHighlights()
{
    bool changed = false;
    for (int& h : m_highlight)
        if (h > 0) {
            --h;
            changed = changed || h == 0;
        }
    if (changed)
        Refresh(false);
}

int CIndexWindow::VisibleRows() const
{
    int n = 0;
    for (int r = 0; r < m_pGrid->rowCount(); ++r)
        n += !m_pGrid->isRowHidden(r);
    return n;
}

bool CIndexWindow::ToggleRow(int position)
{
    if (IsShortDisplay() || position < 0 || position >= m_pGrid->rowCount())
        return false;
    const bool hidden = m_pGrid->isRowHidden(position);
    if (!hidden && VisibleRows() < 2)
        return false; // one row always stays visible
    const int before = CIndexWindowLayout::FullDisplayRows(VisibleRows(), m_rows.Count());
    m_pGrid->setRowHidden(position, !hidden);
    const int after = CIndexWindowLayout::FullDisplayRows(VisibleRows(), m_rows.Count());
    if (CMDIChild* frame = GetParentFrame(); frame && before != after) {
        QRect r = frame->geometry();
        r.setBottom(r.bottom() + (after - before) * (CIndexWindowLayout::kRowHeight + (m_bGridLines ? 1 : 0)));
        frame->setGeometry(r);
    }
    return true;
}

void CIndexWindow::RotateUp()
{
    m_rows.MoveLastToTop();
    Refresh(false);
}

void CIndexWindow::RotateDown()
{
    m_rows.MoveFirstToBottom();
    Refresh(false);
}

void CIndexWindow::SetShortDisplay(bool shortDisplay)
{
    if (shortDisplay == IsShortDisplay())
        return;
    m_nDisplayMode = shortDisplay ? 1 : 0;
    const int growth = CIndexWindowLayout::FullDisplayGrowth(VisibleRows(), m_rows.Count(), m_bGridLines);
    if (CMDIChild* frame = GetParentFrame()) {
        QRect r = frame->geometry();
        r.setBottom(r.bottom() + (shortDisplay ? -growth : growth));
        r.setRight(r.right() + (shortDisplay ? CIndexWindowLayout::kArrowWidth : -CIndexWindowLayout::kArrowWidth));
        frame->setGeometry(r);
    }
    if (shortDisplay)
        m_pGrid->horizontalHeader()->hide();
    m_pGrid->setVerticalScrollBarPolicy(shortDisplay ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    PlaceChildren();
}

void CIndexWindow::PlaceChildren()
{
    const QRect r = rect();
    if (IsShortDisplay()) {
        const int w = std::max(0, r.width() - CIndexWindowLayout::kArrowWidth - 1);
        m_pGrid->setGeometry(1, 1, w, std::max(CIndexWindowLayout::kRowHeight, r.height() - 2));
        m_btnUp->setGeometry(w + 1, 1, CIndexWindowLayout::kArrowWidth, 8);
        m_btnDown->setGeometry(w + 1, 9, CIndexWindowLayout::kArrowWidth, m_bGridLines ? 9 : 8);
        m_btnUp->show();
        m_btnDown->show();
    } else {
        m_btnUp->hide();
        m_btnDown->hide();
        m_pGrid->setGeometry(r.adjusted(1, 1, -1, -1));
    }
}

void CIndexWindow::resizeEvent(QResizeEvent* e)
{
    CMDIChildView::resizeEvent(e);
    PlaceChildren();
}

void CIndexWindow::contextMenuEvent(QContextMenuEvent* e)
{
    ShowContextMenu(e->globalPos());
}

void CIndexWindow::ShowContextMenu(const QPoint& global)
{
    QMenu menu(this);
    const bool full = !IsShortDisplay();
    auto add = [&](QMenu* m, const QString& text, int id, bool enabled = true, int checked = -1) {
        QAction* a = m->addAction(text);
        a->setData(id);
        a->setEnabled(enabled);
        if (checked >= 0) {
            a->setCheckable(true);
            a->setChecked(checked == 1);
        }
        return a;
    };
    add(&menu, full ? QStringLiteral("&Short Index Display") : QStringLiteral("&Full Index Display"), DisplayMode);
    menu.addSeparator();
    QMenu* columns = menu.addMenu(QStringLiteral("&Columns Visible"));
    columns->setEnabled(full);
    const QString colNames[4] = {QStringLiteral("Index &Name"), QStringLiteral("Index &Value"), QStringLiteral("&Net Change"),
                                 QStringLiteral("&Abs Change")};
    const int colIds[4] = {ColName, ColValue, ColIndicator, ColChange};
    for (int c = 0; c < 4; ++c)
        add(columns, colNames[c], colIds[c], full, m_pGrid->isColumnHidden(c) ? 0 : 1);
    QMenu* rowsMenu = menu.addMenu(QStringLiteral("&Rows Visible"));
    rowsMenu->setEnabled(full);
    // One item per display position, however many indices there are.
    for (int pos = 0; pos < m_pGrid->rowCount(); ++pos) {
        QAction* a = rowsMenu->addAction(QString::fromLatin1(m_rows.Row(m_rows.RowAt(pos)).name));
        a->setCheckable(true);
        a->setChecked(!m_pGrid->isRowHidden(pos));
        connect(a, &QAction::triggered, this, [this, pos] { ToggleRow(pos); });
    }
    add(&menu, m_bGridLines ? QStringLiteral("Hide &Grid Lines") : QStringLiteral("Show &Grid Lines"), GridLines, full);
    add(&menu, m_pGrid->horizontalHeader()->isVisible() ? QStringLiteral("Hide &Header") : QStringLiteral("Show &Header"),
        Header, full);
    add(&menu, HasCaption() ? QStringLiteral("Hide &Caption") : QStringLiteral("Show &Caption"), Caption);
    menu.addSeparator();
    QMenu* graph = menu.addMenu(QStringLiteral("&Show Graph"));
    // One item per index, however many there are: a command of its own for each.
    for (int pos = 0; pos < m_rows.Count(); ++pos) {
        const QString name = QString::fromLatin1(m_rows.Row(m_rows.RowAt(pos)).name);
        QAction* a = graph->addAction(name);
        connect(a, &QAction::triggered, this, [name] {
            if (GraphOpener())
                GraphOpener()(name);
        });
    }
    add(&menu, QStringLiteral("System Config&uration"), SysConfig);
    add(&menu, QStringLiteral("&Export"), Export);
    add(&menu, QStringLiteral("&Copy"), Copy);
    QAction* chosen = menu.exec(global);
    if (chosen && chosen->data().isValid())
        OnCommandId(chosen->data().toInt());
}

void CIndexWindow::OnCommandId(int id)
{
    const bool full = !IsShortDisplay();
    switch (id) {
    case DisplayMode: SetShortDisplay(full); break;
    case ColName:
    case ColIndicator:
    case ColChange:
        if (full) {
            const int c = id == ColName ? 0 : id == ColIndicator ? 2 : 3;
            m_pGrid->setColumnHidden(c, !m_pGrid->isColumnHidden(c));
        }
        break;
    case ColValue: break; // the value column cannot be hidden
    case GridLines:
        if (full) {
            m_bGridLines = !m_bGridLines;
            m_pGrid->setShowGrid(m_bGridLines);
        }
        break;
    case Header:
        if (full)
            m_pGrid->horizontalHeader()->setVisible(!m_pGrid->horizontalHeader()->isVisible());
        break;
    case Caption: ToggleFrameCaption(0); break;
    case SysConfig: CAppCommands::OnCommand(CommandId::SysConfig); break;
    case Export: {
        const QString path = QFileDialog::getSaveFileName(this, QString(), QStringLiteral("IndexDataExport.csv"),
                                                          QStringLiteral("Comma Separated Value Files (*.csv)"));
        if (!path.isEmpty())
            ExportTo(path);
        break;
    }
    case Copy: QApplication::clipboard()->setText(GridText()); break;
    default: break;
    }
}

QString CIndexWindow::GridText() const
{
    QString out;
    for (int r = 0; r < m_pGrid->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < 4; ++c)
            if (!m_pGrid->isColumnHidden(c))
                cells << (m_pGrid->item(r, c) ? m_pGrid->item(r, c)->text() : QString());
        out += cells.join(',') + '\n';
    }
    return out;
}

bool CIndexWindow::ExportTo(const QString& path) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    QTextStream(&file) << GridText();
    return true;
}

void CIndexWindow::GetDefaultPlacement() {}

BOOL CIndexWindow::LoadSettings()
{
    const int n = 0;
    char name[32];
    std::snprintf(name, sizeof name, kz::reg::kIndexWindowFmt, n);
    CAppRegistry registry(gApp);
    QString text;
    if (!registry.ReadUserSettingValue(QString::fromLatin1(name), text) || text.trimmed().isEmpty()) {
        text = CIndexWindowLayout::DefaultText();
        registry.WriteUserSettingValue(QString::fromLatin1(name), text);
    }
    CIndexWindowLayout::Settings s;
    if (!CIndexWindowLayout::Parse(text, &s))
        return 0;
    if (CMDIChild* frame = GetParentFrame())
        frame->setGeometry(s.frame);
    for (int c = 0; c < 4; ++c)
        if (c != 1)
            m_pGrid->setColumnHidden(c, s.columnWidths[size_t(c)] == 0);
    m_bGridLines = s.gridLines;
    m_pGrid->setShowGrid(m_bGridLines);
    SetShortDisplay(s.shortDisplay);
    m_pGrid->horizontalHeader()->setVisible(!s.shortDisplay && s.header);
    return 1;
}

BOOL CIndexWindow::SaveSettings(int n)
{
    CIndexWindowLayout::Settings s;
    if (CMDIChild* frame = GetParentFrame())
        s.frame = frame->geometry();
    s.caption = HasCaption();
    s.captionText = GetCaption();
    s.shortDisplay = IsShortDisplay();
    s.header = m_pGrid->horizontalHeader()->isVisible();
    s.gridLines = m_bGridLines;
    for (int c = 0; c < 4; ++c)
        s.columnWidths[size_t(c)] = m_pGrid->isColumnHidden(c) ? 0 : m_nColWidth[c];
    s.grid = m_pGrid->geometry();
    s.up = m_btnUp->geometry();
    s.down = m_btnDown->geometry();
    char name[32];
    std::snprintf(name, sizeof name, kz::reg::kIndexWindowFmt, n);
    CAppRegistry registry(gApp);
    if (registry.WriteUserSettingValue(QString::fromLatin1(name), CIndexWindowLayout::Format(s)) == 0) {
        kz::MessageBox(QStringLiteral("Couldn't store column settings!"));
        return 0;
    }
    return 1;
}

int CIndexWindow::GetWindowId() { return 6000 + gApp.GetTaskCount(kWindowType); }

void CIndexWindow::CloseTask()
{
    // Esc hands the focus to the next task window; the index window itself stays.
    if (CMDIChild* frame = GetParentFrame())
        gApp.RemoveClosedWindow(frame->GetSafeHwnd());
}

void RegisterIndexWindowView()
{
    RegisterViewClass(CIndexWindow::kWindowType, "CIndexWindow",
                      [] { return static_cast<CMDIChildView*>(new CIndexWindow); });
}
