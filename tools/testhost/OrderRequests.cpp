/*
 * Decodes and checks the lending market's order requests and inquiries from their internal form.
 * Header words are read in processor order with memcpy, body numbers through ByteReader, and text
 * fields are trimmed of trailing blanks and NULs. DecodeOrderRequest fills every field of the
 * 212-byte layout first, then applies its checks in a fixed order. The first failing check sets
 * the problem text and, when an error pointer is given, the host's error code, so the order of the
 * checks decides which code a faulty request gets. DecodeInquiry checks the length each inquiry
 * code expects before reading that code's fields.
 */
#include "OrderRequests.h"

#include "core/ByteReader.h"

#include <algorithm>
#include <cstring>

namespace testhost::orders {
namespace {

// Reads a header word in processor order, while body fields go through ByteReader instead.
int16_t HeaderWord(const uint8_t* data, std::size_t at)
{
    int16_t v = 0;
    std::memcpy(&v, data + at, 2);
    return v;
}

// Trailing blanks and NULs are dropped, so an all-blank field and an all-NUL field both give an
// empty string.
std::string Text(const uint8_t* data, std::size_t at, std::size_t width)
{
    std::string s(reinterpret_cast<const char*>(data + at), width);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.pop_back();
    return s;
}

bool AllBlanks(const uint8_t* data, std::size_t at, std::size_t width)
{
    for (std::size_t i = 0; i < width; ++i)
        if (data[at + i] != ' ')
            return false;
    return true;
}

bool IsNewOrderCode(int16_t c)
{
    return c == 2000 || c == 2002 || c == 2004 || c == 2006 || c == 2010 || c == 2020 || c == 2080;
}

bool Fail(std::string& problem, const std::string& why)
{
    problem = why;
    return false;
}

// A refusal the host answers with `code`.
struct Refuse
{
    std::string& problem;
    int16_t* error;
    // Records the host's error code when the caller asked for one, then fails with the reason, so
    // every refusal returns false.
    bool operator()(int16_t code, const std::string& why) const
    {
        if (error)
            *error = code;
        return Fail(problem, why);
    }
};

} // namespace

bool DecodeOrderRequest(const uint8_t* data, std::size_t size, OrderRequest& o, std::string& problem, int16_t* error)
{
    using namespace refusal;
    const Refuse refuse{problem, error};
    // These two refusals leave o untouched. Every later refusal follows the full decode, so o then
    // holds all fields of the rejected request.
    if (!data || size < kOrderMsgSize)
        return refuse(kProgramError, "order message shorter than 212 bytes");
    if (HeaderWord(data, 36) != 212)
        return refuse(kProgramError, "order message length field is not 212");
    hostmsg::ByteReader r(data, size);
    o = OrderRequest{};
    o.code = HeaderWord(data, 8);
    o.alpha.assign(reinterpret_cast<const char*>(data + 6), 2);
    o.participantType = static_cast<char>(data[38]);
    o.competitorMinutes = r.U16(40);
    o.solicitorMinutes = r.U16(42);
    o.changedBy = static_cast<char>(data[44]);
    o.symbol = Text(data, 52, 10);
    o.series = Text(data, 62, 2);
    o.auctionNumber = r.U16(64);
    o.counterParty = Text(data, 66, 5);
    o.suspension = static_cast<char>(data[71]);
    o.orderNumber = r.F64(72);
    // Kept apart from the account text because Text turns an all-zero account into the same empty
    // string as a blank one.
    o.accountZero = std::all_of(data + 80, data + 90, [](uint8_t b) { return b == 0; });
    o.account = Text(data, 80, 10);
    o.bookType = r.U16(90);
    o.buySell = r.U16(92);
    o.disclosed = r.I32(94);
    o.disclosedRemaining = r.I32(98);
    o.totalRemaining = r.I32(102);
    o.volume = r.I32(106);
    o.traded = r.I32(110);
    o.price = r.I32(114);
    o.triggerPrice = r.I32(118);
    o.expiry = r.U32(122);
    o.entryTime = r.U32(126);
    o.minFill = r.I32(130);
    o.lastModified = r.U32(134);
    // The flags word is copied in processor order, unlike the numeric fields around it.
    std::memcpy(&o.flags, data + 138, 2);
    o.branch = r.I16(140);
    o.userId = r.U32(142);
    o.brokerId = Text(data, 146, 5);
    o.remarks = Text(data, 151, 21);
    std::memcpy(&o.hostRef5, data + 172, 4);
    o.participant = Text(data, 176, 12);
    o.proCli = r.U16(188);
    o.settlement = r.U16(190);
    std::memcpy(&o.hostRef4, data + 192, 8);
    o.recallMark.assign(reinterpret_cast<const char*>(data + 210), 2);

    // A quick cancellation (2060) gets only the checks up to its own range check and none of the
    // later ones.
    const bool quick = o.code == 2060;
    const bool modify = o.code == 2040;
    const bool cancel = o.code == 2070;
    if (!quick && !modify && !cancel && !IsNewOrderCode(o.code))
        return refuse(kProgramError, "unknown order request code " + std::to_string(o.code));
    if (o.recallMark != "RC" && o.recallMark != "RP" && o.recallMark != "  ")
        return refuse(kProgramError, "recall/repay mark is neither RC, RP nor blanks");
    if ((o.recallMark == "RC" && o.buySell != 1) || (o.recallMark == "RP" && o.buySell != 2))
        return refuse(kProgramError, "recall/repay mark disagrees with buy/sell");
    if (quick) {
        if (o.buySell > 3 || o.proCli < 1 || o.proCli > 3 || o.bookType > 8)
            return refuse(kProgramError, "quick cancellation criteria out of range");
        return true;
    }
    if (o.buySell != 1 && o.buySell != 2)
        return refuse(kProgramError, "buy/sell is neither 1 nor 2");
    if (o.bookType < 1 || o.bookType > 7)
        return refuse(kFunctionNotAvailable, "book type out of range");
    // Maps book types 1..7 to the code of a new order in that book, so book type 4, for example,
    // must arrive as 2006. Index 0 is never read, because the check above refuses book type 0.
    static const int16_t kCodeOfBook[8] = {0, 2000, 2020, 2080, 2006, 2010, 2002, 2004};
    if (!modify && !cancel && kCodeOfBook[o.bookType] != o.code)
        return refuse(kProgramError, "code does not match the book type");
    if (data[208] != ' ' || data[209] != ' ')
        return refuse(kProgramError, "reserved bytes 208-209 are not blanks");
    // Any bit outside this set, such as 0x400 or 0x1000, is refused.
    constexpr uint16_t kKnownFlags = 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20 | 0x40 | 0x80 | 0x100 | 0x200 | 0x2000;
    if (o.flags & ~kKnownFlags)
        return refuse(kProgramError, "unknown order flag bits");
    // Exactly one of the validity bits 0x4, 0x8 and 0x10 must be set: none gives kNoValidity, and
    // two or three give kProgramError.
    const int validities = !!(o.flags & 0x4) + !!(o.flags & 0x8) + !!(o.flags & 0x10);
    if (validities != 1)
        return refuse(validities == 0 ? kNoValidity : kProgramError, "order carries no single validity");
    // The modification bit 0x2000 is required on 2040 and refused on every other code that reaches
    // here.
    if (((o.flags & 0x2000) != 0) != modify)
        return refuse(kProgramError, "modification flag disagrees with the code");
    // A change must carry a positive order number and no suspension mark. A new order must carry
    // 'N' and leave the order number and the changed-by byte empty.
    if (modify || cancel) {
        if (o.suspension != 0)
            return refuse(kSuspensionMark, "suspension mark set on a change");
        if (o.orderNumber <= 0)
            return refuse(kNoSuchOrder, "change without an order number");
    } else {
        if (o.suspension != 'N')
            return refuse(kSuspensionMark, "new order without suspension mark N");
        if (o.orderNumber != 0 || o.changedBy != 0)
            return refuse(kProgramError, "new order carries change fields");
    }
    if (o.proCli != 1 && o.proCli != 2)
        return refuse(kProgramError, "proprietary/client is neither 1 nor 2");
    if (o.volume <= 0)
        return refuse(kVolume, "volume not positive");
    if (o.totalRemaining <= 0)
        return refuse(kRemaining, "total volume remaining not positive");
    if (o.disclosed != o.disclosedRemaining)
        return refuse(kDisclosed, "disclosed volumes differ");
    // Only book type 4 may name a counter party; any other book needs the five bytes at 66 to be
    // blanks.
    if (o.bookType != 4 && !AllBlanks(data, 66, 5))
        return refuse(kProgramError, "counter-party id outside the negotiated book");
    return true;
}

bool DecodeInquiry(const uint8_t* data, std::size_t size, Inquiry& q, std::string& problem)
{
    // When the buffer is too short for the header, q keeps what it held before.
    if (!data || size < 38)
        return Fail(problem, "inquiry shorter than its header");
    q = Inquiry{};
    q.code = HeaderWord(data, 8);
    const int16_t length = HeaderWord(data, 36);
    q.alpha.assign(reinterpret_cast<const char*>(data + 6), 2);
    // Each code has one fixed length: the buffer must be at least that long and the header's
    // length field must equal it. A 1730, for example, needs 86 bytes and a length field of 86.
    std::size_t expected = 0;
    switch (q.code) {
    case 1700: expected = 52; break;
    case 1710:
    case 1720: expected = 56; break;
    case 1730: expected = 86; break;
    case 1740: expected = 42; break;
    default: return Fail(problem, "unknown inquiry code " + std::to_string(q.code));
    }
    if (size < expected || length != static_cast<int16_t>(expected))
        return Fail(problem, "inquiry length does not match its code");
    hostmsg::ByteReader r(data, size);
    switch (q.code) {
    case 1700:
        q.tradeNumber = r.U32(38);
        q.userType = r.U16(42);
        q.brokerId = Text(data, 44, 5);
        q.branch = r.U16(50);
        // Inquiries 1700, 1710 and 1720 must have a blank alpha field, while 1730 and 1740 are not
        // checked for it.
        if (q.alpha != "  ")
            return Fail(problem, "alpha field is not blank");
        if (q.tradeNumber == 0)
            return Fail(problem, "trade details inquiry without a trade number");
        break;
    case 1710:
    case 1720:
        q.userType = r.U16(38);
        q.brokerId = Text(data, 40, 5);
        q.branch = r.U16(46);
        q.orderNumber = r.F64(48);
        if (q.alpha != "  ")
            return Fail(problem, "alpha field is not blank");
        if (q.orderNumber <= 0)
            return Fail(problem, "order details inquiry without an order number");
        break;
    case 1730:
        q.userType = r.U16(38);
        q.symbol = Text(data, 40, 10);
        q.series = Text(data, 50, 2);
        q.expiry = r.U32(52);
        q.side = r.U16(56);
        q.recallMark.assign(reinterpret_cast<const char*>(data + 58), 2);
        q.book = r.U16(60);
        q.brokerId = Text(data, 62, 5);
        q.branch = r.U16(68);
        q.userId = r.U32(70);
        q.account = Text(data, 74, 10);
        q.proCli = r.U16(84);
        if (q.recallMark != "RC" && q.recallMark != "RP" && q.recallMark != "  ")
            return Fail(problem, "recall/repay mark is neither RC, RP nor blanks");
        // These are the same ranges as the quick cancellation check in DecodeOrderRequest, so side
        // 0 and book 0 pass.
        if (q.side > 3 || q.book > 8 || q.proCli < 1 || q.proCli > 3)
            return Fail(problem, "quick-cancel criteria out of range");
        break;
    case 1740:
        q.auctionNumber = r.U16(38);
        q.side = r.U16(40);
        // An auction inquiry needs a definite side, unlike the quick-cancel criteria, where 0 and
        // 3 pass.
        if (q.side != 1 && q.side != 2)
            return Fail(problem, "auction inquiry side is neither 1 nor 2");
        break;
    default: break;
    }
    return true;
}

} // namespace testhost::orders
