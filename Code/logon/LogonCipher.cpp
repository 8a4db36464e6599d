/*
 * Implements the sign-on cipher: the key text's first 32 characters become an AES-256 key, and
 * blocks are enciphered or deciphered one at a time through the Aes routines, with each local copy
 * of key, schedule and plain data cleared by Wipe on return. The two key builders fill a
 * zero-filled text from the fixed characters of LogonCipherDefaults, and the reply key interleaves
 * eight header bytes. DecipherSignOnReply checks the length field against what arrived, derives
 * the pad count and deciphers a copy of the body.
 */
#include "logon/LogonCipher.h"

#include "core/Aes.h"
#include "hostcomm/HostMessage.h"
#include "logon/LogonCipherDefaults.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr int kBlock = 16;
constexpr int kKeyBytes = 32;

// The first 32 characters of the key text, zero bytes after its end.
void KeyFromText(const char* keyText, unsigned char key[kKeyBytes])
{
    std::memset(key, 0, kKeyBytes);
    if (!keyText)
        return;
    for (int i = 0; i < kKeyBytes && keyText[i] != '\0'; ++i)
        key[i] = static_cast<unsigned char>(keyText[i]);
}

// Clears key material on every path out of a routine.
struct Wipe
{
    void* p;
    std::size_t n;
    ~Wipe()
    {
        // Written through a volatile pointer so the clearing stores are not dropped as dead writes
        // just before the memory goes out of scope.
        volatile unsigned char* v = static_cast<volatile unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i)
            v[i] = 0;
    }
};

// Appends one character to the text in buf; a zero character adds nothing.
void Append(char* buf, int& used, char c)
{
    // Stops one short of the buffer so the text always keeps a terminating zero: 255 characters at
    // most.
    if (c == '\0' || used >= kz::logon::kKeyTextSize - 1)
        return;
    buf[used++] = c;
}

// Slots of the reply key's build order that take the header bytes, all inside the first 32
// characters so that every one of them changes the key.
constexpr int kHeaderSlots[kz::logon::kReplyKeyHeaderBytes] = {2, 5, 9, 13, 17, 21, 25, 29};

} // namespace

int32_t EncryptBlocksAes256(const uint8_t* input, int inputLength, uint8_t* output, int* outputLength,
                            int* padCount, const char* keyText)
{
    if (inputLength < 1)
        return 3;
    // Example: 37 bytes give r = 5 and pad = 11, so 48 bytes of output room are needed.
    const int r = inputLength % kBlock;
    const int pad = r ? kBlock - r : 0;
    if (!outputLength || static_cast<long long>(inputLength) + pad > *outputLength)
        return 2;

    unsigned char key[kKeyBytes];
    uint32_t schedule[kAesMaxScheduleWords];
    Wipe wipeKey{key, sizeof key};
    Wipe wipeSchedule{schedule, sizeof schedule};
    KeyFromText(keyText, key);
    const int rounds = AesSetEncryptKey(schedule, key, 256);

    unsigned char in[kBlock];
    unsigned char out[kBlock];
    Wipe wipeIn{in, sizeof in};
    const int n = inputLength - r;
    // Each block is copied into `in` before output is written, which is why input and output may
    // be the same buffer.
    for (int off = 0; off < n; off += kBlock) {
        std::memcpy(in, input + off, kBlock);
        AesEncryptBlock(schedule, rounds, in, out);
        std::memcpy(output + off, out, kBlock);
    }
    if (r > 0) {
        std::memset(in, 0, kBlock);
        // With 37 bytes, bytes 32 to 36 go in, the other 11 stay zero, and the whole 16-byte block
        // is written at 32.
        std::memcpy(in, input + n, static_cast<std::size_t>(r));
        AesEncryptBlock(schedule, rounds, in, out);
        std::memcpy(output + n, out, kBlock);
    }
    *outputLength = inputLength + pad;
    if (padCount)
        *padCount = pad;
    return 0;
}

int32_t DecryptBlocksAes256(uint8_t* buffer, int* length, int padCount, const char* keyText)
{
    if (!length || *length > kz::logon::kMaxDecipherLength)
        return 2;
    const int len = *length;
    if (len < 1)
        return 1;
    // A pad count outside the buffer would copy back more than was deciphered.
    if (len % kBlock != 0 || padCount < 0 || padCount > len)
        return 2;

    unsigned char key[kKeyBytes];
    uint32_t schedule[kAesMaxScheduleWords];
    unsigned char work[kz::logon::kMaxDecipherLength];
    Wipe wipeKey{key, sizeof key};
    Wipe wipeSchedule{schedule, sizeof schedule};
    // Only the deciphered bytes need clearing, and the check above keeps len within the work
    // buffer.
    Wipe wipeWork{work, static_cast<std::size_t>(len)};
    KeyFromText(keyText, key);
    const int rounds = AesSetDecryptKey(schedule, key, 256);

    for (int off = 0; off < len; off += kBlock)
        AesDecryptBlock(schedule, rounds, buffer + off, work + off);

    // Example: 176 bytes with padCount 8 keep 168; the whole buffer is zeroed first, so the 8
    // dropped bytes read as zero.
    const int kept = len - padCount;
    std::memset(buffer, 0, static_cast<std::size_t>(len));
    std::memcpy(buffer, work, static_cast<std::size_t>(kept));
    *length = kept;
    return 0;
}

void BuildSignOnCipherKey(char* keyText)
{
    std::memset(keyText, 0, kz::logon::kKeyTextSize);
    const std::string fixed = kz::logon::SignOnKeyText();
    int used = 0;
    for (char c : fixed)
        Append(keyText, used, c);
}

void BuildLogonCipherKey(char* keyText, const uint8_t* headerBytes)
{
    std::memset(keyText, 0, kz::logon::kKeyTextSize);
    const std::string fixed = kz::logon::ReplyKeyText();
    int used = 0;
    std::size_t nextFixed = 0;
    int nextHeader = 0;
    constexpr int kSlots = static_cast<int>(kz::logon::kKeyTextFixedChars) + kz::logon::kReplyKeyHeaderBytes;
    // 255 slots: slots 2, 5, 9 ... 29 take header bytes 0 to 7 in turn and the others take fixed
    // characters, so without zero bytes the first 32 characters are eight header bytes and 24
    // fixed ones.
    for (int slot = 0; slot < kSlots; ++slot) {
        if (nextHeader < kz::logon::kReplyKeyHeaderBytes && slot == kHeaderSlots[nextHeader]) {
            Append(keyText, used, static_cast<char>(headerBytes[nextHeader++]));
        } else if (nextFixed < fixed.size()) {
            Append(keyText, used, fixed[nextFixed++]);
        }
    }
}

namespace kz::logon {

SignOnReplyDecipher DecipherSignOnReply(const uint8_t* reply, std::size_t receivedLength,
                                        std::vector<uint8_t>& plain)
{
    plain.clear();
    if (!reply || receivedLength < static_cast<std::size_t>(hostmsg::kHeaderSize))
        return SignOnReplyDecipher::TooShort;
    const int declared = hostmsg::GetMessageLength(reply);
    // The length field is the host's word; believe it only inside what actually arrived.
    if (declared < hostmsg::kHeaderSize || static_cast<std::size_t>(declared) > receivedLength)
        return SignOnReplyDecipher::TooShort;
    // Example: a reply declaring 226 bytes whose error code is not 16004 expects 210 plain bytes,
    // so its last 16 deciphered bytes are padding and are dropped.
    const int expected = hostmsg::GetErrorCode(reply) == kShortSignOnReplyError ? kShortSignOnReplyPlainLength
                                                                                : kSignOnReplyPlainLength;
    const int padCount = declared - expected;
    if (padCount < 0)
        return SignOnReplyDecipher::TooShort;

    int bodyLength = declared - hostmsg::kHeaderSize;
    if (bodyLength < 1 || bodyLength > kMaxDecipherLength || bodyLength % 16 != 0)
        return SignOnReplyDecipher::Undecipherable;

    char key[kKeyTextSize];
    Wipe wipeKey{key, sizeof key};
    BuildLogonCipherKey(key, reply + kReplyKeyHeaderOffset);

    // Deciphered in a copy, so the caller's reply keeps its cipher bytes; the copy holds only the
    // declared length, not anything that arrived after it.
    std::vector<uint8_t> copy(reply, reply + declared);
    if (DecryptBlocksAes256(copy.data() + hostmsg::kHeaderSize, &bodyLength, padCount, key) != 0)
        return SignOnReplyDecipher::Undecipherable;
    copy.resize(static_cast<std::size_t>(hostmsg::kHeaderSize + bodyLength));
    // The copy is now the header plus the kept body, so the length field gives the plain length
    // rather than the cipher length.
    hostmsg::SetMessageLength(copy.data(), static_cast<int16_t>(copy.size()));
    plain = std::move(copy);
    return SignOnReplyDecipher::Ok;
}

} // namespace kz::logon
