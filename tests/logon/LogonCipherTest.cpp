/*
 * Checks the sign-on cipher: block encipherment of buffers padded with zero bytes to 16-byte
 * blocks under a key text (AES-256-ECB, per the known-answer comment), the building of sign-on and
 * reply key texts from settings or built-in texts, and deciphering a host sign-on reply into its
 * clear layout. The fixture installs its own key-text source for each test, so StoreKeyTexts
 * decides what the settings seem to hold; with no answer set, the source returns an empty string.
 * MakeReply builds replies the way the host would. The refusal tables check that a failure leaves
 * its inputs unchanged and its output empty.
 */
#include "platform/KzServices.h"
#include "hostcomm/HostMessage.h"
#include "logon/LogonCipher.h"
#include "logon/LogonCipherDefaults.h"

#include <functional>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace kzt_logon_cipher_test {

namespace {

using namespace kz::logon;

// Turns each pair of hex digits into one byte; a trailing odd digit is ignored.
std::vector<uint8_t> FromHex(const std::string& hex)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Deterministic bytes i*7+3 kept to 8 bits (index 40 gives 283, stored as 27), so a buffer of any
// length can be rebuilt and compared.
std::vector<uint8_t> Pattern(int n)
{
    std::vector<uint8_t> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7 + 3);
    return v;
}

// Exactly 32 characters, one per byte of a 256-bit key.
constexpr const char* kKey = "0123456789abcdef0123456789ABCDEF";

// AES-256-ECB of Pattern(172) followed by four zero bytes under kKey, computed independently
// of this code base.
constexpr const char* kPattern172Cipher =
    "73b8a859366a8756855548958dd118db46ce725ffd9b4f21cfd8b3357f9e6f2250f247e010aa8632997b1e18"
    "34782873139949bce17f1bd47c4451175b535ee12e181deb39969d9a1b77921a35ea9092b7f6ffafdc623f32"
    "04dedb3b7714e6d24da7f94c74dc6fdc00f866807630202be813f6ebb9d96981a71b098548f27acdfc5acaa5"
    "77b0869fe7f43fd3366ba2026693a5753fdc7c65d741154274164960823e0b091f5195bc1a08ec34d31e10ee";

class SignOnCipher : public ::testing::Test
{
protected:
    // The key texts the settings hold, as each test says.
    struct StoredKeyTexts : KeyTextSource {
        std::function<std::string(const char*, const std::string&)> answer;
        std::string Read(const char* name, const std::string& builtIn) override { return answer ? answer(name, builtIn) : std::string(); }
    } m_stored;
    // Makes m_stored the key-text source for as long as the fixture lives.
    kz::Installed<KeyTextSource> m_storedIn{&m_stored};

    void StoreKeyTexts(std::function<std::string(const char*, const std::string&)> answer) { m_stored.answer = std::move(answer); }
};

TEST_F(SignOnCipher, KnownAnswerPads172BytesToElevenBlocks)
{
    const auto plain = Pattern(172);
    // The output buffer is larger than needed and prefilled with 0xAA, so any write past the
    // padded length shows.
    std::vector<uint8_t> out(256, 0xAA);
    int outLen = static_cast<int>(out.size());
    int pad = -1;
    // 172 bytes is 10 whole blocks plus 12 bytes, so 4 zero bytes pad it to 11 blocks (176 bytes)
    // and pad reports 4.
    ASSERT_EQ(EncryptBlocksAes256(plain.data(), 172, out.data(), &outLen, &pad, kKey), 0);
    EXPECT_EQ(outLen, 176);
    EXPECT_EQ(pad, 4);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 176), FromHex(kPattern172Cipher));
    EXPECT_EQ(out[176], 0xAA);  // nothing past the padded length

    // Deciphering gives the 172 bytes back and zero bytes behind them.
    std::vector<uint8_t> buf(out.begin(), out.begin() + 176);
    int len = 176;
    // Passing the pad count back removes those 4 bytes from the length; the bytes stay in the
    // buffer as zeros.
    ASSERT_EQ(DecryptBlocksAes256(buf.data(), &len, 4, kKey), 0);
    EXPECT_EQ(len, 172);
    EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + 172), plain);
    for (int i = 172; i < 176; ++i)
        EXPECT_EQ(buf[static_cast<size_t>(i)], 0) << i;
}

TEST_F(SignOnCipher, ShortKeyTextIsCompletedWithZeroBytes)
{
    // "short" then 27 zero bytes as the AES-256 key, computed independently.
    uint8_t block[16];
    for (int i = 0; i < 16; ++i)
        block[i] = static_cast<uint8_t>(i);
    uint8_t out[16];
    int outLen = 16, pad = -1;
    // A 5-character key text is completed with zero bytes up to 32. One whole block needs no
    // padding, so pad is 0.
    ASSERT_EQ(EncryptBlocksAes256(block, 16, out, &outLen, &pad, "short"), 0);
    EXPECT_EQ(pad, 0);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 16), FromHex("2812b55373703b40e161374a4bbfd6d6"));
    // Characters past the 32nd do not reach the key.
    uint8_t out2[16];
    outLen = 16;
    const std::string longer = std::string(kKey) + "tail";
    // Text after the 32nd character gives the same cipher as kKey alone, so only the first 32
    // characters form the key.
    ASSERT_EQ(EncryptBlocksAes256(block, 16, out2, &outLen, &pad, longer.c_str()), 0);
    uint8_t out3[16];
    outLen = 16;
    ASSERT_EQ(EncryptBlocksAes256(block, 16, out3, &outLen, &pad, kKey), 0);
    EXPECT_EQ(0, std::memcmp(out2, out3, 16));
}

TEST_F(SignOnCipher, RoundTripsEveryLengthInPlace)
{
    for (int n : {1, 15, 16, 17, 31, 32, 176, 2047, 2048}) {
        const auto plain = Pattern(n);
        // 2064 bytes leave room for the largest case, 2048, plus a block. The input and output
        // pointers are the same, so encipherment runs in place.
        std::vector<uint8_t> buf(2064, 0);
        std::memcpy(buf.data(), plain.data(), plain.size());
        int len = static_cast<int>(buf.size()), pad = -1;
        ASSERT_EQ(EncryptBlocksAes256(buf.data(), n, buf.data(), &len, &pad, kKey), 0) << n;
        EXPECT_EQ(len % 16, 0) << n;
        EXPECT_EQ(len, n + pad) << n;
        // The pad fills the last block: n = 17 gives 15 and a length of 32, while multiples of 16
        // need none.
        EXPECT_EQ(pad, n % 16 ? 16 - n % 16 : 0) << n;
        ASSERT_EQ(DecryptBlocksAes256(buf.data(), &len, pad, kKey), 0) << n;
        EXPECT_EQ(len, n);
        EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + n), plain) << n;
    }
}

TEST_F(SignOnCipher, IdenticalBlocksGiveIdenticalCipherBlocks)
{
    std::vector<uint8_t> plain(32, 0x5A);
    uint8_t out[32];
    int len = 32, pad = -1;
    ASSERT_EQ(EncryptBlocksAes256(plain.data(), 32, out, &len, &pad, kKey), 0);
    // Equal plain blocks give equal cipher blocks, so each block is enciphered on its own, with no
    // chaining.
    EXPECT_EQ(0, std::memcmp(out, out + 16, 16));
    EXPECT_NE(0, std::memcmp(out, plain.data(), 16));
}

TEST_F(SignOnCipher, EncipherRefusalsWriteNothing)
{
    const auto plain = Pattern(172);
    std::vector<uint8_t> out(176, 0xAA);
    int pad = -1;
    int len = 175;  // one byte short of the padded length
    // Code 2 when the output capacity of 175 is below the padded length of 176; code 3 for a zero
    // or negative input length. The checks after this show that length, pad and buffer are
    // untouched.
    EXPECT_EQ(EncryptBlocksAes256(plain.data(), 172, out.data(), &len, &pad, kKey), 2);
    EXPECT_EQ(len, 175);
    len = 176;
    EXPECT_EQ(EncryptBlocksAes256(plain.data(), 0, out.data(), &len, &pad, kKey), 3);
    EXPECT_EQ(EncryptBlocksAes256(plain.data(), -5, out.data(), &len, &pad, kKey), 3);
    EXPECT_EQ(len, 176);
    EXPECT_EQ(pad, -1);
    EXPECT_EQ(out, std::vector<uint8_t>(176, 0xAA));
}

// One refused decipher call: the length and pad passed in, and the code expected back.
struct DecryptRefusal
{
    int length;
    int pad;
    int result;
};

class DecryptRefusals : public ::testing::TestWithParam<DecryptRefusal> {};

TEST_P(DecryptRefusals, LeaveBufferAndLengthAsTheyWere)
{
    const DecryptRefusal c = GetParam();
    // The buffer is longer than any length tried, so reads stay inside it, and comparing
    // afterwards shows nothing was written.
    const auto before = Pattern(2100);
    auto buf = before;
    int len = c.length;
    EXPECT_EQ(DecryptBlocksAes256(buf.data(), &len, c.pad, kKey), c.result);
    EXPECT_EQ(len, c.length);
    EXPECT_EQ(buf, before);
}

// Code 1 when the length is not positive; code 2 when the length is beyond the work area, the body
// is not whole blocks, or the pad is outside 0 to length. 2048 deciphers in the round trip but
// 2064 does not.
INSTANTIATE_TEST_SUITE_P(SignOnCipher, DecryptRefusals,
                         ::testing::Values(DecryptRefusal{2064, 0, 2},   // longer than the work area
                                           DecryptRefusal{100, 4, 2},    // not whole blocks
                                           DecryptRefusal{0, 0, 1},      // nothing to decipher
                                           DecryptRefusal{-16, 0, 1},
                                           DecryptRefusal{176, -12, 2},  // would copy back 188 bytes
                                           DecryptRefusal{176, 177, 2}));

TEST_F(SignOnCipher, SignOnKeyIsTheBuiltInTextUnlessASettingSaysOtherwise)
{
    char key[kKeyTextSize];
    // The array is filled with 'x' first, so the zero bytes after the text show the whole array is
    // cleared, not just terminated.
    std::memset(key, 'x', sizeof key);
    BuildSignOnCipherKey(key);
    EXPECT_EQ(std::string(key), std::string(DefaultSignOnKeyText()));
    EXPECT_EQ(std::strlen(key), kKeyTextFixedChars);
    for (size_t i = kKeyTextFixedChars; i < sizeof key; ++i)
        ASSERT_EQ(key[i], 0) << i;

    std::string asked;
    // The source is asked under kSignOnKeyTextName and given the built-in text as its default; a
    // non-empty answer replaces that text.
    StoreKeyTexts([&](const char* name, const std::string& builtIn) {
        asked = name;
        EXPECT_EQ(builtIn, DefaultSignOnKeyText());
        return std::string("stored key text");
    });
    BuildSignOnCipherKey(key);
    EXPECT_EQ(asked, kSignOnKeyTextName);
    EXPECT_STREQ(key, "stored key text");

    // An empty stored value falls back to the built-in text; an overlong one is cut.
    StoreKeyTexts([](const char*, const std::string&) { return std::string(); });
    BuildSignOnCipherKey(key);
    EXPECT_STREQ(key, DefaultSignOnKeyText());
    StoreKeyTexts([](const char*, const std::string&) { return std::string(400, 'k'); });
    BuildSignOnCipherKey(key);
    // 400 characters are cut to kKeyTextFixedChars.
    EXPECT_EQ(std::string(key), std::string(kKeyTextFixedChars, 'k'));
}

TEST_F(SignOnCipher, ReplyKeyPlacesTheHeaderBytesAtFixedPositions)
{
    std::string asked;
    StoreKeyTexts([&](const char* name, const std::string&) {
        asked = name;
        return std::string("abcdefghijklmnopqrstuvwxyz");
    });
    char key[kKeyTextSize];
    const uint8_t header[8] = {'1', '2', '3', '4', '5', '6', '7', '8'};
    // The 8 header bytes are placed after characters 2, 4, 7, 10, 13, 16, 19 and 22 of the stored
    // text, and are read under kReplyKeyTextName.
    BuildLogonCipherKey(key, header);
    EXPECT_EQ(asked, kReplyKeyTextName);
    EXPECT_STREQ(key, "ab1cd2efg3hij4klm5nop6qrs7tuv8wxyz");

    // A zero header byte adds nothing: what follows moves up.
    const uint8_t withZero[8] = {0, '2', '3', '4', '5', '6', '7', '8'};
    BuildLogonCipherKey(key, withZero);
    EXPECT_STREQ(key, "abcd2efg3hij4klm5nop6qrs7tuv8wxyz");
}

TEST_F(SignOnCipher, EveryHeaderByteChangesTheReplyKey)
{
    // With the built-in text, the key is kKeyTextFixedChars characters plus all 8 header bytes.
    const uint8_t base[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    char k0[kKeyTextSize];
    BuildLogonCipherKey(k0, base);
    EXPECT_EQ(std::strlen(k0), kKeyTextFixedChars + 8);
    for (int i = 0; i < 8; ++i) {
        uint8_t changed[8];
        std::memcpy(changed, base, 8);
        changed[i] = 0x7F;
        char k1[kKeyTextSize];
        BuildLogonCipherKey(k1, changed);
        // Only the first 32 bytes, the part that reaches the cipher key, are compared, so every
        // header byte must land within them.
        EXPECT_NE(0, std::memcmp(k0, k1, 32)) << "header byte " << i;
    }
}

// A lending-market sign-on reply as the host sends it: header (processor order), then the body
// of plainBody bytes enciphered with the reply key.
std::vector<uint8_t> MakeReply(int plainBody, int16_t errorCode)
{
    // The header carries transaction code 2301 and the error code copied in processor byte order.
    // Bytes 20 to 27 are the stamp the reply key is built from.
    std::vector<uint8_t> header(hostmsg::kHeaderSize, 0);
    hostmsg::SetTransactionCode(header.data(), 2301);
    std::memcpy(header.data() + hostmsg::kOffErrorCode, &errorCode, 2);
    for (int i = 0; i < 8; ++i)
        header[static_cast<size_t>(20 + i)] = static_cast<uint8_t>(0x31 + i * 3);
    char key[kKeyTextSize];
    BuildLogonCipherKey(key, header.data() + 20);
    const auto body = Pattern(plainBody);
    // One spare block is enough for any padding.
    std::vector<uint8_t> cipher(static_cast<size_t>(plainBody) + 16);
    int len = static_cast<int>(cipher.size()), pad = 0;
    EXPECT_EQ(EncryptBlocksAes256(body.data(), plainBody, cipher.data(), &len, &pad, key), 0);
    std::vector<uint8_t> reply = header;
    reply.insert(reply.end(), cipher.begin(), cipher.begin() + len);
    // The length field covers the header plus the enciphered body: for a 172-byte body, a 38-byte
    // header plus 176 bytes is 214.
    hostmsg::SetMessageLength(reply.data(), static_cast<int16_t>(reply.size()));
    return reply;
}

TEST_F(SignOnCipher, OrdinaryReplyDeciphersToTheClearLayout)
{
    // With error code 0, the body is expected to be 172 bytes. 176 enciphered bytes minus 4 of pad
    // gives a 210-byte clear message, whose length field is rewritten to match.
    const auto reply = MakeReply(172, 0);
    ASSERT_EQ(reply.size(), 214u);
    std::vector<uint8_t> plain;
    ASSERT_EQ(DecipherSignOnReply(reply.data(), reply.size(), plain), SignOnReplyDecipher::Ok);
    ASSERT_EQ(plain.size(), 210u);
    EXPECT_EQ(hostmsg::GetMessageLength(plain.data()), 210);
    EXPECT_EQ(0, std::memcmp(plain.data(), reply.data(), 36));  // header kept
    const auto body = Pattern(172);
    EXPECT_EQ(std::vector<uint8_t>(plain.begin() + 38, plain.end()), body);
}

TEST_F(SignOnCipher, ErrorTextOnlyReplyDeciphersTo140Bytes)
{
    // With kShortSignOnReplyError, the expected body is 140 bytes: 144 enciphered bytes, pad 4,
    // and 38 + 140 = 178.
    const auto reply = MakeReply(140, kShortSignOnReplyError);
    ASSERT_EQ(reply.size(), 182u);
    std::vector<uint8_t> plain;
    ASSERT_EQ(DecipherSignOnReply(reply.data(), reply.size(), plain), SignOnReplyDecipher::Ok);
    ASSERT_EQ(plain.size(), 178u);
    EXPECT_EQ(std::vector<uint8_t>(plain.begin() + 38, plain.end()), Pattern(140));
}

TEST_F(SignOnCipher, ReplyUnderAnotherKeyDoesNotDecipherToTheBody)
{
    auto reply = MakeReply(172, 0);
    reply[23] ^= 0x01;  // the host stamped other bytes than those the body was enciphered with
    std::vector<uint8_t> plain;
    // A wrong key is not detected: the result is still Ok, and only the body differs.
    ASSERT_EQ(DecipherSignOnReply(reply.data(), reply.size(), plain), SignOnReplyDecipher::Ok);
    EXPECT_NE(std::vector<uint8_t>(plain.begin() + 38, plain.end()), Pattern(172));
}

// One malformed reply, built by MakeReply and then altered in its length field or in the count of
// bytes handed over.
struct ReplyRefusal
{
    const char* what;
    int plainBody;        // body enciphered into the reply
    int16_t errorCode;
    int declaredDelta;    // added to the length field
    int receivedDelta;    // added to the bytes handed over
    SignOnReplyDecipher result;
};

class SignOnReplyRefusals : public ::testing::TestWithParam<ReplyRefusal> {};

TEST_P(SignOnReplyRefusals, AreRefusedWithoutReadingTheCipherAsFields)
{
    const ReplyRefusal c = GetParam();
    auto reply = MakeReply(c.plainBody, c.errorCode);
    hostmsg::SetMessageLength(reply.data(), static_cast<int16_t>(static_cast<int>(reply.size()) + c.declaredDelta));
    // Extra bytes after the reply keep received lengths beyond it inside the vector.
    reply.resize(reply.size() + 64, 0xEE);  // room for the longer received lengths
    const auto before = reply;
    const size_t received = reply.size() - 64 + static_cast<size_t>(c.receivedDelta);
    // plain starts non-empty, so the check afterwards shows that a refusal empties it.
    std::vector<uint8_t> plain(5, 1);
    EXPECT_EQ(DecipherSignOnReply(reply.data(), received, plain), c.result) << c.what;
    EXPECT_TRUE(plain.empty()) << c.what;
    EXPECT_EQ(reply, before) << c.what;
}

// A 112-byte error body is 28 bytes short of 140. A length field 16 beyond what arrived, or 200
// below it, is TooShort. Adding 5 to both leaves a 181-byte body that is not whole blocks, so it
// is Undecipherable rather than TooShort.
INSTANTIATE_TEST_SUITE_P(
    SignOnCipher, SignOnReplyRefusals,
    ::testing::Values(
        // 198 bytes: whole blocks, but 12 short of the ordinary layout (negative pad count).
        ReplyRefusal{"short ordinary reply", 160, 0, 0, 0, SignOnReplyDecipher::TooShort},
        // A 16004 reply must still carry its 128-character text.
        ReplyRefusal{"short error reply", 112, kShortSignOnReplyError, 0, 0, SignOnReplyDecipher::TooShort},
        ReplyRefusal{"length field beyond what arrived", 172, 0, 16, 0, SignOnReplyDecipher::TooShort},
        ReplyRefusal{"length field below the header", 172, 0, -200, 0, SignOnReplyDecipher::TooShort},
        ReplyRefusal{"body not whole blocks", 172, 0, 5, 5, SignOnReplyDecipher::Undecipherable}));

TEST_F(SignOnCipher, ReplyShorterThanAHeaderOrTooLongIsRefused)
{
    const auto reply = MakeReply(172, 0);
    std::vector<uint8_t> plain;
    // 37 bytes is one short of the 38-byte header, and a null pointer is refused in the same way.
    EXPECT_EQ(DecipherSignOnReply(reply.data(), 37, plain), SignOnReplyDecipher::TooShort);
    EXPECT_EQ(DecipherSignOnReply(nullptr, 214, plain), SignOnReplyDecipher::TooShort);

    // 2064 bytes is whole blocks with pad 0, but it is longer than the 2048 that
    // DecryptBlocksAes256 accepts.
    auto huge = MakeReply(2064, 0);  // body 2064 bytes: beyond what is ever deciphered
    EXPECT_EQ(DecipherSignOnReply(huge.data(), huge.size(), plain), SignOnReplyDecipher::Undecipherable);
    EXPECT_TRUE(plain.empty());
}

} // namespace

} // namespace kzt_logon_cipher_test
