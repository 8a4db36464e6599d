/*
 * Sets up each trade test: the constructor installs TradeDb as the local database, routes every
 * host post into `posted` with `postResult` as its outcome, and logs market 1 on as user 4711 of
 * member BRK01. The destructor undoes these steps in reverse order. TradeDb overrides five
 * look-ups of NotFoundDB and answers each from its public fields, read at call time, so a test
 * changes `db` (hasTrade, bothLegs, hasSecurity, the stored trade) before calling LoadTrade or
 * Validate. The read counters and the last security key let a test prove which look-ups a path
 * made or skipped.
 */
#pragma once
// A lending-market trade object over a scripted local database (one stored trade, one security,
// two participants) and a request poster that records what would go to the host.
#include "shell/FrameLogonDb.h"

#include "localdb/ldb_records_clients.h"
#include "ordertrade/COTHostHelperZORA.h"
#include "session/CAppSession.h"
#include "tradewindow/CTradeZORA.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>
#include "support/FakeServices.h"
#include <optional>

namespace kztest {

// Zero-fills the array, then copies at most N-1 characters, so the last byte always stays a
// terminator and longer text is cut: "BRK01" into char[4] gives "BRK".
template <std::size_t N>
void Put(char (&field)[N], const char* text)
{
    std::memset(field, 0, N);
    std::strncpy(field, text, N - 1);
}

class TradeDb : public NotFoundDB {
public:
    // Serves the single stored trade. It returns 1 when hasTrade is off or the index is not 1.
    // Otherwise it copies `trade` into the row and sets status 3 for a trade on both legs, 0
    // otherwise. The asked number is ignored, so tests set trade.trade_no to control which number
    // comes back.
    int16_t UpdateTrdIdxFillNoLastTrdStatus(uint32_t tradeNo, int16_t* status, ldb_order_info* row,
                                            int16_t dbIndex) override
    {
        // Counted before any check, so a miss still counts as a read.
        ++tradeReads;
        if (!hasTrade || dbIndex != 1)
            return 1;
        *row = trade;
        *status = bothLegs ? 3 : 0;
        (void)tradeNo;
        return 0;
    }
    int16_t GetInstrument(ldb_symbol_series_key key, char* name) override
    {
        // Every series is reported as the EQUITY instrument, whatever the key.
        std::strcpy(name, "EQUITY");
        (void)key;
        return 0;
    }
    int16_t IsValidSecurity(ldb_security_key key, ldb_security_info* out) override
    {
        // Recorded even when the look-up then fails, so a test can inspect the key the trade
        // object built.
        lastSecurityKey = key;
        if (!hasSecurity)
            return -2;
        *out = security;
        return 0;
    }
    int16_t GetParticpantInfo(const unsigned char* key20, ldb_participant_info* out) override
    {
        ++participantReads;
        char id[17] = {};
        // Bytes 4 to 19 of the 20-byte key hold the id; the 17-byte buffer keeps it terminated for
        // the exact strcmp below, and no match gives -2.
        std::memcpy(id, key20 + 4, 16);
        for (const auto& p : participants)
            if (std::strcmp(p.id, id) == 0) {
                *out = p;
                return 0;
            }
        return -2;
    }

    int16_t SearchClientDB(const std::string&, const unsigned char* searchKey, std::vector<const ldb_client_info*>& out,
                           int32_t market, const std::string&) override
    {
        // Matches by account number for market 1 only; each hit is pushed as a new heap copy of
        // the stored client.
        const auto* key = reinterpret_cast<const CLIENT_SEARCH_KEY*>(searchKey);
        for (const ldb_client_info& c : clients)
            if (market == 1 && std::strcmp(c.account_number, key->account_number) == 0)
                out.push_back(new ldb_client_info(c));
        // -2 only when `out` is still empty, so entries already in it before the call also count
        // as found.
        return out.empty() ? -2 : 0;
    }

    ldb_order_info trade{};
    std::vector<ldb_client_info> clients;
    bool hasTrade = true;
    bool bothLegs = false;
    ldb_security_info security{};
    bool hasSecurity = true;
    ldb_security_key lastSecurityKey{};
    // P2 and P9 from the constructor; any other id, such as PX, is not found.
    std::vector<ldb_participant_info> participants;
    int tradeReads = 0;
    int participantReads = 0;
};

class TradeFixture : public ::testing::Test {
protected:
    TradeFixture()
    {
        SetKovaPlusDB(&db);
        // postResult is read at each post, so a test may change it between sends.
        requestPoster.emplace([this](int, const u8* m, std::size_t n) {
            posted.emplace_back(m, m + n);
            return postResult;
        });
        CMarketSession& s = gApp.m_MarketSession[1];
        s.m_lUserId = 4711;
        s.m_nUserType = 0;
        Put(s.m_szBrokerId, "BRK01");
        s.m_bLoggedOn = 1; // the lending market alone: the trade window offers "ZORA"

        // Trade 900: the member borrowed 100 at 12.50 from BRK02, participant P1 on its leg.
        ldb_order_info& t = db.trade;
        t.trade_no = 900;
        t.trade_qty = 100;
        // Prices are held in hundredths: 1250 loads as "12.50".
        t.trade_price = 1250;
        // Side 1 loads as a borrow (nSide 1), side 2 as a lend.
        t.side = 1;
        t.state = 2;
        Put(t.symbol, "IDZO");
        Put(t.series, "SL");
        t.expiry_date = 0;
        Put(t.tm_id, "BRK01");
        Put(t.counter_party, "BRK02");
        Put(t.borrowing_participant, "P1");
        Put(t.lending_participant, "PL");

        // A lot of 10 makes 15 an invalid quantity and 50 a valid one; amount caps the quantity,
        // which a test lowers to 40 to refuse 50.
        db.security.regular_lot = 10;
        db.security.amount = 1.0e6;
        AddParticipant("P2", ' ');
        // Status 'S' makes P9 a participant that Validate refuses, while P2 with a blank status is
        // accepted.
        AddParticipant("P9", 'S');
    }
    ~TradeFixture() override
    {
        // The poster is released first, then the database is unset and market 1's session reset.
        requestPoster.reset();
        SetKovaPlusDB(nullptr);
        gApp.m_MarketSession[1].Reset();
    }
    void AddParticipant(const char* id, char status)
    {
        ldb_participant_info p{};
        Put(p.id, id);
        p.status = status;
        p.market = 1;
        db.participants.push_back(p);
    }
    // Loads trade 900 for `action` and expects it from the database.
    ORDER_RECORD Loaded(i16 action)
    {
        ORDER_RECORD r{};
        r.nMode = action;
        EXPECT_EQ(trade.LoadTrade(900, &r), 1);
        return r;
    }

    TradeDb db;
    CTradeZORA trade;
    std::vector<std::vector<u8>> posted;
    int postResult = 1;
    // Optional so the destructor can end the hook explicitly before the database goes.
    std::optional<kztest::HostRequestsThrough> requestPoster;
};

} // namespace kztest
