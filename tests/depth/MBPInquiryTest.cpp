// The market-by-price inquiry: answered from the local database without the host, else asked of
// the host; the reply is kept only when it answers this inquiry, and goes to a free window, else
// to the two windows in turn.
#include "MBPFixture.h"

#include "depth/CMBPCM.h"
#include "depth/CMBPZORA.h"
#include "depth/MarketByPriceInstall.h"
#include "core/ByteReader.h"
#include "platform/KzWindowMessages.h"

namespace kztest {
namespace {

using G = CMBP::GridId;

// Both interactive network slots point at one RecordingWindow, so each host request either market
// sends can be read back as a WM_HOST_REQUEST block.
class MBPInquiryTest : public MBPTest {
protected:
    void SetUp() override
    {
        MBPTest::SetUp();
        // Reset so the busy-window turn starts where BusyWindowsAreTakenInTurn expects: its first
        // placement lands in window 0.
        gApp.m_nMBPAlternate = 0;
        for (CMBP*& w : m_windows)
            w = NewWindow();
        m_net.CreateEndpoint();
        gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveCM, &m_net);
        gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveZORA, &m_net);
    }
    void TearDown() override
    {
        PumpAll();
        // Unset before the base TearDown so the application keeps no pointer to m_net once the
        // fixture goes.
        gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveCM, nullptr);
        gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveZORA, nullptr);
        MBPTest::TearDown();
    }
    // Tokens from 150001 up get SLBINS and the others EQ, matching the instruments Add gave them
    // in MBPTest::SetUp.
    static INQUIRY_ROW Row(uint32_t token, const char* symbol, const char* book = "Regular Lot", const char* auction = "")
    {
        INQUIRY_ROW row{};
        row.token = token;
        std::strcpy(row.marketType, "N");
        std::strcpy(row.instrument, token >= 150001 ? "SLBINS" : "EQ");
        std::strcpy(row.symbol, symbol);
        std::strcpy(row.bookType, book);
        std::strcpy(row.auctionNo, auction);
        return row;
    }
    // Marks windows 0 and 1 free or busy, whatever they currently show.
    void SetFree(bool first, bool second)
    {
        gApp.SetTaskFree(CMBP::kWindowType, 0, first);
        gApp.SetTaskFree(CMBP::kWindowType, 1, second);
    }

    CMBP* m_windows[2] = {};
    RecordingWindow m_net{"interactive"};
};

// No session is logged on, so only the stored ZORA figures under key {1,150001,1,0} can answer.
TEST_F(MBPInquiryTest, StoredFiguresAreShownWithoutAskingTheHostEvenWhenLoggedOff)
{
    db.stored[{1, 150001, 1, 0}] = Book(150001);
    SetFree(true, true);
    CMBPZORA glue;
    int local = 0;
    ASSERT_TRUE(glue.SendInquiry(Row(150001, "BOND1"), &local));
    EXPECT_EQ(local, 1);
    EXPECT_EQ(glue.FromHost(), 0);
    PumpAll();
    EXPECT_TRUE(m_net.BlocksOf(WM_HOST_REQUEST).empty());
    EXPECT_EQ(m_windows[0]->Token(), 150001u);
    // Taken as it is (already in processor order), levels too.
    EXPECT_EQ(Cell(m_windows[0], G::BuyGrid, 1, 2).trimmed(), QStringLiteral("99.75"));
    EXPECT_EQ(Cell(m_windows[0], G::TitleGrid, 0, 3), QStringLiteral("BOND1"));
    EXPECT_EQ(m_windows[0]->SwapReply(), 1);
}

TEST_F(MBPInquiryTest, WithoutStoredFiguresTheHostIsAskedInItsByteOrder)
{
    gApp.m_MarketSession[0].m_bLoggedOn = 1;
    CMBPCM glue;
    // Starts at 1 to show that a host inquiry sets it back to 0.
    int local = 1;
    ASSERT_TRUE(glue.SendInquiry(Row(11, "A"), &local));
    EXPECT_EQ(local, 0);
    PumpAll();
    const auto requests = m_net.BlocksOf(WM_HOST_REQUEST);
    ASSERT_EQ(requests.size(), 1u);
    const Bytes& r = requests[0];
    // 46 bytes: a 38-byte header, then the token at 38 (4 bytes), the book type at 42 (2) and the
    // auction word at 44 (2).
    ASSERT_EQ(r.size(), 46u);
    EXPECT_EQ(hostmsg::GetTransactionCode(r.data()), 1020);
    EXPECT_EQ(hostmsg::GetMessageLength(r.data()), 46);
    EXPECT_EQ(r[6], 'A');
    EXPECT_EQ(r[7], 0);
    hostmsg::ByteReader in(r.data(), r.size());
    EXPECT_EQ(in.U32(38), 11u);
    EXPECT_EQ(in.I16(42), 1);
    EXPECT_EQ(in.U16(44), 0);
    EXPECT_EQ(glue.ReplyPending(), 1);
}

// The first call fails because market 1 is not logged on and has nothing stored.
TEST_F(MBPInquiryTest, NoFiguresAndNoLogonOrNoBookGiveNothing)
{
    CMBPZORA glue;
    int local = 0;
    EXPECT_FALSE(glue.SendInquiry(Row(150001, "BOND1"), &local));
    EXPECT_EQ(local, 0);
    gApp.m_MarketSession[1].m_bLoggedOn = 1;
    // "Negotiated" and "Stop Loss" name no inquiry book: nothing is sent with a made-up code.
    for (const char* book : {"Negotiated", "Stop Loss", "regular lot"}) {
        CMBPZORA other;
        EXPECT_FALSE(other.SendInquiry(Row(150001, "BOND1", book), &local)) << book;
    }
    PumpAll();
    EXPECT_TRUE(m_net.BlocksOf(WM_HOST_REQUEST).empty());
    // A glue that never stored a reply has nothing to show.
    CMBPZORA idle;
    EXPECT_FALSE(idle.ShowReply());
}

TEST_F(MBPInquiryTest, AnAuctionBookIsLookedUpUnderItsOwnAuctionNumber)
{
    db.stored[{0, 11, 7, 12}] = Book(11, 7);
    SetFree(true, true);
    CMBPCM glue;
    int local = 0;
    ASSERT_TRUE(glue.SendInquiry(Row(11, "ALPHA", "Auction", "12"), &local));
    EXPECT_EQ(local, 1);
    ASSERT_FALSE(db.asked.empty());
    // "Auction" is asked for as book type 7 with auction number "12" as auction word 12, matching
    // the stored key.
    EXPECT_EQ(+db.asked.back().book_type, 7);
    EXPECT_EQ(+db.asked.back().auction_word, 12);
}

TEST_F(MBPInquiryTest, OnlyAWholeReplyToThisInquiryIsKeptAndShown)
{
    gApp.m_MarketSession[1].m_bLoggedOn = 1;
    SetFree(true, true);
    CMBPZORA glue;
    int local = 0;
    ASSERT_TRUE(glue.SendInquiry(Row(150002, "BOND2"), &local));
    // A late reply of an earlier inquiry, one for another book, one cut short: none is kept,
    // and the inquiry goes on waiting.
    const auto stale = DepthService::Reply(1, Book(150001));
    // Same token as the inquiry, but book type 2.
    const auto otherBook = DepthService::Reply(1, Book(150002, 2));
    std::vector<uint8_t> shortReply = DepthService::Reply(1, Book(150002));
    // Cut to 200 bytes, short of the full reply.
    shortReply.resize(200);
    for (const std::vector<uint8_t>* reply : std::initializer_list<const std::vector<uint8_t>*>{&stale, &otherBook, &shortReply}) {
        glue.StoreReply(reply->data(), reply->size());
        EXPECT_FALSE(glue.ShowReply());
    }
    EXPECT_EQ(m_windows[0]->Token(), CMBP::kNoToken);
    const auto mine = DepthService::Reply(1, Book(150002));
    glue.StoreReply(mine.data(), mine.size());
    ASSERT_TRUE(glue.ShowReply());
    PumpAll();
    EXPECT_EQ(m_windows[0]->Token(), 150002u);
    EXPECT_EQ(Cell(m_windows[0], G::TitleGrid, 0, 3), QStringLiteral("BOND2"));
    // Once shown, the reply is used up; a second show finds nothing.
    EXPECT_FALSE(glue.ShowReply());
}

TEST_F(MBPInquiryTest, BusyWindowsAreTakenInTurnAndAFreeOneIsPreferred)
{
    for (uint32_t t : {11u, 12u, 13u})
        db.stored[{0, int32_t(t), 1, 0}] = Book(t);
    // Token 11 was added in SetUp; these two give the title symbols to show.
    db.Add(12, "EQ", "BETA", "EQ", 10);
    db.Add(13, "EQ", "GAMMA", "EQ", 10);
    SetFree(false, false);
    std::vector<int> landed;
    for (uint32_t t : {11u, 12u, 13u}) {
        CMBPCM glue;
        int local = 0;
        // Each row's symbol is "X", yet the title later reads GAMMA, so the title comes from the
        // database record, not the row.
        ASSERT_TRUE(glue.SendInquiry(Row(t, "X"), &local));
        PumpAll();
        // -1 marks a security neither window shows.
        landed.push_back(m_windows[0]->Token() == t ? 0 : m_windows[1]->Token() == t ? 1 : -1);
    }
    EXPECT_EQ(landed, (std::vector<int>{0, 1, 0}));
    // A window reused while busy shows the new security, not the old one's cells.
    EXPECT_EQ(Cell(m_windows[0], G::TitleGrid, 0, 3), QStringLiteral("GAMMA"));
    SetFree(false, true);
    CMBPCM glue;
    int local = 0;
    ASSERT_TRUE(glue.SendInquiry(Row(11, "X"), &local));
    PumpAll();
    EXPECT_EQ(m_windows[1]->Token(), 11u);
}

TEST_F(MBPInquiryTest, WithoutAnyWindowTheUserIsTold)
{
    kz::MessageBoxRecorder boxes;
    // Destroying both windows leaves nothing registered to show the reply.
    windows.clear();
    db.stored[{0, 11, 1, 0}] = Book(11);
    CMBPCM glue;
    int local = 0;
    // The database answered: the inquiry is done even though nothing could show it.
    EXPECT_TRUE(glue.SendInquiry(Row(11, "X"), &local));
    EXPECT_EQ(local, 1);
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0], QStringLiteral("Can not display more tasks"));
    // The reply stays pending though no window took it.
    EXPECT_EQ(glue.ReplyPending(), 1);
}

TEST_F(MBPInquiryTest, TheTestHostAnswersTheRequestWithAReplyTheInquiryShows)
{
    DepthService service;
    DepthBook book = Book(150002);
    // Shown as "100.60" below: the price carries two implied decimals, 10060 / 100.
    book.sell[0].price = 10060;
    service.SetBook(1, book);
    gApp.m_MarketSession[1].m_bLoggedOn = 1;
    SetFree(true, true);
    CMBPZORA glue;
    int local = 0;
    ASSERT_TRUE(glue.SendInquiry(Row(150002, "BOND2"), &local));
    PumpAll();
    const auto requests = m_net.BlocksOf(WM_HOST_REQUEST);
    ASSERT_EQ(requests.size(), 1u);
    testhost::ReceivedRequest request;
    request.market = 1;
    request.code = 1020;
    // Fed back as market 1 with transaction code 1020, the code the request itself carries.
    request.message = requests[0];
    const auto replies = service.OnRequest(request);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(hostmsg::GetErrorCode(replies[0].data()), 0);
    glue.StoreReply(replies[0].data(), replies[0].size());
    ASSERT_TRUE(glue.ShowReply());
    PumpAll();
    EXPECT_EQ(Cell(m_windows[0], G::SellGrid, 0, 0).trimmed(), QStringLiteral("100.60"));
    EXPECT_EQ(service.Questions(), 1);

    // A book the host does not have is an error reply, which the inquiry window shows itself.
    request.message[43] = 2;
    const auto refused = service.OnRequest(request);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_NE(hostmsg::GetErrorCode(refused[0].data()), 0);
}

TEST_F(MBPInquiryTest, TheProgramRegistersBothMarketsGlue)
{
    // Makers are cleared before and after, so no registration leaks between tests; with none
    // registered, Create gives nullptr.
    CPrimaryInquiry::ClearMakers();
    EXPECT_EQ(CPrimaryInquiry::Create(CPrimaryInquiry::kMarketByPrice, 0), nullptr);
    InstallMarketByPrice();
    auto cm = CPrimaryInquiry::Create(CPrimaryInquiry::kMarketByPrice, 0);
    auto zora = CPrimaryInquiry::Create(CPrimaryInquiry::kMarketByPrice, 1);
    ASSERT_NE(dynamic_cast<CMBPInquiry*>(cm.get()), nullptr);
    EXPECT_EQ(dynamic_cast<CMBPInquiry*>(cm.get())->Market(), 0);
    // One install registers glue for market 0 and market 1.
    EXPECT_EQ(dynamic_cast<CMBPInquiry*>(zora.get())->Market(), 1);
    CPrimaryInquiry::ClearMakers();
}

} // namespace
} // namespace kztest
