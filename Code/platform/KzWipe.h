#pragma once
// Bytes that may hold a password (a sign-on request on its way out) are wiped before their memory
// goes back to the heap. Byte buffers that grow or drop what was sent do it through these, so that
// no copy is left behind by a reallocation or a shift.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string.h>
#include <vector>

namespace kz {

// Zeroes the bytes; the compiler may not leave it out as a store to memory about to be freed.
inline void WipeBytes(void* data, std::size_t size)
{
    if (data && size)
        ::explicit_bzero(data, size);
}

inline void WipeVector(std::vector<std::uint8_t>& bytes)
{
    WipeBytes(bytes.data(), bytes.size());
    bytes.clear();
}

// Appends without leaving the old storage unwiped when the vector has to grow.
inline void AppendWiped(std::vector<std::uint8_t>& bytes, const std::uint8_t* data, std::size_t size)
{
    if (bytes.size() + size > bytes.capacity()) {
        std::vector<std::uint8_t> grown;
        grown.reserve(std::max(bytes.size() + size, 2 * bytes.capacity()));
        grown.assign(bytes.begin(), bytes.end());
        WipeBytes(bytes.data(), bytes.size());
        bytes.swap(grown);
    }
    bytes.insert(bytes.end(), data, data + size);
}

// Drops the first `count` bytes; the storage they and the shifted rest occupied is wiped.
inline void EraseFrontWiped(std::vector<std::uint8_t>& bytes, std::size_t count)
{
    if (count >= bytes.size()) {
        WipeVector(bytes);
        return;
    }
    std::vector<std::uint8_t> rest(bytes.begin() + static_cast<std::ptrdiff_t>(count), bytes.end());
    WipeBytes(bytes.data(), bytes.size());
    bytes.swap(rest);
}

} // namespace kz
