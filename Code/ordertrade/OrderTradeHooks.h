#pragma once
// Order and trade processing installs itself into the host message layer: the lending market's
// host helper, the slip hand-over to the print thread, and what a message-area download switches
// (online printing, the CSV writers' extra lines). Called once by the program, and by tests
// that run the message classes.
void InstallOrderTradeHooks();
