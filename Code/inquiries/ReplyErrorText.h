#pragma once
// The host's text in an error reply to an inquiry of the lending market (outstanding orders,
// previous trades, activity log).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

inline constexpr std::size_t kReplyErrorTextAt = 50;
inline constexpr std::size_t kReplyErrorTextSize = 128;

// The text of an error reply of `size` bytes: at most kReplyErrorTextSize characters from
// kReplyErrorTextAt, up to its terminator and never past the received bytes.
inline std::string ReplyErrorText(const uint8_t* reply, std::size_t size)
{
    if (!reply || size <= kReplyErrorTextAt)
        return {};
    const char* p = reinterpret_cast<const char*>(reply + kReplyErrorTextAt);
    return std::string(p, strnlen(p, std::min(kReplyErrorTextSize, size - kReplyErrorTextAt)));
}

// The same text up to and including its last '.'; empty when it has none.
inline std::string ReplyErrorSentences(const uint8_t* reply, std::size_t size)
{
    const std::string text = ReplyErrorText(reply, size);
    const std::size_t dot = text.rfind('.');
    return dot == std::string::npos ? std::string() : text.substr(0, dot + 1);
}
