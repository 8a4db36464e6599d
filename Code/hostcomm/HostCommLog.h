#pragma once
// The two outlets of the host-communication code besides window messages: the application log
// (appln.log) and the user notices that the transports show. Both are hooks so that the
// terminal routes them to its log writer and message-box service, and tests record them.
#include <functional>
#include <string>

namespace hostcomm {

using TextSink = std::function<void(const std::string&)>;

// One line of the application log.
void WriteAppLog(const std::string& text);
// A notice for the user (a message box that does not wait).
void ShowNotice(const std::string& text);

// Replace the outlets; an empty function restores the default (standard error).
void SetAppLogHook(TextSink sink);
void SetNoticeHook(TextSink sink);

} // namespace hostcomm
