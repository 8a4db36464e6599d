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

// Whether the menu offers to show or hide the caption: not while the frame's caption state
// (2 or 3) decides it.
inline bool DepthCaptionChoice(const CMDIChildView* view)
{
    const CMDIChild* frame = view->GetParentFrame();
    const int captionState = frame ? frame->Placement().byCaptionState : 0;
    return captionState != 2 && captionState != 3;
}

// The frame modes the market-by-price and market inquiry windows' default placement share.
inline void SetDepthFrameModes(PLACEMENT_RECORD& p)
{
    p.byVisibleState = 0;
    p.byMoveMode = 2;
    p.byResizeMode = 0;
    p.byOrderLevel = 20;
    p.byTabState = 2;
    p.byCaptionState = 0;
    p.dwDefaultValue = 1;
    p.byTitleLimit = 25;
    p.bySelectedTab = 0;
}
