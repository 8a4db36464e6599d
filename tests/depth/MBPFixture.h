/*
 * Stands in for the local database and a market-by-price window so tests can drive the view
 * without a host. DepthDb answers security, instrument and contract lookups from its maps, and
 * answers market-by-price lookups by rebuilding a stored DepthBook into the store's byte layout.
 * MBPTest resets the application, installs DepthDb in place of the current database, adds three
 * securities and notes the live block count. NewWindow makes windows that `windows` owns. TearDown
 * clears them, pumps, restores the previous database and checks that every block allocated since
 * SetUp was freed.
 */
#pragma once
// What the market-by-price tests share: a database that knows a few securities, instruments and
// stored market-by-price figures, and a window with a handle of its own.
#include "depth/CMBP.h"
#include "depth/DepthSwap.h"
#include "controls/CGridCtrl.h"
#include "hostcomm/HostMessage.h"
#include "localdb/CRDMDB.h"
#include "localdb/ldb_records.h"
#include "core/ORDER_INIT_DATA.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzMessageBox.h"
#include "session/CAppSession.h"
#include "support/RecordingWindow.h"

#include "DepthService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace kztest {

using testhost::DepthBook;
using testhost::DepthService;

class DepthDb : public CRDMDB {
public:
    // Keyed by token; filled by Add and copied out whole by GetSecurityData.
    std::map<int32_t, ldb_security_info> securities;
    // Instrument name to the code GetInstrumentInfo returns as instrument_id; a later Add with the
    // same name overwrites the code.
    std::map<std::string, int16_t> instruments;
    // Market 0 is answered by GetMBPInfoCM, market 1 by GetMBPInfoZORA.
    std::map<std::tuple<int, int32_t, int16_t, int16_t>, DepthBook> stored; // market, token, book, auction
    // Every key passed to Stored, in call order, misses included.
    std::vector<ldb_market_key> asked;
    // Looked up by key.symbol alone; the other key fields are ignored.
    std::map<std::string, std::pair<int32_t, int32_t>> contracts; // symbol -> token, maturity

    // Strings are copied at most one byte short of each field, so the zero-initialised last byte
    // stays a terminator. An existing token is replaced, and the returned reference is to the
    // map's copy, so a caller can still change the record.
    ldb_security_info& Add(int32_t token, const char* instrument, const char* symbol, const char* series, int16_t code)
    {
        ldb_security_info s{};
        s.token = token;
        std::strncpy(s.instrument_name, instrument, sizeof s.instrument_name - 1);
        std::strncpy(s.symbol, symbol, sizeof s.symbol - 1);
        std::strncpy(s.series, series, sizeof s.series - 1);
        std::strcpy(s.option_type, "XX");
        s.expiry_date = -1;
        s.strike_price = -1;
        for (auto& m : s.market)
            m.status = 2;
        instruments[instrument] = code;
        return securities[token] = s;
    }
    int securityReads = 0; // GetSecurityData calls
    int16_t GetSecurityData(int32_t token, ldb_security_info* out) override
    {
        ++securityReads;
        auto it = securities.find(token);
        // On a miss it returns -2 and leaves *out untouched.
        if (it == securities.end())
            return -2;
        *out = it->second;
        return 0;
    }
    int16_t GetInstrumentInfo(const char* name, ldb_instrument_info* out) override
    {
        auto it = instruments.find(name);
        if (it == instruments.end())
            return -2;
        *out = ldb_instrument_info{};
        out->instrument_id = it->second;
        std::strncpy(out->instrument_name, name, sizeof out->instrument_name - 1);
        return 0;
    }
    int16_t ValidateInstrument(const char* name, ldb_instrument_info* out) override { return GetInstrumentInfo(name, out); }
    int16_t GetSecurityToken(ldb_security_key key, int32_t* token) override
    {
        auto it = contracts.find(key.symbol);
        if (it == contracts.end())
            return -2;
        *token = it->second.first;
        return 0;
    }
    int16_t GetSecurityMaturityDate(ldb_security_key key, int32_t* date) override
    {
        auto it = contracts.find(key.symbol);
        if (it == contracts.end())
            return -2;
        *date = it->second.second;
        return 0;
    }
    int16_t GetMBPInfoCM(ldb_market_key key, unsigned char* message, size_t size) override { return Stored(0, key, message, size); }
    int16_t GetMBPInfoZORA(ldb_market_key key, unsigned char* message, size_t size) override { return Stored(1, key, message, size); }

    // The body the store would give: the reply's layout, all of it in processor order.
    static std::vector<uint8_t> NativeReply(int market, const DepthBook& book)
    {
        std::vector<uint8_t> m = DepthService::Reply(market, book);
        depth::SwapMBPMessage(market, m.data(), m.size());
        // Market 0 levels start at 76, are 16 bytes long and lead with an 8-byte field; any other
        // market uses 72, 12 and 4.
        const size_t at = market == 0 ? 76 : 72, size = market == 0 ? 16 : 12, q = market == 0 ? 8 : 4;
        // After the swap, the four consecutive fields of each of the 10 levels are reversed in
        // place once more. For example, market 1 level 2 starts at 72+2*12=96 and reverses bytes
        // 96–99, 100–103, 104–105 and 106–107.
        for (int i = 0; i < 10; ++i) {
            uint8_t* l = m.data() + at + size_t(i) * size;
            std::reverse(l, l + q);
            std::reverse(l + q, l + q + 4);
            std::reverse(l + q + 4, l + q + 6);
            std::reverse(l + q + 6, l + q + 8);
        }
        return m;
    }

private:
    int16_t Stored(int market, const ldb_market_key& key, unsigned char* message, size_t size)
    {
        // The key is recorded before the lookup, so tests can also check keys that found nothing.
        asked.push_back(key);
        auto it = stored.find({market, key.token, key.book_type, key.auction_word});
        // A buffer shorter than the full body is treated like a miss: -2 and nothing written.
        const size_t need = market == 0 ? 266 : 222;
        if (it == stored.end() || size < need)
            return -2;
        const std::vector<uint8_t> body = NativeReply(market, it->second);
        // Only bytes 38 up to need are written, leaving the caller's first 38 bytes as they were;
        // for market 0 that is 266-38=228 bytes.
        std::memcpy(message + 38, body.data() + 38, need - 38);
        return 0;
    }
};

// Defaults to book type 1, the book type the tests' stored keys use.
inline DepthBook Book(uint32_t token, int16_t bookType = 1)
{
    DepthBook b = DepthService::DemoBook(0);
    b.token = token;
    b.bookType = bookType;
    return b;
}

class MBPTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gApp.ResetForTest();
        // The old database is taken before ours is installed so TearDown can put it back.
        m_old = GetKovaPlusDB();
        SetKovaPlusDB(&db);
        db.Add(11, "EQ", "ALPHA", "EQ", 10);
        db.Add(150001, "SLBINS", "BOND1", "SL", 60);
        db.Add(150002, "SLBINS", "BOND2", "SL", 60);
        // Taken last, so the window and network allocations made by tests are what TearDown
        // requires to be freed.
        m_blocks = kz::LiveBlockCount();
    }
    void TearDown() override
    {
        // Windows are destroyed before pumping so anything their destruction posts has run before
        // the block count is compared.
        windows.clear();
        PumpAll();
        SetKovaPlusDB(m_old);
        EXPECT_EQ(kz::LiveBlockCount(), m_blocks);
    }

    // A window as the factory makes it: with a handle, registered under type 5.
    CMBP* NewWindow()
    {
        auto w = std::make_unique<CMBP>();
        w->resize(800, 200);
        // EXPECT, not ASSERT: gtest's fatal assertions need a void function, and this one returns
        // the window.
        EXPECT_TRUE(w->CreateEndpoint());
        EXPECT_GE(gApp.RegisterWindow(CMBP::kWindowType, w.get()), 0);
        // Pair 3 shows as pair 0 in the window; a colour of its own lets the tests tell them apart.
        for (int id = CMBP::ContractGrid; id <= CMBP::PriceGrid; ++id)
            w->Grid(id)->SetHighlightColorPair(kPair3Text, kPair3Back, 3, nullptr, nullptr);
        // The returned raw pointer stays valid until `windows` is cleared.
        windows.push_back(std::move(w));
        return windows.back().get();
    }

    // Gives `w` a security as the inquiry does.
    static void Show(CMBP* w, uint32_t token, int16_t book, const char* instrument, int swap = 1)
    {
        INQUIRY_ROW row{};
        row.token = token;
        std::strcpy(row.marketType, "N");
        std::strncpy(row.instrument, instrument, sizeof row.instrument - 1);
        w->SetToken(token);
        w->SetBookType(book);
        w->SetInquiry(row, swap);
    }

    // Taken by value so a temporary reply can be passed; the bytes live until the call returns.
    static int Apply(CMBP* w, int market, std::vector<uint8_t> message)
    {
        return w->ApplyMessage(market, message.data(), message.size());
    }

    static QString Cell(CMBP* w, int grid, int row, int col) { return w->Grid(grid)->GetCellText(row, col); }
    static constexpr COLORREF kPair3Text = 0x333333, kPair3Back = 0x444444;
    // The palette entry of a cell's background: 0 normal, 1 fall, 2 rise, 3 the normal pair again.
    static int Index(CMBP* w, int grid, int row, int col)
    {
        const long long c = w->Grid(grid)->GetCellHighlightBk(row, col);
        // Any background outside these four colours gives -1.
        return c == 0x009664 ? 0 : c == 0x0000FF ? 1 : c == 0xFF0000 ? 2 : c == kPair3Back ? 3 : -1;
    }
    static bool TextIndexIs3(CMBP* w, int grid, int row, int col)
    {
        // Compares against the text colour NewWindow gives pair 3.
        return w->Grid(grid)->GetCellHighlightText(row, col) == kPair3Text;
    }

    DepthDb db;
    std::vector<std::unique_ptr<CMBP>> windows;
    CKovaPlusDB* m_old = nullptr;
    long long m_blocks = 0;
};

} // namespace kztest
