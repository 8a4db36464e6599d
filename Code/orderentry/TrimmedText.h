#pragma once
// A fixed-width text field of a record (NUL-padded, or full without a NUL) as the order forms show
// it: up to the first NUL, blanks trimmed.
#include <QString>

#include <cstddef>
#include <cstring>

template <std::size_t N>
QString TrimmedText(const char (&text)[N])
{
    return QString::fromLatin1(text, int(strnlen(text, N))).trimmed();
}
