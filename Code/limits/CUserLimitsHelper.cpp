#include "limits/CUserLimitsHelper.h"

#include "core/ByteReader.h"
#include "core/ByteWriter.h"
#include "limits/LimitsWire.h"
#include "session/CAppSession.h"

#include <cstring>

std::vector<uint8_t> CUserLimitsHelper::BuildListRequest() const
{
    std::vector<uint8_t> r = LimitsWire::MakeRequest(kListRequest, kListRequestLength);
    LimitsWire::PutMemberId(r.data() + 38, LimitsWire::OwnMemberId(m_nMarket).c_str(), true);
    const CMarketSession& s = gApp.m_MarketSession[m_nMarket];
    hostmsg::ByteWriter(r).U16(44, s.m_nUserType == 5 ? static_cast<uint16_t>(s.m_nBranchId) : 0);
    return r;
}

std::vector<uint8_t> CUserLimitsHelper::BuildQuery(uint32_t userId) const
{
    std::vector<uint8_t> r = LimitsWire::MakeRequest(kQueryRequest, kLimitMsgLength);
    LimitsWire::PutMemberId(r.data() + 38, LimitsWire::OwnMemberId(m_nMarket).c_str(), false);
    hostmsg::ByteWriter(r).U32(72, userId);
    return r;
}

std::vector<uint8_t> CUserLimitsHelper::BuildSet() const
{
    std::vector<uint8_t> r = LimitsWire::MakeRequest(kSetRequest, kLimitMsgLength);
    LimitsWire::PutMemberId(r.data() + 38, LimitsWire::OwnMemberId(m_nMarket).c_str(), false);
    hostmsg::ByteWriter w(r);
    w.U16(44, m_nBranchId);
    std::memcpy(r.data() + 46, m_szUserName, 25);
    w.U32(72, m_lUserId);
    for (int i = 0; i < 8; ++i)
        w.F64(76 + 8 * std::size_t(i), m_dLimits[i]);
    return r;
}

std::vector<uint8_t> CUserLimitsHelper::BuildUpload(const LIMITS_UPLOAD_RECORD& record) const
{
    std::vector<uint8_t> r = LimitsWire::MakeRequest(kSetRequest, kLimitMsgLength, "BU");
    std::memcpy(r.data() + 38, record.szMemberId, 5);
    hostmsg::ByteWriter w(r);
    w.U16(44, static_cast<uint16_t>(record.nBranchId));
    w.U32(72, record.lUserId);
    w.F64(92, record.dBuyLimit);
    w.F64(124, record.dSellLimit);
    return r;
}

int CUserLimitsHelper::SendUserListRequest()
{
    return LimitsWire::Post(m_nMarket, BuildListRequest()) ? 1 : 0;
}

int CUserLimitsHelper::SendLimitsQuery(uint32_t userId)
{
    LimitsWire::Post(m_nMarket, BuildQuery(userId));
    return 1;
}

int CUserLimitsHelper::SendLimitsSet()
{
    LimitsWire::Post(m_nMarket, BuildSet());
    return 1;
}

int CUserLimitsHelper::SendUploadRecord(const LIMITS_UPLOAD_RECORD& record)
{
    return LimitsWire::Post(m_nMarket, BuildUpload(record)) ? 1 : 0;
}

int CUserLimitsHelper::ParseLimitsReply(const uint8_t* message, std::size_t length)
{
    // Only the user limits layout is read here: the quantity limit set reply that the routing
    // also brings to the page is shorter and of another form.
    const int16_t code = LimitsWire::CodeOf(message, length);
    if ((code != kQueryReply && code != kSetReply) || length < std::size_t(kLimitMsgLength))
        return 0;
    if (!LimitsWire::IsOwnMemberId(message + 38, m_nMarket))
        return 0;
    hostmsg::ByteReader r(message, length);
    m_nBranchId = r.U16(44);
    std::memcpy(m_szUserName, message + 46, 25);
    m_szUserName[25] = '\0';
    m_lUserId = r.U32(72);
    for (int i = 0; i < 8; ++i)
        m_dLimits[i] = r.F64(76 + 8 * std::size_t(i));
    return 1;
}

int CUserLimitsHelper::ParseUserList(const uint8_t* message, std::size_t length, std::vector<uint32_t>& users)
{
    users.clear();
    if (!LimitsWire::Is(message, length, kListReply, 40))
        return 0;
    hostmsg::ByteReader r(message, length);
    const uint16_t count = r.U16(38);
    if (count > kMaxUsers || !r.Has(46, std::size_t(count) * 4))
        return 0;
    for (uint16_t i = 0; i < count; ++i)
        users.push_back(r.U32(46 + 4 * std::size_t(i)));
    return 1;
}

void CUserLimitsHelper::LoadErrorText(const uint8_t* message, std::size_t length)
{
    m_strErrorText = LimitsWire::ErrorText(message, length, true);
}
