#pragma once
// Makes the tickers and index windows reachable: the views the factory creates (the two market
// tickers, the index window), the ticker feed of worker thread 5, and the commands of the ticker
// selection and the index graph. Called once at start, with the index store's registration.
#include "platform/KzTypes.h"

#include <functional>

void InstallTickers();

// Orders started while a ticker or the index window is active take the first market watch's row.
// The record's layout belongs to order entry, which the program links above this library: it
// installs how the source type (20 tickers, 19 index window) is written into a record.
void SetTickerOrderSourceWriter(std::function<void(void* record, i16 source)> writer);
// Fills an order record from the first visible market watch and marks its source; leaves the
// record alone when no market watch is open. True when a market watch filled it.
bool FillTickerOrderRecord(void* record, i16 source);
