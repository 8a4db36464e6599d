/*
 * Converts numeric fields of host messages between the host's most-significant-byte-first order
 * and local order, and writes converted fields as text. SwapBytes reverses a field in place. The
 * header functions apply it at four fixed offsets. The Append functions reverse a copy made by
 * Swapped, so the caller's field is left as it was, then write at the current end of line, which
 * must be a terminated text with room.
 */
#include "core/UtilByteOrder.h"

#include "core/UtilText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

template <typename T>
T Swapped(T value)
{
    UtilByteOrder::SwapBytes(&value, sizeof value);
    return value;
}

unsigned char* At(void* message, int offset)
{
    return static_cast<unsigned char*>(message) + offset;
}

} // namespace

void UtilByteOrder::SwapBytes(void* field, int16_t count)
{
    // The eight-byte copy below limits the count; a count outside 1 to 8 would overrun it.
    if (count < 1 || count > 8)
        return;
    unsigned char copy[8];
    auto* bytes = static_cast<unsigned char*>(field);
    // The copy keeps the original bytes readable while the field is rewritten in reverse.
    std::memcpy(copy, bytes, count);
    for (int i = 0; i < count; ++i)
        bytes[i] = copy[count - 1 - i];
}

void UtilByteOrder::SwapHeaderBytes(void* message)
{
    SwapBytes(At(message, 8), 2);
    SwapBytes(At(message, 10), 2);
    SwapBytes(At(message, 36), 2);
    SwapBytes(At(message, 2), 4);
}

void UtilByteOrder::SwapBroadcastHeaderBytes(void* message)
{
    // These are the same four fields as SwapHeaderBytes in another order; they do not overlap
    // (2-5, 8-9, 10-11, 36-37), so the result is the same.
    SwapBytes(At(message, 8), 2);
    SwapBytes(At(message, 36), 2);
    SwapBytes(At(message, 10), 2);
    SwapBytes(At(message, 2), 4);
}

void UtilByteOrder::AppendAmountField(char* line, double hostField)
{
    const double value = Swapped(hostField);
    std::sprintf(line + std::strlen(line), "%.0f  ", value);
}

void UtilByteOrder::AppendSwappedLongField(char* line, int32_t hostField)
{
    // The cast to long keeps the argument matched to %ld on any platform.
    std::sprintf(line + std::strlen(line), "%ld  ", static_cast<long>(Swapped(hostField)));
}

void UtilByteOrder::AppendSwappedShortField(char* line, int16_t hostField)
{
    std::sprintf(line + std::strlen(line), "%d  ", Swapped(hostField));
}

void UtilByteOrder::AppendQuantityField(uint32_t hostField, int32_t /*width*/, char* line, int32_t noLeadingBlank)
{
    const auto quantity = static_cast<int32_t>(Swapped(hostField));
    char text[16] = {};
    UtilText::FormatQuantityInt(quantity, text);
    text[11] = '\0'; // the column keeps at most 11 characters of the format
    size_t blanks = 0;
    while (text[blanks] == ' ')
        ++blanks;
    if (noLeadingBlank == 0)
        std::strcat(line, " ");
    // Quantity 42 formats as seven blanks then "42": blanks is 7, keep is 3, and both digits are
    // appended; keep caps the copy at 10 characters less the blanks skipped.
    const size_t keep = blanks < 10 ? 10 - blanks : 0;
    const size_t length = std::min(std::strlen(text + blanks), keep);
    char* end = line + std::strlen(line);
    std::memcpy(end, text + blanks, length);
    end[length] = '\0';
}
