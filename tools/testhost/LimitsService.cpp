/*
 * Answers the branch, user and order limits requests through one handler that picks the reply
 * code, applies any failure armed by FailNext, records the alpha field of set requests and then
 * dispatches to one builder per request. Branches and per-user limits live in maps guarded by
 * m_mutex, while users and their order limits live in the shared TestUsers. Each builder checks
 * the request length first and answers a short request with the error of its kind, and each
 * successful reply echoes the five member bytes at 38 as received.
 */
#include "LimitsService.h"

#include "hostcomm/HostMessage.h"

#include <cstring>

namespace testhost {

namespace {

// Reads exactly width bytes and strips only trailing spaces and NULs, so "AB\0\0 " gives "AB"
// while a NUL followed by other text stays inside the result.
std::string LimitsTrimmed(const uint8_t* p, size_t width)
{
    std::string s(reinterpret_cast<const char*>(p), width);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.pop_back();
    return s;
}

// Fills the whole field with pad first, so shorter text ends padded and longer text is cut at
// width.
void LimitsPutText(uint8_t* at, const std::string& text, size_t width, char pad)
{
    std::memset(at, pad, width);
    std::memcpy(at, text.data(), std::min(width, text.size()));
}

// An error reply: the error code in the header and its text in the 128 bytes from 50, which
// the pages show in their status line.
Bytes ErrorReply(int16_t replyCode, int16_t error)
{
    // Any code other than the four named errors, for example one armed through FailNext, gets the
    // generic text.
    const char* text = error == LimitsService::kInvalidMember         ? "Invalid Trading Member Id."
                       : error == LimitsService::kInvalidBranch        ? "Invalid Branch Id."
                       : error == LimitsService::kInvalidUser          ? "Invalid User Id."
                       : error == LimitsService::kBulkUpdateNotAllowed ? "Bulk Update not allowed."
                                                                       : "Request refused.";
    // 178 bytes are the 50 bytes up to the text plus its 128.
    Bytes e = TestHost::MakeMessage(replyCode, 178, error);
    LimitsPutText(e.data() + 50, text, 128, ' ');
    return e;
}

} // namespace

LimitsService::LimitsService(TestUsers& users)
    : m_users(users)
{
}

void LimitsService::Install(TestHost& host)
{
    // All six codes share OnRequest, which tells them apart by request.code.
    for (int16_t code : {kBranchList, kBranchQuery, kBranchSet, kUserQuery, kUserSet, kOrderLimitsSet})
        host.SetHandler(code, [this](const ReceivedRequest& r) { return OnRequest(r); });
}

void LimitsService::AddBranch(const Branch& branch)
{
    std::lock_guard lock(m_mutex);
    // A branch is keyed by member and branch id, so adding the same pair again replaces the
    // earlier entry.
    m_branches[{branch.memberId, branch.branchId}] = branch;
}

LimitsService::Branch LimitsService::GetBranch(const std::string& member, int16_t branchId) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_branches.find({member, branchId});
    // An unknown branch gives a default Branch with an empty member, id 0 and unlimited sets.
    return it == m_branches.end() ? Branch{} : it->second;
}

void LimitsService::SetUserLimits(int market, int32_t userId, const UserLimits& limits)
{
    std::lock_guard lock(m_mutex);
    m_userLimits[{market, userId}] = limits;
}

LimitsService::UserLimits LimitsService::GetUserLimits(int market, int32_t userId) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_userLimits.find({market, userId});
    return it == m_userLimits.end() ? UserLimits{} : it->second;
}

void LimitsService::FailNext(int16_t requestCode, int16_t errorCode, int skip)
{
    std::lock_guard lock(m_mutex);
    // Only one pending failure is kept per request code; arming it again replaces the earlier
    // count and error.
    m_failNext[requestCode] = {skip, errorCode};
}

std::vector<std::string> LimitsService::SetAlphas() const
{
    std::lock_guard lock(m_mutex);
    return m_setAlphas;
}

std::vector<Bytes> LimitsService::OnRequest(const ReceivedRequest& request)
{
    const uint8_t* m = request.message.data();
    const size_t n = request.message.size();
    // A message shorter than the header gets no reply at all.
    if (n < size_t(hostmsg::kHeaderSize))
        return {};
    const int16_t code = request.code;
    // Codes other than the five named fall to the order limits reply; only the six installed codes
    // reach this handler.
    const int16_t replyCode = code == kBranchList ? kBranchListReply
                              : code == kBranchQuery ? kBranchQueryReply
                              : code == kBranchSet ? kBranchSetReply
                              : code == kUserQuery ? kUserQueryReply
                              : code == kUserSet ? kUserSetReply
                                                 : kOrderLimitsSetReply;
    int16_t forced = 0;
    {
        std::lock_guard lock(m_mutex);
        // The alpha is recorded before the failure check, so a set request that is then refused
        // still appears in SetAlphas.
        if (code == kBranchSet || code == kUserSet)
            m_setAlphas.emplace_back(reinterpret_cast<const char*>(m + hostmsg::kOffAlpha), 2);
        if (auto it = m_failNext.find(code); it != m_failNext.end()) {
            // The count is tested before it drops: with skip 2 the stored 2 and then 1 let the
            // first two requests through, and the third, finding 0, is refused and clears the
            // entry.
            if (it->second.first-- <= 0) {
                forced = it->second.second;
                m_failNext.erase(it);
            }
        }
    }
    // A forced error replaces the answer, so a refused set request changes nothing.
    if (forced)
        return {ErrorReply(replyCode, forced)};
    // The lock was released before dispatch because the builders lock m_mutex themselves and a
    // std::mutex cannot be locked twice by one thread.
    switch (code) {
    case kBranchList: return {BranchList(m, n)};
    case kBranchQuery: return {BranchLimits(replyCode, m, n, false)};
    case kBranchSet: return {BranchLimits(replyCode, m, n, true)};
    case kUserQuery: return {UserLimitsReply(replyCode, request.market, m, n, false)};
    case kUserSet: return {UserLimitsReply(replyCode, request.market, m, n, true)};
    case kOrderLimitsSet: return {OrderLimits(request.market, m, n)};
    default: return {};
    }
}

Bytes LimitsService::BranchList(const uint8_t* m, size_t n) const
{
    if (n < 44)
        return ErrorReply(kBranchListReply, kInvalidMember);
    // The member is five bytes from 38, trimmed; a member with no branches gets an empty list
    // rather than an error.
    const std::string member = LimitsTrimmed(m + 38, 5);
    std::vector<int16_t> ids;
    {
        std::lock_guard lock(m_mutex);
        // Map order sorts keys by member and then id, so the ids come out ascending.
        for (const auto& [key, b] : m_branches)
            if (key.first == member)
                ids.push_back(key.second);
    }
    // The count goes at 38 and the ids as two-byte values from 46, so three branches make a
    // 52-byte reply.
    Bytes r = TestHost::MakeMessage(kBranchListReply, int(46 + ids.size() * 2));
    hostmsg::ByteWriter w(r);
    w.U16(38, uint16_t(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i)
        w.I16(46 + 2 * i, ids[i]);
    return r;
}

Bytes LimitsService::BranchLimits(int16_t replyCode, const uint8_t* m, size_t n, bool set)
{
    if (n < 102)
        return ErrorReply(replyCode, kInvalidBranch);
    hostmsg::ByteReader in(m, n);
    const std::string member = LimitsTrimmed(m + 38, 5);
    const int16_t id = in.I16(68);
    // The lock stays held to the end because b refers into the map entry.
    std::lock_guard lock(m_mutex);
    auto it = m_branches.find({member, id});
    if (it == m_branches.end())
        return ErrorReply(replyCode, kInvalidBranch);
    Branch& b = it->second;
    // A set stores only the buy and sell set values at 70 and 86; the used values at 78 and 94 of
    // the request are ignored and the kept ones returned.
    if (set) {
        b.buySet = in.F64(70);
        b.sellSet = in.F64(86);
    }
    Bytes r = TestHost::MakeMessage(replyCode, 102);
    std::memcpy(r.data() + 38, m + 38, 5);
    LimitsPutText(r.data() + 43, b.name, 25, ' ');
    hostmsg::ByteWriter(r).I16(68, b.branchId).F64(70, b.buySet).F64(78, b.buyUsed).F64(86, b.sellSet).F64(94, b.sellUsed);
    return r;
}

Bytes LimitsService::UserLimitsReply(int16_t replyCode, int market, const uint8_t* m, size_t n, bool set)
{
    if (n < 140)
        return ErrorReply(replyCode, kInvalidUser);
    hostmsg::ByteReader in(m, n);
    const std::string member = LimitsTrimmed(m + 38, 5);
    const int32_t userId = in.I32(72);
    // The user must exist in this market and belong to the requesting member, otherwise the reply
    // is invalid user.
    const auto user = m_users.Find(market, userId);
    if (!user || user->memberId != member)
        return ErrorReply(replyCode, kInvalidUser);
    std::lock_guard lock(m_mutex);
    auto b = m_branches.find({member, user->branchId});
    // A user whose branch was never added is shown against a branch with unlimited sets and
    // nothing used.
    const Branch branch = b == m_branches.end() ? Branch{member, user->branchId, "", -1.0, 0.0, -1.0, 0.0} : b->second;
    // operator[] creates default unlimited limits for a user seen for the first time, so a query
    // also leaves an entry behind.
    UserLimits& u = m_userLimits[{market, userId}];
    if (set) {
        u.buySet = in.F64(92);
        u.sellSet = in.F64(124);
    }
    Bytes r = TestHost::MakeMessage(replyCode, 140);
    std::memcpy(r.data() + 38, m + 38, 5);
    LimitsPutText(r.data() + 46, user->name, 25, ' ');
    // Branch and user figures interleave: branch buy at 76 and 84, user buy at 92 and 100, branch
    // sell at 108 and 116, user sell at 124 and 132.
    hostmsg::ByteWriter(r)
        .I16(44, user->branchId)
        .I32(72, userId)
        .F64(76, branch.buySet)
        .F64(84, branch.buyUsed)
        .F64(92, u.buySet)
        .F64(100, u.buyUsed)
        .F64(108, branch.sellSet)
        .F64(116, branch.sellUsed)
        .F64(124, u.sellSet)
        .F64(132, u.sellUsed);
    return r;
}

Bytes LimitsService::OrderLimits(int market, const uint8_t* m, size_t n)
{
    if (n < 66)
        return ErrorReply(kOrderLimitsSetReply, kInvalidUser);
    hostmsg::ByteReader in(m, n);
    const std::string member = LimitsTrimmed(m + 38, 5);
    const int32_t userId = in.I32(44);
    const double quantity = in.F64(48);
    const double value = in.F64(56);
    // The limits change only when the user belongs to the requesting member; the result of Update
    // tells just that the user exists.
    const bool known = m_users.Update(market, userId, [&](TestUser& u) {
        if (u.memberId != member)
            return;
        u.quantityLimit = quantity;
        u.valueLimit = value;
    });
    const auto user = m_users.Find(market, userId);
    // The member is checked again here so that a mismatch, which left the user untouched, is
    // reported as invalid user.
    if (!known || !user || user->memberId != member)
        return ErrorReply(kOrderLimitsSetReply, kInvalidUser);
    Bytes r = TestHost::MakeMessage(kOrderLimitsSetReply, 66);
    std::memcpy(r.data() + 38, m + 38, 5);
    // The reply echoes the quantity and value the request carried.
    hostmsg::ByteWriter(r).I32(44, userId).F64(48, quantity).F64(56, value);
    return r;
}

} // namespace testhost
