#pragma once
// Host byte order: the trading host sends every numeric field most significant byte first.
// Fields are converted in place, one at a time, by the code that knows the message layout;
// converting a field twice restores it. A field read from received bytes goes through
// hostmsg::ByteReader (HostBytes.h) instead, which also bounds it by the bytes received.
#include <cstdint>

class UtilByteOrder
{
public:
    // Reverses count bytes (1 to 8) in place; other counts leave the field alone.
    static void SwapBytes(void* field, int16_t count);
    // Transaction code (8), error code (10), message length (36) and log time (2).
    static void SwapHeaderBytes(void* message);
    static void SwapBroadcastHeaderBytes(void* message);

    // Each appends the converted host field and two blanks to line; the caller sizes line.
    static void AppendAmountField(char* line, double hostField);
    static void AppendSwappedLongField(char* line, int32_t hostField);
    static void AppendSwappedShortField(char* line, int16_t hostField);
    // Appends the quantity (at most 10 characters), preceded by a blank unless noLeadingBlank.
    static void AppendQuantityField(uint32_t hostField, int32_t width, char* line, int32_t noLeadingBlank);
};
