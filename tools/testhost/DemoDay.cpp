/*
 * Turns values into words separated by spaces and newlines, and back again. Writer appends each
 * value as one word: tags with "#", integers in decimal, reals in hexadecimal floating point, and
 * texts and bytes in lowercase hex. Reader takes the words back in the same order, and its first
 * failure makes every later read fail. WriteWhole and ReadWhole carry the whole text to and from a
 * file: writing goes through a ".part" file renamed into place, and reading is capped at
 * kMaxFileBytes.
 */
#include "DemoDay.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace testhost::day {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Only the lowercase digits of kHex count, so FromHex refuses a word holding, say, 'A'.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::string ToHex(const uint8_t* data, std::size_t size)
{
    // An empty value is written as "-", so that every value is one word.
    if (size == 0)
        return "-";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out += kHex[data[i] >> 4];
        out += kHex[data[i] & 15];
    }
    return out;
}

bool FromHex(const std::string& word, Bytes& out, std::size_t maxSize)
{
    out.clear();
    if (word == "-")
        return true;
    // Checked before reserving: "abc" fails for its odd length, and with maxSize 2, "aabbcc" (3
    // bytes) fails unread.
    if (word.size() % 2 != 0 || word.size() / 2 > maxSize)
        return false;
    out.reserve(word.size() / 2);
    for (std::size_t i = 0; i < word.size(); i += 2) {
        // word[i + 1] exists because the size was checked to be even.
        const int high = HexValue(word[i]), low = HexValue(word[i + 1]);
        if (high < 0 || low < 0)
            return false;
        // For example, "a5" gives 10 << 4 | 5 = 165.
        out.push_back(uint8_t(high << 4 | low));
    }
    return true;
}

} // namespace

void Writer::Word(const std::string& word)
{
    // No space goes at the start of the text or right after a newline from Line(), so no line
    // begins with a space.
    if (!m_text.empty() && m_text.back() != '\n')
        m_text += ' ';
    m_text += word;
}

Writer& Writer::Tag(const char* name)
{
    Word(std::string("#") + name);
    return *this;
}

Writer& Writer::Int(int64_t value)
{
    Word(std::to_string(value));
    return *this;
}

Writer& Writer::Real(double value)
{
    char text[64];
    // %a keeps every bit, e.g. 1.5 becomes 0x1.8p+0, which strtod reads back exactly; NaN and
    // infinities are written as 0 because Reader::Real refuses them.
    std::snprintf(text, sizeof text, "%a", std::isfinite(value) ? value : 0.0);
    Word(text);
    return *this;
}

Writer& Writer::Text(const std::string& text)
{
    Word(ToHex(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    return *this;
}

Writer& Writer::Blob(const Bytes& bytes)
{
    Word(ToHex(bytes.data(), bytes.size()));
    return *this;
}

Writer& Writer::Line()
{
    m_text += '\n';
    return *this;
}

Reader::Reader(std::string text) : m_text(std::move(text)) {}

bool Reader::Fail()
{
    m_ok = false;
    return false;
}

bool Reader::Next(std::string& word)
{
    // After a failure, every read returns false without moving m_at.
    if (!m_ok)
        return false;
    while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\n'))
        ++m_at;
    const std::size_t start = m_at;
    while (m_at < m_text.size() && m_text[m_at] != ' ' && m_text[m_at] != '\n')
        ++m_at;
    // Running out of words is a failure, not an end; AtEnd is the check for the end.
    if (start == m_at)
        return Fail();
    word.assign(m_text, start, m_at - start);
    return true;
}

bool Reader::AtEnd()
{
    while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\n'))
        ++m_at;
    return m_at == m_text.size();
}

bool Reader::Tag(const char* name)
{
    std::string word;
    if (!Next(word))
        return false;
    return word == std::string("#") + name ? true : Fail();
}

bool Reader::Int(int64_t& value, int64_t low, int64_t high)
{
    std::string word;
    // 20 characters is the length of "-9223372036854775808", so any longer word cannot be in
    // range.
    if (!Next(word) || word.size() > 20)
        return Fail();
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(word.c_str(), &end, 10);
    // errno catches overflow, and the end check refuses trailing characters as in "12x".
    if (errno != 0 || end != word.c_str() + word.size() || v < low || v > high)
        return Fail();
    value = v;
    return true;
}

bool Reader::Real(double& value)
{
    std::string word;
    if (!Next(word) || word.size() > 40)
        return Fail();
    char* end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    if (end != word.c_str() + word.size() || !std::isfinite(v))
        return Fail();
    value = v;
    return true;
}

bool Reader::Text(std::string& text, std::size_t maxSize)
{
    Bytes bytes;
    if (!Blob(bytes, maxSize))
        return false;
    text.assign(bytes.begin(), bytes.end());
    return true;
}

bool Reader::Blob(Bytes& bytes, std::size_t maxSize)
{
    std::string word;
    if (!Next(word))
        return false;
    return FromHex(word, bytes, maxSize) ? true : Fail();
}

bool Reader::Count(std::size_t& count)
{
    int64_t n = 0;
    // Int has already called Fail, so this only passes the failure on.
    if (!Int(n, 0, int64_t(kMaxEntries)))
        return false;
    count = std::size_t(n);
    return true;
}

bool WriteWhole(const std::string& path, const std::string& text)
{
    // The process may be killed at any instant: the day's file is only ever replaced by a whole
    // one. (A crash of the machine itself is not guarded against: no flush to the disk is asked.)
    const std::string temporary = path + ".part";
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // The file is closed even after a short write, and the partial ".part" file is removed.
    if (std::fclose(f) != 0 || !written) {
        std::remove(temporary.c_str());
        return false;
    }
    // The old file stays untouched until this rename succeeds; if it fails, the ".part" file
    // remains.
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

std::optional<std::string> ReadWhole(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return std::nullopt;
    std::string text;
    char buffer[65536];
    std::size_t n = 0;
    bool tooLarge = false;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        // Checked before appending, so a file of exactly kMaxFileBytes is read but one byte more
        // is refused.
        if (text.size() + n > kMaxFileBytes) {
            tooLarge = true;
            break;
        }
        text.append(buffer, n);
    }
    // fread returns 0 both at end of file and on an error, so ferror tells the two apart.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (tooLarge || failed)
        return std::nullopt;
    return text;
}

} // namespace testhost::day
