#pragma once
// What the frame and the application need of the libraries that sit above the shell: the logon
// window and the sign-off bar (logon), the "System Configuration" sheet (configuration), the
// colour scheme of a new logon window (colours) and the message server's on-line filters. The
// program installs one implementation (kz::app::Terminal); a test installs its own for the time
// of a test (kz::Installed).
//
// Each member's own body is what the shell can do alone, which is what runs while nothing is
// installed: a test overrides only the members it looks at.
#include "platform/KzServices.h"

class QWidget;

namespace kz {

class FramePeers {
public:
    // Results of the sign-off bar as the frame reads them.
    static constexpr int kSignOffStay = 0;   // the session goes on (cancelled, unlocked, logged off)
    static constexpr int kSignOffExit = 1;   // the user chose to leave the program

    virtual ~FramePeers() = default;

    // Makes the logon window once every broadcast is up; false when it could not be made.
    // Alone: nothing is made, and the frame goes on as if it had been.
    virtual bool CreateLogonWindow();
    // Colours the logon window just made from the current colour scheme. Alone: nothing.
    virtual void ColourLogonWindow();
    // Clears the logon window's first input field when the logon window exists. Alone: nothing.
    virtual void ClearLogonFirstField();

    // Runs the sign-off bar modally over `parent`. startLocked: the idle lock opened it (the bar
    // asks for the password); otherwise the user closed the main window with a market logged on.
    // Alone: a plain locked notice, kSignOffStay.
    virtual int RunSignOff(QWidget* parent, bool startLocked);
    // Ends an open sign-off bar (a log-off brought the logon window back). Alone: nothing.
    virtual void CloseSignOff();

    // Runs the "System Configuration" sheet modally over `parent`: IDOK or IDCANCEL. Alone: an
    // empty sheet with the caption.
    virtual int RunConfiguration(QWidget* parent);

    // Makes the frame's one hidden print view, which every window's report goes to. Alone: none
    // (nothing prints).
    virtual QWidget* CreatePrintView(QWidget* frame);

    // Stores the message windows' on-line filters for the user of `market` (the log-off's save).
    // Alone: nothing.
    virtual void SaveOnlineFilters(short market);
};

// The installed peers, else the shell's own bodies.
FramePeers& Peers();

} // namespace kz
