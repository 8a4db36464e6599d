#pragma once
// Installs the commands of the limits windows with the application shell: "Order Limits" and
// "User/Branch Limits".
void InstallLimitsHooks();
