// Another dealer's outstanding orders through the real program: a corporate manager logs on to
// the lending market, presses F3, types the contract and the dealer into the criteria with keys,
// and the page the demo exchange answers (request 1040, reply 1041) is shown.
#include "OrderWindowSteps.h"
#include "StoryWorld.h"

#include "InquiryService.h"
#include "controls/CGEdit.h"
#include "inquiries/COSOrdersWindow.h"
#include "localdb/CKovaPlusDB.h"
#include "marketwatch/CMarketWatch.h"
#include "session/CAppSession.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace story::kzt_outstanding_orders_story_test {
namespace {

constexpr int kInquiryStepMs = 120000;

} // namespace

TEST(OutstandingOrdersStory, AManagerTypesADealerAndSeesTheHostsPage)
{
    StoryWorld world(testhost::DemoExchange::Options{}, kLendingManager.market);
    ASSERT_EQ(world.StartAnswering(), "");

    ASSERT_EQ(world.LogOnToDesk(kLendingManager, kInquiryStepMs), "");

    // The demo exchange's first lending security, as the logon's update stored it under the
    // instrument the installation laid out; it settles on 25DEC2027.
    ldb_security_info security{};
    ASSERT_TRUE(StoryWorld::StoredSecurity(150001, &security));
    ASSERT_STREQ(security.instrument_name, "ZORINS");
    const QString symbol = QString::fromLatin1(security.symbol);
    const QString series = QString::fromLatin1(security.series);

    // Dealer 2001's orders of that security, as the exchange keeps them.
    world.Exchange().Inquiries().AddOrder(uint32_t(security.token), {9101, 1, 1, 10100, 30, 1, 2001, 1, "CLIENT1", ""});
    world.Exchange().Inquiries().AddOrder(uint32_t(security.token), {9102, 1, 1, 10050, 20, 2, 2001, 1, "CLIENT1", ""});
    world.Exchange().Inquiries().AddOrder(uint32_t(security.token), {9201, 2, 1, 10300, 15, 3, 2001, 1, "CLIENT2", ""});

    // F3 on the market watch opens the criteria of the outstanding orders.
    COSOrdersWindow* w = world.OpenByKey<COSOrdersWindow>(WindowType::OutstandingOrdersInq, Qt::Key_F3, Qt::NoModifier, kInquiryStepMs);
    ASSERT_NE(w, nullptr) << world.Screen();
    EXPECT_FALSE(w->IsShowingOrders());
    EXPECT_EQ(w->FieldText(COSOrdersWindow::FTradingMember), QStringLiteral("DEMO1"));
    ASSERT_TRUE(w->IsFieldEnabled(COSOrdersWindow::FDealer));

    TypeField(world.User(), w, COSOrdersWindow::FInstrument, QStringLiteral("ZORINS"));
    TypeField(world.User(), w, COSOrdersWindow::FSymbol, symbol);
    TypeField(world.User(), w, COSOrdersWindow::FSeries, series);
    TypeField(world.User(), w, COSOrdersWindow::FSettlement, QStringLiteral("25DEC2027"));
    TypeField(world.User(), w, COSOrdersWindow::FDealer, QStringLiteral("2001"));
    world.User().Press(Qt::Key_Return);

    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return w->IsShowingOrders(); }, kInquiryStepMs))
        << "status: " << w->StatusText().toStdString() << "\nsymbol '" << w->FieldText(COSOrdersWindow::FSymbol).toStdString()
        << "' series '" << w->FieldText(COSOrdersWindow::FSeries).toStdString() << "' date '"
        << w->FieldText(COSOrdersWindow::FSettlement).toStdString() << "' dealer '"
        << w->FieldText(COSOrdersWindow::FDealer).toStdString() << "'\n"
        << world.User().Transcript().toStdString();
    const OO_DISPLAY_PAGE& page = w->Page();
    ASSERT_EQ(+page.BuyCount, 2);
    ASSERT_EQ(+page.SellCount, 1);
    EXPECT_EQ(page.BuyRows[0].OrderNo, 9101);
    EXPECT_EQ(page.BuyRows[1].OrderNo, 9102);
    EXPECT_EQ(page.SellRows[0].OrderNo, 9201);
    EXPECT_EQ(w->TotalText(1), QStringLiteral("Total Buy 50"));
    EXPECT_EQ(w->TotalText(2), QStringLiteral("Total Sell 15"));

    // The request asked for dealer 2001 of the own member, one book.
    bool asked = false;
    for (const auto& r : world.Exchange().Host().Received(1))
        if (r.code == 1040 && r.message.size() >= 58) {
            asked = true;
            EXPECT_EQ((uint32_t(r.message[54]) << 24) | (uint32_t(r.message[55]) << 16) | (uint32_t(r.message[56]) << 8) |
                          r.message[57],
                      2001u);
        }
    EXPECT_TRUE(asked);
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

} // namespace story::kzt_outstanding_orders_story_test
