/*
 * Answers both markets' logon conversations for the test host. It registers one stream handler for
 * the seven request codes, checks each request against the test users and the market's setup, and
 * answers with the replies built by the logon message builders. Setup, session and log are kept
 * per market under m_mutex. A sign-on opens the session that the dealer sign-on, system
 * information and logon list steps require. A watcher thread drops the session once the connection
 * it signed on over closes or is replaced.
 */
#include "LogonService.h"

#include "hostcomm/HostMessage.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace testhost {

using namespace logon;

namespace {

// Same text, any letter case.
bool SameMember(const std::string& a, const std::string& b)
{
    // Sizes are compared first so std::equal never reads past b; the unsigned char cast keeps
    // toupper's argument valid for bytes above 0x7F. For example, "ab12" and "AB12" match.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

// User types 1 and 2 count as managers: a dealer sign-on needs the session user to be one and the
// dealer not to be one.
bool IsManager(int16_t userType) { return userType == 1 || userType == 2; }

} // namespace

// Built once, on the first call, as a function-local static; these texts are what the error
// replies carry at offset 50.
const std::vector<LogonError>& LogonErrorTable()
{
    static const std::vector<LogonError> table = {
        {logon_error::kSystemError, "System Error was encountered.Please call the exchange."},
        {logon_error::kAlreadySignedOn, "User already signed on. Sign off from the other terminal first."},
        {logon_error::kInvalidUser, "Invalid user id or trading member id. Please check and retry."},
        {logon_error::kWrongPassword, "Invalid password. Please re-enter the password."},
        {logon_error::kUserLocked, "User is locked. Ask your corporate manager to unlock the user."},
        {logon_error::kNewPasswordRefused, "New password not accepted. Choose another password of 8 characters."},
        {logon_error::kInvalidDealer, "Invalid dealer id. Enter a dealer of your trading member."},
        {logon_error::kVersionMismatch, "Terminal version not supported. Please upgrade the terminal."},
        {logon_error::kNotSignedOn, "User not signed on. Please sign on again."},
        {logon_error::kMustChangePassword, "Password has expired. Please enter a new password."},
    };
    return table;
}

// Linear search; an unknown code gives an empty string, so the error reply carries no text.
std::string LogonErrorText(int16_t code)
{
    for (const LogonError& e : LogonErrorTable())
        if (e.code == code)
            return e.text;
    return {};
}

// Each market gets its own default password, which OnSignOn refuses as a new password, and a
// two-entry logon list. The watcher starts last, once the handlers are in place.
LogonService::LogonService(TestHost& host, TestUsers& users) : m_host(host), m_users(users)
{
    for (int m = 0; m < 2; ++m) {
        m_setup[m].defaultPassword = m == 0 ? "QWPRZD" : "Bimo@TR4";
        m_setup[m].logonList = {{1, "NORMAL", 0}, {5, "ODDLOT", 0}};
    }
    // Every code goes to the same AnswerStream, which switches on the code. The lambdas capture
    // this, so the destructor must remove them before the object goes.
    for (int16_t code : {kSignOn, kDealerSignOn, kSystemInfo, kLdbUpdate, kLdbUpdate2, kLogonList, kOrderLimits})
        m_host.SetStreamHandler(code, [this](const ReceivedRequest& r) { return AnswerStream(r); });
    m_watcher = std::thread([this] { Watch(); });
}

LogonService::~LogonService()
{
    // The handlers are cleared first so no new request reaches a dying service. Then the flag
    // stops the watcher, which notices it within one 10 ms sleep before join returns.
    for (int16_t code : {kSignOn, kDealerSignOn, kSystemInfo, kLdbUpdate, kLdbUpdate2, kLogonList, kOrderLimits})
        m_host.SetHandler(code, nullptr);
    m_running = false;
    m_watcher.join();
}

// The whole setup is replaced at once. An update already being streamed keeps the copies it took
// when its request arrived.
void LogonService::SetMarket(int market, MarketSetup setup)
{
    std::lock_guard lock(m_mutex);
    m_setup[Index(market)] = std::move(setup);
}

// Returns a copy taken under the lock, so the caller gets a consistent snapshot.
LogonService::MarketSetup LogonService::Market(int market) const
{
    std::lock_guard lock(m_mutex);
    return m_setup[Index(market)];
}

LogonService::MarketLog LogonService::Log(int market) const
{
    std::lock_guard lock(m_mutex);
    return m_log[Index(market)];
}

// Drains the stream into a vector; an empty source, as OnLdbUpdate returns for an unreadable
// request, gives an empty vector.
std::vector<Bytes> LogonService::Answer(const ReceivedRequest& r)
{
    std::vector<Bytes> out;
    const TestHost::ReplySource source = AnswerStream(r);
    for (Bytes m; source && source(m);)
        out.push_back(std::move(m));
    return out;
}

// Any market other than 1 is treated as 0. The connection check runs before the request is judged,
// so a user who reconnects is not refused as already signed on. The lock is released again because
// each handler takes it itself.
TestHost::ReplySource LogonService::AnswerStream(const ReceivedRequest& r)
{
    const int market = r.market == 1 ? 1 : 0;
    {
        std::lock_guard lock(m_mutex);
        CheckConnection(market);
    }
    // The local-database update streams its own lazily built messages, so it bypasses the vector
    // below.
    if (r.code == kLdbUpdate) {
        TestHost::ReplySource update = OnLdbUpdate(market, r.message);
        m_changed.notify_all();
        return update;
    }
    std::vector<Bytes> out;
    switch (r.code) {
    case kSignOn:
        out = OnSignOn(market, r.message, r.viaXot);
        break;
    case kDealerSignOn:
        out = OnDealerSignOn(market, r.message);
        break;
    case kSystemInfo:
        out = OnSystemInfo(market, r.message);
        break;
    case kLdbUpdate2:
        out = OnLdbUpdate2(market, r.message);
        break;
    case kLogonList:
        out = OnLogonList(market);
        break;
    case kOrderLimits:
        out = OnOrderLimits(market, r.message);
        break;
    default:
        break;
    }
    m_changed.notify_all();
    // The mutable lambda owns the replies and moves each one out in order, returning false once
    // all have been handed out.
    return [out = std::move(out), next = size_t(0)](Bytes& message) mutable {
        if (next >= out.size())
            return false;
        message = std::move(out[next++]);
        return true;
    };
}

// The caller must hold m_mutex, since this reads m_setup and writes m_log. Sign-on replies go
// through BuildSignOnError, which enciphers or shortens them. Every other code gets a 210-byte
// message with the text at 50, cut to 128 bytes so it ends by byte 178.
Bytes LogonService::StepError(int market, int16_t code, int16_t error)
{
    m_log[Index(market)].lastError = error;
    const MarketSetup& setup = m_setup[Index(market)];
    if (code == kSignOnReply || code == kDealerSignOnReply)
        return BuildSignOnError(market, code, error, LogonErrorText(error), HostNow(), setup.replySequence);
    Bytes m = TestHost::MakeMessage(code, kSignOnLength, error);
    const std::string text = LogonErrorText(error);
    std::memcpy(m.data() + 50, text.data(), std::min<size_t>(128, text.size()));
    return m;
}

std::vector<Bytes> LogonService::OnSignOn(int market, const Bytes& m, bool viaXot)
{
    std::lock_guard lock(m_mutex);
    const size_t i = Index(market);
    const MarketSetup& setup = m_setup[i];
    SignOnRequest request;
    // The checks run in a fixed order: parse, version, user and member, lock, password, already
    // signed on, new password. The first failure decides the error.
    if (!ParseSignOnRequest(market, m, request))
        return {StepError(market, kSignOnReply, logon_error::kSystemError)};
    if (request.version != kSignOnVersion[i])
        return {StepError(market, kSignOnReply, logon_error::kVersionMismatch)};
    const std::optional<TestUser> found = m_users.Find(market, request.userId);
    if (!found || !SameMember(found->memberId, request.memberId))
        return {StepError(market, kSignOnReply, logon_error::kInvalidUser)};
    TestUser user = *found;
    if (user.locked)
        return {StepError(market, kSignOnReply, logon_error::kUserLocked)};
    // A wrong password counts even for a user who is already signed on, because this test comes
    // first. With a limit of 3, the third wrong try locks the user but still gets the
    // wrong-password reply, and the next try gets user locked. A limit of 0 or less locks on the
    // first wrong try.
    if (request.password != user.password) {
        const int limit = setup.maxWrongPasswords;
        m_users.Update(market, user.userId, [limit](TestUser& u) {
            if (++u.wrongPasswords >= limit)
                u.locked = true;
        });
        return {StepError(market, kSignOnReply, logon_error::kWrongPassword)};
    }
    if (user.signedOn)
        return {StepError(market, kSignOnReply, logon_error::kAlreadySignedOn)};
    const std::string& fresh = request.newPassword;
    // A new password must be at least 8 characters and differ from both the current password and
    // the market default. On the lending market, "Bimo@TR4" is refused even though it has 8
    // characters.
    if (!fresh.empty()) {
        if (fresh.size() < 8 || fresh == user.password || fresh == setup.defaultPassword)
            return {StepError(market, kSignOnReply, logon_error::kNewPasswordRefused)};
    } else if (user.mustChangePassword) {
        return {StepError(market, kSignOnReply, logon_error::kMustChangePassword)};
    }
    // Success clears the wrong-password count and marks the user signed on. CheckConnection clears
    // that mark again when the session ends.
    m_users.Update(market, user.userId, [&fresh](TestUser& u) {
        if (!fresh.empty()) {
            u.password = fresh;
            u.mustChangePassword = false;
        }
        u.wrongPasswords = 0;
        u.signedOn = true;
    });

    SignOnReply reply;
    reply.logTime = HostNow();
    reply.hostSequence = setup.replySequence;
    reply.userId = user.userId;
    reply.userName = user.name;
    reply.memberId = user.memberId;
    reply.branchId = user.branchId;
    // Without a configured time, the batch end is the start of the log time's day: 1000000 / 86400
    // = 11, and 11 * 86400 = 950400.
    reply.batch1EndTime = setup.batch1EndTime ? setup.batch1EndTime : reply.logTime / 86400 * 86400;
    reply.userType = user.userType;
    reply.messageAreaStart = setup.messageAreaStart;
    reply.traderName = user.name;

    Session session;
    session.userId = user.userId;
    session.viaXot = viaXot;
    // The connection count at sign-on is kept so that CheckConnection can end the session after a
    // reconnect, even while a connection is up.
    session.connection = m_host.ConnectionCount(market, viaXot);
    session.signOnTime = reply.logTime;
    session.localAddress = request.localAddress;
    m_session[i] = session;
    m_log[i].signOnReplies++;
    m_log[i].sessionUser = user.userId;
    m_log[i].lastError = 0;
    return {BuildSignOnReply(market, reply)};
}

// Requires an open session whose user is a manager. The dealer must be a non-manager and not of
// type 6, belong to the same member, and not be locked. No dealer password is checked.
std::vector<Bytes> LogonService::OnDealerSignOn(int market, const Bytes& m)
{
    std::lock_guard lock(m_mutex);
    const size_t i = Index(market);
    DealerSignOnRequest request;
    if (!ParseDealerSignOnRequest(m, request))
        return {StepError(market, kDealerSignOnReply, logon_error::kSystemError)};
    if (request.version != kDealerSignOnVersion[i])
        return {StepError(market, kDealerSignOnReply, logon_error::kVersionMismatch)};
    if (!m_session[i])
        return {StepError(market, kDealerSignOnReply, logon_error::kNotSignedOn)};
    const std::optional<TestUser> manager = m_users.Find(market, m_session[i]->userId);
    const std::optional<TestUser> dealer = m_users.Find(market, request.dealerId);
    if (!manager || !IsManager(manager->userType) || !dealer || IsManager(dealer->userType) ||
        dealer->userType == 6 || !SameMember(dealer->memberId, manager->memberId) || dealer->locked)
        return {StepError(market, kDealerSignOnReply, logon_error::kInvalidDealer)};
    SignOnReply reply;
    reply.logTime = HostNow();
    reply.hostSequence = m_setup[i].replySequence;
    reply.userId = dealer->userId;
    reply.userName = dealer->name;
    reply.memberId = dealer->memberId;
    reply.branchId = dealer->branchId;
    reply.userType = dealer->userType;
    reply.traderName = dealer->name;
    // The session's sign-on time becomes the dealer reply's log time, so a later
    // system-information checksum must be seeded with it.
    m_session[i]->signOnTime = reply.logTime;
    m_session[i]->dealerId = dealer->userId;
    m_log[i].signOnReplies++;
    m_log[i].lastError = 0;
    return {BuildSignOnReply(market, reply, kDealerSignOnReply)};
}

std::vector<Bytes> LogonService::OnSystemInfo(int market, const Bytes& m)
{
    std::lock_guard lock(m_mutex);
    const size_t i = Index(market);
    const MarketSetup& setup = m_setup[i];
    SystemInfoRequest request;
    if (!ParseSystemInfoRequest(m, request))
        return {StepError(market, kSystemInfoReply, logon_error::kSystemError)};
    if (!m_session[i])
        return {StepError(market, kSystemInfoReply, logon_error::kNotSignedOn)};
    if (request.version != kSystemInfoVersion[i])
        return {StepError(market, kSystemInfoReply, logon_error::kVersionMismatch)};
    // The checksum is seeded with the session's sign-on time and taken over the local address the
    // sign-on sent; a mismatch is answered as a system error.
    if (request.checksum != LogonChecksum(m_session[i]->signOnTime, m_session[i]->localAddress))
        return {StepError(market, kSystemInfoReply, logon_error::kSystemError)};
    m_log[i].systemInfoReplies++;
    std::vector<Bytes> out{BuildSystemInfoReply(setup.systemInfo)};
    // Unchanged repeats the statuses in the system information, Changed sends changedStatus, and
    // any other value adds no status message.
    if (setup.statusReply == MarketStatusReply::Unchanged)
        out.push_back(BuildMarketStatus(setup.systemInfo.marketStatus));
    else if (setup.statusReply == MarketStatusReply::Changed)
        out.push_back(BuildMarketStatus(setup.changedStatus));
    return out;
}

// The update as the host sends it: 7307, the participants and securities changed after the
// terminal's last update times (every envelopeEvery-th record in a 7304 envelope), the status
// lists, 7308. What is sent is taken (and logged) when the request arrives; each record's
// message is made when the connection is ready for it.
TestHost::ReplySource LogonService::OnLdbUpdate(int market, const Bytes& m)
{
    std::lock_guard lock(m_mutex);
    const size_t i = Index(market);
    const MarketSetup& setup = m_setup[i];
    LdbUpdateRequest request;
    // An unreadable request gets no reply at all and leaves lastUpdateRequest as it was.
    if (!ParseLdbUpdateRequest(m, request))
        return {};
    MarketLog& log = m_log[i];
    log.lastUpdateRequest = request;

    struct Update
    {
        int market = 0;
        size_t envelopeEvery = 0;
        std::vector<HostParticipant> participants;
        std::vector<HostSecurity> securities;
        std::vector<Bytes> statusLists;
        size_t next = 0; // 0 the start, then the records, the status lists and the end
    };
    // The state lives in a shared_ptr so the returned callable keeps it after the lock is
    // released. It holds copies, so later SetMarket calls do not touch it.
    auto u = std::make_shared<Update>();
    u->market = market;
    u->envelopeEvery = setup.envelopeEvery > 0 ? size_t(setup.envelopeEvery) : 0;
    for (const HostParticipant& p : setup.participants)
        if (p.lastUpdateTime > request.participantTime)
            u->participants.push_back(p);
    std::vector<HostSecurity> sent;
    for (const HostSecurity& s : setup.securities)
        if (s.lastUpdateTime > request.securityTime) {
            u->securities.push_back(s);
            // Deleted securities are still sent as records but get no status-list entry.
            if (!s.deleted)
                sent.push_back(s);
        }
    u->statusLists = BuildStatusLists(market, sent);
    const size_t records = u->participants.size() + u->securities.size();
    log.participantsSent = u->participants.size();
    log.securitiesSent = u->securities.size();
    // With 3 participants, 4 securities and envelopeEvery 3, there are 7 records and 7/3 = 2
    // envelopes (records 3 and 6). updateMessages adds the status lists and the 2 control
    // messages.
    log.envelopesSent = u->envelopeEvery > 0 ? records / u->envelopeEvery : 0;
    log.statusEntriesSent = sent.size();
    log.updateMessages = records + u->statusLists.size() + 2;

    // The cursor n selects the message. For example, with 2 participants, 1 security and 1 status
    // list: 0 is 7307, 1 and 2 are the participants, 3 is the security, 4 is the list, 5 is 7308,
    // and 6 returns false. Status lists are moved out, so each is served once.
    return [u](Bytes& out) {
        const size_t records = u->participants.size() + u->securities.size();
        const size_t n = u->next++;
        if (n == 0) {
            out = BuildControl(kUpdateStart);
        } else if (n <= records) {
            const size_t record = n; // counted from 1
            Bytes message = record <= u->participants.size()
                                ? BuildParticipant(u->participants[record - 1])
                                : BuildSecurity(u->market, u->securities[record - 1 - u->participants.size()]);
            out = u->envelopeEvery > 0 && record % u->envelopeEvery == 0 ? BuildEnvelope(message) : std::move(message);
        } else if (n <= records + u->statusLists.size()) {
            out = std::move(u->statusLists[n - records - 1]);
        } else if (n == records + u->statusLists.size() + 1) {
            out = BuildControl(kUpdateEnd);
        } else {
            return false;
        }
        return true;
    };
}

// Needs no session; it answers with the request's user id and the setup's stamp and entries, then
// 7325. An unreadable request gets no reply.
std::vector<Bytes> LogonService::OnLdbUpdate2(int market, const Bytes& m)
{
    std::lock_guard lock(m_mutex);
    const size_t i = Index(market);
    LdbUpdate2Request request;
    if (!ParseLdbUpdate2Request(m, request))
        return {};
    m_log[i].lastUpdate2Request = request;
    const MarketSetup& setup = m_setup[i];
    return {BuildSuoql(request.userId, setup.suoqlStamp, setup.suoql), BuildControl(kUpdateComplete)};
}

// Only an open session is required; each logon list sent counts as a completed logon.
std::vector<Bytes> LogonService::OnLogonList(int market)
{
    std::lock_guard lock(m_mutex);
    const size_t i = Index(market);
    if (!m_session[i])
        return {StepError(market, kLogonListReply, logon_error::kNotSignedOn)};
    m_log[i].logonsCompleted++;
    return {BuildLogonList(m_setup[i].logonList)};
}

// Needs no session. An unreadable request gets no reply. An unknown user or a member mismatch gets
// a 66-byte reply with the invalid-user error, and the count of order-limit replies is left
// unchanged.
std::vector<Bytes> LogonService::OnOrderLimits(int market, const Bytes& m)
{
    std::lock_guard lock(m_mutex);
    const size_t i = Index(market);
    OrderLimitsRequest request;
    if (!ParseOrderLimitsRequest(m, request))
        return {};
    const std::optional<TestUser> user = m_users.Find(market, request.userId);
    if (!user || !SameMember(user->memberId, request.memberId)) {
        Bytes e = TestHost::MakeMessage(kOrderLimitsReply, kOrderLimitsReplyLength, logon_error::kInvalidUser);
        m_log[i].lastError = logon_error::kInvalidUser;
        return {e};
    }
    m_log[i].orderLimitReplies++;
    return {BuildOrderLimitsReply(user->userId, user->quantityLimit, user->valueLimit, 'Y', 'Y')};
}

// The caller must hold m_mutex. The session ends when the connection is down or its count differs
// from the one at sign-on. The user's signed-on mark is cleared so they can sign on again, and
// waiters on m_changed are woken.
void LogonService::CheckConnection(int market)
{
    const size_t i = Index(market);
    if (!m_session[i])
        return;
    const bool xot = m_session[i]->viaXot;
    if (m_host.IsConnected(market, xot) && m_host.ConnectionCount(market, xot) == m_session[i]->connection)
        return;
    const int32_t userId = m_session[i]->userId;
    m_users.Update(market, userId, [](TestUser& u) { u.signedOn = false; });
    m_session[i].reset();
    m_log[i].sessionUser = 0;
    m_log[i].signOffs++;
    m_changed.notify_all();
}

// Polls both markets every 10 ms, so a sign-off is noticed without waiting for the next request.
void LogonService::Watch()
{
    while (m_running.load()) {
        {
            std::lock_guard lock(m_mutex);
            CheckConnection(0);
            CheckConnection(1);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::vector<HostSecurity> LogonService::MakeSecurities(int market, int count, uint32_t updateTime)
{
    // Every demo lending contract settles on 25DEC2027 (host seconds since 1 January 1980): the
    // order's expiry and the inquiries' contract look-up take the settlement date from it.
    constexpr uint32_t kLendingSettlement = 17525u * 86400u;
    // The lending market also lists the capital market's first securities under their own
    // symbol and series, as a lending market does: a master of ten or more takes them as its
    // last five, so the count stays what was asked and every other token keeps its symbol.
    constexpr int kAlsoListed = 5;
    const bool lending = market != 0;
    const int total = std::max(count, 0);
    // On the lending market with a count of 12, own is 7. Tokens 150001 to 150007 become
    // ZDEMO00001 to ZDEMO00007 in series SL, and 150008 to 150012 become DEMO00001 to DEMO00005 in
    // series EQ. A count of 9 keeps all nine as the market's own, and a negative count gives none.
    const int own = lending && total >= 2 * kAlsoListed ? total - kAlsoListed : total;
    std::vector<HostSecurity> out;
    out.reserve(size_t(total));
    for (int n = 0; n < total; ++n) {
        HostSecurity s;
        s.token = lending ? 150001 + n : 1 + n;
        const bool alsoListed = n >= own;
        const int number = alsoListed ? n - own + 1 : n + 1;
        char text[32];
        std::snprintf(text, sizeof text, "%s%05d", lending && !alsoListed ? "ZDEMO" : "DEMO", number);
        s.symbol = text;
        s.series = lending && !alsoListed ? "SL" : "EQ";
        std::snprintf(text, sizeof text, "Demo Company %d Ltd", number);
        s.companyName = text;
        std::snprintf(text, sizeof text, "INE%09d", number);
        s.isin = text;
        s.priceRange = "90.00-110.00";
        // Issued capital of ten million shares or more, with the exchange's alert thresholds in
        // millionths of it: an order above ten shares asks to be confirmed (where the user keeps
        // order confirmation on), and only one above 0.5% of the capital asks about the capital.
        s.amount = 10000000.0 + 100000.0 * ((number - 1) % 100);
        s.valueB = 1;
        s.valueA = 5000;
        s.boardLot = 1;
        s.tickSize = 5;
        s.faceValue = 10;
        if (lending)
            s.maturityDate = kLendingSettlement;
        // Open in every book, as a trading day's status says.
        s.status = {2, 2, 2, 2};
        s.lastUpdateTime = updateTime;
        out.push_back(std::move(s));
    }
    return out;
}

// Ids run PART0001, PART0002 and so on; a count of zero or less gives an empty list.
std::vector<HostParticipant> LogonService::MakeParticipants(int count, uint32_t updateTime)
{
    std::vector<HostParticipant> out;
    for (int n = 0; n < count; ++n) {
        HostParticipant p;
        char text[32];
        std::snprintf(text, sizeof text, "PART%04d", n + 1);
        p.id = text;
        std::snprintf(text, sizeof text, "Demo Participant %d", n + 1);
        p.name = text;
        p.lastUpdateTime = updateTime;
        out.push_back(std::move(p));
    }
    return out;
}

} // namespace testhost
