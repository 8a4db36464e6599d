#pragma once
// The command table: every command id of the main menu, the two key tables, the toolbar and the
// frame's own commands has exactly one entry, with the rights check that runs before it, the rule
// that enables it and its handler. The shell's own commands carry their handler in the table;
// every other library registers the handler of the commands whose windows it owns, once, at
// install time. A command without a handler is a disabled menu entry and toolbar button, and its
// key does nothing beyond what the active task window does with it.
#include <QString>
#include <functional>
#include <span>
#include <vector>

#include "session/CAppSession.h"

class FrameAccess;

namespace CAppCommands {

// Who serves a command.
enum class Served {
    Application, // the table's handler (the shell's own, or one a library registers)
    TaskWindow,  // only the active task window (editing keys, the logon window's keys...)
};

struct Command {
    int id = 0;
    // Short name, for the log and the tests.
    const char* name = "";
    // Runs before the handler: false when the command is refused (the refusal is then shown).
    bool (*rights)() = nullptr;
    // Whether the menu entry, the toolbar button and the key may be used now; null: always.
    bool (*enabled)() = nullptr;
    // The shell's own handler; null for a command whose handler a library registers.
    void (*handler)() = nullptr;
    Served served = Served::Application;
    // The library expected to register the handler (for the log and the tests); null when the
    // shell holds it, or when nothing serves the id (keys and buttons kept for their place only).
    const char* owner = nullptr;
};

// The table, and one entry of it (null for an id that no menu, key or button carries).
std::span<const Command> Commands();
const Command* FindCommand(int id);

// 1 when the function may run; 0 when a logged-on restricted user (type 3) of either market
// has it refused (the restricted-user message is shown then).
int CheckUserRights(int function);
// True when the row of rights marks `function` as refused; false for numbers outside the rows.
bool IsFunctionRefused(const unsigned (&row)[3], int function);

// "<name> not available!"
void ShowNotAvailable(const QString& name);

// The one registration call: a library gives the handler of a command of the table. An id that
// the table does not hold, or that already has a handler (the shell's own or a registered one),
// is a programming error: the handler is refused, the application log names the id and
// RefusedRegistrations() keeps it. An empty function removes a registered handler (tests).
bool SetCommandHandler(int id, std::function<void()> handler);
// The ids whose registration was refused, in the order they came.
const std::vector<int>& RefusedRegistrations();
// Forgets every registered handler and refusal: a terminal that starts registers its own, over
// no handler of one that ended before it in this process.
void ClearCommandHandlers();

// Whether the command has a handler (its own or a registered one).
bool HasCommandHandler(int id);
// The enabling rule of the command (true for an id without one); says nothing of the handler.
bool IsCommandAllowed(int id);
// What a menu entry or toolbar button shows: a handler, and its enabling rule allows it.
bool IsCommandEnabled(int id);

// Runs the command `id` as the user's menu entry, key or button does: the enabling rule, the
// rights check, then the handler. False when the table holds no handler for the id (an unknown
// id, a command without a handler, or one only the active task window serves). The frame's own
// commands act on `frame`, the frame the command came to (the program's main frame when null).
bool OnCommand(int id, FrameAccess* frame = nullptr);
// Runs the handler alone, without the enabling rule and the rights (a caller that already
// asked, as the logon's self-trade question asks for the order-entry defaults dialog).
bool RunHandler(int id);

// Task window commands, exposed for the tests.
void OpenTaskWindow(int rightsFunction, int type, bool create, int hideMode, int code);

} // namespace CAppCommands
