/*
 * Gives the text of a string-table id. The loader installed through the atomic pointer is asked
 * first; the built-in table is searched only when there is no loader or the loader answers empty,
 * and an id found in neither gives an empty string.
 */
#include "core/CoreStrings.h"

#include <atomic>

namespace {

struct Entry {
    int id;
    const char* text;
};

constexpr Entry kBuiltIn[] = {
    {61244, "JAN"}, {61245, "FEB"}, {61246, "MAR"}, {61247, "APR"}, {61248, "MAY"}, {61249, "JUN"},
    {61250, "JUL"}, {61251, "AUG"}, {61252, "SEP"}, {61253, "OCT"}, {61254, "NOV"}, {61255, "DEC"},
    {61537, "ALL"}, {61538, "NORMAL"}, {61539, "ODDLOT"}, {61540, "RETDEBT"}, {61541, "AUCTION"},
    {61542, "L"}, {61543, "N"}, {61544, "O"}, {61545, "D"}, {61546, "A"},
    {61554, "RL"}, {61555, "ST"}, {61556, "OL"}, {61557, "RD"}, {61558, "AU"}, {61559, "SL"},
    {61560, "NT"}, {61741, "MT"},
    {65084, "P"}, {65085, "X"}, {65086, "O"}, {65087, "S"}, {65183, "P"}, {65184, "S"},
};

std::atomic<KzStringLoader> g_loader{nullptr};

} // namespace

std::string KzLoadString(int id)
{
    // An empty answer counts as unknown, so a loader cannot blank out a built-in text such as id
    // 61244 ("JAN").
    if (KzStringLoader loader = g_loader.load(std::memory_order_acquire)) {
        std::string text = loader(id);
        if (!text.empty())
            return text;
    }
    // A linear search. Each id appears once, while a text such as "O" or "P" may sit under several
    // ids.
    for (const Entry& e : kBuiltIn)
        if (e.id == id)
            return e.text;
    return {};
}

void KzSetStringLoader(KzStringLoader loader)
{
    g_loader.store(loader, std::memory_order_release);
}
