// A basket order through the real program: after the logon Shift+F9 opens the offline order
// sheet, an order is typed on its entry page and accepted with Enter, the list is saved and sent,
// the exchange prescribes its pause and acknowledges the order, and the order number the
// exchange gave shows in the list and lands in the order file.
#include "StoryWorld.h"
#include "support/FakeServices.h"

#include "OrderReplies.h"
#include "localdb/CKovaPlusDB.h"
#include "logon/CLogOffDlg.h"
#include "marketwatch/CMarketWatch.h"
#include "orderentry/COfflnEdit.h"
#include "orderentry/COfflnOrd.h"
#include "orderentry/COfflnOrdList.h"
#include "orderentry/COfflnOrdSendRun.h"
#include "orderentry/COTInitiator.h"
#include "orderentry/OFF_LINE_ORDER_CM.h"
#include "session/CAppSession.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace story::kzt_basket_story {
namespace {

template <class W>
W* Item(QWidget& page, int id)
{
    return page.findChild<W*>(QString::number(id));
}

} // namespace

TEST(BasketStory, OrderTypedOnTheSheetIsSentAndItsOrderNumberComesBack)
{
    StoryWorld world(testhost::DemoExchange::Options{}, kLendingDealer.market);
    ASSERT_EQ(world.StartAnswering({answer::kAlertQuantityYes}), "");

    // The exchange's side of a basket run: a pause of one second between orders, the run's
    // end heard with the count of orders accepted.
    std::atomic<int> runNotices{0};
    std::atomic<int> endNoticeCount{-1};
    testhost::TestHost& host = world.Exchange().Host();
    host.SetHandler(9020, [&](const testhost::ReceivedRequest& r) -> std::vector<testhost::Bytes> {
        ++runNotices;
        if (r.message.size() < 44)
            return {};
        if (r.message[38] == 0) {
            endNoticeCount = (r.message[40] << 24) | (r.message[41] << 16) | (r.message[42] << 8) | r.message[43];
            return {};
        }
        testhost::Bytes delay = testhost::TestHost::MakeMessage(9021, 46);
        delay[44] = 0;
        delay[45] = 1;
        return {delay};
    });
    // The order's acknowledgement waits until the story has looked at the program mid-run.
    std::mutex requestMutex;
    testhost::Bytes orderRequest;
    host.SetHandler(2000, [&](const testhost::ReceivedRequest& r) -> std::vector<testhost::Bytes> {
        std::lock_guard lk(requestMutex);
        orderRequest = r.message;
        return {};
    });

    ASSERT_EQ(world.LogOnToDesk(kLendingDealer), "");
    // Shift+F9 opens the sheet; its window is worker 2's, registered for the host's replies.
    StoryWorld::FirstMarketWatch()->setFocus();
    world.User().Press(Qt::Key_F9, Qt::ShiftModifier);
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return COfflnOrd::Current() && COfflnOrd::Current()->isVisible(); }, kStepMs))
        << StoryWorld::DescribeScreen().toStdString();
    COfflnOrd* sheet = COfflnOrd::Current();
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Offline Order Entry"));
    ASSERT_EQ(gApp.GetTaskCount(WindowType::OfflnOrd), 1);
    const KzWindow* registered = gApp.GetTaskInfo(WindowType::OfflnOrd, 0).pWnd;
    ASSERT_NE(registered, nullptr);
    EXPECT_EQ(registered->OwnerThreadId(), gApp.GetSingleInstance(SingleInstanceSlot::OfflineOrderEntry).dwThreadId);
    // A second Shift+F9 shows the same sheet.
    StoryWorld::FirstMarketWatch()->setFocus();
    world.User().Press(Qt::Key_F9, Qt::ShiftModifier);
    ASSERT_TRUE(ScriptedUser::RunPosted());
    EXPECT_EQ(COfflnOrd::Current(), sheet);
    EXPECT_EQ(gApp.GetTaskCount(WindowType::OfflnOrd), 1);

    // Add: the order is typed on the entry page and Enter accepts it.
    QWidget& list = sheet->ListPage();
    QWidget& edit = sheet->EntryPage();
    Item<QPushButton>(list, 1018)->click();
    ASSERT_TRUE(sheet->IsEntryPageActive());
    auto typeInto = [&](int id, const QString& text) {
        QLineEdit* field = Item<QLineEdit>(edit, id);
        ASSERT_NE(field, nullptr) << id;
        field->setFocus();
        field->selectAll();
        world.User().Type(text);
    };
    typeInto(1040, QStringLiteral("ZDEMO00001"));
    typeInto(1041, QStringLiteral("SL"));
    // The demo's lending contracts settle on 25DEC2027.
    typeInto(1042, QStringLiteral("25DEC2027"));
    typeInto(1119, QStringLiteral("50"));
    typeInto(1121, QStringLiteral("100.25"));
    QComboBox* proCli = Item<QComboBox>(edit, 1132);
    proCli->setCurrentIndex(0);
    emit proCli->activated(0);
    typeInto(1048, QStringLiteral("PART0001"));
    world.User().Press(Qt::Key_Return);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return !sheet->IsEntryPageActive(); }, kStepMs))
        << Item<QLabel>(edit, 1035)->text().toStdString() << " instrument '" << sheet->EntryPage().Order().szInstrument
        << "' symbol '" << sheet->EntryPage().Order().szSymbol << "' series '" << sheet->EntryPage().Order().szSeries
        << "' date '" << sheet->EntryPage().Order().szExpiryDate << "'\n" << world.User().Transcript().toStdString();
    QTableWidget* rows = Item<QTableWidget>(list, 1104);
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(Item<QLabel>(list, 1035)->text(), QStringLiteral("Order added"));
    EXPECT_EQ(rows->item(0, 2)->text(), QStringLiteral("ZDEMO00001"));

    // Saved as the user's basket, then sent.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("basket.txt"));
    kztest::AnsweredFileDialogs files(file);
    Item<QPushButton>(list, 3)->click();
    ASSERT_EQ(files.asked.size(), 1u);
    EXPECT_TRUE(files.asked[0].save);
    EXPECT_TRUE(files.asked[0].suggested.endsWith(QStringLiteral("/basket.txt"))) << files.asked[0].suggested.toStdString();
    EXPECT_EQ(Item<QLabel>(list, 1035)->text(), QStringLiteral("Order file saved"));
    rows->selectAll();
    Item<QPushButton>(list, 1105)->click();
    const auto requestSeen = [&] {
        std::lock_guard lk(requestMutex);
        return orderRequest.size() == 212;
    };
    ASSERT_TRUE(ScriptedUser::WaitUntil(requestSeen, kStepMs)) << Item<QLabel>(list, 1035)->text().toStdString();
    // The sheet's thread has sent the order, so it handled the second Shift+F9 before.
    EXPECT_EQ(COfflnOrd::Current(), sheet);
    EXPECT_EQ(gApp.GetTaskCount(WindowType::OfflnOrd), 1);

    // Mid-run: log-off is refused, and an order started elsewhere neither closes the sheet nor
    // opens the order window.
    EXPECT_EQ(g_bOfflineOrderSending.load(), 1);
    EXPECT_TRUE(CLogOffDlg::IsOfflineEntryActive());
    EXPECT_EQ(Item<QPushButton>(list, 1105)->text(), QStringLiteral("&Stop"));
    ORDER_INIT_DATA borrow{};
    borrow.nSide = 1;
    borrow.nMode = 5;
    COTInitiator::Instance().InitiateOrder(borrow);
    ASSERT_TRUE(ScriptedUser::RunPosted());
    const auto orderWindowShown = [] {
        auto* orderWindow = StoryWorld::TaskWindow<QWidget>(WindowType::OrderWindow);
        return orderWindow && orderWindow->isVisible();
    };
    EXPECT_EQ(COfflnOrd::Current(), sheet);
    EXPECT_FALSE(orderWindowShown());

    testhost::orders::OrderState accepted;
    accepted.orderNumber = 9001;
    {
        std::lock_guard lk(requestMutex);
        host.SendMessage(1, testhost::orders::OrderReply(2001, orderRequest.data(), orderRequest.size(), accepted));
    }
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return g_bOfflineOrderSending.load() == 0 && rows->item(0, 10) &&
                                                     rows->item(0, 10)->text() == QStringLiteral("9001"); },
                                        kStepMs))
        << Item<QLabel>(list, 1035)->text().toStdString();
    EXPECT_TRUE(ScriptedUser::WaitUntil(
        [&] { return Item<QLabel>(list, 1035)->text() == QStringLiteral("1 Orders Placed : 1 Successful : 0 Failed"); },
        kStepMs))
        << Item<QLabel>(list, 1035)->text().toStdString();
    // Still so once the run has ended, well after the order asked for mid-run.
    EXPECT_EQ(COfflnOrd::Current(), sheet);
    EXPECT_FALSE(orderWindowShown());
    // The exchange heard the run begin and end, with the one order it accepted.
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return endNoticeCount.load() == 1; }, kStepMs)) << endNoticeCount.load();
    EXPECT_EQ(runNotices.load(), 2);
    // The order number is in the file, in the record's place.
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    ASSERT_EQ(bytes.size(), 192);
    EXPECT_EQ(bytes.mid(OFF_LINE_ORDER_CM::kOrderNumber.offset, 4), QByteArray("9001"));
    EXPECT_FALSE(CLogOffDlg::IsOfflineEntryActive());

    // Exit closes the sheet and lets its window in worker 2 go.
    Item<QPushButton>(list, 1091)->click();
    EXPECT_TRUE(ScriptedUser::WaitUntil(
        [] { return !COfflnOrd::Current() && !gApp.GetSingleInstance(SingleInstanceSlot::OfflineOrderEntry).pWnd; }, kStepMs));
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

} // namespace story::kzt_basket_story
