/*
 * Seeds the local database before each test with one security under token 150010 and two
 * participants, P1 with a blank status and P9 with status 'S'. The fixture's db is handed to
 * SetKovaPlusDB before seeding, and TearDown sets it back to null before the base class tears
 * down. Tests copy values, security and Order() into locals and change only the copies, so every
 * case starts from the same seeded state unless it rewrites the database itself.
 */
#pragma once
// A seeded local database (one lending security, two participants) and a lending-market order
// object with logged-on market values, for the validation chains.
#include "localdb/LdbFixture.h"
#include "localdb/CKovaPlusDB.h"
#include "orderentry/COrderZORA.h"
#include "platform/KzMessageBox.h"

#include <functional>

class OrderValidationFixture : public LdbTest {
protected:
    void SetUp() override
    {
        LdbTest::SetUp();
        SetKovaPlusDB(&db);
        values.bLoggedOn = true;
        values.cMemberStatus = 'A';
        // Every market index is allowed; the tests switch one index to 0 to reach that market's
        // ineligibility error.
        for (auto& w : values.wMarketAllowed)
            w = 1;
        // The auction-closed case in the tests sets this entry to 2 and expects 10024; 1 is the
        // status its other auction cases run under.
        values.nMarketStatus[3] = 1;
        SET_TEXT(values.szBrokerId, "BRK01");
        values.nMaxGTDDays = 30;

        security.token = 150010;
        SET_TEXT(security.instrument_name, "EQUITY");
        SET_TEXT(security.symbol, "IDZO");
        SET_TEXT(security.series, "SL");
        SET_TEXT(security.option_type, "XX");
        security.expiry_date = -1;
        security.strike_price = -1;
        for (auto& m : security.market) {
            m.eligibility = '1';
            m.status = 2;
        }
        // A lot of 10 makes the base quantity 100 valid and 105 off lot.
        security.regular_lot = 10;
        // Prices count in hundredths here, so 12.50 is 1250, a multiple of the tick 5, while 12.51
        // (1251) is off tick.
        security.tick_size = 5;
        security.amount = 1.0e9;
        security.whole_a = 1000; // upper alert threshold, millionths of the issued capital
        security.whole_b = 500;  // lower
        security.ca_code_b = '3';
        security.recall_allowed = '1';
        security.repay_allowed = '1';
        // The second argument 0 is the one every test passes; seeding must succeed or the test
        // stops here.
        ASSERT_EQ(db.UpdtSecInLDB(security, 0), 0);
        AddParticipant("P1", ' ');
        AddParticipant("P9", 'S');
    }
    void TearDown() override
    {
        SetKovaPlusDB(nullptr);
        LdbTest::TearDown();
    }

    // Writes one participant record through the record store task of slot -1. It begins a
    // transaction, takes a write lock on the participant table, inserts, ends the transaction and
    // frees the lock. A failing ASSERT returns only from this helper, leaving the test failed.
    void AddParticipant(const char* id, char status)
    {
        ldb_participant_info r{};
        SET_TEXT(r.id, id);
        r.market = 1;
        r.status = status;
        kz::recordstore::Task* t = db.GetDBSlot(-1)->task;
        ASSERT_EQ(t->TrBegin("seed"), 0);
        ASSERT_EQ(t->RecLock(ldb::LDB_PARTICIPANT, 'w'), 0);
        ASSERT_EQ(t->FillNew(ldb::LDB_PARTICIPANT, &r), 0);
        ASSERT_EQ(t->TrEnd(), 0);
        t->RecFree(ldb::LDB_PARTICIPANT);
    }

    // A regular-lot BORROW order of 100 at 12.50, DAY, client account AC1, participant P1.
    static ORDER_RECORD Order()
    {
        // The optional fields hold their captions rather than numbers. They pass when the order's
        // terms do not call for the field, but with special terms 2 the caption MF QTY is refused
        // as not digits.
        ORDER_RECORD r{};
        r.nMode = 5;
        SET_TEXT(r.szInstrument, "EQUITY");
        SET_TEXT(r.szSymbol, "IDZO");
        SET_TEXT(r.szSeries, "SL");
        SET_TEXT(r.szExpiryDate, "-1");
        SET_TEXT(r.szStrikePrice, "-1");
        SET_TEXT(r.szOptionType, "XX");
        SET_TEXT(r.szQuantity, "100");
        SET_TEXT(r.szPrice, "12.50");
        SET_TEXT(r.szAccount, "AC1");
        SET_TEXT(r.szParticipant, "P1");
        SET_TEXT(r.szDisclosedQty, "DISCLOSED");
        SET_TEXT(r.szMinFillQty, "MF QTY");
        SET_TEXT(r.szTriggerPrice, "TRG PRICE");
        SET_TEXT(r.szRemarks, "REMARKS");
        r.nSide = 1;
        r.nOrderKind = 1;
        r.nProCli = 2;
        r.nValidity = 1;
        r.nSpecialTerms = 0;
        return r;
    }

    ldb_security_info security{};
    // The base market values that each validation case copies before applying its change.
    COrderMarketValues values;
};
