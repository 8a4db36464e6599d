// The outstanding orders window as an inquiry window: F3 presets its criteria, the user types
// whose orders to see, and the orders come from the local database or from the host.
#include "ComInquiryFixture.h"

#include "InquiryService.h"
#include "core/CommandIds.h"
#include "inquiries/COSOrdersReport.h"
#include "inquiries/COSOrdersWindow.h"
#include "shell/CAppCommands.h"
#include "support/FakeServices.h"

#include <QTableWidget>

namespace {

using OW = COSOrdersWindow;

class OutstandingOrdersCriteriaTest : public InquiryDbTest
{
protected:
    void SetUp() override
    {
        InquiryDbTest::SetUp();
        for (int i = 1; i <= 3; ++i)
            Store(Order(i, 1, 10000 + 100 * i));
        Store(Order(21, 2, 20000));
        window = std::make_unique<COSOrdersWindow>();
        window->SetContractSource([](ORDER_INIT_DATA& r) {
            std::strcpy(r.szInstrument, "ZORINS");
            std::strcpy(r.szSymbol, "BOND1");
            std::strcpy(r.szSeries, "GS");
            std::strcpy(r.szExpiryDate, kExpiry);
            r.nMarket = 1;
            return true;
        });
        ASSERT_TRUE(window->CreateEndpoint());
        window->resize(800, 155);
        window->show();
        InstallInquiries();
        ASSERT_EQ(gApp.RegisterWindow(WindowType::OutstandingOrdersInq, window.get()), 0);
    }

    void TearDown() override
    {
        gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveZORA, nullptr);
        CAppCommands::SetCommandHandler(CommandId::MarketByOrder, {});
        if (window)
            window->DestroyWindow();
        window.reset();
        InquiryDbTest::TearDown();
    }

    void PressF3()
    {
        gApp.SetTaskFree(WindowType::OutstandingOrdersInq, 0, true);
        ASSERT_TRUE(CAppCommands::OnCommand(CommandId::OutstandingOrders));
        Settle();
    }

    std::vector<double> Shown(int side) const
    {
        const OO_DISPLAY_PAGE& p = window->Page();
        return side == 1 ? Numbers(p.BuyRows, p.BuyCount) : Numbers(p.SellRows, p.SellCount);
    }

    std::unique_ptr<COSOrdersWindow> window;
    kztest::RecordedOrders orders;
    std::vector<ORDER_INIT_DATA>& handed = orders.started;
};

TEST_F(OutstandingOrdersCriteriaTest, F3PresetsTheContractAndEnterShowsItsOrders)
{
    PressF3();
    EXPECT_FALSE(window->IsShowingOrders());
    EXPECT_EQ(window->InquiryKind(), 4);
    EXPECT_EQ(window->FieldText(OW::FInstrument), QStringLiteral("ZORINS"));
    EXPECT_EQ(window->FieldText(OW::FSymbol), QStringLiteral("BOND1"));
    EXPECT_EQ(window->FieldText(OW::FBookType), QStringLiteral("Regular Lot"));
    EXPECT_EQ(window->FieldText(OW::FTradingMember), QStringLiteral("M0001"));
    EXPECT_EQ(window->FieldText(OW::FBranch), QStringLiteral("3"));
    EXPECT_EQ(window->FieldText(OW::FDealer), QStringLiteral("202"));
    EXPECT_FALSE(window->IsFieldShown(OW::FPosition)); // the lending market has none

    EnterIn(*window, OW::FSymbol);
    ASSERT_TRUE(window->IsShowingOrders()) << window->StatusText().toStdString();
    EXPECT_EQ(Shown(1), (std::vector<double>{3, 2, 1}));
    EXPECT_EQ(Shown(2), (std::vector<double>{21}));
    EXPECT_EQ(window->TotalText(1), QStringLiteral("Total Buy 300"));
    // The own orders of the own user: the model reads them locally.
    EXPECT_STREQ(window->CriteriaRef().Account, " ");

    // Esc goes back to the criteria, which keep their values.
    EXPECT_TRUE(window->HandleKey(Qt::Key_Escape));
    EXPECT_FALSE(window->IsShowingOrders());
    EXPECT_EQ(window->FieldText(OW::FSymbol), QStringLiteral("BOND1"));
}

TEST_F(OutstandingOrdersCriteriaTest, F3WithDefaultingShowsTheSelectedContractAtOnce)
{
    gApp.m_bDisablePrimary = 1;
    Select("N", "ZORINS", "BOND1", "GS", kExpiry);
    PressF3();
    ASSERT_TRUE(window->IsShowingOrders()) << window->StatusText().toStdString();
    EXPECT_EQ(Shown(1), (std::vector<double>{3, 2, 1}));
}

// F3 on a capital-market row of the market watch: the window lists the lending market's orders,
// so the row's symbol and series are not put under the lending instrument (that mixed contract
// only earned "Not a valid contract."). It opens on the lending instrument, contract to be typed.
TEST_F(OutstandingOrdersCriteriaTest, F3OnACapitalMarketRowOpensOnTheLendingInstrumentWithoutTheRowsContract)
{
    gApp.m_MarketSession[0].m_bLoggedOn = 1;
    for (const int defaulting : {0, 1}) {
        SCOPED_TRACE(defaulting);
        gApp.m_bDisablePrimary = defaulting;
        Select("N", "EQUITY", "EQTYONE", "EQ", "");
        PressF3();
        EXPECT_FALSE(window->IsShowingOrders());
        EXPECT_EQ(window->FieldText(OW::FInstrument), QStringLiteral("ZORINS"));
        EXPECT_EQ(window->FieldText(OW::FSymbol), QStringLiteral("SYMBOL"));
        EXPECT_EQ(window->FieldText(OW::FSeries), QStringLiteral("SE"));
        EXPECT_EQ(window->FieldText(OW::FBookType), QStringLiteral("Regular Lot"));
        EXPECT_FALSE(window->IsFieldShown(OW::FPosition));
        EXPECT_EQ(window->StatusText(), QString());

        // The person types the lending contract and Enter lists its orders.
        TypeInto(*window, OW::FSymbol, QStringLiteral("BOND1"));
        TypeInto(*window, OW::FSeries, QStringLiteral("GS"));
        TypeInto(*window, OW::FSettlement, QString::fromLatin1(kExpiry));
        EnterIn(*window, OW::FSettlement);
        ASSERT_TRUE(window->IsShowingOrders()) << window->StatusText().toStdString();
        EXPECT_EQ(Shown(1), (std::vector<double>{3, 2, 1}));
        EXPECT_TRUE(window->HandleKey(Qt::Key_Escape));
    }
}

// With the lending market logged off there is no instrument to open on: the row's contract is
// still not shown, and the status line asks for the right market.
TEST_F(OutstandingOrdersCriteriaTest, F3OnACapitalMarketRowWithTheLendingMarketLoggedOffAsksForIt)
{
    gApp.m_MarketSession[0].m_bLoggedOn = 1;
    gApp.m_MarketSession[1].m_bLoggedOn = 0;
    Select("N", "EQUITY", "EQTYONE", "EQ", "");
    PressF3();
    EXPECT_FALSE(window->IsShowingOrders());
    EXPECT_NE(window->FieldText(OW::FSymbol), QStringLiteral("EQTYONE"));
    EXPECT_NE(window->FieldText(OW::FInstrument), QStringLiteral("ZORINS"));
    EXPECT_EQ(window->StatusText().trimmed(), QStringLiteral("Please Log In Appropriate Market Segment"));
}

TEST_F(OutstandingOrdersCriteriaTest, ATradingMemberOfAnotherFirmNeedsNoBranchOrDealer)
{
    struct Case {
        const char* member;
        const char* branch;
        const char* dealer;
        bool passes;
    };
    const Case cases[] = {
        {"", "", "", false},
        {"M0002", "3", "", false},
        {"M0002", "", "202", false},
        {"m0001", "3", "202", true}, // the own member in other letter case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        PressF3();
        window->SetFieldText(OW::FTradingMember, QString::fromLatin1(c.member));
        window->SetFieldText(OW::FBranch, QString::fromLatin1(c.branch));
        window->SetFieldText(OW::FDealer, QString::fromLatin1(c.dealer));
        window->Submit();
        EXPECT_EQ(window->IsShowingOrders(), c.passes);
        if (!c.passes)
            EXPECT_EQ(window->StatusText(), QStringLiteral("Branch and Dealer must be blank."));
        window->CloseTask();
    }
}

TEST_F(OutstandingOrdersCriteriaTest, AHostUserTypesADealerAndTheHostAnswers)
{
    // A branch manager asks for the orders of one of the branch's dealers: that is the host's.
    gApp.m_MarketSession[1].m_nUserType = 5;
    kztest::RecordingWindow interactive("interactive");
    gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveZORA, &interactive);
    testhost::InquiryService service;
    service.AddOrder(77, {501, 1, 1, 9000, 40, 1, 303, 1, "AC9", ""});
    service.AddOrder(77, {502, 2, 1, 9900, 15, 2, 303, 1, "AC9", ""});

    PressF3();
    ASSERT_TRUE(window->IsFieldEnabled(OW::FDealer));
    TypeInto(*window, OW::FDealer, QStringLiteral("303"));
    EnterIn(*window, OW::FDealer);

    const auto requests = interactive.BlocksOf(WM_HOST_REQUEST);
    ASSERT_EQ(requests.size(), 1u) << window->StatusText().toStdString();
    hostmsg::ByteReader request(requests[0].data(), requests[0].size());
    EXPECT_EQ(request.U32(54), 303u);
    EXPECT_EQ(request.U32(40), 77u);
    EXPECT_EQ(request.U16(44), 1u); // the regular lot, one book at a time
    EXPECT_FALSE(window->IsShowingOrders());

    testhost::ReceivedRequest received;
    received.message = requests[0];
    received.code = 1040;
    const auto replies = service.OnRequest(received);
    ASSERT_EQ(replies.size(), 1u);
    gApp.m_Utility.PostBlockToWindow(window.get(), WM_DATA_BLOCK, 0, replies[0].data(), static_cast<i16>(replies[0].size()));
    Settle();
    ASSERT_TRUE(window->IsShowingOrders()) << window->StatusText().toStdString();
    EXPECT_EQ(Shown(1), (std::vector<double>{501}));
    EXPECT_EQ(Shown(2), (std::vector<double>{502}));
    EXPECT_EQ(window->TotalText(2), QStringLiteral("Total Sell 15"));
}

TEST_F(OutstandingOrdersCriteriaTest, RowClicksCancellationNoticesAndNewOrders)
{
    PressF3();
    window->Submit();
    ASSERT_TRUE(window->IsShowingOrders());

    // A click on the second buy row loads that order into the order window's current action.
    window->StartOrderFromRow(1, 1, false);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].dOrderNumber, 2);
    EXPECT_EQ(+handed[0].nSource, 14);
    EXPECT_EQ(+handed[0].nMode, 4);
    EXPECT_EQ(+handed[0].nMarket, 1);
    EXPECT_EQ(window->SelectedOrderNo(), 2);

    // The system cancelled the sell order: its row is marked, once.
    const double cancelled = 21;
    gApp.m_Utility.PostBlockToWindow(window.get(), WM_OUTSTANDING_CANCELLED, 0, &cancelled, sizeof cancelled);
    const double unknown = 99;
    gApp.m_Utility.PostBlockToWindow(window.get(), WM_OUTSTANDING_CANCELLED, 0, &unknown, sizeof unknown);
    Settle();
    const QTableWidgetItem* mark = window->Grid(1)->item(0, COSOrdersReport::kColumns - 1);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->text(), QStringLiteral("CXL"));
    for (int r = 0; r < 3; ++r) {
        const QTableWidgetItem* buy = window->Grid(0)->item(r, COSOrdersReport::kColumns - 1);
        EXPECT_TRUE(!buy || buy->text() != QStringLiteral("CXL"));
    }

    // F1 or F2 while the window is active: the contract of the criteria and the selected order.
    ORDER_INIT_DATA r;
    std::memset(&r, 0, sizeof r);
    r.nSide = 1;
    EXPECT_TRUE(window->GetOrderRecord(&r));
    EXPECT_EQ(+r.nSource, 10);
    EXPECT_EQ(r.dOrderNumber, 2);
    EXPECT_STREQ(r.szSymbol, "BOND1");
    EXPECT_STREQ(r.szInstrument, "ZORINS");
}

TEST_F(OutstandingOrdersCriteriaTest, AChosenClientFillsTheAccountField)
{
    PressF3();
    char client[76] = {};
    std::strcpy(client, "CLI42");
    gApp.m_Utility.PostBlockToWindow(window.get(), WM_CLIENT_SELECTED, 0, client, sizeof client);
    Settle();
    EXPECT_EQ(window->FieldText(OW::FAccount), QStringLiteral("CLI42"));
    window->Submit();
    EXPECT_STREQ(window->CriteriaRef().Account, "CLI42");
}

} // namespace

namespace {

TEST_F(OutstandingOrdersCriteriaTest, TheUserTypeDecidesWhichIdsMayBeChanged)
{
    struct Case {
        int16_t userType;
        int16_t managerType;
        bool member, branch, dealer;
        bool emptied;
    };
    const Case cases[] = {
        {0, 0, false, false, false, false}, // a dealer sees the own orders only
        {0, 1, true, true, true, false},    // a manager signed on as a dealer
        {1, 0, true, true, true, true},     // a control user types whom to see
        {4, 0, false, true, true, false},
        {5, 0, false, false, true, false},
        {5, 2, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.userType << "/" << c.managerType);
        gApp.m_MarketSession[1].m_nUserType = c.userType;
        gApp.m_MarketSession[1].m_nManagerType = c.managerType;
        PressF3();
        EXPECT_EQ(window->IsFieldEnabled(OW::FTradingMember), c.member);
        EXPECT_EQ(window->IsFieldEnabled(OW::FBranch), c.branch);
        EXPECT_EQ(window->IsFieldEnabled(OW::FDealer), c.dealer);
        EXPECT_EQ(window->FieldText(OW::FTradingMember).isEmpty(), c.emptied);
        window->CloseTask();
    }
}

} // namespace
