#pragma once
// The window layout themes of a user: the least that logon completion needs. The themes
// themselves are saved and applied by the configuration subsystem's theme classes.
#include "platform/KzTypes.h"

class CTheme {
public:
    virtual ~CTheme() = default;
    // Removes the temporary copies of the themes a session left behind; none are kept here yet,
    // so there is nothing to remove.
    void DeleteTemporaryThemes();
    // Makes the user's "DefaultTheme" of the first logged-on market the current theme.
    void ApplyDefaultTheme();
};
