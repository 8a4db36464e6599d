#pragma once
// The session's services that need widgets. The session object (session/CAppSession.h) links no
// GUI; the frame and the logon window reach these instead.
namespace sessionui {

// The screen scale factors and the full message window's rows, from the primary screen.
void InitScreenFactors();
// The main frame's toolbar height less 2; 0 without a toolbar.
int GetToolbarHeight();
// Rebuilds the hidden short-description list from the logged-on markets' databases.
void LoadShortDescCombo();
// Rebuilds the hidden symbol lists and the short-description list (GUI thread). 1 when the
// security table could be read.
int CheckSecurityTable();
// Refills the symbol lists (and the date fields' expiry list) from the security table as it is
// now, telling the user nothing: at the end of a logon, whose update may have brought securities
// after the check. 1 when the table held securities (the lists are then complete), 0 when it held
// none or no common database is open (the lists then stay as they were).
int RefreshSymbolLists();
// Brings the logon window back over the frame when no market is logged on, or when one is
// (to log on to the other market) and no download runs.
void ReturnToLogon();

} // namespace sessionui
