/*
 * Feeds CZORAOnlineBackup writers from an in-memory CRDMDB subclass whose readers return seeded
 * records and fixed lookups, and has them write into a temporary folder. A test fills db.records,
 * adjusts categories and criteria, then calls Run, which resolves the folder through
 * CheckBackupFile before RunBackup, and reads the result back with File. Writers hold the
 * fixture's db by pointer, so no writer may outlive the fixture. Message boxes go to boxes, where
 * tests read their texts and queue answers.
 */
#pragma once
// A lending-market database of a few seeded records (no file behind it), a folder for the
// backup files and the session values the lines print.
#include "backup/CZORAOnlineBackup.h"
#include "core/UtilTime.h"
#include "localdb/CRDMDB.h"
#include "localdb/ldb_records_clients.h"
#include "platform/KzMessageBox.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace kztest {

// Host seconds of a date and a time text.
inline i32 HostTime(const char* date, const char* time)
{
    // The two zeroed arrays are scratch for the parser; only its return value is kept, narrowed to
    // i32.
    uint16_t d[3] = {};
    uint16_t t[3] = {};
    return i32(UtilTime::ParseHostDateTime(d, date, t, time));
}

class SeededOrderDB : public CRDMDB {
public:
    std::vector<ldb_order_info> records;
    bool securityKnown = true;
    // The client master's accounts and the reader's answer (-2 with a list, 7 without).
    std::vector<std::string> clients;
    int16_t clientResult = 7;

    int16_t ReadAllCliAcc(std::vector<const ldb_client_info*>& out) override
    {
        // Each account gets a value-initialised record, so strncpy with one byte less than the
        // field always leaves a terminating NUL and cuts longer accounts. The records come from
        // new and nothing in this class deletes them; clientResult is returned whether or not any
        // were added.
        for (const std::string& account : clients) {
            auto* c = new ldb_client_info{};
            std::strncpy(c->account_number, account.c_str(), sizeof c->account_number - 1);
            out.push_back(c);
        }
        return clientResult;
    }

    int16_t GetOrderTradeInfo(LdbList<ldb_order_info>& out, int16_t dbIndex) override
    {
        // Output is cleared first and each seed is copied, so a run never changes db.records; any
        // index but 1, and an empty seed list, answer -2.
        out.clear();
        if (dbIndex != 1)
            return -2;
        for (const ldb_order_info& r : records)
            out.push_back(std::make_unique<ldb_order_info>(r));
        return out.empty() ? -2 : 0;
    }
    int16_t IsValidSecurity(ldb_security_key key, ldb_security_info* out) override
    {
        // Only while securityKnown is set, and only for option type "XX" with strike -1, is a
        // security filled; its company name and dpr become columns 5 and 31 of the order line.
        if (!securityKnown || std::strcmp(key.option_type, "XX") != 0 || key.strike_price != -1)
            return 1;
        *out = ldb_security_info{};
        std::memcpy(out->instrument_name, key.instrument_name, sizeof out->instrument_name);
        std::strcpy(out->company_name, "ABC LIMITED");
        std::strcpy(out->dpr, "2.00-3.00");
        return 0;
    }
    int16_t GetInstrumentInfo(const char* name, ldb_instrument_info* out) override
    {
        *out = ldb_instrument_info{};
        // "EQ" and "BOND" are the only names that succeed; any other returns 1 with the output
        // left zeroed.
        if (std::strcmp(name, "EQ") == 0)
            out->instrument_id = 5;
        else if (std::strcmp(name, "BOND") == 0)
            out->instrument_id = 9;
        else
            return 1;
        std::strncpy(out->instrument_name, name, 6);
        return 0;
    }
};

class BackupFixture : public ::testing::Test {
protected:
    const i32 kEntry = HostTime("15DEC2026", "10:15:30");
    const i32 kTradeTime = HostTime("15DEC2026", "10:20:00");

    SeededOrderDB db;
    QTemporaryDir folder;
    kz::MessageBoxRecorder boxes;
    BACKUP_CATEGORY categories[2];
    BACKUP_CRITERIA criteria;

    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        criteria.Reset();
        // Both kinds are chosen with both sides; the tests treat {1, 0, 0} as a kind chosen
        // without a side.
        categories[backup::kOrders] = {1, 1, 1, QString(), 0, 0};
        categories[backup::kTrades] = {1, 1, 1, QString(), 0, 0};
        BACKUP_CRITERIA::Set(criteria.szClientAc, QStringLiteral("All"));
        BACKUP_CRITERIA::Set(criteria.szMemberId, QStringLiteral("ABC"));
        BACKUP_CRITERIA::Set(criteria.szInstrument, QStringLiteral("ALL"));
        criteria.lStartTime = HostTime("15DEC2026", "09:00:00");
        criteria.lEndTime = HostTime("15DEC2026", "11:00:00");
    }

    // A lend order as the individual database keeps it.
    ldb_order_info Order() const
    {
        // Value-initialised, so every field not set below is zero, including trigger_price,
        // fill_condition, good_till, remarks and counter_party, which the column cases change.
        ldb_order_info r{};
        r.state = 1;
        r.marker = 1;
        r.order_no = 1234567;
        std::strcpy(r.instrument_name, "EQ");
        std::strcpy(r.symbol, "ABC");
        std::strcpy(r.series, "X1");
        r.expiry_date = HostTime("30JAN2026", nullptr);
        r.disclosed_qty = 10;
        r.disclosed_qty_remaining = 5;
        r.qty_remaining = 90;
        r.total_qty = 100;
        r.price = 250;
        std::strcpy(r.tm_id, "TM01");
        r.side = 2;
        r.client_type = 1;
        std::strcpy(r.account, "CL1");
        r.book_type = 1;
        r.book_group = 1;
        r.entry_time = kEntry;
        r.participant_type = ' ';
        r.traded_qty = 10;
        r.price_kind = '0';
        r.validity = '0';
        r.branch_no = 7;
        r.state_time = kEntry;
        std::strcpy(r.lending_participant, "PART1");
        return r;
    }
    // A recall trade on the borrow side.
    ldb_order_info Trade() const
    {
        ldb_order_info r = Order();
        r.state = 11;
        r.marker = 2;
        r.trade_no = 501;
        r.side = 1;
        std::strcpy(r.recall_repay, "rc");
        r.trade_qty = 10;
        r.trade_price = 250;
        r.participant_type = '\0';
        r.trade_time = kTradeTime;
        r.state_time = 0;
        return r;
    }

    std::unique_ptr<CZORAOnlineBackup> Writer(bool periodic = false) const
    {
        auto w = std::make_unique<CZORAOnlineBackup>();
        // The const_cast is needed because this method is const while SetDatabase takes a
        // non-const pointer; user id 42 prints as column 9 of both lines.
        w->SetDatabase(const_cast<SeededOrderDB*>(&db));
        BACKUP_SESSION s;
        s.bLoggedOff = false;
        s.lUserId = 42;
        w->SetSession(s);
        // RunBackup asks this function whether the database opened;
        // ADatabaseThatDoesNotOpenIsReported swaps in one that fails.
        w->SetOpenDatabase([] { return true; });
        w->m_bPeriodic = periodic ? 1 : 0;
        return w;
    }
    // A run as the dialog makes it: the folder through the file checks, then the run.
    int Run(bool allBuy = false, bool allSell = false, bool periodic = false)
    {
        auto w = Writer(periodic);
        QString path = folder.path();
        // Only the orders kind is checked here, yet BothFilesAreWrittenByteForByte finds the
        // trades file in the same folder.
        w->CheckBackupFile(backup::kOrders, path, categories);
        return w->RunBackup(allBuy, allSell, categories, criteria);
    }
    QByteArray File(const char* name) const
    {
        QFile f(QDir(folder.path()).filePath(QString::fromLatin1(name)));
        // A file that cannot be opened reads as empty, so an isEmpty check treats missing and
        // empty files alike.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void WriteFile(const char* name, const QByteArray& bytes) const
    {
        QFile f(QDir(folder.path()).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

} // namespace kztest
