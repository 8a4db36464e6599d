/*
 * Builds the user limits page's list and set requests from the layout codes and the helper's held
 * fields, and reads a limits reply back into those same fields.
 */
#include "limits/CUserLimitsHelper.h"

#include "limits/LimitsWire.h"

std::vector<uint8_t> CUserLimitsHelper::BuildListRequest() const
{
    return LimitsWire::UserListRequest(Codes().listRequest, Codes().listRequestLength, Market());
}

std::vector<uint8_t> CUserLimitsHelper::BuildSet() const
{
    return SetRequest(m_nBranchId, m_szUserName, m_lUserId, m_dLimits);
}

void CUserLimitsHelper::ReadLimits(const uint8_t* message, std::size_t length)
{
    ReadRecord(message, length, m_nBranchId, m_szUserName, &m_lUserId, m_dLimits);
}
