/*
 * Tests the upload helpers: reading a file into lines, writing a result file, splitting comma
 * fields, parsing amounts and whole numbers, checking and stripping file extensions, and mapping
 * status codes to texts. The file tests use a fixture that writes named files under the gtest temp
 * directory. The fixture records each path it creates and deletes them all in TearDown. The other
 * tests call the helpers directly on literal input.
 */
#include "core/UtilUpload.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

class UploadFiles : public ::testing::Test
{
protected:
    // Each path is prefixed, so these files cannot clash with other tests' files in the shared
    // temp directory.
    std::string Path(const char* name) { return ::testing::TempDir() + "kz_upload_" + name; }
    std::string Write(const char* name, const std::string& content)
    {
        const std::string p = Path(name);
        // Written in binary so "\n" stays a single line feed on every platform, which the
        // line-splitting checks rely on.
        std::ofstream(p, std::ios::binary) << content;
        m_files.push_back(p);
        return p;
    }
    void TearDown() override
    {
        for (const std::string& p : m_files)
            std::remove(p.c_str());
    }
    std::vector<std::string> m_files;
};

TEST_F(UploadFiles, ReadFileLinesKeepsLineFeeds)
{
    std::vector<std::string> lines{"stale"};
    // Each line keeps its line feed. A final line feed yields one more empty line, and the old
    // "stale" content is replaced.
    ASSERT_EQ(UtilUpload::ReadFileLines(Write("a.txt", "a,b\nc,d\n"), lines), 1);
    EXPECT_EQ(lines, (std::vector<std::string>{"a,b\n", "c,d\n", ""}));

    // Without a final line feed there is no trailing empty entry.
    ASSERT_EQ(UtilUpload::ReadFileLines(Write("b.txt", "a,b\nc,d"), lines), 1);
    EXPECT_EQ(lines, (std::vector<std::string>{"a,b\n", "c,d"}));

    // An empty file still gives one empty line, not an empty vector.
    ASSERT_EQ(UtilUpload::ReadFileLines(Write("c.txt", ""), lines), 1);
    EXPECT_EQ(lines, (std::vector<std::string>{""}));

    const std::string longLine(2000, 'x');
    // A 2000-character line is read whole, not split into pieces.
    ASSERT_EQ(UtilUpload::ReadFileLines(Write("d.txt", longLine + "\nshort\n"), lines), 1);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], longLine + "\n");
    EXPECT_EQ(lines[1], "short\n");
}

TEST_F(UploadFiles, MissingFileLeavesTheArray)
{
    std::vector<std::string> lines{"kept"};
    // On a missing file the result is 0 and the vector keeps what it held.
    EXPECT_EQ(UtilUpload::ReadFileLines(Path("missing.txt"), lines), 0);
    EXPECT_EQ(lines, std::vector<std::string>{"kept"});
    std::string line;
    EXPECT_EQ(UtilUpload::ReadTextLine(nullptr, line), 0);
}

TEST_F(UploadFiles, WriteResultFile)
{
    const std::string p = Path("result.txt");
    m_files.push_back(p);
    EXPECT_EQ(UtilUpload::WriteUploadResultFile(p, {"line 1,OK\n", "line 2,", "Rejected\n"}), 1);
    std::stringstream content;
    content << std::ifstream(p).rdbuf();
    EXPECT_EQ(content.str(), "line 1,OK\nline 2,Rejected\n");

    // An empty list returns 0, yet the file is still created and left empty, truncating the
    // earlier content.
    EXPECT_EQ(UtilUpload::WriteUploadResultFile(p, {}), 0);
    std::ifstream empty(p);
    EXPECT_TRUE(empty.good());
    EXPECT_EQ(empty.peek(), std::char_traits<char>::eof());

    // A path in a folder that does not exist returns 0.
    EXPECT_EQ(UtilUpload::WriteUploadResultFile("/nonexistent-dir/result.txt", {"x"}), 0);
}

TEST(Upload, SplitCommaFields)
{
    struct Case { const char* line; std::vector<std::string> fields; };
    const Case cases[] = {
        {",x,,y,", {"", "x", "", "y"}},
        {"a,b\n", {"a", "b\n"}},
        {"", {}},
        {"single", {"single"}},
        {",,", {"", ""}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> fields{"old"};
        UtilUpload::SplitCommaFields(c.line, fields);
        EXPECT_EQ(fields, c.fields) << c.line;
    }
}

TEST(Upload, ReadImportLine)
{
    struct Case { const char* text; int result; };
    // Results for these inputs: "x,y", ",," and "a,b,c" give 1; a single field, "x,,", ",y" and
    // empty text give 0.
    const Case cases[] = {{"x,y", 1}, {"x", 0}, {"x,,", 0}, {",y", 0}, {"", 0}, {",,", 1}, {"a,b,c", 1}};
    for (const Case& c : cases) {
        std::vector<std::string> fields;
        EXPECT_EQ(UtilUpload::ReadImportLine(fields, c.text, ","), c.result) << c.text;
    }
    std::vector<std::string> fields{"keep"};
    // Fields are appended after what the vector already holds, and the separator is the given
    // text.
    UtilUpload::ReadImportLine(fields, "a|b", "|");
    EXPECT_EQ(fields, (std::vector<std::string>{"keep", "a", "b"}));
}

TEST(Upload, ParseUploadAmount)
{
    double v = -1;
    // Surrounding spaces and a line feed are accepted, and exponent notation is read.
    EXPECT_EQ(UtilUpload::ParseUploadAmount(" 12.5 \n", v), 1);
    EXPECT_EQ(v, 12.5);
    EXPECT_EQ(UtilUpload::ParseUploadAmount("-1e3", v), 1);
    EXPECT_EQ(v, -1000);
    v = 7;
    // Trailing junk, blank text, overflow, infinities, NaN in any case, hex and a decimal comma
    // are all refused, and v keeps 7.
    for (const char* bad : {"12.5x", "", "   ", "1e999", "inf", "-INF", "nan", "NaN", "0x10", "1,5"})
        EXPECT_EQ(UtilUpload::ParseUploadAmount(bad, v), 0) << bad;
    EXPECT_EQ(v, 7);
}

TEST(Upload, ParseUploadNumber)
{
    int32_t v = 0;
    EXPECT_EQ(UtilUpload::ParseUploadNumber("-45", v), 1);
    EXPECT_EQ(v, -45);
    // A leading plus sign and spaces around the number are accepted.
    EXPECT_EQ(UtilUpload::ParseUploadNumber(" +7 ", v), 1);
    EXPECT_EQ(v, 7);
    EXPECT_EQ(UtilUpload::ParseUploadNumber("2147483646", v), 1);
    EXPECT_EQ(v, 2147483646);
    EXPECT_EQ(UtilUpload::ParseUploadNumber("-2147483647", v), 1);
    EXPECT_EQ(v, -2147483647);
    v = 9;
    // The limits themselves are where the conversion saturates: refused with the overflows.
    for (const char* bad : {"4.5", "12345678901", "2147483647", "-2147483648", "2147483648", "-2147483649", "", "12a",
                            "99999999999999999999"})
        EXPECT_EQ(UtilUpload::ParseUploadNumber(bad, v), 0) << bad;
    EXPECT_EQ(v, 9);
}

TEST(Upload, FileNames)
{
    const std::vector<std::string> allowed{".txt", ".csv"};
    // The extension match ignores case and looks only at the last path part. "data.csv.bak" and a
    // ".csv" folder name do not match.
    EXPECT_EQ(UtilUpload::HasFileExtension("BASKET.TXT", allowed), 1);
    EXPECT_EQ(UtilUpload::HasFileExtension("/home/u/data.csv", allowed), 1);
    EXPECT_EQ(UtilUpload::HasFileExtension("data.csv.bak", allowed), 0);
    EXPECT_EQ(UtilUpload::HasFileExtension("noext", allowed), 0);
    EXPECT_EQ(UtilUpload::HasFileExtension("/home/u.csv/noext", allowed), 0);

    struct Case { const char* in; const char* out; };
    // The text is cut just after its last point, even when that point lies in a folder name. With
    // no point at all it becomes empty.
    const Case cases[] = {
        {"C:\\a.b\\file.txt", "C:\\a.b\\file."},
        {"C:\\a.b\\file", "C:\\a."}, // the last point may stand in a folder name
        {"C:\\file", ""},
        {"/home/u/a.b/orders.csv", "/home/u/a.b/orders."},
        {"/home/u/a.b/orders", "/home/u/a."},
        {"x.tar.gz", "x.tar."},
    };
    for (const Case& c : cases) {
        char buf[160];
        std::strcpy(buf, c.in);
        UtilUpload::StripFileExtension(buf);
        EXPECT_STREQ(buf, c.out) << c.in;
    }
    std::string digits = "12-34 A5";
    // Every non-digit character, including letters, dashes and spaces, is removed.
    UtilUpload::KeepDigitsOnly(digits);
    EXPECT_EQ(digits, "12345");
}

TEST(Upload, StatusTexts)
{
    const char* expected[] = {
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
    std::string text;
    // Codes 0 to 19 each map to their text, and code 0 to an empty text. The "x" set before each
    // call shows the text is replaced, not appended.
    for (int code = 0; code < 20; ++code) {
        text = "x";
        UtilUpload::GetUploadStatusText(text, code);
        EXPECT_EQ(text, expected[code]) << code;
    }
    // Codes outside 0 to 19 give an empty text.
    for (int code : {-1, 20, 99}) {
        text = "x";
        UtilUpload::GetUploadStatusText(text, code);
        EXPECT_EQ(text, "") << code;
    }
}

} // namespace
