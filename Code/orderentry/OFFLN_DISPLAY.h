#pragma once
// One row of the offline order list as the offline order helper hands it to the list page.
// Texts are zero-terminated within their capacity; all bytes not filled are zero.
#include "platform/KzTypes.h"

struct OFFLN_DISPLAY {
    char szInstrument[7];
    char szSymbol[11];
    char szSeries[3];
    char szSettlementDate[12];
    char szStrikePrice[11];
    char szOptionType[6];
    i32 nOrderKind;          // 1 BORROW, 2 LEND, 3 RECALL, 4 REPAY
    char szQuantity[10];
    char szPrice[11];
    char szRemarks[23];      // a loaded row: the record's status field
    i32 nRecordIndex;
    char szAccount[12];
};
