#pragma once
// Small stand-ins for the views of the task windows that the libraries above the shell own,
// registered under their window types so that a unit suite's factory can create every type
// without linking those libraries. A library's real view (RegisterViewClass) replaces its
// stand-in whenever it registers, before or after. The program and the stories never have them.
namespace kztest {

// Registers the stand-ins once.
void RegisterStandInViews();

} // namespace kztest
