/*
 * Returns an empty group, so this group installs no service.
 */
#include "app/TerminalServices.h"

namespace kz::app {

std::unique_ptr<ServiceGroup> MakePrintServices()
{
    return std::make_unique<ServiceGroup>();
}

} // namespace kz::app
