/*
 * Keeps one process-wide page set-up behind a mutex: Current copies it out, Set writes both fields
 * together, and Reset restores the printer's own values.
 */
#include "platform/KzPrinterDefaults.h"

#include <mutex>

namespace kz {

namespace {
std::mutex g_mutex;
PrinterDefaults g_defaults;
} // namespace

PrinterDefaults PrinterDefaults::Current()
{
    std::lock_guard lk(g_mutex);
    return g_defaults;
}

void PrinterDefaults::Set(int orientation, int paper)
{
    std::lock_guard lk(g_mutex);
    g_defaults.orientation = orientation;
    g_defaults.paper = paper;
}

void PrinterDefaults::Reset() { Set(kPrinterOrientation, kPrinterPaper); }

} // namespace kz
