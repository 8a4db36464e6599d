#pragma once
// The net position on a real individual database of the lending market in the test's folder,
// with the security master and the stored market pictures stood in by two small tables, and a
// sheet opened on it as the net position command opens it.
#include "LimitsFixture.h"

#include "core/ByteWriter.h"
#include "core/UtilTime.h"
#include "limits/CNetPositionCM.h"
#include "limits/CNetPositionPage.h"
#include "limits/CNetPositionSheet.h"
#include "localdb/CRDMDB.h"
#include "localdb/ldb_records.h"
#include "localdb/ldb_records_orders.h"
#include "support/TempDatabases.h"
#include "MarketInquiryService.h"

#include <QPushButton>

#include <algorithm>
#include <map>
#include <string>

namespace netpostest {

using namespace limitstest;

// Tokens of the securities and the last traded prices stored locally.
class PricedDB : public CRDMDB
{
public:
    std::map<std::string, int32_t> tokens; // "SYMBOL|SERIES"
    std::map<int32_t, int32_t> prices;     // token -> paise

    int16_t GetCMSecurityInfo(ldb_symbol_series_key key, ldb_security_info* out) override
    {
        const int32_t t = Token(key);
        if (t == 0)
            return -2;
        out->token = t;
        return 0;
    }
    int16_t GetTokenNo(ldb_symbol_series_key key, int32_t* token) override
    {
        *token = Token(key);
        return *token ? 0 : -2;
    }
    int16_t MktInfoExistingInLDB(ldb_market_key key, ldb_market_info* out) override
    {
        auto it = prices.find(key.token);
        if (it == prices.end() || key.book_type != 1)
            return -2;
        out->token = key.token;
        out->last_traded_price = it->second;
        return 0;
    }

private:
    int32_t Token(const ldb_symbol_series_key& k) const
    {
        const std::string s(k.symbol, strnlen(k.symbol, sizeof k.symbol));
        const std::string z(k.series, strnlen(k.series, sizeof k.series));
        auto it = tokens.find(s + "|" + z);
        return it == tokens.end() ? 0 : it->second;
    }
};

struct TradeSpec
{
    const char* account;
    int16_t kind; // 1 client, 2 proprietary
    const char* symbol;
    int16_t side; // 1 buy, 2 sell
    int32_t qty;
    int32_t pricePaise;
    int16_t state = 11;
    int16_t bookType = 1;
    int32_t settleDay = 17; // of December 2026
};

class NetPositionFixture : public LimitsFixture
{
protected:
    PricedDB db;
    kztest::TempDatabases dbs{db};
    double nextOrder = 1000;
    int32_t nextTrade = 1;

    void SetUp() override
    {
        LimitsFixture::SetUp();
        ASSERT_TRUE(dbs.Open(dir.filePath("db").toStdString(), std::chrono::milliseconds(200)));
        gApp.m_pDB = &db;
        db.tokens = {{"ABC|EQ", 11}, {"XYZ|EQ", 22}};
        db.prices = {{11, 1200}};
    }
    void TearDown() override
    {
        gApp.m_pDB = nullptr;
        dbs.Close();
        LimitsFixture::TearDown();
    }

    static int32_t HostDay(int day)
    {
        return static_cast<int32_t>(UtilTime::CalendarSeconds(2026, 12, day, 0) - UtilTime::kHostEpochWallSeconds);
    }

    void AddTrade(const TradeSpec& t)
    {
        ldb_order_info r{};
        r.order_no = nextOrder++;
        r.state = t.state;
        r.marker = 2;
        r.side = t.side;
        r.client_type = t.kind;
        std::strncpy(r.account, t.account, sizeof r.account - 1);
        std::strncpy(r.symbol, t.symbol, sizeof r.symbol - 1);
        std::strncpy(r.series, "EQ", sizeof r.series - 1);
        r.trade_no = nextTrade++;
        r.trade_qty = t.qty;
        r.trade_price = t.pricePaise;
        r.trade_time = 500;
        r.book_type = t.bookType;
        r.expiry_date = HostDay(t.settleDay);
        ASSERT_EQ(db.AddOrdConOutLDB(&r, 1), 0);
    }

    // Two clients and the member's own account in a security priced locally (ABC) and one that
    // is not (XYZ), with a cancelled trade and an auction trade that must change nothing.
    void SeedDay()
    {
        for (const TradeSpec& t : {TradeSpec{"A1", 1, "ABC", 1, 10, 1000}, TradeSpec{"A1", 1, "ABC", 2, 4, 1500},
                                   TradeSpec{"A1", 1, "ABC", 1, 50, 1000, 13}, TradeSpec{"A1", 1, "ABC", 1, 70, 900, 11, 7},
                                   TradeSpec{"B2", 1, "ABC", 1, 5, 1100}, TradeSpec{"A1", 1, "XYZ", 1, 100, 250},
                                   TradeSpec{"B2", 1, "XYZ", 2, 20, 300}, TradeSpec{"AB12", 2, "ABC", 2, 3, 1200}})
            AddTrade(t);
    }

    // The lending market's whole market inquiry reply as the exchange sends it, with every other
    // figure set as well so that a read at the wrong offset shows; a shorter length cuts it.
    static Bytes PriceReply(int32_t token, int32_t paise, int length = 114)
    {
        testhost::MarketQuote quote = testhost::MarketInquiryService::DemoQuote(1);
        quote.token = static_cast<uint32_t>(token);
        quote.lastPrice = paise;
        const Bytes wire = testhost::MarketInquiryService::Reply(1, quote);
        Bytes m = Reply(1001, length);
        std::memcpy(m.data() + hostmsg::kHeaderSize, wire.data() + hostmsg::kHeaderSize,
                    std::min<std::size_t>(m.size(), wire.size()) - hostmsg::kHeaderSize);
        return m;
    }

    static const CLINETPOS* Find(const CNetPositionCM& e, const char* account, const char* symbol)
    {
        for (const auto& p : e.Entries())
            if (std::strcmp(p->account, account) == 0 && std::strcmp(p->symbol, symbol) == 0)
                return p.get();
        return nullptr;
    }
};

} // namespace netpostest
