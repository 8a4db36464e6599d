#pragma once
// What the program installs of the market watch: the view class of window type 7, the broadcast
// handler that worker 5 creates for window type 24, and the block-carrying messages between them.
void InstallMarketWatch();
