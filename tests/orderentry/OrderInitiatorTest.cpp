/*
 * Tests the order initiator: it maps book letters, fills placeholders, completes start data from
 * the saved defaults and the instrument's lot, and posts the data to registered task windows.
 * SetUp signs on market 1, clears its client detail and defaults, and seeds instrument 51,
 * "EQUITY", inside a transaction. TaskWindow records each WM_OPEN_TASK block, and Posted pumps
 * events and copies the last block back into an ORDER_INIT_DATA for checking.
 */
#include "OrderValidationFixture.h"

#include "core/WindowTypes.h"
#include "orderentry/COTInitiator.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "shell/CUtilSession.h"
#include "support/RecordingWindow.h"

// A task window that keeps the start data posted to it.
class TaskWindow : public kztest::RecordingWindow {
public:
    using kztest::RecordingWindow::RecordingWindow;

protected:
    // Only WM_OPEN_TASK keeps its data block, and that block is what Posted reads back.
    bool CarriesBlock(UINT message) const override { return message == WM_OPEN_TASK; }
};

class OrderInitiatorTest : public OrderValidationFixture {
protected:
    void SetUp() override
    {
        OrderValidationFixture::SetUp();
        gApp.ResetForTest();
        gApp.m_nCurrentMarket = 1;
        gApp.m_MarketSession[1].m_bLoggedOn = 1;
        std::snprintf(gApp.m_MarketSession[1].m_szBrokerId, 6, "%s", "BRK01");
        g_ClientDetail[1] = CLIENT_DETAIL{};
        std::memset(&gApp.m_OrderEntryDefaults[1], 0, sizeof gApp.m_OrderEntryDefaults[1]);
        ldb_instrument_info lending{};
        lending.instrument_id = 51;
        SET_TEXT(lending.instrument_name, "EQUITY");
        // The seed runs as begin, write lock, insert and end, then frees the lock so later reads
        // of the instrument table are not blocked.
        kz::recordstore::Task* t = db.GetDBSlot(-1)->task;
        ASSERT_EQ(t->TrBegin("seed"), 0);
        ASSERT_EQ(t->RecLock(ldb::LDB_INSTRUMENT, 'w'), 0);
        ASSERT_EQ(t->FillNew(ldb::LDB_INSTRUMENT, &lending), 0);
        ASSERT_EQ(t->TrEnd(), 0);
        t->RecFree(ldb::LDB_INSTRUMENT);
    }
    void TearDown() override
    {
        // Each window is removed from both window types before the fixture's members are
        // destroyed, so the application keeps no pointer to them.
        for (TaskWindow* w : {&orderWindow, &tradeWindow}) {
            gApp.RemoveRegisteredWindow(WindowType::OrderWindow, w);
            gApp.RemoveRegisteredWindow(WindowType::TradeWindow, w);
        }
        g_ClientDetail[1] = CLIENT_DETAIL{};
        gApp.ResetForTest();
        OrderValidationFixture::TearDown();
    }
    static ORDER_INIT_DATA FromMarketWatch()
    {
        // Start data as the tests build it: mode 5, book letter N, symbol IDZO, series SL,
        // quantity 7, price 0.
        ORDER_INIT_DATA r{};
        r.nSide = 1;
        r.nMode = 5;
        r.nSource = 1;
        SET_TEXT(r.szBook, "N");
        SET_TEXT(r.szInstrument, "EQUITY");
        SET_TEXT(r.szSymbol, "IDZO");
        SET_TEXT(r.szSeries, "SL");
        SET_TEXT(r.szExpiryDate, "");
        SET_TEXT(r.szQuantity, "7");
        SET_TEXT(r.szPrice, "0");
        return r;
    }
    ORDER_INIT_DATA Posted(TaskWindow& w)
    {
        kztest::PumpAll();
        ORDER_INIT_DATA r{};
        const auto blocks = w.BlocksOf(WM_OPEN_TASK);
        EXPECT_EQ(blocks.size(), 1u);
        // The block is copied only when its size matches the struct. Otherwise r stays zeroed and
        // the field checks fail.
        if (!blocks.empty() && blocks.back().size() == sizeof r)
            std::memcpy(&r, blocks.back().data(), sizeof r);
        return r;
    }
    TaskWindow orderWindow{"order window"};
    TaskWindow tradeWindow{"trade window"};
};

TEST_F(OrderInitiatorTest, BookLettersMapAndTwoLetterCodesBecomeRegularLot)
{
    // Single letters map whatever their case (n→RL, d→RD), while the two-letter "OL" and the empty
    // text both become RL.
    for (auto [in, out] : {std::pair<const char*, const char*>{"n", "RL"}, {"O", "OL"}, {"d", "RD"}, {"A", "AU"},
                           {"OL", "RL"}, {"", "RL"}}) {
        ORDER_INIT_DATA r{};
        SET_TEXT(r.szBook, in);
        COTInitiator::MapBookLetter(r);
        EXPECT_STREQ(r.szBook, out) << in;
    }
}

TEST_F(OrderInitiatorTest, PlaceholdersOfTheMarketLastLoggedOn)
{
    ORDER_INIT_DATA r = FromMarketWatch();
    // Mode 6 replaces the descriptive fields with placeholder texts and sets the market to 1, the
    // one signed on.
    r.nMode = 6;
    COTInitiator::SetPlaceholders(r);
    EXPECT_EQ(r.nMarket, 1);
    EXPECT_STREQ(r.szInstrument, "INSTR");
    EXPECT_STREQ(r.szSymbol, "SYMBOL");
    EXPECT_STREQ(r.szSeries, "SE");
    EXPECT_STREQ(r.szExpiryDate, "DDMMMYYYY");
    EXPECT_STREQ(r.szPrice, "ORD PRICE");
    EXPECT_STREQ(r.szQuantity, "ORD QTY");
}

TEST_F(OrderInitiatorTest, CompletionAppliesDefaultsLotAndBoundedTexts)
{
    ldb_ord_ent_def& d = gApp.m_OrderEntryDefaults[1];
    d.market_type = 1;
    d.pro_cli = 2;
    d.qty_source = 0;
    SET_TEXT(d.account, "ABCDEFGHIJ");
    std::memset(d.remarks, 'R', sizeof d.remarks - 1); // longer than the record's remarks
    ORDER_INIT_DATA r = FromMarketWatch();
    COTInitiator::CompleteInitData(r, 51);
    EXPECT_STREQ(r.szBook, "RL");
    EXPECT_STREQ(r.szPrice, "ORD PRICE");
    EXPECT_EQ(r.nProCli, 2);
    // strnlen keeps the comparison inside the field. The ten-letter saved account comes through
    // cut to nine letters.
    EXPECT_EQ(std::string(r.szAccount, strnlen(r.szAccount, sizeof r.szAccount)), "ABCDEFGHI");
    // The remarks, one byte short of the defaults' field, are cut to fill szRemarks up to its
    // terminator.
    EXPECT_EQ(std::strlen(r.szRemarks), sizeof r.szRemarks - 1);
    EXPECT_STREQ(r.szQuantity, "10"); // the security's regular lot replaces the window's 7

    // "MARKET WATCH" keeps a quantity the window gave.
    d.qty_source = 1;
    r = FromMarketWatch();
    COTInitiator::CompleteInitData(r, 51);
    EXPECT_STREQ(r.szQuantity, "7");

    // A saved account wins over the defaults.
    g_ClientDetail[1].nField1 = 1;
    g_ClientDetail[1].nField3 = 1;
    SET_TEXT(g_ClientDetail[1].szField2, "SAVED");
    r = FromMarketWatch();
    COTInitiator::CompleteInitData(r, 51);
    EXPECT_EQ(r.nProCli, 1);
    EXPECT_STREQ(r.szAccount, "SAVED");
}

TEST_F(OrderInitiatorTest, EntryIsPostedToTheFreeOrderWindowAndABusyOneIsTakenOver)
{
    gApp.SetTaskFree(WindowType::OrderWindow, 0, true);
    ASSERT_EQ(gApp.RegisterWindow(WindowType::OrderWindow, &orderWindow), 0);
    gApp.SetTaskFree(WindowType::OrderWindow, 0, true);
    COTInitiator::Instance().InitiateOrder(FromMarketWatch());
    ORDER_INIT_DATA got = Posted(orderWindow);
    EXPECT_EQ(got.nMarket, 1);
    EXPECT_STREQ(got.szBook, "RL");
    EXPECT_STREQ(got.szSymbol, "IDZO");
    // Posting marks the order task busy, and the next call checks that state.
    EXPECT_EQ(gApp.GetTaskInfo(WindowType::OrderWindow, 0).bFree, 0);

    // The window is busy now: the next order takes it over.
    orderWindow.Clear();
    ORDER_INIT_DATA second = FromMarketWatch();
    SET_TEXT(second.szQuantity, "20");
    // qty_source 1 keeps the window's 20 instead of replacing it with the lot of 10.
    gApp.m_OrderEntryDefaults[1].qty_source = 1;
    COTInitiator::Instance().InitiateOrder(second);
    got = Posted(orderWindow);
    EXPECT_STREQ(got.szQuantity, "20");
}

TEST_F(OrderInitiatorTest, BusyTradeWindowBlocksOrdersAndUnknownModesAreDropped)
{
    ASSERT_EQ(gApp.RegisterWindow(WindowType::OrderWindow, &orderWindow), 0);
    gApp.SetTaskFree(WindowType::OrderWindow, 0, true);
    ASSERT_EQ(gApp.RegisterWindow(WindowType::TradeWindow, &tradeWindow), 0);
    // A busy trade window keeps the first order from being posted. Mode 11 is then dropped even
    // with the trade window free, so no open-task message arrives.
    gApp.SetTaskFree(WindowType::TradeWindow, 0, false);
    COTInitiator::Instance().InitiateOrder(FromMarketWatch());
    ORDER_INIT_DATA r = FromMarketWatch();
    r.nMode = 11;
    gApp.SetTaskFree(WindowType::TradeWindow, 0, true);
    COTInitiator::Instance().InitiateOrder(r);
    kztest::PumpAll();
    EXPECT_EQ(orderWindow.Count(WM_OPEN_TASK), 0u);
}
