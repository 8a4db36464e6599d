// The requests of both markets' logon conversations, byte for byte as the host reads them.
#include "LogonConversationFixture.h"

#include "logon/LogonDefaults.h"
#include "settings/KzSettingNames.h"

namespace kzt_logon_conversation_requests_test {

namespace {

using namespace logonconv;

// One row per market. It gives the versions that the sign-on, system-information and dealer
// sign-on requests carry at offset 96.
struct MarketCase
{
    int market;
    uint32_t signOnVersion;
    uint32_t systemInfoVersion;
    uint32_t dealerVersion;
};

// Lets gtest name a failing case by its market instead of dumping the struct's bytes.
void PrintTo(const MarketCase& c, std::ostream* os) { *os << "market " << c.market; }

const MarketCase kMarkets[] = {{0, 90900, 10000, 90900}, {1, 13300, 13300, 133000}};

class ConvRequests : public ConvTest, public ::testing::WithParamInterface<MarketCase>
{
protected:
    // The helper is built for the row's market before each test body runs.
    std::unique_ptr<CLogonHelper> helper = CreateLogonHelper(GetParam().market);

    // The sign-on request in its clear 210-byte layout: as posted on the capital market,
    // deciphered on the lending market (whose posted form is checked on the way).
    Bytes PlainSignOn()
    {
        const int market = GetParam().market;
        Bytes posted = LastRequest(market);
        // The capital market posts the sign-on in the clear, so it is returned as posted.
        if (market == 0)
            return posted;
        // The lending market's form is 214 bytes: the 38-byte header plus 176 cipher bytes.
        EXPECT_EQ(posted.size(), 214u);
        EXPECT_EQ(hostmsg::GetMessageLength(posted.data()), 214);
        // A wrong size returns an empty message, so the caller's comparison fails instead of
        // reading past the buffer.
        if (posted.size() != 214u)
            return {};
        char key[kz::logon::kKeyTextSize] = {};
        BuildSignOnCipherKey(key);
        Bytes body(posted.begin() + 38, posted.end());
        // length is in-out: it holds the 176 cipher bytes handed to the decipher call.
        int length = 176;
        EXPECT_EQ(DecryptBlocksAes256(body.data(), &length, 0, key), 0);
        EXPECT_EQ(Bytes(body.begin() + 172, body.end()), Bytes(4, 0)) << "four zero bytes complete the body";
        // The header plus the first 172 deciphered bytes, with the length set back to 210 (38 +
        // 172), gives the capital market's layout.
        Bytes plain(posted.begin(), posted.begin() + 38);
        plain.insert(plain.end(), body.begin(), body.begin() + 172);
        hostmsg::SetMessageLength(plain.data(), 210);
        return plain;
    }

    // Logs the user on up to the sign-on reply (a dealer, type 0).
    void SignOnAccepted(const SignOnFields& f = {})
    {
        // Sends the sign-on, then handles a reply built from f and enciphered on market 1. If the
        // reply is refused, its status text is printed with the failure.
        ASSERT_EQ(helper->SendSignOn("4711", "AB123", "secret", ""), 1);
        Bytes reply = SignOnReply(f);
        if (GetParam().market == 1)
            reply = EncipherSignOnReply(reply);
        ASSERT_EQ(helper->ProcessReply(reply.data(), reply.size()), 1) << helper->GetStatusText();
    }
};

TEST_P(ConvRequests, SignOnCarriesEveryFieldInPlace)
{
    const MarketCase c = GetParam();
    ASSERT_EQ(helper->SendSignOn("12345", "AB123", "secret", ""), 1);

    // The expected clear layout. It has spaces at 6 and 7 and code 2300, then user id 12345 at 38,
    // password at 42, new password at 50, member at 88, version at 96 and the local address at
    // 166.
    Bytes e(210, 0);
    e[6] = e[7] = ' ';
    hostmsg::SetTransactionCode(e.data(), 2300);
    hostmsg::SetMessageLength(e.data(), 210);
    hostmsg::PutU32BE(&e[38], 12345);
    PutText(&e[42], 8, "secret");
    PutText(&e[50], 8, "");
    PutText(&e[58], 26, "");
    PutText(&e[88], 5, "AB123");
    hostmsg::PutU32BE(&e[96], c.signOnVersion);
    PutText(&e[105], 51, "");
    PutText(&e[166], 14, kLocalAddress);
    PutText(&e[184], 25, "");
    EXPECT_EQ(PlainSignOn(), e);
    // Sending marks the sign-on as sent and keeps the member id in the session.
    EXPECT_EQ(gApp.m_MarketSession[c.market].m_bSignOnSent.load(), 1u);
    EXPECT_STREQ(gApp.m_MarketSession[c.market].m_szMemberId, "AB123");
    // Requests(1 - market) is the other market's log, which must stay empty.
    EXPECT_TRUE(Requests(1 - c.market).empty()) << "nothing goes to the other market";
}

TEST_P(ConvRequests, SignOnWithoutAnInteractiveWindowIsNotSent)
{
    // With no network window for the market, SendSignOn returns 0 and the sent flag stays clear.
    gApp.SetNetworkWindow(GetParam().market, nullptr);
    EXPECT_EQ(helper->SendSignOn("12345", "AB123", "secret", ""), 0);
    EXPECT_EQ(gApp.m_MarketSession[GetParam().market].m_bSignOnSent.load(), 0u);
}

TEST_P(ConvRequests, SystemInfoRequestIsSeededWithTheSignOnTime)
{
    const MarketCase c = GetParam();
    SignOnFields f;
    f.logTime = 0x5A5A1234;
    // Accepting the sign-on leads to 1600, so the log holds 2300 followed by 1600.
    SignOnAccepted(f);
    ASSERT_EQ(RequestCodes(c.market), (std::vector<int16_t>{2300, 1600}));

    // The system-information request is a space-filled body behind a zeroed header. It carries 'P'
    // at 7, the checksum at 2..5, code 1600 and length 210.
    Bytes e(210, ' ');
    std::fill(e.begin(), e.begin() + 38, 0);
    // The checksum covers the local address and the sign-on time. memcpy stores it in the
    // machine's byte order, not big-endian.
    const uint32_t checksum = BitwiseCrc(kLocalAddress, f.logTime);
    std::memcpy(&e[2], &checksum, 4);
    e[6] = ' ';
    e[7] = 'P';
    hostmsg::SetTransactionCode(e.data(), 1600);
    hostmsg::SetMessageLength(e.data(), 210);
    // Fields zeroed inside the space-filled body, each given as an offset and a width.
    const std::pair<int, int> zeros[] = {{38, 4}, {84, 4}, {94, 2}, {100, 4}, {156, 2}, {158, 8}, {182, 2}};
    for (const auto& [at, width] : zeros)
        std::fill_n(e.begin() + at, width, 0);
    hostmsg::PutU32BE(&e[96], c.systemInfoVersion);
    EXPECT_EQ(LastRequest(c.market), e);
    // An accepted sign-on opens the common database and then the individual database of the
    // market.
    EXPECT_EQ(opens, (std::vector<std::string>{"common" + std::to_string(c.market),
                                               "individual" + std::to_string(c.market)}));
}

TEST_P(ConvRequests, DealerSignOnAndItsVariant)
{
    const MarketCase c = GetParam();
    ASSERT_EQ(helper->SendSignOnVariant(0, "3021"), 1);
    // The dealer sign-on layout: code 2310, length 210, dealer 3021 at 38, an empty member, the
    // dealer version at 96 and the local address. Unlike the other requests, bytes 6 and 7 are
    // left zero.
    Bytes e(210, 0);
    hostmsg::SetTransactionCode(e.data(), 2310);
    hostmsg::SetMessageLength(e.data(), 210);
    hostmsg::PutU32BE(&e[38], 3021);
    PutText(&e[88], 5, "");
    hostmsg::PutU32BE(&e[96], c.dealerVersion);
    PutText(&e[166], 14, kLocalAddress);
    EXPECT_EQ(LastRequest(c.market), e);
    EXPECT_EQ(gApp.m_MarketSession[c.market].m_bSignOnSent.load(), 1u);

    // The variant goes to the report channel, which is never opened.
    EXPECT_EQ(helper->SendSignOnVariant(1, "3021"), 0);
    // The refused variant added nothing to the market's log.
    EXPECT_EQ(Requests(c.market).size(), 1u);
    Sink report("report channel");
    // Window slot 4 is the report channel; registering a sink there lets the variant go out.
    gApp.SetNetworkWindow(4, &report);
    EXPECT_EQ(helper->SendSignOnVariant(1, "3021"), 1);
    kz::PumpMessages();
    const auto got = report.Only(WM_HOST_REQUEST);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].code(), 1870);
    EXPECT_EQ(LOWORD(got[0].wParam), 2);
    // Slot 4 is cleared so that later tests start without a report channel.
    gApp.SetNetworkWindow(4, nullptr);
}

TEST_P(ConvRequests, OrderLimitsRequestNamesTheMemberAndTheActingUser)
{
    const MarketCase c = GetParam();
    CMarketSession& s = gApp.m_MarketSession[c.market];
    // Four bytes copy "AB1" together with its terminator.
    std::memcpy(s.m_szBrokerId, "AB1", 4);
    s.m_lUserId = 4711;
    ASSERT_EQ(helper->SendUserDataRequest(), 1);
    // The 48-byte 5133 request puts the member at 38 and the user id at 44.
    Bytes e(48, 0);
    e[6] = e[7] = ' ';
    hostmsg::SetTransactionCode(e.data(), 5133);
    hostmsg::SetMessageLength(e.data(), 48);
    PutText(&e[38], 5, "AB1");
    hostmsg::PutU32BE(&e[44], 4711);
    EXPECT_EQ(LastRequest(c.market), e);

    // A manager acting for a dealer asks for the dealer's limits, and acts as the dealer from now.
    s.m_nManagerType = 2;
    // With manager type 2, the request names the acting user 3021, and the session's user becomes
    // 3021 from then on.
    s.m_lActingUserId = 3021;
    ASSERT_EQ(helper->SendUserDataRequest(), 1);
    hostmsg::PutU32BE(&e[44], 3021);
    EXPECT_EQ(LastRequest(c.market), e);
    EXPECT_EQ(s.m_lUserId, 3021u);
}

TEST_P(ConvRequests, UpdateCompleteAsksForTheClosingList)
{
    const MarketCase c = GetParam();
    // A bare 38-byte 7325 reply marks the local update complete.
    Bytes done = HostMessage(7325, 38);
    EXPECT_EQ(helper->ProcessReply(done.data(), done.size()), 1);
    EXPECT_STREQ(helper->GetStatusText(), "Local Database Updation Complete");
    // The closing-list request is the bare 38-byte header with code 1110.
    Bytes e(38, 0);
    e[6] = e[7] = ' ';
    hostmsg::SetTransactionCode(e.data(), 1110);
    hostmsg::SetMessageLength(e.data(), 38);
    EXPECT_EQ(LastRequest(c.market), e);

    // Without the interactive window the step fails with the communications text.
    gApp.SetNetworkWindow(c.market, nullptr);
    // Once the window is removed, the same reply returns 0 with status -1.
    EXPECT_EQ(helper->ProcessReply(done.data(), done.size()), 0);
    EXPECT_EQ(helper->GetStatusCode(), -1);
    EXPECT_STREQ(helper->GetStatusText(), "Communications has failed - Call Support");
}

INSTANTIATE_TEST_SUITE_P(BothMarkets, ConvRequests, ::testing::ValuesIn(kMarkets));

// ---- The password rule ------------------------------------------------------------------------

struct PasswordCase
{
    int market;
    // The password typed at logon, at most eight characters.
    const char* typed;
    // The new password, which is sent at 50.
    const char* changed;
    const char* defaultSetting;  // null: the built-in default
    const char* at42;            // eight bytes
    const char* at50;
};

void PrintTo(const PasswordCase& c, std::ostream* os)
{
    *os << "market " << c.market << " typed '" << c.typed << "' new '" << c.changed << "'";
}

class PasswordRule : public ConvTest, public ::testing::WithParamInterface<PasswordCase>
{
};

TEST_P(PasswordRule, TheDefaultIsSentOnlyForAnEmptyOrWholeDefaultPassword)
{
    const PasswordCase c = GetParam();
    // A non-null row writes this market's default password under the application key before the
    // helper is created.
    if (c.defaultSetting) {
        ASSERT_TRUE(kz::Settings::createKey(QString::fromLatin1(kz::reg::kAppSettingsKey)));
        kz::Settings::writeValue(QString::fromLatin1(kz::reg::kAppSettingsKey),
                                 QString::fromLatin1(c.market == 0 ? kz::logon::kDefaultPasswordCMName
                                                                   : kz::logon::kDefaultPasswordZORAName),
                                 QString::fromLatin1(c.defaultSetting));
    }
    auto helper = CreateLogonHelper(c.market);
    // Nine-byte buffers hold eight characters plus a terminator; strncpy with 8 leaves the last
    // byte zero.
    char typed[9] = {};
    char changed[9] = {};
    std::strncpy(typed, c.typed, 8);
    std::strncpy(changed, c.changed, 8);
    ASSERT_EQ(helper->SendSignOn("1", "AB123", typed, changed), 1);
    Bytes posted = LastRequest(c.market);
    // On the lending market the body is deciphered in place after the header, so offsets 42 and 50
    // then read as in the clear layout.
    if (c.market == 1) {
        char key[kz::logon::kKeyTextSize] = {};
        BuildSignOnCipherKey(key);
        int length = 176;
        ASSERT_EQ(posted.size(), 214u);
        ASSERT_EQ(DecryptBlocksAes256(posted.data() + 38, &length, 4, key), 0);
    }
    // Both password fields are compared over all eight bytes, padding included.
    EXPECT_EQ(std::string(posted.begin() + 42, posted.begin() + 50), std::string(c.at42, 8));
    EXPECT_EQ(std::string(posted.begin() + 50, posted.begin() + 58), std::string(c.at50, 8));
}


// An empty password sends the default, either the built-in one or the one from settings. The whole
// built-in default is sent as typed even when a setting exists. Any other text, a prefix of the
// default included, is sent as the user's own.
INSTANTIATE_TEST_SUITE_P(
    BothMarkets, PasswordRule,
    ::testing::Values(PasswordCase{0, "", "NEWPW1", nullptr, "QWPRZD  ", "NEWPW1  "},
                      PasswordCase{0, "QWPRZD", "NEWPW1", nullptr, "QWPRZD  ", "NEWPW1  "},
                      // A part of the default is the user's own password, not the default.
                      PasswordCase{0, "QWP", "NEWPW1", nullptr, "QWP     ", "NEWPW1  "},
                      PasswordCase{0, "secret", "", nullptr, "secret  ", "        "},
                      PasswordCase{0, "", "NEWPW1", "ZXCV9876", "ZXCV9876", "NEWPW1  "},
                      PasswordCase{0, "QWPRZD", "NEWPW1", "ZXCV9876", "QWPRZD  ", "NEWPW1  "},
                      PasswordCase{1, "", "N3w@pass", nullptr, "Bimo@TR4", "N3w@pass"},
                      PasswordCase{1, "Bimo", "N3w@pass", nullptr, "Bimo    ", "N3w@pass"},
                      PasswordCase{1, "Bimo@TR4", "N3w@pass", nullptr, "Bimo@TR4", "N3w@pass"}));

} // namespace

} // namespace kzt_logon_conversation_requests_test
