#include "limits/CBranchLimitsHelper.h"

#include "core/ByteReader.h"
#include "core/ByteWriter.h"
#include "limits/LimitsWire.h"

#include <cstring>

std::vector<uint8_t> CBranchLimitsHelper::BuildListRequest() const
{
    std::vector<uint8_t> r = LimitsWire::MakeRequest(kListRequest, kListRequestLength);
    LimitsWire::PutMemberId(r.data() + 38, LimitsWire::OwnMemberId(m_nMarket).c_str(), true);
    return r;
}

std::vector<uint8_t> CBranchLimitsHelper::BuildQuery(uint16_t branch) const
{
    std::vector<uint8_t> r = LimitsWire::MakeRequest(kQueryRequest, kLimitMsgLength);
    LimitsWire::PutMemberId(r.data() + 38, LimitsWire::OwnMemberId(m_nMarket).c_str(), false);
    hostmsg::ByteWriter(r).U16(68, branch);
    return r;
}

std::vector<uint8_t> CBranchLimitsHelper::BuildSet() const
{
    std::vector<uint8_t> r = LimitsWire::MakeRequest(kSetRequest, kLimitMsgLength);
    LimitsWire::PutMemberId(r.data() + 38, LimitsWire::OwnMemberId(m_nMarket).c_str(), false);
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

int CBranchLimitsHelper::SendBranchListRequest()
{
    LimitsWire::Post(m_nMarket, BuildListRequest());
    return 1;
}

int CBranchLimitsHelper::SendLimitsQuery(uint16_t branch)
{
    LimitsWire::Post(m_nMarket, BuildQuery(branch));
    return 1;
}

int CBranchLimitsHelper::SendLimitsSet()
{
    LimitsWire::Post(m_nMarket, BuildSet());
    return 1;
}

int CBranchLimitsHelper::SendUploadRecord(const LIMITS_UPLOAD_RECORD& record)
{
    return LimitsWire::Post(m_nMarket, BuildUpload(record)) ? 1 : 0;
}

int CBranchLimitsHelper::ParseLimitsReply(const uint8_t* message, std::size_t length)
{
    const int16_t code = LimitsWire::CodeOf(message, length);
    if ((code != kQueryReply && code != kSetReply) || length < std::size_t(kLimitMsgLength))
        return 0;
    if (!LimitsWire::IsOwnMemberId(message + 38, m_nMarket))
        return 0;
    hostmsg::ByteReader r(message, length);
    std::memcpy(m_szBranchName, message + 43, 25);
    m_szBranchName[25] = '\0';
    m_nBranchId = r.U16(68);
    for (int i = 0; i < 4; ++i)
        m_dLimits[i] = r.F64(70 + 8 * std::size_t(i));
    return 1;
}

int CBranchLimitsHelper::ParseBranchList(const uint8_t* message, std::size_t length, std::vector<uint32_t>& branches)
{
    branches.clear();
    if (!LimitsWire::Is(message, length, kListReply, 40))
        return 0;
    hostmsg::ByteReader r(message, length);
    const uint16_t count = r.U16(38);
    if (count > kMaxBranches || !r.Has(46, std::size_t(count) * 2))
        return 0;
    for (uint16_t i = 0; i < count; ++i)
        branches.push_back(r.U16(46 + 2 * std::size_t(i)));
    return 1;
}

void CBranchLimitsHelper::LoadErrorText(const uint8_t* message, std::size_t length)
{
    m_strErrorText = LimitsWire::ErrorText(message, length, true);
}
