/*
 * Provides stateless text helpers: trimming, padding and fixed-width keys on terminated buffers,
 * character and numeric-entry checks, fixed-width number formats, string-array packing,
 * settings-text splitting, Black-Scholes pricing with an implied-volatility solve, a table-driven
 * CRC and a run-length expander. BlackScholes feeds ComputeImpliedVolatility, and BuildCrc32Table
 * fills the table UpdateCrc32 reads. The interest-rate helpers read CoreSessionView, and
 * FormatCurrentTime reads the exchange clock through UtilTime. Where a function writes through a
 * char* without a size, the caller provides the room noted at that function.
 */
#include "core/UtilText.h"

#include "core/CoreSessionView.h"
#include "core/UtilTime.h"
#include "core/CoreStrings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

constexpr char kBlank = ' ';

std::string Upper(std::string s)
{
    // Only ASCII letters change, whatever the locale.
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Field text of at most max characters, ending at the first blank or NUL.
size_t FieldLength(const char* source, size_t max)
{
    size_t n = 0;
    while (n < max && source[n] != '\0' && source[n] != kBlank)
        ++n;
    return n;
}

void FormatKey(const char* source, size_t firstLen, size_t secondPos, size_t secondLen,
               size_t total, char* target)
{
    size_t out = 0;
    // The result is always exactly total characters: the first field, one blank, the second field,
    // then blanks. total equals firstLen + 1 + secondLen, so target needs total + 1 bytes.
    const size_t a = FieldLength(source, firstLen);
    std::memcpy(target, source, a);
    out = a;
    target[out++] = kBlank;
    // The second field is read only when the first one fills its width or is blank-ended
    // inside it; a NUL inside the first field ends the source text.
    bool sourceEnded = a < firstLen && source[a] == '\0';
    // Security key "RELIANCE  EQ": a is 8, source[8] is a blank, no NUL before offset 10, so "EQ"
    // is read and the result is "RELIANCE EQ" plus two blanks, 13 characters.
    if (!sourceEnded) {
        for (size_t i = a; i < secondPos; ++i)
            if (source[i] == '\0') {
                sourceEnded = true;
                break;
            }
    }
    if (!sourceEnded) {
        const size_t b = FieldLength(source + secondPos, secondLen);
        std::memcpy(target + out, source + secondPos, b);
        out += b;
    }
    while (out < total)
        target[out++] = kBlank;
    target[out] = '\0';
}

double NormalPdf(double x)
{
    return std::exp(-x * x / 2.0) / std::sqrt(6.283185308);
}

// Abramowitz and Stegun 26.2.17.
double NormalCdf(double x)
{
    const double t = 1.0 / (1.0 + 0.2316419 * std::fabs(x));
    const double poly =
        t * (0.31938153 + t * (-0.356563782 + t * (1.781477937 + t * (-1.821255978 + t * 1.330274429))));
    const double n = 1.0 - NormalPdf(x) * poly;
    // The polynomial gives the value for |x|; negative x uses N(-x) = 1 - N(x).
    return x < 0 ? 1.0 - n : n;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Trimming and padding

int16_t UtilText::TrimRight(char* text)
{
    size_t len = std::strlen(text);
    while (len > 0 && text[len - 1] == kBlank)
        --len;
    text[len] = '\0';
    // The returned length is the text's new length.
    return static_cast<int16_t>(len);
}

void UtilText::TrimRightCString(std::string& text)
{
    const size_t end = text.find_last_not_of(kBlank);
    // An all-blank or empty text finds no non-blank and is erased to empty.
    text.erase(end == std::string::npos ? 0 : end + 1);
}

void UtilText::TrimLeft(char* text)
{
    size_t skip = 0;
    while (text[skip] == kBlank)
        ++skip;
    if (skip)
        std::memmove(text, text + skip, std::strlen(text + skip) + 1);
}

void UtilText::TrimTrailingBlanks(char* text)
{
    TrimRight(text);
}

void UtilText::PadOrCutText(char* text, int n)
{
    if (n < 0)
        n = 0;
    // "AB   " with n 1 keeps one trailing blank: "AB ". "AB" with n 2 gets two blanks added: "AB
    // ". A text already ending in n or fewer blanks is left as it is. When blanks are added, the
    // buffer needs n more bytes.
    const size_t len = std::strlen(text);
    size_t trailing = 0;
    if (len > 0) {
        size_t i = len - 1;
        // The first character never counts as a trailing blank.
        while (i > 0 && text[i] == kBlank)
            --i;
        trailing = len - 1 - i;
        if (trailing > 0) {
            if (trailing > static_cast<size_t>(n))
                text[i + 1 + n] = '\0';
            return;
        }
    }
    std::memset(text + len, kBlank, n);
    text[len + n] = '\0';
}

void UtilText::PrependBlanksCString(std::string& text, int n)
{
    // Negative n is ignored.
    if (n >= 0)
        text.insert(0, static_cast<size_t>(n), kBlank);
}

void UtilText::AppendBlanks(std::string& text, int n)
{
    if (n > 0)
        text.append(static_cast<size_t>(n), kBlank);
}

void UtilText::CutAtFirstBlank(char* text, int n)
{
    // Only the first blank within n characters ends the text; a NUL stops the search first.
    for (int i = 0; i < n && text[i] != '\0'; ++i)
        if (text[i] == kBlank) {
            text[i] = '\0';
            return;
        }
}

int UtilText::IsBlankText(const char* text, int n)
{
    // NUL counts as not blank; n of 0 or less gives 1.
    for (int i = 0; i < n; ++i)
        if (text[i] != kBlank)
            return 0;
    return 1;
}

void UtilText::InsertDecimalPoint(char* digits)
{
    const size_t len = std::strlen(digits);
    if (len == 0)
        return;
    if (len == 1) {
        const char d = digits[0];
        std::memcpy(digits, ".0", 2);
        digits[2] = d;
        digits[3] = '\0';
        return;
    }
    // "1234": the bytes '3', '4' and NUL move up one place to give "12334", then index 2 becomes
    // the point.
    std::memmove(digits + len - 1, digits + len - 2, 3); // last two digits and the NUL
    digits[len - 2] = '.';
}

void UtilText::DoubleAmpersands(std::string source, std::string& target)
{
    target.clear();
    target.reserve(source.size());
    // Each ampersand is doubled: "A&B" gives "A&&B".
    for (char c : source) {
        target += c;
        if (c == '&')
            target += '&';
    }
}

void UtilText::FormatSecurityKey(const char* source, char* target)
{
    // First field 10 wide, second 2 wide at offset 10, 13 characters in all.
    FormatKey(source, 10, 10, 2, 13, target);
}

void UtilText::FormatContractKey(const char* source, char* target)
{
    // First field 6 wide, second 10 wide at offset 6, 17 characters in all.
    FormatKey(source, 6, 6, 10, 17, target);
}

// ---------------------------------------------------------------------------------------------
// Character classes

int UtilText::IsDigit(uint32_t c) { return c >= '0' && c <= '9'; }
int UtilText::IsAlpha(uint32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
int UtilText::IsAlnum(uint32_t c) { return IsAlpha(c) || IsDigit(c); }
int UtilText::IsUpper(uint32_t c) { return c >= 'A' && c <= 'Z'; }
// Printable ASCII without the blank.
int UtilText::IsGraphic(uint32_t c) { return c >= 33 && c <= 126; }
// Tab, line feed, vertical tab, form feed, carriage return and blank.
int UtilText::IsSpace(uint32_t c) { return (c >= 9 && c <= 13) || c == ' '; }

int UtilText::IsNumericText(const char* text)
{
    const size_t len = std::strlen(text);
    // At most nine digits, so the value stays below 1,000,000,000 and fits an int32.
    if (len < 1 || len > 9)
        return 0;
    for (size_t i = 0; i < len; ++i)
        if (!IsDigit(static_cast<unsigned char>(text[i])))
            return 0;
    return 1;
}

bool UtilText::IsHostText(const char* text, size_t width)
{
    // A null text counts as valid; otherwise checking stops at width characters or a NUL.
    if (text == nullptr)
        return true;
    for (size_t i = 0; i < width && text[i] != '\0'; ++i)
        if (!IsHostTextCharacter(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

bool UtilText::IsWireCharacter(uint32_t c, WireSet set)
{
    switch (set) {
    case WireSet::Printable: return IsHostTextCharacter(c);
    case WireSet::Graphic: return IsGraphic(c) != 0;
    case WireSet::Alnum: return IsAlnum(c) != 0;
    case WireSet::Digits: return IsDigit(c) != 0;
    }
    // Reached only by a set value outside the four listed.
    return false;
}

int UtilText::IsNameLetter(uint32_t c, int flag)
{
    if (IsAlpha(c))
        return 1;
    // Only a flag of -1 also admits the listed punctuation and code 209.
    return flag == -1 && (c == '-' || c == '&' || c == '*' || c == 209);
}

int UtilText::IsNameCharacter(uint32_t c, int flag)
{
    return IsNameLetter(c, flag) || IsDigit(c);
}

// ---------------------------------------------------------------------------------------------
// Numeric text checks

int UtilText::CheckTextCharacters(std::string text, int maxIntegerDigits, int maxDecimalDigits)
{
    // Accepts an optional sign, digits, at most one point, and blanks or tabs around them. A blank
    // after the number ends it. Leading integer zeros and trailing decimal zeros are not counted;
    // a limit below 1 turns its count off. "007.50" passes with limits 1 and 1. A text without any
    // digit fails.
    bool seenDigit = false;
    bool seenPoint = false;
    bool ended = false;
    bool seenSign = false;
    int integerDigits = 0;
    int decimalDigits = 0;
    int heldZeros = 0;
    for (char ch : text) {
        const unsigned c = static_cast<unsigned char>(ch);
        // Bytes below tab or above '9' fail at once; the rest are sorted out by the branches
        // below.
        if (c < 9 || c > 57)
            return 0;
        if (c == '\t' || c == ' ') {
            if (seenDigit || seenPoint)
                ended = true;
        } else if (c == '+' || c == '-') {
            if (seenSign || seenDigit || seenPoint || ended)
                return 0;
            seenSign = true;
        } else if (c == '.') {
            if (seenPoint || ended)
                return 0;
            seenPoint = true;
        } else if (IsDigit(c)) {
            if (ended)
                return 0;
            seenDigit = true;
            if (!seenPoint) {
                if (maxIntegerDigits >= 1 && !(c == '0' && integerDigits == 0)
                    && ++integerDigits > maxIntegerDigits)
                    return 0;
            } else if (maxDecimalDigits >= 1) {
                // Zeros count only once a non-zero digit follows them.
                if (c == '0') {
                    ++heldZeros;
                } else {
                    // Held zeros count once a later non-zero digit follows: in ".05", the 5 adds
                    // 2.
                    decimalDigits += heldZeros + 1;
                    heldZeros = 0;
                    if (decimalDigits > maxDecimalDigits)
                        return 0;
                }
            }
        } else {
            return 0;
        }
    }
    return seenDigit ? 1 : 0;
}

int UtilText::CheckNumericField(std::string text, int maxDigits)
{
    // Same rules as CheckTextCharacters without a point: leading zeros do not count toward
    // maxDigits.
    bool seenDigit = false;
    bool ended = false;
    bool seenSign = false;
    int digits = 0;
    for (char ch : text) {
        const unsigned c = static_cast<unsigned char>(ch);
        if (c == '\t' || c == ' ') {
            if (seenDigit)
                ended = true;
        } else if (c == '+' || c == '-') {
            if (seenSign || seenDigit || ended)
                return 0;
            seenSign = true;
        } else if (IsDigit(c)) {
            if (ended)
                return 0;
            seenDigit = true;
            if (maxDigits >= 1 && !(c == '0' && digits == 0) && ++digits > maxDigits)
                return 0;
        } else {
            return 0;
        }
    }
    return seenDigit ? 1 : 0;
}

int UtilText::CheckDecimalTextValue(std::string& text, int caret, int16_t maxIntegerDigits,
                                     int16_t maxDecimalDigits, int& newCaret)
{
    newCaret = caret;
    // Checks the character just before caret after an edit and removes it when it breaks the
    // limits. The return is 1 when the text changed, and newCaret gives the new caret.
    if (caret < 0 || text.empty())
        return 0;
    const size_t p = std::min(static_cast<size_t>(caret), text.size());
    const bool hasChar = p > 0;
    const char c = hasChar ? text[p - 1] : '\0';
    const size_t point = text.find('.');
    const bool hasPoint = point != std::string::npos;
    const size_t integerLen = hasPoint ? point : text.size();
    const size_t decimalLen = hasPoint ? text.size() - point - 1 : 0;

    bool removeBeforeCaret = false;
    // Any character before the caret other than a digit or point is removed.
    if (hasChar && !IsDigit(static_cast<unsigned char>(c)) && c != '.')
        removeBeforeCaret = true;
    else if (hasPoint && p > point + 1
             && (decimalLen > static_cast<size_t>(std::max<int16_t>(maxDecimalDigits, 0)) || c == '.'))
        removeBeforeCaret = true;
    else if (static_cast<long>(integerLen) == maxIntegerDigits + 1L)
        removeBeforeCaret = hasChar;
    else if ((!hasPoint && static_cast<long>(text.size()) > maxIntegerDigits)
             || (hasPoint && static_cast<long>(decimalLen) > maxDecimalDigits)) {
        // Longer text, such as pasted text, is cleared entirely rather than cut.
        text.clear();
        newCaret = 0;
        return 1;
    }
    if (!removeBeforeCaret)
        return 0;
    text.erase(p - 1, 1);
    newCaret = static_cast<int>(std::min(p, text.size()));
    return 1;
}

int UtilText::CheckAmountField(std::string& text, int maxIntegerDigits, int maxDecimalDigits,
                                int minusAllowed, int pointAllowed)
{
    // Returns 1 when the text is valid. On error, the text is rebuilt from the accepted characters
    // only: with limits 3 and 2, "12a34" becomes "123".
    if (text.empty())
        return 1;
    std::string sign;
    std::string integer;
    std::string decimals;
    bool point = false;
    bool error = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '-') {
            // A minus is accepted only as the first character and only when allowed; a point only
            // when pointAllowed is exactly 1.
            if (minusAllowed && i == 0)
                sign = "-";
            else
                error = true;
        } else if (c == '.') {
            if (pointAllowed == 1 && !point)
                point = true;
            else
                error = true;
        } else if (IsDigit(static_cast<unsigned char>(c))) {
            std::string& part = point ? decimals : integer;
            const int max = point ? maxDecimalDigits : maxIntegerDigits;
            if (static_cast<int>(part.size()) < max)
                part += c;
            else
                error = true;
        } else {
            error = true;
        }
    }
    if (!error)
        return 1;
    text = sign + integer + (point ? "." : "") + decimals;
    return 0;
}

int UtilText::ComparePrices(double a, double b)
{
    char ta[400];
    char tb[400];
    std::snprintf(ta, sizeof ta, "%0.7f", a);
    std::snprintf(tb, sizeof tb, "%0.7f", b);
    const bool negA = ta[0] == '-';
    const bool negB = tb[0] == '-';
    if (negA && !negB)
        return -1;
    if (!negA && negB)
        return 1;
    const std::string sa = ta + (negA ? 1 : 0);
    const std::string sb = tb + (negB ? 1 : 0);
    const size_t pa = sa.find('.');
    const size_t pb = sb.find('.');
    int result = 0;
    // "%0.7f" writes no leading zeros, so a point further right means a longer integer part and a
    // greater magnitude: 9.5 against 10.25 gives -1.
    if (pa != pb) {
        result = pa < pb ? -1 : 1;
    } else {
        const int cmpInt = sa.compare(0, pa, sb, 0, pb);
        if (cmpInt != 0)
            result = cmpInt < 0 ? -1 : 1;
        else {
            const int cmpDec = sa.compare(pa, std::string::npos, sb, pb, std::string::npos);
            result = cmpDec < 0 ? -1 : (cmpDec > 0 ? 1 : 0);
        }
    }
    // For two negative values, the larger magnitude is the smaller value.
    return negA ? -result : result;
}

void UtilText::PriceTextToHundredths(char* text, int16_t /*mode*/)
{
    const size_t len = std::strlen(text);
    if (len == 0)
        return;
    const char* dot = std::strchr(text, '.');
    if (!dot) {
        std::memcpy(text + len, "00", 3);
        return;
    }
    const size_t pos = static_cast<size_t>(dot - text);
    const size_t decimals = len - pos - 1;
    if (decimals == 0) {
        std::memcpy(text + pos, "00", 3);
    } else if (decimals == 1) {
        text[pos] = text[pos + 1];
        // "12.5": the '5' moves onto the point to give "1255", then "0" and NUL are written from
        // offset 3.
        std::memcpy(text + pos + 1, "0", 2);
    } else if (decimals == 2) {
        std::memmove(text + pos, text + pos + 1, 3);
    }
}

void UtilText::CutAfterTwoDecimals(char* text)
{
    // Uses the last point; a text with no digit after it is left alone.
    const char* dot = std::strrchr(text, '.');
    if (!dot || dot[1] == '\0')
        return;
    const size_t pos = static_cast<size_t>(dot - text);
    if (std::strlen(text) > pos + 3)
        text[pos + 3] = '\0';
}

int32_t UtilText::ParseNumberText(const char* text)
{
    const char* comma = std::strchr(text, ',');
    if (!comma)
        return 0;
    for (const char* p = text; p < comma; ++p)
        if (!IsDigit(static_cast<unsigned char>(*p)) && *p != kBlank)
            return 0;
    // strtoll skips the leading blanks and stops at the comma.
    const long long value = std::strtoll(text, nullptr, 10);
    if (value == 0)
        return -1;
    if (value > INT32_MAX)
        return INT32_MAX;
    return static_cast<int32_t>(value);
}

// ---------------------------------------------------------------------------------------------
// Number formats

int UtilText::FormatAmount(double hundredths, char* target, int16_t market)
{
    // Only markets 0 and 1 are formatted; any other writes nothing and returns the market.
    if (market != 0 && market != 1)
        return market;
    const double value = hundredths / 100.0;
    if (value > 999999.99)
        return std::snprintf(target, 4, "***");
    // 12345 hundredths gives "    123.45", ten characters, so target needs at least 11 bytes.
    return std::sprintf(target, "%10.2f", value);
}

int UtilText::FormatAmountInt(int32_t hundredths, char* target, int16_t market)
{
    return FormatAmount(static_cast<double>(hundredths), target, market);
}

int UtilText::FormatPrice8(double hundredths, char* target)
{
    const double value = hundredths / 100.0;
    // The column is zero-filled by the callers, but a terminated text costs nothing and keeps
    // a caller that forgot from reading on past the stars.
    if (value > 999999.99)
        return std::snprintf(target, 4, "***");
    return std::sprintf(target, "%8.2f", value);
}

int UtilText::FormatQuantity(double quantity, char* target)
{
    if (quantity > 999999999.0)
        return std::snprintf(target, 4, "***");
    // The amount is rounded to whole units in nine columns; target needs at least 10 bytes.
    return std::sprintf(target, "%9.0f", quantity);
}

int UtilText::FormatQuantityInt(int32_t quantity, char* target)
{
    return FormatQuantity(static_cast<double>(quantity), target);
}

int UtilText::FormatQuantityAlt(double quantity, char* target)
{
    // Values up to this limit print in full, up to 19 digits, so target needs room for them.
    if (quantity > 9223372036854775808.0)
        return std::snprintf(target, 4, "***");
    return std::sprintf(target, "%9.0f", quantity);
}

int UtilText::FormatQuantityFromPair(uint32_t low, uint32_t high, char* target)
{
    // high is the upper 32 bits. A double holds integers exactly only up to 2^53, so larger values
    // print rounded.
    const uint64_t value = uint64_t(high) << 32 | low;
    return FormatQuantityAlt(static_cast<double>(value), target);
}

double UtilText::RoundAmount(double value)
{
    const double magnitude = std::fabs(value);
    const double scaled = magnitude * 10000.0;
    // Beyond 2^53 a double holds no fraction to round; also keeps the cast in range.
    if (!(scaled < 9007199254740992.0))
        return value;
    int64_t whole = static_cast<int64_t>(scaled);
    if (scaled - static_cast<double>(whole) >= 0.5)
        ++whole;
    const double rounded = static_cast<double>(whole) / 10000.0;
    return value < 0 ? -rounded : rounded;
}

int UtilText::FormatCurrentTime(std::string& target, const char* format)
{
    target.clear();
    if (!format)
        return 0;
    std::tm parts = UtilTime::ExchangeNowParts();
    char buffer[128];
    const size_t n = std::strftime(buffer, sizeof buffer, format, &parts);
    // strftime gives 0 for an empty result or one longer than 127 characters; target then stays
    // empty.
    if (n == 0)
        return 0;
    target.assign(buffer, n);
    return static_cast<int>(n);
}

// ---------------------------------------------------------------------------------------------
// String arrays and settings texts

int UtilText::GetStringArraySize(const std::string* strings, int n)
{
    int size = 0;
    for (int i = 0; i < n; ++i)
        size += static_cast<int>(std::strlen(strings[i].c_str())) + 1;
    return size;
}

int UtilText::PackStrings(const std::string* strings, char* buffer, int n)
{
    int written = 0;
    for (int i = 0; i < n; ++i) {
        const size_t len = std::strlen(strings[i].c_str());
        std::memcpy(buffer + written, strings[i].c_str(), len + 1);
        written += static_cast<int>(len) + 1;
    }
    return written;
}

int UtilText::UnpackStrings(std::string* strings, const char* buffer, int n, size_t bufferLength)
{
    size_t used = 0;
    for (int i = 0; i < n; ++i) {
        // Once the buffer is used up, the remaining strings are cleared.
        if (used >= bufferLength) {
            strings[i].clear();
            continue;
        }
        const char* start = buffer + used;
        const void* nul = std::memchr(start, '\0', bufferLength - used);
        // A last text without its NUL is taken up to the end of the buffer.
        const size_t len = nul ? static_cast<size_t>(static_cast<const char*>(nul) - start)
                               : bufferLength - used;
        strings[i].assign(start, len);
        // Moves past the NUL when there is one; the return is the number of bytes consumed.
        used += nul ? len + 1 : len;
    }
    return static_cast<int>(used);
}

void UtilText::JoinWithCommas(std::string& target, const std::vector<std::string>& items)
{
    target.clear();
    // An empty list gives an empty text.
    for (size_t i = 0; i < items.size(); ++i) {
        if (i)
            target += ',';
        target += items[i];
    }
}

int UtilText::SplitSettingsText(int field, std::string text, std::string& target, std::string separator)
{
    std::string rest = std::move(text);
    for (int f = 0;; ++f) {
        const size_t pos = separator.empty() ? std::string::npos : rest.find(separator);
        if (pos == std::string::npos) {
            target.clear();
        } else {
            target = rest.substr(0, pos);
            // Drops the field and one character after it.
            rest.erase(0, pos + 1);
        }
        if (target.empty())
            return 0;
        if (f == field)
            return 1;
    }
}

int UtilText::NormaliseToStringResource(std::string& text, int stringId)
{
    // An empty text is left as it is and counts as a match.
    if (text.empty())
        return 1;
    const std::string resource = KzLoadString(stringId);
    const std::string upper = Upper(text);
    // A case-insensitive match takes the resource's spelling. Otherwise the text is uppercased and
    // 0 returned.
    if (upper == Upper(resource)) {
        text = resource;
        return 1;
    }
    text = upper;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Options pricing

UtilText::OptionValues UtilText::BlackScholes(double spot, double strike, double ratePercent, double sigma,
                                              double years, bool put)
{
    OptionValues v;
    // A zero or NaN sigma or spot, or a non-positive time or strike, returns a default-constructed
    // OptionValues.
    if (!(sigma != 0.0) || !(spot != 0.0) || !(years > 0.0) || !(strike > 0.0))
        return v;
    // The rate comes in percent: 10 becomes 0.1.
    const double r = ratePercent / 100.0;
    const double S = spot;
    const double K = strike;
    const double T = years;
    const double rootT = std::sqrt(T);
    const double d1 = (std::log(S / K) + (sigma * sigma / 2.0 + r) * T) / (rootT * sigma);
    const double d2 = d1 - rootT * sigma;
    const double n1 = NormalPdf(d1);
    const double N1 = NormalCdf(d1);
    const double N2 = NormalCdf(d2);
    const double discount = K * std::exp(-r * T);
    v.gamma = n1 / (S * sigma * rootT);
    // Vega is per unit of sigma and theta per year of T.
    v.vega = rootT * S * n1;
    if (put) {
        v.delta = N1 - 1.0;
        v.theta = -(S * sigma * n1) / (2.0 * rootT) + r * discount * (1.0 - N2);
        v.rho = -K * T * std::exp(-r * T) * (1.0 - N2);
        v.price = -S * (1.0 - N1) + discount * (1.0 - N2);
    } else {
        v.delta = N1;
        v.theta = -(S * sigma * n1) / (2.0 * rootT) - r * discount * N2;
        v.rho = K * T * std::exp(-r * T) * N2;
        v.price = S * N1 - discount * N2;
    }
    return v;
}

double UtilText::ComputeImpliedVolatility(double premium, double ratePercent, double underlying,
                                           int32_t strikeHundredths, double years,
                                           std::string optionType)
{
    // A zero premium or non-positive time gives 0 without a solve.
    if (premium == 0.0 || !(years > 0.0))
        return 0.0;
    // The strike comes in hundredths; only a type starting with 'P' prices a put.
    const double K = strikeHundredths / 100.0;
    const double S = underlying;
    const bool put = !optionType.empty() && optionType[0] == 'P';

    // Newton's method from several starting volatilities; the first that settles wins.
    for (int start = 1; start <= 8; ++start) {
        // Start values are 0.5, 1.0, up to 4.0, each allowed 26 Newton steps. 0 is returned when
        // none reaches a price within 0.00001 of the premium.
        double sigma = 0.5 * start;
        for (int iteration = 0; iteration < 26; ++iteration) {
            const OptionValues v = BlackScholes(S, K, ratePercent, sigma, years, put);
            // A zero or non-finite vega or price ends this start, since the Newton step would
            // divide by it or carry the non-finite value.
            if (v.vega == 0.0 || !std::isfinite(v.vega) || !std::isfinite(v.price))
                break;
            const double f = premium - v.price;
            if (std::fabs(f) < 0.00001) {
                if (sigma != 0.0)
                    return sigma;
                break;
            }
            sigma += f / v.vega;
        }
    }
    return 0.0;
}

double UtilText::ComputeLogRatioRate(int32_t a, int32_t b, int32_t c, double t)
{
    // A non-positive ratio or no time has no rate; the windows show 0 rather than a NaN.
    const double spread = static_cast<double>(b) - static_cast<double>(a);
    if (spread <= 0.0 || c <= 0 || t == 0.0)
        return 0.0;
    // a 100, b 200, c 110 and t 1 give ln(1.1) times 10000, about 953.1.
    return std::log(static_cast<double>(c) / spread) / t * 10000.0;
}

double UtilText::GetDefaultInterestRate()
{
    // The session value divided by 100.
    return CoreSessionView::Get().DefaultInterestRate() / 100.0;
}

int32_t UtilText::GetInterestRateOrDefault()
{
    const CoreSessionView& session = CoreSessionView::Get();
    // 1000 is used unless market 1 is logged on.
    return session.IsMarketLoggedOn(1) ? session.DefaultInterestRate() : 1000;
}

// ---------------------------------------------------------------------------------------------
// Further services

void UtilText::TrimRightCStringIfBlank(std::string& text)
{
    // Trims only when the text ends in a blank.
    if (!text.empty() && text.back() == kBlank)
        TrimRightCString(text);
}

int UtilText::ClearFromFirstBlank(char* text, int n)
{
    // Zero-fills from the first blank to n and always returns n, blank or not.
    for (int i = 0; i < n; ++i)
        if (text[i] == kBlank) {
            std::memset(text + i, 0, static_cast<size_t>(n - i));
            break;
        }
    return n;
}

int UtilText::IsBlankCString(const std::string& text)
{
    // An empty text counts as blank.
    return text.find_first_not_of(kBlank) == std::string::npos;
}

int UtilText::CompareTrimmedCodes(const char* a, const char* b)
{
    // Compares at most five characters of each code after trailing blanks are trimmed. The arrays
    // keep a NUL at index 5 because strncpy writes at most five bytes: "AB   X" equals "AB".
    char ca[6] = {};
    char cb[6] = {};
    std::strncpy(ca, a, 5);
    std::strncpy(cb, b, 5);
    TrimRight(ca);
    TrimRight(cb);
    return std::strcmp(ca, cb);
}

int UtilText::IsDecimalNumberText(const std::string& text)
{
    // Digits with at most one point; an empty text or "." alone gives 1, and no sign is accepted.
    int points = 0;
    for (char c : text) {
        if (c == '.') {
            if (++points > 1)
                return 0;
        } else if (!IsDigit(static_cast<unsigned char>(c))) {
            return 0;
        }
    }
    return 1;
}

void UtilText::JoinNumbers(int32_t a, int32_t b, std::string& target)
{
    // No separator: (1, 23) and (12, 3) both give "123".
    target = std::to_string(a) + std::to_string(b);
}

double UtilText::BytesToDouble(const unsigned char bytes[8])
{
    // Reads eight bytes, most significant first, as an unsigned integer and converts its value;
    // above 2^53, the value is rounded.
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = v << 8 | bytes[i];
    return static_cast<double>(v);
}

void UtilText::BuildCrc32Table(uint32_t table[256])
{
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
}

uint32_t UtilText::UpdateCrc32(size_t count, uint32_t start, const unsigned char* bytes,
                                const uint32_t table[256])
{
    // start is used as given and the result is not inverted, so any initial or final complement is
    // the caller's.
    uint32_t crc = start;
    for (size_t i = 0; i < count; ++i)
        crc = table[(crc ^ bytes[i]) & 0xff] ^ (crc >> 8);
    return crc;
}

int32_t UtilText::LeastCommonMultiple(int32_t a, int32_t b)
{
    if (a <= 0 || b <= 0)
        return 0;
    // The greatest common divisor is found by trial division up to the smaller value: 4 and 6 give
    // divisor 2 and result 4 / 2 * 6 = 12.
    int32_t divisor = 1;
    for (int32_t d = 1; d <= std::min(a, b); ++d)
        if (a % d == 0 && b % d == 0)
            divisor = d;
    return static_cast<int32_t>(static_cast<int64_t>(a) / divisor * b);
}

int UtilText::ExpandRunLengthText(const unsigned char* input, int inputLength, unsigned char* output,
                                  int& outputLength, int& status)
{
    outputLength = 0;
    // Null input with a non-zero length, a null output, or a length outside 0 to kMaxRunLengthText
    // reports ExpandInputTooLong. output must hold kMaxRunLengthText bytes.
    if ((!input && inputLength != 0) || !output || inputLength < 0 || inputLength > kMaxRunLengthText)
        return status = int(ExpandInputTooLong);
    int in = 0;
    // A run that would pass the end of the output stops the expansion there.
    auto zeros = [&](int count) {
        if (outputLength + count > kMaxRunLengthText) {
            // The run is cut at the output limit and ExpandOutputTooLong reported.
            std::memset(output + outputLength, 0, size_t(kMaxRunLengthText - outputLength));
            outputLength = kMaxRunLengthText;
            return int(ExpandOutputTooLong);
        }
        std::memset(output + outputLength, 0, size_t(count));
        outputLength += count;
        return int(ExpandOk);
    };
    auto literals = [&](int count) {
        // A literal count past the end of input reports ExpandInputCut; the output written so far
        // is kept.
        if (count > inputLength - in)
            return int(ExpandInputCut);
        if (outputLength + count > kMaxRunLengthText) {
            const int fits = kMaxRunLengthText - outputLength;
            std::memcpy(output + outputLength, input + in, size_t(fits));
            outputLength = kMaxRunLengthText;
            return int(ExpandOutputTooLong);
        }
        std::memcpy(output + outputLength, input + in, size_t(count));
        in += count;
        outputLength += count;
        return int(ExpandOk);
    };
    bool literalFirst = false; // order of the next three-run code byte
    while (in < inputLength) {
        const unsigned char code = input[in++];
        int r = ExpandOk;
        // With the high bit clear, bits 2 to 6 give a zero run of 0 to 31 and bits 0 to 1 give up
        // to three literal bytes: 0x0B writes two zeros, then copies three input bytes.
        if (!(code & 0x80)) {
            r = zeros((code >> 2) & 0x1F);
            if (r == ExpandOk)
                r = literals(code & 0x03);
        } else {
            // With the high bit set, there are three counts: bits 4 to 6, 2 to 3 and 0 to 1.
            const int counts[3] = {(code >> 4) & 0x07, (code >> 2) & 0x03, code & 0x03};
            for (int k = 0; k < 3 && r == ExpandOk; ++k) {
                // The first such code writes zeros, literals and then zeros. The next writes
                // literals, zeros and then literals, alternating. Codes without the high bit do
                // not change the order.
                const bool literal = (k == 1) != literalFirst;
                r = literal ? literals(counts[k]) : zeros(counts[k]);
            }
            literalFirst = !literalFirst;
        }
        // Any failure stops at once. The return value and status are the same code.
        if (r != ExpandOk)
            return status = r;
    }
    return status = int(ExpandOk);
}
