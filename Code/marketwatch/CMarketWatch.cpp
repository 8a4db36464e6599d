// CMarketWatch: construction and panes, its window messages, the grid, colours, and the rows
// (adding, filling, clearing, loading).
#include "marketwatch/CMarketWatch.h"

#include "marketwatch/CMwPriceRules.h"
#include "config/themes/CTheme.h"
#include "controls/CGEdit.h"
#include "controls/CGridCtrl.h"
#include "controls/CKPOleDropTarget.h"
#include "core/UtilTime.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/ldb_records_clients.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CUtilBlocks.h"
#include "session/CUtility.h"
#include "settings/CAppRegistry.h"
#include "settings/KzPaths.h"
#include "shell/CAppFactory.h"
#include "shell/CMDIChild.h"
#include "shell/UtilityUi.h"

#include <QAbstractScrollArea>
#include <QContextMenuEvent>
#include <QMimeData>
#include <QResizeEvent>
#include <QShowEvent>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <vector>

using namespace mw;

namespace {

// The grid's drop target: the security list's rows land from the row they are dropped on. A
// drop without the rows makes the watch ask the list for its selected rows.
class WatchDropTarget final : public CKPOleDropTarget {
public:
    explicit WatchDropTarget(CMarketWatch* watch) : m_pWatch(watch) {}
    std::uint32_t OnDrop(QWidget* window, const QMimeData* data, std::uint32_t, const QPoint& globalPos) override
    {
        if (!IsAcceptable(data) || !window)
            return DROPEFFECT_NONE;
        if (data && data->hasFormat(QLatin1String(CMarketWatch::kSecurityRowsMimeType)))
            m_pWatch->OnSecurityRowsDropped(data, window->mapFromGlobal(globalPos));
        else
            m_pWatch->PostMessage(WM_ADD_SELECTED_SECURITIES, 0, 0);
        return DROPEFFECT_MOVE;
    }

private:
    CMarketWatch* m_pWatch;
};

} // namespace

int CMarketWatch::s_nCount = 0;
QString CMarketWatch::s_strPendingPaneName;
bool CMarketWatch::s_bRowsLoaded = false;
bool CMarketWatch::s_bClosingPane = false;
bool CMarketWatch::s_bDeletingPane = false;

namespace {

constexpr COLORREF Rgb(int r, int g, int b) { return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16); }

const char* const kHeadings[kColumns] = {"Mkt", "Instrument", "Symbol", "Series", "Settlement Date",
                                         "Update Indicator", "Buy Vol", "Buy Price", "Sell Price", "Sell Vol",
                                         "LTP", "Trd Qty", "LTP Indicator", "% Price Change", "Price Change",
                                         "High Price", "Low Price"};
const unsigned kSortTypes[kColumns] = {3, 3, 3, 3, 4, 3, 2, 2, 2, 2, 2, 2, 3, 2, 2, 2, 2};
const int kDefaultWidths[kColumns] = {20, 60, 110, 30, 85, 23, 60, 70, 70, 60, 70, 80, 23, 40, 52, 65, 65};

constexpr std::uint32_t kGridOptions = 0xE74F79BF;

void CopyText(char* dst, std::size_t width, const char* src, std::size_t srcWidth)
{
    std::memset(dst, 0, width);
    std::memcpy(dst, src, std::min(width - 1, strnlen(src, srcWidth)));
}

QString Latin(const char* text, std::size_t width) { return QString::fromLatin1(text, int(strnlen(text, width))); }

} // namespace

// --- Construction ------------------------------------------------------------------------------

CMarketWatch::CMarketWatch()
{
    SetWindowType(kWindowType);
    setObjectName(QStringLiteral("MarketWatch"));
    m_HighlightTimer.setInterval(kHighlightMs);
    connect(&m_HighlightTimer, &QTimer::timeout, this, [this] { OnTimer(kHighlightTimer); });
    m_RefreshTimer.setSingleShot(true);
    connect(&m_RefreshTimer, &QTimer::timeout, this, [this] { OnTimer(kRefreshTimer); });
    m_DrainTimer.setSingleShot(true);
    m_DrainTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_DrainTimer, &QTimer::timeout, this, [this] { DrainUpdates(); });

    // The views made at start-up take the saved panes in list order; a later view opens the
    // pending pane by name, or a new one.
    UtilityUi& util = ShellUtility();
    std::vector<int> open;
    const int n = util.GetPaneIds(open);
    if (s_nCount < n) {
        m_nPane = open[std::size_t(s_nCount)];
    } else {
        const int id = util.OpenPane(s_strPendingPaneName, 20);
        m_nPane = id >= 1 && id <= kMaxPanes ? id : kNoPane;
    }
    if (m_nPane == kNoPane)
        kz::MessageBox(QString::fromLatin1(kNoPaneText));
    QString name;
    if (util.GetPaneName(m_nPane, name))
        m_strCaption = name;
    ++s_nCount;
    s_strPendingPaneName.clear();
    m_strLayoutKey = QStringLiteral("MW%1").arg(s_nCount);

    // The grid: 100 rows, or the stored row count raised to 100 plus a multiple of 25.
    const int stored = util.GetPaneRowCount(m_nPane);
    const int rows = stored < 100 ? 100 : 100 + (stored - 100 + kRowStep - 1) / kRowStep * kRowStep;
    gApp.CreateDefaultFont();
    m_pGrid = new CGridCtrl(rect(), this, kGridId, WS_CHILD | WS_VISIBLE | WS_TABSTOP, unsigned(rows), kColumns,
                            gApp.GetFont(15), Rgb(255, 255, 255), Rgb(0, 0, 0), Rgb(255, 255, 255), Rgb(0, 0, 0),
                            QString(), kGridOptions);
    m_pGrid->SetRowDataSlots(3);
    m_pGrid->EnableRButtonUpNotify(1);
    InitGrid();
    m_pGrid->SetSortConfirm(1);
    m_pGrid->EnableFreezeMenu(1);
    setFocusProxy(m_pGrid);
    m_pGrid->installEventFilter(this);
    // Rows dragged from the security list (kind 39) drop on the grid (mask 7).
    m_pDropTarget = new WatchDropTarget(this);
    m_pDropTarget->setParent(this);
    m_pDropTarget->m_nAcceptMask = 7;
    m_pDropTarget->m_pTargetWnd = m_pGrid->viewport();
    m_pDropTarget->Register(m_pGrid->viewport());

    m_Colours[Background] = Rgb(0, 0, 0);
    m_Colours[Text] = Rgb(255, 255, 255);
    m_Colours[RiseBk] = Rgb(0, 0, 255);
    m_Colours[FallBk] = Rgb(255, 0, 0);
    m_Colours[RiseText] = Rgb(255, 255, 255);
    m_Colours[FallText] = Rgb(255, 255, 255);
    m_Colours[CurrentRowBk] = Rgb(100, 150, 0);
    m_Colours[SelectionBk] = kz::controls::FromQColor(palette().color(QPalette::Highlight));
    m_Colours[SelectionText] = Rgb(255, 255, 255);
    m_Colours[GridLine] = Rgb(81, 81, 81);
    m_Colours[KeyBk] = Rgb(100, 150, 0);
    m_pGrid->SetGridLineColor(m_Colours[GridLine], 0);
    ApplyColours();
    RestoreColumnLayout();
    // A new pane starts from the default settings block; so does a view that a tab adds, which
    // gets no default placement.
    if (!m_bLayoutStored)
        ApplyDefaultSettings();
    LoadIndexTokens();

    // During a logon the rows come with WM_LOGON_FINISHED.
    if (!gApp.m_bRoutingHold)
        ReloadRows(1);
}

namespace {

// A pane closed or deleted changes the layout the current theme describes: the layout as it
// now stands becomes the user's automatic theme and the theme the next logon applies.
void SaveLayoutAsUserTheme()
{
    const CTheme theme;
    const short market = short(gApp.m_nCurrentMarket);
    const QString folder = theme.GetUserThemeFolder();
    if (folder.isEmpty())
        return;
    QString name = gApp.m_strCurrentTheme;
    if (!name.contains(QLatin1String(CTheme::kModifiedSuffix)))
        name += QLatin1String(CTheme::kModifiedSuffix);
    DWORD checksum = 0;
    if (!theme.WriteThemeFile(name, kz::Paths::join(folder, theme.GetUserThemeFileName(market, 0)), 0, &checksum,
                              CTheme::WriteAlways, 0))
        return;
    gApp.m_strCurrentTheme = name;
    gApp.m_dwCurrentThemeChecksum = checksum;
    CAppRegistry(gApp).WriteDefaultTheme(name, market);
}

} // namespace

CMarketWatch::~CMarketWatch()
{
    mw::CMwCoalescer::Forget(GetSafeHwnd());
    if (s_bClosingPane || s_bDeletingPane)
        SaveLayoutAsUserTheme();
    // The rows go to the file handler before the window goes: with their last values, or
    // marking the pane closed, or removing it.
    if (m_pGrid)
        SaveRows(0, m_pGrid->GetRowCount() - 1, m_nPane, s_bClosingPane ? 1 : 0, s_bDeletingPane ? 1 : 0,
                 s_bClosingPane || s_bDeletingPane ? 0 : 1, m_bResetOnClose, gApp.m_nCurrentMarket);
    s_bClosingPane = false;
    s_bDeletingPane = false;
    --s_nCount;
    if (s_nCount <= 0) {
        s_nCount = 0;
        s_strPendingPaneName.clear();
    }
}

BOOL CMarketWatch::SetCaption(const QString& name)
{
    if (!ShellUtility().RenamePane(m_nPane, name))
        return FALSE;
    return CMDIChildView::SetCaption(name);
}

void CMarketWatch::showEvent(QShowEvent* e)
{
    CMDIChildView::showEvent(e);
    // A pane that comes to the front shows the prices of now, not of its hidden frame's end.
    if (IsDrainWaiting())
        DrainUpdates();
}

void CMarketWatch::resizeEvent(QResizeEvent* e)
{
    CMDIChildView::resizeEvent(e);
    if (m_pGrid)
        m_pGrid->setGeometry(rect());
    WatchFrameTop();
}

// Frame placements come in screen coordinates (the stored layout, a theme, the default place),
// and one taken on a screen whose main frame had a shorter toolbar and menu would put the
// frame's top above the MDI client, under the toolbar, where the column headings could not be
// seen or reached: a frame placed so is brought down to the client's top, its bottom kept.
void CMarketWatch::WatchFrameTop()
{
    CMDIChild* frame = GetParentFrame();
    if (!frame || frame == m_pWatchedFrame)
        return;
    if (m_pWatchedFrame)
        m_pWatchedFrame->removeEventFilter(this);
    m_pWatchedFrame = frame;
    frame->installEventFilter(this);
    connect(frame, &QObject::destroyed, this, [this, frame] {
        if (m_pWatchedFrame == frame)
            m_pWatchedFrame = nullptr;
    });
    KeepFrameTopInClient();
}

bool CMarketWatch::eventFilter(QObject* watched, QEvent* e)
{
    // The context key (Apps) on the grid: the menu of the current row.
    if (m_pGrid && watched == m_pGrid && e->type() == QEvent::ContextMenu &&
        static_cast<QContextMenuEvent*>(e)->reason() == QContextMenuEvent::Keyboard) {
        OnKeyUp(m_pGrid->GetCurrentRow(), 93);
        return true;
    }
    if (watched == m_pWatchedFrame && !m_bFrameTopPending &&
        (e->type() == QEvent::Move || e->type() == QEvent::Resize || e->type() == QEvent::Show)) {
        // After the frame's own handling: a placement moves and resizes in more than one step.
        m_bFrameTopPending = true;
        QTimer::singleShot(0, this, [this] {
            m_bFrameTopPending = false;
            KeepFrameTopInClient();
        });
    }
    return CMDIChildView::eventFilter(watched, e);
}

void CMarketWatch::KeepFrameTopInClient()
{
    CMDIChild* frame = GetParentFrame();
    QWidget* client = frame ? frame->parentWidget() : nullptr;
    if (!client || frame != m_pWatchedFrame || frame->isHidden() || frame->isMinimized() || frame->isMaximized())
        return;
    // An MDI client that scrolls shows a frame above its top by scrolling to it.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(client->parentWidget());
        area && area->verticalScrollBar() && area->verticalScrollBar()->isVisible())
        return;
    const QRect g = frame->geometry();
    if (g.top() >= 0)
        return;
    const int height = std::max(frame->minimumHeight(), g.bottom() + 1);
    frame->setGeometry(QRect(g.left(), 0, g.width(), height));
}

void CMarketWatch::focusInEvent(QFocusEvent* e)
{
    CMDIChildView::focusInEvent(e);
    if (!m_pGrid)
        return;
    if (!m_pGrid->IsEditingRow())
        m_pGrid->setFocus();
    int row = m_pGrid->GetCurrentRow();
    if (row < 0 || row > m_pGrid->GetRowCount())
        row = 0;
    m_pGrid->SetCurrentRow(row, 1);
    gApp.m_bMarketWatchFocused = 1;
}

// --- Messages ----------------------------------------------------------------------------------

LRESULT CMarketWatch::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_MW_UPDATE: return OnUpdateBlock(wParam, lParam);
    case WM_APPLY_COLOURS: ApplyColours(); return 0;
    case WM_INDEX_DATA:
        CUtilBlocks::ConsumeDataBlock(wParam, lParam,
                                      [this](const unsigned char* m, std::size_t n) { OnIndexData(m, n); });
        return 0;
    case WM_DATA_BLOCK:
        // Host messages reach a market watch only through its handler's update blocks; a block
        // routed here directly is freed unread.
        if (lParam)
            CUtilBlocks::FreeBlock(reinterpret_cast<HGLOBAL>(lParam));
        return message == WM_DATA_BLOCK ? 1 : 0;
    case WM_ADD_SELECTED_SECURITIES: OnAddSecurityListItems(false); return 0;
    case WM_MW_OFFLINE_ORDER: return PassRowToOrderEntry();
    case WM_ADD_LISTED_SECURITIES: OnAddSecurityListItems(true); return 0;
    case WM_MW_FOCUS_RECORD:
        CUtilBlocks::ConsumeDataBlock(wParam, lParam,
                                      [this](const unsigned char* m, std::size_t n) { FocusSecurityRow(m, n); });
        return 1;
    case WM_LOGON_FINISHED: ReloadRows(gApp.GetLoggedOnMarketCount() == 1 ? 1 : 0); return 0;
    case WM_MW_REFRESH:
        if (!s_bRowsLoaded)
            ReloadRows(1);
        return 0;
    case WM_MW_SWITCHOVER:
        if (lParam)
            CUtilBlocks::FreeBlock(reinterpret_cast<HGLOBAL>(lParam));
        LoadRows();
        return 0;
    case WM_APPLY_SETTINGS:
        // The log-off save; refusing it would refuse the log-off.
        return OnSaveSettingsRequest(int(wParam), int(lParam));
    default: return CMDIChildView::WindowProc(message, wParam, lParam);
    }
}

// --- The grid ----------------------------------------------------------------------------------

void CMarketWatch::InitGrid()
{
    CGridCtrl& g = *m_pGrid;
    g.SetGridLineColor(Rgb(0, 0, 0), 1);
    for (int c = 0; c < kColumns; ++c) {
        g.SetColumnHeading(c, QString::fromLatin1(kHeadings[c]));
        g.SetColumnSortType(c, kSortTypes[c]);
    }
    const GCEDITINFO editors[5] = {{QString(), CGEdit::KindList, 1, 6}, {QString(), CGEdit::KindList, 1, 3},
                                   {QString(), CGEdit::KindNone, 0, -1}, {QString(), CGEdit::KindAlnum, 0, -1},
                                   {QString(), CGEdit::KindDate, 0, -1}};
    for (int c = 0; c < 5; ++c)
        g.SetColumnEditor(c, &editors[c]);
    if (CGEdit* mkt = Editor(col::Mkt)) {
        mkt->ClearList();
        for (int t = 1; t <= 4; ++t)
            mkt->AddListItem(QString(CMwPriceRules::MarketTypeLetter(t)), UINT(t));
        mkt->SetListOnly(1);
        mkt->CompleteFromList(QStringLiteral("N"), 0, 0);
    }
    if (CGEdit* instrument = Editor(col::Instrument))
        instrument->SetListOnly(1);
    // Every key of the Mkt and Instrument editors reaches the watch, not only Tab, Enter and
    // Esc: a typed market type or instrument decides at once which editors the row needs.
    for (int c : {col::Mkt, col::Instrument})
        if (CGEdit* e = Editor(c))
            e->SetKeyNotifyTag(kGridId);
    // The editors take no more than the key's fields hold.
    if (CGEdit* instrument = Editor(col::Instrument))
        instrument->setMaxLength(6);
    if (CGEdit* symbol = Editor(col::Symbol))
        symbol->setMaxLength(10);
    if (CGEdit* series = Editor(col::Series))
        series->setMaxLength(2);
    if (CGEdit* date = Editor(col::SettlementDate))
        date->setMaxLength(9);
    // The symbol and series name a security as the host's records do: refused as typed when a
    // character could not be one of theirs, and the row says why.
    const struct {
        int column;
        UtilText::WireSet set;
        const char* name;
    } kWire[] = {{col::Symbol, UtilText::WireSet::Graphic, "Symbol"}, {col::Series, UtilText::WireSet::Alnum, "Series"}};
    for (const auto& w : kWire)
        if (CGEdit* e = Editor(w.column)) {
            e->SetWireSet(w.set, QString::fromLatin1(w.name));
            connect(e, &CGEdit::InputRefused, this, [this](const QString& text) {
                if (m_pGrid->IsEditingRow())
                    ShowRowMessage(m_pGrid->GetEditingRow(), text);
            });
        }
    FillInstrumentList(14);
    g.SetHorzLineWidth(1);
    g.SetVertLineWidth(1);
    SetDefaultColumnWidths();

    // Palette: rise white on blue, fall black on red, the current row's key cells black on white.
    g.SetHighlightColorPair(Rgb(255, 255, 255), Rgb(0, 0, 255), CMwPriceRules::kRise, nullptr, nullptr);
    g.SetHighlightColorPair(Rgb(0, 0, 0), Rgb(255, 0, 0), CMwPriceRules::kFall, nullptr, nullptr);
    g.SetHighlightColorPair(Rgb(0, 0, 0), Rgb(255, 255, 255), CMwPriceRules::kKeyCells, nullptr, nullptr);
    g.SetCurrentRowBkColor(Rgb(255, 0, 255));
    g.SetHighlightDuration(3);
    g.EnableEndEditNotify(1);
    g.EnableScrollNotify(1);
    g.EnableCellToolTips(1);
    g.EnableSizeToFitItem(0);
    g.SetDividerPostFlag(0);
    m_HighlightTimer.start();
}

int CMarketWatch::DefaultColumnWidth(int column) const
{
    if (column < 0 || column >= kColumns)
        return 0;
    return std::max(kDefaultWidths[column], m_pGrid->HeadingFitWidth(column));
}

void CMarketWatch::SetDefaultColumnWidths()
{
    for (int c = 0; c < kColumns; ++c)
        m_pGrid->SetColumnWidth(c, DefaultColumnWidth(c), 1);
}

void CMarketWatch::WidenToDefaultColumnWidths()
{
    for (int c = 0; c < kColumns; ++c) {
        const int width = m_pGrid->GetColumnWidth(c);
        const int wanted = DefaultColumnWidth(c);
        if (width > 0 && width < wanted)
            m_pGrid->SetColumnWidth(c, wanted, 1);
    }
}

void CMarketWatch::SetColumnAlignments()
{
    // Figures right-aligned, texts as they come.
    for (int c = col::BuyVol; c < kColumns; ++c)
        if (c != col::LTPIndicator)
            for (int r = 0; r < m_pGrid->GetRowCount(); ++r)
                m_pGrid->SetCellAlignment(r, c, 1);
}

// The colour scheme copies the block as one record.
static_assert(sizeof(CMarketWatch::m_Colours) == sizeof(COLOR_MKTWATCH));

void CMarketWatch::ApplyColours()
{
    CGridCtrl& g = *m_pGrid;
    const bool shown = AreGridLinesShown();
    g.SetGridLineColor(shown ? m_Colours[GridLine] : m_Colours[Background], 0);
    g.SetTextColor(m_Colours[Text]);
    g.SetBkColor(m_Colours[Background]);
    g.SetHighlightColorPair(m_Colours[RiseText], m_Colours[RiseBk], CMwPriceRules::kRise, nullptr, nullptr);
    g.SetHighlightColorPair(m_Colours[FallText], m_Colours[FallBk], CMwPriceRules::kFall, nullptr, nullptr);
    g.SetCurrentRowBkColor(m_Colours[CurrentRowBk]);
    g.SetSelectionTextColor(m_Colours[SelectionText]);
    g.SetSelectionBkColor(m_Colours[SelectionBk]);
    g.SetHighlightColorPair(m_Colours[Text], m_Colours[KeyBk], 3, nullptr, nullptr);
    g.viewport()->update();
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kz::controls::ToQColor(m_Colours[Background]));
    pal.setColor(QPalette::WindowText, kz::controls::ToQColor(m_Colours[Text]));
    setPalette(pal);
}

bool CMarketWatch::AreGridLinesShown() const { return m_pGrid && m_pGrid->GetGridLineColor() != m_pGrid->GetBkColor(); }

CGEdit* CMarketWatch::Editor(int column) const { return m_pGrid ? m_pGrid->GetColumnEditor(column) : nullptr; }

// --- Rows --------------------------------------------------------------------------------------

u32 CMarketWatch::GetRowToken(int row) const
{
    const long long v = m_pGrid->GetRowData(row, slot::Token);
    return v < 0 ? 0 : u32(v);
}

int CMarketWatch::GetRowType(int row) const
{
    if (row < 0)
        return -1;
    const long long v = m_pGrid->GetRowData(row, slot::State);
    return v < 0 ? -1 : int(v & 0x0F);
}

int CMarketWatch::GetRowStatus(int row) const
{
    const long long v = m_pGrid->GetRowData(row, slot::State);
    return v < 0 ? 0 : int((v >> 4) & 0x0F);
}

int CMarketWatch::GetRowExpelled(int row) const
{
    const long long v = m_pGrid->GetRowData(row, slot::State);
    return v < 0 ? 0 : int((v >> 8) & 0x0F);
}

QString CMarketWatch::GetRowMessage(int row) const
{
    return m_pGrid->GetRowSpanColumn(row) == col::UpdateIndicator ? m_pGrid->GetCellText(row, col::UpdateIndicator)
                                                                  : QString();
}

int CMarketWatch::RowAtPosition(int position) const
{
    const auto& order = m_pGrid->GetRowOrderArray();
    return position >= 0 && position < int(order.size()) ? order[std::size_t(position)] : -1;
}

int CMarketWatch::PositionOfRow(int row) const { return m_pGrid->GetRowPosition(row); }

int CMarketWatch::VisitedRowCount() const
{
    const int n = ShellUtility().GetPaneRowCount(m_nPane);
    return std::clamp(n, 0, m_pGrid->GetRowCount());
}

void CMarketWatch::GrowRows(int by)
{
    m_pGrid->SetRowCount(m_pGrid->GetRowCount() + by);
    SetColumnAlignments();
}

void CMarketWatch::ReloadRows(int load)
{
    const int stored = ShellUtility().GetPaneRowCount(m_nPane);
    if (stored > m_pGrid->GetRowCount() && stored >= 1 && stored < kMaxRowPosition)
        m_pGrid->SetRowCount(stored);
    SetColumnAlignments();
    if (load)
        LoadRows();
    s_bRowsLoaded = true;
}

void CMarketWatch::LoadRows()
{
    if (m_nPane == kNoPane || ShellUtility().GetPaneRowCount(m_nPane) < 1)
        return;
    CKovaPlusDB* db = GetKovaPlusDB();
    if (!db)
        return;
    std::vector<const ldb_watch_composition*> entries;
    const int market = gApp.m_nCurrentMarket;
    if (db->GetCompInfoPane(static_cast<int16_t>(m_nPane), entries, static_cast<int16_t>(market), kMaxRowPosition) != 0)
        return;
    for (const ldb_watch_composition* e : entries) {
        if (!e || e->row_number < 0 || e->row_number >= m_pGrid->GetRowCount() || e->market_type < 1 || e->market_type > 4)
            continue; // a stored entry outside the grid or of no known market type is not shown
        ldb_watch_info info{};
        if (db->GetWatchInfo(e->token, e->market_type, e->second_token, &info, static_cast<int16_t>(market)) == 0 &&
            (CMwPriceRules::IsZoraToken(e->token) || info.token > 0)) {
            FillRowFromWatchInfo(e->row_number, info);
            continue;
        }
        ldb_security_info sec{};
        if (db->GetSecurityInfo(static_cast<int32_t>(e->token), &sec) == 0) {
            FillRowFromSecurity(e->row_number, sec, e->market_type);
            TryLocalSnapshot(e->row_number, 1, 0, 1, 0);
        }
    }
    for (const ldb_watch_composition* e : entries)
        delete e;
    // The rows are stored again with the values they now show.
    SaveRows(0, kMaxRowPosition, m_nPane, 0, 0, 1, 0, market);
}

bool CMarketWatch::LookupSecurity(const MWSECURITYKEY& key, ldb_security_info* out) const
{
    CKovaPlusDB* db = GetKovaPlusDB();
    if (!db)
        return false;
    ldb_security_key k{};
    CopyText(k.instrument_name, sizeof k.instrument_name, key.instrument, sizeof key.instrument);
    CopyText(k.symbol, sizeof k.symbol, key.symbol, sizeof key.symbol);
    if (key.series[0])
        CopyText(k.series, sizeof k.series, key.series, sizeof key.series);
    else
        std::memcpy(k.series, "XX", 3);
    k.expiry_date = key.settlementDate < 1 ? -1 : key.settlementDate;
    k.strike_price = key.strikePrice == 0 ? -1 : key.strikePrice;
    if (key.optionType[0])
        CopyText(k.option_type, sizeof k.option_type, key.optionType, sizeof key.optionType);
    else
        std::memcpy(k.option_type, "XX", 3);
    k.contract_qualifier = key.caLevel;
    ldb_security_info sec{};
    // A key without a date also finds a lending security stored without a maturity date.
    if (db->IsValidUndatedSecurity(k, &sec) != 0) {
        // A security master loaded before any instrument record came stores no instrument
        // name, so a symbol and series listed on both markets is stored twice under the empty
        // name, told apart only by the date. The default instrument of a market then stands for
        // the empty name, and only a record of that market answers: the lending one by its
        // settlement date, or by 0 when the key names none (no maturity date).
        const QString typed = Latin(key.instrument, sizeof key.instrument);
        const bool zora = typed == QLatin1String("ZORINS");
        if (typed != QLatin1String("EQUITY") && !zora)
            return false;
        std::memset(k.instrument_name, 0, sizeof k.instrument_name);
        std::vector<i32> dates{k.expiry_date};
        if (zora && k.expiry_date == -1)
            dates = {0, -1};
        bool found = false;
        for (const i32 date : dates) {
            k.expiry_date = date;
            ldb_security_info candidate{};
            if (db->IsValidSecurity(k, &candidate) == 0 && candidate.instrument_name[0] == 0 &&
                CMwPriceRules::IsZoraToken(candidate.token) == zora) {
                sec = candidate;
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }
    if (out)
        *out = sec;
    return true;
}

QString CMarketWatch::InstrumentNameOf(const ldb_security_info& sec)
{
    const QString name = Latin(sec.instrument_name, sizeof sec.instrument_name);
    if (!name.isEmpty())
        return name;
    return CMwPriceRules::IsZoraToken(sec.token) ? QStringLiteral("ZORINS") : QStringLiteral("EQUITY");
}

int CMarketWatch::AddSecurity(const MWSECURITYKEY& key, int row, int type, int quiet, int flagA, int flagB, int keep)
{
    // A view without a pane keeps no rows: they could be neither registered nor stored.
    if (m_nPane == kNoPane || row < 0 || row >= m_pGrid->GetRowCount())
        return -2;
    const int position = PositionOfRow(row);
    if (position >= m_pGrid->GetRowCount() - 1) {
        if (position >= kMaxRowPosition) {
            kz::MessageBox(QString::fromLatin1(kRowLimitText));
            return -2;
        }
        if (position < kGrowLimit)
            GrowRows(kRowStep);
    }
    if (!s_bRowsLoaded)
        return 0;
    ldb_security_info sec{};
    if (!LookupSecurity(key, &sec)) {
        if (!quiet)
            ShowRowMessage(row, QString::fromLatin1(kNoSecurityText));
        return -1;
    }
    const u32 token = u32(sec.token);
    bool elsewhere = false, here = false;
    for (int r = 0; r < m_pGrid->GetRowCount(); ++r) {
        if (GetRowToken(r) != token || GetRowType(r) != type)
            continue;
        if (r == row) {
            here = true;
            continue;
        }
        elsewhere = true;
        break;
    }
    const bool same = GetRowToken(row) == token && GetRowType(row) == type;
    if (elsewhere && !m_bDuplicateShown) {
        kz::MessageBox(QString::fromLatin1(kDuplicateText));
        m_bDuplicateShown = 1;
    }
    if (!(keep && same))
        ClearRowMessage(row);
    CKovaPlusDB* db = GetKovaPlusDB();
    ldb_watch_info info{};
    const bool haveInfo = (elsewhere || here) && db &&
                          db->GetWatchInfo(token, static_cast<int16_t>(type), 0, &info,
                                           static_cast<int16_t>(gApp.m_nCurrentMarket)) == 0;
    if (haveInfo) {
        if (!(keep && same))
            ClearRow(row);
        if (!keep)
            FillRowFromWatchInfo(row, info);
        else if (!same)
            FillRowFromSecurity(row, sec, type);
    } else if (!((elsewhere || here) && same)) {
        FillRowFromSecurity(row, sec, type);
    }
    // A row just filled is the contract the inquiry windows and "MB&O" start from.
    PublishRowKey(row);
    AnnounceRow(row);
    NotePaneRow(row);
    const long long state = m_pGrid->GetRowData(row, slot::State);
    m_pGrid->SetRowData(row, u32(state < 0 ? 0 : state) | slot::kAnnounced, slot::State);
    RefreshRowPrices(row, token, CMwPriceRules::IsZoraToken(token) ? 1 : 0, flagA, flagB, keep);
    return 0;
}

void CMarketWatch::NotePaneRow(int row)
{
    // Broadcasts visit the pane's stored number of rows: a row added below them extends it.
    UtilityUi& util = ShellUtility();
    const int needed = PositionOfRow(row) + 1;
    if (util.GetPaneRowCount(m_nPane) < needed)
        util.UpdatePaneEntry(m_nPane, needed);
}

void CMarketWatch::RegisterRow(int row, const ldb_security_info& sec, int type)
{
    if (m_nPane < 1 || m_nPane > kMaxPanes)
        return;
    const TASK_INFO handler = gApp.GetTaskInfo(WindowType::MktWatchThrdHndlr, 0);
    if (!handler.hWnd)
        return;
    MWTOKENREG reg;
    reg.token = sec.token;
    reg.marketType = type;
    reg.settlementDate = sec.expiry_date;
    reg.strikePrice = sec.strike_price;
    std::memcpy(reg.optionType, sec.option_type, sizeof reg.optionType);
    reg.underlyingToken = sec.asset_token;
    reg.pane = m_nPane;
    reg.watch = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(GetSafeHwnd()));
    (void)row;
    gApp.m_Utility.PostBlockToWindow(handler.hWnd, static_cast<u16>(WM_MW_TOKEN_CHANGE), 0, &reg,
                                     static_cast<i16>(sizeof reg));
}

void CMarketWatch::FillRowFromSecurity(int row, const ldb_security_info& sec, int type)
{
    ClearRowMessage(row);
    const int code = InstrumentCode(InstrumentNameOf(sec));
    m_pGrid->SetRowData(row, u32(sec.token), slot::Token);
    m_pGrid->SetRowData(row, u32(sec.asset_token), slot::Underlying);
    const long long state = m_pGrid->GetRowData(row, slot::State);
    m_pGrid->SetRowData(row, ((u32(state < 0 ? 0 : state) & ~0x0Fu) | u32(type & 0x0F)) & ~slot::kAnnounced, slot::State);
    const int status = type >= 1 && type <= 4 ? sec.market[type - 1].status : 0;
    SetRowStatusBits(row, GetRowStatus(row), 0);
    ApplyRowStatus(row, status, 0);
    SetRowStatusBits(row, status, 0);
    m_pGrid->SetCellText(row, col::Mkt, QString(CMwPriceRules::MarketTypeLetter(type)), 0);
    m_pGrid->SetCellText(row, col::Instrument, InstrumentNameOf(sec), 0);
    m_pGrid->SetCellText(row, col::Symbol, Latin(sec.symbol, sizeof sec.symbol), 0);
    m_pGrid->SetCellText(row, col::Series, Latin(sec.series, sizeof sec.series), 0);
    QString date;
    if (code >= 51 && sec.expiry_date > 0) {
        char text[16] = {};
        UtilTime::FormatHostDate(u32(sec.expiry_date), text);
        date = QString::fromLatin1(text);
    }
    m_pGrid->SetCellText(row, col::SettlementDate, date, 0);
    RegisterRow(row, sec, type);
    ResetRowPrices(row);
    if (GetRowMessage(row).isEmpty())
        m_pGrid->SetCellText(row, col::UpdateIndicator, QStringLiteral("?"), 0);
}

void CMarketWatch::FillRowFromWatchInfo(int row, const ldb_watch_info& info)
{
    CKovaPlusDB* db = GetKovaPlusDB();
    ldb_security_info sec{};
    if (!db || db->GetSecurityInfo(static_cast<int32_t>(info.token), &sec) != 0)
        return;
    FillRowFromSecurity(row, sec, info.market_type);
    if (!GetRowMessage(row).isEmpty())
        return;
    WriteQuoteCells(row, info.buy_volume, info.sell_volume, info.buy_price, info.sell_price, info.last_traded_price);
    CGridCtrl& g = *m_pGrid;
    g.SetCellText(row, col::LTPIndicator, QString(QChar::fromLatin1(info.last_trade_indicator ? info.last_trade_indicator : ' ')), 0);
    g.SetCellText(row, col::UpdateIndicator, QStringLiteral("?"), 0);
    g.SetCellText(row, col::TrdQty, QString::number(info.traded_quantity), 0);
    g.SetCellText(row, col::PercentChange, CMwPriceRules::PriceText(info.percentage_change), 0);
    g.SetCellText(row, col::High, CMwPriceRules::PriceText(info.high_price), 0);
    g.SetCellText(row, col::Low, CMwPriceRules::PriceText(info.low_price), 0);
    g.SetCellText(row, col::PriceChange, CMwPriceRules::PriceText(info.price_change), 0);
}

void CMarketWatch::WriteQuoteCells(int row, i64 buyVolume, i64 sellVolume, i64 buyPrice, i64 sellPrice, i64 lastTradedPrice)
{
    CGridCtrl& g = *m_pGrid;
    g.SetCellText(row, col::BuyVol, QString::number(buyVolume), 0);
    g.SetCellText(row, col::SellVol, QString::number(sellVolume), 0);
    g.SetCellText(row, col::BuyPrice, CMwPriceRules::PriceText(buyPrice), 0);
    g.SetCellText(row, col::SellPrice, CMwPriceRules::PriceText(sellPrice), 0);
    g.SetCellText(row, col::LTP, CMwPriceRules::PriceText(lastTradedPrice), 0);
}

void CMarketWatch::ResetRowPrices(int row)
{
    CGridCtrl& g = *m_pGrid;
    for (int c : {col::BuyVol, col::SellVol, col::TrdQty})
        g.SetCellText(row, c, QStringLiteral("0"), 0);
    for (int c : {col::BuyPrice, col::SellPrice, col::LTP, col::PercentChange, col::PriceChange, col::High, col::Low})
        g.SetCellText(row, c, QStringLiteral("0.00"), 0);
}

int CMarketWatch::ClearRow(int row)
{
    if (row < 0 || row >= m_pGrid->GetRowCount())
        return -1;
    const u32 token = GetRowToken(row);
    if (token && m_nPane >= 1 && m_nPane <= kMaxPanes) {
        const TASK_INFO handler = gApp.GetTaskInfo(WindowType::MktWatchThrdHndlr, 0);
        if (handler.hWnd)
            kz::PostMessage(handler.hWnd, WM_MW_TOKEN_REMOVE, static_cast<WPARAM>(token), static_cast<LPARAM>(m_nPane));
    }
    ClearRowMessage(row);
    for (int c = 0; c < kColumns; ++c)
        m_pGrid->SetCellText(row, c, QString(), 0);
    for (int s = 0; s < 3; ++s)
        m_pGrid->SetRowData(row, 0, s);
    m_pGrid->RedrawRow(row, 1);
    return 0;
}

void CMarketWatch::ShowRowMessage(int row, const QString& text)
{
    m_pGrid->SetCellText(row, col::UpdateIndicator, text, 0);
    m_pGrid->SetRowSpanColumn(row, col::UpdateIndicator);
    m_pGrid->RedrawRow(row, 1);
}

void CMarketWatch::ClearRowMessage(int row)
{
    if (m_pGrid->GetRowSpanColumn(row) != col::UpdateIndicator)
        return;
    m_pGrid->SetCellText(row, col::UpdateIndicator, QString(), 0);
    m_pGrid->SetRowSpanColumn(row, -1);
    m_pGrid->RedrawRow(row, 1);
}

void CMarketWatch::ClearRowMessageOfLiveRow(int row)
{
    // The row being typed over keeps saying why its edit was refused until the edit ends.
    if (m_pGrid->IsEditingRow() && m_pGrid->GetEditingRow() == row)
        return;
    ClearRowMessage(row);
}

void CMarketWatch::ApplyRowStatus(int row, int status, int expelled)
{
    QString message;
    if (status == 3)
        message = QString::fromLatin1(kSuspendedText);
    else if (GetRowStatus(row) == 3)
        ClearRowMessage(row);
    const long long state = m_pGrid->GetRowData(row, slot::State);
    m_pGrid->SetRowData(row, (u32(state < 0 ? 0 : state) & ~0xF0u) | (u32(status & 0x0F) << 4), slot::State);
    if (expelled)
        message = QString::fromLatin1(kExpelledText);
    if (!message.isEmpty())
        ShowRowMessage(row, message);
}

void CMarketWatch::SetRowStatusBits(int row, int status, int expelled)
{
    const long long state = m_pGrid->GetRowData(row, slot::State);
    u32 v = u32(state < 0 ? 0 : state) & ~0xFF0u;
    v |= u32(status & 0x0F) << 4;
    v |= u32(expelled ? 1 : 0) << 8;
    m_pGrid->SetRowData(row, v, slot::State);
}

// --- Registration ------------------------------------------------------------------------------

void RegisterMarketWatchView()
{
    RegisterViewClass(CMarketWatch::kWindowType, "CMarketWatch",
                      [] { return static_cast<CMDIChildView*>(new CMarketWatch); });
}
