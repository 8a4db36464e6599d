/*
 * Checks CMD5::Compute(data, length, digest, mode) against known digests, runs of 'a' around the
 * 64-byte block padding and the 1,024-byte limit. Mode 2 compares the computed digest with the one
 * given and returns kMatch or kMismatch without writing it; every other mode tested writes the
 * digest and returns kComputed. A length below 0 or above 1,024 returns kBadLength and leaves the
 * digest as it was.
 */
#include "core/CMD5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Writes the 16 digest bytes as 32 lower-case hex digits.
std::string Hex(const unsigned char* d)
{
    std::string s;
    char buf[3];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(buf, sizeof buf, "%02x", d[i]);
        s += buf;
    }
    return s;
}

std::string Digest(const std::string& text)
{
    CMD5 md5;
    unsigned char d[16] = {};
    // Mode 1 writes the digest; the EXPECT inside reports a refused length at the case that caused
    // it.
    EXPECT_EQ(md5.Compute(text.data(), static_cast<int>(text.size()), d, 1), CMD5::kComputed);
    return Hex(d);
}

TEST(MD5, Rfc1321TestSuite)
{
    struct Case { const char* text; const char* digest; };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Digest(c.text), c.digest) << '"' << c.text << '"';
}

TEST(MD5, PaddingBoundariesAndLimit)
{
    // Digests of runs of 'a' across the padding boundaries and the 1,024-byte limit
    // (checked against an independent MD5).
    struct Case { int n; const char* digest; };
    const Case cases[] = {
        {55, "ef1772b6dff9a122358552954ad0df65"},
        {56, "3b0c8ac703f828b04c6c197006d17218"},
        {63, "b06521f39153d618550606be297466d5"},
        {64, "014842d480b571495a4a0363793f7367"},
        {65, "c743a45e0d2e6a95cb859adae0248435"},
        {1024, "c9a34cfc85d982698c6ac89f76071abd"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Digest(std::string(c.n, 'a')), c.digest) << c.n;
}

TEST(MD5, LengthOutsideRangeIsRefusedAndDigestUntouched)
{
    CMD5 md5;
    std::vector<unsigned char> buf(1100, 'x');
    unsigned char d[16];
    // Filled with a known byte so any write by a refused call would show.
    std::memset(d, 0x5a, sizeof d);
    EXPECT_EQ(md5.Compute(buf.data(), 1025, d, 1), CMD5::kBadLength);
    EXPECT_EQ(md5.Compute(buf.data(), -1, d, 1), CMD5::kBadLength);
    for (unsigned char b : d)
        EXPECT_EQ(b, 0x5a);
    // 1,024 bytes is still accepted.
    EXPECT_EQ(md5.Compute(buf.data(), 1024, d, 1), CMD5::kComputed);
}

TEST(MD5, VerifyModeComparesWithoutWriting)
{
    CMD5 md5;
    const char text[] = "password";
    unsigned char d[16];
    ASSERT_EQ(md5.Compute(text, 8, d, 1), CMD5::kComputed);
    EXPECT_EQ(md5.Compute(text, 8, d, 2), CMD5::kMatch);

    unsigned char changed[16];
    std::memcpy(changed, d, 16);
    // One flipped bit is enough for a mismatch, and the given digest stays untouched.
    changed[7] ^= 0x10;
    unsigned char before[16];
    std::memcpy(before, changed, 16);
    EXPECT_EQ(md5.Compute(text, 8, changed, 2), CMD5::kMismatch);
    EXPECT_EQ(std::memcmp(changed, before, 16), 0);
}

TEST(MD5, OtherModesCompute)
{
    CMD5 md5;
    // Modes other than 2, including 0 and negative ones, compute just like mode 1.
    for (int mode : {0, 3, -7}) {
        unsigned char d[16] = {};
        EXPECT_EQ(md5.Compute("abc", 3, d, mode), CMD5::kComputed);
        EXPECT_EQ(Hex(d), "900150983cd24fb0d6963f7d28e17f72");
    }
}

} // namespace
