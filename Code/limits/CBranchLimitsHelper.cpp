#include "limits/CBranchLimitsHelper.h"

#include "core/ByteReader.h"
#include "core/ByteWriter.h"
#include "limits/LimitsWire.h"

#include <cstring>

std::vector<uint8_t> CBranchLimitsHelper::BuildListRequest() const
{
    std::vector<uint8_t> r = LimitsWire::MakeRequest(kListRequest, kListRequestLength);
    LimitsWire::PutMemberId(r.data() + 38, LimitsWire::OwnMemberId(Market()).c_str(), true);
    return r;
}

std::vector<uint8_t> CBranchLimitsHelper::BuildQuery(uint32_t branch) const
{
    std::vector<uint8_t> r = LimitsRequest(kQueryRequest);
    hostmsg::ByteWriter(r).U16(68, static_cast<uint16_t>(branch));
    return r;
}

std::vector<uint8_t> CBranchLimitsHelper::BuildSet() const
{
    std::vector<uint8_t> r = LimitsRequest(kSetRequest);
    std::memcpy(r.data() + 43, m_szBranchName, 25);
    hostmsg::ByteWriter w(r);
    w.U16(68, m_nBranchId);
    for (int i = 0; i < 4; ++i)
        w.F64(70 + 8 * std::size_t(i), m_dLimits[i]);
    return r;
}

std::vector<uint8_t> CBranchLimitsHelper::BuildUpload(const LIMITS_UPLOAD_RECORD& record) const
{
    std::vector<uint8_t> r = LimitsWire::MakeRequest(kSetRequest, kLimitMsgLength, "BB");
    std::memcpy(r.data() + 38, record.szMemberId, 5);
    hostmsg::ByteWriter w(r);
    w.U16(68, static_cast<uint16_t>(record.nBranchId));
    w.F64(70, record.dBuyLimit);
    w.F64(86, record.dSellLimit);
    return r;
}

void CBranchLimitsHelper::ReadLimits(const uint8_t* message, std::size_t length)
{
    hostmsg::ByteReader r(message, length);
    std::memcpy(m_szBranchName, message + 43, 25);
    m_szBranchName[25] = '\0';
    m_nBranchId = r.U16(68);
    for (int i = 0; i < 4; ++i)
        m_dLimits[i] = r.F64(70 + 8 * std::size_t(i));
}
