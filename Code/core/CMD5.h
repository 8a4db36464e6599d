#pragma once
// MD5 message digest (RFC 1321) over a bounded buffer, used for password digests and the
// checksum field of interactive-channel frames.
#include <cstdint>

class CMD5
{
public:
    // Longest buffer a single computation accepts (one interactive frame).
    static constexpr int kMaxLength = 1024;

    // Result codes of Compute.
    static constexpr int kComputed = 1;
    static constexpr int kMatch = 3;
    static constexpr int kMismatch = -2;
    static constexpr int kBadLength = -1;

    // Modes the callers use; any mode other than kVerify computes.
    static constexpr int kModeCompute = 1;
    static constexpr int kModeVerify = 2;

    CMD5() = default;
    virtual ~CMD5() = default;

    // Mode kModeVerify compares the digest of the buffer with the 16 bytes at digest and leaves
    // them alone (kMatch / kMismatch); any other mode writes the digest there (kComputed).
    // A length outside 0..kMaxLength computes nothing and returns kBadLength.
    int Compute(const void* buffer, int32_t length, unsigned char* digest, int32_t mode) const;

private:
    struct Context
    {
        uint32_t state[4];
        uint32_t bitsLow;
        uint32_t bitsHigh;
        uint32_t block[16];
        unsigned index;
    };

    static void Init(Context& ctx);
    static void Update(Context& ctx, unsigned char byte);
    static void Final(Context& ctx, unsigned char digest[16]);
    static void Transform(uint32_t state[4], const uint32_t block[16]);
};
