#pragma once
// The platform's lines for the application log. The platform cannot write appln.log itself (the
// log lives above it, with the settings): the program installs the writer as a service
// (kz::Service<kz::AppLog>()). Until then, and while the writer is already writing in the same
// thread, lines go nowhere.
#include <QString>

namespace kz {

class AppLog {
public:
    virtual ~AppLog() = default;
    // Any thread.
    virtual void Write(const QString& text) = 0;
};

// Any thread.
void WriteAppLog(const QString& text);

} // namespace kz
