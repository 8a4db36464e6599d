#pragma once
// Puts the configuration's commands into the frame's command table.
void InstallConfiguration();
