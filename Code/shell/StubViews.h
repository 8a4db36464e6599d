#pragma once
// Small stand-ins for the views of the task windows that other subsystems own, registered under
// their window types so that the factory can create every type. A subsystem that brings its real
// view registers it for the type (RegisterViewClass) and replaces the stand-in.
#include "session/IMessageLines.h"

// Registers the stand-ins once; later registrations of a type win.
void RegisterStubViews();
