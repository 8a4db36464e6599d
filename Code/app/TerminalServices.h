#pragma once
// The program's implementation of each window service (shell/WindowServices.h), installed for
// the terminal's whole life. A group of services per file keeps each library's peers together.
#include <memory>

namespace kz::app {

// What a group of services owns: its implementations and their installations. Ends them when it goes.
class ServiceGroup {
public:
    virtual ~ServiceGroup() = default;
};

// Orders, client dialogs, default colours, printing, file dialogs.
std::unique_ptr<ServiceGroup> MakeWindowServices();

} // namespace kz::app
