#pragma once
// The host's side of user administration on the lending market: the member's user lists, the
// user status and the password reset, the user reset, and the details and unlock requests of a
// locked user, answered from the host's users (TestUsers) with the refusals the terminal knows.
//
// Who asks: the users of the market that are signed on. A request is refused when no signed-on
// user of the target's member may make it (reset password: a corporate manager, type 4; reset
// user: a corporate or branch manager, types 4 and 5).
#include "TestHost.h"
#include "TestUsers.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace testhost {

class AdminService
{
public:
    // Requests and replies.
    static constexpr int16_t kResetUserList = 5126, kResetUserListReply = 5127;
    static constexpr int16_t kPasswordUserList = 5135, kPasswordUserListReply = 5136;
    static constexpr int16_t kUnlockUserList = 5116, kUnlockUserListReply = 5117;
    static constexpr int16_t kUserStatus = 5322, kUserStatusReply = 5323;
    static constexpr int16_t kResetPassword = 5740, kResetPasswordReply = 5741;
    static constexpr int16_t kResetUser = 5723, kResetUserReply = 5724;
    static constexpr int16_t kUserDetails = 5118, kUserDetailsReply = 5119;
    static constexpr int16_t kUnlock = 5427, kUnlockNotice = 5428, kUnlockApproved = 5483;

    // Error codes the host answers with.
    static constexpr int16_t kNotCorporateManager = 16001;
    static constexpr int16_t kResubmit = 16017;
    static constexpr int16_t kInvalidStatus = 16063;
    static constexpr int16_t kInvalidDealer = 16148;
    static constexpr int16_t kCannotLogOffSelf = 16560;
    static constexpr int16_t kControlUserSignedOn = 16561;
    static constexpr int16_t kAlreadyReset = 16562;
    static constexpr int16_t kNotAuthorisedToReset = 16563;
    static constexpr int16_t kUserNotFound = 16273;
    static constexpr int16_t kAlreadyUnlocked = 16810;
    static constexpr int16_t kDuplicateUnlock = 16811;

    // An unlock request as the host understood it.
    struct UnlockRequest
    {
        int32_t userId = 0;
        std::string memberId;   // as sent, five characters
        std::string reason;     // as sent, 25 characters
        uint32_t value = 0;     // the echoed details value (wire order read big-endian)
    };

    // Answers on `market` (the lending market unless told otherwise), against `users`. The
    // object must outlive the host's use of it.
    explicit AdminService(TestUsers& users, int market = 1);
    AdminService(const AdminService&) = delete;
    AdminService& operator=(const AdminService&) = delete;

    // Installs the handlers of every request above on the host.
    void Install(TestHost& host);

    // The network addresses the details reply gives for a user (first the primary one); a user
    // without any gets "127.0.0.1".
    void SetAddresses(int32_t userId, std::vector<std::string> addresses);
    // The next reply to `requestCode` carries `errorCode` instead of the answer.
    void FailNext(int16_t requestCode, int16_t errorCode);
    // The exchange approves a requested unlock: the user is unlocked and 5483 is sent.
    bool ApproveUnlock(int32_t userId);

    std::vector<UnlockRequest> UnlockRequests() const;
    // The value the status and details replies carry for a user, which the resets must echo.
    static uint32_t StampOf(int32_t userId);

    // The answers, also usable without a host.
    std::vector<Bytes> OnRequest(const ReceivedRequest& request);

private:
    Bytes UserList(int16_t replyCode, const uint8_t* m, size_t n) const;
    Bytes UserStatus(const uint8_t* m, size_t n) const;
    Bytes ResetPassword(const uint8_t* m, size_t n);
    Bytes ResetUser(const uint8_t* m, size_t n);
    Bytes UserDetails(const uint8_t* m, size_t n) const;
    Bytes Unlock(const uint8_t* m, size_t n);
    // A signed-on user of `member` whose type is one of `types`.
    bool HasSignedOnRequester(const std::string& member, std::initializer_list<int16_t> types) const;

    TestUsers& m_users;
    int m_market;
    TestHost* m_host = nullptr;
    mutable std::mutex m_mutex;
    std::map<int32_t, std::vector<std::string>> m_addresses;
    std::map<int16_t, int16_t> m_failNext;
    std::set<int32_t> m_pendingUnlocks;
    std::vector<UnlockRequest> m_unlockRequests;
};

} // namespace testhost
