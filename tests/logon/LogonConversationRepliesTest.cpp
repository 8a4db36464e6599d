// The replies of both markets' logon conversations: what reaches the session record, what the
// conversation asks next, and how it stops.
#include "LogonConversationFixture.h"

#include "localdb/LdbStoreFaults.h"
#include "shell/CKOVAMain.h"

#include <fstream>

namespace kzt_logon_conversation_replies_test {

namespace {

using namespace logonconv;

// Each test runs on a fresh fixture for one market index, 0 or 1. The session reference points
// into gApp, so the fields asserted below are the ones the helper writes for that market.
class ConvReplies : public ConvTest, public ::testing::WithParamInterface<int>
{
protected:
    // Members are initialised in declaration order, so market must stay declared before helper and
    // s, which both read it; reordering them would use market before it is set.
    int market = GetParam();
    std::unique_ptr<CLogonHelper> helper = CreateLogonHelper(market);
    CMarketSession& s = gApp.m_MarketSession[market];

    // The sign-on reply as the market's host sends it.
    Bytes HostSignOnReply(const SignOnFields& f = {}, int16_t error = 0)
    {
        // The reply is always built in its clear layout first. Market 1 gets it enciphered, so
        // ProcessReply there has to decipher it before any field can reach the session.
        Bytes clear = SignOnReply(f, error);
        return market == 1 ? EncipherSignOnReply(clear) : clear;
    }
    // The message is taken by value so a freshly built temporary can be handled in one call. The
    // tests read the result as 1 where the conversation goes on and 0 where it does not.
    int Handle(Bytes m) { return helper->ProcessReply(m.data(), m.size()); }
    // Securities in every token range of both markets' status steps.
    void SeedSecurities()
    {
        // There is one token per capital-market range that the status step asks for. 100 lies in
        // 0..26000, 27100 in 27000..32000 and 750500 in 750001..999999, and each gets the symbol
        // "S" followed by its number.
        for (int32_t token : {100, 27100, 750500})
            AddSecurity(token, ("S" + std::to_string(token)).c_str());
        // 150100 falls in the second market's range, which starts at 150001, so market 1's status
        // step also finds a stored security.
        AddSecurity(150100, "ZORA1", {1, 1, 1, 1}, 600);
    }
};

// Every TEST_P of ConvReplies runs twice, once with market 0 and once with market 1.
INSTANTIATE_TEST_SUITE_P(BothMarkets, ConvReplies, ::testing::Values(0, 1));

TEST_P(ConvReplies, SignOnReplyFillsTheSessionAndWipesThePasswordEcho)
{
    SignOnFields f;
    Bytes reply = HostSignOnReply(f);
    // An accepted reply returns 1 with status code 0. Its user id reaches both the session and the
    // market's user record.
    ASSERT_EQ(helper->ProcessReply(reply.data(), reply.size()), 1);
    EXPECT_EQ(helper->GetStatusCode(), 0);
    EXPECT_EQ(s.m_lSignOnTime, f.logTime);
    EXPECT_EQ(s.m_lUserId, f.userId);
    EXPECT_EQ(s.m_lSignOnUserId, f.userId);
    // All 26 bytes are compared, so the space padding is part of the expectation rather than being
    // trimmed away.
    EXPECT_EQ(std::string(s.m_szUserName, 26), "ORIN VELDO                ");
    EXPECT_STREQ(s.m_szBrokerId, "AB123");
    EXPECT_EQ(s.m_nBranchId, 7);
    EXPECT_EQ(s.m_lBatch1EndTime, f.batchEnd);
    EXPECT_EQ(s.m_nUserType, 0);
    EXPECT_EQ(s.m_llMsgAreaStart, f.areaStart);
    EXPECT_EQ(s.m_chBrokerStatus, 'A');
    EXPECT_EQ(s.m_chIndexInquiryAllowed, 'Y');
    // The four allowed-market-type words are copied into ints so that a mismatch prints as a list.
    EXPECT_EQ(std::vector<int>(s.m_wMarketTypeAllowed, s.m_wMarketTypeAllowed + 4), (std::vector<int>{1, 0, 1, 0}));
    EXPECT_EQ(std::string(s.m_szTraderName), "DESK TWO                 ");
    EXPECT_EQ(gApp.m_MarketUser[market].m_lUserId, f.userId);
    // Only the presence of an offset is checked, not its value.
    EXPECT_NE(s.m_llHostClockOffset, 0);
    // Neither password survives in what the logon window handed over.
    EXPECT_EQ(Bytes(reply.begin() + 42, reply.begin() + 58), Bytes(16, 0));
}

// The names of the sign-on reply reach the frame's title and the log-off dialog: a name that
// holds what no host text carries is not kept, and the logon goes on.
TEST_P(ConvReplies, ASignOnReplysNameThatIsNoHostTextIsNotKept)
{
    SignOnFields f;
    // The name holds a two-byte multi-byte sequence and the trader name an escape byte, neither of
    // which is plain host text.
    f.name = "ORIN \xD0\x92ELDO";
    f.trader = "DESK\x1B]0;TWO";
    Bytes reply = HostSignOnReply(f);
    ASSERT_EQ(helper->ProcessReply(reply.data(), reply.size()), 1);
    // strnlen bounds the read to the buffer, so a name left unterminated cannot run past it. The
    // empty result shows the name was dropped, not trimmed.
    EXPECT_EQ(std::string(s.m_szUserName, strnlen(s.m_szUserName, sizeof s.m_szUserName)), "");
    EXPECT_EQ(std::string(s.m_szTraderName), "");
    // The rest of the same reply is still stored: only the offending texts are refused, and the
    // logon goes on with result 1.
    EXPECT_STREQ(s.m_szBrokerId, "AB123");
    EXPECT_EQ(s.m_lUserId, f.userId);
}

// One row of the user-type table. It holds the type sent, ProcessReply's expected result, whether
// the system-information request 1600 follows, and the manager type the session should record.
struct UserTypeCase
{
    int16_t type;
    int result;
    bool systemInfoSent;
    int16_t managerType;
};

TEST_P(ConvReplies, UserTypeDecidesWhetherTheLogonGoesOn)
{
    // Types 0, 3, 4 and 5 go on and ask for system information. Types 1 and 2 stop with 0 and
    // become manager types 1 and 2. Type 6 returns 1 but sends nothing.
    const UserTypeCase cases[] = {{0, 1, true, 0}, {3, 1, true, 0}, {4, 1, true, 0}, {5, 1, true, 0},
                                  {1, 0, false, 1}, {2, 0, false, 2}, {6, 1, false, 0}};
    for (const UserTypeCase& c : cases) {
        SCOPED_TRACE(c.type);
        // The session, the request log and the open log all persist across loop iterations, so
        // they are cleared for each case.
        s.Reset();
        ClearRequests(market);
        opens.clear();
        SignOnFields f;
        f.userType = c.type;
        EXPECT_EQ(Handle(HostSignOnReply(f)), c.result);
        EXPECT_EQ(s.m_nUserType, c.type);
        EXPECT_EQ(s.m_nManagerType, c.managerType);
        // Comparing the whole request list with {1600} checks both that the request went out and
        // that it is the only one.
        EXPECT_EQ(RequestCodes(market) == std::vector<int16_t>{1600}, c.systemInfoSent);
        EXPECT_EQ(helper->GetStatusCode(), 0);
        // For the two manager types only this market's individual database is opened, for example
        // "individual1" on market 1.
        if (c.type == 1 || c.type == 2) {
            EXPECT_EQ(opens, std::vector<std::string>{"individual" + std::to_string(market)});
        }
    }
}

// A database the logon cannot open ends it at once, with a status that names the local database
// (not the timer's text about the connection), and the link with the accepted sign-on goes. A
// manager's own database, opened in this thread alone, is said in its box here, and no dealer
// is asked for.
TEST_P(ConvReplies, ADatabaseThatWillNotOpenEndsTheLogonAtOnceAndDropsTheSignOn)
{
    // Each case holds a trace label, the user type sent, whether the opener meets the damaged
    // file, and the status text expected.
    struct Case
    {
        const char* what;
        int16_t userType;
        bool damagedFile;
        const char* status;
    };
    const Case cases[] = {{"no cause told", 0, false, kz::logon::kLdbUnusableText},
                          {"the user's database is damaged", 0, true, kz::logon::kLdbDamagedText},
                          {"a manager's database is damaged", 1, true, kz::logon::kLdbDamagedText}};
    // An 8192-byte file of one repeated byte stands where User4711's database should be, so the
    // store's open of it fails.
    const std::string damaged = dir.path().toStdString() + "/damaged";
    const std::string file = damaged + "/User4711/User4711.db";
    std::filesystem::create_directories(damaged + "/User4711");
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // any case opens it.
    std::ofstream(file, std::ios::binary) << std::string(8192, '\x5a');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s.Reset();
        ClearRequests(market);
        frame.Clear();
        boxes.clear();
        // A new helper for each case keeps the status of the previous case from carrying over.
        helper = CreateLogonHelper(market);
        // The first opener always succeeds. The second fails either with no cause recorded, or
        // after a real open of the damaged file, so that the store records the fault.
        kz::logon::SetLogonDatabaseOpener({[](int) { return 1; },
                                           [&](int m) {
                                               if (!c.damagedFile)
                                                   return 0;
                                               // The real store meets random bytes where the
                                               // user's database should be.
                                               DBSLOT slot{};
                                               // The market is passed as the slot index. The slot
                                               // is closed straight away, and only success (r of 0,
                                               // returned as 1) or failure goes back to the logon.
                                               const int16_t r = db.OpenDatabase(damaged.c_str(), damaged.c_str(), 0,
                                                                                 "User4711", "s", "t", damaged.c_str(),
                                                                                 static_cast<int16_t>(m), &slot);
                                               db.CloseDatabase(static_cast<int16_t>(m), &slot);
                                               return r == 0 ? 1 : 0;
                                           }});
        SignOnFields f;
        f.userType = c.userType;
        // Every case stops at the sign-on reply with 0 and the communications-failed code, yet the
        // text names the local database.
        EXPECT_EQ(Handle(HostSignOnReply(f)), 0);
        EXPECT_EQ(helper->GetStatusCode(), CLogonHelper::kStatusCommFailed);
        ASSERT_NE(helper->GetStatusText(), nullptr);
        EXPECT_STREQ(helper->GetStatusText(), c.status);
        EXPECT_TRUE(Requests(market).empty()) << "no further request after a failed open";
        // Exactly one log-off is posted, carrying the market index, and this is what drops the
        // already accepted sign-on.
        const auto logoffs = frame.Only(WM_LOGOFF);
        ASSERT_EQ(logoffs.size(), 1u);
        EXPECT_EQ(logoffs[0].wParam, static_cast<WPARAM>(market));
        // The store's fault text carries the full path of the file it met.
        const std::string cause = "Local database " + file + " is damaged (file is not a database).";
        if (c.damagedFile)
            EXPECT_EQ(LdbLastOpenFault().text, cause);
        // Only the manager case shows a box at this point, holding the store's cause on a second
        // line.
        if (c.userType == 1) {
            EXPECT_EQ(boxes.texts(),
                      std::vector<QString>{QStringLiteral("Error while opening  Individual database\n") +
                                           QString::fromStdString(cause)});
            EXPECT_EQ(s.m_nUserType, -1) << "no dealer is asked for";
        } else {
            EXPECT_TRUE(boxes.texts().empty()) << "the session's all-thread open shows its own box";
        }
        // After the failed open the file still has its 8192 bytes.
        EXPECT_EQ(std::filesystem::file_size(file), 8192u);
    }
}

TEST_P(ConvReplies, ErrorReplyShowsTheHostsText)
{
    // The sign-on reply carries error 16053 and default fields.
    Bytes reply = HostSignOnReply({}, 16053);
    EXPECT_EQ(helper->ProcessReply(reply.data(), reply.size()), 0);
    EXPECT_EQ(helper->GetStatusCode(), 16053);
    ASSERT_NE(helper->GetStatusText(), nullptr);
    // rfind at position 0 checks that the text starts with the host's message, so any padding
    // after it is allowed.
    EXPECT_EQ(std::string(helper->GetStatusText()).rfind("Invalid user or password. Try again", 0), 0u);
    EXPECT_EQ(helper->HasStatus(), 1);
    // No field of an error reply reaches the session, no request follows, and the password bytes
    // at 42..58 are zeroed as in an accepted reply.
    EXPECT_EQ(s.m_lUserId, 0u);
    EXPECT_TRUE(Requests(market).empty());
    EXPECT_EQ(Bytes(reply.begin() + 42, reply.begin() + 58), Bytes(16, 0));
}

TEST_P(ConvReplies, SystemInfoReplyFillsTheSessionAndStartsTheUpdate)
{
    SeedSecurities();
    // The sign-on's own 1600 request is cleared, so the log checked at the end holds only what the
    // system information caused.
    ASSERT_EQ(Handle(HostSignOnReply()), 1);
    ClearRequests(market);
    // A space stream byte gives one stream and no multi-stream. The four words become the market
    // status words.
    ASSERT_EQ(Handle(SystemInfoReply(' ', {0, 1, 2, 3})), 1);
    EXPECT_EQ(s.m_nStreams, 1);
    EXPECT_EQ(gApp.m_bMultiStream[market].load(), 0);
    EXPECT_EQ(std::vector<int>(s.m_nMarketStatus, s.m_nMarketStatus + 4), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(s.m_lInfo46, 0x01020304u);
    EXPECT_EQ(s.m_wSystemParams[0], 100);
    EXPECT_EQ(s.m_wSystemParams[8], 900);
    // The auto-lock period is taken from system parameter 8, and both are 900 here.
    EXPECT_EQ(s.m_nAutoLockPeriod, 900);
    EXPECT_EQ(s.m_lInfo68, 68u);
    EXPECT_EQ(s.m_lInfo72, 72u);
    EXPECT_EQ(s.m_wInfo76, 76);
    EXPECT_EQ(s.m_wInfo80, 80);
    EXPECT_EQ(s.m_wMWRefreshMs, 3000);
    EXPECT_EQ(s.m_wLimitsValue, 84);
    EXPECT_EQ(s.m_bLimitsFlag, 1u);
    EXPECT_EQ(s.m_bBulkUploadSelected, 1u);
    EXPECT_EQ(s.m_wInfoFlag20, 0);
    EXPECT_EQ(s.m_chInfoCode, '0');
    // The status text announces the security status step that the system information starts.
    EXPECT_STREQ(helper->GetStatusText(), "Updating Security Status...");

    // The security status step of the market's own token ranges, with its own market.
    using Call = std::tuple<int16_t, int32_t, int32_t, int32_t>;
    // Each tuple is one status call on the store, with the market second and the token range last.
    // Market 0 updates three ranges; market 1 updates one range from 150001 up to the largest
    // int32.
    const std::vector<Call> expected =
        market == 0 ? std::vector<Call>{{0, 0, 0, 26000}, {0, 0, 27000, 32000}, {0, 0, 750001, 999999}}
                    : std::vector<Call>{{0, 1, 150001, 2147483647}};
    EXPECT_EQ(db.statusCalls, expected);
    // The market's own seeded security is 100 on market 0 and 150100 on market 1.
    const int32_t own = market == 0 ? 100 : 150100;
    EXPECT_EQ(Security(own)->market[0].status, 1) << "status word 0 opens the normal market";
    EXPECT_EQ(Security(own)->market[1].status, 2);
    // The cast reaches the failure counter on the conversation type behind the helper; zero means
    // no range update failed.
    EXPECT_EQ(static_cast<LogonConversation&>(*helper).SecStatusFailed(), 0u);
    // The only request after the system information is the update request 7300.
    EXPECT_EQ(RequestCodes(market), std::vector<int16_t>{7300});
}

// The second market's first logon finds the other market's securities in the common database:
// it asks the host for all of its own and keeps the other market's.
TEST_P(ConvReplies, FirstLogonOfTheSecondMarketKeepsTheOtherMarketsSecurities)
{
    // This is the other market's token: 150100 when testing market 0 and 100 when testing market
    // 1.
    const int32_t other = market == 0 ? 150100 : 100;
    AddSecurity(other, "OTHER");
    ASSERT_EQ(Handle(HostSignOnReply()), 1);
    ClearRequests(market);
    ASSERT_EQ(Handle(SystemInfoReply(' ', {1, 1, 1, 1})), 1);
    const Bytes request = LastRequest(market);
    // At least 46 bytes guarantees the four-byte field at 38 lies inside the request.
    ASSERT_GE(request.size(), 46u);
    ASSERT_EQ(hostmsg::GetTransactionCode(request.data()), 7300);
    // Only the other market's security is stored, so the field at 38 is zero.
    EXPECT_EQ(hostmsg::ByteReader(request.data(), request.size()).U32(38), 0u) << "every security of this market";
    // Security returns an optional, so its absence would mean the update wiped the other market's
    // entry.
    ASSERT_TRUE(Security(other).has_value()) << "the other market's security is gone";
    EXPECT_STREQ(Security(other)->symbol, "OTHER");
}

TEST_P(ConvReplies, StreamByteAndFlagsOfTheSystemInformation)
{
    SeedSecurities();
    ASSERT_EQ(Handle(HostSignOnReply()), 1);
    // Stream byte 2 sets two message streams in both the session and gApp and turns multi-stream
    // on. The flag byte 0xE0 is what the limits, bulk-upload, flag-20 and info-code fields are
    // read from.
    ASSERT_EQ(Handle(SystemInfoReply(2, {1, 1, 1, 1}, 900, 0xE0)), 1);
    EXPECT_EQ(s.m_nStreams, 2);
    EXPECT_EQ(gApp.m_nMessageStreams[market].load(), 2);
    EXPECT_EQ(gApp.m_bMultiStream[market].load(), 1);
    EXPECT_EQ(s.m_bLimitsFlag, 0u);
    EXPECT_EQ(s.m_bBulkUploadSelected, 0u);
    EXPECT_EQ(s.m_wInfoFlag20, 1);
    EXPECT_EQ(s.m_chInfoCode, '3');

    // 7206 carries the same layout but ends there; it leaves the limits flags alone.
    ClearRequests(market);
    // Flag byte 0x98 moves the info code to '2', while the limits flag keeps the 0 set by the 1601
    // reply, and no update request follows.
    ASSERT_EQ(Handle(SystemInfoReply(' ', {1, 1, 1, 1}, 900, 0x98, 7206)), 1);
    EXPECT_EQ(s.m_chInfoCode, '2');
    EXPECT_EQ(s.m_bLimitsFlag, 0u);
    EXPECT_TRUE(Requests(market).empty());
}

// The AON/MF switch sits in the flag byte; a reply that ends before its last field (1601: the
// word at 84, 7206: the word at 80) is refused whole and leaves the switch as it was.
TEST_P(ConvReplies, TheSystemInformationIsReadOnlyWhenItReachesItsLastField)
{
    // Seeded securities let a fully read 1601 reply go on to the update step.
    SeedSecurities();
    ASSERT_EQ(Handle(HostSignOnReply()), 1);
    struct Case
    {
        int16_t code;
        std::size_t length;
        bool read;
    };
    // Lengths on both sides of each threshold. 1601 is read from 86 bytes, its word at 84 plus
    // two. 7206 is read from 84 bytes. One byte fewer is refused.
    const Case cases[] = {
        {1601, 38, false}, {1601, 79, false}, {1601, 85, false}, {1601, 86, true}, {1601, 210, true},
        {7206, 83, false}, {7206, 84, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " of " + std::to_string(c.length) + " bytes");
        // Both fields are cleared first, so any value seen afterwards comes from this case's reply
        // alone.
        s.m_chInfoCode = 0;
        s.m_wLimitsValue = 0;
        ClearRequests(market);
        Bytes m = SystemInfoReply(' ', {1, 1, 1, 1}, 900, 0x40, c.code);
        // The message is cut and its length field set to match, so it fails as a short reply
        // rather than as a length mismatch.
        m.resize(c.length);
        hostmsg::SetMessageLength(m.data(), static_cast<int16_t>(c.length));
        EXPECT_EQ(Handle(m), c.read ? 1 : 0);
        // Flag byte 0x40 gives info code '1' when read. A refused reply leaves the cleared '\0',
        // so no field was taken from it.
        EXPECT_EQ(s.m_chInfoCode, c.read ? '1' : '\0') << "minimum fill alone";
        // Only 1601 reaches the limits word at 84, so 7206 leaves it at 0 even when read.
        EXPECT_EQ(s.m_wLimitsValue, c.read && c.code == 1601 ? 84 : 0);
        if (!c.read) {
            // A refused reply stops the logon with the communications-failed code and asks for no
            // update.
            EXPECT_EQ(helper->GetStatusCode(), CLogonHelper::kStatusCommFailed);
            EXPECT_TRUE(Requests(market).empty());
        }
    }
}

TEST_P(ConvReplies, UpdateRequestNamesTheStoredTimesAndTheDayChange)
{
    SeedSecurities();
    // A stored participant with update time 77 for this market, whose time the update request must
    // carry.
    ldb_participant_info p{};
    std::strcpy(p.id, "P1");
    p.update_time = 77;
    p.market = market;
    // The 20-byte key holds the market as four bytes in host order, then the id "P1", with the
    // rest zero.
    unsigned char key[20] = {};
    const int32_t m = market;
    std::memcpy(key, &m, 4);
    std::memcpy(key + 4, "P1", 2);
    ASSERT_EQ(db.UpdateParLDB(key, &p, 0), 0);

    SignOnFields f;
    ASSERT_EQ(Handle(HostSignOnReply(f)), 1);
    ASSERT_EQ(Handle(SystemInfoReply(' ', {0, 1, 2, 3})), 1);
    // The expected 56-byte update request: spaces at 6 and 7, code 7300, length 56, then
    // big-endian fields from 38 onward.
    Bytes e(56, 0);
    e[6] = e[7] = ' ';
    hostmsg::SetTransactionCode(e.data(), 7300);
    hostmsg::SetMessageLength(e.data(), 56);
    hostmsg::PutU32BE(&e[38], market == 0 ? 500 : 600);
    // The participant's stored update time 77 goes at 42.
    hostmsg::PutU32BE(&e[42], 77);
    e[46] = 'G';  // a new day: the stored batch end time differs from the host's
    // The four market status words from the system information, 0 to 3, sit as big-endian 16-bit
    // words at 48, 50, 52 and 54.
    for (int k = 0; k < 4; ++k)
        hostmsg::PutU16BE(&e[48 + 2 * k], static_cast<uint16_t>(k));
    EXPECT_EQ(LastRequest(market), e);

    // The end of the update records the day; the next logon of the same day says so.
    ASSERT_EQ(Handle(HostMessage(7308, 38)), 1);
    ASSERT_EQ(db.SetUserStatus(0, static_cast<int16_t>(market)), 0);  // a clean log-off
    ClearRequests(market);
    ASSERT_EQ(Handle(HostSignOnReply(f)), 1);
    ASSERT_EQ(Handle(SystemInfoReply(' ', {0, 1, 2, 3})), 1);
    // The second logon of the same day sends the same request, with only the day byte changed from
    // 'G' to 'N'.
    e[46] = 'N';
    EXPECT_EQ(LastRequest(market), e);
}

TEST_P(ConvReplies, ALockedLocalDatabaseStopsTheLogonWithAReason)
{
    SeedSecurities();
    ASSERT_EQ(Handle(HostSignOnReply()), 1);
    // There are two cases: first the day check and then the integrity check is refused by a lock.
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which);
        // Both results are reset, so only one check fails in each case.
        db.dayResult.reset();
        db.integrityResult.reset();
        (which == 0 ? db.dayResult : db.integrityResult) = ldb::kLockRefused;
        ClearRequests(market);
        // The system information is refused with 0 and status -1, and the busy text replaces the
        // communications text.
        EXPECT_EQ(Handle(SystemInfoReply(' ', {0, 1, 2, 3})), 0);
        EXPECT_EQ(helper->GetStatusCode(), -1);
        EXPECT_STREQ(helper->GetStatusText(), kz::logon::kLdbBusyText);
        EXPECT_TRUE(Requests(market).empty()) << "no update is asked for";
    }
}

TEST_P(ConvReplies, UnchangedMarketStatusRefusesTheLogon)
{
    SeedSecurities();
    ASSERT_EQ(Handle(HostSignOnReply()), 1);
    ASSERT_EQ(Handle(SystemInfoReply(' ', {0, 1, 2, 3})), 1);
    // The status calls made by the accepted system information are cleared, so the later checks
    // see only what 7321 causes.
    db.statusCalls.clear();

    // A 46-byte 7321 message whose four status words at 38 equal the stored 0 to 3.
    Bytes same = HostMessage(7321, 46);
    for (int k = 0; k < 4; ++k)
        hostmsg::PutU16BE(&same[38 + 2 * k], static_cast<uint16_t>(k));
    EXPECT_EQ(Handle(same), 0);
    // Pumping the queue delivers the box and the log-off posted by the refusal.
    kz::PumpMessages();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Market Status is changing. Cannot logon for sometime."));
    EXPECT_EQ(boxes.boxes()[0].caption, QStringLiteral("KOVAPLUS MESSAGE"));
    // The 0xF0 mask keeps the icon bits of the box style; 0x10 is the stop icon.
    EXPECT_EQ(boxes.boxes()[0].style & 0xF0, 0x10u) << "stop icon";
    const auto logoffs = frame.Only(WM_LOGOFF);
    ASSERT_EQ(logoffs.size(), 1u);
    EXPECT_EQ(logoffs[0].wParam, static_cast<WPARAM>(market));
    EXPECT_TRUE(db.statusCalls.empty());

    // One word changed: stored, securities updated, the logon goes on.
    hostmsg::PutU16BE(&same[38], 1);
    EXPECT_EQ(Handle(same), 1);
    EXPECT_EQ(s.m_nMarketStatus[0], 1);
    EXPECT_FALSE(db.statusCalls.empty());
    EXPECT_EQ(std::get<0>(db.statusCalls[0]), 1);
    // An accepted change shows no new box; the count stays at the one from the refusal.
    EXPECT_EQ(boxes.boxes().size(), 1u);
}

TEST_P(ConvReplies, OrderLimitsOfAnotherUserAreIgnored)
{
    // The session's user is 4711, with limits already at 250 and 9900 and flag 1 set, so an
    // ignored reply can be told apart from an applied one.
    s.m_lUserId = 4711;
    s.m_dReply5134 = {250.0, 9900.0, 1, 0};
    // This builds a 66-byte 5134 reply. It holds the user id at 44, quantity and value as
    // big-endian IEEE doubles at 48 and 56, and two flag characters at 64 and 65.
    auto limits = [](uint32_t user, double qty, double value, char b64, char b65) {
        Bytes m = HostMessage(5134, 66);
        hostmsg::PutU32BE(&m[44], user);
        uint64_t bits;
        std::memcpy(&bits, &qty, 8);
        // Shifting the 64-bit pattern from the top byte down writes the double big-endian whatever
        // the machine's byte order.
        for (int i = 0; i < 8; ++i)
            m[48 + static_cast<std::size_t>(i)] = static_cast<uint8_t>(bits >> (56 - 8 * i));
        std::memcpy(&bits, &value, 8);
        for (int i = 0; i < 8; ++i)
            m[56 + static_cast<std::size_t>(i)] = static_cast<uint8_t>(bits >> (56 - 8 * i));
        m[64] = static_cast<uint8_t>(b64);
        m[65] = static_cast<uint8_t>(b65);
        return m;
    };
    // A reply for user 9999 is accepted with 1 but changes nothing in the session.
    EXPECT_EQ(Handle(limits(9999, 1.0, 2.0, 'Y', 'Y')), 1);
    EXPECT_EQ(s.m_dReply5134.dMaxQuantity, 250.0) << "another user's limits never unlimit this session";
    EXPECT_EQ(s.m_dReply5134.dMaxValue, 9900.0);
    EXPECT_EQ(s.m_dReply5134.nFlag1, 1u);

    // For the session's own user both figures are stored. 'Y' at 64 and 'N' at 65 give nFlag1 0
    // and nFlag2 1.
    EXPECT_EQ(Handle(limits(4711, 500.0, 123456.0, 'Y', 'N')), 1);
    EXPECT_EQ(s.m_dReply5134.dMaxQuantity, 500.0);
    EXPECT_EQ(s.m_dReply5134.dMaxValue, 123456.0);
    EXPECT_EQ(s.m_dReply5134.nFlag1, 0u);
    EXPECT_EQ(s.m_dReply5134.nFlag2, 1u);
}

TEST_P(ConvReplies, FlagsReplySetsTheLimitsFlags)
{
    // A 60-byte 6585 reply with 17 at 38 and 0x04 at 52. The limits word takes 17, and that flag
    // byte clears the limits flag and sets bulk upload.
    Bytes m = HostMessage(6585, 60);
    hostmsg::PutU16BE(&m[38], 17);
    m[52] = 0x04;
    EXPECT_EQ(Handle(m), 1);
    EXPECT_EQ(s.m_wLimitsValue, 17);
    EXPECT_EQ(s.m_bLimitsFlag, 0u);
    EXPECT_EQ(s.m_bBulkUploadSelected, 1u);
}

TEST_P(ConvReplies, ClosingListCompletesTheLogon)
{
    // A 1111 reply carrying error 17000 and host text at 50 fails with that code and posts no
    // logon-complete.
    Bytes bad = HostMessage(1111, 178, 17000);
    PutText(&bad[50], 20, "List failed. Sorry");
    EXPECT_EQ(Handle(bad), 0);
    EXPECT_EQ(helper->GetStatusCode(), 17000);
    kz::PumpMessages();
    EXPECT_TRUE(frame.Only(WM_LOGON_COMPLETE).empty());

    // A bare 40-byte 1111 reply completes the logon.
    Bytes list = HostMessage(1111, 40);
    EXPECT_EQ(Handle(list), 1);
    kz::PumpMessages();
    // The completed market becomes the application's current market.
    EXPECT_EQ(gApp.m_nCurrentMarket, market);
    const auto complete = frame.Only(WM_LOGON_COMPLETE);
    ASSERT_EQ(complete.size(), 1u);
    EXPECT_EQ(complete[0].wParam, static_cast<WPARAM>(market));
    const auto finished = frame.Only(WM_LOGON_FINISHED);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].wParam, 1226u);
    // Each of the two broadcast sinks gets one logon-complete with wParam 0.
    for (Sink* b : {&bcast0, &bcast1}) {
        const auto got = b->Only(WM_LOGON_COMPLETE);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].wParam, 0u);
    }
}

TEST_P(ConvReplies, DealerSignOnReplyActsForTheDealer)
{
    // A type-2 manager's sign-on stops with 0, and the dealer sign-on for 3021 is then sent.
    SignOnFields manager;
    manager.userType = 2;
    ASSERT_EQ(Handle(HostSignOnReply(manager)), 0);
    ASSERT_EQ(helper->SendSignOnVariant(0, "3021"), 1);

    // A 2311 reply with error 16001 fails with that code, yet the same helper still accepts the
    // dealer's reply afterwards.
    Bytes refused = HostMessage(2311, 178, 16001);
    PutText(&refused[50], 30, "Dealer not found. Check id");
    EXPECT_EQ(Handle(refused), 0);
    EXPECT_EQ(helper->GetStatusCode(), 16001);

    SignOnFields dealer;
    dealer.userId = 3021;
    dealer.name = "DEALER ONE";
    dealer.member = "AB123";
    // The dealer's reply is a plain sign-on reply given code 2311, and it is not enciphered on
    // either market.
    Bytes reply = SignOnReply(dealer);
    hostmsg::SetTransactionCode(reply.data(), 2311);
    ClearRequests(market);
    opens.clear();
    EXPECT_EQ(Handle(reply), 1);
    EXPECT_EQ(s.m_bDealerSignOn, 1u);
    EXPECT_EQ(s.m_lActingUserId, 3021u);
    EXPECT_EQ(s.m_lSignOnUserId, 3021u);
    // m_lUserId changes only when the limits request is sent, as the order-limits request test
    // shows.
    EXPECT_EQ(s.m_lUserId, manager.userId) << "the manager stays the session's user until the limits request";
    EXPECT_EQ(s.m_nManagerType, 2);
    EXPECT_EQ(std::string(s.m_szUserName, 10), "DEALER ONE");
    EXPECT_EQ(RequestCodes(market), std::vector<int16_t>{1600});
    EXPECT_EQ(opens.size(), 2u);
}

// ---- The lending market's enciphered sign-on reply --------------------------------------------

class ZoraSignOnReply : public ConvTest
{
protected:
    // The lending market's helper is constructed directly rather than through CreateLogonHelper.
    CLogonHelperZORA helper;
};

TEST_F(ZoraSignOnReply, ErrorTextOnlyReplyIsDeciphered)
{
    // A clear 178-byte 2301 reply carrying error 16004 and text at 50. Once enciphered it is 182
    // bytes.
    Bytes clear = HostMessage(2301, 178, 16004);
    PutText(&clear[50], 128, "User already logged in. Try later");
    Bytes reply = EncipherSignOnReply(clear);
    ASSERT_EQ(reply.size(), 182u);
    EXPECT_EQ(helper.ProcessReply(reply.data(), reply.size()), 0);
    EXPECT_EQ(helper.GetStatusCode(), 16004);
    EXPECT_EQ(std::string(helper.GetStatusText()).rfind("User already logged in. Try later", 0), 0u);
}

TEST_F(ZoraSignOnReply, ShortOrUndecipherableRepliesFailTheLogon)
{
    const Bytes good = EncipherSignOnReply(SignOnReply());
    struct Case
    {
        const char* what;
        Bytes reply;
    };
    Bytes shortReply(good.begin(), good.begin() + 198);  // 160 cipher bytes: a pad count below zero
    hostmsg::SetMessageLength(shortReply.data(), 198);
    Bytes ragged = good;  // a body that is not whole blocks
    ragged.resize(205);
    hostmsg::SetMessageLength(ragged.data(), 205);
    Bytes lying = good;  // a length field that claims more than arrived
    hostmsg::SetMessageLength(lying.data(), 230);
    // Each case starts from a freshly initialised market-1 session, so a user id of zero shows
    // that nothing was stored from the reply.
    for (Case& c : std::vector<Case>{{"short", shortReply}, {"ragged", ragged}, {"lying", lying}}) {
        SCOPED_TRACE(c.what);
        gApp.m_MarketSession[1].Initialise();
        EXPECT_EQ(helper.ProcessReply(c.reply.data(), c.reply.size()), 0);
        EXPECT_EQ(helper.GetStatusCode(), -1);
        EXPECT_STREQ(helper.GetStatusText(), kz::logon::kBadSignOnReplyText);
        EXPECT_EQ(gApp.m_MarketSession[1].m_lUserId, 0u) << "no cipher byte is read as a field";
        EXPECT_TRUE(Requests(1).empty());
    }
}

} // namespace

} // namespace kzt_logon_conversation_replies_test
