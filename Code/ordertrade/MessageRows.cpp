/*
 * Appends text to one row of an OT_MESSAGE_RECORD's lines, each append measured from the row's
 * current length and cut at kRowMax characters. Every writer returns *this for chaining. Blanks,
 * Tab, Format and Continue all reach Text(text, n), the one place that writes bytes. Here records
 * a position, and Since later gathers everything written after it as a single collapsed line.
 */
#include "ordertrade/MessageRows.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// Rows out of range are clamped: 0 becomes 1 and 7 becomes 4.
MessageRows::MessageRows(OT_MESSAGE_RECORD* rec, int row) : m_rec(rec), m_row(row < 1 ? 1 : row > kRows ? kRows : row)
{
}

char* MessageRows::Current() const
{
    return m_rec->lines[m_row - 1];
}

MessageRows& MessageRows::Text(const char* text, std::size_t n)
{
    if (!text)
        return *this;
    char* row = Current();
    // strnlen is bounded, so a row with no zero in its first kRowMax bytes counts as full.
    const std::size_t used = ::strnlen(row, kRowMax);
    std::size_t len = ::strnlen(text, n);
    // With 145 characters used, a 10-character text keeps 5, and the zero lands at index 150. A
    // row therefore needs kRowMax + 1 bytes.
    if (len > kRowMax - used)
        len = kRowMax - used;
    std::memcpy(row + used, text, len);
    row[used + len] = 0;
    return *this;
}

MessageRows& MessageRows::Text(const char* text)
{
    return Text(text, kRowMax);
}

MessageRows& MessageRows::Blanks(int n)
{
    static const char kBlanks[] = "                "; // 16
    while (n > 0) {
        // Works in 16-blank pieces: 40 blanks go as 16, 16 and 8.
        const int k = n > 16 ? 16 : n;
        Text(kBlanks, static_cast<std::size_t>(k));
        n -= k;
    }
    return *this;
}

MessageRows& MessageRows::TrimTrailing()
{
    char* row = Current();
    std::size_t len = ::strnlen(row, kRowMax);
    // Only spaces are trimmed; a trailing tab stays.
    while (len > 0 && row[len - 1] == ' ')
        --len;
    row[len] = 0;
    return *this;
}

MessageRows& MessageRows::EndInBlanks(int n)
{
    char* row = Current();
    const std::size_t len = ::strnlen(row, kRowMax);
    std::size_t trailing = 0;
    // For "ab   " with n = 1, three trailing spaces are counted and the zero goes at index 3,
    // leaving "ab ".
    while (trailing < len && row[len - 1 - trailing] == ' ')
        ++trailing;
    if (trailing == 0)
        return Blanks(n);
    // With between 1 and n trailing blanks the row is left as it is.
    if (trailing > static_cast<std::size_t>(n))
        row[len - trailing + n] = 0;
    return *this;
}

MessageRows& MessageRows::Continue(int row, int blanks)
{
    // The new row keeps its existing text; the two tabs and the blanks are appended after it.
    m_row = row < 1 ? 1 : row > kRows ? kRows : row;
    return Tab().Tab().Blanks(blanks);
}

MessageRows& MessageRows::Format(const char* format, ...)
{
    char text[kRowMax + 1];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts the text at kRowMax characters, and Text then cuts it again to what is left
    // in the row.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return Text(text);
}

MessageRows::Mark MessageRows::Here() const
{
    return {m_row, ::strnlen(Current(), kRowMax)};
}

std::string MessageRows::Since(const Mark& mark) const
{
    std::string raw;
    for (int r = mark.row < 1 ? 1 : mark.row; r <= m_row; ++r) {
        const char* text = m_rec->lines[r - 1];
        const std::size_t len = ::strnlen(text, kRowMax);
        // Only the mark's own row starts at `at`. `at` is clamped to the row's length in case the
        // row was trimmed after the mark.
        const std::size_t from = r == mark.row ? (mark.at < len ? mark.at : len) : 0;
        raw.append(text + from, len - from);
        // A blank is added after each row, so words on neighbouring rows stay apart.
        raw += ' ';
    }
    std::string out;
    for (const char c : raw) {
        const bool blank = c == ' ' || c == '\t';
        // Tabs and runs of blanks become one blank: "a\t\tb " gives "a b".
        if (blank && (out.empty() || out.back() == ' '))
            continue;
        out += blank ? ' ' : c;
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}
