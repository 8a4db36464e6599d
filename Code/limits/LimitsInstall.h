#pragma once
// Installs the commands of the limits windows with the application shell: "Order Limits",
// "User/Branch Limits" and the SUOQL window.
void InstallLimitsHooks();
