#pragma once
// The user limits page's conversation with one market's host: the user list (of the own branch
// for a branch manager), one user's limits beside those of the user's branch, setting them, and
// one upload line. CUserLimitsHelperCM and CUserLimitsHelperZORA differ only in the market.
#include "limits/CLimitsHelper.h"

class CUserLimitsHelper : public CLimitsHelper
{
public:
    static constexpr int16_t kListRequest = 5126, kListReply = 5127;
    static constexpr int16_t kQueryRequest = 5128, kQueryReply = 5129;
    static constexpr int16_t kSetRequest = 5719, kSetReply = 5720;
    static constexpr int kListRequestLength = 46;
    static constexpr int kLimitMsgLength = 140;
    static constexpr int kMaxUsers = 999;

    std::vector<uint8_t> BuildListRequest() const override;
    std::vector<uint8_t> BuildQuery(uint32_t userId) const override;
    std::vector<uint8_t> BuildSet() const override;
    std::vector<uint8_t> BuildUpload(const LIMITS_UPLOAD_RECORD& record) const override;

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
    static constexpr Layout kLayout{kListRequest, kListReply, kQueryRequest, kQueryReply, kSetRequest, kSetReply,
                                    kListRequestLength, kLimitMsgLength, kMaxUsers, 4};
};
