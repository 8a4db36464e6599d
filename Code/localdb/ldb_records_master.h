#pragma once
// Record images of the master-update records (packed, machine byte order).
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

#pragma pack(pop)
