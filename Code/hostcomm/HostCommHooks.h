#pragma once
// Host communication installs itself: its log lines and the platform's go to appln.log, its
// notices to the message-box service, the gateway's invitations set the market's request credit, and the
// workers' thread windows make the network windows (worker 1 broadcast, worker 2 interactive).
// Called once by the program, and by tests that need it.
void InstallHostCommHooks();
