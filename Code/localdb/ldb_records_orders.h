#pragma once
// Record images of the order-limit records (packed, machine byte order).
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

#pragma pack(pop)
