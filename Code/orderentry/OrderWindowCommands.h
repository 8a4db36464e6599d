#pragma once
// The order commands of the main frame (Buy, Sell, modification, cancellation, quick
// cancellation, order status): each fills the initial data of the order from the window the
// user works in and hands it to the order initiator, which opens the order (or order status)
// window with it.
#include "core/ORDER_INIT_DATA.h"

// Lets the first market watch complete an order's initial data. A record that names a security
// takes the quantity and price of the watch's row holding it (CMarketWatch::FillRecordFromRow: a
// buy the row's "Sell Vol" and "Sell Price", a sell its "Buy Vol" and "Buy Price"); false, the
// record unchanged, when the security is unknown or no row holds it. A record that names no
// security takes the current row's (instrument, symbol, series, settlement date, market) with
// its quantity and price; false when there is no market watch or no security row.
bool FormatMarketRecord(ORDER_INIT_DATA& record);

// Runs one order action (side and mode of the initial data) as the menu and the keys do, once
// the command's rights allowed it: a list window of the action's kind on top (auction inquiry
// for Buy and Sell, outstanding orders for modification and cancellation, previous trades for
// trade cancellation) is told WM_ORDER_ACTION with the action's code; else a source view fills
// the record (for Buy and Sell the topmost depth window unless the commands stay with the
// market watch; for the others the active child's view; else the first market watch) and the
// order initiator gets it. The offline order window on top makes its order itself (mode 7).
// False when no window took the action.
bool RunOrderCommand(int side, int mode);

// The order status command (Shift+F12): creates the order status window when fewer than its
// limit exist and hands the initiator the order the active window names, or none; the window
// opens either way.
void RunOrderStatusCommand();

// Installs the commands' handlers in the application's command map.
void InstallOrderWindowCommands();
