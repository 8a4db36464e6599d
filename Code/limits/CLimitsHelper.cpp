/*
 * Builds a limits page's requests as byte vectors at the page's Layout offsets, posts them to the
 * market and reads replies back into the page's record. Each request starts from
 * LimitsWire::MakeRequest with the page's code and length and carries a member id at byte 38. The
 * Send methods post one Build result and turn Post's success into 1 or 0. ParseLimitsReply screens
 * a reply by code, length and member id before the subclass's ReadLimits takes it, usually through
 * ReadRecord.
 */
#include "limits/CLimitsHelper.h"

#include "core/ByteReader.h"
#include "core/ByteWriter.h"
#include "limits/LimitsWire.h"

#include <cstring>

std::vector<uint8_t> CLimitsHelper::LimitsRequest(int16_t code) const
{
    std::vector<uint8_t> r = LimitsWire::MakeRequest(code, m_layout.limitMsgLength);
    // The false argument pads the own member id with zeros; the list request passes true for blank
    // padding.
    LimitsWire::PutMemberId(r.data() + 38, LimitsWire::OwnMemberId(m_nMarket).c_str(), false);
    return r;
}

std::vector<uint8_t> CLimitsHelper::BuildListRequest() const
{
    std::vector<uint8_t> r = LimitsWire::MakeRequest(m_layout.listRequest, m_layout.listRequestLength);
    LimitsWire::PutMemberId(r.data() + 38, LimitsWire::OwnMemberId(m_nMarket).c_str(), true);
    return r;
}

std::vector<uint8_t> CLimitsHelper::BuildQuery(uint32_t id) const
{
    std::vector<uint8_t> r = LimitsRequest(m_layout.queryRequest);
    // A userAt of 0 marks a page without users, so the query names the branch, cut to its low 16
    // bits.
    if (m_layout.userAt)
        hostmsg::ByteWriter(r).U32(m_layout.userAt, id);
    else
        hostmsg::ByteWriter(r).U16(m_layout.branchAt, static_cast<uint16_t>(id));
    return r;
}

std::vector<uint8_t> CLimitsHelper::SetRequest(uint16_t branchId, const char* name, uint32_t userId,
                                               const double* limits) const
{
    std::vector<uint8_t> r = LimitsRequest(m_layout.setRequest);
    // Exactly 25 bytes are copied and no terminator is written, so the caller's name must span at
    // least 25 bytes.
    std::memcpy(r.data() + m_layout.nameAt, name, 25);
    hostmsg::ByteWriter w(r);
    w.U16(m_layout.branchAt, branchId);
    if (m_layout.userAt)
        w.U32(m_layout.userAt, userId);
    // Limits are consecutive doubles: with limitsAt 100 and limitCount 3 they sit at 100, 108 and
    // 116.
    for (int i = 0; i < m_layout.limitCount; ++i)
        w.F64(m_layout.limitsAt + 8 * std::size_t(i), limits[i]);
    return r;
}

std::vector<uint8_t> CLimitsHelper::BuildUpload(const LIMITS_UPLOAD_RECORD& record) const
{
    std::vector<uint8_t> r = LimitsWire::MakeRequest(m_layout.setRequest, m_layout.limitMsgLength, m_layout.uploadAlpha);
    // An upload names the member from the record's five bytes, not the own member id.
    std::memcpy(r.data() + 38, record.szMemberId, 5);
    hostmsg::ByteWriter w(r);
    w.U16(m_layout.branchAt, static_cast<uint16_t>(record.nBranchId));
    if (m_layout.userAt)
        w.U32(m_layout.userAt, record.lUserId);
    // Only the buy and sell limits are written, each at its own upload offset.
    w.F64(m_layout.uploadBuyAt, record.dBuyLimit);
    w.F64(m_layout.uploadSellAt, record.dSellLimit);
    return r;
}

void CLimitsHelper::ReadRecord(const uint8_t* message, std::size_t length, uint16_t& branchId, char* name,
                               uint32_t* userId, double* limits) const
{
    hostmsg::ByteReader r(message, length);
    branchId = r.U16(m_layout.branchAt);
    std::memcpy(name, message + m_layout.nameAt, 25);
    // The caller's buffer is 26 bytes, so the name always ends in a terminator.
    name[25] = '\0';
    if (userId)
        *userId = r.U32(m_layout.userAt);
    for (int i = 0; i < m_layout.limitCount; ++i)
        limits[i] = r.F64(m_layout.limitsAt + 8 * std::size_t(i));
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
    // A short reply is refused here, so ReadLimits never reads past a message's end.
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
    // On failure the ids are emptied rather than left stale.
    ids = list ? std::move(*list) : std::vector<uint32_t>();
    return list ? 1 : 0;
}

void CLimitsHelper::LoadErrorText(const uint8_t* message, std::size_t length)
{
    m_strErrorText = LimitsWire::ErrorText(message, length, true);
}
