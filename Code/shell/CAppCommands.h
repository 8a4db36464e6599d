#pragma once
// The application's commands: what the menu entries and keys do, and the rights check that
// guards the trading, inquiry, limit and position commands.
#include <QString>
#include <functional>
#include <span>

#include "session/CAppSession.h"

namespace CAppCommands {

// 1 when the function may run; 0 when a logged-on restricted user (type 3) of either market
// has it refused (the restricted-user message is shown then).
int CheckUserRights(int function);
// True when the row of rights marks `function` as refused; false for numbers outside the rows.
bool IsFunctionRefused(const unsigned (&row)[3], int function);

// "<name> not available!"
void ShowNotAvailable(const QString& name);

// Whether a command guarded by the logged-on user types may run now (user and branch limits,
// reset user, reset password, unlock user, SUOQL); true for every other id.
bool IsCommandAllowed(int id);

// Runs the application's handler of `id`. False when the application has no handler for it.
bool OnCommand(int id);

// A subsystem above the shell installs the handler of a command whose dialog it owns (reset
// password, unlock user, the idle time-out...). An installed handler runs after the command's
// user-type guard and before the "not available" answer; an empty function removes it.
void SetCommandHandler(int id, std::function<void()> handler);
bool HasCommandHandler(int id);

// Commands whose windows are built by other parts of the terminal and are not present yet:
// they answer with ShowNotAvailable and their menu name.
std::span<const int> CommandsNotYetAvailable();

// Task window commands, exposed for the frame and the tests.
void OpenTaskWindow(int rightsFunction, int type, bool create, int hideMode, int code);

} // namespace CAppCommands
