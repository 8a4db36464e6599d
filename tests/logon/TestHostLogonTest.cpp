// The test host's logon service answering raw requests over its TCP channel: sign-on outcomes,
// the lending market's cipher with the shared key texts, the checksum of the system information
// request, the market status reply, the local-database update stream and the last steps.
#include "localdb/CRDMDB.h"
#include "hostcomm/HostMessage.h"
#include "logon/LogonCipher.h"
#include "logon/LogonLdbUpdate.h"
#include "LogonMessages.h"
#include "LogonService.h"
#include "TestHost.h"
#include "TestUsers.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace kzt_test_host_logon_test {

namespace {

using testhost::Bytes;
using testhost::LogonService;
using testhost::TestHost;
using testhost::TestUser;
using namespace testhost::logon;
namespace err = testhost::logon_error;

// Messages with this transaction code are skipped by RawClient::Next, so tests see only replies.
constexpr int16_t kInvitation = 15000;
// Sent as the terminal's local address in every sign-on and system information request.
constexpr const char* kLocalAddress = "KZTEST0001";

// The terminal's side of one interactive TCP connection, reduced to frames.
class RawClient
{
public:
    // The destructor closes the socket, so a test can drop a client without calling Close.
    ~RawClient() { Close(); }

    // Connects only to the loopback address. If connect fails, the descriptor is kept and closed
    // later by Close or the destructor.
    bool Connect(uint16_t port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        return m_fd >= 0 && ::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }

    void Close()
    {
        // Close can be called more than once: after the first call, m_fd is -1 and nothing is
        // closed again.
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    void Send(const Bytes& message)
    {
        // The message is turned into wire form and framed with a sequence number that starts at 1
        // on each client and rises by one per Send.
        const Bytes frame = TestHost::Frame(TestHost::ToWire(message), ++m_sequence);
        size_t done = 0;
        while (done < frame.size()) {
            // send may write only part of the frame, so the loop continues from `done`.
            // MSG_NOSIGNAL makes a closed peer return an error instead of raising SIGPIPE.
            const ssize_t n = ::send(m_fd, frame.data() + done, frame.size() - done, MSG_NOSIGNAL);
            // On an error the rest of the frame is dropped silently; the test then notices the
            // missing reply.
            if (n <= 0)
                return;
            done += size_t(n);
        }
    }

    // The next message (internal form) other than an invitation; empty after timeoutMs.
    Bytes Next(int timeoutMs = 5000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            if (m_in.size() >= 2) {
                // The first two bytes of a frame give its full length, most significant byte
                // first.
                const size_t f = hostmsg::GetU16BE(m_in.data());
                // A length under 62 is treated as a broken stream, and the read ends with an empty
                // message.
                if (f < 62)
                    return {};
                if (m_in.size() >= f) {
                    // The wire message runs from offset 22 of the frame to its end.
                    const Bytes wire(m_in.begin() + 22, m_in.begin() + std::ptrdiff_t(f));
                    // The frame is removed from the buffer before its code is checked, so a
                    // skipped invitation is never read twice.
                    m_in.erase(m_in.begin(), m_in.begin() + std::ptrdiff_t(f));
                    Bytes message = TestHost::FromWire(wire);
                    if (hostmsg::GetTransactionCode(message.data()) != kInvitation)
                        return message;
                    continue;
                }
            }
            // The remaining time is recomputed on every pass, so skipped invitations and partial
            // reads together never wait beyond timeoutMs.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return {};
            pollfd p{m_fd, POLLIN, 0};
            // A poll timeout or error goes back to the top, where the deadline check ends the
            // read.
            if (::poll(&p, 1, int(left.count())) <= 0)
                continue;
            uint8_t buf[65536];
            const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
            // recv returning 0 means the host closed the connection, which also yields an empty
            // message.
            if (n <= 0)
                return {};
            // The buffer may now hold part of a frame or several frames. The next pass takes whole
            // frames one at a time.
            m_in.insert(m_in.end(), buf, buf + n);
        }
    }

    // Every message up to and including the first with `code`.
    std::vector<Bytes> Until(int16_t code, int timeoutMs = 10000)
    {
        std::vector<Bytes> out;
        for (;;) {
            Bytes m = Next(timeoutMs);
            // On a timeout or a closed connection, the messages gathered so far are returned
            // without the one with `code`. Callers check back() for it.
            if (m.empty())
                return out;
            out.push_back(m);
            if (hostmsg::GetTransactionCode(m.data()) == code)
                return out;
        }
    }

private:
    int m_fd = -1;
    uint32_t m_sequence = 0;
    // Bytes received but not yet taken as whole frames.
    Bytes m_in;
};

int16_t Code(const Bytes& m) { return hostmsg::GetTransactionCode(m.data()); }
int16_t Error(const Bytes& m) { return hostmsg::GetErrorCode(m.data()); }
std::string Text(const Bytes& m, int offset, int width) { return TrimField(m.data() + offset, size_t(width)); }

// The reply as the terminal reads it: the lending market's body deciphered with the shared key.
Bytes Readable(int market, const Bytes& reply)
{
    // CM replies and all messages other than sign-on replies are already readable; only a ZORA
    // sign-on reply is deciphered.
    if (market == 0 || Code(reply) != kSignOnReply)
        return reply;
    std::vector<uint8_t> plain;
    // A failed decipher returns an empty message, so a size or code check in the caller fails.
    if (kz::logon::DecipherSignOnReply(reply.data(), reply.size(), plain) != kz::logon::SignOnReplyDecipher::Ok)
        return {};
    return plain;
}

class TestHostLogon : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The host must be running before the service is built on it and the users are added.
        ASSERT_TRUE(host.Start());
        service = std::make_unique<LogonService>(host, users);
        AddUsers();
    }
    void TearDown() override
    {
        // The host is stopped before the service that was given it is destroyed.
        host.Stop();
        service.reset();
    }

    // Five users per market, ids base+1 to base+5 with base 1000 for CM and 2000 for ZORA. Id +2
    // must change the market's default password. Id +3 has user type 1 and signs on as the
    // manager. Id +5 belongs to another member.
    void AddUsers()
    {
        for (int m = 0; m < 2; ++m) {
            const int32_t base = m == 0 ? 1000 : 2000;
            Add(m, base + 1, "MEMB1", "Pass@123", 0, false);
            Add(m, base + 2, "MEMB1", m == 0 ? "QWPRZD" : "Bimo@TR4", 0, true);
            Add(m, base + 3, "MEMB1", "Mgr@1234", 1, false);
            Add(m, base + 4, "MEMB1", "Deal@123", 0, false);
            Add(m, base + 5, "OTHER", "Othr@123", 0, false);
        }
    }
    void Add(int market, int32_t id, const char* member, const char* password, int16_t type, bool mustChange)
    {
        TestUser u;
        u.market = market;
        u.userId = id;
        u.memberId = member;
        u.password = password;
        u.name = "USER " + std::to_string(id);
        u.userType = type;
        // Every user gets branch 7 and the name "USER <id>", which the sign-on reply checks
        // expect.
        u.branchId = 7;
        u.mustChangePassword = mustChange;
        users.Add(u);
    }

    std::unique_ptr<RawClient> Connect(int market)
    {
        auto c = std::make_unique<RawClient>();
        // EXPECT rather than ASSERT, so a failed connection still returns the client and the test
        // fails later on its replies.
        EXPECT_TRUE(c->Connect(host.InteractivePort(market)));
        EXPECT_TRUE(host.WaitForConnection(market, false, 5000));
        return c;
    }

    // A sign-on on the client's connection; the reply as the terminal reads it.
    Bytes SignOn(RawClient& c, int market, int32_t user, const std::string& member, const std::string& password,
                 const std::string& newPassword = "")
    {
        SignOnRequest r;
        r.userId = user;
        r.memberId = member;
        r.password = password;
        r.newPassword = newPassword;
        r.localAddress = kLocalAddress;
        c.Send(BuildSignOnRequest(market, r));
        const Bytes reply = c.Next();
        EXPECT_EQ(Code(reply), kSignOnReply);
        return Readable(market, reply);
    }

    // Two markets: 0 is CM and 1 is ZORA, as the traces label them.
    TestHost host{2};
    testhost::TestUsers users;
    std::unique_ptr<LogonService> service;
};

struct SignOnCase
{
    const char* what;
    int32_t userOffset;  // added to 1000 (CM) or 2000 (ZORA)
    const char* member;
    const char* password;
    const char* newPassword;
    int16_t error;
};

TEST_F(TestHostLogon, SignOnOutcomesOnBothMarkets)
{
    // Each case runs on both markets. An error of 0 means the sign-on succeeds.
    const SignOnCase cases[] = {
        {"good password", 1, "MEMB1", "Pass@123", "", 0},
        {"member id in lower case", 1, "memb1", "Pass@123", "", 0},
        {"wrong password", 1, "MEMB1", "Pass@124", "", err::kWrongPassword},
        {"unknown user", 9, "MEMB1", "Pass@123", "", err::kInvalidUser},
        {"user of another member", 5, "MEMB1", "Othr@123", "", err::kInvalidUser},
        {"default password not changed", 2, "MEMB1", "=", "", err::kMustChangePassword},
        {"new password too short", 2, "MEMB1", "", "Short@1", err::kNewPasswordRefused},
        {"new password equal to the current one", 1, "MEMB1", "Pass@123", "Pass@123", err::kNewPasswordRefused},
        {"new password changes the default", 2, "MEMB1", "", "Fresh@12", 0},
    };
    for (int market = 0; market < 2; ++market) {
        const std::string defaultPassword = market == 0 ? "QWPRZD" : "Bimo@TR4";
        for (const SignOnCase& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (market == 0 ? " (CM)" : " (ZORA)"));
            // The users are added again before every case, as well as once in SetUp.
            AddUsers();
            auto client = Connect(market);
            const int32_t user = (market == 0 ? 1000 : 2000) + c.userOffset;
            // "=" is the market's default initial password; the terminal also sends it with a new
            // password when none was typed.
            const std::string typed = c.password;
            // For example, the "new password changes the default" case types "" with "Fresh@12",
            // so ZORA sends "Bimo@TR4" as the current password along with the new one.
            const std::string password = typed == "=" || (typed.empty() && *c.newPassword != 0) ? defaultPassword : typed;
            const Bytes reply = SignOn(*client, market, user, c.member, password, c.newPassword);
            // After Readable, every reply has the plain sign-on length, whether it was accepted or
            // refused.
            ASSERT_EQ(reply.size(), size_t(kSignOnLength));
            EXPECT_EQ(Error(reply), c.error);
            if (c.error != 0) {
                // A refused sign-on carries the error's text as a C string from offset 50.
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply.data()) + 50),
                          testhost::LogonErrorText(c.error));
                EXPECT_FALSE(users.Find(market, user) && users.Find(market, user)->signedOn);
                continue;
            }
            // The accepted reply echoes the user id at 38, the name at 58, the member at 88 and
            // the branch at 94. User type 0 is at 156.
            EXPECT_EQ(int32_t(hostmsg::GetU32BE(reply.data() + 38)), user);
            EXPECT_EQ(Text(reply, 58, 26), "USER " + std::to_string(user));
            EXPECT_EQ(Text(reply, 88, 5), "MEMB1");
            EXPECT_EQ(hostmsg::GetU16BE(reply.data() + 94), 7);
            EXPECT_EQ(hostmsg::GetU16BE(reply.data() + 156), 0);
            EXPECT_EQ(hostmsg::ByteReader(reply).U64(158), 1000u);
            EXPECT_EQ(reply[180], 'A');
            // The reply's log time must be within 5 seconds of the host's clock.
            EXPECT_NEAR(double(GetLogTime(reply)), double(HostNow()), 5.0);
            EXPECT_TRUE(users.Find(market, user)->signedOn);
            if (*c.newPassword != 0) {
                EXPECT_EQ(users.Find(market, user)->password, c.newPassword);
                EXPECT_FALSE(users.Find(market, user)->mustChangePassword);
            }
            // The test waits until the host has ended the session, so the next case's connection
            // does not find the user still signed on.
            client->Close();
            EXPECT_TRUE(service->WaitForLog(market, [](const LogonService::MarketLog& l) { return l.sessionUser == 0; },
                                            5000));
        }
    }
}

TEST_F(TestHostLogon, ThirdWrongPasswordLocksTheUser)
{
    for (int market = 0; market < 2; ++market) {
        SCOPED_TRACE(market);
        const int32_t user = market == 0 ? 1001 : 2001;
        auto client = Connect(market);
        // The users come from SetUp only. Three wrong passwords lock the user, and even the right
        // password is then refused with kUserLocked.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Error(SignOn(*client, market, user, "MEMB1", "Wrong@12")), err::kWrongPassword);
        EXPECT_TRUE(users.Find(market, user)->locked);
        EXPECT_EQ(Error(SignOn(*client, market, user, "MEMB1", "Pass@123")), err::kUserLocked);
    }
}

TEST_F(TestHostLogon, SecondSignOnOfASignedOnUserGetsTheShortErrorUntilTheConnectionCloses)
{
    for (int market = 0; market < 2; ++market) {
        SCOPED_TRACE(market);
        const int32_t user = market == 0 ? 1001 : 2001;
        auto first = Connect(market);
        ASSERT_EQ(Error(SignOn(*first, market, user, "MEMB1", "Pass@123")), 0);

        SignOnRequest r;
        r.userId = user;
        r.memberId = "MEMB1";
        r.password = "Pass@123";
        r.localAddress = kLocalAddress;
        first->Send(BuildSignOnRequest(market, r));
        // The raw reply is kept before deciphering, so its size on the wire can be checked.
        const Bytes raw = first->Next();
        // Text only: 178 bytes plain, 182 on the lending market with its body enciphered.
        EXPECT_EQ(raw.size(), market == 0 ? 178u : 182u);
        const Bytes again = Readable(market, raw);
        // Once deciphered, both markets' short replies are 178 bytes.
        ASSERT_EQ(again.size(), 178u);
        EXPECT_EQ(Error(again), err::kAlreadySignedOn);
        // The error text is read from offset 50 over at most 128 bytes. c_str stops it at its
        // first zero.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(again.data()) + 50, 128).c_str(),
                  testhost::LogonErrorText(err::kAlreadySignedOn));

        // Closing the connection is the log-off: the user may sign on again.
        first->Close();
        // The host's count of sign-offs rises once the closed connection is noticed, and only then
        // is the user free to sign on again.
        ASSERT_TRUE(service->WaitForLog(market, [](const LogonService::MarketLog& l) { return l.signOffs > 0; }, 5000));
        EXPECT_FALSE(users.Find(market, user)->signedOn);
        auto second = Connect(market);
        EXPECT_EQ(Error(SignOn(*second, market, user, "MEMB1", "Pass@123")), 0);
    }
}

TEST_F(TestHostLogon, LendingMarketSignOnTravelsEncipheredWithTheSharedKeys)
{
    // Header bytes 20..27 all non-zero, so every one of them reaches the reply key.
    service->ChangeMarket(1, [](LogonService::MarketSetup& s) { s.replySequence = 0x1122334455667788ull; });
    auto client = Connect(1);
    SignOnRequest r;
    r.userId = 2001;
    r.memberId = "MEMB1";
    r.password = "Pass@123";
    r.localAddress = kLocalAddress;
    const Bytes request = BuildSignOnRequest(1, r);
    // A ZORA sign-on request is built at the ciphered length, and its header's length field says
    // the same.
    ASSERT_EQ(request.size(), size_t(kSignOnCipheredLength));
    EXPECT_EQ(hostmsg::GetMessageLength(request.data()), kSignOnCipheredLength);
    client->Send(request);
    const Bytes reply = client->Next();

    // Neither the password nor the member id can be read on the wire.
    ASSERT_TRUE(host.WaitForReceived(1, 1, 5000));
    const Bytes wire = host.Received(1).back().wire;
    EXPECT_EQ(std::search(wire.begin(), wire.end(), r.password.begin(), r.password.end()), wire.end());
    EXPECT_EQ(std::search(wire.begin(), wire.end(), r.memberId.begin(), r.memberId.end()), wire.end());

    ASSERT_EQ(reply.size(), size_t(kSignOnCipheredLength));
    // The reply header carries the configured sequence at bytes 20 to 27, the bytes the reply key
    // depends on.
    EXPECT_EQ(hostmsg::ByteReader(reply).U64(20), 0x1122334455667788ull);
    std::vector<uint8_t> plain;
    ASSERT_EQ(kz::logon::DecipherSignOnReply(reply.data(), reply.size(), plain), kz::logon::SignOnReplyDecipher::Ok);
    EXPECT_EQ(Error(plain), 0);
    EXPECT_EQ(int32_t(hostmsg::GetU32BE(plain.data() + 38)), 2001);
    EXPECT_EQ(Text(plain, 88, 5), "MEMB1");

    // The reply key depends on the header bytes: another stamp does not give the body back.
    Bytes restamped = reply;
    // Flipping one bit of header byte 24 still deciphers as Ok, but the body from offset 38 comes
    // out different. So Ok alone does not prove the right key was used.
    restamped[24] ^= 0x40;
    std::vector<uint8_t> wrong;
    ASSERT_EQ(kz::logon::DecipherSignOnReply(restamped.data(), restamped.size(), wrong),
              kz::logon::SignOnReplyDecipher::Ok);
    EXPECT_NE(Bytes(wrong.begin() + 38, wrong.end()), Bytes(plain.begin() + 38, plain.end()));

    // A request the host cannot decipher (its body cut short) is refused, not read.
    Bytes cut = request;
    // The length field is set to the cut size, so the frame stays well formed while the body is
    // too short to decipher.
    cut.resize(200);
    hostmsg::SetMessageLength(cut.data(), 200);
    client->Send(cut);
    // The refusal is still a sign-on reply, so Readable deciphers it before the error is read.
    const Bytes refused = Readable(1, client->Next());
    EXPECT_EQ(Error(refused), err::kSystemError);
}

TEST_F(TestHostLogon, SystemInformationChecksItsChecksumAndVersion)
{
    for (int market = 0; market < 2; ++market) {
        SCOPED_TRACE(market);
        auto client = Connect(market);
        // Before any sign-on the step is refused.
        client->Send(BuildSystemInfoRequest(market, 0, kLocalAddress));
        EXPECT_EQ(Error(client->Next()), err::kNotSignedOn);

        const Bytes reply = SignOn(*client, market, market == 0 ? 1001 : 2001, "MEMB1", "Pass@123");
        // The sign-on's log time seeds the checksum of the request. Adding 1 to it gives a
        // checksum the host refuses with kSystemError.
        const uint32_t signOnTime = GetLogTime(reply);
        client->Send(BuildSystemInfoRequest(market, signOnTime + 1, kLocalAddress));
        const Bytes bad = client->Next();
        EXPECT_EQ(Code(bad), kSystemInfoReply);
        EXPECT_EQ(Error(bad), err::kSystemError);

        Bytes otherVersion = BuildSystemInfoRequest(market, signOnTime, kLocalAddress);
        // Writing the other market's version at offset 96 gives a version mismatch.
        hostmsg::PutU32BE(otherVersion.data() + 96, kSystemInfoVersion[1 - market]);
        client->Send(otherVersion);
        EXPECT_EQ(Error(client->Next()), err::kVersionMismatch);

        client->Send(BuildSystemInfoRequest(market, signOnTime, kLocalAddress));
        const Bytes good = client->Next();
        EXPECT_EQ(Code(good), kSystemInfoReply);
        EXPECT_EQ(Error(good), 0);
        EXPECT_EQ(good[6], ' ');  // one stream
        EXPECT_EQ(hostmsg::GetU16BE(good.data() + 66), 900);
        EXPECT_EQ(good[78], 0xD8) << "limits, bulk upload, minimum fill and all-or-none";
    }
}

TEST_F(TestHostLogon, MarketStatusFollowsTheSystemInformationAsConfigured)
{
    struct Case
    {
        // None sends no status message, Unchanged echoes 2,2,2,2, and Changed sends the configured
        // changedStatus.
        LogonService::MarketStatusReply mode;
        bool sent;
        std::array<int16_t, 4> words;
    };
    const Case cases[] = {
        {LogonService::MarketStatusReply::None, false, {}},
        {LogonService::MarketStatusReply::Unchanged, true, {2, 2, 2, 2}},
        {LogonService::MarketStatusReply::Changed, true, {1, 3, 1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        // The market setup is changed before each connection, so the sign-on below uses this
        // case's mode.
        service->ChangeMarket(0, [&](LogonService::MarketSetup& s) {
            s.statusReply = c.mode;
            s.changedStatus = {1, 3, 1, 3};
        });
        AddUsers();
        auto client = Connect(0);
        const Bytes reply = SignOn(*client, 0, 1001, "MEMB1", "Pass@123");
        client->Send(BuildSystemInfoRequest(0, GetLogTime(reply), kLocalAddress));
        EXPECT_EQ(Code(client->Next()), kSystemInfoReply);
        // What follows the 1601: a 7321 or, without one, the answer to the next request.
        client->Send(BuildLogonListRequest());
        const Bytes next = client->Next();
        if (!c.sent) {
            EXPECT_EQ(Code(next), kLogonListReply);
        } else {
            ASSERT_EQ(Code(next), kMarketStatus);
            // Four 16-bit status words from offset 38, read most significant byte first.
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(int16_t(hostmsg::GetU16BE(next.data() + 38 + 2 * k)), c.words[size_t(k)]);
            EXPECT_EQ(Code(client->Next()), kLogonListReply);
        }
        client->Close();
        // The test waits for the session to end so that the next case can sign the same user on
        // again.
        ASSERT_TRUE(service->WaitForLog(0, [](const LogonService::MarketLog& l) { return l.sessionUser == 0; }, 5000));
    }
}

// The messages of an update stream with every 7304 envelope opened, as the terminal sees them.
std::vector<Bytes> Unwrapped(const std::vector<Bytes>& stream, size_t* envelopes)
{
    std::vector<Bytes> out;
    for (const Bytes& m : stream) {
        if (Code(m) != kEnvelope) {
            out.push_back(m);
            continue;
        }
        // The caller's envelope count is raised for each one opened.
        ++*envelopes;
        // The inner message starts at byte 40 of the envelope. Its header bytes are swapped back
        // before it is read.
        Bytes inner(m.begin() + 40, m.end());
        hostmsg::SwapHeaderBytes(inner.data());
        // The inner length field reads two more than the inner bytes, as in the header test at the
        // end.
        EXPECT_EQ(size_t(hostmsg::GetMessageLength(inner.data())), inner.size() + 2);
        // The two bytes before the inner message are zero.
        EXPECT_EQ(m[38], 0);
        EXPECT_EQ(m[39], 0);
        out.push_back(inner);
    }
    return out;
}

TEST_F(TestHostLogon, UpdateStreamSendsWhatChangedAfterTheTerminalsTimesThenTheLastSteps)
{
    constexpr uint32_t kOld = 500000000, kNew = 600000000;
    for (int market = 0; market < 2; ++market) {
        SCOPED_TRACE(market);
        service->ChangeMarket(market, [&](LogonService::MarketSetup& s) {
            // 100 securities at kOld, of which the first 30 are changed to kNew. Security 3 is
            // among those 30, so it is sent, marked deleted, in both passes.
            s.securities = LogonService::MakeSecurities(market, 100, kOld);
            for (int i = 0; i < 30; ++i)
                s.securities[size_t(i)].lastUpdateTime = kNew;
            s.securities[3].deleted = true;
            // 12 participants, of which only the first changed.
            s.participants = LogonService::MakeParticipants(12, kOld);
            s.participants[0].lastUpdateTime = kNew;
            // One envelope per 4 messages. For example, (100 + 12) / 4 = 28 envelopes in the first
            // pass and (30 + 1) / 4 = 7 in the second.
            s.envelopeEvery = 4;
            s.suoql = {{"DEMO1", {1, 2, 3, 4}, 'N'}, {"DEMO2", {5, 6, 7, 8}, 'Y'}};
            s.suoqlStamp = {9, 8, 7, 6, 5, 4, 3, 2};
        });
        auto client = Connect(market);
        const int32_t user = market == 0 ? 1001 : 2001;
        const Bytes reply = SignOn(*client, market, user, "MEMB1", "Pass@123");
        client->Send(BuildSystemInfoRequest(market, GetLogTime(reply), kLocalAddress));
        ASSERT_EQ(Error(client->Next()), 0);

        struct Pass
        {
            uint32_t securityTime, participantTime;
            size_t securities, participants, statusEntries;
        };
        // A first logon takes everything; a later one only what changed after its times.
        for (const Pass& pass : {Pass{0, 0, 100, 12, 99}, Pass{kOld, kOld, 30, 1, 29}}) {
            LdbUpdateRequest request;
            request.securityTime = pass.securityTime;
            request.participantTime = pass.participantTime;
            request.marketStatus = {2, 2, 2, 2};
            client->Send(BuildLdbUpdateRequest(request));
            const std::vector<Bytes> stream = client->Until(kUpdateEnd);
            ASSERT_GE(stream.size(), 2u);
            EXPECT_EQ(Code(stream.front()), kUpdateStart);
            EXPECT_EQ(Code(stream.back()), kUpdateEnd);
            size_t envelopes = 0, securities = 0, participants = 0, statuses = 0, deleted = 0;
            for (const Bytes& m : Unwrapped(stream, &envelopes)) {
                if (Code(m) == SecurityCode(market)) {
                    ++securities;
                    EXPECT_EQ(m.size(), size_t(market == 0 ? kSecurityCMLength : kSecurityZORALength));
                    // The delete flag sits at 206 in a CM security and at 196 in a ZORA one, the
                    // offsets the layout test below also uses.
                    deleted += m[market == 0 ? 206 : 196] == 'Y';
                } else if (Code(m) == kParticipant) {
                    ++participants;
                } else if (Code(m) == StatusListCode(market)) {
                    const size_t n = hostmsg::GetU16BE(m.data() + 38);
                    // A status list has a 40-byte start followed by 12 bytes per entry.
                    EXPECT_EQ(m.size(), 40 + 12 * n);
                    statuses += n;
                } else {
                    EXPECT_TRUE(Code(m) == kUpdateStart || Code(m) == kUpdateEnd) << Code(m);
                }
                // The other market's codes never appear.
                EXPECT_NE(Code(m), SecurityCode(1 - market));
                EXPECT_NE(Code(m), StatusListCode(1 - market));
            }
            EXPECT_EQ(securities, pass.securities);
            EXPECT_EQ(participants, pass.participants);
            EXPECT_EQ(statuses, pass.statusEntries);
            EXPECT_EQ(deleted, 1u);
            EXPECT_EQ(envelopes, (pass.securities + pass.participants) / 4);
            const LogonService::MarketLog log = service->Log(market);
            EXPECT_EQ(log.securitiesSent, pass.securities);
            // The host's count covers the raw stream, envelopes included, not the unwrapped
            // messages.
            EXPECT_EQ(log.updateMessages, stream.size());
            ASSERT_TRUE(log.lastUpdateRequest);
            EXPECT_EQ(log.lastUpdateRequest->securityTime, pass.securityTime);
        }

        // 7323 → the SUOQL update with the configured stamp, then the end of the update.
        client->Send(BuildLdbUpdate2Request(false, user, {}));
        // Exactly two messages follow: the SUOQL update, then the one ending the update.
        const std::vector<Bytes> last = client->Until(kUpdateComplete);
        ASSERT_EQ(last.size(), 2u);
        ASSERT_EQ(Code(last[0]), kSuoql);
        EXPECT_EQ(int32_t(hostmsg::GetU32BE(last[0].data() + 38)), user);
        // The 8-byte stamp {9,...,2} lies from offset 42 to 49, so its first byte is 9 and its
        // last is 2.
        EXPECT_EQ(last[0][42], 9);
        EXPECT_EQ(last[0][49], 2);
        ASSERT_EQ(hostmsg::GetU16BE(last[0].data() + 50), 2);
        ASSERT_EQ(last[0].size(), size_t(kSuoqlFirstEntry + 2 * kSuoqlEntrySize));
        const uint8_t* second = last[0].data() + kSuoqlFirstEntry + kSuoqlEntrySize;
        EXPECT_EQ(TrimField(second, 10), "DEMO2");
        // In the second entry, the last of the values {5,6,7,8} is 8 at +22, and its flag 'Y'
        // follows at +26.
        EXPECT_EQ(hostmsg::GetU32BE(second + 22), 8u);
        EXPECT_EQ(second[26], 'Y');
        ASSERT_TRUE(service->Log(market).lastUpdate2Request);
        EXPECT_EQ(service->Log(market).lastUpdate2Request->length, kLdbUpdate2SingleStream);

        client->Send(BuildLogonListRequest());
        const Bytes list = client->Next();
        ASSERT_EQ(Code(list), kLogonListReply);
        EXPECT_EQ(Error(list), 0);
        // The logon list has a 40-byte start followed by 28 bytes per entry. After it, the host
        // counts the logon as completed.
        EXPECT_EQ(list.size(), 40u + 28u * hostmsg::GetU16BE(list.data() + 38));
        EXPECT_EQ(service->Log(market).logonsCompleted, 1);

        client->Send(BuildOrderLimitsRequest("MEMB1", user));
        const Bytes limits = client->Next();
        ASSERT_EQ(Code(limits), kOrderLimitsReply);
        EXPECT_EQ(int32_t(hostmsg::GetU32BE(limits.data() + 44)), user);
        // The limits reply carries the user's configured quantity and value limits as doubles at
        // 48 and 56.
        EXPECT_EQ(hostmsg::ByteReader(limits).F64(48), users.Find(market, user)->quantityLimit);
        EXPECT_EQ(hostmsg::ByteReader(limits).F64(56), users.Find(market, user)->valueLimit);
        client->Send(BuildOrderLimitsRequest("OTHER", user));
        // Asking limits under another member's id is refused as an invalid user.
        EXPECT_EQ(Error(client->Next()), err::kInvalidUser);
    }
}

TEST_F(TestHostLogon, ManagerSignsOnForADealerOfTheSameMember)
{
    for (int market = 0; market < 2; ++market) {
        SCOPED_TRACE(market);
        const int32_t base = market == 0 ? 1000 : 2000;
        auto client = Connect(market);
        // A dealer sign-on without a manager signed on is refused.
        client->Send(BuildDealerSignOnRequest(market, {base + 4, kLocalAddress, 0}));
        EXPECT_EQ(Error(client->Next()), err::kNotSignedOn);

        const Bytes manager = SignOn(*client, market, base + 3, "MEMB1", "Mgr@1234");
        ASSERT_EQ(Error(manager), 0);
        // The manager's reply has user type 1 at 156, where an ordinary user's has 0.
        EXPECT_EQ(hostmsg::GetU16BE(manager.data() + 156), 1);

        struct Case
        {
            int32_t dealer;
            uint32_t version;
            int16_t error;
        };
        const Case cases[] = {
            {base + 9, 0, err::kInvalidDealer},                          // unknown
            {base + 5, 0, err::kInvalidDealer},                          // another member's
            {base + 3, 0, err::kInvalidDealer},                          // a manager
            {base + 4, kDealerSignOnVersion[1 - market], err::kVersionMismatch},
            {base + 4, 0, 0},
        };
        // Keeps the reply of the one case expected to succeed.
        Bytes accepted;
        for (const Case& c : cases) {
            client->Send(BuildDealerSignOnRequest(market, {c.dealer, kLocalAddress, c.version}));
            const Bytes reply = client->Next();
            EXPECT_EQ(Code(reply), kDealerSignOnReply);
            EXPECT_EQ(Error(reply), c.error) << c.dealer;
            if (c.error == 0)
                accepted = reply;
        }
        ASSERT_EQ(accepted.size(), size_t(kSignOnLength));
        EXPECT_EQ(int32_t(hostmsg::GetU32BE(accepted.data() + 38)), base + 4);
        EXPECT_EQ(Text(accepted, 88, 5), "MEMB1");
        EXPECT_EQ(accepted[93], 0);
        // The system information checksum is now seeded with the dealer sign-on's time.
        client->Send(BuildSystemInfoRequest(market, GetLogTime(accepted), kLocalAddress));
        EXPECT_EQ(Error(client->Next()), 0);
    }
}

TEST(TestHostLogonMessages, SecurityRecordsFollowEachMarketsLayout)
{
    HostSecurity s;
    s.token = 150123;
    s.symbol = "ABCDEF";
    s.series = "EQ";
    s.companyName = "Company";
    s.lastUpdateTime = 0x01020304;
    s.deleted = true;
    s.isin = "INE000000001";
    s.status = {1, 2, 3, 4};
    s.faceValue = 10;
    struct Layout
    {
        int market;
        size_t length;
        int status1, company, lastUpdate, deleteFlag, faceValue, isin;
    };
    // CM security records are 256 bytes and ZORA ones 240, with every field offset listed per
    // market.
    for (const Layout& l : {Layout{0, 256, 92, 136, 202, 206, 232, 236}, Layout{1, 240, 90, 126, 192, 196, 222, 226}}) {
        SCOPED_TRACE(l.market);
        const Bytes m = BuildSecurity(l.market, s);
        ASSERT_EQ(m.size(), l.length);
        EXPECT_EQ(Code(m), SecurityCode(l.market));
        EXPECT_EQ(hostmsg::GetU32BE(m.data() + 38), 150123u);
        EXPECT_EQ(Text(m, 42, 10), "ABCDEF");
        EXPECT_EQ(hostmsg::GetU16BE(m.data() + l.status1), 1);
        EXPECT_EQ(hostmsg::GetU16BE(m.data() + l.status1 + 12), 4);  // market type 4
        EXPECT_EQ(m[size_t(l.status1 - 2)], 0x80);                   // eligible
        EXPECT_EQ(Text(m, l.company, 25), "Company");
        EXPECT_EQ(hostmsg::GetU32BE(m.data() + l.lastUpdate), 0x01020304u);
        EXPECT_EQ(m[size_t(l.deleteFlag)], 'Y');
        EXPECT_EQ(hostmsg::GetU32BE(m.data() + l.faceValue), 10u);
        EXPECT_EQ(Text(m, l.isin, 12), "INE000000001");
    }
}

// The body's signed fields leave the test host most significant byte first, as the terminal
// reads them; values whose two bytes differ come back swapped when a field is written in
// processor order.
TEST(TestHostLogonMessages, SignedBodyFieldsReadBackThroughTheTerminalsSecurityReader)
{
    HostSecurity s;
    s.valueB = 0x0102;
    s.valueA = -2;
    s.status = {0x0102, -3, 0x7F00, 1};
    CRDMDB none;  // no database open: no instrument is found
    for (int market : {0, 1}) {
        SCOPED_TRACE(market);
        const Bytes m = BuildSecurity(market, s);
        ldb_security_info out{};
        bool remove = true;
        // ReadSecurityRecord must accept the host's record for each market, even with no database
        // open.
        ASSERT_TRUE(kz::logon::ReadSecurityRecord(none, m.data(), m.size(), market, out, remove));
        EXPECT_EQ(out.whole_b, 0x0102);
        EXPECT_EQ(out.whole_a, -2);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(out.market[k].status, s.status[size_t(k)]) << k;
    }
}

TEST(TestHostLogonMessages, SignedBodyFieldsStandWhereTheTerminalReadsThem)
{
    SignOnReply signOn;
    signOn.branchId = 0x0102;
    signOn.userType = -3;
    SystemInfo info;
    info.marketStatus = {0x0102, -2, 3, 4};
    LdbUpdateRequest update;
    update.marketStatus = {-2, 0x0102, 0, 1};
    HostSecurity listed;
    listed.status = {0x0102, -2, 7, 1};
    LogonListEntry listEntry;
    listEntry.code = -2;
    struct Field
    {
        const char* name;
        Bytes message;
        size_t at;
        int16_t value;
    };
    // Each field is built with a value whose two bytes differ, or with a negative one, and read
    // back at the offset where the terminal reads it.
    const Field fields[] = {
        {"sign-on branch", BuildSignOnReply(0, signOn), 94, 0x0102},
        {"sign-on user type", BuildSignOnReply(0, signOn), 156, -3},
        {"system information market status", BuildSystemInfoReply(info), 40, -2},
        {"market status", BuildMarketStatus(info.marketStatus), 38, 0x0102},
        {"update request market status", BuildLdbUpdateRequest(update), 48, -2},
        {"status list count", BuildStatusLists(0, {listed}).front(), 38, 1},
        {"status list entry", BuildStatusLists(0, {listed}).front(), 44, 0x0102},
        {"status list entry", BuildStatusLists(0, {listed}).front(), 46, -2},
        {"quantity limit count", BuildSuoql(5, {}, {SuoqlEntry{}}), size_t(kz::logon::kSuoqlCountOffset), 1},
        {"logon list count", BuildLogonList({listEntry}), 38, 1},
        {"logon list code", BuildLogonList({listEntry}), 40, -2},
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(f.name);
        hostmsg::ByteReader r(f.message);
        // The 16-bit read is most significant byte first, as the comment above this test says the
        // terminal reads body fields.
        EXPECT_EQ(r.I16(f.at), f.value);
        EXPECT_TRUE(r.Ok());
    }
}

// The header of the internal form is in processor order until ToWire turns it into the host's
// order, the one the terminal's transport reads on arrival.
TEST(TestHostLogonMessages, HeaderFieldsLeaveInTheHostsOrder)
{
    // The internal form is read back in processor order before conversion.
    const Bytes message = TestHost::MakeMessage(0x0A0B, 44, -2);
    EXPECT_EQ(hostmsg::GetTransactionCode(message.data()), 0x0A0B);
    EXPECT_EQ(hostmsg::GetErrorCode(message.data()), -2);
    const Bytes wire = TestHost::ToWire(message);
    hostmsg::ByteReader r(wire);
    // After ToWire, each header field is read past kWireLead in the host's order. The length field
    // reads 46 for a message made with 44.
    EXPECT_EQ(r.I16(hostmsg::kWireLead + hostmsg::kOffTransactionCode), 0x0A0B);
    EXPECT_EQ(r.I16(hostmsg::kWireLead + hostmsg::kOffErrorCode), -2);
    EXPECT_EQ(r.I16(hostmsg::kWireLead + hostmsg::kOffMessageLength), 46);
    EXPECT_TRUE(r.Ok());
}

} // namespace

} // namespace kzt_test_host_logon_test
