#pragma once
// Small stand-ins for the views of the task windows that other subsystems own, registered under
// their window types so that the factory can create every type. A subsystem that brings its real
// view registers it for the type (RegisterViewClass) and replaces the stand-in.
#include "platform/KzTypes.h"

// What the factory asks of the message windows after making them.
class IMessageLines {
public:
    virtual ~IMessageLines() = default;
    // Redraws the window's grid from its stored lines (unless a message-area download runs).
    virtual void RefreshMessageLines(BOOL reset) = 0;
};

// Registers the stand-ins once; later registrations of a type win.
void RegisterStubViews();
