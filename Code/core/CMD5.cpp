/*
 * Computes MD5 over a buffer of at most kMaxLength bytes. Compute sends whole 64-byte blocks
 * straight to Transform and passes the remaining bytes to Update. Update packs each byte into the
 * context block and compresses the block when it fills. Final then appends the padding and the bit
 * count and writes out the state bytes. Init must run first, and the mode decides whether Compute
 * writes the digest or compares against it.
 */
#include "core/CMD5.h"

#include <cstring>

namespace {

// n ranges from 4 to 23 here, so neither shift reaches 32.
constexpr uint32_t Rotl(uint32_t x, unsigned n) { return (x << n) | (x >> (32 - n)); }

// Sine-derived additive constants, one per step.
constexpr uint32_t kT[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// One MD5 step: adds the round function, message word k and constant i to a, rotates the sum by s,
// then adds b. The callers rotate the roles of a, b, c and d on each step.
#define KZ_MD5_STEP(f, a, b, c, d, k, s, i) \
    a = b + Rotl(a + f(b, c, d) + x[k] + kT[i], s)

// F and G are select functions written with one fewer operation: F takes y where x is set and z
// elsewhere, G takes x where z is set and y elsewhere.
inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return z ^ (x & (y ^ z)); }
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return y ^ (z & (x ^ y)); }
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

} // namespace

void CMD5::Init(Context& ctx)
{
    ctx.state[0] = 0x67452301;
    ctx.state[1] = 0xefcdab89;
    ctx.state[2] = 0x98badcfe;
    ctx.state[3] = 0x10325476;
    ctx.bitsLow = 0;
    ctx.bitsHigh = 0;
    std::memset(ctx.block, 0, sizeof ctx.block);
    ctx.index = 0;
}

void CMD5::Update(Context& ctx, unsigned char byte)
{
    // Bytes are packed little-endian into the block words, whatever the host order.
    ctx.block[ctx.index >> 2] |= uint32_t(byte) << (8 * (ctx.index & 3));
    ctx.bitsLow += 8;
    // The low count has wrapped past 2^32, so the carry goes into the high word.
    if (ctx.bitsLow < 8)
        ++ctx.bitsHigh;
    if (++ctx.index == 64) {
        Transform(ctx.state, ctx.block);
        std::memset(ctx.block, 0, sizeof ctx.block);
        ctx.index = 0;
    }
}

void CMD5::Final(Context& ctx, unsigned char digest[16])
{
    // The bit count is captured before padding because the padding bytes also pass through Update
    // and advance it.
    const uint32_t low = ctx.bitsLow;
    const uint32_t high = ctx.bitsHigh;
    Update(ctx, 0x80);
    // Pads up to byte 56, leaving 8 bytes for the length. If the 0x80 byte landed at index 56 or
    // later, the index wraps and this loop fills a whole extra block.
    while (ctx.index != 56)
        Update(ctx, 0);
    // The 64-bit bit count goes in low word first, each word little-endian. The last Update
    // completes the block and triggers the final Transform.
    for (int i = 0; i < 4; ++i)
        Update(ctx, static_cast<unsigned char>(low >> (8 * i)));
    for (int i = 0; i < 4; ++i)
        Update(ctx, static_cast<unsigned char>(high >> (8 * i)));
    // The digest is the four state words, each written little-endian.
    for (int w = 0; w < 4; ++w)
        for (int i = 0; i < 4; ++i)
            digest[4 * w + i] = static_cast<unsigned char>(ctx.state[w] >> (8 * i));
}

void CMD5::Transform(uint32_t state[4], const uint32_t x[16])
{
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

    KZ_MD5_STEP(F, a, b, c, d, 0, 7, 0);   KZ_MD5_STEP(F, d, a, b, c, 1, 12, 1);
    KZ_MD5_STEP(F, c, d, a, b, 2, 17, 2);  KZ_MD5_STEP(F, b, c, d, a, 3, 22, 3);
    KZ_MD5_STEP(F, a, b, c, d, 4, 7, 4);   KZ_MD5_STEP(F, d, a, b, c, 5, 12, 5);
    KZ_MD5_STEP(F, c, d, a, b, 6, 17, 6);  KZ_MD5_STEP(F, b, c, d, a, 7, 22, 7);
    KZ_MD5_STEP(F, a, b, c, d, 8, 7, 8);   KZ_MD5_STEP(F, d, a, b, c, 9, 12, 9);
    KZ_MD5_STEP(F, c, d, a, b, 10, 17, 10); KZ_MD5_STEP(F, b, c, d, a, 11, 22, 11);
    KZ_MD5_STEP(F, a, b, c, d, 12, 7, 12); KZ_MD5_STEP(F, d, a, b, c, 13, 12, 13);
    KZ_MD5_STEP(F, c, d, a, b, 14, 17, 14); KZ_MD5_STEP(F, b, c, d, a, 15, 22, 15);

    // Each round visits the message words in its own order. Round two steps k by 5 starting from
    // 1, round three by 3 from 5, and round four by 7 from 0, all modulo 16.
    KZ_MD5_STEP(G, a, b, c, d, 1, 5, 16);  KZ_MD5_STEP(G, d, a, b, c, 6, 9, 17);
    KZ_MD5_STEP(G, c, d, a, b, 11, 14, 18); KZ_MD5_STEP(G, b, c, d, a, 0, 20, 19);
    KZ_MD5_STEP(G, a, b, c, d, 5, 5, 20);  KZ_MD5_STEP(G, d, a, b, c, 10, 9, 21);
    KZ_MD5_STEP(G, c, d, a, b, 15, 14, 22); KZ_MD5_STEP(G, b, c, d, a, 4, 20, 23);
    KZ_MD5_STEP(G, a, b, c, d, 9, 5, 24);  KZ_MD5_STEP(G, d, a, b, c, 14, 9, 25);
    KZ_MD5_STEP(G, c, d, a, b, 3, 14, 26); KZ_MD5_STEP(G, b, c, d, a, 8, 20, 27);
    KZ_MD5_STEP(G, a, b, c, d, 13, 5, 28); KZ_MD5_STEP(G, d, a, b, c, 2, 9, 29);
    KZ_MD5_STEP(G, c, d, a, b, 7, 14, 30); KZ_MD5_STEP(G, b, c, d, a, 12, 20, 31);

    KZ_MD5_STEP(H, a, b, c, d, 5, 4, 32);  KZ_MD5_STEP(H, d, a, b, c, 8, 11, 33);
    KZ_MD5_STEP(H, c, d, a, b, 11, 16, 34); KZ_MD5_STEP(H, b, c, d, a, 14, 23, 35);
    KZ_MD5_STEP(H, a, b, c, d, 1, 4, 36);  KZ_MD5_STEP(H, d, a, b, c, 4, 11, 37);
    KZ_MD5_STEP(H, c, d, a, b, 7, 16, 38); KZ_MD5_STEP(H, b, c, d, a, 10, 23, 39);
    KZ_MD5_STEP(H, a, b, c, d, 13, 4, 40); KZ_MD5_STEP(H, d, a, b, c, 0, 11, 41);
    KZ_MD5_STEP(H, c, d, a, b, 3, 16, 42); KZ_MD5_STEP(H, b, c, d, a, 6, 23, 43);
    KZ_MD5_STEP(H, a, b, c, d, 9, 4, 44);  KZ_MD5_STEP(H, d, a, b, c, 12, 11, 45);
    KZ_MD5_STEP(H, c, d, a, b, 15, 16, 46); KZ_MD5_STEP(H, b, c, d, a, 2, 23, 47);

    KZ_MD5_STEP(I, a, b, c, d, 0, 6, 48);  KZ_MD5_STEP(I, d, a, b, c, 7, 10, 49);
    KZ_MD5_STEP(I, c, d, a, b, 14, 15, 50); KZ_MD5_STEP(I, b, c, d, a, 5, 21, 51);
    KZ_MD5_STEP(I, a, b, c, d, 12, 6, 52); KZ_MD5_STEP(I, d, a, b, c, 3, 10, 53);
    KZ_MD5_STEP(I, c, d, a, b, 10, 15, 54); KZ_MD5_STEP(I, b, c, d, a, 1, 21, 55);
    KZ_MD5_STEP(I, a, b, c, d, 8, 6, 56);  KZ_MD5_STEP(I, d, a, b, c, 15, 10, 57);
    KZ_MD5_STEP(I, c, d, a, b, 6, 15, 58); KZ_MD5_STEP(I, b, c, d, a, 13, 21, 59);
    KZ_MD5_STEP(I, a, b, c, d, 4, 6, 60);  KZ_MD5_STEP(I, d, a, b, c, 11, 10, 61);
    KZ_MD5_STEP(I, c, d, a, b, 2, 15, 62); KZ_MD5_STEP(I, b, c, d, a, 9, 21, 63);

    // Feed-forward: the block's result is added to the incoming chaining value.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

#undef KZ_MD5_STEP

int CMD5::Compute(const void* buffer, int32_t length, unsigned char* digest, int32_t mode) const
{
    // The length is checked before the buffer is touched, so a bad length never reads the buffer
    // or the digest.
    if (length < 0 || length > kMaxLength)
        return kBadLength;

    const auto* bytes = static_cast<const unsigned char*>(buffer);
    Context ctx;
    Init(ctx);
    // Whole blocks go straight to the compression function; the byte-wise path fills the tail.
    int32_t done = 0;
    for (; length - done >= 64; done += 64) {
        uint32_t words[16];
        for (int w = 0; w < 16; ++w) {
            const unsigned char* p = bytes + done + 4 * w;
            // Uses the same little-endian word packing as Update, built directly from four bytes.
            words[w] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        }
        Transform(ctx.state, words);
    }
    // At most 8192 bits fit the buffer, so the high word of the count stays zero.
    ctx.bitsLow = static_cast<uint32_t>(done) * 8;
    // Example: a length of 100 sends one block above and 36 bytes through here, with bitsLow
    // starting at 512.
    for (int32_t i = done; i < length; ++i)
        Update(ctx, bytes[i]);
    unsigned char computed[16];
    Final(ctx, computed);

    // In verify mode the digest is only read. The result stays in computed, so a mismatch leaves
    // the caller's bytes untouched.
    if (mode == kModeVerify)
        return std::memcmp(computed, digest, 16) == 0 ? kMatch : kMismatch;
    std::memcpy(digest, computed, 16);
    return kComputed;
}
