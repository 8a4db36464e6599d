/*
 * Builds the host requests of the security windows and parses their replies. Each request starts
 * as a buffer of its full size filled with one byte value. HeaderOnly writes its header, then
 * PutPadded or a ByteWriter sets the body fields at fixed offsets. Each reader first handles a
 * nonzero error code by keeping only the error text. Otherwise it checks with ByteReader::Has that
 * every field and record it will read lies inside the bytes received, then fills its reply; the
 * final in.Ok() still decides the result.
 */
#include "securities/SecurityMessages.h"

#include "core/ByteReader.h"
#include "core/ByteWriter.h"
#include "hostcomm/HostMessage.h"

#include <algorithm>
#include <cstring>

namespace {

// Fills all `size` bytes with `fill` and writes the header: the transaction code, error code 0 and
// the whole buffer's size as message length, so a 52-byte request announces 52.
QByteArray HeaderOnly(int size, int16_t code, char fill)
{
    QByteArray bytes(size, fill);
    auto* m = reinterpret_cast<uint8_t*>(bytes.data());
    hostmsg::SetTransactionCode(m, code);
    hostmsg::SetErrorCode(m, 0);
    hostmsg::SetMessageLength(m, static_cast<int16_t>(size));
    return bytes;
}

// Copies at most `width` bytes of the text and stops at its first NUL; the rest of the field keeps
// the buffer's fill. With width 2 and symbol "ABC" only "AB" is written, and an empty symbol
// leaves the field as it was filled.
void PutPadded(QByteArray& bytes, int at, const QByteArray& text, int width)
{
    const int n = std::min<int>(width, int(text.size()));
    for (int i = 0; i < n && text[i] != '\0'; ++i)
        bytes[at + i] = text[i];
}

} // namespace

QByteArray SecurityMessages::SnapQuoteRequest(int32_t token, int16_t marketTypeNumber, const QByteArray& symbol)
{
    // NUL fill, so a one-character symbol leaves the second alpha byte zero.
    QByteArray bytes = HeaderOnly(44, TC_SNAP_QUOTE_REQUEST, '\0');
    PutPadded(bytes, hostmsg::kOffAlpha, symbol, 2);
    hostmsg::ByteWriter out(reinterpret_cast<uint8_t*>(bytes.data()), std::size_t(bytes.size()));
    out.I32(38, token).I16(42, marketTypeNumber);
    return bytes;
}

QByteArray SecurityMessages::ActiveSecRequest(char marketTypeLetter)
{
    QByteArray bytes = HeaderOnly(hostmsg::kHeaderSize, TC_ACTIVE_SECURITIES_REQUEST, '\0');
    bytes[6] = marketTypeLetter;
    bytes[7] = ' ';
    return bytes;
}

QByteArray SecurityMessages::MovementRequest(const QByteArray& symbol, const QByteArray& series, int16_t bookTypeIndex)
{
    // Blank fill, so a symbol or series shorter than 10 or 2 characters comes out blank-padded,
    // and every byte not set by the header or the book type index at 50 stays a blank.
    QByteArray bytes = HeaderOnly(52, TC_MARKET_MOVEMENT_REQUEST, ' ');
    PutPadded(bytes, 38, symbol, 10);
    PutPadded(bytes, 48, series, 2);
    hostmsg::ByteWriter out(reinterpret_cast<uint8_t*>(bytes.data()), std::size_t(bytes.size()));
    out.I16(50, bookTypeIndex);
    return bytes;
}

QByteArray SecurityMessages::PortfolioRequest(uint32_t newestUpdateTime)
{
    QByteArray bytes = HeaderOnly(42, TC_PORTFOLIO_REQUEST, '\0');
    hostmsg::ByteWriter out(reinterpret_cast<uint8_t*>(bytes.data()), std::size_t(bytes.size()));
    out.U32(38, newestUpdateTime);
    return bytes;
}

QString SecurityMessages::HostText(const uint8_t* data, std::size_t size, std::size_t at, std::size_t width)
{
    if (!data || at >= size)
        return {};
    // Clamped to the bytes received, so a field running past the end is cut, not read beyond: size
    // 100, at 90 and width 20 read 10 bytes.
    const std::size_t n = std::min(width, size - at);
    const auto* begin = reinterpret_cast<const char*>(data + at);
    const std::size_t len = strnlen(begin, n);
    QString text = QString::fromLatin1(begin, qsizetype(len));
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

bool SecurityMessages::ReadSnapQuote(const uint8_t* data, std::size_t size, SnapQuoteReply& out)
{
    if (!data || size < std::size_t(hostmsg::kHeaderSize))
        return false;
    out = SnapQuoteReply{};
    out.error = hostmsg::GetErrorCode(data);
    // An error reply carries only its text. The quote fields keep their defaults and the method
    // still returns true, so the caller must test error first.
    if (out.error != 0) {
        out.errorText = HostText(data, size, 50, 81);
        if (out.errorText.endsWith(QLatin1Char('.')))
            out.errorText.chop(1);
        return true;
    }
    hostmsg::ByteReader in(data, size);
    // Bytes 38 to 67: the last field read, the traded price at 64, ends at 68.
    if (!in.Has(38, 30))
        return false;
    out.token = in.I32(38);
    out.marketType = in.I16(42);
    out.status = in.I16(44);
    const uint8_t bits = in.U8(46);
    // Bit 0x80 gives '+', otherwise 0x40 gives '-'; bits 0x20 and 0x10 mark buy and sell with '#'.
    // For example, 0xE0 gives '+', a buy '#' and a blank sell flag.
    out.lastTradeChange = (bits & 0x80) ? '+' : (bits & 0x40) ? '-' : ' ';
    out.buyFlag = (bits & 0x20) ? '#' : ' ';
    out.sellFlag = (bits & 0x10) ? '#' : ' ';
    out.buyQty = in.U32(48);
    out.buyPrice = in.I32(52);
    out.sellQty = in.U32(56);
    out.sellPrice = in.I32(60);
    out.lastTradedPrice = in.I32(64);
    return in.Ok();
}

bool SecurityMessages::ReadActiveSec(const uint8_t* data, std::size_t size, ActiveSecReply& out)
{
    hostmsg::ByteReader in(data, size);
    // The totals sit after the eleventh record: a twelfth would overlap them.
    if (!in.Has(38, 2) || !in.Has(392, 20))
        return false;
    // Eleven records of 32 bytes starting at 40 end exactly at 392, where the totals begin, so the
    // Has check above already covers every record a valid count can reach.
    const uint16_t count = in.U16(38);
    if (count > kActiveSecMaxRecords)
        return false;
    out = ActiveSecReply{};
    for (int i = 0; i < count; ++i) {
        const std::size_t r = 40 + 32 * std::size_t(i);
        ActiveSecRecord rec;
        rec.token = in.I32(r);
        rec.tradedValue = in.F64(r + 4);
        rec.tradedQty = in.U32(r + 12);
        rec.trades = in.U32(r + 16);
        rec.open = in.I32(r + 20);
        rec.high = in.I32(r + 24);
        rec.low = in.I32(r + 28);
        out.records.push_back(rec);
    }
    out.totalTrades = in.U32(392);
    out.totalValue = in.F64(396);
    out.totalQty = in.F64(404);
    return in.Ok();
}

bool SecurityMessages::ReadMovement(const uint8_t* data, std::size_t size, MovementReply& out)
{
    if (!data || size < std::size_t(hostmsg::kHeaderSize))
        return false;
    out = MovementReply{};
    out.error = hostmsg::GetErrorCode(data);
    if (out.error != 0) {
        out.errorText = HostText(data, size, 50, 128);
        return true;
    }
    hostmsg::ByteReader in(data, size);
    if (!in.Has(38, 36))
        return false;
    // The record check uses the count itself: a count of 3 needs bytes up to 74 + 150 = 224.
    const uint16_t count = in.U16(46);
    if (count > kMovementMaxRecords || !in.Has(74, 50 * std::size_t(count)))
        return false;
    out.startTime = in.U32(48);
    out.intervalMinutes = in.I16(52);
    out.open = in.I32(54);
    out.lastTradedPrice = in.I32(58);
    for (int i = 0; i < count; ++i) {
        const std::size_t r = 74 + 50 * std::size_t(i);
        MovementRecord rec;
        rec.kind = in.I16(r + 2);
        rec.interval = in.I16(r + 4);
        rec.borrowQty = in.F64(r + 6);
        rec.lendQty = in.F64(r + 14);
        rec.tradedQty = in.F64(r + 22);
        rec.high = in.I32(r + 30);
        rec.low = in.I32(r + 34);
        out.records.push_back(rec);
    }
    // A full message of eight records means more follow: a count of 8 gives last false, and a
    // count of 5 gives true.
    out.last = count < kMovementMaxRecords;
    return in.Ok();
}

bool SecurityMessages::ReadPortfolio(const uint8_t* data, std::size_t size, PortfolioReply& out)
{
    if (!data || size < std::size_t(hostmsg::kHeaderSize))
        return false;
    out = PortfolioReply{};
    out.error = hostmsg::GetErrorCode(data);
    if (out.error != 0)
        return true;
    hostmsg::ByteReader in(data, size);
    if (!in.Has(38, 2))
        return false;
    // Signed count, so a negative one is refused; two entries need bytes up to 42 + 40 = 82.
    const int16_t count = in.I16(38);
    if (count < 0 || !in.Has(42, 20 * std::size_t(count)))
        return false;
    for (int i = 0; i < count; ++i) {
        const std::size_t e = 42 + 20 * std::size_t(i);
        PortfolioEntry entry;
        entry.name = HostText(data, size, e, 10);
        entry.token = in.I32(e + 10);
        entry.updateTime = in.U32(e + 14);
        entry.flag = static_cast<char>(in.U8(e + 18));
        out.entries.push_back(entry);
    }
    return in.Ok();
}
