/*
 * Turns the index broadcast from most-significant-byte-first into processor order in place, then
 * reads records out of the converted copy. Every record count is held to three limits at once: the
 * declared count, the 15-record maximum and the whole records that fit in the bytes given.
 */
#include "tickers/IndexBroadcast.h"

#include <algorithm>
#include <cstring>

namespace {
template <typename T>
void SwapIndexField(unsigned char* p)
{
    // Reversing a field's bytes turns its byte order around, so applying it twice restores the
    // original bytes.
    std::reverse(p, p + sizeof(T));
}
template <typename T>
T LoadIndexField(const unsigned char* p)
{
    T v;
    // memcpy avoids unaligned loads, since records start at 40 + 72·i and are packed.
    std::memcpy(&v, p, sizeof v);
    return v;
}
int WholeIndexRecords(std::size_t length)
{
    if (length < INDEX_BCAST_RECORD::kFirstRecord)
        return 0;
    // Only whole records count. For example, a length of 40 + 72·3 + 10 = 266 gives 226 / 72 = 3
    // records, never more than 15.
    return int(std::min<std::size_t>((length - INDEX_BCAST_RECORD::kFirstRecord) / INDEX_BCAST_RECORD::kSize,
                                     INDEX_BCAST_RECORD::kMaxRecords));
}
} // namespace

std::string INDEX_BCAST_RECORD::TrimmedName() const
{
    std::size_t n = 0;
    // The scan stops at 21 characters, so it stays inside the 22-byte array even when no NUL is
    // present.
    while (n < kNameWidth - 1 && name[n] != '\0')
        ++n;
    // Trailing blanks are trimmed after the NUL bound, so a name of blanks only gives an empty
    // string.
    while (n > 0 && name[n - 1] == ' ')
        --n;
    return std::string(name, n);
}

int INDEX_BCAST_RECORD::ConvertIndexBroadcast(unsigned char* message, std::size_t length)
{
    if (!message || length < kFirstRecord)
        return 0;
    // The count is swapped first so that UsableCount reads it in processor order. A second call on
    // the same buffer would swap everything back, so each copy is converted once.
    SwapIndexField<int16_t>(message + kCountOffset);
    const int n = UsableCount(message, length);
    for (int i = 0; i < n; ++i) {
        unsigned char* r = message + kFirstRecord + std::size_t(i) * kSize;
        // Ten 4-byte figures at offsets 22 to 61, then the 8-byte market cap at 62. The name bytes
        // and the indicator at 70 are single bytes and stay as they are.
        for (std::size_t f = 0; f < 10; ++f)
            SwapIndexField<int32_t>(r + 22 + 4 * f);
        SwapIndexField<double>(r + 62);
    }
    return n;
}

int INDEX_BCAST_RECORD::UsableCount(const unsigned char* message, std::size_t length)
{
    if (!message || length < kFirstRecord)
        return 0;
    const int16_t declared = LoadIndexField<int16_t>(message + kCountOffset);
    // A declared count of zero or less yields no records.
    return declared > 0 ? std::min<int>(declared, WholeIndexRecords(length)) : 0;
}

bool INDEX_BCAST_RECORD::Read(const unsigned char* message, std::size_t length, int i, INDEX_BCAST_RECORD* out)
{
    // The count is derived again on every call, so i is checked against the same bounds as the
    // conversion used.
    if (!out || i < 0 || i >= UsableCount(message, length))
        return false;
    const unsigned char* r = message + kFirstRecord + std::size_t(i) * kSize;
    *out = INDEX_BCAST_RECORD{};
    std::memcpy(out->name, r, kNameWidth);
    // The NUL is forced at the last byte whatever the message holds.
    out->name[kNameWidth - 1] = '\0';
    int32_t* figures[10] = {&out->current, &out->high, &out->low, &out->open, &out->prevClose,
                            &out->percentChange, &out->week52High, &out->week52Low, &out->upMoves, &out->downMoves};
    for (std::size_t f = 0; f < 10; ++f)
        *figures[f] = LoadIndexField<int32_t>(r + 22 + 4 * f);
    out->marketCap = LoadIndexField<double>(r + 62);
    out->indicator = char(r[70]);
    return true;
}
