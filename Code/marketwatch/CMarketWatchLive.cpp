// CMarketWatch: live prices. Update blocks from the broadcast handler, the snapshot request and
// reply, the local snapshot from the stored market picture, and the highlight timers.
#include "marketwatch/CMarketWatch.h"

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

int FindResult(i32 token, int type, const std::vector<CMWThrdHndResult>& results)
{
    for (std::size_t i = 0; i < results.size(); ++i)
        if (results[i].token == token && results[i].marketType == type)
            return int(i);
    return -1;
}

} // namespace

LRESULT CMarketWatch::OnUpdateBlock(WPARAM, LPARAM lParam)
{
    CUtilBlocks::ConsumeDataBlock(0, lParam, [this](const unsigned char* data, std::size_t size) {
        CMwUpdateBlock::Content content;
        if (CMwUpdateBlock::Read(data, size, content))
            ApplyUpdate(content);
    });
    return 1;
}

void CMarketWatch::ApplyUpdate(const CMwUpdateBlock::Content& content)
{
    switch (content.code) {
    case TC_BCAST_ONLY_MBP:
    case TC_BCAST_ONLY_MBP_2: {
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

// --- Cells -------------------------------------------------------------------------------------

void CMarketWatch::SetCell(int row, int column, const QString& text, int index, bool blink)
{
    m_pGrid->SetCellHighlightColors(row, column, index);
    m_pGrid->SetCellText(row, column, text, blink && CMwPriceRules::IsBlinkColumn(column) ? 1 : 0);
}

bool CMarketWatch::WritePrice(int row, int column, i64 hundredths, int index, bool blink)
{
    if (CMwPriceRules::HundredthsFromText(m_pGrid->GetCellText(row, column)) == hundredths &&
        !m_pGrid->GetCellText(row, column).isEmpty())
        return false;
    SetCell(row, column, CMwPriceRules::PriceText(hundredths), index, blink);
    return true;
}

bool CMarketWatch::WriteInteger(int row, int column, i64 value, int index, bool blink)
{
    if (CMwPriceRules::IntegerFromText(m_pGrid->GetCellText(row, column)) == value &&
        !m_pGrid->GetCellText(row, column).isEmpty())
        return false;
    SetCell(row, column, QString::number(value), index, blink);
    return true;
}

void CMarketWatch::WriteIndicator(int row, QChar indicator)
{
    if (m_pGrid->GetCellText(row, col::LTPIndicator) != QString(indicator))
        m_pGrid->SetCellText(row, col::LTPIndicator, QString(indicator), 0);
}

void CMarketWatch::ClearUpdateIndicator(int row)
{
    // Column 5 also starts the row's message ("SUSPENDED"): a shown message stays.
    if (!GetRowMessage(row).isEmpty())
        return;
    if (m_pGrid->GetCellText(row, col::UpdateIndicator) != QLatin1String(" "))
        m_pGrid->SetCellText(row, col::UpdateIndicator, QStringLiteral(" "), 0);
}

// --- Broadcasts --------------------------------------------------------------------------------

std::unordered_map<u32, std::vector<int>> CMarketWatch::RowsOfTokens(const std::vector<u32>& tokens) const
{
    // One walk over the pane for a whole block instead of one for each of its records: at the
    // market's open the walks were most of a block's cost in a pane of 500 rows.
    std::unordered_map<u32, std::vector<int>> rows;
    for (const u32 token : tokens)
        rows.try_emplace(token);
    const int visited = VisitedRowCount();
    for (int p = 0; p < visited; ++p) {
        const int row = RowAtPosition(p);
        if (row < 0)
            continue;
        if (const auto it = rows.find(GetRowToken(row)); it != rows.end())
            it->second.push_back(row);
    }
    return rows;
}

void CMarketWatch::ApplyWatchUpdate(const CMwUpdateBlock::Content& content)
{
    std::vector<u32> tokens;
    for (const MWWATCHRECORD& rec : content.watch)
        tokens.push_back(u32(rec.token));
    const auto rowsOf = RowsOfTokens(tokens);
    for (const MWWATCHRECORD& rec : content.watch) {
        if (rec.token == 0)
            continue;
        for (const int row : rowsOf.at(u32(rec.token))) {
            const int type = GetRowType(row);
            const int found = FindResult(rec.token, type, content.results);
            if (found < 0 || type < 1 || type > 3)
                continue;
            const CMWThrdHndResult& result = content.results[std::size_t(found)];
            const MWQUOTE& q = rec.quote[type - 1];
            ClearRowMessage(row);
            if (IsRowUnderDescriptor(row))
                HideDescriptor();
            if (result.status != GetRowStatus(row) || result.expelled != GetRowExpelled(row)) {
                ApplyRowStatus(row, result.status, result.expelled);
                SetRowStatusBits(row, result.status, result.expelled);
            }
            const i64 oldBuy = CMwPriceRules::HundredthsFromText(m_pGrid->GetCellText(row, col::BuyPrice));
            if (oldBuy == q.buyPrice) {
                const i64 oldVol = CMwPriceRules::IntegerFromText(m_pGrid->GetCellText(row, col::BuyVol));
                if (oldVol != q.buyVolume)
                    WriteInteger(row, col::BuyVol, q.buyVolume, CMwPriceRules::RiseFallIndex(q.buyVolume, oldVol), true);
            } else {
                const int index = CMwPriceRules::RiseFallIndex(q.buyPrice, oldBuy);
                SetCell(row, col::BuyPrice, CMwPriceRules::PriceText(q.buyPrice), index, true);
                SetCell(row, col::BuyVol, QString::number(q.buyVolume), index, true);
            }
            const i64 oldSell = CMwPriceRules::HundredthsFromText(m_pGrid->GetCellText(row, col::SellPrice));
            if (oldSell == q.sellPrice) {
                const i64 oldVol = CMwPriceRules::IntegerFromText(m_pGrid->GetCellText(row, col::SellVol));
                if (oldVol != q.sellVolume)
                    WriteInteger(row, col::SellVol, q.sellVolume, CMwPriceRules::RiseFallIndex(q.sellVolume, oldVol), true);
            } else {
                const int index = CMwPriceRules::WatchSellIndex(q.sellPrice, oldSell);
                SetCell(row, col::SellPrice, CMwPriceRules::PriceText(q.sellPrice), index, true);
                SetCell(row, col::SellVol, QString::number(q.sellVolume), index, true);
            }
            const i64 oldLtp = CMwPriceRules::HundredthsFromText(m_pGrid->GetCellText(row, col::LTP));
            if (oldLtp != q.lastTradedPrice)
                SetCell(row, col::LTP, CMwPriceRules::PriceText(q.lastTradedPrice),
                        CMwPriceRules::RiseFallIndex(q.lastTradedPrice, oldLtp), true);
            WriteIndicator(row, CMwPriceRules::IndicatorChar(q.indicator));
            ClearUpdateIndicator(row);
        }
    }
}

void CMarketWatch::ApplyBestPrices(const CMwUpdateBlock::Content& content)
{
    std::vector<u32> tokens;
    for (const MWBESTPRICE& b : content.best)
        tokens.push_back(u32(b.token));
    const auto rowsOf = RowsOfTokens(tokens);
    for (const MWBESTPRICE& b : content.best) {
        const int type = CMwPriceRules::MarketTypeOfBestPriceBook(b.bookType);
        if (type <= 0)
            continue;
        const int found = FindResult(b.token, type, content.results);
        if (found < 0)
            continue;
        const CMWThrdHndResult& result = content.results[std::size_t(found)];
        const bool book2 = b.bookType == 2;
        for (const int row : rowsOf.at(u32(b.token))) {
            if (GetRowType(row) != type)
                continue;
            ClearRowMessage(row);
            if (IsRowUnderDescriptor(row))
                HideDescriptor();
            // Buy side.
            const i64 oldBuy = CMwPriceRules::HundredthsFromText(m_pGrid->GetCellText(row, col::BuyPrice));
            if (oldBuy == b.bestBuyPrice || book2) {
                const i64 oldVol = CMwPriceRules::IntegerFromText(m_pGrid->GetCellText(row, col::BuyVol));
                if (!book2 && oldVol != b.bestBuyQuantity)
                    WriteInteger(row, col::BuyVol, b.bestBuyQuantity, CMwPriceRules::RiseFallIndex(b.bestBuyQuantity, oldVol), true);
            } else {
                const int index = CMwPriceRules::RiseFallIndex(b.bestBuyPrice, oldBuy);
                SetCell(row, col::BuyPrice, CMwPriceRules::PriceText(b.bestBuyPrice), index, true);
                SetCell(row, col::BuyVol, QString::number(b.bestBuyQuantity), index, true);
            }
            // Sell side.
            const i64 oldSell = CMwPriceRules::HundredthsFromText(m_pGrid->GetCellText(row, col::SellPrice));
            if (oldSell == b.bestSellPrice || book2) {
                const i64 oldVol = CMwPriceRules::IntegerFromText(m_pGrid->GetCellText(row, col::SellVol));
                if (!book2 && oldVol != b.bestSellQuantity)
                    WriteInteger(row, col::SellVol, b.bestSellQuantity, CMwPriceRules::RiseFallIndex(b.bestSellQuantity, oldVol), true);
            } else {
                const int index = CMwPriceRules::BestSellIndex(b.bestSellPrice, oldSell);
                SetCell(row, col::SellPrice, CMwPriceRules::PriceText(b.bestSellPrice), index, true);
                SetCell(row, col::SellVol, QString::number(b.bestSellQuantity), index, true);
            }
            // Last traded price.
            const i64 oldLtp = CMwPriceRules::HundredthsFromText(m_pGrid->GetCellText(row, col::LTP));
            if (oldLtp != b.lastTradedPrice && !book2)
                SetCell(row, col::LTP, CMwPriceRules::PriceText(b.lastTradedPrice),
                        CMwPriceRules::RiseFallIndex(b.lastTradedPrice, oldLtp), true);
            WriteIndicator(row, CMwPriceRules::IndicatorChar(b.indicator));
            ClearUpdateIndicator(row);
            const i64 oldQty = CMwPriceRules::IntegerFromText(m_pGrid->GetCellText(row, col::TrdQty));
            if (oldQty != b.tradedQuantity)
                WriteInteger(row, col::TrdQty, b.tradedQuantity, CMwPriceRules::RiseFallIndex(b.tradedQuantity, oldQty), true);
            const i64 oldHigh = CMwPriceRules::HundredthsFromText(m_pGrid->GetCellText(row, col::High));
            if (oldHigh != b.highPrice)
                WritePrice(row, col::High, b.highPrice, CMwPriceRules::RiseFallIndex(b.highPrice, oldHigh), true);
            const i64 oldLow = CMwPriceRules::HundredthsFromText(m_pGrid->GetCellText(row, col::Low));
            if (oldLow != b.lowPrice)
                WritePrice(row, col::Low, b.lowPrice, CMwPriceRules::RiseFallIndex(b.lowPrice, oldLow), true);
            // Percentage change, cut (not rounded) after two decimals.
            const QString percent = CMwPriceRules::TruncatedPercentText(result.percentChange);
            const QString oldPercentText = m_pGrid->GetCellText(row, col::PercentChange);
            if (percent != oldPercentText && b.lastTradedPrice != 0 && b.closePrice != 0) {
                const i64 np = CMwPriceRules::HundredthsFromText(percent);
                const i64 op = CMwPriceRules::HundredthsFromText(oldPercentText);
                SetCell(row, col::PercentChange, percent, CMwPriceRules::RiseFallIndex(np, op), true);
            }
            const i64 change = i64(b.lastTradedPrice) - i64(b.closePrice);
            const i64 oldChange = CMwPriceRules::HundredthsFromText(m_pGrid->GetCellText(row, col::PriceChange));
            if (oldChange != change)
                WritePrice(row, col::PriceChange, change, CMwPriceRules::RiseFallIndex(change, oldChange), true);
        }
    }
}

// --- Snapshots ---------------------------------------------------------------------------------

void CMarketWatch::ApplySnapshot(const MWSNAPSHOT& s, int local)
{
    const int count = m_pGrid->GetRowCount();
    for (int p = 0; p < count; ++p) {
        const int row = RowAtPosition(p);
        if (row < 0 || GetRowToken(row) != u32(s.token) || GetRowType(row) != s.marketType)
            continue;
        if (s.error != 0)
            return; // the host has no valid data: no row changes
        ClearRowMessage(row);
        if (IsRowUnderDescriptor(row))
            HideDescriptor();
        WriteQuoteCells(row, s.buyVolume, s.sellVolume, s.buyPrice, s.sellPrice, s.lastTradedPrice);
        CGridCtrl& g = *m_pGrid;
        g.SetCellText(row, col::LTPIndicator, QString(CMwPriceRules::IndicatorChar(s.indicator)), 0);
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
                const i64 percent = std::llround(double(change) / double(info.prev_close) * 10000.0);
                g.SetCellText(row, col::PercentChange, CMwPriceRules::PriceText(percent), 0);
                g.SetCellText(row, col::PriceChange, CMwPriceRules::PriceText(i64(s.lastTradedPrice) - info.prev_close), 0);
            }
        } else {
            g.SetCellText(row, col::PercentChange, QStringLiteral("0.00"), 0);
        }
        // The row is stored at once with the values it now shows.
        SaveRows(p, p, m_nPane, 0, 0, 1, 0, gApp.m_nCurrentMarket);
    }
}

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
    if (token == 0 || token > 0x7FFFFFFFu || keep)
        return 0;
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
        s.buyVolume = info.levels[0].quantity;
        s.buyPrice = info.levels[0].price;
        s.sellVolume = info.levels[5].quantity;
        s.sellPrice = info.levels[5].price;
        s.lastTradedPrice = info.last_traded_price;
        s.indicator = info.net_change_ind == '-' ? 0x40 : (info.net_change_ind == '+' ? 0x80 : 0);
    } else {
        ldb_security_info sec{};
        s.status = db && type >= 1 && type <= 4 && db->GetSecurityInfo(i32(token), &sec) == 0 ? sec.market[type - 1].status : 0;
        result = 0;
        if (flagA == 1 && !m_bRefreshTimerPending && gApp.m_MarketSession[1].m_bLoggedOn)
            return 0;
    }
    ApplySnapshot(s, 1);
    return result;
}

QByteArray CMarketWatch::BuildSnapshotRequest(u32 token, int marketType)
{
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
    if (!gApp.m_Utility.PostBlockToWindow(net.hWnd, static_cast<u16>(WM_HOST_REQUEST), 0, request.constData(),
                                          static_cast<i16>(request.size())))
        return {};
    return request;
}

void CMarketWatch::OnTimer(int id)
{
    if (id == kHighlightTimer) {
        m_pGrid->SetBatchRedraw(1, 200);
        m_pGrid->DecrementHighlights();
        m_pGrid->SetBatchRedraw(0, 200);
        const int row = m_pGrid->GetCurrentRow();
        if (row >= 0 && row < m_pGrid->GetRowCount())
            for (int c = 0; c < 5; ++c)
                m_pGrid->SetCellHighlight(row, c, 1);
    } else if (id == kRefreshTimer) {
        m_bRefreshTimerPending = 1;
        m_RefreshTimer.stop();
    }
}
