#pragma once
// The resize lock of a depth window's frame: 1 hands the focus on to the market watch when the
// frame is next reached from another task window, 2 lets the window's own view take it.
#include "shell/CMDIChild.h"
#include "shell/CMDIChildView.h"

inline void SetFrameResizeLock(const CMDIChildView* view, u8 value, bool andSaved = false)
{
    if (CMDIChild* frame = view ? view->GetParentFrame() : nullptr) {
        if (andSaved)
            frame->SetAndSaveResizeLock(value);
        else
            frame->SetResizeLock(value);
    }
}
