#pragma once
// What the auction tests share: a database that knows the demo auctions' security, the capital
// market's interactive window as a recorder of the requests, and one auction inquiry window
// registered under type 47, logged on to the capital market.
#include "depth/CAucInqDetails.h"
#include "depth/CAucInquiry.h"
#include "depth/CAuctionFormats.h"
#include "controls/CGridCtrl.h"
#include "controls/ControlNotify.h"
#include "hostcomm/HostMessage.h"
#include "localdb/CRDMDB.h"
#include "localdb/ldb_records.h"
#include "core/ORDER_INIT_DATA.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CUtility.h"
#include "support/FakeServices.h"
#include "support/RecordingWindow.h"

#include "AuctionService.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace kztest {

// A notification of an auction window's grid, as the grid sends it: `key` the virtual key of a
// key-down, `column` the column of a column toggle. Returns the window's answer to the grid.
template <class AuctionWindow>
LRESULT NotifyGrid(AuctionWindow* window, int code, int key = 0, int column = 0)
{
    GCNOTIFY n{};
    n.hdr.hwndFrom = window->Grid();
    n.hdr.idFrom = AuctionWindow::kGridId;
    n.hdr.code = UINT(code);
    n.value = 1;
    n.value2 = key;
    n.column = column;
    return window->OnControlNotify(AuctionWindow::kGridId, &n.hdr);
}

class AuctionDb : public CRDMDB {
public:
    int16_t GetSecurityInfo(int32_t token, ldb_security_info* out) override
    {
        if (token != 1)
            return -2;
        *out = ldb_security_info{};
        out->token = token;
        std::strcpy(out->symbol, "DEMO");
        std::strcpy(out->series, "EQ");
        return 0;
    }
    int16_t GetTokenNo(ldb_symbol_series_key key, int32_t* token) override
    {
        if (std::string(key.symbol) != "DEMO" || std::string(key.series) != "EQ")
            return -2;
        *token = 1;
        return 0;
    }
    // The criteria strip lists the instruments when it opens.
    int16_t GetAllInstruments(LdbList<ldb_instrument_info>& out) override
    {
        auto equity = std::make_unique<ldb_instrument_info>();
        equity->instrument_id = 1;
        std::strcpy(equity->instrument_name, "EQUITY");
        out.push_back(std::move(equity));
        return 0;
    }
};

class AuctionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gApp.ResetForTest();
        gApp.m_MarketSession[0].m_bLoggedOn = 1;
        gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveCM, &m_net);
        m_old = GetKovaPlusDB();
        SetKovaPlusDB(&m_db);
        gApp.m_pDB = &m_db;
        g_AucInqPendingList.clear();
        g_AucDetPendingList.clear();
        CAucList::RequestOrder().clear();
        m_blocks = kz::LiveBlockCount();
    }
    void TearDown() override
    {
        m_details.reset();
        m_window.reset();
        PumpAll();
        gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveCM, nullptr);
        SetKovaPlusDB(m_old);
        gApp.m_pDB = nullptr;
        g_AucInqPendingList.clear();
        g_AucDetPendingList.clear();
        CAucList::RequestOrder().clear();
        EXPECT_EQ(kz::LiveBlockCount(), m_blocks);
    }

    CAucInquiry* Window()
    {
        if (!m_window) {
            m_window = std::make_unique<CAucInquiry>();
            m_window->resize(800, 143);
            EXPECT_TRUE(m_window->CreateEndpoint());
            EXPECT_GE(gApp.RegisterWindow(CAucInquiry::kWindowType, m_window.get()), 0);
        }
        return m_window.get();
    }
    QString Cell(int row, int col) { return Window()->Grid()->GetCellText(row, col); }
    // One details window registered under type 48.
    CAucInqDetails* Details()
    {
        if (!m_details) {
            m_details = std::make_unique<CAucInqDetails>();
            m_details->resize(800, 143);
            EXPECT_TRUE(m_details->CreateEndpoint());
            EXPECT_GE(gApp.RegisterWindow(CAucInqDetails::kWindowType, m_details.get()), 0);
        }
        return m_details.get();
    }
    QString DetailsCell(int row, int col) { return Details()->Grid()->GetCellText(row, col); }
    // Posts a message to the auction inquiry window as the routing does, and lets it arrive.
    void Route(const Bytes& message)
    {
        gApp.m_Utility.PostBlockToWindow(Window(), u16(WM_DATA_BLOCK), 0, message.data(), i16(message.size()));
        PumpAll();
    }

    // The requests the window has posted to the capital market, oldest first.
    std::vector<Bytes> Requests()
    {
        PumpAll();
        return m_net.BlocksOf(WM_HOST_REQUEST, TC_AUCTION_INQUIRY_REQUEST);
    }
    // Opens the task and submits the criteria.
    int Ask(const char* symbol, const char* series, const char* auctionNo = "")
    {
        Window()->InitTask(CComInquiryWnd::AuctionInquiry, 0);
        Window()->SetFieldText(CComInquiryWnd::FSymbol, QString::fromLatin1(symbol));
        Window()->SetFieldText(CComInquiryWnd::FSeries, QString::fromLatin1(series));
        Window()->SetFieldText(CComInquiryWnd::FAuctionNo, QString::fromLatin1(auctionNo));
        return Window()->SubmitCriteria();
    }
    // Hands the window a message as the interactive channel does: header in processor order.
    LRESULT Give(Bytes message) { return Window()->HandleMessage(0, message.data(), message.size()); }
    // Answers the last request from the test host's list of auctions.
    LRESULT Answer(const std::vector<testhost::Auction>& auctions)
    {
        const std::vector<Bytes> sent = Requests();
        EXPECT_FALSE(sent.empty());
        if (sent.empty())
            return 0;
        return Give(testhost::AuctionService::Reply(testhost::AuctionService::Page(auctions, sent.back())));
    }

    // The page key and the auction number of a request.
    static char Key(const Bytes& request) { return char(request[52]); }
    static int Number(const Bytes& request) { return (request[50] << 8) | request[51]; }

    std::vector<testhost::Auction> all = testhost::AuctionService::DemoAuctions(7);
    AuctionDb m_db;
    RecordingWindow m_net{"interactive CM"};
    std::unique_ptr<CAucInqDetails> m_details;
    std::unique_ptr<CAucInquiry> m_window;
    kztest::RecordedOrders m_recorded;
    std::vector<ORDER_INIT_DATA>& m_orders = m_recorded.started;
    CKovaPlusDB* m_old = nullptr;
    long long m_blocks = 0;
};

} // namespace kztest
