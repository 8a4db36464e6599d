/*
 * Checks UtilByteOrder: reversing bytes in place, turning the four numeric fields of a message
 * header from big-endian wire order into host order, and appending numbers to a text line. The
 * Append functions take values still in wire order and swap them themselves, so the test builds
 * each input from raw big-endian bytes, without swapping, before passing it. Each Append call
 * extends the same line, so later expectations include the earlier fields.
 */
#include "core/UtilByteOrder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Copies the bytes unchanged: the value stays in wire order, as the Append functions expect.
template <typename T>
T HostField(const unsigned char* bigEndian)
{
    T v;
    std::memcpy(&v, bigEndian, sizeof v);
    return v;
}

TEST(ByteOrder, SwapBytesReversesAndRestores)
{
    unsigned char two[2] = {0x12, 0x34};
    UtilByteOrder::SwapBytes(two, 2);
    EXPECT_EQ(two[0], 0x34);
    EXPECT_EQ(two[1], 0x12);
    // A second swap restores the original order.
    UtilByteOrder::SwapBytes(two, 2);
    EXPECT_EQ(two[0], 0x12);

    unsigned char eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    UtilByteOrder::SwapBytes(eight, 8);
    const unsigned char reversed[8] = {8, 7, 6, 5, 4, 3, 2, 1};
    EXPECT_EQ(std::memcmp(eight, reversed, 8), 0);

    // A single byte has nothing to swap.
    unsigned char one = 0x7f;
    UtilByteOrder::SwapBytes(&one, 1);
    EXPECT_EQ(one, 0x7f);

    // Counts the local copy cannot hold leave the bytes alone instead of overrunning.
    unsigned char nine[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    UtilByteOrder::SwapBytes(nine, 9);
    EXPECT_EQ(nine[0], 1);
    EXPECT_EQ(nine[8], 9);
}

class HeaderSwap : public ::testing::TestWithParam<void (*)(void*)> {};

TEST_P(HeaderSwap, ConvertsTheFourFieldsOnly)
{
    // Every byte gets a distinct value, so any byte moved outside the four fields shows up in the
    // memcmp checks below.
    unsigned char msg[40];
    for (int i = 0; i < 40; ++i)
        msg[i] = static_cast<unsigned char>(0xA0 + i);
    // log time 0x01020304, code 15000 (0x3A98), error 0x0010, length 0x00D4
    const unsigned char log[4] = {1, 2, 3, 4};
    std::memcpy(msg + 2, log, 4);
    msg[8] = 0x3A;
    msg[9] = 0x98;
    msg[10] = 0x00;
    msg[11] = 0x10;
    msg[36] = 0x00;
    msg[37] = 0xD4;
    unsigned char before[40];
    std::memcpy(before, msg, 40);

    // Runs whichever of the two converters this instance holds; both must convert the same four
    // fields.
    GetParam()(msg);

    int16_t code;
    std::memcpy(&code, msg + 8, 2);
    EXPECT_EQ(code, 15000);
    int16_t error;
    std::memcpy(&error, msg + 10, 2);
    EXPECT_EQ(error, 16);
    int16_t length;
    std::memcpy(&length, msg + 36, 2);
    EXPECT_EQ(length, 212);
    uint32_t logTime;
    std::memcpy(&logTime, msg + 2, 4);
    EXPECT_EQ(logTime, 0x01020304u);
    // Bytes 0-1, 6-7, 12-35 and 38-39 lie outside the fields and must be left as they were.
    EXPECT_EQ(std::memcmp(msg, before, 2), 0);
    EXPECT_EQ(std::memcmp(msg + 6, before + 6, 2), 0);
    EXPECT_EQ(std::memcmp(msg + 12, before + 12, 24), 0);
    EXPECT_EQ(std::memcmp(msg + 38, before + 38, 2), 0);
}

INSTANTIATE_TEST_SUITE_P(BothConverters, HeaderSwap,
                         ::testing::Values(&UtilByteOrder::SwapHeaderBytes,
                                           &UtilByteOrder::SwapBroadcastHeaderBytes));

TEST(ByteOrder, AppendFields)
{
    char line[128] = "X";
    const unsigned char amount[8] = {0x40, 0x93, 0x4A, 0x3D, 0x70, 0xA3, 0xD7, 0x0A}; // 1234.56
    UtilByteOrder::AppendAmountField(line, HostField<double>(amount));
    // The amount is written as a whole number, 1234.56 rounded to 1235, followed by two blanks.
    EXPECT_STREQ(line, "X1235  ");

    const unsigned char minusTwo[4] = {0xFF, 0xFF, 0xFF, 0xFE};
    UtilByteOrder::AppendSwappedLongField(line, HostField<int32_t>(minusTwo));
    EXPECT_STREQ(line, "X1235  -2  ");

    const unsigned char shortField[2] = {0x01, 0x00};
    // Bytes 01 00 in wire order read as 256.
    UtilByteOrder::AppendSwappedShortField(line, HostField<int16_t>(shortField));
    EXPECT_STREQ(line, "X1235  -2  256  ");
}

TEST(ByteOrder, AppendQuantityField)
{
    struct Case {
        int32_t value;
        int32_t noLeadingBlank;
        const char* appended;
    };
    const Case cases[] = {
        {500, 0, " 500"},
        {500, 1, "500"},
        {999999999, 1, "999999999"},
        {1000000000, 0, " ***"},
        {-2147483647 - 1, 1, "-214748364"}, // 11 characters, only the first 10 fit the column
        {0, 1, "0"},
    };
    for (const Case& c : cases) {
        // The value is put into wire order first, since the function swaps it back.
        uint32_t host = static_cast<uint32_t>(c.value);
        UtilByteOrder::SwapBytes(&host, 4);
        char line[64] = "";
        // A nonzero last argument drops the leading blank; values of ten digits or more come out
        // as " ***" when the blank is kept.
        UtilByteOrder::AppendQuantityField(host, 11, line, c.noLeadingBlank);
        EXPECT_STREQ(line, c.appended) << c.value;
    }
}

} // namespace
