#pragma once
// The platform's lines for the application log. The platform cannot write appln.log itself (the
// log lives above it, with the settings); the program installs the writer at start-up. Until
// then, and while the writer is already writing in the same thread, lines go nowhere.
#include <QString>

#include <functional>

namespace kz {

using AppLogWriter = std::function<void(const QString& text)>;
void SetAppLogWriter(AppLogWriter writer);
// Any thread.
void WriteAppLog(const QString& text);

} // namespace kz
