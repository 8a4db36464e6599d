// The market-by-price window's cells: texts, rise and fall highlighting, carrying cost and the
// movement of the selection between the two sides of the book.
#include "depth/CMBP.h"

#include "controls/CGridCtrl.h"
#include "core/UtilText.h"
#include "core/UtilTime.h"
#include "core/UtilVocab.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/ldb_records.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

QString Latin(const char* text, std::size_t size) { return QString::fromLatin1(text, qsizetype(strnlen(text, size))); }

// A cell's text read back as the number it shows: atof's reading, so a text that starts with a
// marker, "ATO" or "***" reads as 0.
double ReadNumber(const QString& text) { return std::atof(text.toLatin1().constData()); }
// Prices and percentages in hundredths (rounded: 0.29 is 29, not 28.999...).
double ReadHundredths(const QString& text) { return std::round(ReadNumber(text) * 100.0); }
double ReadInteger(const QString& text) { return double(std::atoll(text.toLatin1().constData())); }

QString Blanked(const char* text, std::size_t size)
{
    const QString t = Latin(text, size);
    return t == QLatin1String("XX") ? QStringLiteral("  ") : t;
}

QString BookName(int bookType)
{
    switch (bookType) {
    case 1: return QStringLiteral("RL");
    case 2: return QStringLiteral("ST");
    case 5: return QStringLiteral("OL");
    case 6: return QStringLiteral("RD");
    case 7: return QStringLiteral("AU");
    default: return QString();
    }
}

QString Amount(int32_t hundredths, int market)
{
    char text[32] = {};
    UtilText::FormatAmountInt(hundredths, text, int16_t(market));
    return QString::fromLatin1(text);
}

QString Hundredths(int32_t value) { return QString::asprintf("%.2f", value / 100.0); }

} // namespace

void CMBP::Mark(CGridCtrl* grid, int row, int col, double oldValue, double newValue, bool reversed)
{
    int index = 0;
    if (oldValue != 0 && newValue > oldValue)
        index = reversed ? 1 : 2;
    else if (oldValue != 0 && newValue < oldValue)
        index = reversed ? 2 : 1;
    grid->SetCellHighlightBk(row, col, index);
    grid->SetCellHighlightText(row, col, index);
}

void CMBP::WriteCompared(CGridCtrl* grid, int row, int col, double newValue, const QString& text, bool reversed)
{
    Mark(grid, row, col, ReadHundredths(grid->GetCellText(row, col)), newValue, reversed);
    grid->SetCellText(row, col, text, 1);
}

void CMBP::ShowSecurityHeader(int market)
{
    const MBP_SECURITY_INFO& s = m_Security;
    char now[16] = {};
    UtilTime::FormatHostTime(0, now);
    m_pTitleGrid->SetCellText(0, 0, QStringLiteral("MBP as of  ") + QString::fromLatin1(now), 1);
    m_pTitleGrid->SetCellText(0, 1, QString(QLatin1Char(m_InquiryRow.marketType[0] ? m_InquiryRow.marketType[0] : ' ')).trimmed(), 1);
    m_pTitleGrid->SetCellText(0, 2, Latin(s.szInstrument, sizeof s.szInstrument), 1);
    m_pTitleGrid->SetCellText(0, 3, Latin(s.szSymbol, sizeof s.szSymbol), 1);
    m_pTitleGrid->SetCellText(0, 4, Blanked(s.szSeries, 2), 1);

    char date[16] = {};
    m_pContractGrid->SetCellText(0, 1,
                                 s.lExpiryDate != -1 && UtilTime::FormatHostDate(uint32_t(s.lExpiryDate), date)
                                     ? QString::fromLatin1(date)
                                     : QStringLiteral("    "),
                                 1);
    m_pContractGrid->SetCellText(0, 2, market == 0 && s.lStrikePrice > 0 ? Amount(s.lStrikePrice, market) : QStringLiteral("    "), 1);
    m_pContractGrid->SetCellText(0, 3, Blanked(s.szOptionType, 2), 1);
    m_pContractGrid->SetCellText(0, 4, BookName(s.nBookType), 1);

    const QString status = QString(QLatin1Char(m_cTradingStatus));
    if (m_pPriceGrid->GetCellText(0, 0) != status)
        m_pPriceGrid->SetCellText(0, 0, status, 1);
    WriteCompared(m_pPriceGrid, 0, 1, s.lHighPrice, Hundredths(s.lHighPrice));
    WriteCompared(m_pPriceGrid, 0, 2, s.lLowPrice, Hundredths(s.lLowPrice));
    WriteCompared(m_pPriceGrid, 0, 3, s.lLastTradePrice, Hundredths(s.lLastTradePrice));
    m_pPriceGrid->SetCellText(0, 4, QStringLiteral("0.00"), 1);

    m_pChangeGrid->SetCellText(0, 0, QString(QLatin1Char(s.cNetChangeIndicator ? s.cNetChangeIndicator : ' ')), 1);
    WriteCompared(m_pChangeGrid, 0, 1, s.lPercentChange, Hundredths(s.lPercentChange));
    WriteCompared(m_pChangeGrid, 0, 2, s.lAvgTradePrice, Hundredths(s.lAvgTradePrice));
    const QString traded = market == 0 ? QString::number(qlonglong(s.llTotalTradedQty))
                                       : QString::number(int32_t(uint32_t(uint64_t(s.llTotalTradedQty))));
    const double oldTraded = ReadInteger(m_pChangeGrid->GetCellText(0, 3));
    Mark(m_pChangeGrid, 0, 3, oldTraded, market == 0 ? double(s.llTotalTradedQty) : double(int32_t(s.llTotalTradedQty)));
    m_pChangeGrid->SetCellText(0, 3, traded, 1);
    const QString value = QString::asprintf("%.2f", double(s.llTotalTradedQty) * (s.lAvgTradePrice / 100.0) / 100000.0);
    Mark(m_pChangeGrid, 0, 4, ReadNumber(m_pChangeGrid->GetCellText(0, 4)), ReadNumber(value));
    m_pChangeGrid->SetCellText(0, 4, value, 1);
}

void CMBP::ShowBookLevel(int market, int index)
{
    if (index < 0 || index >= 10)
        return;
    const int row = index / 2;
    const bool sell = index % 2 == 0;
    const MBP_LEVEL& level = sell ? m_DisplayRows[row].sell : m_DisplayRows[row].buy;
    CGridCtrl* grid = sell ? m_pSellGrid : m_pBuyGrid;
    const int priceCol = sell ? 0 : 2, ordersCol = sell ? 2 : 0;
    if (level.nSide == 0)
        return;
    if (level.nOrders == 0) {
        grid->SetCellHighlightBk(row, priceCol, 0);
        grid->SetCellHighlightText(row, priceCol, 0);
        return;
    }
    if (level.lPrice == -1) {
        grid->SetCellText(row, priceCol, QStringLiteral("ATO"), 1);
        grid->SetCellHighlightBk(row, priceCol, 3);
        if (!sell)
            grid->SetCellHighlightText(row, priceCol, 3);
    } else {
        // On the sell side a lower price is the better one: it shows as the rise.
        WriteCompared(grid, row, priceCol, level.lPrice, Amount(level.lPrice, market), sell);
    }
    char quantity[32] = {};
    if (market == 0)
        UtilText::FormatQuantityFromPair(uint32_t(uint64_t(level.llQuantity)), uint32_t(uint64_t(level.llQuantity) >> 32), quantity);
    else
        UtilText::FormatQuantityInt(int32_t(level.llQuantity), quantity);
    grid->SetCellText(row, 1, QString::fromLatin1(quantity), 1);
    QString orders;
    if (level.nMarker == 1)
        orders = sell ? QStringLiteral("%1       *").arg(level.nOrders) : QStringLiteral("*       %1").arg(level.nOrders);
    else
        orders = QString::number(level.nOrders);
    grid->SetCellText(row, ordersCol, orders, 1);
}

void CMBP::ShowTotals(int market)
{
    CKovaPlusDB* db = GetKovaPlusDB();
    ldb_instrument_info info{};
    char instrument[8] = {};
    std::memcpy(instrument, m_Security.szInstrument, sizeof m_Security.szInstrument);
    if (db && db->ValidateInstrument(instrument, &info) == 0 && info.instrument_id >= 51) {
        struct Side {
            CGridCtrl* grid;
            int col;
            int32_t best;
            const char* undefined;
            bool reversed;
        } sides[2] = {{m_pBuyTotalGrid, 0, m_DisplayRows[0].buy.lPrice, "    ***", false},
                      {m_pSellTotalGrid, 1, m_DisplayRows[0].sell.lPrice, "  ***", true}};
        for (const Side& side : sides) {
            int16_t defined = 0;
            const double cost = ComputeCarryingCost(m_ShownRow, side.best, &defined);
            QString text = QString::fromLatin1(side.undefined);
            if (defined) {
                char amount[32] = {};
                UtilText::FormatAmount(cost, amount, int16_t(market));
                text = QString::fromLatin1(amount);
            }
            Mark(side.grid, 0, side.col, ReadNumber(side.grid->GetCellText(0, side.col)), ReadNumber(text), side.reversed);
            side.grid->SetCellText(0, side.col, text, 1);
        }
    }
    Mark(m_pBuyTotalGrid, 0, 1, ReadNumber(m_pBuyTotalGrid->GetCellText(0, 1)), double(m_Security.llTotalBuyQty));
    if (m_Security.nTotalBuyFlag == 1) {
        m_pBuyTotalGrid->SetCellText(0, 1, QString::asprintf("*       %12lld", static_cast<long long>(m_Security.llTotalBuyQty)), 1);
    } else {
        if (m_Security.llTotalBuyQty >= 1000000000000LL)
            m_Security.llTotalBuyQty = 0;
        m_pBuyTotalGrid->SetCellText(0, 1, QString::asprintf("%12lld", static_cast<long long>(m_Security.llTotalBuyQty)), 1);
    }
    Mark(m_pSellTotalGrid, 0, 0, ReadNumber(m_pSellTotalGrid->GetCellText(0, 0)), double(m_Security.llTotalSellQty));
    m_pSellTotalGrid->SetCellText(0, 0,
                                  m_Security.nTotalSellFlag == 1
                                      ? QString::asprintf("*       %12lld", static_cast<long long>(m_Security.llTotalSellQty))
                                      : QString::asprintf("%12lld", static_cast<long long>(m_Security.llTotalSellQty)),
                                  1);
}

double CMBP::ComputeCarryingCost(INQUIRY_ROW row, int32_t bestPrice, int16_t* defined) const
{
    if (defined)
        *defined = 0;
    CKovaPlusDB* db = GetKovaPlusDB();
    if (!db)
        return 0.0;
    ldb_security_key key{};
    std::memcpy(key.instrument_name, row.instrument, sizeof key.instrument_name - 1);
    std::memcpy(key.symbol, row.symbol, sizeof key.symbol - 1);
    std::memcpy(key.series, "XX", 3);
    std::memcpy(key.option_type, "XX", 3);
    key.strike_price = -1;
    char date[sizeof row.settlementDate + 1] = {};
    std::memcpy(date, row.settlementDate, sizeof row.settlementDate);
    uint16_t d[3] = {}, t[3] = {};
    key.expiry_date = int32_t(UtilTime::ParseHostDateTime(d, date, t, nullptr));
    if (InstrumentCode(row.instrument) >= 51) {
        std::memset(key.series, 0, sizeof key.series);
        std::memcpy(key.series, row.series, sizeof key.series - 1);
    }
    int32_t token = 0, maturity = 0;
    if (db->GetSecurityToken(key, &token) != 0 || db->GetSecurityMaturityDate(key, &maturity) != 0)
        return 0.0;
    char maturityText[16] = {};
    UtilTime::FormatHostDate(uint32_t(maturity), maturityText);
    const double years = UtilTime::GetYearsUntil(maturityText);
    if (!UtilVocab::IsUpperRangeToken(token))
        return 0.0;
    if (m_lCarryRefPrice == 0 || years == 0.0)
        return 0.0;
    if (defined)
        *defined = 1;
    if (bestPrice > 0 && m_lCarryRefPrice > 0)
        return std::log(double(bestPrice) / double(m_lCarryRefPrice)) / years * 10000.0;
    return 0.0;
}

int CMBP::MoveBookSelection(int gridId, int key)
{
    auto lastFilled = [](CGridCtrl* g) {
        int last = -1;
        for (int r = 0; r < g->GetRowCount(); ++r) {
            std::int32_t v = 0;
            if (!g->GetCellInt(r, 0, &v) || v == 0)
                break;
            last = r;
        }
        return last;
    };
    const int buyLast = lastFilled(m_pBuyGrid), sellLast = lastFilled(m_pSellGrid);
    auto moveTo = [](CGridCtrl* to, CGridCtrl* from) {
        to->SetCurrentRow(0, 1);
        from->SetCurrentRow(-1, 0);
        to->setFocus(Qt::OtherFocusReason);
    };
    if (key == 37) {
        if (gridId == SellGrid && buyLast >= 0)
            moveTo(m_pBuyGrid, m_pSellGrid);
        return 0;
    }
    if (key == 39) {
        if (gridId == BuyGrid && sellLast >= 0)
            moveTo(m_pSellGrid, m_pBuyGrid);
        return 0;
    }
    if (key != 38 && key != 40)
        return 0;
    CGridCtrl* grid = m_pBuyGrid;
    int row = m_pBuyGrid->GetCurrentRow();
    if (row < 0) {
        grid = m_pSellGrid;
        row = m_pSellGrid->GetCurrentRow();
    }
    CGridCtrl* target = nullptr;
    int targetRow = -1;
    bool between = false;
    if (row < 0) {
        m_pBuyGrid->SetCurrentRow(0, 1);
        target = m_pBuyGrid;
        targetRow = 0;
    } else if (grid == m_pSellGrid && row == 0 && key == 38) {
        if (buyLast < 0)
            return 0;
        m_pSellGrid->SetCurrentRow(-1, 0);
        target = m_pBuyGrid;
        targetRow = buyLast;
        between = true;
    } else if (grid == m_pBuyGrid && ((row == buyLast && key == 40) || (row == 0 && key == 38))) {
        if (sellLast < 0)
            return 0;
        m_pBuyGrid->SetCurrentRow(-1, 0);
        target = m_pSellGrid;
        targetRow = 0;
        between = true;
    } else if (grid == m_pSellGrid && row == sellLast && key == 40) {
        if (buyLast < 0)
            return 0;
        m_pSellGrid->SetCurrentRow(-1, 0);
        target = m_pBuyGrid;
        targetRow = 0;
        between = true;
    } else {
        target = grid;
        targetRow = key == 40 ? (row < grid->GetRowCount() - 1 ? row + 1 : row) : (row > 0 ? row - 1 : row);
    }
    std::int32_t v = 0;
    if (!target->GetCellInt(targetRow, 0, &v) || v == 0)
        return 0;
    target->SetCurrentRow(targetRow, 1);
    if (between)
        (target == m_pBuyGrid ? m_pSellGrid : m_pBuyGrid)->SetCurrentRow(-1, 0);
    target->setFocus(Qt::OtherFocusReason);
    return 0;
}
