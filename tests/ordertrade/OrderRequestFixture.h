#pragma once
// A lending-market session and order records as the order window leaves them, for the request
// builders; the test host's decoder reads back what was built.
#include "OrderRequests.h"
#include "hostmsg/OrderTradeTypes.h"
#include "ordertrade/COrderRequestBuilder.h"
#include "session/CMarketSession.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace kztest {

template <std::size_t N>
void SetText(char (&field)[N], const char* text)
{
    std::memset(field, 0, N);
    std::strncpy(field, text, N - 1);
}

class OrderRequestFixture : public ::testing::Test {
protected:
    OrderRequestFixture()
    {
        session.m_nUserType = 0;
        session.m_nBranchId = 12;
        session.m_lUserId = 4711;
        SetText(session.m_szBrokerId, "BRK01");
        session.m_wSystemParams[0] = 3;
        session.m_wSystemParams[1] = 7;
    }

    // A regular-lot BORROW order of 100 at 12.50, validity DAY, client account "AC1".
    static ORDER_RECORD NewOrder()
    {
        ORDER_RECORD r{};
        r.nMode = 5;
        SetText(r.szSymbol, "IDZO");
        SetText(r.szSeries, "SL");
        SetText(r.szExpiryDate, "-1");
        SetText(r.szQuantity, "100");
        SetText(r.szPrice, "12.50");
        SetText(r.szAccount, "AC1");
        SetText(r.szParticipant, "PARTICIPANT");
        SetText(r.szDisclosedQty, "DISCLOSED");
        SetText(r.szTriggerPrice, "TRG PRICE");
        SetText(r.szMinFillQty, "MF QTY");
        SetText(r.szRemarks, "REMARKS");
        r.cPriceType = 'L';
        r.nSide = 1;
        r.nOrderKind = 1;
        r.nProCli = 2;
        r.nValidity = 1;
        return r;
    }

    // The stored order as loaded for a change.
    static ORDER_RECORD Stored()
    {
        ORDER_RECORD s = NewOrder();
        s.dOrderNumber = 1234567890123.0;
        s.lHostRef1 = 1000;
        s.lHostRef2 = 2000;
        s.lHostRef3 = 30;
        SetText(s.szBranchId, "44");
        SetText(s.szUserId, "815");
        s.dHostRef4 = 3.25;
        s.lHostRef5 = 0xA1B2C3D4u;
        return s;
    }

    int Build(const ORDER_RECORD& r, const ORDER_RECORD* existing = nullptr, int stp = 0)
    {
        return COrderRequestBuilder::BuildOrderRequest(r, existing, session, stp, msg);
    }

    // Decodes what was built; fails the test when the host would refuse it.
    testhost::orders::OrderRequest Decoded()
    {
        testhost::orders::OrderRequest o;
        std::string problem;
        EXPECT_TRUE(testhost::orders::DecodeOrderRequest(msg, sizeof msg, o, problem)) << problem;
        return o;
    }

    CMarketSession session;
    u8 msg[kOrderMsgSize] = {};
};

} // namespace kztest
