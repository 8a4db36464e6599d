// CMarketWatch: what a market watch keeps between runs. Row announcements and saves go to the
// file handler (window type 14); the column layout and grid lines of a pane, the working copy
// of the earlier watch file and the CSV export are the window's own.
#include "marketwatch/CMarketWatch.h"

#include "marketwatch/CMktWatchDBHandler.h"
#include "marketwatch/CMwPriceRules.h"
#include "marketwatch/CMwWatchFile.h"
#include "marketwatch/MarketWatchPeers.h"
#include "shell/WindowServices.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include "controls/CGridCtrl.h"
#include "core/UtilTime.h"
#include "localdb/CKovaPlusDB.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CUtilBlocks.h"
#include "settings/CAppRegistry.h"
#include "settings/KzPaths.h"
#include "settings/KzSettingNames.h"
#include "shell/CMDIChild.h"
#include "shell/CUtilSession.h"
#include "shell/MdiHost.h"
#include "shell/UtilityUi.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace mw;

namespace {

// Headings written to the CSV export in place of the on-screen ones, indexed by grid column, so
// entry c replaces the heading of column c while ExportToFile runs.
const char* const kExportHeadings[kColumns] = {
    "Market Type",       "Instrument Name",  "Symbol",          "Series",
    "Settlement Date",   "Update Indicator", "Buy Volume",      "Buy Price",
    "Sell Price",        "Sell Volume",      "Last Traded Price", "Traded Quantity",
    "Last Trade More Or Less Indicator", "Percentage Change From Prev Close", "Price Change in Rupees",
    "High Price",        "Low Price"};

// Looks up the first (index 0) file handler task and returns its window only while that window
// still exists; a null result makes AnnounceRow and SaveRows do nothing.
HWND FileHandler()
{
    const TASK_INFO handler = gApp.GetTaskInfo(WindowType::MktWatchDBHandler, 0);
    return handler.hWnd && kz::IsWindow(handler.hWnd) ? handler.hWnd : nullptr;
}

// Zero-fills the fixed-width field, then copies at most width - 1 Latin-1 bytes, so the last byte
// always stays NUL; width must be at least 1. With width 10, "ABCDEFGHIJKL" keeps "ABCDEFGHI".
void PutText(char* dst, std::size_t width, const QString& text)
{
    std::memset(dst, 0, width);
    const QByteArray b = text.toLatin1();
    std::memcpy(dst, b.constData(), std::min<std::size_t>(width - 1, std::size_t(b.size())));
}

// Builds a per-pane setting name from a printf-style format that takes the pane number, so each
// pane stores its layout under its own name.
QString Setting(const char* format, int pane) { return QString::asprintf(format, pane); }

} // namespace

// --- Announcements and saves ---------------------------------------------------------------------

void CMarketWatch::AnnounceRow(int row)
{
    // A view without a pane keeps no rows in the composition.
    if (m_nPane < 1 || m_nPane > kMaxPanes || row < 0 || row >= m_pGrid->GetRowCount())
        return;
    // Checked after the range test, so a missing handler silently drops the announcement.
    const HWND handler = FileHandler();
    if (!handler)
        return;
    // The announcement carries the row's display position, not its internal grid row, together
    // with its token and market type.
    MWROWANNOUNCE a;
    a.pane = i16(m_nPane);
    a.row = i16(PositionOfRow(row));
    a.token = i32(GetRowToken(row));
    a.marketType = i16(GetRowType(row));
    gApp.m_Utility.PostBlockToWindow(handler, static_cast<u16>(WM_OPEN_TASK), 0, &a, i16(sizeof a));
}

// Walks the display order from the end and returns the first position whose row has a nonzero
// token. For tokens [5, 0, 7, 0] by position it returns 2; it returns -1 when no row holds an
// instrument.
int CMarketWatch::LastFilledPosition() const
{
    const auto& order = m_pGrid->GetRowOrderArray();
    for (int p = int(order.size()) - 1; p >= 0; --p)
        if (GetRowToken(order[std::size_t(p)]) != 0)
            return p;
    return -1;
}

MWSAVEROW CMarketWatch::SaveRowOf(int row) const
{
    MWSAVEROW s;
    s.token = i32(GetRowToken(row));
    // A row without a positive token is saved as an empty record: token forced to 0 and every
    // other field left as MWSAVEROW default-constructs it.
    if (s.token <= 0) {
        s.token = 0;
        return s;
    }
    const CGridCtrl& g = *m_pGrid;
    s.marketType = i16(GetRowType(row));
    s.status = i16(GetRowStatus(row));
    PutText(s.instrument, sizeof s.instrument, g.GetCellText(row, col::Instrument));
    PutText(s.symbol, sizeof s.symbol, g.GetCellText(row, col::Symbol));
    PutText(s.series, sizeof s.series, g.GetCellText(row, col::Series));
    const QString date = g.GetCellText(row, col::SettlementDate);
    if (!date.isEmpty()) {
        // A parse result of zero or less is stored as -1; an empty date cell leaves the field at
        // its default.
        const long long seconds = UtilTime::ParseHostDateText(date.toLatin1().constData());
        s.settlementDate = seconds > 0 ? i32(seconds) : -1;
    }
    const QString indicator = g.GetCellText(row, col::LTPIndicator);
    // Only the first character of the indicator cell is kept, and a blank cell becomes a space.
    s.indicator = indicator.isEmpty() ? ' ' : indicator.at(0).toLatin1();
    // Prices are read back to the hundredth they show, never cut short of it.
    s.buyVolume = CMwPriceRules::IntegerFromText(g.GetCellText(row, col::BuyVol));
    s.sellVolume = CMwPriceRules::IntegerFromText(g.GetCellText(row, col::SellVol));
    s.tradedQuantity = CMwPriceRules::IntegerFromText(g.GetCellText(row, col::TrdQty));
    s.buyPrice = i32(CMwPriceRules::HundredthsFromText(g.GetCellText(row, col::BuyPrice)));
    s.sellPrice = i32(CMwPriceRules::HundredthsFromText(g.GetCellText(row, col::SellPrice)));
    s.lastTradedPrice = i32(CMwPriceRules::HundredthsFromText(g.GetCellText(row, col::LTP)));
    s.highPrice = i32(CMwPriceRules::HundredthsFromText(g.GetCellText(row, col::High)));
    s.lowPrice = i32(CMwPriceRules::HundredthsFromText(g.GetCellText(row, col::Low)));
    s.priceChange = i32(CMwPriceRules::HundredthsFromText(g.GetCellText(row, col::PriceChange)));
    // The percentage is held in hundredths in a 16-bit field, so it is clamped. "12.34" gives
    // 1234, while "400.00" gives 40000 and is stored as 32767.
    s.percentageChange = i16(std::clamp<i64>(CMwPriceRules::HundredthsFromText(g.GetCellText(row, col::PercentChange)),
                                             -32768, 32767));
    return s;
}

// Sends one save request to the file handler. Rows are attached only when the absolute pane number
// is this window's own pane; otherwise the header goes alone. The return value is whatever the
// handler answers, or 0 when nothing could be sent.
int CMarketWatch::SaveRows(int first, int last, int pane, int closed, int deleted, int storeDetails, int reset, int market)
{
    // A negative pane is accepted and checked by its absolute value; the sign travels on unchanged
    // in the header.
    if (pane == kNoPane || std::abs(pane) < 1 || std::abs(pane) > kMaxPanes)
        return 0;
    const HWND handler = FileHandler();
    if (!handler)
        return 0;
    MWSAVEHEADER h;
    h.range.firstRow = first;
    h.range.lastRow = last;
    h.range.pane = pane;
    h.range.closed = closed;
    h.range.storeDetails = storeDetails;
    h.range.deleted = deleted;
    h.range.reset = reset;
    h.range.market = i16(market);
    std::vector<MWSAVEROW> rows;
    if (std::abs(pane) == m_nPane && m_pGrid) {
        h.hasRows = 1;
        h.lastFilled = LastFilledPosition();
        h.gridLast = m_pGrid->GetRowCount() - 1;
        // The bounds may come in either order and are clamped into the grid. With first 10, last 3
        // and gridLast 5, positions 3 to 5 give three rows.
        const int from = std::clamp(std::min(first, last), 0, std::max(h.gridLast, 0));
        const int to = std::clamp(std::max(first, last), 0, std::max(h.gridLast, 0));
        h.firstPosition = from;
        // An empty grid gives gridLast -1, so no row is added even though from and to both clamp
        // to 0.
        for (int p = from; p <= to && h.gridLast >= 0; ++p)
            rows.push_back(SaveRowOf(RowAtPosition(p)));
        h.count = i32(rows.size());
    }
    // The block is the header followed directly by count rows, laid out contiguously in that
    // order.
    const std::size_t size = sizeof h + rows.size() * sizeof(MWSAVEROW);
    HGLOBAL block = kz::GlobalAlloc(static_cast<long long>(size));
    // If the allocation fails nothing is sent; if the lock fails the block is freed first.
    if (!block)
        return 0;
    auto* bytes = static_cast<unsigned char*>(kz::GlobalLock(block));
    if (!bytes) {
        kz::GlobalFree(block);
        return 0;
    }
    std::memcpy(bytes, &h, sizeof h);
    if (!rows.empty())
        std::memcpy(bytes + sizeof h, rows.data(), rows.size() * sizeof(MWSAVEROW));
    kz::GlobalUnlock(block);
    // Sent: the handler has stored the rows (and freed the block) when this returns.
    return int(kz::SendMessage(handler, WM_MW_SAVE_PORTFOLIO, 0, reinterpret_cast<LPARAM>(block)));
}

// --- Settings ------------------------------------------------------------------------------------

void CMarketWatch::StoreColumnLayout(int market)
{
    // Writes the pane's user column layout and a "1"/"0" grid-line flag, both stored per market,
    // for RestoreColumnLayout to read back.
    if (m_nPane < 1 || m_nPane > kMaxPanes)
        return;
    CAppRegistry registry(gApp);
    QString layout;
    m_pGrid->GetColumnLayout(layout);
    registry.WriteSettingValue(Setting(kz::reg::kMWColSettingsUserFmt, m_nPane), layout, short(market));
    registry.WriteSettingValue(Setting(kz::reg::kMWGridSettingsFmt, m_nPane),
                               AreGridLinesShown() ? QStringLiteral("1") : QStringLiteral("0"), short(market));
}

void CMarketWatch::RestoreColumnLayout()
{
    // Cleared before the early returns, so a view without a pane or with an unsupported market
    // counts as having no stored layout.
    m_bLayoutStored = false;
    const int market = gApp.m_nCurrentMarket;
    // Only markets 0 and 1 keep layouts.
    if (m_nPane < 1 || m_nPane > kMaxPanes || (market != 0 && market != 1))
        return;
    CAppRegistry registry(gApp);
    QString defaults, user, lines;
    registry.ReadSettingValue(QString::fromLatin1(kz::reg::kMWColSettingsDefault), defaults, short(market));
    // On first use the grid's current layout is captured and stored as the market's default, and
    // later user layouts are compared against it.
    if (defaults.isEmpty()) {
        m_pGrid->GetColumnLayout(defaults);
        registry.WriteSettingValue(QString::fromLatin1(kz::reg::kMWColSettingsDefault), defaults, short(market));
    }
    registry.ReadSettingValue(Setting(kz::reg::kMWColSettingsUserFmt, m_nPane), user, short(market));
    // A user layout equal to the default is treated as no user layout, so the default widths are
    // applied.
    if (user.isEmpty() || user == defaults)
        SetDefaultColumnWidths();
    else
        m_pGrid->RestoreColumnLayout(user);
    registry.ReadSettingValue(Setting(kz::reg::kMWGridSettingsFmt, m_nPane), lines, short(market));
    // Only "0" hides the lines, by painting them in the background colour; any other value leaves
    // the grid's lines as they are.
    if (lines == QLatin1String("0"))
        m_pGrid->SetGridLineColor(m_pGrid->GetBkColor(), 0);
    // A pane closed or saved once has its own layout; a new pane takes the default block.
    m_bLayoutStored = !user.isEmpty() || !lines.isEmpty();
}

// Dispatches on the reason code. Reason 1 may first refresh the working watch file, then saves the
// rows twice: once for the current market without details and once for the given market with
// details. Reasons 1 and 2 also store the layout; 4 and 6 store only the layout; 5 marks the pane
// for reset; all other codes do nothing.
int CMarketWatch::OnSaveSettingsRequest(int market, int reason)
{
    const int current = gApp.m_nCurrentMarket;
    const int last = m_pGrid->GetRowCount() - 1;
    switch (reason) {
    case 1:
        if (g_bSavingSettings) {
            CopyWatchFileToTemp(current);
            if (CKovaPlusDB* db = GetKovaPlusDB())
                for (const int16_t file : {int16_t(5), int16_t(38), int16_t(39)})
                    db->InitializeFile(file, 1, int16_t(current), 0, 10005);
        }
        SaveRows(0, last, m_nPane, 0, 0, 0, 0, current);
        SaveRows(0, last, m_nPane, 0, 0, 1, 0, market);
        StoreColumnLayout(market);
        break;
    case 2:
        SaveRows(0, last, m_nPane, 0, 0, 1, 0, market);
        StoreColumnLayout(market);
        break;
    case 4:
    case 6: StoreColumnLayout(market); break;
    case 5:
        // The pane's composition is rebuilt from the watch file when the window goes, unless the
        // log-off comes from a lost connection.
        if (!gApp.m_bLinkLost)
            m_bResetOnClose = 1;
        break;
    default: break;
    }
    // Cleared on every call, whatever the reason, and the call always reports 1.
    g_bSavingSettings = 0;
    return 1;
}

// --- The working copy of the earlier watch file --------------------------------------------------

int CMarketWatch::CopyWatchFileToTemp(int market)
{
    // The working copy and the watch folder are both per market; without a target path nothing is
    // done.
    const QString target = CMktWatchDBHandler::TempWatchFilePath(market);
    const QString folder = CMktWatchDBHandler::WatchFolder(market);
    if (target.isEmpty())
        return 0;
    const QString source =
        kz::Paths::join(folder, CMwWatchFile::EarlierFileName(CMktWatchDBHandler::WatchFileUserId(market), market));
    // The existing copy is made writable and removed first, because QFile::copy does not overwrite
    // an existing file.
    if (QFileInfo::exists(target)) {
        QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
        QFile::remove(target);
    }
    // When the folder is unknown or the copy fails, the code falls through and creates an empty
    // file.
    if (!folder.isEmpty() && QFile::copy(source, target))
        return 1;
    // No earlier file: an empty working copy stands for it.
    QFile empty(target);
    // Opening for writing creates or truncates the file, which is closed when it goes out of
    // scope; the result is 1 only if it could be created.
    return empty.open(QIODevice::WriteOnly) ? 1 : 0;
}

int CMarketWatch::DeleteTempWatchFile(int market)
{
    const QString target = CMktWatchDBHandler::TempWatchFilePath(market);
    if (target.isEmpty())
        return 0;
    // Owner write permission is added first so a read-only copy can still be removed; the result
    // is 1 only if the file is gone.
    QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
    return QFile::remove(target) ? 1 : 0;
}

int CMarketWatch::IsTempWatchFilePresent(int market)
{
    const QString target = CMktWatchDBHandler::TempWatchFilePath(market);
    // Reports 1 only for an existing regular file, not for a directory of that name.
    return !target.isEmpty() && QFileInfo(target).isFile() ? 1 : 0;
}

// --- CSV export ----------------------------------------------------------------------------------

int CMarketWatch::GetExportHeading(int column, QString& text)
{
    // A valid column gets its export heading. Column kColumns also returns 1 but leaves text
    // untouched; any other value returns 0.
    if (column >= 0 && column < kColumns) {
        text = QString::fromLatin1(kExportHeadings[column]);
        return 1;
    }
    return column == kColumns ? 1 : 0;
}

int CMarketWatch::ExportToFile(const QString& path)
{
    // An empty path, including a cancelled dialog, exports nothing and reports 0.
    if (path.isEmpty())
        return 0;
    // The file takes the export headings, the screen keeps its own.
    QStringList shown;
    // The screen headings are saved in order so they can be put back by index after the export.
    for (int c = 0; c < kColumns; ++c) {
        shown << m_pGrid->GetColumnHeading(c);
        QString heading;
        GetExportHeading(c, heading);
        m_pGrid->SetColumnHeading(c, heading);
    }
    // A non-null result is the text that could not be written to the file.
    QMimeData* fallback = m_pGrid->CopyToFileOrClipboard(&path, 1);
    // The headings are restored before the result is checked, so the screen gets its own headings
    // back whether or not the write succeeded.
    for (int c = 0; c < kColumns; ++c)
        m_pGrid->SetColumnHeading(c, shown[c]);
    if (fallback) {
        // A file that could not be written leaves its text on the clipboard.
        QGuiApplication::clipboard()->setMimeData(fallback);
        return 0;
    }
    return 1;
}

int CMarketWatch::ExportToFile()
{
    // The dialog suggests MWDataExport.csv and returns an empty path when cancelled.
    QString path = kz::ChooseSaveFile(this, QString(), QStringLiteral("MWDataExport.csv"),
                                      QStringLiteral("Comma Separated Value Files (*.csv)"));
    // A name typed without an extension is a CSV file.
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".csv");
    return ExportToFile(path);
}

// --- The frame layout and the theme state block ----------------------------------------------

namespace {

// The stored rectangle is the one the frame has with the main frame's toolbar and menu shown:
// `direction` 1 adds what a hidden toolbar or menu took away, -1 takes it off again.
QRect ToolbarAndMenuShift(QRect rect, int direction)
{
    // Without a host window the rectangle is returned unchanged.
    if (CMdiHost* host = CMdiHost::Get()) {
        if (!host->IsToolbarVisible())
            rect.translate(0, direction * host->GetToolbarHeight());
        if (!host->HasMenu())
            rect.translate(0, direction * ScreenMetrics::Get().cyMenu);
    }
    return rect;
}

} // namespace

// Expects "left,top,right,bottom|caption|title|tabs|selected|". The trailing bar makes an empty
// sixth field. "10,20,810,620|1|Prices|1|0|" gives six fields and the title "Prices"; a title
// "A|B" gives seven fields, and mid(2, 2) joins it back.
bool CMarketWatch::ParseContainerLayout(const QString& value, ContainerLayout& out)
{
    // The title sits between the second and the fourth field from the end, so a bar typed into
    // a pane's name does not shift the fields after it.
    const QStringList f = value.split(QLatin1Char('|'));
    if (f.size() < 6)
        return false;
    const QStringList r = f[0].split(QLatin1Char(','));
    if (r.size() != 4)
        return false;
    int v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = r[i].trimmed().toInt(&ok);
        if (!ok)
            return false;
    }
    // Right must exceed left and bottom must exceed top; the rectangle is built from the top-left
    // corner and a size of right - left by bottom - top.
    if (v[2] <= v[0] || v[3] <= v[1])
        return false;
    out.frame = QRect(QPoint(v[0], v[1]), QSize(v[2] - v[0], v[3] - v[1]));
    // Caption, tab and selected-tab fields are not validated, so text that is not a number reads
    // as 0.
    out.caption = f[1].trimmed().toInt();
    out.title = f.mid(2, f.size() - 5).join(QLatin1Char('|'));
    out.tabs = f[f.size() - 3].trimmed().toInt();
    out.selectedTab = f[f.size() - 2].trimmed().toInt();
    return true;
}

// Writes right as left + width rather than QRect::right(), matching how ParseContainerLayout
// rebuilds the size. An empty title is written as a single space so its field is never empty, and
// a negative tab index is written as 0.
QString CMarketWatch::FormatContainerLayout(const ContainerLayout& layout)
{
    const QRect& r = layout.frame;
    return QStringLiteral("%1,%2,%3,%4|%5|%6|%7|%8|")
        .arg(r.left()).arg(r.top()).arg(r.left() + r.width()).arg(r.top() + r.height())
        .arg(layout.caption ? 1 : 0)
        .arg(layout.title.isEmpty() ? QStringLiteral(" ") : layout.title)
        .arg(layout.tabs)
        .arg(layout.selectedTab < 0 ? 0 : layout.selectedTab);
}

BOOL CMarketWatch::LoadSettings()
{
    // The window's index among the market watches names its grid-line setting; an unregistered
    // window loads nothing and returns 0.
    const int k = ShellUtility().FindWindowIndex(kWindowType, this);
    if (k < 0)
        return 0;
    CAppRegistry registry(gApp);
    const QString containerName = QString::fromLatin1(kz::reg::kMWContainer);
    QString value;
    // An empty or single-space container setting is replaced by the default and written back
    // before it is parsed.
    if (registry.ReadUserSettingValue(containerName, value)) {
        if (value.isEmpty() || value == QLatin1String(" ")) {
            value = QString::fromLatin1(kz::reg::kDefaultMWContainer);
            registry.WriteUserSettingValue(containerName, value);
        }
        ContainerLayout layout;
        CMDIChild* frame = GetParentFrame();
        if (frame && ParseContainerLayout(value, layout)) {
            // The caption and the tab strip resize the frame around its view: the stored
            // rectangle, taken with them as they are stored, is applied after them.
            frame->SetCaptionVisible(layout.caption != 0);
            frame->setWindowTitle(layout.title);
            if (layout.tabs == 0 && frame->AreTabsShown())
                frame->HideTabs(FALSE);
            else if (layout.tabs == 1 && !frame->AreTabsShown())
                frame->ShowTabs();
            if (layout.selectedTab >= 0 && layout.selectedTab < frame->GetTabCount())
                frame->ActivateTab(layout.selectedTab);
            // The stored rectangle assumes the toolbar and menu are shown; -1 takes off what a
            // hidden toolbar or menu adds.
            frame->MoveWindowScreen(ToolbarAndMenuShift(layout.frame, -1));
        }
    }
    QString lines;
    if (registry.ReadUserSettingValue(QString::asprintf(kz::reg::kMWFmt, k), lines)) {
        // Only the first bar-separated field counts. Empty, a single space or "1" shows the lines
        // in the grid-line colour, "0" hides them, and any other value leaves them unchanged.
        const QString shown = lines.section(QLatin1Char('|'), 0, 0).trimmed();
        if (lines.isEmpty() || lines == QLatin1String(" ") || shown == QLatin1String("1"))
            m_pGrid->SetGridLineColor(m_Colours[GridLine], 1);
        else if (shown == QLatin1String("0"))
            m_pGrid->SetGridLineColor(m_pGrid->GetBkColor(), 1);
    }
    return 1;
}

// The argument is unused.
BOOL CMarketWatch::SaveSettings(int)
{
    CAppRegistry registry(gApp);
    if (CMDIChild* frame = GetParentFrame()) {
        ContainerLayout layout;
        // +1 converts the current rectangle to the toolbar-and-menu-shown form that LoadSettings
        // expects.
        layout.frame = ToolbarAndMenuShift(frame->GetWindowRect(), 1);
        layout.caption = frame->HasCaption() ? 1 : 0;
        layout.title = frame->windowTitle();
        layout.tabs = frame->AreTabsShown() ? 1 : 0;
        layout.selectedTab = frame->GetSelectedTab();
        if (!registry.WriteUserSettingValue(QString::fromLatin1(kz::reg::kMWContainer), FormatContainerLayout(layout))) {
            // A failed container write stops here, so the grid-line setting is not written either.
            kz::MessageBox(QStringLiteral("Couldn't store column settings!"));
            return 0;
        }
    }
    // The grid lines are kept by the window's place among the market watches; a window that is
    // not registered has none.
    const int k = ShellUtility().FindWindowIndex(kWindowType, this);
    // Writes "1|" or "0|", whose first field is what LoadSettings reads back.
    if (k >= 0 && !registry.WriteUserSettingValue(QString::asprintf(kz::reg::kMWFmt, k),
                                                  QStringLiteral("%1|").arg(AreGridLinesShown() ? 1 : 0)))
        return 0;
    return 1;
}

BOOL CMarketWatch::ApplyThemeState(const void* block, std::size_t length)
{
    // No block: the theme has nothing for the window, which goes back to its defaults.
    if (!block) {
        ApplyDefaultSettings();
        return TRUE;
    }
    const char* bytes = static_cast<const char*>(block);
    // The block must hold the 4-byte grid-line flag and a NUL-terminated column layout after it;
    // otherwise FALSE is returned and nothing changes. Anything after that NUL, such as the key
    // GetSettingsBlock appends, is ignored here.
    const void* end = length > 4 ? std::memchr(bytes + 4, '\0', length - 4) : nullptr;
    if (!end)
        return FALSE;
    int32_t flag = 0;
    // Copied out with memcpy, so the flag is read correctly even from an unaligned block.
    std::memcpy(&flag, bytes, 4);
    const bool lines = flag != 0;
    const QString columns = QString::fromLatin1(bytes + 4, static_cast<const char*>(end) - (bytes + 4));
    // An empty layout clears the grid's layout and falls back to the default widths.
    if (columns.isEmpty()) {
        m_pGrid->ApplyColumnLayout(QString());
        SetDefaultColumnWidths();
    } else {
        m_pGrid->ApplyColumnLayout(columns);
    }
    m_pGrid->SetGridLineColor(lines ? m_Colours[GridLine] : m_pGrid->GetBkColor(), 0);
    m_pGrid->viewport()->update();
    return TRUE;
}

// Keeps only the "column:value" pairs whose column number parses and lies in [0, columns).
// "0:80,3:120,20:50" with 17 columns gives "0:80,3:120"; a pair without a colon is dropped.
QString CMarketWatch::ColumnLayoutFor(const QString& layout, int columns)
{
    QStringList kept;
    for (const QString& pair : layout.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int column = pair.section(QLatin1Char(':'), 0, 0).toInt(&ok);
        if (ok && pair.contains(QLatin1Char(':')) && column >= 0 && column < columns)
            kept << pair.trimmed();
    }
    return kept.join(QLatin1Char(','));
}

void CMarketWatch::ApplyDefaultSettings()
{
    m_nGridLinesSetting = 1;
    m_strColumnLayout = QString::fromLatin1(kDefaultColumnLayout);
    // The grid takes a layout of exactly its own columns; the block's other pairs are left out.
    const QString layout = ColumnLayoutFor(m_strColumnLayout, m_pGrid->GetColumnCount());
    // If the grid rejects the filtered layout, it is cleared and the default widths are used.
    if (!m_pGrid->ApplyColumnLayout(layout)) {
        m_pGrid->ApplyColumnLayout(QString());
        SetDefaultColumnWidths();
    }
    // Runs after either path, so the default widths apply in both cases.
    WidenToDefaultColumnWidths();
    m_pGrid->SetGridLineColor(m_nGridLinesSetting ? m_Colours[GridLine] : m_pGrid->GetBkColor(), 0);
    m_pGrid->viewport()->update();
}

void CMarketWatch::SetDefaultSettings()
{
    m_nGridLinesSetting = 1;
    m_strColumnLayout = QString::fromLatin1(kDefaultColumnLayout);
    // The key numbers the window by the current count of market watch tasks: with three tasks it
    // is "MW3".
    m_strLayoutKey = QStringLiteral("MW%1").arg(gApp.GetTaskCount(kWindowType));
    // A pane whose layout was restored keeps it; only a new pane takes the defaults.
    if (!m_bLayoutStored)
        ApplyDefaultSettings();
}

// On success *block is a malloc'ed buffer for the caller to free, and its size is returned. Any
// failure returns 0 with *block null.
u16 CMarketWatch::GetSettingsBlock(void** block)
{
    if (!block)
        return 0;
    *block = nullptr;
    // The block takes the grid's state as it now stands.
    m_nGridLinesSetting = AreGridLinesShown() ? 1 : 0;
    m_pGrid->GetColumnLayout(m_strColumnLayout);
    const QByteArray columns = m_strColumnLayout.toLatin1();
    const QByteArray key = m_strLayoutKey.toLatin1();
    // Flag, layout and NUL, then key and NUL: a 30-byte layout with key "MW2" gives 4 + 31 + 4 =
    // 39 bytes.
    const std::size_t size = 4 + std::size_t(columns.size()) + 1 + std::size_t(key.size()) + 1;
    // The size is returned as u16, so a larger block is refused rather than truncated.
    if (size > 0xFFFF)
        return 0;
    auto* bytes = static_cast<char*>(std::malloc(size));
    if (!bytes)
        return 0;
    const int32_t lines = m_nGridLinesSetting;
    std::memcpy(bytes, &lines, 4);
    // The + 1 also copies the terminating NUL that QByteArray keeps after its data, which
    // ApplyThemeState searches for.
    std::memcpy(bytes + 4, columns.constData(), std::size_t(columns.size()) + 1);
    std::memcpy(bytes + 4 + columns.size() + 1, key.constData(), std::size_t(key.size()) + 1);
    *block = bytes;
    return u16(size);
}

// --- Default placement ---------------------------------------------------------------------------

void CMarketWatch::GetDefaultPlacement()
{
    CMDIChild* frame = GetParentFrame();
    if (!frame)
        return;
    const ScreenMetrics& sm = ScreenMetrics::Get();
    // Scale factors that are not positive are treated as 1.
    const float x = gApp.m_fXFactor > 0 ? gApp.m_fXFactor : 1.0f;
    const float y = gApp.m_fYFactor > 0 ? gApp.m_fYFactor : 1.0f;
    // Successive frames cascade by their number among the market watches.
    const int g = std::max(0, gApp.FindRegisteredWindow(kWindowType, this)) + 2;
    // The bottom edge is computed in screen coordinates, for example 1052 on a 1080-pixel screen
    // with factor 1, and then mapped into the frame's parent coordinates.
    int bottom = int(float(sm.cyScreen - 31) + 3.0f * y);
    if (QWidget* client = frame->parentWidget())
        bottom = client->mapFromGlobal(QPoint(0, bottom)).y();
    PLACEMENT_RECORD& p = frame->Placement();
    p.left = 1;
    p.top = 40 + g;
    // Only the width scales with the horizontal factor; the left edge stays at 1.
    p.right = int(802.0f * x);
    p.bottom = bottom + g;
    p.nMinWidth = 150;
    p.nMinHeight = 150;
    p.nMaxWidth = sm.cxScreen;
    p.nMaxHeight = 650;
    p.byMoveMode = 2;
    p.byResizeMode = 3;
    p.byOrderLevel = 15;
    p.byVisibleState = kStateOnLocked;
    p.byTabState = kStateOn;
    p.reserved2[0] = 0;
    p.reserved2[1] = 0;
    p.byCaptionState = kStateOff;
    p.dwDefaultValue = 1;
    p.byTitleLimit = 8;
    p.bySelectedTab = 0;
    frame->setWindowTitle(QStringLiteral("Market Watch"));
    // Runs last, so the layout key is set and, for a pane with no stored layout, the default
    // columns and grid lines are applied.
    SetDefaultSettings();
}
