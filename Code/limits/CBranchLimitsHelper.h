#pragma once
// The branch limits page's conversation with one market's host: the branch list, the limits of
// one branch, setting them, and one upload line. The market's helpers (CBranchLimitsHelperCM,
// CBranchLimitsHelperZORA) differ only in the market whose session and interactive window they use.
#include "limits/LimitsUploadChecks.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

class CBranchLimitsHelper
{
public:
    static constexpr int16_t kListRequest = 5122, kListReply = 5123;
    static constexpr int16_t kQueryRequest = 5124, kQueryReply = 5125;
    static constexpr int16_t kSetRequest = 5716, kSetReply = 5717;
    static constexpr int kListRequestLength = 44;
    static constexpr int kLimitMsgLength = 102;
    static constexpr int kMaxBranches = 99;

    virtual ~CBranchLimitsHelper() = default;
    CBranchLimitsHelper(const CBranchLimitsHelper&) = delete;
    CBranchLimitsHelper& operator=(const CBranchLimitsHelper&) = delete;

    virtual int SendLimitsQuery(uint16_t branch);
    virtual int SendLimitsSet();
    // 1 when a 5125 or 5717 of the own member was taken into the record; 0 for any other message.
    virtual int ParseLimitsReply(const uint8_t* message, std::size_t length);
    // 1 and the branch numbers of a 5123; 0 when the count exceeds 99 or its numbers did not all
    // arrive.
    virtual int ParseBranchList(const uint8_t* message, std::size_t length, std::vector<uint32_t>& branches);
    virtual void LoadErrorText(const uint8_t* message, std::size_t length);
    virtual int SendBranchListRequest();
    virtual int SendUploadRecord(const LIMITS_UPLOAD_RECORD& record);

    // The requests as they are posted.
    std::vector<uint8_t> BuildListRequest() const;
    std::vector<uint8_t> BuildQuery(uint16_t branch) const;
    std::vector<uint8_t> BuildSet() const;
    std::vector<uint8_t> BuildUpload(const LIMITS_UPLOAD_RECORD& record) const;

    int Market() const { return m_nMarket; }

    uint16_t m_nBranchId = 0;
    char m_szBranchName[26] = {};
    QString m_strErrorText;
    double m_dLimits[4] = {}; // buy set, buy used, sell set, sell used

protected:
    explicit CBranchLimitsHelper(int market) : m_nMarket(market) {}

private:
    const int m_nMarket;
};
