/*
 * Checks the block cipher in core/Aes.h for 128-, 192- and 256-bit keys. AesSetEncryptKey and
 * AesSetDecryptKey fill a schedule and return its round count (10, 12 or 14), or 0 for any other
 * key length; AesEncryptBlock and AesDecryptBlock then take that schedule and count and transform
 * one 16-byte block. Known vectors check each direction on its own, and a round trip over many
 * blocks checks that the two schedules fit each other.
 */
#include "core/Aes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Reads two hex digits per byte; a lone trailing digit is dropped because the loop needs i + 1 <
// size, and a non-hex pair makes std::stoi throw.
std::vector<unsigned char> FromHex(const std::string& hex)
{
    std::vector<unsigned char> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

struct AesCase {
    int bits;
    int rounds;
    const char* cipher;
};

class AesFips197 : public ::testing::TestWithParam<AesCase> {};

TEST_P(AesFips197, AppendixCVectorsBothWays)
{
    const AesCase& c = GetParam();
    const auto key = FromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    const auto plain = FromHex("00112233445566778899aabbccddeeff");
    const auto expected = FromHex(c.cipher);

    // Sized for the largest schedule, so one buffer serves every key length.
    uint32_t enc[kAesMaxScheduleWords];
    uint32_t dec[kAesMaxScheduleWords];
    // The returned round count is what the block functions must be given.
    ASSERT_EQ(AesSetEncryptKey(enc, key.data(), c.bits), c.rounds);
    ASSERT_EQ(AesSetDecryptKey(dec, key.data(), c.bits), c.rounds);

    unsigned char out[16];
    AesEncryptBlock(enc, c.rounds, plain.data(), out);
    EXPECT_EQ(std::memcmp(out, expected.data(), 16), 0);

    unsigned char back[16];
    // Decrypts the expected cipher rather than out, so a wrong encryption does not hide a wrong
    // decryption.
    AesDecryptBlock(dec, c.rounds, expected.data(), back);
    EXPECT_EQ(std::memcmp(back, plain.data(), 16), 0);
}

INSTANTIATE_TEST_SUITE_P(KeyLengths, AesFips197,
                         ::testing::Values(AesCase{128, 10, "69c4e0d86a7b0430d8cdb78070b4c55a"},
                                           AesCase{192, 12, "dda97ca4864cdfe06eaf70a0ec0d7191"},
                                           AesCase{256, 14, "8ea2b7ca516745bfeafc49904b496089"}));

TEST(Aes, Fips197AppendixBVector)
{
    const auto key = FromHex("2b7e151628aed2a6abf7158809cf4f3c");
    const auto plain = FromHex("3243f6a8885a308d313198a2e0370734");
    const auto expected = FromHex("3925841d02dc09fbdc118597196a0b32");
    uint32_t enc[kAesMaxScheduleWords];
    ASSERT_EQ(AesSetEncryptKey(enc, key.data(), 128), 10);
    unsigned char out[16];
    AesEncryptBlock(enc, 10, plain.data(), out);
    EXPECT_EQ(std::memcmp(out, expected.data(), 16), 0);
}

TEST(Aes, UnsupportedKeyLengthGivesNoRounds)
{
    unsigned char key[32] = {};
    uint32_t sched[kAesMaxScheduleWords];
    // Near misses around 128 and lengths above 256 are refused by both schedule functions alike.
    for (int bits : {0, 100, 127, 129, 512}) {
        EXPECT_EQ(AesSetEncryptKey(sched, key, bits), 0) << bits;
        EXPECT_EQ(AesSetDecryptKey(sched, key, bits), 0) << bits;
    }
}

TEST(Aes, RoundTripOfManyBlocks)
{
    unsigned char key[32];
    for (int i = 0; i < 32; ++i)
        key[i] = static_cast<unsigned char>(i * 37 + 11);
    for (int bits : {128, 192, 256}) {
        uint32_t enc[kAesMaxScheduleWords];
        uint32_t dec[kAesMaxScheduleWords];
        const int rounds = AesSetEncryptKey(enc, key, bits);
        ASSERT_EQ(AesSetDecryptKey(dec, key, bits), rounds);
        for (int n = 0; n < 50; ++n) {
            unsigned char block[16];
            for (int i = 0; i < 16; ++i)
                block[i] = static_cast<unsigned char>(n * 16 + i * 7);
            unsigned char c[16];
            unsigned char p[16];
            AesEncryptBlock(enc, rounds, block, c);
            // The cipher must differ from the plain block, then decrypt back to it exactly.
            EXPECT_NE(std::memcmp(c, block, 16), 0);
            AesDecryptBlock(dec, rounds, c, p);
            EXPECT_EQ(std::memcmp(p, block, 16), 0);
        }
    }
}

} // namespace
