#include "limits/CUserLimitsHelper.h"

#include "core/ByteReader.h"
#include "core/ByteWriter.h"
#include "limits/LimitsWire.h"
#include "session/CAppSession.h"

#include <cstring>

std::vector<uint8_t> CUserLimitsHelper::BuildListRequest() const
{
    std::vector<uint8_t> r = LimitsWire::MakeRequest(kListRequest, kListRequestLength);
    LimitsWire::PutMemberId(r.data() + 38, LimitsWire::OwnMemberId(Market()).c_str(), true);
    // A branch manager asks for the users of the own branch.
    const CMarketSession& s = gApp.m_MarketSession[Market()];
    hostmsg::ByteWriter(r).U16(44, s.m_nUserType == 5 ? static_cast<uint16_t>(s.m_nBranchId) : 0);
    return r;
}

std::vector<uint8_t> CUserLimitsHelper::BuildQuery(uint32_t userId) const
{
    std::vector<uint8_t> r = LimitsRequest(kQueryRequest);
    hostmsg::ByteWriter(r).U32(72, userId);
    return r;
}

std::vector<uint8_t> CUserLimitsHelper::BuildSet() const
{
    std::vector<uint8_t> r = LimitsRequest(kSetRequest);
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

void CUserLimitsHelper::ReadLimits(const uint8_t* message, std::size_t length)
{
    hostmsg::ByteReader r(message, length);
    m_nBranchId = r.U16(44);
    std::memcpy(m_szUserName, message + 46, 25);
    m_szUserName[25] = '\0';
    m_lUserId = r.U32(72);
    for (int i = 0; i < 8; ++i)
        m_dLimits[i] = r.F64(76 + 8 * std::size_t(i));
}
