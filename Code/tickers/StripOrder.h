#pragma once
// The ticker strips and the index window stay above the task windows whatever placement a theme
// recorded for them (one written before they kept an order level has none): their order level is
// not the user's to change.
#include "session/CAppSession.h"
#include "shell/CMDIChild.h"

inline void KeepStripOrderLevel(CMDIChild* frame, u8 level)
{
    if (!frame || frame->Placement().byOrderLevel == level)
        return;
    frame->Placement().byOrderLevel = level;
    gApp.UpdateWindowOrder(frame, level);
    if (frame->isVisible())
        frame->raise();
}
