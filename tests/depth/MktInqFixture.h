#pragma once
// What the market inquiry tests share: a database that knows a few securities, their stored
// market information and year high-low records, and records what the window stores; the one
// market inquiry window, registered under type 11 with a handle of its own.
#include "depth/CMktInq.h"
#include "depth/CMktInqFormats.h"
#include "controls/CGridCtrl.h"
#include "localdb/CRDMDB.h"
#include "localdb/ldb_records.h"
#include "platform/KzGlobalMem.h"
#include "session/CAppSession.h"
#include "support/RecordingWindow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kztest {

class MktInqDb : public CRDMDB {
public:
    std::map<std::string, ldb_security_info> securities;  // by symbol
    std::map<std::pair<int32_t, int16_t>, ldb_market_info> marketInfo; // token, book code
    std::map<uint32_t, ldb_year_high_low_info> yearly;
    std::vector<ldb_year_high_low_info> stored;
    std::map<int32_t, std::string> indicators;
    std::map<std::string, int16_t> instruments;
    std::vector<ldb_market_key> asked;

    ldb_security_info& Add(int32_t token, const char* symbol, int16_t status = 2)
    {
        ldb_security_info s{};
        s.token = token;
        std::strncpy(s.symbol, symbol, sizeof s.symbol - 1);
        for (auto& m : s.market)
            m.status = status;
        return securities[symbol] = s;
    }
    int16_t IsValidSecurity(ldb_security_key key, ldb_security_info* out) override
    {
        auto it = securities.find(key.symbol);
        if (it == securities.end())
            return -2;
        *out = it->second;
        return 0;
    }
    int16_t MktInfoExistingInLDB(ldb_market_key key, ldb_market_info* out) override
    {
        asked.push_back(key);
        auto it = marketInfo.find({key.token, key.book_type});
        if (it == marketInfo.end())
            return -2;
        *out = it->second;
        return 0;
    }
    int16_t YearHighLowExistingInLDB(uint32_t token, ldb_year_high_low_info* out) override
    {
        auto it = yearly.find(token);
        if (it == yearly.end())
            return -2;
        *out = it->second;
        return 0;
    }
    int16_t UpdateYearHighLowData(uint32_t, const ldb_year_high_low_info* source) override
    {
        stored.push_back(*source);
        return 0;
    }
    int16_t GetSecurityIndicator(int32_t token, char* indicator4) override
    {
        auto it = indicators.find(token);
        if (it == indicators.end())
            return -2;
        std::memset(indicator4, ' ', 4);
        std::memcpy(indicator4, it->second.data(), std::min<std::size_t>(3, it->second.size()));
        return 0;
    }
    int16_t GetInstrumentInfo(const char* name, ldb_instrument_info* out) override
    {
        auto it = instruments.find(name);
        if (it == instruments.end())
            return -2;
        *out = ldb_instrument_info{};
        out->instrument_id = it->second;
        return 0;
    }
};

// Writes a big-endian value of `width` bytes, as the store keeps order slots and price levels.
inline void MktPutBE(uint8_t* p, uint64_t v, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        p[i] = uint8_t(v);
        v >>= 8;
    }
}

// A stored market-information record with a best buy and sell; its order slots in the host's
// byte order, as the inquiry store keeps them.
inline ldb_market_info StoredInfo(int32_t token)
{
    ldb_market_info r{};
    r.token = token;
    r.book_type = 1;
    r.traded_qty = 7000000000LL;
    r.last_traded_price = 123456;
    r.net_change_ind = '-';
    r.net_price_change = -250;
    r.last_traded_qty = 75;
    r.last_traded_time = 0;
    r.prev_close = 120000;
    r.open_price = 121000;
    r.high_price = 125000;
    r.low_price = 119500;
    r.year_high = 555;
    r.year_low = 444;
    auto* base = reinterpret_cast<uint8_t*>(&r);
    uint8_t* orders = base + offsetof(ldb_market_info, orders);
    MktPutBE(orders, 1111, 4);
    MktPutBE(orders + 5 * sizeof(ldb_depth_order), 2222, 4);
    // The levels as the inquiry store keeps them: numbers of this machine.
    r.levels[0].quantity = 3000000000LL;
    r.levels[0].price = 123400;
    r.levels[5].quantity = 40;
    r.levels[5].price = 123500;
    return r;
}

inline INQUIRY_ROW MktRow(uint32_t token, const char* symbol, const char* series = "EQ", const char* marketType = "N")
{
    INQUIRY_ROW row{};
    row.token = token;
    std::strcpy(row.marketType, marketType);
    std::strcpy(row.instrument, token >= 150001 ? "SLBINS" : "EQ");
    std::strcpy(row.symbol, symbol);
    std::strcpy(row.series, series);
    std::strcpy(row.settlementDate, "27JAN2027");
    std::strcpy(row.strike, "-1");
    std::strcpy(row.optionType, "XX");
    return row;
}

class MktInqTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gApp.ResetForTest();
        m_old = GetKovaPlusDB();
        SetKovaPlusDB(&db);
        db.Add(11, "ALPHA");
        db.Add(150001, "BOND1");
        m_blocks = kz::LiveBlockCount();
    }
    void TearDown() override
    {
        m_window.reset();
        PumpAll();
        SetKovaPlusDB(m_old);
        EXPECT_EQ(kz::LiveBlockCount(), m_blocks);
    }

    // The window as the factory makes it: with a handle, registered under type 11.
    CMktInq* Window()
    {
        if (!m_window) {
            m_window = std::make_unique<CMktInq>();
            m_window->resize(900, 170);
            m_window->Grid()->resize(880, 150);
            EXPECT_TRUE(m_window->CreateEndpoint());
            EXPECT_GE(gApp.RegisterWindow(CMktInq::kWindowType, m_window.get()), 0);
            gApp.SetTaskFree(CMktInq::kWindowType, 0, true);
        }
        return m_window.get();
    }
    QString Cell(int row, int col) { return Window()->Grid()->GetCellText(row, col); }

    // Hands the window a reply as the glue does, in the host's byte order unless `local`.
    int Give(int market, const mktinq::MKTINQ_FIGURES& f, const INQUIRY_ROW& row, bool local = false)
    {
        std::vector<uint8_t> reply(mktinq::ReplySize(market), 0);
        mktinq::WriteReply(market, f, reply.data(), reply.size());
        if (!local)
            mktinq::ConvertReply(market, reply.data(), reply.size());
        Window()->SetInquiry(row, local ? 0 : 1);
        return Window()->ApplyReply(market, reply.data(), reply.size(), local);
    }

    MktInqDb db;
    std::unique_ptr<CMktInq> m_window;
    CKovaPlusDB* m_old = nullptr;
    long long m_blocks = 0;
};

} // namespace kztest
