#pragma once
// Bounded text handling of the records (market data, security lists): every copy sized to its
// field and terminated, names compared without their trailing blanks.
#include <cstddef>
#include <cstring>
#include <string>

namespace ldbmd
{
// Length of the text in a field of width n (stops at the terminator or the field's end).
inline size_t FieldLength(const char* s, size_t n)
{
    return s ? strnlen(s, n) : 0;
}

// The field's text without trailing blanks.
inline std::string Trimmed(const char* s, size_t n)
{
    size_t len = FieldLength(s, n);
    while (len > 0 && s[len - 1] == ' ')
        --len;
    return std::string(s ? s : "", len);
}

// Copies at most n - 1 characters of a source field of width srcWidth into dst[n], zero-filled
// behind the text; trailing blanks removed when asked.
inline void PutText(char* dst, size_t n, const char* src, size_t srcWidth, bool trim = true)
{
    std::memset(dst, 0, n);
    if (!src || n == 0)
        return;
    size_t len = FieldLength(src, srcWidth < n - 1 ? srcWidth : n - 1);
    if (trim)
        while (len > 0 && src[len - 1] == ' ')
            --len;
    std::memcpy(dst, src, len);
}

// Copies a field up to and including its terminator, never past the field; the bytes after
// the terminator keep what the destination had.
inline void CopyUpToTerminator(char* dst, const char* src, size_t n)
{
    const size_t len = FieldLength(src, n);
    std::memcpy(dst, src, len);
    if (len < n)
        dst[len] = 0;
}

// Two fields equal as texts (each within its width).
inline bool SameText(const char* a, size_t na, const char* b, size_t nb)
{
    const size_t la = FieldLength(a, na), lb = FieldLength(b, nb);
    return la == lb && std::memcmp(a, b, la) == 0;
}

// C-string order of two fields within their width.
inline int CompareText(const char* a, size_t na, const char* b, size_t nb)
{
    const size_t la = FieldLength(a, na), lb = FieldLength(b, nb);
    const int c = std::memcmp(a, b, la < lb ? la : lb);
    if (c != 0)
        return c;
    return la < lb ? -1 : (la > lb ? 1 : 0);
}

// Whether field a begins with the text of field b.
inline bool BeginsWith(const char* a, size_t na, const char* b, size_t nb)
{
    const size_t la = FieldLength(a, na), lb = FieldLength(b, nb);
    return lb <= la && std::memcmp(a, b, lb) == 0;
}
} // namespace ldbmd
