#pragma once
// The host's side of both markets' logon: sign-on (the lending market's enciphered), dealer
// sign-on for managers, system information with its checksum, the market status, the
// local-database update stream, the SUOQL update, the last logon step and the order limits.
// It answers for the users of a TestUsers and marks a user signed off when the terminal closes
// the market's interactive connection (what a log-off does).
#include "LogonMessages.h"
#include "TestHost.h"
#include "TestUsers.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testhost {

// Host error codes of the logon, with their texts in LogonErrorTable.
namespace logon_error {
constexpr int16_t kSystemError = 16003;        // undecipherable sign-on, wrong checksum
constexpr int16_t kAlreadySignedOn = 16004;    // the short error reply (text only)
constexpr int16_t kInvalidUser = 16005;        // unknown user id, or another member's user
constexpr int16_t kWrongPassword = 16006;
constexpr int16_t kUserLocked = 16007;
constexpr int16_t kNewPasswordRefused = 16008;
constexpr int16_t kInvalidDealer = 16009;
constexpr int16_t kVersionMismatch = 16011;
constexpr int16_t kNotSignedOn = 16012;        // a logon step before a sign-on
constexpr int16_t kMustChangePassword = 16053;
} // namespace logon_error

struct LogonError
{
    int16_t code;
    const char* text;
};
const std::vector<LogonError>& LogonErrorTable();
// The text of a code of the table; empty for any other code.
std::string LogonErrorText(int16_t code);

class LogonService
{
public:
    enum class MarketStatusReply
    {
        None,       // no 7321
        Unchanged,  // a 7321 after the 1601 with the 1601's four status words
        Changed,    // a 7321 after the 1601 with changedStatus
    };

    struct MarketSetup
    {
        logon::SystemInfo systemInfo;
        MarketStatusReply statusReply = MarketStatusReply::None;
        std::array<int16_t, 4> changedStatus{1, 1, 1, 1};
        uint32_t batch1EndTime = 0;          // 0: the host's time of the sign-on, to the day
        uint64_t messageAreaStart = 1000;
        uint64_t replySequence = 1000;       // header bytes 20..27 of the sign-on replies
        std::vector<logon::HostSecurity> securities;
        std::vector<logon::HostParticipant> participants;
        int envelopeEvery = 0;               // every n-th record travels inside a 7304 (0: none)
        std::vector<logon::SuoqlEntry> suoql;
        std::array<uint8_t, 8> suoqlStamp{0, 0, 0, 1, 0, 0, 0, 2};
        std::vector<logon::LogonListEntry> logonList;
        std::string defaultPassword;         // a new password may not be the default initial one
        int maxWrongPasswords = 3;           // then the user is locked
    };

    // What the host saw and sent on one market.
    struct MarketLog
    {
        int signOnReplies = 0;               // successful 2301 and 2311
        int16_t lastError = 0;               // error code of the last refused step
        int systemInfoReplies = 0;
        std::optional<logon::LdbUpdateRequest> lastUpdateRequest;
        std::optional<logon::LdbUpdate2Request> lastUpdate2Request;
        size_t securitiesSent = 0;           // of the last update stream
        size_t participantsSent = 0;
        size_t statusEntriesSent = 0;
        size_t envelopesSent = 0;
        size_t updateMessages = 0;           // every message of the last update stream
        int logonsCompleted = 0;             // 1111 sent
        int orderLimitReplies = 0;
        int32_t sessionUser = 0;             // user signed on over the current connection, 0 none
        int signOffs = 0;
    };

    // Installs the handlers of the logon codes. Both objects must outlive the service.
    LogonService(TestHost& host, TestUsers& users);
    ~LogonService();
    LogonService(const LogonService&) = delete;
    LogonService& operator=(const LogonService&) = delete;

    void SetMarket(int market, MarketSetup setup);
    MarketSetup Market(int market) const;
    template <typename F>
    void ChangeMarket(int market, F&& change)
    {
        std::lock_guard lock(m_mutex);
        change(m_setup[Index(market)]);
    }

    MarketLog Log(int market) const;
    // Waits until the log of a market satisfies the predicate.
    template <typename P>
    bool WaitForLog(int market, P&& predicate, int timeoutMs) const
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&] { return predicate(m_log[Index(market)]); });
    }

    // The answer to one request, as the installed handler gives it.
    std::vector<Bytes> Answer(const ReceivedRequest& request);
    // The same answer as the host sends it: the update's records are made as they are sent.
    TestHost::ReplySource AnswerStream(const ReceivedRequest& request);

    // Demo records: `count` securities of a market (capital market DEMO00001... "EQ" from token
    // 1; lending market ZDEMO00001... "SL" from token 150001, all settling on 25DEC2027, the
    // last five of ten or more being the lending listings of the capital market's DEMO00001 to
    // DEMO00005 "EQ") and `count` participants, all last updated at updateTime.
    static std::vector<logon::HostSecurity> MakeSecurities(int market, int count, uint32_t updateTime);
    static std::vector<logon::HostParticipant> MakeParticipants(int count, uint32_t updateTime);

private:
    struct Session
    {
        int32_t userId = 0;
        bool viaXot = false;         // signed on over the XOT call rather than TCP
        int connection = -1;         // the host's connection count when the user signed on
        uint32_t signOnTime = 0;     // log time of the last 2301 or 2311
        std::string localAddress;
        int32_t dealerId = 0;
    };

    static size_t Index(int market) { return market == 1 ? 1 : 0; }
    std::vector<Bytes> OnSignOn(int market, const Bytes& m, bool viaXot);
    std::vector<Bytes> OnDealerSignOn(int market, const Bytes& m);
    std::vector<Bytes> OnSystemInfo(int market, const Bytes& m);
    TestHost::ReplySource OnLdbUpdate(int market, const Bytes& m);
    std::vector<Bytes> OnLdbUpdate2(int market, const Bytes& m);
    std::vector<Bytes> OnLogonList(int market);
    std::vector<Bytes> OnOrderLimits(int market, const Bytes& m);
    Bytes StepError(int market, int16_t code, int16_t error);
    // Signs off the user of a connection that has gone (caller holds m_mutex).
    void CheckConnection(int market);
    void Watch();

    TestHost& m_host;
    TestUsers& m_users;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    MarketSetup m_setup[2];
    MarketLog m_log[2];
    std::optional<Session> m_session[2];
    std::atomic<bool> m_running{true};
    std::thread m_watcher;
};

} // namespace testhost
