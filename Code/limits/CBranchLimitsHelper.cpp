/*
 * Packs branch id, name and four limits into a set request; replies are read back into them.
 */
#include "limits/CBranchLimitsHelper.h"

std::vector<uint8_t> CBranchLimitsHelper::BuildSet() const
{
    return SetRequest(m_nBranchId, m_szBranchName, 0, m_dLimits);
}

void CBranchLimitsHelper::ReadLimits(const uint8_t* message, std::size_t length)
{
    ReadRecord(message, length, m_nBranchId, m_szBranchName, nullptr, m_dLimits);
}
