#pragma once
// Makes the tickers and index windows reachable: the views the factory creates (the two market
// tickers, the index window), the ticker feed of worker thread 5, and the commands of the ticker
// selection and the index graph. Called once at start, with the index store's registration.
#include "platform/KzTypes.h"

void InstallTickers();

struct ORDER_INIT_DATA;

// Orders started while a ticker or the index window is active take the first market watch's row,
// marked with the source type (20 tickers, 19 index window).
// Fills an order record from the first visible market watch and marks its source; leaves the
// record alone when no market watch is open. True when a market watch filled it.
bool FillTickerOrderRecord(ORDER_INIT_DATA* record, i16 source);
