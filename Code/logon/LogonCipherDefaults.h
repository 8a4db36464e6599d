#pragma once
// The key texts of the lending market's sign-on cipher. Terminal and test host both take them
// from here, so the two sides always agree.
//
// Each text is a setting: the terminal installs a reader at start that looks the value up in
// its settings store and falls back to the built-in text given to it. Without a reader (the
// test host, unit tests) the built-in texts apply.
#include "settings/KzSettingNames.h"

#include <cstddef>
#include <functional>
#include <string>

namespace kz::logon {

// Value names in "Application Settings".
inline constexpr const char* kSignOnKeyTextName = kz::reg::kSignOnKeyText;
inline constexpr const char* kReplyKeyTextName = kz::reg::kSignOnReplyKeyText;

// Each key text carries this many fixed characters; a longer stored value is cut to it.
inline constexpr std::size_t kKeyTextFixedChars = 247;

// The built-in texts (247 printable characters each).
const char* DefaultSignOnKeyText();
const char* DefaultReplyKeyText();

// Reader: (value name, built-in text) -> the text to use. Installing an empty function restores
// the built-in texts. Safe to call from any thread.
using KeyTextReader = std::function<std::string(const char* valueName, const std::string& builtIn)>;
void SetKeyTextReader(KeyTextReader reader);

// The fixed characters in force: the reader's answer, or the built-in text when there is no
// reader or it answers with an empty text; never longer than kKeyTextFixedChars.
std::string SignOnKeyText();
std::string ReplyKeyText();

} // namespace kz::logon
