// The host communication's log lines and notices for the frame reader's fuzz targets: bad input
// is what they are fed, so the lines it causes go nowhere. Linked in place of HostCommLog.cpp,
// whose outlets need the platform's services and Qt, which the wire code alone does not.
#include "hostcomm/HostCommLog.h"

namespace hostcomm {

void WriteAppLog(const std::string&) {}
void ShowNotice(const std::string&) {}

} // namespace hostcomm
