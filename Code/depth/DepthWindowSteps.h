#pragma once
// Steps the depth windows share: their menus' configuration and caption entries, and the
// frame modes of their default placement.
#include "session/CAppSession.h"
#include "shell/CKOVAPLUSApp.h"
#include "shell/CMDIChild.h"
#include "shell/CMDIChildView.h"

// "System Configuration": the sheet opens on the colour page of the window's own type.
inline void OpenDepthColourPage(CMDIChildView* view)
{
    gApp.SelectColourPage(view->GetWindowType(), view);
    if (g_pTheApp)
        g_pTheApp->ShowSystemConfiguration();
}

// Whether the menu offers to show or hide the caption: not while the frame's caption state is
// locked.
inline bool DepthCaptionChoice(const CMDIChildView* view)
{
    const CMDIChild* frame = view->GetParentFrame();
    return frame == nullptr || !IsStateLocked(frame->Placement().byCaptionState);
}
