/*
 * Implements AES encryption and decryption in the table-driven round form. The S-box, the inverse
 * S-box and four round-combining tables per direction are all built at compile time from GF(2^8)
 * arithmetic. AesSetEncryptKey expands the key into 4*(rounds+1) words, and AesSetDecryptKey
 * reworks that expansion for the equivalent inverse cipher. Each block function takes a schedule
 * and the round count returned with it, so a schedule must be used with the direction it was made
 * for. State and blocks are handled as big-endian 32-bit columns.
 */
#include "core/Aes.h"

#include <array>

namespace {

// The tables are derived from the field arithmetic of FIPS-197 when the program is compiled,
// so there is no hand-typed constant to get wrong.
constexpr uint8_t XTime(uint8_t x) { return static_cast<uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1b : 0)); }

// Multiplies in GF(2^8) by shift-and-add: each set bit of b adds the current a, and a is doubled
// with XTime after every bit. For example, Mul(s, 3) is s ^ XTime(s).
constexpr uint8_t Mul(uint8_t a, uint8_t b)
{
    uint8_t r = 0;
    while (b) {
        if (b & 1)
            r ^= a;
        a = XTime(a);
        b >>= 1;
    }
    return r;
}

constexpr std::array<uint8_t, 256> MakeSBox()
{
    // Inverses through powers of the generator 3: a few hundred steps, so every compiler's
    // constant-evaluation limit is far away.
    std::array<uint8_t, 256> exp{};
    std::array<uint8_t, 256> log{};
    uint8_t g = 1;
    for (int i = 0; i < 255; ++i) {
        exp[i] = g;
        log[g] = static_cast<uint8_t>(i);
        // g times 3 is g ^ 2g, so exp runs through all 255 nonzero elements and log is its
        // inverse. log[0] is never set and is never read.
        g = static_cast<uint8_t>(g ^ XTime(g));
    }
    std::array<uint8_t, 256> s{};
    for (int x = 0; x < 256; ++x) {
        // The inverse of x is 3^(255 - log x). Zero has no inverse and is mapped to zero.
        const uint8_t inv = x ? exp[(255 - log[x]) % 255] : 0;
        uint8_t b = inv;
        uint8_t r = b;
        // The affine step XORs the byte with its left rotations by 1 to 4 bits; the constant is
        // added next.
        for (int i = 1; i <= 4; ++i)
            r ^= static_cast<uint8_t>((b << i) | (b >> (8 - i)));
        s[x] = static_cast<uint8_t>(r ^ 0x63);
    }
    return s;
}

constexpr std::array<uint8_t, 256> kSBox = MakeSBox();

constexpr std::array<uint8_t, 256> MakeInvSBox()
{
    std::array<uint8_t, 256> s{};
    // Each S-box output occurs exactly once, so this loop fills every entry of the inverse.
    for (int x = 0; x < 256; ++x)
        s[kSBox[x]] = static_cast<uint8_t>(x);
    return s;
}

constexpr std::array<uint8_t, 256> kInvSBox = MakeInvSBox();

constexpr uint32_t Word(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3)
{
    return uint32_t(b0) << 24 | uint32_t(b1) << 16 | uint32_t(b2) << 8 | uint32_t(b3);
}

constexpr uint32_t Ror8(uint32_t w) { return (w >> 8) | (w << 24); }

// Te0[x] = the column (2s, s, s, 3s) for s = S[x]; Te1..Te3 are its byte rotations.
constexpr std::array<std::array<uint32_t, 256>, 4> MakeTe()
{
    std::array<std::array<uint32_t, 256>, 4> t{};
    for (int x = 0; x < 256; ++x) {
        const uint8_t s = kSBox[x];
        uint32_t w = Word(Mul(s, 2), s, s, Mul(s, 3));
        // Ror8 moves every byte one place to the right, so Te1..Te3 hold the same column lined up
        // with byte positions 1..3 of the state.
        for (int k = 0; k < 4; ++k) {
            t[k][x] = w;
            w = Ror8(w);
        }
    }
    return t;
}

// Td0[x] = the column (14s, 9s, 13s, 11s) for s = InvS[x].
constexpr std::array<std::array<uint32_t, 256>, 4> MakeTd()
{
    std::array<std::array<uint32_t, 256>, 4> t{};
    for (int x = 0; x < 256; ++x) {
        const uint8_t s = kInvSBox[x];
        uint32_t w = Word(Mul(s, 14), Mul(s, 9), Mul(s, 13), Mul(s, 11));
        for (int k = 0; k < 4; ++k) {
            t[k][x] = w;
            w = Ror8(w);
        }
    }
    return t;
}

constexpr auto kTe = MakeTe();
constexpr auto kTd = MakeTd();

constexpr uint32_t kRcon[10] = {0x01000000, 0x02000000, 0x04000000, 0x08000000, 0x10000000,
                                0x20000000, 0x40000000, 0x80000000, 0x1b000000, 0x36000000};

inline uint32_t Load(const unsigned char* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

inline void Store(unsigned char* p, uint32_t w)
{
    p[0] = static_cast<unsigned char>(w >> 24);
    p[1] = static_cast<unsigned char>(w >> 16);
    p[2] = static_cast<unsigned char>(w >> 8);
    p[3] = static_cast<unsigned char>(w);
}

inline uint32_t SubWord(uint32_t w)
{
    return Word(kSBox[w >> 24], kSBox[(w >> 16) & 0xff], kSBox[(w >> 8) & 0xff], kSBox[w & 0xff]);
}

inline uint32_t B0(uint32_t w) { return w >> 24; }
inline uint32_t B1(uint32_t w) { return (w >> 16) & 0xff; }
inline uint32_t B2(uint32_t w) { return (w >> 8) & 0xff; }
inline uint32_t B3(uint32_t w) { return w & 0xff; }

} // namespace

int AesSetEncryptKey(uint32_t* w, const unsigned char* key, int keyBits)
{
    int nk;
    int rounds;
    switch (keyBits) {
    case 128: nk = 4; rounds = 10; break;
    case 192: nk = 6; rounds = 12; break;
    case 256: nk = 8; rounds = 14; break;
    default: return 0;
    }
    for (int i = 0; i < nk; ++i)
        w[i] = Load(key + 4 * i);
    // Example: a 128-bit key has nk 4 and 10 rounds, giving 44 words; a 256-bit key gives 60
    // words, which is kAesMaxScheduleWords.
    const int total = 4 * (rounds + 1);
    for (int i = nk; i < total; ++i) {
        uint32_t t = w[i - 1];
        // Every nk-th word takes RotWord, SubWord and the next round constant. For 256-bit keys
        // only, SubWord alone is also applied halfway through each group, where i % 8 == 4.
        if (i % nk == 0)
            t = SubWord((t << 8) | (t >> 24)) ^ kRcon[i / nk - 1];
        else if (nk > 6 && i % nk == 4)
            t = SubWord(t);
        w[i] = w[i - nk] ^ t;
    }
    return rounds;
}

int AesSetDecryptKey(uint32_t* w, const unsigned char* key, int keyBits)
{
    const int rounds = AesSetEncryptKey(w, key, keyBits);
    if (rounds == 0)
        return 0;
    // Reverses the order of the round keys, four words at a time, so that decryption walks the
    // schedule forwards just as encryption does.
    for (int i = 0, j = 4 * rounds; i < j; i += 4, j -= 4)
        for (int k = 0; k < 4; ++k) {
            const uint32_t t = w[i + k];
            w[i + k] = w[j + k];
            w[j + k] = t;
        }
    // InvMixColumns of a round key: Td applied to S[x] cancels the inverse S-box inside Td.
    for (int i = 4; i < 4 * rounds; ++i) {
        // Only words 4 to 4*rounds-1 are transformed. The first and last round keys are added
        // outside the inverse MixColumns and stay unchanged.
        const uint32_t x = w[i];
        w[i] = kTd[0][kSBox[B0(x)]] ^ kTd[1][kSBox[B1(x)]] ^ kTd[2][kSBox[B2(x)]] ^ kTd[3][kSBox[B3(x)]];
    }
    return rounds;
}

void AesEncryptBlock(const uint32_t* rk, int rounds, const unsigned char* in, unsigned char* out)
{
    uint32_t s0 = Load(in) ^ rk[0];
    uint32_t s1 = Load(in + 4) ^ rk[1];
    uint32_t s2 = Load(in + 8) ^ rk[2];
    uint32_t s3 = Load(in + 12) ^ rk[3];
    const auto& T0 = kTe[0];
    const auto& T1 = kTe[1];
    const auto& T2 = kTe[2];
    const auto& T3 = kTe[3];
    // Runs rounds-1 full rounds. Each output column draws its bytes from successive input columns,
    // which performs ShiftRows inside the table lookups.
    for (int r = 1; r < rounds; ++r) {
        rk += 4;
        const uint32_t t0 = T0[B0(s0)] ^ T1[B1(s1)] ^ T2[B2(s2)] ^ T3[B3(s3)] ^ rk[0];
        const uint32_t t1 = T0[B0(s1)] ^ T1[B1(s2)] ^ T2[B2(s3)] ^ T3[B3(s0)] ^ rk[1];
        const uint32_t t2 = T0[B0(s2)] ^ T1[B1(s3)] ^ T2[B2(s0)] ^ T3[B3(s1)] ^ rk[2];
        const uint32_t t3 = T0[B0(s3)] ^ T1[B1(s0)] ^ T2[B2(s1)] ^ T3[B3(s2)] ^ rk[3];
        s0 = t0; s1 = t1; s2 = t2; s3 = t3;
    }
    // The last round has no MixColumns, so it uses the plain S-box and then adds the final round
    // key.
    rk += 4;
    const auto& S = kSBox;
    Store(out, Word(S[B0(s0)], S[B1(s1)], S[B2(s2)], S[B3(s3)]) ^ rk[0]);
    Store(out + 4, Word(S[B0(s1)], S[B1(s2)], S[B2(s3)], S[B3(s0)]) ^ rk[1]);
    Store(out + 8, Word(S[B0(s2)], S[B1(s3)], S[B2(s0)], S[B3(s1)]) ^ rk[2]);
    Store(out + 12, Word(S[B0(s3)], S[B1(s0)], S[B2(s1)], S[B3(s2)]) ^ rk[3]);
}

void AesDecryptBlock(const uint32_t* rk, int rounds, const unsigned char* in, unsigned char* out)
{
    uint32_t s0 = Load(in) ^ rk[0];
    uint32_t s1 = Load(in + 4) ^ rk[1];
    uint32_t s2 = Load(in + 8) ^ rk[2];
    uint32_t s3 = Load(in + 12) ^ rk[3];
    const auto& T0 = kTd[0];
    const auto& T1 = kTd[1];
    const auto& T2 = kTd[2];
    const auto& T3 = kTd[3];
    for (int r = 1; r < rounds; ++r) {
        rk += 4;
        // Here the byte sources rotate the other way (s0, s3, s2, s1), which undoes ShiftRows.
        const uint32_t t0 = T0[B0(s0)] ^ T1[B1(s3)] ^ T2[B2(s2)] ^ T3[B3(s1)] ^ rk[0];
        const uint32_t t1 = T0[B0(s1)] ^ T1[B1(s0)] ^ T2[B2(s3)] ^ T3[B3(s2)] ^ rk[1];
        const uint32_t t2 = T0[B0(s2)] ^ T1[B1(s1)] ^ T2[B2(s0)] ^ T3[B3(s3)] ^ rk[2];
        const uint32_t t3 = T0[B0(s3)] ^ T1[B1(s2)] ^ T2[B2(s1)] ^ T3[B3(s0)] ^ rk[3];
        s0 = t0; s1 = t1; s2 = t2; s3 = t3;
    }
    rk += 4;
    const auto& S = kInvSBox;
    Store(out, Word(S[B0(s0)], S[B1(s3)], S[B2(s2)], S[B3(s1)]) ^ rk[0]);
    Store(out + 4, Word(S[B0(s1)], S[B1(s0)], S[B2(s3)], S[B3(s2)]) ^ rk[1]);
    Store(out + 8, Word(S[B0(s2)], S[B1(s1)], S[B2(s0)], S[B3(s3)]) ^ rk[2]);
    Store(out + 12, Word(S[B0(s3)], S[B1(s2)], S[B2(s1)], S[B3(s0)]) ^ rk[3]);
}
