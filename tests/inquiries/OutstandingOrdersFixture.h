/*
 * Each test gets a fresh database folder with contract BOND1 under token 77, and an
 * OO_CRITERIA_REF whose pCriteria points at the fixture's own criteria, so whatever the model
 * writes back into the criteria can be checked by the test. Tests store orders with
 * Store(Order(...)), build a model with MakeModel over the same db and session, and read pages
 * back with Numbers. ref and session name the same user and branch, so the model's id check passes
 * unless a test changes one of them.
 */
#pragma once
// A lending-market individual database with one or more contracts of open orders, and the
// criteria an outstanding orders window would hand its model.
#include "core/UtilTime.h"
#include "inquiries/COSOrdersZORA.h"
#include "localdb/CRDMDB.h"
#include "support/TempDatabases.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

class OutstandingOrdersTest : public ::testing::Test
{
protected:
    static constexpr const char* kExpiry = "25DEC2027";

    void SetUp() override
    {
        // mkdtemp rewrites the template in place, so it must be a writable array, not a string
        // literal; TearDown removes the folder again.
        char tmpl[] = "/tmp/kz_inq_XXXXXX";
        folder = mkdtemp(tmpl);
        ASSERT_TRUE(dbs.Open(folder, std::chrono::milliseconds(200)));
        AddSecurity("BOND1", 77);
        SetCriteria("BOND1", "ALL");
        ref.pCriteria = &criteria;
        std::strcpy(ref.BrokerId, "M0001");
        ref.BranchId = 3;
        ref.UserId = 202;
        // A single space as account matches orders of every account, so totals also count another
        // account's orders.
        std::strcpy(ref.Account, " ");
        session.userId = 202;
        session.branchId = 3;
    }

    void TearDown() override
    {
        dbs.Close();
        std::filesystem::remove_all(folder);
    }

    static int32_t Expiry()
    {
        uint16_t d[3] = {}, t[3] = {};
        return static_cast<int32_t>(UtilTime::ParseHostDateTime(d, kExpiry, t, nullptr));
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
        s.market[0].status = 2;
        ASSERT_EQ(db.UpdtSecInLDB(s, 0), 0);
    }

    void SetCriteria(const char* symbol, const char* book)
    {
        // Reset first so fields a test set directly, such as settlementDate, do not carry over
        // into the next case.
        criteria = INQUIRY_CRITERIA{};
        std::strcpy(criteria.instrument, "ZORINS");
        std::strcpy(criteria.symbol, symbol);
        std::strcpy(criteria.series, "GS");
        std::strcpy(criteria.settlementDate, kExpiry);
        std::strcpy(criteria.bookType, book);
    }

    // An open order as the order store keeps it: buy prices and key prices negated.
    ldb_order_info Order(double number, int16_t side, int32_t price, int16_t book = 1, const char* symbol = "BOND1")
    {
        ldb_order_info r{};
        r.state = 1;
        r.marker = 1;
        r.order_no = number;
        std::strcpy(r.instrument_name, "ZORINS");
        std::strcpy(r.symbol, symbol);
        std::strcpy(r.series, "GS");
        r.expiry_date = Expiry();
        r.side = side;
        r.book_type = book;
        r.price = side == 1 ? -price : price;
        r.price_order_value = r.price;
        r.entry_time = static_cast<int32_t>(number);
        // Every order has 100 remaining, so totals grow by 100 per counted order: nine stored buy
        // orders give TotalBuyQty 900.
        r.qty_remaining = 100;
        r.client_type = 1;
        std::strcpy(r.account, "AC1");
        return r;
    }

    void Store(const ldb_order_info& r) { ASSERT_EQ(db.AddOrdConOutLDB(&r, 1), 0); }

    COSOrdersZORA MakeModel()
    {
        // The callback captures this, so a model must not outlive its fixture; with postWorks
        // false it reports failure and records nothing, which the model reports as status 65109.
        return COSOrdersZORA(db, session, [this](const uint8_t* data, std::size_t size) {
            if (!postWorks)
                return false;
            sent.emplace_back(data, data + size);
            return true;
        });
    }

    static std::vector<double> Numbers(const RECORD_DATA* rows, int count)
    {
        std::vector<double> out;
        for (int i = 0; i < count; ++i)
            out.push_back(rows[i].OrderNo);
        return out;
    }

    std::string folder;
    CRDMDB db;
    // Declared after db because it is constructed with a reference to it, and members are
    // initialised in declaration order.
    kztest::TempDatabases dbs{db};
    INQUIRY_CRITERIA criteria{};
    OO_CRITERIA_REF ref{};
    COSOrdersZORA::Session session;
    bool postWorks = true;
    std::vector<std::vector<uint8_t>> sent;
};
