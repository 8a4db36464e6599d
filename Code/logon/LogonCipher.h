#pragma once
// The lending market's sign-on cipher: AES-256 in codebook mode (each 16-byte block on its own,
// a last partial block completed with zero bytes) over the body of the sign-on request and of
// its reply, and the two key texts.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kz::logon {

// A key text is a zero-terminated text in a zero-filled buffer of this size; the cipher takes
// its first 32 characters as the key and completes a shorter text with zero bytes.
inline constexpr int kKeyTextSize = 256;
// No buffer longer than this is deciphered.
inline constexpr int kMaxDecipherLength = 2048;
// Bytes of the reply header (offsets 20 to 27) that go into the reply key.
inline constexpr int kReplyKeyHeaderOffset = 20;
inline constexpr int kReplyKeyHeaderBytes = 8;

} // namespace kz::logon

// Enciphers inputLength bytes into output. *outputLength gives the room in output and receives
// inputLength + *padCount. Returns 0 on success, 3 when inputLength is below 1, 2 when the
// output has no room for the padded length (nothing written in either case). Input and output
// may be the same buffer.
int32_t EncryptBlocksAes256(const uint8_t* input, int inputLength, uint8_t* output, int* outputLength,
                            int* padCount, const char* keyText);

// Deciphers *length bytes in place and drops the last padCount of them: the length becomes
// *length - padCount and the buffer is zero from there to the old length. Returns 0 on success,
// 1 when *length is below 1, 2 when *length exceeds 2048, is not a multiple of 16, or padCount
// lies outside 0..*length (buffer and length unchanged in every refusal).
int32_t DecryptBlocksAes256(uint8_t* buffer, int* length, int padCount, const char* keyText);

// The key text of the sign-on request, into a buffer of kKeyTextSize bytes.
void BuildSignOnCipherKey(char* keyText);
// The key text of the sign-on reply, built with bytes 20 to 27 of the reply's header; a zero
// byte among them adds nothing to the text.
void BuildLogonCipherKey(char* keyText, const uint8_t* headerBytes);

namespace kz::logon {

// Outcome of deciphering a lending-market sign-on reply.
enum class SignOnReplyDecipher
{
    Ok = 0,
    // Shorter than the reply's layout (or than its own length field says): nothing to read.
    TooShort = 1,
    // The body is not a whole number of blocks, or too long to decipher.
    Undecipherable = 2,
};

// Error code of the sign-on reply that carries only the error text (a 178-byte reply).
inline constexpr int16_t kShortSignOnReplyError = 16004;
// Plain lengths of the sign-on reply: the ordinary layout and the error-text-only layout.
inline constexpr int kSignOnReplyPlainLength = 210;
inline constexpr int kShortSignOnReplyPlainLength = 178;

// Deciphers a sign-on reply (header in processor order) of receivedLength bytes into plain: the
// header followed by the deciphered body, with the header's length field set to plain's
// length. The reply itself is not changed. On a refusal plain is left empty: the caller must
// fail the logon rather than read the cipher bytes as fields.
SignOnReplyDecipher DecipherSignOnReply(const uint8_t* reply, std::size_t receivedLength,
                                        std::vector<uint8_t>& plain);

} // namespace kz::logon
