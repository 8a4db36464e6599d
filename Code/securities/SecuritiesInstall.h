#pragma once
// What the program installs of the security windows, and the opening of a security's details
// band that a market watch hands its "View Details" to.
#include <cstdint>

class QWidget;
class CSecurityDescriptorWnd;

// Replaces the parent's previous details band with a new one for the token in the market's
// layout (0 capital market, 1 lending market), laid over the parent directly under `rowBottom`
// (above `rowTop` when there is no room below; at the parent's top when both are -1), shown and
// focused. Returns the band (owned by the parent).
CSecurityDescriptorWnd* OpenSecurityDescriptor(QWidget* parent, int market, int32_t token, int rowTop = -1,
                                               int rowBottom = -1);

// Hides every details band that is shown.
void HideSecurityDescriptors();

// The commands of the security windows (snap quote, active securities, market movement).
void InstallSecurities();
