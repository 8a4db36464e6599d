/*
 * Decodes fixed-offset fields of a host order message into an OrderReplyFields value. A message
 * shorter than kOrderMsgSize gives the default value, with ok false and every field zero. Numbers
 * are read through ByteReader at their offsets, and texts are copied by Copy with their fixed
 * widths.
 */
#include "ordertrade/OrderReplyFields.h"

#include "core/ByteReader.h"
#include "hostcomm/HostMessage.h"

#include <cstring>

namespace {

// Copies `width` bytes, cut to leave room for the terminator: with N = 11 and width 10, all 10
// bytes are copied and a zero goes at index 10. A zero byte inside the field ends the text early.
template <std::size_t N>
void Copy(char (&out)[N], const u8* data, std::size_t width)
{
    static_assert(N > 0);
    const std::size_t n = width < N - 1 ? width : N - 1;
    std::memcpy(out, data, n);
    out[n] = 0;
}

} // namespace

OrderReplyFields OrderReplyFields::Read(const OTHostMessage& msg)
{
    OrderReplyFields f;
    if (!msg.Has(0, kOrderMsgSize))
        return f;
    const u8* d = msg.data;
    hostmsg::ByteReader r(d, msg.length);
    // Set only after the length check, so a short message never reports ok.
    f.ok = true;
    // The header arrives in processor order, as does the order flags word.
    f.logTime = hostmsg::GetLogTime(d);
    f.code = hostmsg::GetTransactionCode(d);
    f.error = hostmsg::GetErrorCode(d);
    // Copied bytewise into the u16, so the field's alignment in the buffer does not matter.
    std::memcpy(&f.flags, d + 138, 2);
    f.auctionRole = static_cast<char>(d[38]);
    f.changedBy = static_cast<char>(d[44]);
    f.keyType = r.I16(46);
    Copy(f.symbol, d + 52, 10);
    Copy(f.series, d + 62, 2);
    f.auctionNumber = r.I16(64);
    Copy(f.counterParty, d + 66, 5);
    f.suspension = static_cast<char>(d[71]);
    f.orderNumber = r.F64(72);
    Copy(f.account, d + 80, 10);
    f.book = r.U16(90);
    f.side = r.U16(92);
    f.disclosed = r.I32(94);
    f.remaining = r.I32(102);
    f.volume = r.I32(106);
    f.price = r.I32(114);
    f.trigger = r.I32(118);
    f.expiry = r.U32(122);
    f.entryTime = r.U32(126);
    f.minFill = r.I32(130);
    f.lastModified = r.U32(134);
    f.branch = r.I16(140);
    f.userId = r.U32(142);
    Copy(f.broker, d + 146, 5);
    Copy(f.remarks, d + 151, 21);
    f.hostRef = r.I32(172);
    Copy(f.participant, d + 176, 12);
    f.proCli = r.U16(188);
    // The two characters that IsRecall and IsRepay compare.
    Copy(f.recallMark, d + 210, 2);
    return f;
}
