// The local-database update the host drives during a logon: participants, securities, their
// statuses and the user's quantity limits, with every host count bounded by what arrived.
#include "LogonConversationFixture.h"

#include "logon/LogonLdbUpdate.h"

namespace kzt_logon_conversation_ldb_test {

namespace {

using namespace logonconv;

// Like the host test's Participant, but every field is the caller's; remove 'Y' deletes the
// participant.
Bytes Participant(const char* id, const char* name, char status, uint32_t time, char remove)
{
    Bytes m = HostMessage(7306, 81);
    PutText(&m[38], 12, id);
    PutText(&m[50], 25, name);
    m[75] = static_cast<uint8_t>(status);
    hostmsg::PutU32BE(&m[76], time);
    m[80] = static_cast<uint8_t>(remove);
    return m;
}

// A message wrapped in a 7304 as the host sends it: two bytes, then the message with its header
// in wire order and a length field that counts those two bytes.
Bytes Envelope(Bytes inner)
{
    // The inner length counts the two bytes that precede the inner message in the envelope.
    hostmsg::SetMessageLength(inner.data(), static_cast<int16_t>(inner.size() + 2));
    hostmsg::SwapHeaderBytes(inner.data());
    // The envelope is 40 bytes, header and the two bytes, followed by the inner message.
    Bytes m = HostMessage(7304, static_cast<int>(40 + inner.size()));
    std::copy(inner.begin(), inner.end(), m.begin() + 40);
    return m;
}

// Where a security record's fields lie in 18720 (capital market) and 7305 (lending market).
struct SecurityLayout
{
    // Every member after the code and the length is a byte offset into the record, except
    // priceRangeWidth, the width of the price range text at 70.
    int16_t code;
    int length, priceRangeWidth, types, rate, dates3, lot, company, dates4, ex, noDelivery, flagA, bookClosure,
        flagB, update, remove, remarks, face, isin;
};
constexpr SecurityLayout kCMLayout{18720, 256, 19, 90, 114, 116, 128, 136, 162, 178, 182, 190, 192, 200, 202, 206, 207, 232, 236};
constexpr SecurityLayout kZORALayout{7305, 246, 17, 88, 104, 106, 118, 126, 152, 168, 172, 180, 182, 190, 192, 196, 197, 222, 226};

// Fills every field with its own value, so each stored field shows where it was read. Type 1's
// flag is 0x00, the other types' 0x80, and the statuses run from 10 to 13.
Bytes SecurityMessage(const SecurityLayout& l, int32_t token, char remove = 'N')
{
    Bytes m = HostMessage(l.code, l.length);
    hostmsg::PutU32BE(&m[38], static_cast<uint32_t>(token));
    PutText(&m[42], 10, "ACME");
    PutText(&m[52], 2, "EQ");
    hostmsg::PutU16BE(&m[54], 0);  // instrument type (capital market only)
    hostmsg::PutU16BE(&m[56], 9);
    // The double's IEEE bits are written most significant byte first, and they read back as
    // 1234.5.
    const double amount = 1234.5;
    uint64_t bits;
    std::memcpy(&bits, &amount, 8);
    for (int i = 0; i < 8; ++i)
        m[58 + static_cast<std::size_t>(i)] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    // -5 as a 16-bit two's complement value, read back as whole_b.
    hostmsg::PutU16BE(&m[66], static_cast<uint16_t>(-5));
    hostmsg::PutU16BE(&m[68], 66);
    PutText(&m[70], static_cast<std::size_t>(l.priceRangeWidth), "10.00-20.00");
    for (int k = 0; k < 4; ++k) {
        m[static_cast<std::size_t>(l.types + 4 * k)] = k == 1 ? 0x00 : 0x80;
        hostmsg::PutU16BE(&m[static_cast<std::size_t>(l.types + 4 * k + 2)], static_cast<uint16_t>(10 + k));
    }
    hostmsg::PutU16BE(&m[static_cast<std::size_t>(l.rate)], 725);
    for (int k = 0; k < 3; ++k)
        hostmsg::PutU32BE(&m[static_cast<std::size_t>(l.dates3 + 4 * k)], 1000u + static_cast<uint32_t>(k));
    hostmsg::PutU32BE(&m[static_cast<std::size_t>(l.lot)], 50);
    hostmsg::PutU32BE(&m[static_cast<std::size_t>(l.lot + 4)], 5);
    PutText(&m[static_cast<std::size_t>(l.company)], 25, "ACME INDUSTRIES LTD");
    for (int k = 0; k < 4; ++k)
        hostmsg::PutU32BE(&m[static_cast<std::size_t>(l.dates4 + 4 * k)], 2000u + static_cast<uint32_t>(k));
    hostmsg::PutU32BE(&m[static_cast<std::size_t>(l.ex)], 3000);
    hostmsg::PutU32BE(&m[static_cast<std::size_t>(l.noDelivery)], 3001);
    hostmsg::PutU32BE(&m[static_cast<std::size_t>(l.noDelivery + 4)], 3002);
    // Flag byte A and flag byte B become the code letters checked at the end of the first security
    // test.
    m[static_cast<std::size_t>(l.flagA)] = 0x20 | 0x04;
    hostmsg::PutU32BE(&m[static_cast<std::size_t>(l.bookClosure)], 4000);
    hostmsg::PutU32BE(&m[static_cast<std::size_t>(l.bookClosure + 4)], 4001);
    m[static_cast<std::size_t>(l.flagB)] = 0x04 | 0x08 | 0x80 | 0x20;
    hostmsg::PutU32BE(&m[static_cast<std::size_t>(l.update)], 5000);
    m[static_cast<std::size_t>(l.remove)] = static_cast<uint8_t>(remove);
    PutText(&m[static_cast<std::size_t>(l.remarks)], 25, "NO REMARKS");
    hostmsg::PutU32BE(&m[static_cast<std::size_t>(l.face)], 1000);
    PutText(&m[static_cast<std::size_t>(l.isin)], 12, "INE000A01011");
    return m;
}

class ConvLdb : public ConvTest, public ::testing::WithParamInterface<int>
{
protected:
    // The parameter is the market; the helper and the layout follow it.
    int market = GetParam();
    std::unique_ptr<CLogonHelper> helper = CreateLogonHelper(market);
    const SecurityLayout& layout = market == 0 ? kCMLayout : kZORALayout;

    int Handle(Bytes m) { return helper->ProcessReply(m.data(), m.size()); }
    // The key holds the market, then the id without blanks, then zeros; nullopt when the database
    // finds no participant.
    std::optional<ldb_participant_info> StoredParticipant(const char* id)
    {
        unsigned char key[20] = {};
        const int32_t m = market;
        std::memcpy(key, &m, 4);
        std::memcpy(key + 4, id, std::strlen(id));
        ldb_participant_info out{};
        if (db.GetParticpantInfo(key, &out) != 0)
            return std::nullopt;
        return out;
    }
};

INSTANTIATE_TEST_SUITE_P(BothMarkets, ConvLdb, ::testing::Values(0, 1));

TEST_P(ConvLdb, WrappedParticipantUpdatesAsABareOneWould)
{
    // Both the wrapped and the bare form return 1 and store the participant.
    EXPECT_EQ(Handle(Envelope(Participant("P123", "FIRST BROKERS", 'A', 900, 'N'))), 1);
    ASSERT_TRUE(StoredParticipant("P123")) << "stored under the id without its blanks";
    EXPECT_EQ(Handle(Participant("P456", "SECOND", 'A', 901, 'N')), 1);
    ASSERT_TRUE(StoredParticipant("P456"));

    // A later bare update of the wrapped one replaces it, whatever its time.
    EXPECT_EQ(Handle(Participant("P123", "FIRST BROKERS", 'S', 10, 'N')), 1);
    EXPECT_EQ(StoredParticipant("P123")->status, 'S');
    EXPECT_EQ(Handle(Envelope(Participant("P456", "SECOND", 'A', 902, 'Y'))), 1);
    EXPECT_FALSE(StoredParticipant("P456"));
    // The participants' update time is 10, from the last update stored, not the highest time seen;
    // the removal at 902 left it unchanged.
    EXPECT_EQ(db.GetParUpdateTime(market), 10u);
}

TEST_P(ConvLdb, EnvelopeOrParticipantThatDidNotArriveWholeChangesNothing)
{
    Bytes wrapped = Envelope(Participant("P9", "NINE", 'A', 900, 'N'));
    // The inner length claims more than the envelope holds.
    Bytes lying = wrapped;
    // The inner header's length field sits at 36 of the inner message, 76 of the envelope; 400 is
    // more than the envelope holds.
    hostmsg::PutU16BE(&lying[40 + 36], 400);
    EXPECT_EQ(Handle(lying), 1);
    Bytes cut = Participant("P9", "NINE", 'A', 900, 'N');
    // Cut to 70 bytes, the participant ends before its status at 75.
    cut.resize(70);
    hostmsg::SetMessageLength(cut.data(), 70);
    EXPECT_EQ(Handle(cut), 1);
    EXPECT_FALSE(StoredParticipant("P9"));
}

TEST_P(ConvLdb, SecurityRecordTakesEveryFieldOfItsMarketsLayout)
{
    EXPECT_EQ(Handle(SecurityMessage(layout, 160001)), 1);
    const auto r = Security(160001);
    ASSERT_TRUE(r);
    EXPECT_STREQ(r->symbol, "ACME");
    EXPECT_STREQ(r->series, "EQ");
    EXPECT_EQ(r->value1, 9);
    EXPECT_EQ(r->amount, 1234.5);
    EXPECT_EQ(r->whole_b, -5);
    EXPECT_EQ(r->whole_a, 66);
    EXPECT_EQ(std::string(r->dpr), "10.00-20.00");
    for (int k = 0; k < 4; ++k) {
        // Type 1 carried flag 0x00 and is stored as eligibility '0'; the others carried 0x80 and
        // are stored as '1'.
        EXPECT_EQ(r->market[k].eligibility, k == 1 ? '0' : '1') << k;
        EXPECT_EQ(r->market[k].status, 10 + k) << k;
    }
    EXPECT_EQ(r->rate, 725);
    EXPECT_EQ(r->extra_date, 1000);
    EXPECT_EQ(r->ip_date, 1001);
    EXPECT_EQ(r->maturity_date, 1002);
    EXPECT_EQ(r->regular_lot, 50);
    EXPECT_EQ(r->tick_size, 5);
    EXPECT_STREQ(r->company_name, "ACME INDUSTRIES LTD");
    EXPECT_EQ(r->listing_date, 2000u);
    EXPECT_EQ(r->period_start, 2001);
    EXPECT_EQ(r->period_end, 2002);
    EXPECT_EQ(r->record_date, 2003);
    EXPECT_EQ(r->ex_date, 3000);
    EXPECT_EQ(r->nd_start, 3001);
    EXPECT_EQ(r->nd_end, 3002);
    EXPECT_EQ(r->bc_start, 4000);
    EXPECT_EQ(r->bc_end, 4001);
    EXPECT_EQ(r->ca_code_b, '1');          // flag byte A: 0x20 alone
    EXPECT_EQ(r->ca_code_a, '3');          // flag byte B: 0x04 and 0x08
    EXPECT_EQ(r->int_div_code, '2');       // 0x80 alone
    EXPECT_EQ(r->rights_bonus_code, '2');  // 0x20 alone
    EXPECT_EQ(r->update_time, 5000u);
    EXPECT_STREQ(r->remarks, "NO REMARKS");
    EXPECT_EQ(r->face_value, 1000);
    EXPECT_STREQ(r->isin, "INE000A01011");
    // The host record has no strike, option type or qualifier; the stored record gets -1, "XX" and
    // 0.
    EXPECT_EQ(r->strike_price, -1);
    EXPECT_STREQ(r->option_type, "XX");
    EXPECT_EQ(r->contract_qualifier, 0);
    if (market == 0) {
        EXPECT_EQ(r->expiry_date, -1);
        EXPECT_EQ(r->recall_allowed, 0);
    } else {
        EXPECT_EQ(r->expiry_date, 1002) << "the lending market settles on the maturity date";
        EXPECT_EQ(r->recall_allowed, '1');
        EXPECT_EQ(r->repay_allowed, '0');
    }
}

// The host's record carries no ticker choice: a security it brings anew shows on every ticker,
// one it replaces keeps what the user chose, whatever the host sent in its place.
TEST_P(ConvLdb, ReplacedSecurityKeepsTheUsersTickerChoice)
{
    EXPECT_EQ(Handle(SecurityMessage(layout, 160003)), 1);
    ASSERT_TRUE(Security(160003));
    // A security the host brings anew is stored with ticker selection 15.
    EXPECT_EQ(Security(160003)->ticker_selection, 15);

    // Each pass stores the user's choice, zero among them, and then handles a host record with
    // update time 6000 plus the choice. The new time shows the record was stored; the choice shows
    // it survived.
    for (const uint16_t chosen : {uint16_t(4), uint16_t(0), uint16_t(9)}) {
        ldb_security_info r = *Security(160003);
        r.ticker_selection = chosen;
        ASSERT_EQ(db.UpdtSecInLDB(r, 0), 0);
        Bytes again = SecurityMessage(layout, 160003);
        hostmsg::PutU32BE(&again[static_cast<std::size_t>(layout.update)], 6000u + chosen);
        EXPECT_EQ(Handle(again), 1);
        const auto stored = Security(160003);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->update_time, 6000u + chosen) << "the host's record was not stored";
        EXPECT_EQ(stored->ticker_selection, chosen);
    }
}

// A record whose texts hold what no host text carries is not stored: its names would reach every
// window that shows the security or the participant. The update goes on with the next record.
TEST_P(ConvLdb, ARecordWhoseTextsAreNoHostTextsIsNotStoredAndTheUpdateGoesOn)
{
    struct Field {
        const char* name;
        int at;
    };
    // Each forged record has 0xA5 at the first byte of one text field; for the series that is 53,
    // its second byte.
    const Field fields[] = {{"symbol", 42}, {"series", 53}, {"price range", 70}, {"company", layout.company},
                            {"remarks", layout.remarks}, {"isin", layout.isin}};
    // Each forged record gets its own token, so an absent security shows that this record was not
    // stored.
    int32_t token = 160100;
    for (const Field& f : fields) {
        Bytes forged = SecurityMessage(layout, token);
        forged[static_cast<std::size_t>(f.at)] = 0xA5;
        EXPECT_EQ(Handle(forged), 1) << f.name;
        EXPECT_FALSE(Security(token)) << f.name;
        ++token;
    }
    // A well-formed record after the forged ones is still stored.
    EXPECT_EQ(Handle(SecurityMessage(layout, token)), 1);
    EXPECT_TRUE(Security(token));

    // A stored participant is not replaced by a forged name, nor is a new one stored.
    EXPECT_EQ(Handle(Participant("P77", "SEVEN", 'A', 900, 'N')), 1);
    // The second update's name holds UTF-8 bytes, and the stored participant keeps its status 'A'.
    EXPECT_EQ(Handle(Participant("P77", "SEV\xC3\xA9N", 'S', 901, 'N')), 1);
    ASSERT_TRUE(StoredParticipant("P77"));
    EXPECT_EQ(StoredParticipant("P77")->status, 'A') << "the forged update was stored";
    // An id holding an escape byte is not stored either.
    EXPECT_EQ(Handle(Participant("P7\x1B", "ESCAPE", 'A', 902, 'N')), 1);
    EXPECT_FALSE(StoredParticipant("P7\x1B"));
}

TEST_P(ConvLdb, DeletedSecurityLeavesTheMaster)
{
    EXPECT_EQ(Handle(SecurityMessage(layout, 160002)), 1);
    ASSERT_TRUE(Security(160002));
    // 'Y' in the remove byte deletes the security stored just before.
    EXPECT_EQ(Handle(SecurityMessage(layout, 160002, 'Y')), 1);
    EXPECT_FALSE(Security(160002));
}

TEST_P(ConvLdb, OtherMarketsSecurityMessagesAreNotHandled)
{
    const SecurityLayout& other = market == 0 ? kZORALayout : kCMLayout;
    // The other market's record code returns 0 and stores nothing; the other market's status-list
    // code also returns 0.
    EXPECT_EQ(Handle(SecurityMessage(other, 160003)), 0);
    EXPECT_FALSE(Security(160003));
    Bytes list = HostMessage(market == 0 ? 7320 : 18130, 52);
    EXPECT_EQ(Handle(list), 0);
}

TEST_P(ConvLdb, StatusListChangesTheFirstThreeMarketTypesOfListedEntriesThatArrived)
{
    AddSecurity(100, "A", {1, 1, 1, 1});
    AddSecurity(200, "B", {1, 1, 1, 1});
    AddSecurity(300, "C", {1, 1, 1, 1});
    // Three entries claimed, two and a half arrived.
    Bytes m = HostMessage(market == 0 ? 18130 : 7320, 40 + 12 * 2 + 6);
    hostmsg::PutU16BE(&m[38], 3);
    const int32_t tokens[] = {100, 200};
    for (int i = 0; i < 2; ++i) {
        // An entry: the token, then four type statuses; 2, 3 and 4 are stored, while the 9 for
        // type 3 is not.
        uint8_t* e = &m[40 + 12 * static_cast<std::size_t>(i)];
        hostmsg::PutU32BE(e, static_cast<uint32_t>(tokens[i]));
        hostmsg::PutU16BE(e + 4, 2);
        hostmsg::PutU16BE(e + 6, 3);
        hostmsg::PutU16BE(e + 8, 4);
        hostmsg::PutU16BE(e + 10, 9);
    }
    // The third entry's token arrives, its statuses do not.
    hostmsg::PutU32BE(&m[40 + 24], 300);
    EXPECT_EQ(Handle(m), 1);
    for (int32_t token : {100, 200}) {
        const auto r = Security(token);
        EXPECT_EQ(r->market[0].status, 2);
        EXPECT_EQ(r->market[1].status, 3);
        EXPECT_EQ(r->market[2].status, 4);
        EXPECT_EQ(r->market[3].status, 1) << "the auction status stays";
    }
    EXPECT_EQ(Security(300)->market[0].status, 1) << "the entry that did not arrive whole is dropped";
}

TEST(SecurityLayoutOfTheCapitalMarket, OlderLayoutReadsLikeTheCurrentOne)
{
    // 254 bytes: the two bytes at 86 and 87 of the current layout are missing.
    Bytes current = SecurityMessage(kCMLayout, 700);
    // The older layout is the current one without bytes 86 and 87, 254 bytes long.
    Bytes older(current.begin(), current.begin() + 86);
    older.insert(older.end(), current.begin() + 88, current.end());
    hostmsg::SetMessageLength(older.data(), 254);
    CRDMDB none;  // no database open: no instrument is found
    ldb_security_info a{}, b{};
    bool removeA = true, removeB = true;
    ASSERT_TRUE(kz::logon::ReadSecurityRecord(none, current.data(), current.size(), 0, a, removeA));
    ASSERT_TRUE(kz::logon::ReadSecurityRecord(none, older.data(), older.size(), 0, b, removeB));
    // Both layouts give byte-identical records.
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    EXPECT_FALSE(removeB);
    EXPECT_EQ(b.face_value, 1000);

    // Anything shorter than the layout is not read at all.
    Bytes cut(current.begin(), current.begin() + 240);
    // 240 bytes is shorter than either layout, and ReadSecurityRecord returns false.
    hostmsg::SetMessageLength(cut.data(), 240);
    EXPECT_FALSE(kz::logon::ReadSecurityRecord(none, cut.data(), cut.size(), 0, a, removeA));
}

// A 7324 quantity-limit list: user at 38, the stamp's high word at 42 and low word at 46, count at
// 50, and 28-byte entries from 62. Each entry holds a symbol (10), buy set, buy used, sell set
// (here -1), sell used, then 'N' at 26.
Bytes Suoql(int16_t count, int entries, uint32_t stampLow)
{
    Bytes m = HostMessage(7324, 62 + 28 * entries);
    hostmsg::PutU32BE(&m[38], 4711);
    hostmsg::PutU32BE(&m[42], 0x11223344);
    hostmsg::PutU32BE(&m[46], stampLow);
    hostmsg::PutU16BE(&m[50], static_cast<uint16_t>(count));
    for (int i = 0; i < entries; ++i) {
        uint8_t* e = &m[62 + 28 * static_cast<std::size_t>(i)];
        PutText(e, 10, i == 0 ? "ACME" : "BETA");
        hostmsg::PutU32BE(e + 10, 1000);
        hostmsg::PutU32BE(e + 14, 10);
        hostmsg::PutU32BE(e + 18, static_cast<uint32_t>(-1));
        hostmsg::PutU32BE(e + 22, 20);
        e[26] = 'N';
    }
    return m;
}

TEST_P(ConvLdb, QuantityLimitsAreStoredAndTheirStampReturnsInTheSecondRequest)
{
    gApp.m_MarketSession[market].m_lUserId = 4711;
    // A count larger than what arrived stores nothing.
    EXPECT_EQ(Handle(Suoql(3, 2, 0x55)), 0);
    SUOQL_RECORD r{};
    EXPECT_NE(db.ReadSUOQLFirstRecord(&r, static_cast<int16_t>(market)), 0);

    EXPECT_EQ(Handle(Suoql(2, 2, 0x55)), 0);
    ASSERT_EQ(db.ReadSUOQLFirstRecord(&r, static_cast<int16_t>(market)), 0);
    EXPECT_STREQ(r.symbol, "ACME");
    EXPECT_EQ(r.buy_set_limit, 1000);
    EXPECT_EQ(r.buy_used_limit, 10);
    EXPECT_EQ(r.sell_set_limit, -1);
    EXPECT_EQ(r.sell_used_limit, 20);

    struct Case
    {
        bool multi;
        std::size_t length;
    };
    // After 7308 the helper sends 7323 with the user and the stamp stored from the 7324. The
    // request is 510 bytes with one stream and 482 with m_bMultiStream set.
    for (Case c : {Case{false, 510}, Case{true, 482}}) {
        SCOPED_TRACE(c.length);
        gApp.m_bMultiStream[market] = c.multi ? 1 : 0;
        // ClearRequests drops the earlier requests, so LastRequest is the one this 7308 caused.
        ClearRequests(market);
        EXPECT_EQ(Handle(HostMessage(7308, 38)), 1);
        Bytes e(c.length, 0);
        hostmsg::SetTransactionCode(e.data(), 7323);
        hostmsg::SetMessageLength(e.data(), static_cast<int16_t>(c.length));
        hostmsg::PutU32BE(&e[38], 4711);
        hostmsg::PutU32BE(&e[42], 0x11223344);
        hostmsg::PutU32BE(&e[46], 0x55);
        EXPECT_EQ(LastRequest(market), e);
    }
}

TEST_P(ConvLdb, SecondRequestWithoutAStampActsForTheDealer)
{
    CMarketSession& s = gApp.m_MarketSession[market];
    s.m_lUserId = 4711;
    // A manager (type 1) acting for a dealer: the 7323 carries the dealer 3021, and the stamp is
    // zero because no 7324 was handled.
    s.m_nManagerType = 1;
    s.m_lActingUserId = 3021;
    EXPECT_EQ(Handle(HostMessage(7308, 38)), 1);
    Bytes e(510, 0);
    hostmsg::SetTransactionCode(e.data(), 7323);
    hostmsg::SetMessageLength(e.data(), 510);
    hostmsg::PutU32BE(&e[38], 3021);
    EXPECT_EQ(LastRequest(market), e);

    // With no interactive window the request cannot go out: the 7308 returns 0 and leaves the
    // failure text as the status.
    gApp.SetNetworkWindow(market, nullptr);
    EXPECT_EQ(Handle(HostMessage(7308, 38)), 0);
    EXPECT_STREQ(helper->GetStatusText(), "Communications has failed - Call Support");
}

} // namespace

} // namespace kzt_logon_conversation_ldb_test
