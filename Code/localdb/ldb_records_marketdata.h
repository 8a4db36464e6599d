#pragma once
// Record images of the market data records (packed, machine byte order).
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

#pragma pack(pop)
