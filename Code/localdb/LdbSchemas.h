#pragma once
// The two database schemas: record types with their sizes and keys, and the numbered files
// that the initialisations empty.
#include "platform/recordstore/RecordSchema.h"

namespace ldb
{
const kz::recordstore::Schema& CommonSchema();
const kz::recordstore::Schema& IndividualSchema();

// Common-database file numbers of the record types' data files (the day tables of a day change
// and the groups the initialisations empty).
inline constexpr int kComFileMarketInfo = 11;
inline constexpr int kComFileYearHiLo = 9;
inline constexpr int kComFileIndexInfo = 12;
inline constexpr int kComFileIndexValue = 13;
} // namespace ldb
