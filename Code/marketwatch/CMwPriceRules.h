#pragma once
// How the market watch turns host figures into cell texts and chooses the up/down colours.
// Prices travel in hundredths; a cell shows them with two decimals.
#include "platform/KzTypes.h"

#include <QString>
#include <cstdint>

class CMwPriceRules {
public:
    // Palette indexes of a changed value.
    static constexpr int kRise = 0; // white on blue
    static constexpr int kFall = 1; // black on red
    static constexpr int kKeyCells = 2;

    // "123.45" for 12345.
    static QString PriceText(i64 hundredths);
    // The hundredths a price cell shows. The text is rounded to the nearest hundredth, so a
    // cell showing "2.01" reads back as 201 (never 200 through a binary fraction).
    static i64 HundredthsFromText(const QString& text);
    static i64 IntegerFromText(const QString& text);
    // Percentage change cut toward zero after two decimals: 1.239 -> "1.23", -1.239 -> "-1.23".
    // Not-a-number and infinite values give "0.00".
    static QString TruncatedPercentText(double percent);
    // The same cut as hundredths: the text above is PriceText of it.
    static i64 TruncatedPercentHundredths(double percent);
    // The percentage of a best-price record: (LTP - close) / close x 100; 0 without a close.
    static double PercentChange(i32 lastTradedPrice, i32 closePrice);

    // Colour of a new value against the old one: fall when new <= old, else rise.
    static int RiseFallIndex(i64 newValue, i64 oldValue);
    // The sell price of a best-price record: fall when new >= old, else rise.
    static int BestSellIndex(i64 newValue, i64 oldValue);
    // The sell price of a market watch update: a price dropping to 0 falls, one leaving 0 rises,
    // otherwise as the best-price sell rule.
    static int WatchSellIndex(i64 newValue, i64 oldValue);

    // Columns 6, 7, 8, 9, 10 and 13 blink when they change.
    static bool IsBlinkColumn(int column);

    // Market types of rows (1 N, 2 O, 3 D, 4 A) and the book types of the host.
    static int BookTypeOfMarketType(int marketType);
    // A best-price record's book type as a row's market type; 0 when it matches no row.
    static int MarketTypeOfBestPriceBook(int bookType);
    // A depth message's book type as a market type; -1 when it matches nothing.
    static int MarketTypeOfDepthBook(int bookType);
    static QChar MarketTypeLetter(int marketType);
    static int MarketTypeFromLetter(QChar letter);
    // The character of an indicator byte: '+' (bit 7) wins over '-' (bit 6), else ' '.
    static QChar IndicatorChar(std::uint8_t indicator);
    static bool IsZoraToken(i64 token);
};
