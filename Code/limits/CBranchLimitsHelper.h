#pragma once
// The branch limits page's conversation with one market's host: the branch list, the limits of
// one branch, setting them, and one upload line. The market's helpers (CBranchLimitsHelperCM,
// CBranchLimitsHelperZORA) differ only in the market whose session and interactive window they use.
#include "hostcomm/TransactionCodes.h"
#include "limits/CLimitsHelper.h"

class CBranchLimitsHelper : public CLimitsHelper
{
public:
    std::vector<uint8_t> BuildSet() const override;

    uint16_t m_nBranchId = 0;
    char m_szBranchName[26] = {};
    double m_dLimits[4] = {}; // buy set, buy used, sell set, sell used

protected:
    explicit CBranchLimitsHelper(int market) : CLimitsHelper(market, kLayout) {}
    void ReadLimits(const uint8_t* message, std::size_t length) override;

private:
    // The branch number travels in two bytes.
    static constexpr Layout kLayout{.listRequest = TC_BRANCH_LIMITS_LIST_REQUEST, .listReply = TC_BRANCH_LIMITS_LIST_RESPONSE,
                                    .queryRequest = TC_BRANCH_LIMITS_QUERY_REQUEST, .queryReply = TC_BRANCH_LIMITS_QUERY_RESPONSE,
                                    .setRequest = TC_BRANCH_LIMITS_SET_REQUEST, .setReply = TC_BRANCH_LIMITS_SET_RESPONSE,
                                    .listRequestLength = 44, .limitMsgLength = 102,
                                    .maxListed = 99, .listIdWidth = 2,
                                    .branchAt = 68, .nameAt = 43, .userAt = 0, .limitsAt = 70, .limitCount = 4,
                                    .uploadAlpha = "BB", .uploadBuyAt = 70, .uploadSellAt = 86};
};
