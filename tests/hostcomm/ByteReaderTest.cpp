// The bounded big-endian reader and writer of host message bodies: the byte order of every width,
// signed values, and that nothing outside the bytes handed over is ever read or written.
#include "core/ByteReader.h"
#include "core/ByteWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace kzt_byte_reader_test {

namespace {

using hostmsg::ByteReader;
using hostmsg::ByteWriter;

// Eight distinct bytes with the top bit set: a value read in the wrong order, or read as a
// positive number where it is negative, differs from the expected one.
constexpr std::array<uint8_t, 8> kBytes{0x81, 0x92, 0xA3, 0xB4, 0xC5, 0xD6, 0xE7, 0xF8};

// -2.5 as an IEEE double: C0 04 00 00 00 00 00 00.
constexpr std::array<uint8_t, 8> kMinusTwoAndAHalf{0xC0, 0x04, 0, 0, 0, 0, 0, 0};

// One entry per reader accessor, so the bounds test runs the same offsets through every width;
// size is how many bytes the accessor needs from its offset.
struct Width
{
    const char* name;
    std::size_t size;
    // Reads the field at `at` as a 64-bit pattern (a double as its bits).
    std::function<int64_t(ByteReader&, std::size_t)> read;
};

// Built on first call as a function-local static; each result is widened to int64_t so one
// comparison with 0 covers unsigned, signed and floating widths alike.
const std::vector<Width>& Widths()
{
    static const std::vector<Width> widths{
        {"U8", 1, [](ByteReader& r, std::size_t at) { return int64_t(r.U8(at)); }},
        {"U16", 2, [](ByteReader& r, std::size_t at) { return int64_t(r.U16(at)); }},
        {"I16", 2, [](ByteReader& r, std::size_t at) { return int64_t(r.I16(at)); }},
        {"U32", 4, [](ByteReader& r, std::size_t at) { return int64_t(r.U32(at)); }},
        {"I32", 4, [](ByteReader& r, std::size_t at) { return int64_t(r.I32(at)); }},
        {"U64", 8, [](ByteReader& r, std::size_t at) { return int64_t(r.U64(at)); }},
        {"I64", 8, [](ByteReader& r, std::size_t at) { return r.I64(at); }},
        {"F64", 8,
         [](ByteReader& r, std::size_t at) {
             // The double comes back as its raw bits through memcpy, so the bounds test's check
             // against 0 demands +0.0 from a failed read; -0.0 has a nonzero bit pattern.
             const double v = r.F64(at);
             int64_t bits;
             std::memcpy(&bits, &v, sizeof bits);
             return bits;
         }},
    };
    return widths;
}

// Each width is read at offset 0 and at the last offset where it still ends on byte 7, so the
// span's final byte is reached: U16(6) takes bytes 6 and 7 and gives 0xE7F8.
TEST(ByteReader, ReadsEveryWidthMostSignificantByteFirst)
{
    ByteReader r(kBytes.data(), kBytes.size());
    EXPECT_EQ(r.U8(0), 0x81);
    EXPECT_EQ(r.U8(7), 0xF8);
    EXPECT_EQ(r.U16(0), 0x8192);
    EXPECT_EQ(r.U16(6), 0xE7F8);
    EXPECT_EQ(r.U32(0), 0x8192A3B4u);
    EXPECT_EQ(r.U32(4), 0xC5D6E7F8u);
    EXPECT_EQ(r.U64(0), 0x8192A3B4C5D6E7F8ull);
    EXPECT_TRUE(r.Ok());
}

// All three widths read offset 0 of the same eight bytes, so I16 and I32 see only the leading two
// and four. First case traced: FF FE is 0xFFFE, which is -2; FF FE FF FF is 0xFFFEFFFF, which is
// -65537; the whole word is -(2^48 + 2).
TEST(ByteReader, SignedWidthsKeepTheSignOfTheTopBit)
{
    struct Case
    {
        std::array<uint8_t, 8> bytes;
        int16_t i16;
        int32_t i32;
        int64_t i64;
    };
    const Case cases[] = {
        {{0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}, -2, -65537, -281474976710658},
        {{0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, std::numeric_limits<int16_t>::min(),
         std::numeric_limits<int32_t>::min(), std::numeric_limits<int64_t>::min()},
        {{0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, std::numeric_limits<int16_t>::max(),
         std::numeric_limits<int32_t>::max(), std::numeric_limits<int64_t>::max()},
        {{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}, 0x0102, 0x01020304, 0x0102030405060708},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.i64);
        ByteReader r(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(r.I16(0), c.i16);
        EXPECT_EQ(r.I32(0), c.i32);
        EXPECT_EQ(r.I64(0), c.i64);
        EXPECT_TRUE(r.Ok());
    }
}

// -2.5 is -1.25 × 2^1: the sign bit, biased exponent 1024 and fraction .25 give the word
// 0xC004000000000000, read high byte first.
TEST(ByteReader, DoubleIsTheBigEndianWordOfItsBits)
{
    ByteReader r(kMinusTwoAndAHalf.data(), kMinusTwoAndAHalf.size());
    EXPECT_EQ(r.F64(0), -2.5);
    EXPECT_TRUE(r.Ok());
}

TEST(ByteReader, FieldThatDoesNotFitReadsZeroAndFailsWithoutTouchingTheBytesAfter)
{
    // The reader is handed the first five bytes; the rest of the buffer lies beyond what arrived
    // and must not show up in any value.
    constexpr std::size_t kArrived = 5;
    for (const Width& w : Widths()) {
        SCOPED_TRACE(w.name);
        // For the 8-byte widths size exceeds kArrived and this wraps to a huge value, which is why
        // fits tests the size first. U32 gives last = 1: offsets 0 and 1 fit, 2 to 6 do not.
        const std::size_t last = kArrived - w.size;
        for (std::size_t at = 0; at <= kArrived + 1; ++at) {
            SCOPED_TRACE(at);
            // A fresh reader per offset, because a failure stays on the reader and would mask the
            // next offset's result.
            ByteReader r(kBytes.data(), kArrived);
            const bool fits = w.size <= kArrived && at <= last;
            EXPECT_EQ(r.Has(at, w.size), fits);
            const int64_t v = w.read(r, at);
            EXPECT_EQ(r.Ok(), fits);
            // Every byte of kBytes is nonzero, so a fitting read is nonzero and 0 means the reader
            // returned its failure value.
            if (!fits)
                EXPECT_EQ(v, 0);
            else
                EXPECT_NE(v, 0);
        }
    }
}

// Added naively these would wrap into the eight bytes: SIZE_MAX + 2 becomes 1, (SIZE_MAX - 1) + 4
// becomes 2, 2 + SIZE_MAX becomes 1.
TEST(ByteReader, OffsetsNearTheTopOfTheRangeDoNotWrapIntoTheBytes)
{
    ByteReader r(kBytes.data(), kBytes.size());
    const std::size_t top = std::numeric_limits<std::size_t>::max();
    EXPECT_FALSE(r.Has(top, 2));
    EXPECT_FALSE(r.Has(top - 1, 4));
    EXPECT_FALSE(r.Has(2, top));
    EXPECT_EQ(r.U16(top), 0);
    EXPECT_EQ(r.U32(top - 1), 0u);
    EXPECT_FALSE(r.Ok());
}

TEST(ByteReader, NothingArrivedReadsNothing)
{
    // A null pointer counts as no bytes despite the length of 40: Size reports 0 and the first
    // read fails.
    ByteReader none(nullptr, 40);
    EXPECT_EQ(none.Size(), 0u);
    EXPECT_EQ(none.U8(0), 0);
    EXPECT_FALSE(none.Ok());

    ByteReader empty(kBytes.data(), 0);
    // A zero-length field fits at offset 0 of an empty span, while a two-byte one does not.
    EXPECT_TRUE(empty.Has(0, 0));
    EXPECT_EQ(empty.U16(0), 0);
    EXPECT_FALSE(empty.Ok());
}

TEST(ByteReader, OneFailedReadLeavesTheReaderFailedWhileLaterFieldsStillRead)
{
    // A caller reads a whole layout and looks once: a short field in the middle must show.
    ByteReader r(kBytes.data(), 4);
    EXPECT_EQ(r.U16(0), 0x8192);
    EXPECT_TRUE(r.Ok());
    // U32(2) needs bytes 2 to 5 of four; the U16(2) after it still reads bytes 2 and 3, yet Ok
    // stays false for the caller's single check.
    EXPECT_EQ(r.U32(2), 0u);
    EXPECT_FALSE(r.Ok());
    EXPECT_EQ(r.U16(2), 0xA3B4);
    EXPECT_FALSE(r.Ok());
}

TEST(ByteReader, SpanCoversTheWholeContainer)
{
    const std::vector<uint8_t> bytes(kBytes.begin(), kBytes.begin() + 6);
    ByteReader r(bytes);
    EXPECT_EQ(r.Size(), 6u);
    EXPECT_EQ(r.U16(4), 0xC5D6);
    // The container gave a size of six, so a field at 5 would need byte 6.
    EXPECT_EQ(r.U16(5), 0);
    EXPECT_FALSE(r.Ok());
}

// Each write lands at offset 1 of ten 0x55 bytes, a value no expected field contains, so a stray
// byte on either side shows. -65537 comes out in two's complement as FF FE FF FF.
TEST(ByteWriter, WritesEveryWidthMostSignificantByteFirst)
{
    struct Case
    {
        const char* name;
        std::function<void(ByteWriter&)> write;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {"U8", [](ByteWriter& w) { w.U8(1, 0xA5); }, {0xA5}},
        {"U16", [](ByteWriter& w) { w.U16(1, 0x0102); }, {0x01, 0x02}},
        {"I16", [](ByteWriter& w) { w.I16(1, -2); }, {0xFF, 0xFE}},
        {"U32", [](ByteWriter& w) { w.U32(1, 0x01020304u); }, {0x01, 0x02, 0x03, 0x04}},
        {"I32", [](ByteWriter& w) { w.I32(1, -65537); }, {0xFF, 0xFE, 0xFF, 0xFF}},
        {"U64", [](ByteWriter& w) { w.U64(1, 0x0102030405060708ull); }, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"I64", [](ByteWriter& w) { w.I64(1, -2); }, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}},
        {"F64", [](ByteWriter& w) { w.F64(1, -2.5); }, {kMinusTwoAndAHalf.begin(), kMinusTwoAndAHalf.end()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> buffer(10, 0x55);
        ByteWriter w(buffer);
        c.write(w);
        EXPECT_TRUE(w.Ok());
        std::vector<uint8_t> expected(10, 0x55);
        std::copy(c.expected.begin(), c.expected.end(), expected.begin() + 1);
        EXPECT_EQ(buffer, expected) << "only the field's own bytes change";
    }
}

TEST(ByteWriter, WhatTheWriterPutsTheReaderGetsBack)
{
    std::vector<uint8_t> buffer(32, 0);
    ByteWriter w(buffer);
    // Each write returns the writer so the calls chain; the fields lie back to back from 0 to 29,
    // so one spilling byte would spoil its neighbour's read.
    w.U8(0, 0xFE).I16(1, -12345).U16(3, 0xBEEF).I32(5, -123456789).U32(9, 0xCAFEF00Du).I64(13, -1234567890123LL).F64(21, 1234.5);
    ASSERT_TRUE(w.Ok());
    ByteReader r(buffer);
    EXPECT_EQ(r.U8(0), 0xFE);
    EXPECT_EQ(r.I16(1), -12345);
    EXPECT_EQ(r.U16(3), 0xBEEF);
    EXPECT_EQ(r.I32(5), -123456789);
    EXPECT_EQ(r.U32(9), 0xCAFEF00Du);
    EXPECT_EQ(r.I64(13), -1234567890123LL);
    EXPECT_EQ(r.F64(21), 1234.5);
    EXPECT_TRUE(r.Ok());
}

TEST(ByteWriter, FieldThatDoesNotFitIsNotWrittenAtAllAndFails)
{
    // The writer is handed six bytes of a larger buffer; the guard bytes after them must survive
    // every write that would reach them, and no part of such a field is written.
    struct Case
    {
        const char* name;
        std::size_t at;
        std::function<void(ByteWriter&, std::size_t)> write;
    };
    // Each offset is the first where that width overruns six bytes: U8 at 6, 16-bit at 5, 32-bit
    // at 3; 8-byte fields fit nowhere. The last relies on SIZE_MAX + 4 wrapping to 3.
    const Case cases[] = {
        {"U8", 6, [](ByteWriter& w, std::size_t at) { w.U8(at, 1); }},
        {"U16", 5, [](ByteWriter& w, std::size_t at) { w.U16(at, 0x0102); }},
        {"I16", 5, [](ByteWriter& w, std::size_t at) { w.I16(at, -1); }},
        {"U32", 3, [](ByteWriter& w, std::size_t at) { w.U32(at, 0x01020304u); }},
        {"I32", 3, [](ByteWriter& w, std::size_t at) { w.I32(at, -1); }},
        {"U64", 0, [](ByteWriter& w, std::size_t at) { w.U64(at, 1); }},
        {"F64", 0, [](ByteWriter& w, std::size_t at) { w.F64(at, 1.0); }},
        {"beyond every byte", std::numeric_limits<std::size_t>::max(),
         [](ByteWriter& w, std::size_t at) { w.U32(at, 0xFFFFFFFFu); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> buffer(16, 0x55);
        // Only the first six of sixteen bytes are handed over; bytes 6 to 15 are the guard that
        // must stay 0x55.
        ByteWriter w(buffer.data(), 6);
        c.write(w, c.at);
        EXPECT_FALSE(w.Ok());
        EXPECT_EQ(buffer, std::vector<uint8_t>(16, 0x55));
    }
}

TEST(ByteWriter, LaterWritesStillLandAfterAFailedOne)
{
    std::vector<uint8_t> buffer(4, 0);
    ByteWriter w(buffer);
    // U32(2) would need bytes 2 to 5 of four and writes none of them, leaving bytes 2 and 3 at 0;
    // the U16 still lands while Ok keeps the earlier failure.
    w.U32(2, 0xFFFFFFFFu).U16(0, 0x0102);
    EXPECT_FALSE(w.Ok());
    EXPECT_EQ(buffer, (std::vector<uint8_t>{0x01, 0x02, 0, 0}));
}

} // namespace

} // namespace kzt_byte_reader_test
