#pragma once
// The demo exchange's day as a file: what the market and the order book hold, written whole under
// a temporary name and renamed over the day's file, so that a host killed at any moment leaves
// either the day as it was or the day as it became, never half of one. The form is plain text, one
// value a word: numbers in decimal, real numbers exactly (hexadecimal floating point), texts and
// bytes in hexadecimal, each part opened by its name, so that a file of another form or version
// is refused whole rather than read wrong.
#include "TestHost.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace testhost::day {

// The largest day file read (a day of the demo is a few hundred kilobytes).
inline constexpr std::size_t kMaxFileBytes = 64u * 1024u * 1024u;
// The most entries a list of the day may hold.
inline constexpr std::size_t kMaxEntries = 1000000;
// The ranges of the values read back.
inline constexpr int64_t kI32Min = std::numeric_limits<int32_t>::min(), kI32Max = std::numeric_limits<int32_t>::max();
inline constexpr int64_t kU32Max = std::numeric_limits<uint32_t>::max();
inline constexpr int64_t kI64Min = std::numeric_limits<int64_t>::min(), kI64Max = std::numeric_limits<int64_t>::max();

class Writer
{
public:
    Writer& Tag(const char* name);
    Writer& Int(int64_t value);
    Writer& Real(double value);
    Writer& Text(const std::string& text);
    Writer& Blob(const Bytes& bytes);
    // Ends a line (only for a reader's eye).
    Writer& Line();
    const std::string& Str() const { return m_text; }

private:
    void Word(const std::string& word);
    std::string m_text;
};

// Reads what a Writer wrote, in the same order. The first mismatch (a missing or unexpected
// tag, a word that is not of its kind, a value out of its range, a list longer than its bound)
// makes every later read fail; Ok() tells whether all went well.
class Reader
{
public:
    explicit Reader(std::string text);
    bool Tag(const char* name);
    // A whole number within [low, high].
    bool Int(int64_t& value, int64_t low, int64_t high);
    template <class T>
    bool Number(T& value, int64_t low, int64_t high)
    {
        int64_t v = 0;
        if (!Int(v, low, high))
            return false;
        value = T(v);
        return true;
    }
    bool Real(double& value);
    bool Text(std::string& text, std::size_t maxSize);
    bool Blob(Bytes& bytes, std::size_t maxSize);
    // A count of list entries, at most kMaxEntries.
    bool Count(std::size_t& count);
    bool Ok() const { return m_ok; }
    bool AtEnd();

private:
    bool Next(std::string& word);
    bool Fail();
    std::string m_text;
    std::size_t m_at = 0;
    bool m_ok = true;
};

// Writes `text` to `path` whole: into `path` + ".part", then renamed over `path`.
bool WriteWhole(const std::string& path, const std::string& text);
// The file's text; nullopt when it cannot be read or is larger than kMaxFileBytes.
std::optional<std::string> ReadWhole(const std::string& path);

} // namespace testhost::day
