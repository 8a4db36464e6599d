#pragma once
// The order commands of the main frame (Buy, Sell, modification, cancellation, quick
// cancellation, order status): each fills the initial data of the order from the window the
// user works in and hands it to the order initiator, which opens the order (or order status)
// window with it.
#include "core/ORDER_INIT_DATA.h"

// Fills the initial data from the current row of the first market watch: instrument, symbol,
// series, settlement date and market. False when there is no market watch or no security row.
bool FormatMarketRecord(ORDER_INIT_DATA& record);

// Runs one order command (side and mode of the initial data) as the menu and the keys do.
void RunOrderCommand(int side, int mode);

// The order status command (Shift+F12): creates the order status window when fewer than its
// limit exist and hands the initiator the order the active window names, or none; the window
// opens either way.
void RunOrderStatusCommand();

// Installs the commands' handlers in the application's command map.
void InstallOrderWindowCommands();
