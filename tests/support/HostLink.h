#pragma once
// The terminal's side of a link to the test host: the host listens on 127.0.0.1 on ports the
// system picks when it starts, so tests point the markets' interactive channels at those ports
// at run time and start the worker that makes the interactive windows. Broadcast ports are
// picked the same way.
#include "TestHost.h"

#include <cstdint>

class CKPlusThread;

namespace kztest {

// The market's interactive channel as TCP to the host on 127.0.0.1, with the invitations the
// host grants on connecting and after each request.
void RouteInteractiveToHost(testhost::TestHost& host, int market, uint16_t onConnect = 5, uint16_t afterEachRequest = 1);

// Worker 2 makes both markets' interactive windows; null when it did not start.
CKPlusThread* StartInteractiveWorker();

// Every worker stopped, and the window creators and the interactive lookup they used forgotten.
void StopWorkers();

} // namespace kztest
