/*
 * Encodes key values from record images or caller buffers so that memcmp of two encodings orders
 * them like the values. Each part is read at its record or key offset and written big-endian, with
 * signs and float bits transformed. AppendEncoded gathers parts in a stack buffer through
 * EncodePartTo and appends them in runs. EncodePart is used for the F64 case and for parts wider
 * than the buffer. A part lying outside the given buffer encodes as zeros.
 */
#include "platform/recordstore/RecordSchema.h"

#include <cstring>

namespace kz::recordstore
{

// Linear search by type; null when no record has it.
const RecordDef* Schema::record(int type) const
{
    for (const RecordDef& r : records)
        if (r.type == type)
            return &r;
    return nullptr;
}

// Returns the first record whose keys include the field; `key` is written only when it is
// non-null.
const RecordDef* Schema::recordOfKey(int field, const KeyDef** key) const
{
    for (const RecordDef& r : records)
        for (const KeyDef& k : r.keys)
            if (k.field == field)
            {
                if (key)
                    *key = &k;
                return &r;
            }
    return nullptr;
}

namespace
{

// Writes the low `bytes` bytes, most significant first: v = 0x1234 with bytes = 2 appends 0x12,
// 0x34.
void PutBigEndian(std::string& out, uint64_t v, int bytes)
{
    char b[8];
    for (int i = 0; i < bytes; ++i)
        b[i] = static_cast<char>((v >> (8 * (bytes - 1 - i))) & 0xFF);
    out.append(b, size_t(bytes));
}

void EncodePart(std::string& out, const KeyPart& p, const unsigned char* src)
{
    switch (p.type)
    {
    case PartType::I16: {
        int16_t v;
        std::memcpy(&v, src, 2);
        // Flipping the sign bit maps -32768..32767 onto 0..65535 in order: -1 (0xFFFF) becomes
        // 0x7FFF and 0 becomes 0x8000.
        PutBigEndian(out, static_cast<uint16_t>(v) ^ 0x8000u, 2);
        break;
    }
    case PartType::I32: {
        int32_t v;
        std::memcpy(&v, src, 4);
        PutBigEndian(out, static_cast<uint32_t>(v) ^ 0x80000000u, 4);
        break;
    }
    case PartType::I64: {
        int64_t v;
        std::memcpy(&v, src, 8);
        PutBigEndian(out, static_cast<uint64_t>(v) ^ 0x8000000000000000ull, 8);
        break;
    }
    case PartType::U16: {
        uint16_t v;
        std::memcpy(&v, src, 2);
        PutBigEndian(out, v, 2);
        break;
    }
    case PartType::U32: {
        uint32_t v;
        std::memcpy(&v, src, 4);
        PutBigEndian(out, v, 4);
        break;
    }
    case PartType::F64: {
        double d;
        std::memcpy(&d, src, 8);
        if (d == 0.0)
            d = 0.0; // -0 and +0 are one key
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        // Negative numbers: all bits inverted; positive: sign bit set. Gives numeric order.
        bits = (bits & 0x8000000000000000ull) ? ~bits : (bits | 0x8000000000000000ull);
        // Example: 1.0 (0x3FF0...) becomes 0xBFF0..., while -1.0 (0xBFF0...) inverts to 0x400F...,
        // so -1.0 sorts first.
        PutBigEndian(out, bits, 8);
        break;
    }
    case PartType::Text: {
        // Bytes after the terminator do not take part in the comparison.
        size_t n = 0;
        while (n < p.size && src[n] != 0)
            ++n;
        out.append(reinterpret_cast<const char*>(src), n);
        // Zero padding to the full width: "ab\0xy" in a width of 5 encodes as "ab\0\0\0".
        out.append(p.size - n, '\0');
        break;
    }
    case PartType::Bytes:
        out.append(reinterpret_cast<const char*>(src), p.size);
        break;
    }
}

// Numeric widths are fixed by the type; p.size counts only for Text and Bytes.
uint16_t PartSize(const KeyPart& p)
{
    switch (p.type)
    {
    case PartType::I16:
    case PartType::U16:
        return 2;
    case PartType::I32:
    case PartType::U32:
        return 4;
    case PartType::I64:
    case PartType::F64:
        return 8;
    default:
        return p.size;
    }
}

// The part's encoding, PartSize(p) bytes, written to `to`: what EncodePart appends.
void EncodePartTo(unsigned char* to, const KeyPart& p, const unsigned char* src)
{
    switch (p.type)
    {
    case PartType::I16:
    case PartType::U16: {
        uint16_t v;
        std::memcpy(&v, src, 2);
        // Signed and unsigned share one path; only the sign-bit flip differs, as in EncodePart.
        if (p.type == PartType::I16)
            v ^= 0x8000u;
        v = __builtin_bswap16(v);
        std::memcpy(to, &v, 2);
        break;
    }
    case PartType::I32:
    case PartType::U32: {
        uint32_t v;
        std::memcpy(&v, src, 4);
        if (p.type == PartType::I32)
            v ^= 0x80000000u;
        v = __builtin_bswap32(v);
        std::memcpy(to, &v, 4);
        break;
    }
    case PartType::I64: {
        uint64_t v;
        std::memcpy(&v, src, 8);
        v = __builtin_bswap64(v ^ 0x8000000000000000ull);
        std::memcpy(to, &v, 8);
        break;
    }
    case PartType::F64: {
        // Reuses EncodePart's float transform through a temporary string.
        std::string one;
        EncodePart(one, p, src);
        std::memcpy(to, one.data(), 8);
        break;
    }
    case PartType::Text: {
        size_t n = 0;
        while (n < p.size && src[n] != 0)
            ++n;
        std::memcpy(to, src, n);
        std::memset(to + n, 0, p.size - n);
        break;
    }
    case PartType::Bytes:
        std::memcpy(to, src, p.size);
        break;
    }
}

void AppendEncoded(std::string& out, const KeyDef& key, const void* base, size_t size, bool fromRecord)
{
    static const unsigned char zeros[1024] = {};
    const auto* bytes = static_cast<const unsigned char*>(base);
    // The parts are put together here and appended at once: a look-up key is encoded at every
    // message of a stream, and a string append a byte run cost more than the encoding.
    unsigned char buffer[256];
    size_t used = 0;
    for (const KeyPart& p : key.parts)
    {
        const size_t off = fromRecord ? p.recordOffset : p.keyOffset;
        const uint16_t n = PartSize(p);
        // A part beyond the buffer reads as zeros rather than past its end.
        const unsigned char* src = (base && off + n <= size) ? bytes + off : zeros;
        // Flushes before a part that would overflow the buffer: with 250 bytes used and n = 8, the
        // 250 bytes are appended and the buffer starts again.
        if (used + n > sizeof buffer)
        {
            out.append(reinterpret_cast<const char*>(buffer), used);
            used = 0;
        }
        // A part wider than the whole buffer goes straight to `out`, after the flush above keeps
        // the order.
        if (n > sizeof buffer)
            EncodePart(out, p, src);
        else
        {
            EncodePartTo(buffer + used, p, src);
            used += n;
        }
    }
    out.append(reinterpret_cast<const char*>(buffer), used);
}

size_t EncodedSize(const KeyDef& key)
{
    size_t total = 0;
    for (const KeyPart& p : key.parts)
        total += PartSize(p);
    return total;
}

std::string Encode(const KeyDef& key, const void* base, size_t size, bool fromRecord)
{
    // Exactly the encoding's size: most keys fit in the string itself and cost no allocation.
    std::string out;
    // EncodedSize is the exact byte count AppendEncoded adds, so the string never grows during the
    // append.
    out.reserve(EncodedSize(key));
    AppendEncoded(out, key, base, size, fromRecord);
    return out;
}

} // namespace

std::string EncodeKeyFromRecord(const KeyDef& key, const void* record, size_t recordSize)
{
    return Encode(key, record, recordSize, true);
}

std::string EncodeKeyFromValue(const KeyDef& key, const void* value, size_t valueSize)
{
    return Encode(key, value, valueSize, false);
}

void AppendKeyFromValue(std::string& out, const KeyDef& key, const void* value, size_t valueSize)
{
    out.reserve(out.size() + EncodedSize(key));
    AppendEncoded(out, key, value, valueSize, false);
}

bool KeyBytesEqual(const KeyDef& key, const void* a, const void* b, size_t recordSize)
{
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    for (const KeyPart& p : key.parts)
    {
        const size_t n = PartSize(p);
        // A part reaching past recordSize counts as unequal even when both records match.
        if (p.recordOffset + n > recordSize || std::memcmp(x + p.recordOffset, y + p.recordOffset, n) != 0)
            return false;
    }
    return true;
}

} // namespace kz::recordstore
