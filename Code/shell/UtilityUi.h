#pragma once
// The shared services that work on widgets: window lookup and focus, the market watch panes,
// control texts and the log-off. They keep no state of their own, so one object serves every
// caller; the widget-free services are the session's m_Utility (session/CUtility.h).
#include "shell/CUtilControlText.h"
#include "shell/CUtilPanes.h"
#include "shell/CUtilSession.h"
#include "shell/CUtilWindows.h"

class UtilityUi : public CUtilWindows,
                  public CUtilPanes,
                  public CUtilControlText,
                  public CUtilSession {
public:
    UtilityUi() = default;
    UtilityUi(const UtilityUi&) = delete;
    UtilityUi& operator=(const UtilityUi&) = delete;
};

// The program's one UtilityUi.
inline UtilityUi& ShellUtility()
{
    static UtilityUi utility;
    return utility;
}
