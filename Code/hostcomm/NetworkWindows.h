#pragma once
// Installs the creation of the network windows in the worker threads: worker 1 asks for the
// broadcast windows, worker 2 for the interactive ones. Call once at start-up, before the main
// frame starts its workers.
void InstallNetworkWindows();
