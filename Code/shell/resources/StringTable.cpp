/*
 * Maps resource ids to fixed texts with a linear search and hands that look-up to the core
 * utilities as their string loader. The returned pointers are string literals, so they stay valid
 * for the whole program.
 */
#include "StringTable.h"

#include "core/CoreStrings.h"

#include <string>

namespace {

struct StringEntry {
    u32 id;
    const char* text;
};

// Sorted by id so that a reader can find an entry at a glance; the look-up does not rely on it.
constexpr StringEntry kStrings[] = {
    {129, "\nKOVAPL\nKOVAPL"},
    {7002, "\nMarket By Price (F6)"},
    {7030, "End of the day processing has started, You will be logged off shortly"},
    {7031, "End of the day processing has started, You will be logged off shortly"},
    {61244, "JAN"},
    {61245, "FEB"},
    {61246, "MAR"},
    {61247, "APR"},
    {61248, "MAY"},
    {61249, "JUN"},
    {61250, "JUL"},
    {61251, "AUG"},
    {61252, "SEP"},
    {61253, "OCT"},
    {61254, "NOV"},
    {61255, "DEC"},
    {61537, "ALL"},
    {61538, "NORMAL"},
    {61539, "ODDLOT"},
    {61540, "RETDEBT"},
    {61541, "AUCTION"},
    {61542, "L"},
    {61543, "N"},
    {61544, "O"},
    {61545, "D"},
    {61546, "A"},
    {61554, "RL"},
    {61555, "ST"},
    {61556, "OL"},
    {61557, "RD"},
    {61558, "AU"},
    {61559, "SL"},
    {61560, "NT"},
    {61741, "MT"},
    {61938, "OPEN ORDERS"},
    {61939, "ORDER LOG"},
    {61940, "TRADES DONE TODAY"},
    {61941, "MARKET STATISTICS"},
    {61942, "MARKET INDICES"},
    {65084, "P"},
    {65085, "X"},
    {65086, "O"},
    {65087, "S"},
    {65183, "P"},
    {65184, "S"},
};

// Ids of zero or below skip the search, and an unknown id gives an empty string, so the core never
// receives a null.
std::string loadForCore(int id)
{
    const char* text = id > 0 ? LoadResString(static_cast<u32>(id)) : nullptr;
    return text ? std::string(text) : std::string();
}

} // namespace

const char* LoadResString(u32 id)
{
    // Linear search, so the first entry with the id wins and the order of the table does not
    // matter.
    for (const StringEntry& e : kStrings)
        if (e.id == id)
            return e.text;
    return nullptr;
}

void InstallStringTable()
{
    // Must run before core code loads strings; until then this table is not consulted.
    KzSetStringLoader(&loadForCore);
}
