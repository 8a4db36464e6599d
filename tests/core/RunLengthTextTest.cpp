/*
 * Checks UtilText::ExpandRunLengthText, which turns code bytes into runs of NULs and literal bytes
 * copied from the input. The output holds at most kMaxRunLengthText (1000) bytes. A code byte with
 * bit 7 clear holds a NUL count in bits 2..6 and a literal count in bits 0..1. A bit-7 byte holds
 * three runs, in bits 4..6, 2..3 and 0..1, and successive bit-7 bytes alternate between
 * NUL-literal-NUL and literal-NUL-literal. The status is returned and also written to the last
 * argument.
 */
#include "core/UtilText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Expansion
{
    int status = -1;
    int length = -1;
    std::vector<unsigned char> out;
};

Expansion Expand(const std::vector<unsigned char>& in)
{
    Expansion e;
    // One guard byte past the 1000 the output may use.
    std::vector<unsigned char> buffer(UtilText::kMaxRunLengthText + 1, 0xEE);
    int status = -1;
    // Both the return value and the out parameter carry the status, and the test checks that they
    // agree.
    e.status = UtilText::ExpandRunLengthText(in.data(), int(in.size()), buffer.data(), e.length, status);
    EXPECT_EQ(status, e.status);
    EXPECT_EQ(buffer[UtilText::kMaxRunLengthText], 0xEE) << "nothing written past 1000 bytes";
    // Output is copied only when the reported length is in range, so on a bad length out stays
    // empty.
    if (e.length >= 0 && e.length <= UtilText::kMaxRunLengthText)
        e.out.assign(buffer.begin(), buffer.begin() + e.length);
    return e;
}

std::vector<unsigned char> Bytes(const std::string& s)
{
    return {s.begin(), s.end()};
}

} // namespace

TEST(RunLengthText, CodeBytesOfBothForms)
{
    // For example, 0x0B is 00001011: bits 2..6 give 2 NULs and bits 0..1 give 3 literals, and 0x7C
    // gives 31 NULs with no literal.
    const struct {
        const char* what;
        std::vector<unsigned char> in;
        std::vector<unsigned char> out;
    } cases[] = {
        {"bit 7 clear: 2 NULs then 3 literals", {0x0B, 'a', 'b', 'c'}, {0, 0, 'a', 'b', 'c'}},
        {"bit 7 clear: 31 NULs, no literal", {0x7C}, std::vector<unsigned char>(31, 0)},
        {"bit 7 clear: literals only", {0x01, 'x', 0x02, 'y', 'z'}, {'x', 'y', 'z'}},
        {"code 0 adds nothing", {0x00, 0x00}, {}},
        {"first bit-7 byte: NUL(3 bits) literal NUL", {0x80 | (5 << 4) | (2 << 2) | 1, 'p', 'q'},
         {0, 0, 0, 0, 0, 'p', 'q', 0}},
        {"second bit-7 byte: literal(3 bits) NUL literal",
         {0x80 | (0 << 4) | (0 << 2) | 0, 0x80 | (3 << 4) | (1 << 2) | 2, 'a', 'b', 'c', 'd', 'e'},
         {'a', 'b', 'c', 0, 'd', 'e'}},
        {"the order alternates only over bit-7 bytes",
         {0x80 | (1 << 4), 0x01, 'k', 0x80 | (1 << 4) | (1 << 2), 'l', 0x80 | (1 << 4)},
         {0, 'k', 'l', 0, 0}},
        {"empty input", {}, {}},
    };
    for (const auto& c : cases) {
        const Expansion e = Expand(c.in);
        EXPECT_EQ(e.status, UtilText::ExpandOk) << c.what;
        EXPECT_EQ(e.out, c.out) << c.what;
    }
}

TEST(RunLengthText, BoundsOfInputAndOutput)
{
    // 1000 input bytes are taken; 1001 are refused without writing anything.
    std::vector<unsigned char> in(1000, 0x00);
    EXPECT_EQ(Expand(in).status, UtilText::ExpandOk);
    in.push_back(0x00);
    const Expansion refused = Expand(in);
    EXPECT_EQ(refused.status, UtilText::ExpandInputTooLong);
    EXPECT_EQ(refused.length, 0);

    // 32 code bytes of 31 NULs give 992; eight more fit exactly, nine do not.
    std::vector<unsigned char> exact(32, 0x7C);
    exact.push_back(0x20); // 8 NULs
    const Expansion full = Expand(exact);
    EXPECT_EQ(full.status, UtilText::ExpandOk);
    EXPECT_EQ(full.length, 1000);
    exact.back() = 0x24; // 9 NULs
    const Expansion over = Expand(exact);
    EXPECT_EQ(over.status, UtilText::ExpandOutputTooLong);
    EXPECT_EQ(over.length, 1000);

    // The longest expansion of short input (31 NULs a byte) is stopped at 1000, literals too.
    std::vector<unsigned char> literalsOver(32, 0x7C);
    literalsOver.insert(literalsOver.end(), {0x1F, 'a', 'b', 'c'}); // 7 NULs + 3 literals: 1002
    const Expansion cut = Expand(literalsOver);
    EXPECT_EQ(cut.status, UtilText::ExpandOutputTooLong);
    EXPECT_EQ(cut.length, 1000);
    // 992 NULs plus 7 more is 999, so the first literal 'a' fills the 1000th byte and 'b' and 'c'
    // are dropped.
    EXPECT_EQ(cut.out.back(), 'a');
}

TEST(RunLengthText, CodeByteAnnouncingMoreThanTheInputHolds)
{
    const Expansion e = Expand({0x05, 'a', 0x03, 'b'}); // 1 NUL + 1 literal, then 3 literals of 1
    EXPECT_EQ(e.status, UtilText::ExpandInputCut);
    // What was expanded before the shortfall stays in the output: one NUL and 'a'.
    EXPECT_EQ(e.out, (std::vector<unsigned char>{0, 'a'}));
    EXPECT_EQ(Expand({0x80 | (7 << 4) | (3 << 2) | 3}).status, UtilText::ExpandInputCut) << "NULs, then literals missing";
}

TEST(RunLengthText, MissingBuffersAreRefused)
{
    unsigned char out[4];
    int length = 7, status = 0;
    const unsigned char in[] = {0x01, 'a'};
    // A null input, a negative length and a null output all report InputTooLong, and the length is
    // reset to 0.
    EXPECT_EQ(UtilText::ExpandRunLengthText(nullptr, 2, out, length, status), UtilText::ExpandInputTooLong);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(UtilText::ExpandRunLengthText(in, -1, out, length, status), UtilText::ExpandInputTooLong);
    EXPECT_EQ(UtilText::ExpandRunLengthText(in, 2, nullptr, length, status), UtilText::ExpandInputTooLong);
}
