#pragma once
// The two key tables of the main frame: 143 before a logon (and after a return to the logon
// window), 128 while a market is logged on. Entries with the same id are alternatives.
#include <span>

class QWidget;
class QAction;

struct AccelEntry {
    int key;          // key combination (Qt modifiers | key)
    unsigned short id; // command id it produces
};

inline constexpr int kAccelTableLogon = 143;
inline constexpr int kAccelTableSession = 128;

// The entries of a table; empty for an unknown table id.
std::span<const AccelEntry> AcceleratorTable(int tableId);
