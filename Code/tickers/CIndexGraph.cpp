/*
 * Charts index series from the local database in one window: a side panel lists every index with
 * its colour swatch, and the chosen index is drawn by the CGraph member, using its list position
 * as the graph slot. BuildIndexList fixes positions, colours and reference values, and
 * ShowSelectedSeries then loads or drops series to match the list selection. Broadcasts arriving
 * as WM_INDEX_DATA append live points only to series already charted. Each paint renders into an
 * image kept in m_lastPicture, which the hover tooltip reads pixel by pixel. The window state is
 * written as one settings text when the window is destroyed and applied again when Open creates
 * it.
 */
#include "tickers/CIndexGraph.h"

#include "tickers/IndexBroadcast.h"
#include "config/colours/CColorScheme.h"
#include "controls/ControlNotify.h"
#include "core/CommandIds.h"
#include "core/UtilTime.h"
#include "core/WindowTypes.h"
#include "hostcomm/HostMessage.h"
#include "localdb/CKovaPlusDB.h"
#include "platform/KzWindowMessages.h"
#include "settings/CAppRegistry.h"
#include "settings/KzSettingNames.h"
#include "session/CAppSession.h"
#include "session/CUtilBlocks.h"
#include "shell/CAppCommands.h"

#include <QColorDialog>
#include <QContextMenuEvent>
#include <QDateTimeEdit>
#include <QFile>
#include <QGuiApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QScreen>
#include <QStyle>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolTip>
#include <QTimeZone>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {
const QRgb kPalette[20] = {qRgb(255, 0, 255), qRgb(0, 0, 255),   qRgb(255, 0, 0),   qRgb(0, 255, 255),  qRgb(100, 150, 0),
                           qRgb(255, 255, 100), qRgb(0, 55, 138), qRgb(67, 207, 26), qRgb(255, 150, 100), qRgb(0, 0, 0),
                           qRgb(128, 0, 0),   qRgb(0, 128, 255), qRgb(179, 0, 179), qRgb(13, 128, 122), qRgb(126, 10, 165),
                           qRgb(255, 92, 15), qRgb(0, 160, 40),  qRgb(94, 19, 176), qRgb(124, 54, 44),  qRgb(211, 20, 26)};
} // namespace

QColor IndexGraphPalette(int position)
{
    // Wraps any position, negative ones too, into the 20 palette entries: 25 gives 5, and -1 gives
    // ((-1 % 20) + 20) % 20 = 19.
    return QColor(kPalette[((position % 20) + 20) % 20]);
}

// Wall seconds lose the host epoch and gain the host-to-graph offset; GraphToWall below undoes
// exactly these two steps, in UTC, so a round trip returns the same second.
int64_t CIndexGraph::WallToGraph(const QDateTime& wall)
{
    return wall.toSecsSinceEpoch() - UtilTime::kHostEpochWallSeconds + GRAPHPOINT::kHostToGraphSeconds;
}

QDateTime CIndexGraph::GraphToWall(int64_t graph)
{
    return QDateTime::fromSecsSinceEpoch(graph - GRAPHPOINT::kHostToGraphSeconds + UtilTime::kHostEpochWallSeconds,
                                         Qt::UTC);
}

int64_t CIndexGraph::TodayAt(int secondsOfDay)
{
    // Uses the exchange's current date, not the machine's, so a default window such as 09:55
    // (35700 seconds of the day) lands on the exchange's trading day.
    const std::tm now = UtilTime::ExchangeNowParts();
    const int64_t wall = UtilTime::CalendarSeconds(now.tm_year + 1900, now.tm_mon + 1, now.tm_mday, secondsOfDay);
    return wall - UtilTime::kHostEpochWallSeconds + GRAPHPOINT::kHostToGraphSeconds;
}

CIndexGraph::CIndexGraph()
{
    setWindowTitle(QStringLiteral("Index Graph"));
    setMouseTracking(true);
    auto* startLabel = new QLabel(QStringLiteral("Start time"), this);
    auto* endLabel = new QLabel(QStringLiteral("End time"), this);
    auto* seriesLabel = new QLabel(QStringLiteral("Series"), this);
    // The object names let LayoutControls find the labels again with findChild.
    startLabel->setObjectName(QStringLiteral("start"));
    endLabel->setObjectName(QStringLiteral("end"));
    seriesLabel->setObjectName(QStringLiteral("series"));
    for (QLabel* l : {startLabel, endLabel, seriesLabel})
        l->setStyleSheet(QStringLiteral("color: white; background: transparent"));
    m_start = new QDateTimeEdit(this);
    m_end = new QDateTimeEdit(this);
    for (QDateTimeEdit* e : {m_start, m_end}) {
        e->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        // UTC matches GraphToWall, so the edits show the same wall time the graph seconds were
        // converted to.
        e->setTimeSpec(Qt::UTC);
        e->resize(90, 25);
    }
    m_list = new QListWidget(this);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->resize(kListWidth, 80);
    m_exit = new QPushButton(QStringLiteral("E&xit"), this);
    m_exit->resize(80, 24);
    // Exit only hides the window; Open keeps deleting on close turned off, so the single instance
    // and its state survive.
    connect(m_exit, &QPushButton::clicked, this, &QWidget::hide);
    connect(m_list, &QListWidget::itemClicked, this, [this] { ShowSelectedSeries(); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        // SetPositionColour refuses a colour that any position already uses, so picking a taken
        // colour changes nothing.
        const QColor c = QColorDialog::getColor(Qt::black, this);
        if (c.isValid())
            SetPositionColour(m_list->row(item), c);
    });
    // Default window 09:55 to 15:30 today. SetTimeWindow blocks the edits' signals, and the
    // handlers below are connected only afterwards in any case.
    SetTimeWindow(TodayAt(9 * 3600 + 55 * 60), TodayAt(15 * 3600 + 30 * 60));
    connect(m_start, &QDateTimeEdit::dateTimeChanged, this, [this] { ReadTimesFromControls(); Refresh(); });
    connect(m_end, &QDateTimeEdit::dateTimeChanged, this, [this] { ReadTimesFromControls(); Refresh(); });
    // The list must exist before SetPositionColour, ShowSelectedSeries or ApplySettingsText are
    // used, since all of them index positions by list row.
    BuildIndexList();
    CreateEndpoint(QStringLiteral("Index Graph"));
    SetOpacityValue(m_opacity);
    resize(700, 420);
}

CIndexGraph::~CIndexGraph()
{
    // The window's state stays for the next session of the user.
    CAppRegistry registry(gApp);
    // The state is saved per current market, and Open reads it back under the same market.
    registry.WriteSettingValue(QString::fromLatin1(kz::reg::kIndexGraph), SettingsText(), short(gApp.m_nCurrentMarket));
    // The slot is released only when it still names this window.
    if (gApp.GetSingleInstance(SingleInstanceSlot::IndexGraph).pWnd == this)
        gApp.ReleaseSingleInstance(SingleInstanceSlot::IndexGraph, this);
    gApp.RemoveRegisteredWindow(WindowType::IndexGraph, this);
    if (GetSafeHwnd())
        DestroyWindow();
}

CIndexGraph* CIndexGraph::Open(const QString& name)
{
    // Reuses the one window kept in the single-instance slot; settings are read only when a new
    // window is created.
    auto* graph = dynamic_cast<CIndexGraph*>(gApp.GetSingleInstance(SingleInstanceSlot::IndexGraph).pWnd);
    if (!graph) {
        graph = new CIndexGraph;
        graph->setAttribute(Qt::WA_DeleteOnClose, false);
        gApp.ClaimSingleInstance(SingleInstanceSlot::IndexGraph, graph);
        // The colour scheme finds the windows it colours in the registry.
        gApp.RegisterWindow(WindowType::IndexGraph, graph);
        CAppRegistry registry(gApp);
        QString text;
        if (registry.ReadSettingValue(QString::fromLatin1(kz::reg::kIndexGraph), text, short(gApp.m_nCurrentMarket)) &&
            !text.isEmpty())
            graph->m_bPlacedBySettings = graph->ApplySettingsText(text);
    }
    // Centres the window only on the first open without accepted settings. Because m_bPlaced is
    // set below, later opens keep wherever the window was moved.
    if (!graph->m_bPlaced && !graph->m_bPlacedBySettings) {
        // A first open without saved settings: centred over the frame, never over its menu bar.
        const auto* frame = dynamic_cast<const QWidget*>(gApp.m_pMainFrame);
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QRect over = frame && frame->isVisible() ? frame->frameGeometry()
                                                       : screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
        QRect r(QPoint(0, 0), graph->size());
        r.moveCenter(over.center());
        graph->move(r.topLeft());
    }
    graph->m_bPlaced = true;
    graph->show();
    graph->raise();
    // The keyboard goes to the graph, also where no window manager hands it over: the start time
    // takes it, and Esc closes the window from there.
    graph->activateWindow();
    graph->m_start->setFocus(Qt::OtherFocusReason);
    {
        // The graph takes the user's scheme colours whenever it is opened.
        CColorScheme scheme;
        scheme.LoadScheme(WindowType::IndexGraph, 0);
    }
    if (!name.isEmpty())
        graph->OpenIndex(name);
    return graph;
}

LRESULT CIndexGraph::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INDEX_DATA) {
        // Every message in the block goes to OnIndexData; returning 1 marks the block as handled.
        CUtilBlocks::ConsumeDataBlock(wParam, lParam, [this](const unsigned char* m, size_t n) { OnIndexData(m, n); });
        return 1;
    }
    if (message == WM_APPLY_COLOURS) {
        ApplyColours();
        return 0;
    }
    if (message == WM_OPEN_TASK) {
        CUtilBlocks::ConsumeDataBlock(wParam, lParam, [this](const unsigned char* m, size_t n) {
            // The block holds an index name that is read up to its NUL, but never past 22 bytes or
            // the block's length.
            OpenIndex(QString::fromLatin1(reinterpret_cast<const char*>(m), int(strnlen(reinterpret_cast<const char*>(m), std::min<size_t>(n, 22)))));
        });
        return 1;
    }
    return KzWindow::WindowProc(message, wParam, lParam);
}

void CIndexGraph::BuildIndexList()
{
    m_list->clear();
    // The map's key order gives the list order, so each position is the index's rank among the
    // names sorted by byte order.
    std::map<std::string, int32_t> all;
    if (CKovaPlusDB* db = GetKovaPlusDB()) {
        int16_t count = 0;
        db->GetAllIndex(all, &count);
    }
    const size_t known = m_positionColours.size();
    // Colours only grow and are never cut back, so colours already assigned to positions survive a
    // rebuild; only new positions take a palette colour. References are refilled on every build.
    m_positionColours.resize(std::max(known, all.size()));
    m_positionReferences.assign(all.size(), 0.0f);
    int i = 0;
    for (const auto& [name, close] : all) {
        // With no database, the map is empty: the list is cleared but every known colour is kept.
        if (size_t(i) >= known)
            m_positionColours[size_t(i)] = IndexGraphPalette(i);
        m_positionReferences[size_t(i)] = float(close);
        QPixmap swatch(10, 12);
        swatch.fill(m_positionColours[size_t(i)]);
        auto* item = new QListWidgetItem(QIcon(swatch), QString::fromStdString(name), m_list);
        item->setData(Qt::UserRole, int(close));
        ++i;
    }
}

void CIndexGraph::SelectPosition(int position)
{
    m_list->setCurrentRow(position);
    ShowSelectedSeries();
}

void CIndexGraph::ShowSelectedSeries()
{
    std::vector<QString> selected;
    for (QListWidgetItem* item : m_list->selectedItems()) {
        const int p = m_list->row(item);
        const QString name = item->text();
        selected.push_back(name);
        // Each & is doubled in the text kept for the tooltip.
        m_lastSelected = QString(name).replace(QStringLiteral("&"), QStringLiteral("&&"));
        // A series that is already charted is not read again from the database.
        if (m_charted.count(name))
            continue;
        SERIES s{p, name, m_positionColours[size_t(p)], m_positionReferences[size_t(p)]};
        m_charted[name] = s;
        LoadSeries(s);
    }
    // Anything charted that is no longer selected is removed from its graph slot, so the chart
    // always shows exactly the selection.
    for (auto it = m_charted.begin(); it != m_charted.end();) {
        if (std::find(selected.begin(), selected.end(), it->first) == selected.end()) {
            m_graph.RemoveSeries(it->second.position);
            it = m_charted.erase(it);
        } else {
            ++it;
        }
    }
    Refresh();
}

void CIndexGraph::LoadSeries(const SERIES& s)
{
    std::vector<std::pair<float, int64_t>> raw;
    int count = 0;
    if (CKovaPlusDB* db = GetKovaPlusDB()) {
        // The name is copied into a zeroed 28-byte buffer, truncated to 27 bytes, so it always
        // ends in a NUL.
        char name[28] = {};
        const QByteArray latin = s.name.toLatin1();
        std::memcpy(name, latin.constData(), std::min<size_t>(latin.size(), sizeof name - 1));
        db->GetIndexData(name, raw, &count);
    }
    std::vector<GRAPHPOINT> points;
    points.reserve(raw.size());
    for (const auto& [value, time] : raw)
        points.push_back({value, time});
    // The series receives the current window, so it is drawn against the same time span as the
    // controls show.
    m_graph.SetSeries(s.position, points, s.reference, s.colour, m_from, m_to);
}

void CIndexGraph::OpenIndex(const QString& name)
{
    // Rebuilt first so an index added since the last build can be found, and laid out again
    // because a longer name can widen the panel.
    BuildIndexList();
    LayoutControls();
    const QString wanted = name.trimmed();
    // Only an exact match of the trimmed name counts; with no match the selection stays as it was.
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->text() == wanted) {
            SelectPosition(i);
            return;
        }
}

void CIndexGraph::OnIndexData(const unsigned char* message, size_t length)
{
    if (!message || length < INDEX_BCAST_RECORD::kFirstRecord)
        return;
    // Live points take the header's log time plus the same offset WallToGraph adds, so they share
    // the database points' time scale.
    const int64_t time = int64_t(hostmsg::GetLogTime(message)) + GRAPHPOINT::kHostToGraphSeconds;
    const int n = INDEX_BCAST_RECORD::UsableCount(message, length);
    bool inside = false;
    for (int i = 0; i < n; ++i) {
        INDEX_BCAST_RECORD r;
        // Stops at the first record that cannot be read, since the records after it are not
        // trusted.
        if (!INDEX_BCAST_RECORD::Read(message, length, i, &r))
            break;
        const QString name = QString::fromLatin1(r.TrimmedName().c_str()).trimmed();
        auto it = m_charted.find(name);
        if (it == m_charted.end())
            continue;
        // The current value arrives in hundredths: 123456 is charted as 1234.56.
        m_graph.AddPoint(it->second.position, time, float(r.current / 100.0));
        m_graph.SetReference(it->second.position, float(r.prevClose));
        // A point is stored even when it falls outside the window, but a repaint is asked for only
        // when at least one point lands inside [m_from, m_to].
        inside = inside || (m_from <= time && time <= m_to);
    }
    if (inside)
        Refresh();
}

void CIndexGraph::SetTimeWindow(int64_t from, int64_t to)
{
    m_from = from;
    m_to = to;
    // The blockers keep the edits' handlers from reading the controls back while only one of them
    // holds the new time, and from refreshing twice.
    const QSignalBlocker b1(m_start), b2(m_end);
    m_start->setDateTime(GraphToWall(from));
    m_end->setDateTime(GraphToWall(to));
    Refresh();
}

void CIndexGraph::ReadTimesFromControls()
{
    // The whole date and time of each edit is converted, not only the time they display.
    m_from = WallToGraph(m_start->dateTime());
    m_to = WallToGraph(m_end->dateTime());
}

void CIndexGraph::Refresh()
{
    m_graph.SetTimeWindow(m_from, m_to);
    update();
}

void CIndexGraph::ZoomToSelection(QPoint press, QPoint release)
{
    // Ignores a plain click, a drag that starts outside the time span, and a drag with no width.
    if (press == release || !m_graph.IsInTimeSpan(press) || release.x() == press.x())
        return;
    m_zoomed = true;
    const int x1 = std::min(press.x(), release.x());
    const int x2 = std::max(press.x(), release.x());
    // Preset to the current window before the pixel columns are converted into times.
    int64_t t1 = m_from, t2 = m_to;
    m_graph.PixelsToTimes(x1, x2, &t1, &t2);
    // Only the first zoom saves the window, so after nested zooms ZoomBack returns straight to the
    // window from before any zoom.
    if (m_firstZoom) {
        m_savedFrom = m_from;
        m_savedTo = m_to;
        m_firstZoom = false;
    }
    SetTimeWindow(t1, t2);
}

void CIndexGraph::ZoomBack()
{
    // Works only after a zoom with saved times. Setting m_firstZoom again lets the next zoom save
    // afresh.
    if (!m_savedFrom || !m_savedTo || !m_zoomed)
        return;
    m_zoomed = false;
    m_firstZoom = true;
    SetTimeWindow(*m_savedFrom, *m_savedTo);
}

QColor CIndexGraph::PositionColour(int position) const
{
    // Out of range gives an invalid QColor.
    return position >= 0 && size_t(position) < m_positionColours.size() ? m_positionColours[size_t(position)] : QColor();
}

bool CIndexGraph::IsColourInUse(QColor colour) const
{
    // Compares against every position, charted or not. Re-picking a position's own colour
    // therefore counts as in use.
    return std::find(m_positionColours.begin(), m_positionColours.end(), colour) != m_positionColours.end();
}

bool CIndexGraph::SetPositionColour(int position, QColor colour)
{
    // Returns false, changing nothing, for a position outside the list or a colour in use.
    if (position < 0 || size_t(position) >= m_positionColours.size() || IsColourInUse(colour))
        return false;
    m_positionColours[size_t(position)] = colour;
    QPixmap swatch(10, 12);
    swatch.fill(colour);
    if (QListWidgetItem* item = m_list->item(position))
        item->setIcon(QIcon(swatch));
    // Only a charted series in that slot is recoloured; for an unselected position only the swatch
    // changes.
    for (auto& [name, s] : m_charted)
        if (s.position == position) {
            s.colour = colour;
            m_graph.SetSeriesColour(position, colour);
        }
    Refresh();
    return true;
}

void CIndexGraph::SetOpacityValue(int opacity)
{
    // Clamped to 0..255 and mapped to Qt's fraction: 255 gives 1.0, and 180 gives about 0.71.
    m_opacity = std::clamp(opacity, 0, 255);
    setWindowOpacity(m_opacity / 255.0);
}

void CIndexGraph::SetPanelWanted(bool wanted)
{
    m_panelWanted = wanted;
    LayoutControls();
    update();
}

int CIndexGraph::PanelWidth() const
{
    // The list shows every index name whole (with its colour and a scroll bar's room); the panel
    // grows with it beyond its usual width when a name needs it.
    const int names = m_list->count() > 0 ? m_list->sizeHintForColumn(0) : 0;
    // The widest name plus both list frames and a scroll bar's width.
    const int list = names + 2 * m_list->frameWidth() + m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_list);
    // The panel keeps the usual margin around the list. For example, a list 40 pixels wider than
    // kListWidth makes the panel 40 pixels wider than kPanelWidth.
    return std::max(kPanelWidth, list + kPanelWidth - kListWidth);
}

// The panel shows only when wanted and the window is at least twice as wide as the panel;
// PaintInto applies the same rule to the size it is given.
bool CIndexGraph::PanelShown() const { return m_panelWanted && width() >= 2 * PanelWidth(); }

void CIndexGraph::LayoutControls()
{
    const int panel = PanelWidth();
    // The list width follows the panel width; its height is kept.
    m_list->resize(panel - (kPanelWidth - kListWidth), m_list->height());
    const int x = width() - panel + 5;
    // Fixed offsets from the top stack the start label and edit, the end label and edit, then the
    // series label, list and Exit.
    const std::pair<QWidget*, int> places[] = {{findChild<QLabel*>(QStringLiteral("start")), 10}, {m_start, 25},
                                               {findChild<QLabel*>(QStringLiteral("end")), 60}, {m_end, 75},
                                               {findChild<QLabel*>(QStringLiteral("series")), 110}, {m_list, 125},
                                               {m_exit, 215}};
    for (const auto& [w, y] : places) {
        if (!w)
            continue;
        w->move(x, y);
        // When the panel is not shown, every control is hidden, so nothing sits over the chart.
        w->setVisible(PanelShown());
    }
}

void CIndexGraph::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    LayoutControls();
    update();
}

void CIndexGraph::PaintInto(QPainter& p, const QSize& size)
{
    const int panelWidth = PanelWidth();
    const bool panel = m_panelWanted && size.width() >= 2 * panelWidth;
    const int chartRight = panel ? size.width() - panelWidth : size.width();
    if (panel)
        p.fillRect(QRect(chartRight, 0, panelWidth, size.height()), kz::controls::ToQColor(m_Colours.clrControlsBack));
    const QRect chart(0, 0, chartRight, size.height());
    // With no picture, the scheme's graph background fills the chart area.
    if (m_strPicture.isEmpty()) {
        p.fillRect(chart, kz::controls::ToQColor(m_Colours.clrGraphBack));
    } else {
        // Read at every paint, so a changed file shows at once; a refused file leaves the chart
        // area as it is.
        QSize source;
        const QImage picture = ReadBitmapFile(m_strPicture, &source);
        if (!picture.isNull())
            p.drawImage(chart, picture, QRect(QPoint(0, 0), source));
    }
    m_graph.SetAxisColours(kz::controls::ToQColor(m_Colours.clrAxis), kz::controls::ToQColor(m_Colours.clrScale));
    QWidget* top = window();
    // When the graph is its own top-level window, window() returns this, and 1024x768 is passed as
    // the frame size.
    const QSize frame = top && top != this ? top->size() : QSize(1024, 768);
    // Beside the panel the time axis stops 50 pixels short of it, as it does of the right edge.
    m_graph.Draw(p, QRect(0, 0, size.width(), size.height()), panel ? panelWidth + 50 : 50, frame);
}

QImage CIndexGraph::ReadBitmapFile(const QString& path, QSize* source)
{
    QFile file(path);
    // Refuses files that cannot be opened, that are shorter than 26 bytes or that exceed
    // kMaxPictureBytes, before reading anything.
    if (!file.open(QIODevice::ReadOnly) || file.size() < 26 || file.size() > kMaxPictureBytes)
        return QImage();
    const QByteArray bytes = file.readAll();
    // Reads a little-endian 32-bit value: bytes 36 00 01 00 give 0x00010036.
    const auto u32At = [&bytes](int at) {
        uint32_t v = 0;
        for (int b = 0; b < 4; ++b)
            v |= uint32_t(uint8_t(bytes[at + b])) << (8 * b);
        return v;
    };
    // Needs the BM signature and a size field at offset 2 that equals the number of bytes read.
    if (bytes.size() < 26 || bytes[0] != 'B' || bytes[1] != 'M' || u32At(2) != uint32_t(bytes.size()))
        return QImage();
    QSize size(450, 500);
    // For a 12-byte header at offset 14 the size stays 450x500. Otherwise the width and height are
    // read at 18 and 22, and the height is taken as absolute since it is negative for top-down
    // rows.
    if (u32At(14) != 12) {
        const int32_t w = int32_t(u32At(18));
        const int32_t h = int32_t(u32At(22));
        // INT32_MIN is turned into 0 before std::abs, which could not represent its absolute
        // value; the picture is then refused below.
        size = QSize(w, h == INT32_MIN ? 0 : std::abs(h));
    }
    QImage picture = QImage::fromData(bytes, "BMP");
    // The picture must also decode through Qt, and the size read must be positive both ways.
    if (picture.isNull() || size.width() <= 0 || size.height() <= 0)
        return QImage();
    if (source)
        *source = size;
    return picture;
}

void CIndexGraph::ApplyColours()
{
    // The picture is dropped, so the scheme's background colour shows at the next paint.
    m_strPicture.clear();
    m_graph.SetAxisColours(kz::controls::ToQColor(m_Colours.clrAxis), kz::controls::ToQColor(m_Colours.clrScale));
    QPalette panel = m_list->palette();
    panel.setColor(QPalette::Base, kz::controls::ToQColor(m_Colours.clrControlsBack));
    panel.setColor(QPalette::Text, kz::controls::ToQColor(m_Colours.clrText));
    m_list->setPalette(panel);
    update();
}

QImage CIndexGraph::Render()
{
    // The image is filled white first, so anything left undrawn reads as white to the hover test,
    // as off-image points do.
    QImage img(size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    PaintInto(p, size());
    p.end();
    // Kept for mouseMoveEvent, whose hit test reads colours from this image.
    m_lastPicture = img;
    return img;
}

void CIndexGraph::paintEvent(QPaintEvent*)
{
    const QImage img = Render();
    QPainter p(this);
    p.drawImage(0, 0, img);
    // The drag rectangle is drawn onto the widget only and never into m_lastPicture, so hit
    // testing never sees it.
    if (m_press) {
        p.setPen(QPen(QColor(202, 204, 208), 1, Qt::DashLine));
        p.drawRect(QRect(*m_press, m_dragTo).normalized());
    }
}

void CIndexGraph::keyPressEvent(QKeyEvent* e)
{
    // Esc closes (hides) the graph as Exit does, whichever of its controls has the keyboard;
    // Enter charts the index the list has selected.
    if (e->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        ShowSelectedSeries();
        return;
    }
    QWidget::keyPressEvent(e);
}

void CIndexGraph::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        m_press = e->position().toPoint();
        // A left press starts a drag; the rectangle begins with no size.
        m_dragTo = *m_press;
    }
}

void CIndexGraph::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint at = e->position().toPoint();
    // While dragging, the mouse only moves the rectangle; no tooltip is worked out.
    if (m_press) {
        m_dragTo = at;
        update();
        return;
    }
    if (!m_graph.IsInTimeSpan(at) || m_lastPicture.isNull())
        return;
    QString text;
    auto pixel = [this](int x, int y) {
        // Points outside the last image read as white.
        return m_lastPicture.rect().contains(x, y) ? m_lastPicture.pixel(x, y) : qRgb(255, 255, 255);
    };
    if (!m_graph.HitTest(pixel, at.x(), at.y(), &text))
        text = m_lastSelected;
    setToolTip(text);
}

void CIndexGraph::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !m_press)
        return;
    const QPoint press = *m_press;
    // Cleared before zooming, so the repaint no longer draws the rectangle.
    m_press.reset();
    ZoomToSelection(press, e->position().toPoint());
    update();
}

void CIndexGraph::mouseDoubleClickEvent(QMouseEvent*)
{
    // A double click ends any drag and returns to the window from before zooming.
    m_press.reset();
    ZoomBack();
}

void CIndexGraph::contextMenuEvent(QContextMenuEvent* e)
{
    QMenu menu(this);
    QAction* config = menu.addAction(QStringLiteral("System Config&uration"));
    menu.addSeparator();
    QAction* controls = menu.addAction(QStringLiteral("&Controls"));
    controls->setCheckable(true);
    controls->setChecked(m_panelWanted);
    const bool framed = !(windowFlags() & Qt::FramelessWindowHint);
    QAction* caption = menu.addAction(framed ? QStringLiteral("Hide &Caption") : QStringLiteral("Show &Caption"));
    QAction* opacity = menu.addAction(QStringLiteral("Set Opacity"));
    QAction* chosen = menu.exec(e->globalPos());
    if (chosen == config) {
        // The picture is dropped before the colour page opens, so the chart shows the scheme
        // colours being edited.
        m_strPicture.clear();
        update();
        gApp.SelectColourPage(WindowType::IndexGraph, this);
        CAppCommands::OnCommand(CommandId::SysConfig);
    } else if (chosen == controls) {
        SetPanelWanted(!m_panelWanted);
    } else if (chosen == caption) {
        // Changing the flags hides a Qt window, so it must be shown again.
        setWindowFlag(Qt::FramelessWindowHint, framed);
        show();
    } else if (chosen == opacity) {
        bool ok = false;
        // Opacity is offered from 180 to 255 in steps of 1, starting at the current value.
        const int v = QInputDialog::getInt(this, QStringLiteral("Set Opacity"), QString(), m_opacity, 180, 255, 1, &ok);
        if (ok)
            SetOpacityValue(v);
    }
}

QString CIndexGraph::SettingsText() const
{
    const QRect r = frameGeometry();
    // Right and bottom are stored one past the edge: a 100x50 frame at (10,20) gives 10,20,110,70.
    // ApplySettingsText subtracts the 1 again.
    QString out = QStringLiteral("%1,%2,%3,%4|").arg(r.left()).arg(r.top()).arg(r.right() + 1).arg(r.bottom() + 1);
    out += QStringLiteral("%1|").arg((windowFlags() & Qt::FramelessWindowHint) ? 0 : 1);
    out += QStringLiteral("%1|").arg(m_panelWanted ? 1 : 0);
    out += m_strPicture + QStringLiteral("|");
    const QDateTime from = GraphToWall(m_from), to = GraphToWall(m_to);
    // Only the hour, minute and second are stored; ApplySettingsText places them on the day it
    // runs.
    out += QStringLiteral("%1|%2|%3|").arg(from.time().hour()).arg(from.time().minute()).arg(from.time().second());
    out += QStringLiteral("%1|%2|%3|").arg(to.time().hour()).arg(to.time().minute()).arg(to.time().second());
    QStringList selected;
    for (QListWidgetItem* item : m_list->selectedItems())
        selected << QString::number(m_list->row(item));
    // Selected rows are stored by position, comma-separated, in field 10; opacity in field 11 ends
    // the part before the #.
    out += selected.join(',') + '|';
    out += QStringLiteral("%1#").arg(m_opacity);
    QStringList parts;
    for (int i = 0; i < m_list->count(); ++i) {
        int32_t code = -1; // an index without an information record keeps its place
        if (CKovaPlusDB* db = GetKovaPlusDB()) {
            LdbList<ldb_index_info> found;
            const QByteArray name = m_list->item(i)->text().toLatin1();
            char key[24] = {};
            std::memcpy(key, name.constData(), std::min<size_t>(name.size(), sizeof key - 1));
            if (db->ReadIndexInfo(key, found) == 0 && !found.empty())
                code = found.front()->token;
        }
        // Each position is stored as its index's token and its colour's 24 RGB bits, in list
        // order.
        parts << QStringLiteral("%1$%2").arg(code).arg(qlonglong(m_positionColours[size_t(i)].rgb() & 0xFFFFFF));
    }
    if (!parts.isEmpty())
        out += parts.join(',') + '|';
    return out;
}

bool CIndexGraph::ApplySettingsText(const QString& text)
{
    const int hash = text.indexOf('#');
    if (text.isEmpty() || hash < 0)
        return false;
    const QStringList f = text.left(hash).split('|');
    // Needs fields 0 to 11 before the #; a shorter text is refused with nothing applied.
    if (f.size() < 12)
        return false;
    const QStringList rect = f[0].split(',');
    if (rect.size() == 4)
        setGeometry(QRect(QPoint(rect[0].toInt(), rect[1].toInt()), QPoint(rect[2].toInt() - 1, rect[3].toInt() - 1)));
    setWindowFlag(Qt::FramelessWindowHint, f[1].toInt() == 0);
    m_panelWanted = f[2].toInt() != 0;
    m_strPicture = f[3];
    // The day's midnight in graph seconds; a saved 9|55|0 gives day + 35700.
    const int64_t day = TodayAt(0);
    const int64_t from = day + f[4].toInt() * 3600 + f[5].toInt() * 60 + f[6].toInt();
    const int64_t to = day + f[7].toInt() * 3600 + f[8].toInt() * 60 + f[9].toInt();
    SetTimeWindow(from, to);
    const int opacity = f[11].toInt();
    // An opacity of 0, or unreadable text, keeps the current opacity.
    if (opacity != 0)
        SetOpacityValue(opacity);
    // Colours by position: a part applies when the index of its code still has that position.
    const QStringList parts = text.mid(hash + 1).split('|').value(0).split(',', Qt::SkipEmptyParts);
    for (int i = 0; i < parts.size() && i < m_list->count(); ++i) {
        const QStringList codeColour = parts[i].split('$');
        if (codeColour.size() != 2)
            continue;
        const QColor c = QColor::fromRgb(QRgb(codeColour[1].toUInt()));
        const uint rgb = codeColour[1].toUInt();
        // A colour of 0, black or unreadable, is skipped and the position keeps its colour.
        if (rgb == 0)
            continue;
        if (CKovaPlusDB* db = GetKovaPlusDB()) {
            ldb_index_info info{};
            // A colour applies only when the token's index name still matches the name at that
            // list position, so colours follow indices that have not moved.
            if (db->GetIndexInfo(codeColour[0].toInt(), &info) == 0 &&
                QString::fromLatin1(info.index_name, int(strnlen(info.index_name, sizeof info.index_name))).trimmed() ==
                    m_list->item(i)->text()) {
                m_positionColours[size_t(i)] = c;
                QPixmap swatch(10, 12);
                swatch.fill(c);
                m_list->item(i)->setIcon(QIcon(swatch));
            }
        }
    }
    // Rows are selected again by position, then ShowSelectedSeries charts them.
    m_list->clearSelection();
    for (const QString& p : f[10].split(',', Qt::SkipEmptyParts))
        if (QListWidgetItem* item = m_list->item(p.toInt()))
            item->setSelected(true);
    ShowSelectedSeries();
    LayoutControls();
    // True once the fields are applied, even when no colour part matched.
    return true;
}
