/*
 * Returns a service group that owns and installs no services.
 */
#include "app/TerminalServices.h"

namespace kz::app {

std::unique_ptr<ServiceGroup> MakeKeysServices()
{
    return std::make_unique<ServiceGroup>();
}

} // namespace kz::app
