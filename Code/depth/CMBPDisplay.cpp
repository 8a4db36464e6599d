// The market-by-price window's cells: texts, rise and fall highlighting, carrying cost and the
// movement of the selection between the two sides of the book.
#include "depth/CMBP.h"

#include "controls/CGridCtrl.h"
#include "core/UtilText.h"
#include "core/UtilTime.h"
#include "localdb/UtilVocab.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/ldb_records.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Reads at most size bytes, stopping at the first NUL, as Latin-1.
QString Latin(const char* text, std::size_t size) { return QString::fromLatin1(text, qsizetype(strnlen(text, size))); }

// A cell's text read back as the number it shows: atof's reading, so a text that starts with a
// marker, "ATO" or "***" reads as 0.
double ReadNumber(const QString& text) { return std::atof(text.toLatin1().constData()); }
// Prices and percentages in hundredths (rounded: 0.29 is 29, not 28.999...).
double ReadHundredths(const QString& text) { return std::round(ReadNumber(text) * 100.0); }
// Integers are read with atoll, so "1234.9" reads as 1234.
double ReadInteger(const QString& text) { return double(std::atoll(text.toLatin1().constData())); }

QString Blanked(const char* text, std::size_t size)
{
    const QString t = Latin(text, size);
    // A field that holds "XX" shows as two spaces.
    return t == QLatin1String("XX") ? QStringLiteral("  ") : t;
}

QString BookName(int bookType)
{
    // Book types 3 and 4, and any type not listed, show as an empty text.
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

// Example: 12345 gives "123.45".
QString Hundredths(int32_t value) { return QString::asprintf("%.2f", value / 100.0); }

// Up to 8 bytes of a short text field from `from` on, as a number: the key of a cell made of it.
int64_t Packed(const char* field, std::size_t size, std::size_t from = 0)
{
    // A start past the field gives 0. Bytes beyond the field are left zero, so a 3-byte field
    // fills only the low three bytes of the key.
    int64_t v = 0;
    if (from < size)
        std::memcpy(&v, field + from, std::min<std::size_t>(8, size - from));
    return v;
}

} // namespace

// Highlight index 0 is none, 1 is a fall and 2 is a rise; reversed swaps rise and fall. An old
// value of 0 never highlights. Example: old 10150, new 10200, not reversed, gives 2. The same
// values with reversed give 1.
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

CMBP::ShownCell& CMBP::Shown(const CellKey& k)
{
    // The table is 9 by 5 by 5. Out-of-range ids, rows or columns are clamped onto the edge slot,
    // so such cells share that slot's cache.
    return m_Shown[std::clamp(k.gridId, 0, 8)][std::clamp(k.row, 0, 4)][std::clamp(k.col, 0, 4)];
}

template <class MakeText>
void CMBP::WriteFigure(const CellKey& k, int market, MakeText makeText, double (*read)(const QString&),
                       const double* compared, bool reversed)
{
    // The cache is used only when the key and market match and the cell still holds the cached
    // text. If something else rewrote the cell, such as ShowAll blanking a row, the text is
    // rebuilt. Otherwise the old value is read from the cell and the new one comes from compared,
    // or from the new text. Example: the cell shows "101.50" and the price is 10200, so 10150
    // against 10200 marks a rise.
    CGridCtrl* grid = Grid(k.gridId);
    ShownCell& shown = Shown(k);
    if (shown.valid && shown.key[0] == k.a && shown.key[1] == k.b && shown.market == market &&
        grid->GetCellText(k.row, k.col) == shown.text) {
        // The same figures make the same text: it reads as it did, and the old value is the new.
        Mark(grid, k.row, k.col, shown.read, compared ? *compared : shown.read, reversed);
        grid->SetCellText(k.row, k.col, shown.text, 1);
        return;
    }
    const double old = read(grid->GetCellText(k.row, k.col));
    const QString text = makeText();
    const double now = read(text);
    Mark(grid, k.row, k.col, old, compared ? *compared : now, reversed);
    grid->SetCellText(k.row, k.col, text, 1);
    shown = ShownCell{true, {k.a, k.b}, market, text, now};
}

template <class MakeText>
void CMBP::WriteText(const CellKey& k, int market, MakeText makeText)
{
    CGridCtrl* grid = Grid(k.gridId);
    ShownCell& shown = Shown(k);
    if (!(shown.valid && shown.key[0] == k.a && shown.key[1] == k.b && shown.market == market &&
          grid->GetCellText(k.row, k.col) == shown.text))
        shown = ShownCell{true, {k.a, k.b}, market, makeText(), 0};
    grid->SetCellText(k.row, k.col, shown.text, 1);
}

void CMBP::ShowSecurityHeader(int market)
{
    const MBP_SECURITY_INFO& s = m_Security;
    char now[16] = {};
    UtilTime::FormatHostTime(0, now);
    m_pTitleGrid->SetCellText(0, 0, QStringLiteral("MBP as of  ") + QString::fromLatin1(now), 1);
    // A zero market type becomes a space, which trimming turns into an empty cell.
    const char marketType = m_InquiryRow.marketType[0];
    WriteText({TitleGrid, 0, 1, marketType, 0}, market,
              [&] { return QString(QLatin1Char(marketType ? marketType : ' ')).trimmed(); });
    WriteText({TitleGrid, 0, 2, Packed(s.szInstrument, sizeof s.szInstrument), 0}, market,
              [&] { return Latin(s.szInstrument, sizeof s.szInstrument); });
    // The symbol's key is built from its first and second 8 bytes, so symbols that differ only
    // after byte 8 still get different keys.
    WriteText({TitleGrid, 0, 3, Packed(s.szSymbol, sizeof s.szSymbol), Packed(s.szSymbol, sizeof s.szSymbol, 8)},
              market, [&] { return Latin(s.szSymbol, sizeof s.szSymbol); });
    WriteText({TitleGrid, 0, 4, Packed(s.szSeries, sizeof s.szSeries), 0}, market,
              [&] { return Blanked(s.szSeries, 2); });
    WriteText({ContractGrid, 0, 1, s.lExpiryDate, 0}, market, [&] {
        char date[16] = {};
        if (s.lExpiryDate != -1 && UtilTime::FormatHostDate(uint32_t(s.lExpiryDate), date))
            return QString::fromLatin1(date);
        return QStringLiteral("    ");
    });
    WriteText({ContractGrid, 0, 2, s.lStrikePrice, 0}, market, [&] {
        // The strike is shown only for market 0 and only when it is positive.
        return market == 0 && s.lStrikePrice > 0 ? Amount(s.lStrikePrice, market) : QStringLiteral("    ");
    });
    WriteText({ContractGrid, 0, 3, Packed(s.szOptionType, sizeof s.szOptionType), 0}, market,
              [&] { return Blanked(s.szOptionType, 2); });
    WriteText({ContractGrid, 0, 4, s.nBookType, 0}, market, [&] { return BookName(s.nBookType); });

    const QString status = QString(QLatin1Char(m_cTradingStatus));
    // The status cell is compared directly, without the cache.
    if (m_pPriceGrid->GetCellText(0, 0) != status)
        m_pPriceGrid->SetCellText(0, 0, status, 1);
    ShowDayFigures(market);
}

void CMBP::ShowDayFigures(int market)
{
    const MBP_SECURITY_INFO& s = m_Security;
    // Prices and percentages, compared in hundredths with the figure itself.
    const std::pair<CellKey, int32_t> hundredths[] = {
        {{PriceGrid, 0, 1, s.lHighPrice, 0}, s.lHighPrice},
        {{PriceGrid, 0, 2, s.lLowPrice, 0}, s.lLowPrice},
        {{PriceGrid, 0, 3, s.lLastTradePrice, 0}, s.lLastTradePrice},
        {{ChangeGrid, 0, 1, s.lPercentChange, 0}, s.lPercentChange},
        {{ChangeGrid, 0, 2, s.lAvgTradePrice, 0}, s.lAvgTradePrice}};
    for (const auto& [key, value] : hundredths) {
        // Each figure is compared in hundredths with the value read back from its text. Example:
        // 10150 shows as "101.50", which reads back as 10150, so an unchanged price marks nothing.
        const double compared = value;
        WriteFigure(key, market, [v = value] { return Hundredths(v); }, ReadHundredths, &compared);
    }
    // Column 4 of the price grid is always written as "0.00".
    m_pPriceGrid->SetCellText(0, 4, QStringLiteral("0.00"), 1);
    m_pChangeGrid->SetCellText(0, 0, QString(QLatin1Char(s.cNetChangeIndicator ? s.cNetChangeIndicator : ' ')), 1);
    // For market 1, both the comparison and the text use only the low 32 bits of the traded
    // quantity.
    const double traded = market == 0 ? double(s.llTotalTradedQty) : double(int32_t(s.llTotalTradedQty));
    WriteFigure({ChangeGrid, 0, 3, s.llTotalTradedQty, 0}, market,
                [&] {
                    return market == 0 ? QString::number(qlonglong(s.llTotalTradedQty))
                                       : QString::number(int32_t(uint32_t(uint64_t(s.llTotalTradedQty))));
                },
                ReadInteger, &traded);
    // Turnover is quantity × (average price / 100) / 100000. Example: 200000 traded at 10150 gives
    // 200000 × 101.5 / 100000 = 203.00. There is no compared value, so the old and new texts are
    // read with atof.
    WriteFigure({ChangeGrid, 0, 4, s.llTotalTradedQty, s.lAvgTradePrice}, market,
                [&] {
                    const double value = double(s.llTotalTradedQty) * (s.lAvgTradePrice / 100.0) / 100000.0;
                    return QString::asprintf("%.2f", value);
                },
                ReadNumber, nullptr);
}

void CMBP::ShowBookLevel(int market, int index)
{
    if (index < 0 || index >= 10)
        return;
    // Even indices are the sell side and odd ones the buy side, with row = index / 2. Example:
    // index 7 is buy row 3. The sides mirror each other's columns: sell has price in column 0 and
    // orders in column 2, and buy has them the other way round.
    const int row = index / 2;
    const bool sell = index % 2 == 0;
    const MBP_LEVEL& level = sell ? m_DisplayRows[row].sell : m_DisplayRows[row].buy;
    CGridCtrl* grid = sell ? m_pSellGrid : m_pBuyGrid;
    const int gridId = sell ? SellGrid : BuyGrid;
    const int priceCol = sell ? 0 : 2, ordersCol = sell ? 2 : 0;
    // A level left empty by a reset (side 0) writes nothing. A level with no orders only clears
    // its price highlight; its stale texts are blanked by ShowAll.
    if (level.nSide == 0)
        return;
    if (level.nOrders == 0) {
        grid->SetCellHighlightBk(row, priceCol, 0);
        grid->SetCellHighlightText(row, priceCol, 0);
        return;
    }
    // A price of -1 shows as "ATO" with highlight 3. The text highlight is set only on the buy
    // side.
    if (level.lPrice == -1) {
        grid->SetCellText(row, priceCol, QStringLiteral("ATO"), 1);
        grid->SetCellHighlightBk(row, priceCol, 3);
        if (!sell)
            grid->SetCellHighlightText(row, priceCol, 3);
    } else {
        // On the sell side a lower price is the better one: it shows as the rise.
        const double price = level.lPrice;
        WriteFigure({gridId, row, priceCol, level.lPrice, 0}, market, [&] { return Amount(level.lPrice, market); },
                    ReadHundredths, &price, sell);
    }
    WriteText({gridId, row, 1, level.llQuantity, 0}, market, [&] {
        char quantity[32] = {};
        // For market 0, the quantity is passed as its low and high 32-bit halves. For market 1, it
        // is cut to 32 bits.
        if (market == 0)
            UtilText::FormatQuantityFromPair(uint32_t(uint64_t(level.llQuantity)), uint32_t(uint64_t(level.llQuantity) >> 32), quantity);
        else
            UtilText::FormatQuantityInt(int32_t(level.llQuantity), quantity);
        return QString::fromLatin1(quantity);
    });
    // The marker is part of the key, so a change in the marker alone rewrites the cell. With
    // marker 1, the star sits at the outer edge of each side.
    WriteText({gridId, row, ordersCol, level.nOrders, level.nMarker}, market, [&] {
        if (level.nMarker == 1)
            return sell ? QStringLiteral("%1       *").arg(level.nOrders) : QStringLiteral("*       %1").arg(level.nOrders);
        return QString::number(level.nOrders);
    });
}

int CMBP::SecurityInstrumentId()
{
    // A negative id means not yet read. A missing database or a failed validation gives 0. The id
    // is kept only while the master record is valid.
    if (m_Master.instrumentId < 0) {
        CKovaPlusDB* db = GetKovaPlusDB();
        ldb_instrument_info info{};
        char instrument[8] = {};
        std::memcpy(instrument, m_Security.szInstrument, sizeof m_Security.szInstrument);
        const int id = db && db->ValidateInstrument(instrument, &info) == 0 ? info.instrument_id : 0;
        if (!m_Master.valid)
            return id; // nothing to keep it with
        m_Master.instrumentId = id;
    }
    return m_Master.instrumentId;
}

void CMBP::ShowTotals(int market)
{
    // The carrying cost is shown only for instrument ids of 51 and above. The buy side uses the
    // best buy price in column 0. The sell side uses the best sell price in column 1 and is
    // reversed.
    if (SecurityInstrumentId() >= 51) {
        struct Side {
            int gridId;
            int col;
            int32_t best;
            const char* undefined;
            bool reversed;
        } sides[2] = {{BuyTotalGrid, 0, m_DisplayRows[0].buy.lPrice, "    ***", false},
                      {SellTotalGrid, 1, m_DisplayRows[0].sell.lPrice, "  ***", true}};
        for (const Side& side : sides) {
            int16_t defined = 0;
            const double cost = ComputeCarryingCost(m_ShownRow, side.best, &defined);
            // The cost's bits and its defined flag make up the cell's key. The "***" text reads as
            // 0, so a change between defined and undefined never highlights.
            int64_t bits = 0;
            std::memcpy(&bits, &cost, sizeof bits);
            WriteFigure({side.gridId, 0, side.col, bits, defined}, market,
                        [&] {
                            if (!defined)
                                return QString::fromLatin1(side.undefined);
                            char amount[32] = {};
                            UtilText::FormatAmount(cost, amount, int16_t(market));
                            return QString::fromLatin1(amount);
                        },
                        ReadNumber, nullptr, side.reversed);
        }
    }
    // The comparison value is taken before the cap below. A buy total of 1e12 or more without flag
    // 1 shows as 0 but is still compared with the value that arrived. The sell total has no cap.
    const double buyQty = double(m_Security.llTotalBuyQty);
    if (m_Security.nTotalBuyFlag != 1 && m_Security.llTotalBuyQty >= 1000000000000LL)
        m_Security.llTotalBuyQty = 0;
    const auto quantityText = [](int16_t flag, int64_t qty) {
        // With flag 1 the text starts with a star, so ReadNumber reads it as 0.
        return flag == 1 ? QString::asprintf("*       %12lld", static_cast<long long>(qty))
                         : QString::asprintf("%12lld", static_cast<long long>(qty));
    };
    WriteFigure({BuyTotalGrid, 0, 1, m_Security.llTotalBuyQty, m_Security.nTotalBuyFlag}, market,
                [&] { return quantityText(m_Security.nTotalBuyFlag, m_Security.llTotalBuyQty); }, ReadNumber, &buyQty);
    const double sellQty = double(m_Security.llTotalSellQty);
    WriteFigure({SellTotalGrid, 0, 0, m_Security.llTotalSellQty, m_Security.nTotalSellFlag}, market,
                [&] { return quantityText(m_Security.nTotalSellFlag, m_Security.llTotalSellQty); }, ReadNumber,
                &sellQty);
}

double CMBP::ComputeCarryingCost(INQUIRY_ROW row, int32_t bestPrice, int16_t* defined) const
{
    // defined is cleared first, so every early return leaves the cost undefined.
    if (defined)
        *defined = 0;
    CKovaPlusDB* db = GetKovaPlusDB();
    if (!db)
        return 0.0;
    // The contract of the row, asked for once while the security stays the same.
    char contract[sizeof m_Master.contractKey] = {};
    static_assert(sizeof row.instrument + sizeof row.symbol + sizeof row.series + sizeof row.settlementDate <=
                  sizeof contract);
    const std::pair<const char*, std::size_t> fields[] = {{row.instrument, sizeof row.instrument},
                                                           {row.symbol, sizeof row.symbol},
                                                           {row.series, sizeof row.series},
                                                           {row.settlementDate, sizeof row.settlementDate}};
    // The key is the row's instrument, symbol, series and settlement date laid end to end. The
    // static_assert above keeps it inside contractKey.
    char* at = contract;
    for (const auto& [field, size] : fields) {
        std::memcpy(at, field, size);
        at += size;
    }
    // The database is queried only when the key changes, or when nothing is cached yet for this
    // security. ForgetMaster clears contractRead, so a new security asks again.
    const bool known = m_Master.valid && m_Master.contractRead &&
                       std::memcmp(contract, m_Master.contractKey, sizeof contract) == 0;
    if (!known) {
        int32_t token = 0, maturity = 0;
        const bool found = FindContract(db, row, &token, &maturity);
        if (!m_Master.valid) // nothing to keep it with
            return CarryingCost(found, token, maturity, bestPrice, defined);
        std::memcpy(m_Master.contractKey, contract, sizeof contract);
        m_Master.contractRead = true;
        m_Master.contractFound = found;
        m_Master.contractToken = token;
        m_Master.contractMaturity = maturity;
    }
    return CarryingCost(m_Master.contractFound, m_Master.contractToken, m_Master.contractMaturity, bestPrice, defined);
}

bool CMBP::FindContract(CKovaPlusDB* db, const INQUIRY_ROW& row, int32_t* token, int32_t* maturity) const
{
    ldb_security_key key{};
    // One byte short of each key field is copied, so the zeroed key keeps a terminating byte.
    std::memcpy(key.instrument_name, row.instrument, sizeof key.instrument_name - 1);
    std::memcpy(key.symbol, row.symbol, sizeof key.symbol - 1);
    std::memcpy(key.series, "XX", 3);
    std::memcpy(key.option_type, "XX", 3);
    key.strike_price = -1;
    char date[sizeof row.settlementDate + 1] = {};
    std::memcpy(date, row.settlementDate, sizeof row.settlementDate);
    uint16_t d[3] = {}, t[3] = {};
    key.expiry_date = int32_t(UtilTime::ParseHostDateTime(d, date, t, nullptr));
    // For instrument codes of 51 and above, the row's own series replaces "XX".
    if (InstrumentCode(row.instrument) >= 51) {
        std::memset(key.series, 0, sizeof key.series);
        std::memcpy(key.series, row.series, sizeof key.series - 1);
    }
    // Both the token and the maturity date must be found.
    return db->GetSecurityToken(key, token) == 0 && db->GetSecurityMaturityDate(key, maturity) == 0;
}

double CMBP::CarryingCost(bool found, int32_t token, int32_t maturity, int32_t bestPrice, int16_t* defined) const
{
    // Each early 0.0 leaves defined at 0: contract not found, token outside the upper range,
    // reference price 0, or zero years.
    if (!found)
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
    // Example: best 10200, reference 10000 and 0.5 years give ln(1.02) / 0.5 × 10000 ≈ 396.05. A
    // defined cost with a price of 0 or less shows as 0 rather than "***".
    if (bestPrice > 0 && m_lCarryRefPrice > 0)
        return std::log(double(bestPrice) / double(m_lCarryRefPrice)) / years * 10000.0;
    return 0.0;
}

int CMBP::MoveBookSelection(int gridId, int key)
{
    // Returns the last row before the first one whose column 0 is not a nonzero integer. An empty
    // grid gives -1.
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
    // Key 37 moves from the sell grid to buy row 0, and key 39 moves from the buy grid to sell row
    // 0. Each happens only if the target side has a filled row.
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
    // Of the remaining keys, 40 steps a row down and 38 a row up; any other key does nothing.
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
    // With no selection on either side, buy row 0 is selected.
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
        // Within a grid the step stops at the first and last rows.
        targetRow = key == 40 ? (row < grid->GetRowCount() - 1 ? row + 1 : row) : (row > 0 ? row - 1 : row);
    }
    std::int32_t v = 0;
    // A target row without a nonzero integer in column 0 is not selected.
    if (!target->GetCellInt(targetRow, 0, &v) || v == 0)
        return 0;
    target->SetCurrentRow(targetRow, 1);
    if (between)
        (target == m_pBuyGrid ? m_pSellGrid : m_pBuyGrid)->SetCurrentRow(-1, 0);
    target->setFocus(Qt::OtherFocusReason);
    return 0;
}
