/*
 * Fixture for the order status tests. Each test opens the databases in a fresh temporary folder
 * and deletes the folder afterwards. Order and Trade build database rows, and Reply builds a raw
 * reply 1031 with its fields at fixed byte offsets.
 */
#pragma once
// Both markets' individual databases in a temporary folder, and replies 1031 as the host sends them.
#include "core/ByteWriter.h"
#include "hostcomm/HostMessage.h"
#include "localdb/CRDMDB.h"
#include "orderstatus/COrderStatusCM.h"
#include "support/TempDatabases.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

class OrderStatusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the XXXXXX in place, so the template must be a writable array rather
        // than a literal.
        char tmpl[] = "/tmp/kz_ordstat_XXXXXX";
        folder = mkdtemp(tmpl);
        ASSERT_TRUE(dbs.Open(folder, std::chrono::milliseconds(200)));
    }

    void TearDown() override
    {
        // The databases are closed before their folder is deleted.
        dbs.Close();
        std::filesystem::remove_all(folder);
    }

    static ldb_order_info Order(double number)
    {
        ldb_order_info r{};
        r.state = 1;
        r.marker = 1;
        r.order_no = number;
        std::strcpy(r.symbol, "BOND1");
        r.side = 2;
        r.total_qty = 500;
        r.qty_remaining = 300;
        return r;
    }

    static ldb_order_info Trade(double number, int16_t state, int32_t tradeNo, int32_t time)
    {
        ldb_order_info r = Order(number);
        r.state = state;
        // Marker 2 marks a trade row of the same order. Its values derive from tradeNo: tradeNo 3
        // gives trade_qty 30 and trade_price 10003.
        r.marker = 2;
        r.trade_no = tradeNo;
        r.trade_time = time;
        r.trade_qty = 10 * tradeNo;
        r.trade_price = 10000 + tradeNo;
        return r;
    }

    struct Entry
    {
        uint32_t tradeNo, qty;
        int32_t price;
        uint32_t time;
    };

    // A good reply 1031 with its count at 116 (the count may claim more entries than are sent).
    static std::vector<uint8_t> Reply(double orderNo, const std::vector<Entry>& entries, int16_t count)
    {
        // The fixed part is 118 bytes and each entry takes 30 bytes from offset 118. Two entries
        // make 178 bytes, and that size is also written as the message length.
        std::vector<uint8_t> m(118 + 30 * entries.size(), 0);
        hostmsg::SetTransactionCode(m.data(), 1031);
        hostmsg::SetMessageLength(m.data(), static_cast<int16_t>(m.size()));
        hostmsg::ByteWriter w(m.data(), m.size());
        w.I16(40, 1).U32(42, 999).I32(46, 12345).I32(50, 0).U32(54, 7).U32(58, 0).U32(62, 40);
        // The record test reads these flag bits as terms "AON" and validity "GTC".
        m[66] = 0x02 | 0x08;
        w.F64(68, orderNo).I16(76, 2);
        std::memcpy(m.data() + 78, "ACCOUNT123", 10);
        w.U32(92, 500).U32(96, 300).U16(100, 2);
        std::memcpy(m.data() + 102, "PARTICIPANT1", 12);
        // The count is written as given, independent of entries.size(), so a test can make it
        // disagree with the bytes sent.
        w.I16(116, count);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const std::size_t at = 118 + 30 * i;
            w.U32(at, entries[i].tradeNo).U32(at + 4, entries[i].qty).I32(at + 8, entries[i].price).U32(at + 20, entries[i].time);
            // The byte at entry offset 12 is the one the record test expects as ActivityKey[0].
            m[at + 12] = 0xAB;
        }
        return m;
    }

    std::string folder;
    CRDMDB db;
    kztest::TempDatabases dbs{db};
};
