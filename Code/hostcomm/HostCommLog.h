#pragma once
// The two outlets of the host-communication code besides window messages: the application log
// (appln.log) and the user notices that the transports show. They go through the platform's
// services (kz::AppLog, kz::BoxPresenter), so the terminal's log writer and message boxes get
// them and tests record them; with neither installed they go to standard error.
#include <string>

namespace hostcomm {

// One line of the application log.
void WriteAppLog(const std::string& text);
// A notice for the user (a message box that does not wait).
void ShowNotice(const std::string& text);

} // namespace hostcomm
