#pragma once
// Installs the commands of the limits windows with the application shell: "Order Limits",
// "User/Branch Limits", the SUOQL window, the client master and the debarred client list.
void InstallLimitsHooks();
