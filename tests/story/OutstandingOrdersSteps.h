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
    return StoryWorld::TaskWindow<COSOrdersWindow>(WindowType::OutstandingOrdersInq);
}

inline bool OrderWindowShown() { return FirstOrderWindow() && FirstOrderWindow()->isVisible(); }

// F3 on the watch's current row and, when the window stops at its criteria, Enter: the
// outstanding orders of the row's contract. Null (with the failure said) when they did not show.
inline COSOrdersWindow* ShowTheRowsOutstandingOrders(StoryWorld& world, int stepMs = kStepMs)
{
    COSOrdersWindow* w = world.OpenByKey<COSOrdersWindow>(WindowType::OutstandingOrdersInq, Qt::Key_F3, Qt::NoModifier, stepMs);
    if (!w) {
        ADD_FAILURE() << "F3 opened no outstanding orders: " << world.Screen();
        return nullptr;
    }
    if (!w->IsShowingOrders())
        world.User().Press(Qt::Key_Return);
    if (!ScriptedUser::WaitUntil([&] { return w->IsShowingOrders(); }, stepMs)) {
        ADD_FAILURE() << "status: " << w->StatusText().toStdString() << "\n" << world.User().Transcript().toStdString();
        return nullptr;
    }
    return w;
}

inline COSOrdersWindow* ShowDealersOrders(StoryWorld& world, bool secondSellOrder, int stepMs)
{
    if (const std::string desk = world.StartAtDesk(kLendingManager, {answer::kNotInClientMasterNo}); !desk.empty()) {
        ADD_FAILURE() << desk;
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

    COSOrdersWindow* w = world.OpenByKey<COSOrdersWindow>(WindowType::OutstandingOrdersInq, Qt::Key_F3, Qt::NoModifier, stepMs);
    if (!w) {
        ADD_FAILURE() << world.Screen();
        return nullptr;
    }
    TypeField(world.User(), w, COSOrdersWindow::FInstrument, QStringLiteral("ZORINS"));
    TypeField(world.User(), w, COSOrdersWindow::FSymbol, QString::fromLatin1(security.symbol));
    TypeField(world.User(), w, COSOrdersWindow::FSeries, QString::fromLatin1(security.series));
    TypeField(world.User(), w, COSOrdersWindow::FSettlement, QStringLiteral("25DEC2027"));
    TypeField(world.User(), w, COSOrdersWindow::FDealer, QStringLiteral("2001"));
    world.User().Press(Qt::Key_Return);
    const int sells = secondSellOrder ? 2 : 1;
    if (!ScriptedUser::WaitUntil(
            [&] { return w->IsShowingOrders() && w->Page().BuyCount == 2 && w->Page().SellCount == sells; }, stepMs)) {
        ADD_FAILURE() << "status: " << w->StatusText().toStdString() << "\n" << world.Screen();
        return nullptr;
    }
    return w;
}

} // namespace story
