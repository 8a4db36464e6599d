// CMarketWatch: live prices. Update blocks from the broadcast handler, the snapshot request and
// reply, the local snapshot from the stored market picture, and the highlight timers.
#include "marketwatch/CMarketWatch.h"

#include "marketwatch/CMwCoalescer.h"
#include "marketwatch/CMwLiveRow.h"
#include "marketwatch/CMwPriceRules.h"
#include "controls/CGridCtrl.h"
#include "hostcomm/HostMessage.h"
#include "core/ByteWriter.h"
#include "localdb/CKovaPlusDB.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CUtilBlocks.h"
#include "session/CUtility.h"
#include "shell/CMDIChild.h"

#include <algorithm>
#include <cmath>

using namespace mw;

namespace {

// Linear search for the first result matching both token and market type. It returns -1 when none
// matches, and callers then skip the record.
int FindResult(i32 token, int type, const std::vector<CMWThrdHndResult>& results)
{
    for (std::size_t i = 0; i < results.size(); ++i)
        if (results[i].token == token && results[i].marketType == type)
            return int(i);
    return -1;
}

// A row of the window as the broadcast rules see it (CMwLiveRow.h). The figures the cells show
// are kept as numbers beside their texts; a text written elsewhere is read once and kept.
class GridRow {
public:
    // Holds references to the window and its grid, so a GridRow is only used within the call that
    // makes it.
    GridRow(CMarketWatch& w, int row) : m_w(w), m_g(*w.GetGrid()), m_row(row) {}

    // Clears the row's message and, if the descriptor sits over this row, hides it.
    void Touch()
    {
        m_w.ClearRowMessageOfLiveRow(m_row);
        if (m_w.IsRowUnderDescriptor(m_row))
            m_w.HideDescriptor();
    }
    // True when either the status or the expelled flag differs from what the row holds.
    bool StatusDiffers(int status, int expelled)
    {
        return status != m_w.GetRowStatus(m_row) || expelled != m_w.GetRowExpelled(m_row);
    }
    // Applies the status to the row's display, then records the same pair in the row's status
    // bits.
    void SetStatus(int status, int expelled)
    {
        m_w.ApplyRowStatus(m_row, status, expelled);
        m_w.SetRowStatusBits(m_row, status, expelled);
    }
    i64 Hundredths(int column) { return Figure(column, true); }
    i64 Integer(int column) { return Figure(column, false); }
    // True only when the cell holds exactly that one character.
    bool ShowsChar(int column, QChar c)
    {
        const QString text = m_g.GetCellText(m_row, column);
        return text.size() == 1 && text.at(0) == c;
    }
    bool ShowsPrice(int column, i64 hundredths)
    {
        return m_g.GetCellText(m_row, column) == CMwPriceRules::PriceText(hundredths);
    }
    bool HasMessage() { return !m_w.GetRowMessage(m_row).isEmpty(); }
    // Sets the colour first, then the text with its number. Blinking is requested only on columns
    // IsBlinkColumn accepts.
    void Write(int column, i64 figure, bool price, int colourIndex, bool blink)
    {
        m_g.SetCellHighlightColors(m_row, column, colourIndex);
        m_g.SetCellTextFigure(m_row, column, price ? CMwPriceRules::PriceText(figure) : QString::number(figure),
                              figure, blink && CMwPriceRules::IsBlinkColumn(column) ? 1 : 0);
    }
    void WriteChar(int column, QChar c) { m_g.SetCellText(m_row, column, QString(c), 0); }

private:
    // A figure stored with the cell is used as is. Otherwise the text is parsed once, as
    // hundredths or as an integer, and stored, so later reads of that cell skip the parse.
    i64 Figure(int column, bool price)
    {
        std::int64_t v = 0;
        if (m_g.GetCellFigure(m_row, column, v))
            return v;
        const QString text = m_g.GetCellText(m_row, column);
        v = price ? CMwPriceRules::HundredthsFromText(text) : CMwPriceRules::IntegerFromText(text);
        m_g.SetCellFigure(m_row, column, v);
        return v;
    }

    CMarketWatch& m_w;
    CGridCtrl& m_g;
    int m_row;
};

} // namespace

LRESULT CMarketWatch::OnUpdateBlock(WPARAM, LPARAM lParam)
{
    // No block: the broadcast handler's wake-up; everything it holds for this window is applied.
    if (!lParam) {
        DrainWhenFrameDue();
        return 1;
    }
    // A block that does not read as an update is dropped without any change.
    CUtilBlocks::ConsumeDataBlock(0, lParam, [this](const unsigned char* data, std::size_t size) {
        CMwUpdateBlock::Content content;
        if (CMwUpdateBlock::Read(data, size, content))
            ApplyUpdate(content);
    });
    return 1;
}

void CMarketWatch::ApplyUpdate(const CMwUpdateBlock::Content& content)
{
    // Best-price broadcasts are written inside a batched redraw and watch updates are written
    // directly. Snapshot replies are applied only for market 1.
    switch (content.code) {
    case TC_BCAST_ONLY_MBP:
    case TC_BCAST_ONLY_MBP_2: {
        // When another tab is shown, batching is left switched on after the writes.
        m_pGrid->SetBatchRedraw(1, 200);
        ApplyBestPrices(content);
        // The queued cells are drawn at once when this pane is the tab its frame shows.
        if (!m_pFrame || m_pFrame->GetCurrentView() == this)
            m_pGrid->SetBatchRedraw(0, 200);
        break;
    }
    case TC_BCAST_MW_UPDATE:
    case TC_BCAST_MW_UPDATE_2: ApplyWatchUpdate(content); break;
    case TC_MW_SNAPSHOT_RESPONSE:
        if (content.market == 1)
            for (const MWSNAPSHOT& s : content.snapshots)
                ApplySnapshot(s, 0);
        break;
    default: break;
    }
}

void CMarketWatch::DrainWhenFrameDue()
{
    // Until the drain, the handler merges what comes and sends no other wake-up.
    if (m_DrainTimer.isActive())
        return;
    // Visible and hidden windows use different frame lengths. With no earlier drain a full frame
    // counts as elapsed, so the first wake-up drains at once. With a 40 ms frame and 15 ms since
    // the last drain, the timer is set for 25 ms.
    const int frame = isVisible() ? kDrainFrameMs : kHiddenDrainFrameMs;
    const qint64 since = m_SinceDrain.isValid() ? m_SinceDrain.elapsed() : frame;
    if (since >= frame)
        DrainUpdates();
    else
        m_DrainTimer.start(int(frame - since));
}

int CMarketWatch::DrainUpdates()
{
    // The timer is stopped and the clock restarted first, so a wake-up arriving during this drain
    // waits a full frame.
    m_DrainTimer.stop();
    m_SinceDrain.start();
    // The batch is the window's own between drains (the coalescer fills the other one); a drain
    // started from within this one works on an empty batch of its own.
    CMwCoalescer::Batch batch = std::move(m_DrainBatch);
    // Take fills the batch moved out of m_DrainBatch; moving it back at the end lets the next
    // drain reuse its storage.
    CMwCoalescer::Of(GetSafeHwnd())->Take(batch);
    const int drained = int(batch.size());
    // With nothing pending, the batch is put back and 0 is returned without touching the grid.
    if (!drained) {
        m_DrainBatch = std::move(batch);
        return 0;
    }
    m_pGrid->SetBatchRedraw(1, 200);
    std::vector<int> rows;
    for (const CMwCoalescer::Entry& e : batch.entries) {
        // A copy: a status written below may change the rows' data and with it the index.
        rows.clear();
        // Only rows whose market type matches the entry take its records.
        for (const int row : RowsOfToken(u32(e.token)))
            if (GetRowType(row) == e.marketType)
                rows.push_back(row);
        // The entry's segments form a chain through next that ends at a negative index, and they
        // are applied in chain order.
        for (std::int32_t at = e.first; at >= 0; at = batch.segments[std::size_t(at)].next) {
            const MWSEGMENT& seg = batch.segments[std::size_t(at)];
            const MWPENDINGRECORD& r = seg.record;
            // A snapshot record is applied once, not once per row, because ApplySnapshot finds its
            // own rows by token and type; only market 1 snapshots are used.
            if (r.kind == MWPENDINGRECORD::Snapshot) {
                if (r.market == 1)
                    ApplySnapshot(r.snapshot, 0);
                continue;
            }
            for (const int row : rows) {
                GridRow live(*this, row);
                if (r.kind == MWPENDINGRECORD::Watch)
                    ApplyWatchQuote(live, r.quote, r.result);
                else
                    ApplyBestPrice(live, r.best, r.result);
                // The segment's stored cell writes come after the record, so they land on top of
                // what the record wrote.
                ApplySegmentWrites(row, seg);
            }
        }
    }
    // The queued cells are drawn at once when this pane is the tab its frame shows.
    if (!m_pFrame || m_pFrame->GetCurrentView() == this)
        m_pGrid->SetBatchRedraw(0, 200);
    // Returns the number of items the batch reported before it was applied.
    m_DrainBatch = std::move(batch);
    return drained;
}

void CMarketWatch::ApplySegmentWrites(int row, const MWSEGMENT& seg)
{
    // The descriptor is hidden only when the segment touched the row and the descriptor covers
    // that row.
    if (seg.touched && IsRowUnderDescriptor(row))
        HideDescriptor();
    CGridCtrl& g = *m_pGrid;
    // Walks the set bits lowest first: bits &= bits - 1 drops the lowest one. A written value of
    // 0b1010 visits columns 1 then 3.
    for (std::uint32_t bits = seg.written; bits; bits &= bits - 1) {
        const int c = __builtin_ctz(bits);
        const MWCELLWRITE& w = seg.cells[std::size_t(c)];
        // A negative colour leaves the cell's colours as they are.
        if (w.colour >= 0)
            g.SetCellHighlightColors(row, c, w.colour);
        const int highlight = w.highlight ? 1 : 0;
        switch (w.text) {
        case MWCELLWRITE::NoText: break;
        case MWCELLWRITE::Price: g.SetCellTextFigure(row, c, CMwPriceRules::PriceText(w.figure), w.figure, highlight); break;
        case MWCELLWRITE::Integer: g.SetCellTextFigure(row, c, QString::number(w.figure), w.figure, highlight); break;
        case MWCELLWRITE::Char: g.SetCellText(row, c, QString(QChar(char16_t(w.figure))), highlight); break;
        case MWCELLWRITE::Empty: g.SetCellText(row, c, QString(), highlight); break;
        case MWCELLWRITE::Message:
            // For Message, a non-zero figure selects the expelled text and zero selects the
            // suspended text.
            g.SetCellText(row, c, QString::fromLatin1(w.figure ? kExpelledText : kSuspendedText), highlight);
            break;
        }
    }
    // A span of -2 means no span change; any other value is set and the row is redrawn.
    if (seg.span != -2) {
        g.SetRowSpanColumn(row, seg.span);
        g.RedrawRow(row, 1);
    }
    // Status bits are written only when the segment carries a status.
    if (seg.statusSet)
        SetRowStatusBits(row, seg.status, seg.expelled);
}

// --- Broadcasts --------------------------------------------------------------------------------

const std::vector<int>& CMarketWatch::RowsOfToken(u32 token)
{
    // The index stands while the grid's rows (their order, count and tokens) and the pane's
    // visited rows stand; any change rebuilds it once, at the next look-up.
    const std::uint64_t generation = m_pGrid->GetRowLayoutGeneration();
    const int visited = VisitedRowCount();
    // Only positions below VisitedRowCount are indexed, and positions that map to a negative row
    // are skipped.
    if (!m_bRowIndexValid || generation != m_nRowIndexGeneration || visited != m_nRowIndexVisited) {
        m_RowIndex.clear();
        for (int p = 0; p < visited; ++p) {
            const int row = RowAtPosition(p);
            if (row >= 0)
                m_RowIndex[GetRowToken(row)].push_back(row);
        }
        m_nRowIndexGeneration = generation;
        m_nRowIndexVisited = visited;
        m_bRowIndexValid = true;
    }
    // A miss returns a shared empty vector. A hit returns a reference into m_RowIndex that the
    // next rebuild replaces, which is why callers copy it.
    static const std::vector<int> none;
    const auto it = m_RowIndex.find(token);
    return it == m_RowIndex.end() ? none : it->second;
}

void CMarketWatch::ApplyWatchUpdate(const CMwUpdateBlock::Content& content)
{
    std::vector<int> rows;
    for (const MWWATCHRECORD& rec : content.watch) {
        // Records with token 0 are skipped.
        if (rec.token == 0)
            continue;
        // Copied out of the index, because writes below may change the rows and cause a rebuild on
        // a later look-up.
        rows = RowsOfToken(u32(rec.token));
        for (const int row : rows) {
            const int type = GetRowType(row);
            const int found = FindResult(rec.token, type, content.results);
            // Types 1 to 3 select quote[type - 1]. Rows of any other type, or rows without a
            // matching result, are skipped.
            if (found < 0 || type < 1 || type > 3)
                continue;
            GridRow live(*this, row);
            ApplyWatchQuote(live, rec.quote[type - 1], content.results[std::size_t(found)]);
        }
    }
}

void CMarketWatch::ApplyBestPrices(const CMwUpdateBlock::Content& content)
{
    std::vector<int> rows;
    for (const MWBESTPRICE& b : content.best) {
        // The book type decides the market type, and books mapping to 0 or less are skipped. The
        // result is looked up once per record, before its rows.
        const int type = CMwPriceRules::MarketTypeOfBestPriceBook(b.bookType);
        if (type <= 0)
            continue;
        const int found = FindResult(b.token, type, content.results);
        if (found < 0)
            continue;
        rows = RowsOfToken(u32(b.token));
        for (const int row : rows) {
            if (GetRowType(row) != type)
                continue;
            GridRow live(*this, row);
            ApplyBestPrice(live, b, content.results[std::size_t(found)]);
        }
    }
}

// --- Snapshots ---------------------------------------------------------------------------------

void CMarketWatch::ApplySnapshot(const MWSNAPSHOT& s, int local)
{
    // Every grid position is scanned, not only the visited ones, so a snapshot reaches each row
    // with its token and type.
    const int count = m_pGrid->GetRowCount();
    for (int p = 0; p < count; ++p) {
        const int row = RowAtPosition(p);
        if (row < 0 || GetRowToken(row) != u32(s.token) || GetRowType(row) != s.marketType)
            continue;
        if (s.error != 0)
            return; // the host has no valid data: no row changes
        ClearRowMessageOfLiveRow(row);
        if (IsRowUnderDescriptor(row))
            HideDescriptor();
        // Quote cells come from the snapshot. Traded quantity, high, low and the changes come from
        // the local market info of the matching book.
        WriteQuoteCells(row, s.buyVolume, s.sellVolume, s.buyPrice, s.sellPrice, s.lastTradedPrice);
        CGridCtrl& g = *m_pGrid;
        g.SetCellText(row, col::LTPIndicator, QString(CMwPriceRules::IndicatorChar(s.indicator)), 0);
        // A local snapshot marks the update indicator with ?, and a host snapshot marks it with a
        // blank.
        g.SetCellText(row, col::UpdateIndicator, local ? QStringLiteral("?") : QStringLiteral(" "), 0);
        ApplyRowStatus(row, s.status, 0);
        CKovaPlusDB* db = GetKovaPlusDB();
        ldb_market_info info{};
        ldb_market_key key{};
        key.token = s.token;
        key.book_type = static_cast<int16_t>(CMwPriceRules::BookTypeOfMarketType(s.marketType));
        if (db && db->GetMktInfoTokBook(key, &info) == 0) {
            g.SetCellText(row, col::TrdQty, QString::number(info.traded_qty), 0);
            g.SetCellText(row, col::High, CMwPriceRules::PriceText(info.high_price), 0);
            g.SetCellText(row, col::Low, CMwPriceRules::PriceText(info.low_price), 0);
            if (info.prev_close > 0) {
                const i64 change = s.lastTradedPrice > 0 ? i64(s.lastTradedPrice) - info.prev_close : 0;
                // The percent is computed in hundredths. A previous close of 20000 and a last
                // price of 21000 give a change of 1000 and a percent of 1000 / 20000 × 10000 =
                // 500. With no last traded price the percent is 0.
                const i64 percent = std::llround(double(change) / double(info.prev_close) * 10000.0);
                g.SetCellText(row, col::PercentChange, CMwPriceRules::PriceText(percent), 0);
                g.SetCellText(row, col::PriceChange, CMwPriceRules::PriceText(i64(s.lastTradedPrice) - info.prev_close), 0);
            }
        } else {
            // Without market info only the percent cell is reset; the other cells keep what they
            // showed.
            g.SetCellText(row, col::PercentChange, QStringLiteral("0.00"), 0);
        }
        // The row is stored at once with the values it now shows.
        SaveRows(p, p, m_nPane, 0, 0, 1, 0, gApp.m_nCurrentMarket);
    }
}

// A local snapshot is tried first. The host is asked only when that returns 0, the market index is
// 0 or 1 and logged on, and IsZoraToken accepts the token.
void CMarketWatch::RefreshRowPrices(int row, u32 token, int market, int flagA, int flagB, int keep)
{
    if (token == 0)
        return;
    if (TryLocalSnapshot(row, 0, flagA, flagB, keep) != 0)
        return;
    if (market < 0 || market > 1 || !gApp.m_MarketSession[market].m_bLoggedOn)
        return;
    if (CMwPriceRules::IsZoraToken(token))
        RequestSnapshot(row);
}

int CMarketWatch::TryLocalSnapshot(int row, int announce, int flagA, int flagB, int keep)
{
    (void)announce;
    const u32 token = GetRowToken(row);
    // Token 0, tokens above 0x7FFFFFFF and a set keep flag all return 0 at once.
    if (token == 0 || token > 0x7FFFFFFFu || keep)
        return 0;
    // With market info the result is flagB; without it, the result is 0.
    int result = flagB;
    const int type = GetRowType(row);
    MWSNAPSHOT s;
    s.token = i32(token);
    s.marketType = static_cast<i16>(type);
    CKovaPlusDB* db = GetKovaPlusDB();
    ldb_market_info info{};
    ldb_market_key key{};
    key.token = i32(token);
    key.book_type = static_cast<int16_t>(CMwPriceRules::BookTypeOfMarketType(type));
    if (db && db->GetMktInfoTokBook(key, &info) == 0) {
        s.status = info.trading_status;
        // Buy figures come from level 0 of the stored levels and sell figures from level 5.
        s.buyVolume = info.levels[0].quantity;
        s.buyPrice = info.levels[0].price;
        s.sellVolume = info.levels[5].quantity;
        s.sellPrice = info.levels[5].price;
        s.lastTradedPrice = info.last_traded_price;
        s.indicator = info.net_change_ind == '-' ? 0x40 : (info.net_change_ind == '+' ? 0x80 : 0);
    } else {
        ldb_security_info sec{};
        // Without market info only the status is filled: from the security info for types 1 to 4,
        // otherwise 0.
        s.status = db && type >= 1 && type <= 4 && db->GetSecurityInfo(i32(token), &sec) == 0 ? sec.market[type - 1].status : 0;
        result = 0;
        // Here nothing is written when flagA is 1, no refresh is pending and market 1 is logged
        // on. Returning 0 lets RefreshRowPrices go on to its host checks.
        if (flagA == 1 && !m_bRefreshTimerPending && gApp.m_MarketSession[1].m_bLoggedOn)
            return 0;
    }
    // local is 1, so the row shows ? in its update indicator and is saved.
    ApplySnapshot(s, 1);
    return result;
}

QByteArray CMarketWatch::BuildSnapshotRequest(u32 token, int marketType)
{
    // The message is 44 zeroed bytes. Its header is set through hostmsg, the token goes at offset
    // 38 and the market type at offset 42.
    QByteArray bytes(44, '\0');
    auto* m = reinterpret_cast<uint8_t*>(bytes.data());
    hostmsg::SetTransactionCode(m, TC_MW_SNAPSHOT_REQUEST);
    hostmsg::SetMessageLength(m, 44);
    hostmsg::ByteWriter out(m, 44);
    out.U32(38, token);
    out.I16(42, static_cast<int16_t>(marketType));
    return bytes;
}

QByteArray CMarketWatch::RequestSnapshot(int row)
{
    const u32 token = GetRowToken(row);
    if (token == 0)
        return {};
    const QByteArray request = BuildSnapshotRequest(token, GetRowType(row));
    // Outside a bulk add one request goes out per refresh interval.
    if (m_bAddIdle) {
        if (!m_bRefreshTimerPending)
            return {};
        m_bRefreshTimerPending = 0;
        m_RefreshTimer.start(int(gApp.m_MarketSession[1].m_wMWRefreshMs));
    }
    const TASK_INFO net = gApp.GetNetworkWindow(NetworkWindowSlot::InteractiveZORA);
    if (!net.hWnd)
        return {};
    // Over a credited channel the request goes only while there is send credit; none is held.
    if (auto* credited = dynamic_cast<ICreditedWindow*>(kz::FromHandle(net.hWnd));
        credited && credited->UsesTcpTransport() &&
        gApp.m_Utility.QueueOrAllowRequest(request.constData(), nullptr, i32(request.size()), 1, 0) != 1)
        return {};
    // Returns the request only when it was posted; every failed check returns an empty array.
    if (!gApp.m_Utility.PostBlockToWindow(net.hWnd, static_cast<u16>(WM_HOST_REQUEST), 0, request.constData(),
                                          static_cast<i16>(request.size())))
        return {};
    return request;
}

void CMarketWatch::OnTimer(int id)
{
    if (id == kHighlightTimer) {
        // Highlights count down inside one batched redraw. Then the first five columns of the
        // current row are highlighted again.
        m_pGrid->SetBatchRedraw(1, 200);
        m_pGrid->DecrementHighlights();
        m_pGrid->SetBatchRedraw(0, 200);
        const int row = m_pGrid->GetCurrentRow();
        if (row >= 0 && row < m_pGrid->GetRowCount())
            for (int c = 0; c < 5; ++c)
                m_pGrid->SetCellHighlight(row, c, 1);
    } else if (id == kRefreshTimer) {
        // The refresh timer acts once: it sets the pending flag and stops, and RequestSnapshot
        // starts it again with its next request.
        m_bRefreshTimerPending = 1;
        m_RefreshTimer.stop();
    }
}
