// The market-by-order glue as the inquiry window drives it: answered from the local database
// while the store holds the book, else the 1010 request to the capital market's interactive
// window; the reply kept only when it answers this request, then shown in the window.
#include "depth/CMBOCM.h"

#include "MBOFixture.h"
#include "controls/CGridCtrl.h"
#include "core/WindowTypes.h"
#include "depth/CInqDBHandler.h"
#include "depth/CMBO.h"
#include "depth/MBOInstall.h"
#include "platform/KzMessageBox.h"
#include "session/CAppSession.h"
#include "support/RecordingWindow.h"

#include <gtest/gtest.h>

namespace {

using namespace kztest::mbo;

// Registers the CMBO window as a free MBO task and the recording window as market 0's interactive
// window, with market 0 logged on. ACME is known as token 77.
class MBOCMGlueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gApp.ResetForTest();
        g_bMBPStored = 0;
        old = GetKovaPlusDB();
        SetKovaPlusDB(&db);
        db.AddSecurity(77, "EQUITY", "ACME", "EQ", 2);
        window.CreateEndpoint();
        ASSERT_EQ(gApp.RegisterWindow(WindowType::MBO, &window), 0);
        gApp.SetTaskFree(WindowType::MBO, 0, true);
        gApp.SetNetworkWindow(0, &interactive);
        gApp.m_MarketSession[0].m_bLoggedOn = 1;
    }
    void TearDown() override
    {
        // Pumps first so that messages posted during the test reach the window before the
        // application is reset.
        kztest::PumpAll();
        gApp.ResetForTest();
        window.DestroyWindow();
        SetKovaPlusDB(old);
        g_bMBPStored = 0;
    }
    // strcpy requires each text to fit its row field.
    static INQUIRY_ROW Row(const char* book = "Regular Lot", const char* auction = "", const char* symbol = "ACME")
    {
        INQUIRY_ROW row{};
        row.token = 77;
        std::strcpy(row.instrument, "EQUITY");
        std::strcpy(row.symbol, symbol);
        std::strcpy(row.series, "EQ");
        std::strcpy(row.bookType, book);
        std::strcpy(row.auctionNo, auction);
        return row;
    }
    // A stored picture with one buy order (still in host order, as the store keeps it).
    void StorePicture(int16_t book, int16_t auction, char status = 'A')
    {
        ldb_market_info rec{};
        rec.token = 77;
        rec.book_type = book;
        rec.auction_no = auction;
        rec.auction_status = status;
        rec.auction_initiator = 'B';
        rec.last_traded_price = 10125;
        rec.traded_qty = 4200;
        rec.total_buy_qty = 500;
        rec.high_price = 10300;
        uint8_t* e = reinterpret_cast<uint8_t*>(rec.orders[0].body);
        hostmsg::PutU32BE(e, 1);
        hostmsg::PutU32BE(e + 4, 500);
        hostmsg::PutU32BE(e + 8, 10150);
        db.pictures[{77, book, auction}] = rec;
    }
    QString Cell(int grid, int row, int col) const { return window.Grid(grid)->GetCellText(row, col); }

    FakeDepthDB db;
    CKovaPlusDB* old = nullptr;
    CMBO window;
    kztest::RecordingWindow interactive{"interactive CM"};
};

// While no best prices are stored, a stored book is answered locally: local becomes 1 and no
// request is sent. SwapReply stays 0 until the pump shows the reply, then becomes 1.
TEST_F(MBOCMGlueTest, BeforeBestPricesAStoredBookIsAnsweredFromTheDatabase)
{
    StorePicture(1, 0);
    CMBOCM glue;
    int local = 0;
    ASSERT_EQ(glue.SendInquiry(Row(), &local), 1);
    EXPECT_EQ(local, 1);
    EXPECT_EQ(interactive.Count(WM_HOST_REQUEST), 0u);
    EXPECT_EQ(window.SwapReply(), 0u) << "the window learns the reply came from the database";
    EXPECT_EQ(window.Token(), 77u);
    kztest::PumpAll();
    EXPECT_EQ(Cell(CMBO::HeaderGrid, 0, 8), "101.25");
    EXPECT_EQ(Cell(CMBO::HeaderGrid, 0, 5), "4200");
    EXPECT_EQ(Cell(CMBO::BuyGrid, 0, 4), "    101.50");
    EXPECT_EQ(Cell(CMBO::BuyTotalGrid, 0, 0), "         500");
    EXPECT_EQ(window.SwapReply(), 1u) << "later replies are the host's";
}

// The Regular Lot picture stored under auction 0 is found although the row's auction text is "5".
TEST_F(MBOCMGlueTest, ARegularBookIsFoundWhateverAuctionTextTheRowCarries)
{
    StorePicture(1, 0);
    CMBOCM glue;
    int local = 0;
    ASSERT_EQ(glue.SendInquiry(Row("Regular Lot", "5"), &local), 1);
    EXPECT_EQ(local, 1);
    kztest::PumpAll();
    EXPECT_EQ(Cell(CMBO::BuyGrid, 0, 4), "    101.50") << "outside the auction book the auction number tells nothing apart";
}

// With the flag set, the stored Auction book 7/12 is still answered locally. Its status 'P' comes
// back unchanged in the header.
TEST_F(MBOCMGlueTest, OnceBestPricesAreStoredOnlyTheAuctionBookIsAnsweredLocally)
{
    StorePicture(1, 0);
    StorePicture(7, 12, 'P');
    g_bMBPStored = 1;
    {
        CMBOCM glue;
        int local = 1;
        ASSERT_EQ(glue.SendInquiry(Row("Auction", "12"), &local), 1);
        EXPECT_EQ(local, 1);
        kztest::PumpAll();
        EXPECT_EQ(window.Header().cAuctionStatus, 'P') << "letter P goes out as status 2 and comes back as P";
        EXPECT_EQ(Cell(CMBO::AuctionGrid, 0, 0), "12");
    }
    // Closing the task and marking it free again lets the second glue use the window.
    window.CloseTask();
    gApp.SetTaskFree(WindowType::MBO, 0, true);
    CMBOCM glue;
    int local = 1;
    ASSERT_EQ(glue.SendInquiry(Row("Regular Lot", "", "A"), &local), 1);
    EXPECT_EQ(local, 0);
    kztest::PumpAll();
    const auto sent = interactive.BlocksOf(WM_HOST_REQUEST);
    ASSERT_EQ(sent.size(), 1u);
    const auto& r = sent[0];
    // The 46-byte 1010 request has the symbol at byte 6, the token at 38, book 1 at 42 and the
    // auction number at 44.
    ASSERT_EQ(r.size(), 46u);
    EXPECT_EQ(hostmsg::GetTransactionCode(r.data()), 1010);
    EXPECT_EQ(hostmsg::GetMessageLength(r.data()), 46);
    EXPECT_EQ(r[6], 'A');
    EXPECT_EQ(r[7], 0) << "a one-character symbol leaves its NUL";
    EXPECT_EQ(hostmsg::LoadBE<uint32_t>(r.data() + 38), 77u);
    EXPECT_EQ(hostmsg::LoadBE<uint16_t>(r.data() + 42), 1);
    EXPECT_EQ(hostmsg::LoadBE<uint16_t>(r.data() + 44), 0) << "an empty auction text asks for auction 0";
    EXPECT_TRUE(glue.IsReplyPending());
}

TEST_F(MBOCMGlueTest, BookTextsWithoutACodeAskForBookZero)
{
    g_bMBPStored = 1;
    // None of these texts, not even lowercase "auction", gives a book code, so each asks for book
    // 0. The auction text "12ab" yields 12.
    for (const char* book : {"Negotiated", "Stop Loss", "auction"}) {
        CMBOCM glue;
        int local = 0;
        glue.SendInquiry(Row(book, "12ab"), &local);
        EXPECT_EQ(glue.RequestedBookType(), 0) << book;
        EXPECT_EQ(glue.RequestedAuctionNo(), 12) << book;
    }
}

TEST_F(MBOCMGlueTest, NothingIsAskedWhenTheMarketIsNotLoggedOn)
{
    // Not logged on: SendInquiry returns 0, clears local and sends nothing.
    gApp.m_MarketSession[0].m_bLoggedOn = 0;
    CMBOCM glue;
    int local = 1;
    EXPECT_EQ(glue.SendInquiry(Row(), &local), 0);
    EXPECT_EQ(local, 0);
    EXPECT_EQ(interactive.Count(WM_HOST_REQUEST), 0u);
    EXPECT_EQ(glue.ShowReply(), 0);
}

TEST_F(MBOCMGlueTest, AStaleReplyNeverLandsUnderTheNewContract)
{
    g_bMBPStored = 1;
    CMBOCM glue;
    int local = 0;
    ASSERT_EQ(glue.SendInquiry(Row(), &local), 1);
    // The answer to an earlier inquiry for another security arrives first.
    auto stale = Reply(88, 1, 0);
    PutEntry(stale, 94, 0, 1, 9, 99900, 0, 0);
    glue.StoreReply(stale.data(), stale.size());
    EXPECT_FALSE(glue.HasReply());
    EXPECT_EQ(glue.ShowReply(), 0) << "still waiting for its own reply";
    // Its own, cut short: not kept either.
    auto own = Reply(77, 1, 0);
    PutEntry(own, 94, 0, 1, 500, 10150, 0, 0);
    glue.StoreReply(own.data(), 200);
    EXPECT_FALSE(glue.HasReply());
    glue.StoreReply(own.data(), own.size());
    ASSERT_EQ(glue.ShowReply(), 1);
    kztest::PumpAll();
    EXPECT_EQ(Cell(CMBO::BuyGrid, 0, 4), "    101.50");
    EXPECT_EQ(glue.ShowReply(), 0) << "shown once";
}

TEST_F(MBOCMGlueTest, ABusyWindowGivesNoRoomForASecondInquiry)
{
    StorePicture(1, 0);
    // The first glue occupies the only MBO task.
    CMBOCM first;
    int local = 0;
    ASSERT_EQ(first.SendInquiry(Row(), &local), 1);
    kz::MessageBoxRecorder boxes;
    CMBOCM second;
    // The database's answer cannot be shown, so the host is asked instead.
    EXPECT_EQ(second.SendInquiry(Row(), &local), 1);
    EXPECT_EQ(local, 0);
    ASSERT_FALSE(boxes.texts().empty());
    EXPECT_EQ(boxes.texts()[0], QStringLiteral("Can not display more tasks"));
    EXPECT_TRUE(second.IsReplyPending()) << "the reply stays for a later show";
    // The second ShowReply meets the busy window again and shows the box a second time.
    EXPECT_EQ(second.ShowReply(), 0);
    EXPECT_EQ(boxes.texts().size(), 2u);
}

TEST_F(MBOCMGlueTest, TheInstalledMakerServesTheCapitalMarketOnly)
{
    // The makers are cleared before and after, so the installed maker does not reach other tests.
    // It serves market 0 and returns null for market 1.
    CPrimaryInquiry::ClearMakers();
    InstallMarketByOrder();
    EXPECT_NE(dynamic_cast<CMBOCM*>(CPrimaryInquiry::Create(CPrimaryInquiry::kMarketByOrder, 0).get()), nullptr);
    EXPECT_EQ(CPrimaryInquiry::Create(CPrimaryInquiry::kMarketByOrder, 1), nullptr);
    CPrimaryInquiry::ClearMakers();
}

} // namespace
