/*
 * Answers the user-administration requests of one market from the shared TestUsers store.
 * OnRequest drops other markets and short messages. It then returns a forced error queued by
 * FailNext, or hands the request to the builder for its code. The mutex guards the addresses, the
 * queued failures, the pending unlocks, the unlock log and the host pointer. Unlock records a
 * pending unlock that ApproveUnlock later consumes: ApproveUnlock unlocks the user and pushes an
 * approval through the host saved by Install.
 */
#include "AdminService.h"

#include "hostcomm/HostMessage.h"

#include <algorithm>
#include <cstring>

namespace testhost {

namespace {

// Drops trailing spaces and NULs, so an all-blank field becomes empty.
std::string Trimmed(const uint8_t* p, size_t width)
{
    std::string s(reinterpret_cast<const char*>(p), width);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.pop_back();
    return s;
}

// A reply carrying the user id at 38, with or without an error code.
Bytes UserReply(int16_t code, int32_t userId, int16_t error = 0, int length = 42)
{
    // The default length of 42 covers the head up to and including the 4-byte user id at 38.
    Bytes r = TestHost::MakeMessage(code, length, error);
    hostmsg::ByteWriter(r).I32(38, userId);
    return r;
}

} // namespace

AdminService::AdminService(TestUsers& users, int market)
    : m_users(users)
    , m_market(market)
{
}

void AdminService::Install(TestHost& host)
{
    {
        std::lock_guard lock(m_mutex);
        // Kept under the lock because ApproveUnlock reads it under the same lock.
        m_host = &host;
    }
    // All eight codes share one handler, which dispatches on the request code.
    for (int16_t code : {kResetUserList, kPasswordUserList, kUnlockUserList, kUserStatus, kResetPassword, kResetUser,
                         kUserDetails, kUnlock})
        host.SetHandler(code, [this](const ReceivedRequest& r) { return OnRequest(r); });
}

void AdminService::SetAddresses(int32_t userId, std::vector<std::string> addresses)
{
    std::lock_guard lock(m_mutex);
    m_addresses[userId] = std::move(addresses);
}

void AdminService::FailNext(int16_t requestCode, int16_t errorCode)
{
    std::lock_guard lock(m_mutex);
    // Holds one pending failure per code; a second call before the request replaces the first.
    m_failNext[requestCode] = errorCode;
}

std::vector<AdminService::UnlockRequest> AdminService::UnlockRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_unlockRequests;
}

// Derived only from the id, so a later reset or unlock can check the echoed value without storing
// anything.
uint32_t AdminService::StampOf(int32_t userId) { return uint32_t(userId) * 2654435761u ^ 0x5A5A0000u; }

bool AdminService::ApproveUnlock(int32_t userId)
{
    TestHost* host = nullptr;
    {
        std::lock_guard lock(m_mutex);
        // Only a user with an unlock accepted by Unlock can be approved, and erasing it makes each
        // approval single-use; otherwise nothing changes and false is returned.
        if (m_pendingUnlocks.erase(userId) == 0)
            return false;
        host = m_host;
    }
    m_users.Update(m_market, userId, [](TestUser& u) {
        u.locked = false;
        u.wrongPasswords = 0;
    });
    // The approval message goes out only if Install has run.
    if (host)
        host->SendMessage(m_market, UserReply(kUnlockApproved, userId));
    return true;
}

bool AdminService::HasSignedOnRequester(const std::string& member, std::initializer_list<int16_t> types) const
{
    bool found = false;
    // Scans all users of the market.
    m_users.ForEach(m_market, [&](const TestUser& u) {
        if (u.signedOn && u.memberId == member && std::find(types.begin(), types.end(), u.userType) != types.end())
            found = true;
    });
    return found;
}

std::vector<Bytes> AdminService::OnRequest(const ReceivedRequest& request)
{
    // Requests for other markets get no reply.
    if (request.market != m_market)
        return {};
    const uint8_t* m = request.message.data();
    const size_t n = request.message.size();
    if (n < size_t(hostmsg::kHeaderSize))
        return {};
    const int16_t code = request.code;
    int16_t forced = 0;
    {
        std::lock_guard lock(m_mutex);
        // A queued failure is consumed by the first matching request.
        if (auto it = m_failNext.find(code); it != m_failNext.end()) {
            forced = it->second;
            m_failNext.erase(it);
        }
    }
    if (forced != 0) {
        // The forced error reply echoes whatever sits at 38 of the request; an unlock request gets
        // its error on the unlock notice code.
        const int32_t user = hostmsg::ByteReader(m, n).I32(38);
        const int16_t replyCode = code == kResetUserList      ? kResetUserListReply
                                  : code == kPasswordUserList ? kPasswordUserListReply
                                  : code == kUnlockUserList   ? kUnlockUserListReply
                                  : code == kUserStatus       ? kUserStatusReply
                                  : code == kResetPassword    ? kResetPasswordReply
                                  : code == kResetUser        ? kResetUserReply
                                  : code == kUserDetails      ? kUserDetailsReply
                                                              : kUnlockNotice;
        return {UserReply(replyCode, user, forced)};
    }
    switch (code) {
    case kResetUserList: return {UserList(kResetUserListReply, m, n)};
    case kPasswordUserList: return {UserList(kPasswordUserListReply, m, n)};
    case kUnlockUserList: return {UserList(kUnlockUserListReply, m, n)};
    case kUserStatus: return {UserStatus(m, n)};
    case kResetPassword: return {ResetPassword(m, n)};
    case kResetUser: return {ResetUser(m, n)};
    case kUserDetails: return {UserDetails(m, n)};
    case kUnlock: return {Unlock(m, n)};
    default: return {};
    }
}

Bytes AdminService::UserList(int16_t replyCode, const uint8_t* m, size_t n) const
{
    // The member sits at 38 to 42 and the branch at 44, so 46 bytes are needed.
    if (n < 46)
        return TestHost::MakeMessage(replyCode, 46, kResubmit);
    const std::string member = Trimmed(m + 38, 5);
    const int16_t branch = hostmsg::ByteReader(m, n).I16(44);
    std::vector<int32_t> ids;
    m_users.ForEach(m_market, [&](const TestUser& u) {
        // Branch 0 matches users of every branch.
        if (u.memberId == member && (branch == 0 || u.branchId == branch))
            ids.push_back(u.userId);
    });
    // Holds the count at 38 and the ids from 46, 4 bytes each, e.g. three ids give 58 bytes.
    Bytes r = TestHost::MakeMessage(replyCode, int(46 + ids.size() * 4));
    hostmsg::ByteWriter w(r);
    w.U16(38, uint16_t(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i)
        w.I32(46 + i * 4, ids[i]);
    return r;
}

Bytes AdminService::UserStatus(const uint8_t* m, size_t n) const
{
    const int32_t id = hostmsg::ByteReader(m, n).I32(38);
    const auto user = m_users.Find(m_market, id);
    if (!user)
        return UserReply(kUserStatusReply, id, kUserNotFound);
    Bytes r = UserReply(kUserStatusReply, id, 0, 56);
    // Signed-on takes precedence over locked: 'A' for signed on, 'D' for locked, 'I' otherwise.
    r[42] = uint8_t(user->signedOn ? 'A' : user->locked ? 'D' : 'I');
    hostmsg::ByteWriter(r).U32(52, StampOf(id));
    return r;
}

Bytes AdminService::ResetPassword(const uint8_t* m, size_t n)
{
    if (n < 56)
        return TestHost::MakeMessage(kResetPasswordReply, 38, kResubmit);
    hostmsg::ByteReader in(m, n);
    const int32_t id = in.I32(38);
    const auto user = m_users.Find(m_market, id);
    if (!user)
        return TestHost::MakeMessage(kResetPasswordReply, 38, kUserNotFound);
    // The checks run in order, so a request failing several gets the first matching error.
    if (!HasSignedOnRequester(user->memberId, {4}))
        return TestHost::MakeMessage(kResetPasswordReply, 38, kNotCorporateManager);
    if (user->signedOn)
        return TestHost::MakeMessage(kResetPasswordReply, 38, kInvalidStatus);
    // The new password is at 43 to 50 and the echoed stamp at 52; a blank password is refused like
    // a wrong stamp.
    const std::string password = Trimmed(m + 43, 8);
    if (in.U32(52) != StampOf(id) || password.empty())
        return TestHost::MakeMessage(kResetPasswordReply, 38, kResubmit);
    // A reset also forces a password change, unlocks the user and clears the wrong-password count.
    m_users.Update(m_market, id, [&](TestUser& u) {
        u.password = password;
        u.mustChangePassword = true;
        u.locked = false;
        u.wrongPasswords = 0;
    });
    return TestHost::MakeMessage(kResetPasswordReply, 38);
}

Bytes AdminService::ResetUser(const uint8_t* m, size_t n)
{
    const int32_t id = hostmsg::ByteReader(m, n).I32(38);
    const auto user = m_users.Find(m_market, id);
    if (!user)
        return UserReply(kResetUserReply, id, kInvalidDealer);
    if (!HasSignedOnRequester(user->memberId, {4, 5}))
        return UserReply(kResetUserReply, id, kNotAuthorisedToReset);
    // The target is a signed-on manager, and no other signed-on manager of the same member exists,
    // so the request is refused as logging off oneself.
    if (user->signedOn && (user->userType == 4 || user->userType == 5)) {
        // A manager resetting: a signed-on manager of the member is the one asking.
        bool self = true;
        m_users.ForEach(m_market, [&](const TestUser& u) {
            if (u.userId != id && u.signedOn && u.memberId == user->memberId && (u.userType == 4 || u.userType == 5))
                self = false;
        });
        if (self)
            return UserReply(kResetUserReply, id, kCannotLogOffSelf);
    }
    if (!user->signedOn)
        return UserReply(kResetUserReply, id, kAlreadyReset);
    // Users of types 1 and 2 are refused even when the other checks pass.
    if (user->userType == 1 || user->userType == 2)
        return UserReply(kResetUserReply, id, kControlUserSignedOn);
    m_users.Update(m_market, id, [](TestUser& u) { u.signedOn = false; });
    return UserReply(kResetUserReply, id);
}

Bytes AdminService::UserDetails(const uint8_t* m, size_t n) const
{
    const int32_t id = hostmsg::ByteReader(m, n).I32(38);
    const auto user = m_users.Find(m_market, id);
    if (!user)
        return UserReply(kUserDetailsReply, id, kUserNotFound);
    // Used when no addresses were set for the user.
    std::vector<std::string> addresses{"127.0.0.1"};
    {
        std::lock_guard lock(m_mutex);
        if (auto it = m_addresses.find(id); it != m_addresses.end())
            addresses = it->second;
    }
    Bytes r = UserReply(kUserDetailsReply, id, 0, 319);
    // Blanks 15 slots of 18 bytes from 44 to 313. Longer addresses are truncated, and any beyond
    // the fifteenth are dropped; the stamp follows at 314 and the lock flag at 318.
    std::memset(r.data() + 44, ' ', 15 * 18);
    for (size_t i = 0; i < addresses.size() && i < 15; ++i)
        std::memcpy(r.data() + 44 + i * 18, addresses[i].data(), std::min<size_t>(addresses[i].size(), 18));
    hostmsg::ByteWriter(r).U32(314, StampOf(id));
    r[318] = uint8_t(user->locked ? 'Y' : 'N');
    return r;
}

Bytes AdminService::Unlock(const uint8_t* m, size_t n)
{
    const int32_t id = hostmsg::ByteReader(m, n).I32(38);
    if (n < 112)
        return UserReply(kUnlockNotice, id, kResubmit);
    UnlockRequest seen;
    seen.userId = id;
    // The echoed value is at 78, the member at 82 to 86 and the reason at 87 to 111, hence the
    // 112-byte minimum. The request is logged before any check, so refused requests appear in
    // UnlockRequests too.
    seen.value = hostmsg::ByteReader(m, n).U32(78);
    seen.memberId.assign(reinterpret_cast<const char*>(m + 82), 5);
    seen.reason.assign(reinterpret_cast<const char*>(m + 87), 25);
    {
        std::lock_guard lock(m_mutex);
        m_unlockRequests.push_back(seen);
    }
    const auto user = m_users.Find(m_market, id);
    // Compares the member trimmed, while the logged copy keeps the raw five bytes.
    if (!user || user->memberId != Trimmed(m + 82, 5))
        return UserReply(kUnlockNotice, id, kUserNotFound);
    if (seen.value != StampOf(id))
        return UserReply(kUnlockNotice, id, kResubmit);
    // Held until return so the duplicate check and the insert cannot interleave with another
    // unlock or an approval.
    std::lock_guard lock(m_mutex);
    if (m_pendingUnlocks.count(id))
        return UserReply(kUnlockNotice, id, kDuplicateUnlock);
    if (!user->locked)
        return UserReply(kUnlockNotice, id, kAlreadyUnlocked);
    m_pendingUnlocks.insert(id);
    return UserReply(kUnlockNotice, id);
}

} // namespace testhost
