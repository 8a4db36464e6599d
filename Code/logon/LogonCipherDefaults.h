#pragma once
// The key texts of the lending market's sign-on cipher. Terminal and test host both take them
// from here, so the two sides always agree.
//
// Each text is a setting: the terminal installs a KeyTextSource that looks the value up in its
// settings store and falls back to the built-in text given to it. Without one (the test host,
// unit tests) the built-in texts apply.
#include "settings/KzSettingNames.h"

#include <cstddef>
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

// (value name, built-in text) -> the text to use (kz::Service<KeyTextSource>(), any thread).
class KeyTextSource {
public:
    virtual ~KeyTextSource() = default;
    virtual std::string Read(const char* valueName, const std::string& builtIn) = 0;
};

// The fixed characters in force: the source's answer, or the built-in text when there is no
// source or it answers with an empty text; never longer than kKeyTextFixedChars.
std::string SignOnKeyText();
std::string ReplyKeyText();

} // namespace kz::logon
