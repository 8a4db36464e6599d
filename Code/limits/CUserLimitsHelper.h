#pragma once
// The user limits page's conversation with one market's host: the user list (of the own branch
// for a branch manager), one user's limits beside those of the user's branch, setting them, and
// one upload line. CUserLimitsHelperCM and CUserLimitsHelperZORA differ only in the market.
#include "hostcomm/TransactionCodes.h"
#include "limits/CLimitsHelper.h"

class CUserLimitsHelper : public CLimitsHelper
{
public:
    // A branch manager asks for the users of the own branch.
    std::vector<uint8_t> BuildListRequest() const override;
    std::vector<uint8_t> BuildSet() const override;

    uint16_t m_nBranchId = 0;
    char m_szUserName[26] = {};
    uint32_t m_lUserId = 0;
    // branch buy set, branch buy used, user buy set, user buy used,
    // branch sell set, branch sell used, user sell set, user sell used
    double m_dLimits[8] = {};

protected:
    explicit CUserLimitsHelper(int market) : CLimitsHelper(market, kLayout) {}
    void ReadLimits(const uint8_t* message, std::size_t length) override;

private:
    static constexpr Layout kLayout{.listRequest = TC_USER_LIST_REQUEST, .listReply = TC_USER_LIST_RESPONSE,
                                    .queryRequest = TC_USER_LIMITS_QUERY_REQUEST, .queryReply = TC_USER_LIMITS_QUERY_RESPONSE,
                                    .setRequest = TC_USER_LIMITS_SET_REQUEST, .setReply = TC_USER_LIMITS_SET_RESPONSE,
                                    .listRequestLength = 46, .limitMsgLength = 140,
                                    .maxListed = 999, .listIdWidth = 4,
                                    .branchAt = 44, .nameAt = 46, .userAt = 72, .limitsAt = 76, .limitCount = 8,
                                    .uploadAlpha = "BU", .uploadBuyAt = 92, .uploadSellAt = 124};
};
