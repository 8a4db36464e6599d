#include "limits/CLimitsHelper.h"

#include "limits/LimitsWire.h"

std::vector<uint8_t> CLimitsHelper::LimitsRequest(int16_t code) const
{
    std::vector<uint8_t> r = LimitsWire::MakeRequest(code, m_layout.limitMsgLength);
    LimitsWire::PutMemberId(r.data() + 38, LimitsWire::OwnMemberId(m_nMarket).c_str(), false);
    return r;
}

int CLimitsHelper::SendListRequest()
{
    return LimitsWire::Post(m_nMarket, BuildListRequest()) ? 1 : 0;
}

int CLimitsHelper::SendLimitsQuery(uint32_t id)
{
    return LimitsWire::Post(m_nMarket, BuildQuery(id)) ? 1 : 0;
}

int CLimitsHelper::SendLimitsSet()
{
    return LimitsWire::Post(m_nMarket, BuildSet()) ? 1 : 0;
}

int CLimitsHelper::SendUploadRecord(const LIMITS_UPLOAD_RECORD& record)
{
    return LimitsWire::Post(m_nMarket, BuildUpload(record)) ? 1 : 0;
}

int CLimitsHelper::ParseLimitsReply(const uint8_t* message, std::size_t length)
{
    // Only the page's own layout is read: a routed reply of another window (the quantity limit
    // set reply reaches the user page too) is of another code and length.
    const int16_t code = LimitsWire::CodeOf(message, length);
    if ((code != m_layout.queryReply && code != m_layout.setReply) || length < std::size_t(m_layout.limitMsgLength))
        return 0;
    if (!LimitsWire::IsOwnMemberId(message + 38, m_nMarket))
        return 0;
    ReadLimits(message, length);
    return 1;
}

int CLimitsHelper::ParseList(const uint8_t* message, std::size_t length, std::vector<uint32_t>& ids) const
{
    auto list = LimitsWire::IdList(message, length, m_layout.listReply, std::size_t(m_layout.listIdWidth), m_layout.maxListed);
    ids = list ? std::move(*list) : std::vector<uint32_t>();
    return list ? 1 : 0;
}

void CLimitsHelper::LoadErrorText(const uint8_t* message, std::size_t length)
{
    m_strErrorText = LimitsWire::ErrorText(message, length, true);
}
