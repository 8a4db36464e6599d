#pragma once
// One row of the index window: the figures of one index in display units. The rows go to the
// database as they are (CRDMDB::DeleteInvalidIndexInfoData), which reads each row as its name at
// the start and its updated flag at byte 103: the record is packed to that layout.
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct INDEX_DATA {
    char name[22] = {};
    double value = 0.0;
    double high = 0.0;
    double low = 0.0;
    double open = 0.0;
    double prevClose = 0.0;
    double percentChange = 0.0;
    double week52High = 0.0;
    double week52Low = 0.0;
    int32_t upMoves = 0;
    int32_t downMoves = 0;
    double marketCap = 0.0;     // the broadcast's figure / 10,000,000
    char indicator = ' ';
    int32_t updated = 0;        // 1 once a broadcast has updated the row
};
#pragma pack(pop)
static_assert(offsetof(INDEX_DATA, name) == 0);
static_assert(offsetof(INDEX_DATA, updated) == 103);
