/*
 * Reads, checks and writes the text files of an upload: extension tests, file lines, field
 * splitting, number parsing, the result file and status texts. ReadFileLines calls ReadTextLine
 * until end of file, and ReadTextLine joins as many 1024-byte fgets pieces as one long line needs.
 * Both number parsers trim blanks with TrimmedWhite and refuse any other leftover text. Results
 * are 1 for success or a match and 0 otherwise.
 */
#include "core/UtilUpload.h"

#include "core/UtilText.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Indexed by the status number given to GetUploadStatusText; entry 0 and any number outside the
// table both give an empty text.
constexpr const char* kStatusTexts[] = {
    "",
    "Failed to load file.",
    "Failed to write to file.",
    "Failed to set timer.",
    "Upload process finished. See file for details.",
    "Upload process stopped. See file for details.",
    "Request sent to host.",
    "Waiting for response.",
    "lines processed.",
    "Loading file.",
    "Writing file.",
    "Please wait.",
    "Feature not available for this market.",
    "Upload process finished. Failed to write to file.",
    "Bulk uploading not allowed.",
    "Filename not specified.",
    "Only .txt or .csv are allowed to upload.",
    "Only .txt or .doc are allowed to upload.",
    "Only .txt are allowed to upload.",
    "Only .csv are allowed to upload.",
};

// Start of the last path component.
size_t LastComponent(const std::string& path)
{
    // Both slash kinds separate components, so "up\a.txt" gives 3 and a bare name gives 0.
    const size_t sep = path.find_last_of("/\\");
    return sep == std::string::npos ? 0 : sep + 1;
}

std::string TrimmedWhite(const std::string& s)
{
    size_t b = 0;
    size_t e = s.size();
    while (b < e && UtilText::IsSpace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && UtilText::IsSpace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

} // namespace

int UtilUpload::HasFileExtension(const std::string& fileName, const std::vector<std::string>& extensions)
{
    // Only ASCII A to Z are lowered and the extension keeps its point, so the list needs entries
    // such as ".csv"; "Data.CSV" then matches.
    std::string lower = fileName;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    const size_t start = LastComponent(lower);
    const size_t dot = lower.rfind('.');
    // A point before the last component does not count: "a.b/file" has no extension, while "file."
    // has the extension ".".
    const std::string extension = (dot == std::string::npos || dot < start) ? std::string() : lower.substr(dot);
    for (const std::string& e : extensions)
        if (extension == e)
            return 1;
    return 0;
}

int UtilUpload::ReadTextLine(std::FILE* stream, std::string& line)
{
    if (!stream)
        return 0;
    line.clear();
    char piece[1024];
    for (;;) {
        // At end of file the result is 1 with whatever was read, possibly nothing, so callers tell
        // the end by feof, not by the result.
        if (std::feof(stream))
            return 1;
        if (!std::fgets(piece, sizeof piece, stream)) {
            if (std::ferror(stream))
                return 0;
            return 1; // the end of the stream
        }
        const size_t n = std::strlen(piece);
        line.append(piece, n);
        // A piece without a line feed means a full buffer (a line over 1023 characters) or the end
        // of the file; either way the loop reads on.
        if (n > 0 && piece[n - 1] == '\n')
            return 1;
    }
}

int UtilUpload::ReadFileLines(const std::string& fileName, std::vector<std::string>& lines)
{
    std::FILE* f = std::fopen(fileName.c_str(), "r");
    if (!f)
        return 0;
    // Cleared only after the open succeeds, so a missing file leaves the caller's lines as they
    // were.
    lines.clear();
    int status = 1;
    try {
        // "a\nb\n" gives {"a\n", "b\n", ""}: after the last line feed feof is not yet set, so one
        // more call meets the end and returns an empty line. "a\nb" gives {"a\n", "b"}.
        while (!std::feof(f)) {
            std::string line;
            status = ReadTextLine(f, line);
            if (status != 1)
                break;
            lines.push_back(std::move(line));
        }
    } catch (...) {
        std::fclose(f);
        throw;
    }
    std::fclose(f);
    return status;
}

// Empty inner fields are kept but a trailing one is not: "a,,b," gives {"a", "", "b"}, and an
// empty line gives none. Quoted commas are not treated specially.
void UtilUpload::SplitCommaFields(const std::string& line, std::vector<std::string>& fields)
{
    fields.clear();
    size_t start = 0;
    for (;;) {
        const size_t comma = line.find(',', start);
        if (comma == std::string::npos) {
            if (start < line.size())
                fields.push_back(line.substr(start));
            return;
        }
        fields.push_back(line.substr(start, comma - start));
        start = comma + 1;
    }
}

int UtilUpload::ReadImportLine(std::vector<std::string>& fields, const std::string& text, const std::string& separator)
{
    if (text.empty())
        return 0;
    size_t empties = 0;
    size_t start = 0;
    for (;;) {
        const size_t pos = separator.empty() ? std::string::npos : text.find(separator, start);
        if (pos == std::string::npos) {
            if (start < text.size())
                fields.push_back(text.substr(start));
            break;
        }
        std::string field = text.substr(start, pos - start);
        if (field.empty())
            ++empties;
        fields.push_back(std::move(field));
        start = pos + 1;
    }
    // Fields are appended, so this count includes any already in the vector. Starting empty, "x;;"
    // with ";" gives {"x", ""}: one empty field of two, so 0. "a;b" gives 1.
    return empties + 1 == fields.size() ? 0 : 1;
}

int UtilUpload::ParseUploadAmount(const std::string& field, double& value)
{
    const std::string text = TrimmedWhite(field);
    // Decimal forms only: the library would also take hexadecimal and "nan"/"inf" texts. A
    // not-a-number passes every later range check of an upload (each comparison is false), so it
    // is refused here rather than sent to the host as a limit or a price.
    if (text.empty() || text.find_first_of("xXnN") != std::string::npos)
        return 0;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The parse must reach the end of the trimmed text, so " 12.5 " passes but "12abc" does not;
    // "1e999" fails through ERANGE.
    if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(v))
        return 0;
    value = v;
    return 1;
}

int UtilUpload::ParseUploadNumber(const std::string& field, int32_t& value)
{
    const std::string text = TrimmedWhite(field);
    if (text.empty())
        return 0;
    errno = 0;
    char* end = nullptr;
    // Base 10 with an optional sign; "4.2" stops at the point, so the end test refuses it. The
    // value is written only on success, so a refused field leaves it unchanged.
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // The 32-bit limits themselves count as out of range: a conversion that saturates cannot
    // tell them from the overflow it stands for.
    if (end != text.c_str() + text.size() || errno == ERANGE || v <= std::numeric_limits<int32_t>::min()
        || v >= std::numeric_limits<int32_t>::max())
        return 0;
    value = static_cast<int32_t>(v);
    return 1;
}

void UtilUpload::KeepDigitsOnly(std::string& field)
{
    std::string digits;
    for (char c : field)
        if (UtilText::IsDigit(static_cast<unsigned char>(c)))
            digits += c;
    field = std::move(digits);
}

void UtilUpload::StripFileExtension(char* path)
{
    // The last point of the whole path, also one in a folder name; the point stays.
    const size_t len = strnlen(path, 128);
    for (size_t i = len; i > 0; --i)
        if (path[i - 1] == '.') {
            // A point at the end keeps the text as it is; nothing is written past the 128 looked at.
            if (i < len)
                path[i] = '\0';
            return;
        }
    path[0] = '\0';
}

int UtilUpload::WriteUploadResultFile(const std::string& fileName, const std::vector<std::string>& lines)
{
    std::FILE* f = std::fopen(fileName.c_str(), "w");
    if (!f)
        return 0;
    int ok = 0;
    for (const std::string& line : lines) {
        ok = std::fwrite(line.data(), 1, line.size(), f) == line.size() ? 1 : 0;
        if (!ok)
            break;
    }
    // fclose flushes the buffer, so a write error that shows only there still gives 0.
    if (std::fclose(f) != 0)
        ok = 0;
    return ok;
}

void UtilUpload::GetUploadStatusText(std::string& text, int status)
{
    constexpr int count = static_cast<int>(sizeof kStatusTexts / sizeof kStatusTexts[0]);
    text = (status >= 0 && status < count) ? kStatusTexts[status] : "";
}
