#pragma once
// What the shell's services ask of the main frame, so that they reach it without its class: the
// command table (CAppCommands), the log-off (CUtilSession) and the session's widget services
// (SessionUi) stand below the frame, which implements this and runs them.
#include "platform/KzWindow.h"
#include "settings/CAppRegistry.h"

#include <QString>

class FrameAccess {
public:
    virtual ~FrameAccess() = default;

    // A passing notice in the frame's status line (the reason a command could not act).
    virtual void ShowStatusText(const QString& text) = 0;
    // The main menu shown or hidden, and toggled by Menu Bar.
    virtual void ShowMainMenu(bool show) = 0;
    virtual void ToggleMainMenu() = 0;
    virtual void ToggleToolbar() = 0;
    virtual bool IsToolbarShown() const = 0;
    virtual bool IsToolbarFlat() const = 0;
    virtual void SetToolbarFlat(bool flat) = 0;
    virtual void ShowAbout() = 0;
    // The "System Configuration" sheet over the frame.
    virtual void ShowSystemConfiguration() = 0;
    // Puts the keys of accelerator table `id` in force.
    virtual void SetAcceleratorTable(int id) = 0;
    // The frame's share of the settings a log-off saves.
    virtual FrameSettingsState FrameSettings() const = 0;
    // Asks the frame to close (as the system's Close would).
    virtual void RequestClose() = 0;
    // Runs command `id` later, from the frame's message queue, as a key would.
    virtual void PostCommand(int id) = 0;

    // The frame behind a window (the session's main frame), or null when it is none.
    static FrameAccess* Of(KzWindow* window) { return dynamic_cast<FrameAccess*>(window); }
};
