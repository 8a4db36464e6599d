#include "limits/COrdLimMessages.h"

#include "core/ByteReader.h"
#include "core/ByteWriter.h"
#include "limits/LimitsWire.h"
#include "session/CAppSession.h"

#include <cstring>

std::vector<uint8_t> COrdLimMessages::BuildUserList()
{
    std::vector<uint8_t> r = LimitsWire::MakeRequest(kUserListRequest, kUserListLength);
    LimitsWire::PutMemberId(r.data() + 38, LimitsWire::OwnMemberId(kMarket).c_str(), true);
    const CMarketSession& s = gApp.m_MarketSession[kMarket];
    hostmsg::ByteWriter(r).I16(44, s.m_nUserType == 5 ? s.m_nBranchId : 0);
    return r;
}

std::vector<uint8_t> COrdLimMessages::BuildInfo(uint32_t userId)
{
    std::vector<uint8_t> r = LimitsWire::MakeRequest(kInfoRequest, kInfoLength);
    LimitsWire::PutMemberId(r.data() + 38, LimitsWire::OwnMemberId(kMarket).c_str(), true);
    hostmsg::ByteWriter(r).U32(44, userId);
    return r;
}

std::vector<uint8_t> COrdLimMessages::BuildSet(uint32_t userId, double quantity, double value)
{
    std::vector<uint8_t> r = LimitsWire::MakeRequest(kSetRequest, kSetLength);
    LimitsWire::PutMemberId(r.data() + 38, LimitsWire::OwnMemberId(kMarket).c_str(), true);
    hostmsg::ByteWriter(r).U32(44, userId).F64(48, quantity).F64(56, value);
    return r;
}

std::vector<uint8_t> COrdLimMessages::BuildUpload(const ORDER_LIMITS_LINE& line)
{
    std::vector<uint8_t> r = LimitsWire::MakeRequest(kSetRequest, kSetLength);
    std::memcpy(r.data() + 38, line.szMemberId, 5);
    hostmsg::ByteWriter(r).U32(44, line.lUserId).F64(48, line.dQuantity).F64(56, line.dValue);
    return r;
}

std::optional<COrdLimMessages::Limits> COrdLimMessages::ParseLimits(const uint8_t* message, std::size_t length)
{
    const int16_t code = LimitsWire::CodeOf(message, length);
    if ((code != kInfoReply && code != kSetReply) || length < std::size_t(kReplyLength))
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
    return LimitsWire::IdList(message, length, kUserListReply, 4, kMaxListedUsers);
}
