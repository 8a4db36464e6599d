#pragma once
// Order entry installs what the main frame opens for it: the order-entry defaults dialog behind
// the menu command and the self-trade question. Called once by the program before the frame
// takes commands.
void InstallOrderEntry();
