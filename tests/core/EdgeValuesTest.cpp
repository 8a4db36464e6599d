// The edge values of the upload and rate helpers in one table, each with the answer the terminal
// gives. Two answers are deliberate: a not-a-number amount is refused (it would pass every later
// range check of an upload and reach the host), and a rate that has no logarithm is 0 (the
// windows show it; "nan" is no rate).
#include "core/UtilText.h"
#include "core/UtilUpload.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

namespace kzt_edge_values_test {

namespace {

std::string Stripped(const char* path)
{
    char buffer[160] = {};
    std::strncpy(buffer, path, sizeof buffer - 1);
    UtilUpload::StripFileExtension(buffer);
    return buffer;
}

std::string Number(const char* field)
{
    int32_t v = 7;
    const int ok = UtilUpload::ParseUploadNumber(field, v);
    return std::to_string(ok) + ":" + std::to_string(v);
}

std::string Amount(const char* field)
{
    double v = 7;
    const int ok = UtilUpload::ParseUploadAmount(field, v);
    return std::to_string(ok) + ":" + (std::isnan(v) ? std::string("nan") : std::to_string(v));
}

std::string Rate(int32_t a, int32_t b, int32_t c, double t)
{
    const double r = UtilText::ComputeLogRatioRate(a, b, c, t);
    return std::isnan(r) ? "nan" : std::to_string(r);
}

} // namespace

TEST(EdgeValues, UploadAndRateHelpers)
{
    struct Row { const char* what; std::function<std::string()> run; std::string expected; };
    const Row rows[] = {
        {"number 2147483647", [] { return Number("2147483647"); }, "0:7"},
        {"number -2147483648", [] { return Number("-2147483648"); }, "0:7"},
        {"number 2147483646", [] { return Number("2147483646"); }, "1:2147483646"},
        {"number -45", [] { return Number("-45"); }, "1:-45"},
        {"number eleven digits", [] { return Number("12345678901"); }, "0:7"},
        {"amount nan (refused on purpose)", [] { return Amount("nan"); }, "0:7.000000"},
        {"amount 1e999", [] { return Amount("1e999"); }, "0:7.000000"},
        {"amount inf", [] { return Amount("inf"); }, "0:7.000000"},
        {"amount ' 12.5 '", [] { return Amount(" 12.5 "); }, "1:12.500000"},
        {"strip C:\\a.b\\file.txt", [] { return Stripped("C:\\a.b\\file.txt"); }, "C:\\a.b\\file."},
        {"strip C:\\a.b\\file", [] { return Stripped("C:\\a.b\\file"); }, "C:\\a."},
        {"strip C:\\file", [] { return Stripped("C:\\file"); }, ""},
        {"rate 5,3,10,1 (0 on purpose)", [] { return Rate(5, 3, 10, 1); }, std::to_string(0.0)},
        {"rate 100,200,110,1", [] { return Rate(100, 200, 110, 1); }, std::to_string(std::log(1.1) * 10000)},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.run(), row.expected) << row.what;
}

} // namespace kzt_edge_values_test
