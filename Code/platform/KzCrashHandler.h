#pragma once
// Writes a crash file with a backtrace when the program dies of a fatal signal.
// The file is "<folder>/<stem>_<seconds since 1970>.dmp".
#include <string>

namespace kz {

void InstallCrashHandler(const std::string& folder, const std::string& stem);
// Path of the file the handler would write now (tests).
std::string CrashFilePath(long long secondsSince1970);

} // namespace kz
