#pragma once
// The host's side of order value limits: the member's branches and their buy and sell limits,
// the users' limits within their branch's, and the users' order limits (quantity and value of
// one order), read and set one at a time or line by line from the terminal's bulk uploads.
// Values are hundredths of the currency unit; -1.0 is unlimited.
//
// Requests answered: 5122 (branch list), 5124 and 5716 (branch limits query and set), 5128 and
// 5719 (user limits query and set), 5721 (order limits set, kept in the host's users, so the
// logon's order limits query reads them back). The user list (5126) is user administration's.
#include "TestHost.h"
#include "TestUsers.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace testhost {

class LimitsService
{
public:
    static constexpr int16_t kBranchList = 5122, kBranchListReply = 5123;
    static constexpr int16_t kBranchQuery = 5124, kBranchQueryReply = 5125;
    static constexpr int16_t kBranchSet = 5716, kBranchSetReply = 5717;
    static constexpr int16_t kUserQuery = 5128, kUserQueryReply = 5129;
    static constexpr int16_t kUserSet = 5719, kUserSetReply = 5720;
    static constexpr int16_t kOrderLimitsSet = 5721, kOrderLimitsSetReply = 5722;

    static constexpr int16_t kInvalidUser = 16001;
    static constexpr int16_t kInvalidMember = 16041;
    static constexpr int16_t kInvalidBranch = 16054;
    static constexpr int16_t kBulkUpdateNotAllowed = 16488;

    struct Branch
    {
        std::string memberId;
        int16_t branchId = 0;
        std::string name;
        double buySet = -1.0, buyUsed = 0.0, sellSet = -1.0, sellUsed = 0.0;
    };
    struct UserLimits
    {
        double buySet = -1.0, buyUsed = 0.0, sellSet = -1.0, sellUsed = 0.0;
    };

    explicit LimitsService(TestUsers& users);
    LimitsService(const LimitsService&) = delete;
    LimitsService& operator=(const LimitsService&) = delete;

    void Install(TestHost& host);

    void AddBranch(const Branch& branch);
    Branch GetBranch(const std::string& member, int16_t branchId) const;
    void SetUserLimits(int market, int32_t userId, const UserLimits& limits);
    UserLimits GetUserLimits(int market, int32_t userId) const;
    // The reply to `requestCode` after `skip` more such requests carries `errorCode` instead of
    // the answer.
    void FailNext(int16_t requestCode, int16_t errorCode, int skip = 0);
    // Alpha fields of the set requests, in arrival order ("BB", "BU" from uploads).
    std::vector<std::string> SetAlphas() const;

    std::vector<Bytes> OnRequest(const ReceivedRequest& request);

private:
    Bytes BranchList(const uint8_t* m, size_t n) const;
    Bytes BranchLimits(int16_t replyCode, const uint8_t* m, size_t n, bool set);
    Bytes UserLimitsReply(int16_t replyCode, int market, const uint8_t* m, size_t n, bool set);
    Bytes OrderLimits(int market, const uint8_t* m, size_t n);

    TestUsers& m_users;
    mutable std::mutex m_mutex;
    std::map<std::pair<std::string, int16_t>, Branch> m_branches;
    std::map<std::pair<int, int32_t>, UserLimits> m_userLimits;
    std::map<int16_t, std::pair<int, int16_t>> m_failNext; // skip, error
    std::vector<std::string> m_setAlphas;
};

} // namespace testhost
