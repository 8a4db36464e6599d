/*
 * Builds CSV fields from host text. Field first applies Neutralise, which prefixes an apostrophe
 * when LooksLikeFormula sees a leading '=', '+', '-' or '@' on something other than a plain
 * number. It then quotes the result if it holds a comma, quote or line end.
 */
#include "core/CsvText.h"

namespace {

bool IsDigitChar(char c)
{
    return c >= '0' && c <= '9';
}

// Optional sign, digits (commas between them allowed), optional point and decimals.
bool IsPlainNumber(const std::string& t)
{
    size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    size_t digits = 0;
    bool lastWasComma = false;
    // Commas may only sit between digits: "1,250" passes, while ",5", "1,,2" and "1," fail. Digits
    // after the point also count, so "-.5" is a plain number, but a bare "-" has no digits and
    // becomes "'-".
    for (; i < t.size() && (IsDigitChar(t[i]) || t[i] == ','); ++i) {
        if (t[i] == ',') {
            if (digits == 0 || lastWasComma)
                return false;
            lastWasComma = true;
        } else {
            ++digits;
            lastWasComma = false;
        }
    }
    if (lastWasComma)
        return false;
    if (i < t.size() && t[i] == '.') {
        ++i;
        for (; i < t.size() && IsDigitChar(t[i]); ++i)
            ++digits;
    }
    return digits > 0 && i == t.size();
}

} // namespace

bool CsvText::LooksLikeFormula(const std::string& text)
{
    if (text.empty())
        return false;
    const char c = text[0];
    if (c != '=' && c != '+' && c != '-' && c != '@')
        return false;
    return !IsPlainNumber(text);
}

std::string CsvText::Neutralise(const std::string& text)
{
    return LooksLikeFormula(text) ? "'" + text : text;
}

std::string CsvText::Field(const std::string& text)
{
    const std::string t = Neutralise(text);
    if (t.find_first_of(",\"\n\r") == std::string::npos)
        return t;
    std::string quoted = "\"";
    for (char c : t) {
        // Each quote is doubled inside the surrounding quotes, so a"b becomes "a""b".
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}
