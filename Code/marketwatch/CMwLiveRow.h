#pragma once
// What one broadcast record does to a market watch row, written once for two kinds of row: the
// window's own (its grid's cells) and the broadcast handler's picture of a row (CMwShadowRow),
// with which the handler folds the records that arrive between two drains of a window into
// what the window would show after applying them one by one.
//
// A Row offers:
//   void Touch();                              the row message goes, a covering descriptor band hides
//   bool StatusDiffers(int status, int expelled);
//   void SetStatus(int status, int expelled);
//   i64 Hundredths(int column); i64 Integer(int column);   the figure the cell shows now
//   bool ShowsChar(int column, QChar c);       the cell's text is that one character
//   bool ShowsPrice(int column, i64 hundredths);   the cell's text is that price's text
//   bool HasMessage();                         a row message is shown
//   void Write(int column, i64 figure, bool price, int colourIndex, bool blink);
//                                              the figure's text (a price or a whole number)
//   void WriteChar(int column, QChar c);       one character alone, no highlight
// Figures travel as numbers; only the window turns them into texts, once a cell.
#include "marketwatch/CMwPriceRules.h"
#include "marketwatch/MarketWatchRecords.h"

#include <QString>

namespace mw {

template <class Row>
void ApplyIndicators(Row& row, std::uint8_t indicator)
{
    const QChar ltpIndicator = CMwPriceRules::IndicatorChar(indicator);
    if (!row.ShowsChar(col::LTPIndicator, ltpIndicator))
        row.WriteChar(col::LTPIndicator, ltpIndicator);
    // Column 5 also starts the row's message ("SUSPENDED"): a shown message stays.
    if (row.HasMessage())
        return;
    if (!row.ShowsChar(col::UpdateIndicator, QLatin1Char(' ')))
        row.WriteChar(col::UpdateIndicator, QLatin1Char(' '));
}

// A price and its volume: when the price stands, only a changed volume is written (its own
// rise or fall); a new price writes both with the price's colour.
template <class Row, class SellIndex>
void ApplySide(Row& row, int priceColumn, int volumeColumn, i64 price, i64 volume, SellIndex index)
{
    const i64 oldPrice = row.Hundredths(priceColumn);
    if (oldPrice == price) {
        const i64 oldVolume = row.Integer(volumeColumn);
        if (oldVolume != volume)
            row.Write(volumeColumn, volume, false, CMwPriceRules::RiseFallIndex(volume, oldVolume), true);
        return;
    }
    const int colour = index(price, oldPrice);
    row.Write(priceColumn, price, true, colour, true);
    row.Write(volumeColumn, volume, false, colour, true);
}

template <class Row>
void ApplyChanged(Row& row, int column, i64 value, bool price)
{
    const i64 old = price ? row.Hundredths(column) : row.Integer(column);
    if (old == value)
        return;
    row.Write(column, value, price, CMwPriceRules::RiseFallIndex(value, old), true);
}

// One market type's quote of a market watch record (7201 / 18702).
template <class Row>
void ApplyWatchQuote(Row& row, const MWQUOTE& q, const CMWThrdHndResult& result)
{
    row.Touch();
    if (row.StatusDiffers(result.status, result.expelled))
        row.SetStatus(result.status, result.expelled);
    ApplySide(row, col::BuyPrice, col::BuyVol, q.buyPrice, q.buyVolume, &CMwPriceRules::RiseFallIndex);
    ApplySide(row, col::SellPrice, col::SellVol, q.sellPrice, q.sellVolume, &CMwPriceRules::WatchSellIndex);
    ApplyChanged(row, col::LTP, q.lastTradedPrice, true);
    ApplyIndicators(row, q.indicator);
}

// One best-price record (7208 / 18705). Book 2 leaves the prices, volumes and last traded
// price alone.
template <class Row>
void ApplyBestPrice(Row& row, const MWBESTPRICE& b, const CMWThrdHndResult& result)
{
    row.Touch();
    const bool book2 = b.bookType == 2;
    if (!book2) {
        ApplySide(row, col::BuyPrice, col::BuyVol, b.bestBuyPrice, b.bestBuyQuantity, &CMwPriceRules::RiseFallIndex);
        ApplySide(row, col::SellPrice, col::SellVol, b.bestSellPrice, b.bestSellQuantity, &CMwPriceRules::BestSellIndex);
        ApplyChanged(row, col::LTP, b.lastTradedPrice, true);
    }
    ApplyIndicators(row, b.indicator);
    ApplyChanged(row, col::TrdQty, b.tradedQuantity, false);
    ApplyChanged(row, col::High, b.highPrice, true);
    ApplyChanged(row, col::Low, b.lowPrice, true);
    // Percentage change, cut (not rounded) after two decimals, compared as the text it shows.
    if (b.lastTradedPrice != 0 && b.closePrice != 0) {
        const i64 np = CMwPriceRules::TruncatedPercentHundredths(result.percentChange);
        if (!row.ShowsPrice(col::PercentChange, np)) {
            const i64 op = row.Hundredths(col::PercentChange);
            row.Write(col::PercentChange, np, true, CMwPriceRules::RiseFallIndex(np, op), true);
        }
    }
    // Nothing traded yet (no last price): no change to show, as for the percentage above, where
    // the bare difference would show the whole close as a fall (-100.00 on a close of 100.00).
    if (b.lastTradedPrice != 0)
        ApplyChanged(row, col::PriceChange, i64(b.lastTradedPrice) - i64(b.closePrice), true);
}

} // namespace mw
