#pragma once
// The string-table texts the core utilities compare and show. The shell may install a loader
// for its full string table; ids it does not know fall back to the built-in texts here.
#include <string>

using KzStringLoader = std::string (*)(int id);

// The text of a string-table id, or an empty string for an unknown id.
std::string KzLoadString(int id);
void KzSetStringLoader(KzStringLoader loader);

// Month abbreviations are ids kMonthTextBase + 1 (JAN) .. kMonthTextBase + 12 (DEC).
constexpr int kMonthTextBase = 61243;
