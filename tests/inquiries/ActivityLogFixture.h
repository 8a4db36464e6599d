/*
 * Sets up a fixture for CActivityLogHelperCM on a real CRDMDB opened in a fresh /tmp folder,
 * holding one security, BOND1, and criteria that match it. Tests store order entries built by
 * Activity and make a helper whose host sender is a lambda that collects the bytes into sent. They
 * also build 1051 replies with Reply to feed back. Setting postWorks to false makes that sender
 * refuse, so a test can see how the helper handles a failed send; Numbers reads back the order
 * numbers of the rows the helper holds.
 */
#pragma once
// Individual databases holding the activity of one lending-market security, a helper on them, and
// the requests the helper hands to the host.
#include "core/ByteWriter.h"
#include "core/UtilTime.h"
#include "hostcomm/HostMessage.h"
#include "inquiries/CActivityLogHelperCM.h"
#include "localdb/CRDMDB.h"
#include "support/TempDatabases.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using Numbers_t = std::vector<double>;

class ActivityLogTest : public ::testing::Test
{
protected:
    static constexpr const char* kDate = "25DEC2027";
    static constexpr int32_t kToken = 150077;

    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so the buffer must be writable; TearDown removes the
        // folder and everything in it.
        char tmpl[] = "/tmp/kz_actlog_XXXXXX";
        folder = mkdtemp(tmpl);
        ASSERT_TRUE(dbs.Open(folder, std::chrono::milliseconds(200)));
        AddSecurity("BOND1", kToken);
        SetCriteria("BOND1", "ALL");
        session.market = 1;
        session.userType = 0;
        session.managerType = 0;
        session.branchId = 3;
        session.userId = 202;
    }

    void TearDown() override
    {
        dbs.Close();
        std::filesystem::remove_all(folder);
    }

    static int32_t Expiry()
    {
        uint16_t d[3] = {}, t[3] = {};
        // The expiry is parsed from kDate, so the security and every stored entry share one expiry
        // that matches the criteria's settlement date.
        return static_cast<int32_t>(UtilTime::ParseHostDateTime(d, kDate, t, nullptr));
    }

    void AddSecurity(const char* symbol, int32_t token)
    {
        ldb_security_info s{};
        s.token = token;
        std::strcpy(s.instrument_name, "ZORINS");
        std::strcpy(s.symbol, symbol);
        std::strcpy(s.series, "GS");
        s.expiry_date = Expiry();
        s.strike_price = -1;
        std::strcpy(s.option_type, "XX");
        ASSERT_EQ(db.UpdtSecInLDB(s, 0), 0);
    }

    void SetCriteria(const char* symbol, const char* account)
    {
        criteria = ACTIVITY_LOG_CRITERIA{};
        std::strcpy(criteria.marketType, "N");
        std::strcpy(criteria.instrument, "ZORINS");
        std::strcpy(criteria.symbol, symbol);
        std::strcpy(criteria.series, "GS");
        std::strcpy(criteria.settlementDate, kDate);
        std::strcpy(criteria.userId, "202");
        std::strcpy(criteria.tradingMemberId, "M0001");
        std::strcpy(criteria.branch, "3");
        std::strcpy(criteria.account, account);
    }

    // An order entry of the normal market as the order store keeps it (buy prices negated).
    static ldb_order_info Activity(double number, int16_t kind = 1, int16_t side = 2, int32_t price = 1000)
    {
        ldb_order_info r{};
        r.state = kind;
        r.order_no = number;
        std::strcpy(r.instrument_name, "ZORINS");
        std::strcpy(r.symbol, "BOND1");
        std::strcpy(r.series, "GS");
        r.expiry_date = Expiry();
        r.strike_price = -1;
        std::strcpy(r.option_type, "XX");
        r.book_group = 1;
        r.side = side;
        // A buy at price 1000 is stored as -1000, while a sell keeps 1000.
        r.price = side == 1 ? -price : price;
        r.qty_remaining = 100;
        r.validity = '0';
        // Activity time grows with the number, so order 3 gets 30 and entries have a known order
        // by time.
        r.last_activity_time = static_cast<int32_t>(number) * 10;
        r.client_type = 1;
        std::strcpy(r.account, "AC1");
        std::strcpy(r.settlor, "PART01");
        return r;
    }

    void Store(const ldb_order_info& r, int16_t market = 1) { ASSERT_EQ(db.AddOrdConOutLDB(&r, market), 0); }
    void StoreMany(int count)
    {
        // Order numbers run from 1 to count, and each entry is a default sell.
        for (int i = 1; i <= count; ++i)
            Store(Activity(i));
    }

    CActivityLogHelperCM MakeHelper()
    {
        return CActivityLogHelperCM(db, session, [this](const uint8_t* data, std::size_t size) {
            // A refused send records nothing, so sent holds only the requests the sender accepted.
            if (!postWorks)
                return false;
            sent.emplace_back(data, data + size);
            return true;
        });
    }

    static std::vector<double> Numbers(const CActivityLogHelper& h)
    {
        std::vector<double> out;
        // Only the first m_nRowCount rows are read; any rows past it are ignored.
        for (int i = 0; i < h.m_nRowCount; ++i)
            out.push_back(h.m_Rows[i].orderNo);
        return out;
    }

    // A reply 1051 as the transport delivers it: header in processor order, body big-endian.
    struct ReplyRecord
    {
        uint32_t user = 202;
        double orderNo = 0;
        int16_t buySell = 2;
        uint32_t qty = 10;
        int32_t price = 0;
        uint8_t terms = 0;
        int32_t trigger = 0;
        uint32_t tradeNo = 0;
        const char* activity = "  ";
        uint32_t time = 0;
        const char* key = "KEY00000";
    };
    static std::vector<uint8_t> Reply(const std::vector<ReplyRecord>& recs, int16_t claimed = -1)
    {
        // A 40-byte header plus 60 bytes per record, so two records make 160 bytes; that size is
        // also written as the message length.
        std::vector<uint8_t> m(40 + 60 * recs.size(), 0);
        hostmsg::SetTransactionCode(m.data(), 1051);
        hostmsg::SetMessageLength(m.data(), static_cast<int16_t>(m.size()));
        hostmsg::ByteWriter w(m.data(), m.size());
        // The record count at offset 38 is the real count unless claimed is given, which lets a
        // test claim more or fewer records than were written.
        w.I16(38, claimed >= 0 ? claimed : static_cast<int16_t>(recs.size()));
        for (std::size_t i = 0; i < recs.size(); ++i)
        {
            const std::size_t at = 40 + 60 * i;
            const ReplyRecord& r = recs[i];
            w.U32(at, r.user).F64(at + 6, r.orderNo).I16(at + 14, r.buySell).U32(at + 16, r.qty);
            w.I32(at + 20, r.price).I32(at + 38, r.trigger).U32(at + 42, r.tradeNo).U32(at + 48, r.time);
            // Terms, the two activity characters and the eight key characters are copied as raw
            // bytes, not through the writer.
            m[at + 24] = r.terms;
            std::memcpy(&m[at + 46], r.activity, 2);
            std::memcpy(&m[at + 52], r.key, 8);
        }
        return m;
    }

    std::string folder;
    CRDMDB db;
    kztest::TempDatabases dbs{db};
    ACTIVITY_LOG_CRITERIA criteria{};
    CActivityLogHelperCM::Session session;
    bool postWorks = true;
    std::vector<std::vector<uint8_t>> sent;
};
