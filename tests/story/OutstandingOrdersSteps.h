#pragma once
// A corporate manager on the lending market opens the outstanding orders of dealer 2001 for the
// demo's first lending security with F3 and criteria typed with keys: the exchange's book holds
// buy 9101 and 9102 and sell 9201 (and 9202 when asked for).
#include "OrderWindowSteps.h"
#include "StoryWorld.h"

#include "InquiryService.h"
#include "inquiries/COSOrdersWindow.h"
#include "marketwatch/CMarketWatch.h"
#include "session/CAppSession.h"

#include <gtest/gtest.h>

#include <string>

namespace story {

inline COSOrdersWindow* OutstandingOrdersWindow()
{
    return dynamic_cast<COSOrdersWindow*>(gApp.GetTaskInfo(WindowType::OutstandingOrdersInq, 0).pWnd);
}

inline bool OrderWindowShown() { return FirstOrderWindow() && FirstOrderWindow()->isVisible(); }

inline std::string ScreenAndTranscript(StoryWorld& world)
{
    return StoryWorld::DescribeScreen().toStdString() + "\n" + world.User().Transcript().toStdString();
}

inline COSOrdersWindow* ShowDealersOrders(StoryWorld& world, bool secondSellOrder, int stepMs)
{
    if (!world.Start()) {
        ADD_FAILURE() << world.Error().toStdString();
        return nullptr;
    }
    world.User().AddRule({QStringLiteral("No Security in LDB. Please Upload"), QStringLiteral("OK")});
    world.User().AddRule({QStringLiteral("Account Number not present in the Client Master"), QStringLiteral("No")});
    const QString desk = world.LogOnToDesk(QStringLiteral("2005"), QStringLiteral("DEMO1"), QStringLiteral("Corp@123"), stepMs);
    if (!desk.isEmpty()) {
        ADD_FAILURE() << desk.toStdString();
        return nullptr;
    }
    ldb_security_info security{};
    if (!StoryWorld::StoredSecurity(150001, &security)) {
        ADD_FAILURE() << "no lending security";
        return nullptr;
    }
    auto& book = world.Exchange().Inquiries();
    book.AddOrder(uint32_t(security.token), {9101, 1, 1, 10100, 30, 1, 2001, 1, "CLIENT1", ""});
    book.AddOrder(uint32_t(security.token), {9102, 1, 1, 10050, 20, 2, 2001, 1, "CLIENT1", ""});
    book.AddOrder(uint32_t(security.token), {9201, 2, 1, 10300, 15, 3, 2001, 1, "CLIENT2", ""});
    if (secondSellOrder)
        book.AddOrder(uint32_t(security.token), {9202, 2, 1, 10400, 10, 4, 2001, 1, "CLIENT2", ""});

    StoryWorld::FirstMarketWatch()->setFocus();
    world.User().Press(Qt::Key_F3);
    if (!ScriptedUser::WaitUntil([] { return OutstandingOrdersWindow() && OutstandingOrdersWindow()->isVisible(); }, stepMs)) {
        ADD_FAILURE() << ScreenAndTranscript(world);
        return nullptr;
    }
    COSOrdersWindow* w = OutstandingOrdersWindow();
    TypeField(world.User(), w, COSOrdersWindow::FInstrument, QStringLiteral("ZORINS"));
    TypeField(world.User(), w, COSOrdersWindow::FSymbol, QString::fromLatin1(security.symbol));
    TypeField(world.User(), w, COSOrdersWindow::FSeries, QString::fromLatin1(security.series));
    TypeField(world.User(), w, COSOrdersWindow::FSettlement, QStringLiteral("25DEC2027"));
    TypeField(world.User(), w, COSOrdersWindow::FDealer, QStringLiteral("2001"));
    world.User().Press(Qt::Key_Return);
    const int sells = secondSellOrder ? 2 : 1;
    if (!ScriptedUser::WaitUntil(
            [&] { return w->IsShowingOrders() && w->Page().BuyCount == 2 && w->Page().SellCount == sells; }, stepMs)) {
        ADD_FAILURE() << "status: " << w->StatusText().toStdString() << "\n" << ScreenAndTranscript(world);
        return nullptr;
    }
    return w;
}

} // namespace story
