/*
 * Reads one 18-byte ticker trade record through a bounds-checking byte reader. It also maps a
 * market type to its flag bit and to its display letter.
 */
#include "tickers/TickerRecord.h"

#include "core/ByteReader.h"

bool TICKER_RECORD::Read(const unsigned char* message, std::size_t length, std::size_t at, TICKER_RECORD* out)
{
    hostmsg::ByteReader in(message, length);
    // When the reader reports that the 18 bytes from `at` do not fit, or out is null, out is left
    // unwritten.
    if (!out || !in.Has(at, kSize))
        return false;
    out->token = in.U32(at + kToken);
    out->marketType = in.I16(at + kMarketType);
    out->price = in.I32(at + kPrice);
    out->quantity = in.I32(at + kQuantity);
    return true;
}

// The bits do not follow type order: normal 4, odd lot 2, retail debt 1, auction 8.
uint16_t TICKER_RECORD::MarketBit(int marketType)
{
    switch (marketType) {
    case 1: return 4;
    case 2: return 2;
    case 3: return 1;
    case 4: return 8;
    default: return 0;
    }
}

char TICKER_RECORD::MarketLetter(int marketType)
{
    switch (marketType) {
    case 1: return 'N';
    case 2: return 'O';
    case 3: return 'D';
    case 4: return 'A';
    default: return ' ';
    }
}
