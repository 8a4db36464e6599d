/*
 * Builds the order limits page's host requests as byte vectors and reads its replies, all for the
 * lending market (kMarket 1). LimitsWire supplies each request's frame for its transaction code
 * and length. The payload offsets are shared: member id at 38, user id at 44, quantity at 48 and
 * value at 56. ParseLimits reads back the same three offsets from the info and set replies.
 */
#include "limits/COrdLimMessages.h"

#include "core/ByteReader.h"
#include "core/ByteWriter.h"
#include "limits/LimitsWire.h"

#include <cstring>

std::vector<uint8_t> COrdLimMessages::BuildUserList()
{
    return LimitsWire::UserListRequest(TC_USER_LIST_REQUEST, kUserListLength, kMarket);
}

std::vector<uint8_t> COrdLimMessages::BuildInfo(uint32_t userId)
{
    std::vector<uint8_t> r = LimitsWire::MakeRequest(TC_LIMITS_INFO_REQUEST, kInfoLength);
    LimitsWire::PutMemberId(r.data() + 38, LimitsWire::OwnMemberId(kMarket).c_str(), true);
    hostmsg::ByteWriter(r).U32(44, userId);
    return r;
}

std::vector<uint8_t> COrdLimMessages::BuildSet(uint32_t userId, double quantity, double value)
{
    std::vector<uint8_t> r = LimitsWire::MakeRequest(TC_ORDER_LIMITS_REQUEST, kSetLength);
    LimitsWire::PutMemberId(r.data() + 38, LimitsWire::OwnMemberId(kMarket).c_str(), true);
    hostmsg::ByteWriter(r).U32(44, userId).F64(48, quantity).F64(56, value);
    return r;
}

std::vector<uint8_t> COrdLimMessages::BuildUpload(const ORDER_LIMITS_LINE& line)
{
    std::vector<uint8_t> r = LimitsWire::MakeRequest(TC_ORDER_LIMITS_REQUEST, kSetLength);
    // Copies exactly five bytes of the line's own member id as they stand, where BuildSet writes
    // the session's id through PutMemberId.
    std::memcpy(r.data() + 38, line.szMemberId, 5);
    hostmsg::ByteWriter(r).U32(44, line.lUserId).F64(48, line.dQuantity).F64(56, line.dValue);
    return r;
}

std::optional<COrdLimMessages::Limits> COrdLimMessages::ParseLimits(const uint8_t* message, std::size_t length)
{
    const int16_t code = LimitsWire::CodeOf(message, length);
    // The info reply and the set reply share one layout; anything shorter than 64 bytes yields
    // nothing, so the reads at 44 to 63 stay inside the message.
    if ((code != TC_LIMITS_INFO_RESPONSE && code != TC_ORDER_LIMITS_RESPONSE) || length < std::size_t(kReplyLength))
        return std::nullopt;
    hostmsg::ByteReader r(message, length);
    Limits l;
    l.userId = r.U32(44);
    l.quantity = r.F64(48);
    l.value = r.F64(56);
    return l;
}

std::optional<std::vector<uint32_t>> COrdLimMessages::ParseUserList(const uint8_t* message, std::size_t length)
{
    return LimitsWire::IdList(message, length, TC_USER_LIST_RESPONSE, 4, kMaxListedUsers);
}
