/*
 * Turns prices in hundredths into cell text and back, cuts percentages, chooses rise and fall
 * palette indexes, and maps between row market types, their letters and host book types. Every
 * function is static and keeps no state, so the window and the handler's row picture get the same
 * answers from the same figures.
 */
#include "marketwatch/CMwPriceRules.h"

#include <cmath>
#include <cstdlib>

QString CMwPriceRules::PriceText(i64 hundredths)
{
    // Written by hand: the market watch formats a price for every cell it changes, and a
    // formatted print was the larger part of that.
    const bool negative = hundredths < 0;
    // Negating as unsigned keeps the lowest i64 value representable; the two digits after the
    // point are always written, so 5 gives "0.05" and -5 gives "-0.05".
    unsigned long long magnitude = negative ? 0ull - static_cast<unsigned long long>(hundredths)
                                            : static_cast<unsigned long long>(hundredths);
    char16_t buf[32];
    char16_t* end = buf + sizeof buf / sizeof buf[0];
    char16_t* p = end;
    *--p = char16_t(u'0' + magnitude % 10);
    magnitude /= 10;
    *--p = char16_t(u'0' + magnitude % 10);
    magnitude /= 10;
    *--p = u'.';
    // At least one digit stands before the point; the buffer holds the 20 digits of the largest
    // magnitude plus point and sign.
    do {
        *--p = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (negative)
        *--p = u'-';
    return QString(reinterpret_cast<const QChar*>(p), qsizetype(end - p));
}

i64 CMwPriceRules::HundredthsFromText(const QString& text)
{
    const QByteArray b = text.trimmed().toLatin1();
    // Text that is no number reads as 0.
    const double v = std::strtod(b.constData(), nullptr);
    // The bound keeps v * 100 inside the i64 range before llround.
    if (!std::isfinite(v) || std::fabs(v) > 9.0e15)
        return 0;
    return static_cast<i64>(std::llround(v * 100.0));
}

i64 CMwPriceRules::IntegerFromText(const QString& text)
{
    const QByteArray b = text.trimmed().toLatin1();
    // Text that is no number gives 0; strtoll clamps a value out of range.
    return std::strtoll(b.constData(), nullptr, 10);
}

i64 CMwPriceRules::TruncatedPercentHundredths(double percent)
{
    if (!std::isfinite(percent) || std::fabs(percent) > 1.0e12)
        return 0;
    // Cut toward zero in hundredths; the small nudge keeps 1.15 (stored as 1.1499...) at 1.15.
    const double scaled = percent * 100.0;
    const double nudged = scaled + (scaled >= 0 ? 1e-7 : -1e-7);
    // Example: 1.239 scales to 123.9 and cuts to 123; -1.239 cuts to -123.
    return static_cast<i64>(std::trunc(nudged));
}

QString CMwPriceRules::TruncatedPercentText(double percent) { return PriceText(TruncatedPercentHundredths(percent)); }

double CMwPriceRules::PercentChange(i32 lastTradedPrice, i32 closePrice)
{
    if (closePrice == 0)
        return 0.0;
    // Example: a last traded price of 102 on a close of 100 gives 2.0.
    return (double(lastTradedPrice) - double(closePrice)) / double(closePrice) * 100.0;
}

// An unchanged value counts as a fall.
int CMwPriceRules::RiseFallIndex(i64 newValue, i64 oldValue) { return newValue <= oldValue ? kFall : kRise; }

int CMwPriceRules::BestSellIndex(i64 newValue, i64 oldValue) { return newValue >= oldValue ? kFall : kRise; }

int CMwPriceRules::WatchSellIndex(i64 newValue, i64 oldValue)
{
    // Example: a sell price going from 250 to 0 falls here, where BestSellIndex alone would call
    // it a rise.
    if (newValue == 0 && oldValue != 0)
        return kFall;
    if (oldValue == 0 && newValue != 0)
        return kRise;
    return BestSellIndex(newValue, oldValue);
}

bool CMwPriceRules::IsBlinkColumn(int column)
{
    if (column < 0 || column > 17)
        return false;
    // Column c tests bit 15 - c of the mask: column 6 gives 0x200, which the mask holds, and
    // column 11 gives 0x10, which it does not.
    return ((0x8000u >> column) & 0x3E4u) != 0;
}

int CMwPriceRules::BookTypeOfMarketType(int marketType)
{
    switch (marketType) {
    case 1: return 1;
    case 2: return 5;
    case 3: return 6;
    case 4: return 7;
    default: return -1;
    }
}

int CMwPriceRules::MarketTypeOfBestPriceBook(int bookType)
{
    switch (bookType) {
    // Book types 0 to 4 all land on market type 1.
    case 0: case 1: case 2: case 3: case 4: return 1;
    case 5: return 2;
    case 6: return 3;
    case 7: return 4;
    default: return 0;
    }
}

int CMwPriceRules::MarketTypeOfDepthBook(int bookType)
{
    switch (bookType) {
    case 1: case 2: return 1;
    case 5: return 2;
    case 6: return 3;
    case 7: return 4;
    default: return -1;
    }
}

QChar CMwPriceRules::MarketTypeLetter(int marketType)
{
    static const char kLetters[] = {'N', 'O', 'D', 'A'};
    return marketType >= 1 && marketType <= 4 ? QChar::fromLatin1(kLetters[marketType - 1]) : QChar();
}

int CMwPriceRules::MarketTypeFromLetter(QChar letter)
{
    // The letter is compared upper-cased, so 'o' gives 2; any other character gives -1.
    for (int t = 1; t <= 4; ++t)
        if (MarketTypeLetter(t) == letter.toUpper())
            return t;
    return -1;
}

QChar CMwPriceRules::IndicatorChar(std::uint8_t indicator)
{
    // Bit 7 is tested first, so 0xC0 gives '+'.
    if (indicator & 0x80)
        return QLatin1Char('+');
    if (indicator & 0x40)
        return QLatin1Char('-');
    return QLatin1Char(' ');
}

bool CMwPriceRules::IsZoraToken(i64 token) { return token >= 150001; }
