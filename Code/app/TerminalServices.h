#pragma once
// The program's implementation of each window service (shell/WindowServices.h), installed for
// the terminal's whole life. A group of services per file keeps each library's peers together.
#include "platform/KzServices.h"

#include <memory>

namespace kz::app {

// What a group of services owns: its implementations and their installations. Ends them when it goes.
class ServiceGroup {
public:
    virtual ~ServiceGroup() = default;
};

// One service of a group: the implementation, installed as the service `S` for as long as the
// group lives.
template <class S, class Implementation>
struct Provided {
    Implementation implementation;
    Installed<S> installed{&implementation};
};

// Orders, client dialogs, default colours, printing, the outstanding orders window's criteria.
std::unique_ptr<ServiceGroup> MakeWindowServices();

// Order entry, market watch, securities, tickers, message windows.
std::unique_ptr<ServiceGroup> MakeOrdersServices();
// Platform, core, settings, session, controls, host communication, host messages, local database, logon.
std::unique_ptr<ServiceGroup> MakeBaseServices();
// The frame, configuration, limits, online backup.
std::unique_ptr<ServiceGroup> MakeShellServices();
// The logon window's report requests and the reports' page printer.
std::unique_ptr<ServiceGroup> MakeRepServices();

} // namespace kz::app
