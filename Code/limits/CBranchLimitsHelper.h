#pragma once
// The branch limits page's conversation with one market's host: the branch list, the limits of
// one branch, setting them, and one upload line. The market's helpers (CBranchLimitsHelperCM,
// CBranchLimitsHelperZORA) differ only in the market whose session and interactive window they use.
#include "limits/CLimitsHelper.h"

class CBranchLimitsHelper : public CLimitsHelper
{
public:
    static constexpr int16_t kListRequest = 5122, kListReply = 5123;
    static constexpr int16_t kQueryRequest = 5124, kQueryReply = 5125;
    static constexpr int16_t kSetRequest = 5716, kSetReply = 5717;
    static constexpr int kListRequestLength = 44;
    static constexpr int kLimitMsgLength = 102;
    static constexpr int kMaxBranches = 99;

    std::vector<uint8_t> BuildListRequest() const override;
    // The branch number travels in two bytes.
    std::vector<uint8_t> BuildQuery(uint32_t branch) const override;
    std::vector<uint8_t> BuildSet() const override;
    std::vector<uint8_t> BuildUpload(const LIMITS_UPLOAD_RECORD& record) const override;

    uint16_t m_nBranchId = 0;
    char m_szBranchName[26] = {};
    double m_dLimits[4] = {}; // buy set, buy used, sell set, sell used

protected:
    explicit CBranchLimitsHelper(int market) : CLimitsHelper(market, kLayout) {}
    void ReadLimits(const uint8_t* message, std::size_t length) override;

private:
    static constexpr Layout kLayout{kListRequest, kListReply, kQueryRequest, kQueryReply, kSetRequest, kSetReply,
                                    kListRequestLength, kLimitMsgLength, kMaxBranches, 2};
};
