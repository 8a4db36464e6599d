// What the host refuses, and the defaults a trader keeps, through the real program against the
// demo exchange: a modification the host refuses leaves the order window saying so with the
// host's reason (and the modification sends back what the host sent with the order); the
// order-entry defaults of both markets signed on are offered, saved, and found again after the
// dialog is opened anew and after a log-off and logon.
#include "LendingOrderSteps.h"
#include "MarketWatchSteps.h"
#include "OrderWindowSteps.h"
#include "SignOffSteps.h"
#include "StoryWorld.h"

#include "OrderReplies.h"
#include "controls/CGEdit.h"
#include "core/ByteReader.h"
#include "core/ByteWriter.h"
#include "logon/CLogon.h"
#include "marketwatch/CMarketWatch.h"
#include "orderentry/COrderEntryDefault.h"
#include "orderentry/COrderWindow.h"
#include "session/CAppSession.h"

#include <QCheckBox>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace story::kzt_order_refusal_story {
namespace {

constexpr double kOrderNo = 1000000000000314.0;
// What the host keeps with the order and wants back with every change of it: the order's user
// (another dealer of the member than the one signed on), and its references 4 and 5.
constexpr u32 kOrderUser = 2009;
constexpr std::array<u8, 8> kHostRef4 = {0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48};
constexpr std::array<u8, 4> kHostRef5 = {0x5A, 0x5B, 0x5C, 0x5D};

// The last request of `code` the exchange received from the lending market (internal form).
testhost::Bytes LastRequest(testhost::DemoExchange& exchange, int code)
{
    testhost::Bytes out;
    for (const auto& r : exchange.Host().Received(1))
        if (r.code == code)
            out = r.message;
    return out;
}

std::string Describe(COrderWindow* w, StoryWorld& world)
{
    return "state " + std::to_string(w->OrderState()) + ", status '" +
           w->StaticText(COrderWindow::sStatusLeft).toStdString() + "' / '" +
           w->StaticText(COrderWindow::sStatusRight).toStdString() + "', error line '" +
           w->StaticText(COrderWindow::sErrorLine).toStdString() + "'\n" + world.Screen();
}

// With KZ_STORY_SCREENSHOT_DIR set, the screen as it is now is kept there as `name`.png, for a
// person to look at.
void KeepPicture(const char* name)
{
    const QByteArray dir = qgetenv("KZ_STORY_SCREENSHOT_DIR");
    QScreen* screen = QGuiApplication::primaryScreen();
    if (dir.isEmpty() || !screen)
        return;
    // Painted now, not when the event loop next gets round to it.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            w->repaint();
    screen->grabWindow(0).save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
}

bool MessageWindowSays(const QString& text)
{
    for (const QString& row : StoryWorld::MessageRows())
        if (row.contains(text))
            return true;
    return false;
}

// The logon window's market as the person reads it: 0 CM, 1 ZORA, -1 neither yet.
int ShownMarket()
{
    CLogon* logon = StoryWorld::LogonWindow();
    const QString text = logon && logon->Edit(CLogon::kMarket) ? logon->Edit(CLogon::kMarket)->text().trimmed() : QString();
    return text == QStringLiteral("ZORA") ? 1 : text == QStringLiteral("CM") ? 0 : -1;
}

// Back at the logon window after a log-off: the person logs on to the market it offers, then
// with Shift+L to the other one, and waits for both desks.
void LogOnAgainToBothMarkets(StoryWorld& world)
{
    // The keyboard is not in the logon window after a log-off: the person clicks into User ID,
    // which still holds the last user's id, and selects it to type over it.
    if (CGEdit* user = StoryWorld::LogonWindow() ? StoryWorld::LogonWindow()->Edit(CLogon::kUserId) : nullptr) {
        StoryWorld::LogonWindow()->activateWindow();
        QTest::mouseClick(user, Qt::LeftButton);
        user->selectAll();
    }
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return StoryWorld::LogonWindowReady() && ShownMarket() >= 0; }, kStepMs))
        << StoryWorld::DescribeScreen().toStdString();
    const int first = ShownMarket();
    ASSERT_TRUE(world.TypeLogon(first == 1 ? kLendingDealer : kCMDealer));
    ASSERT_TRUE(ScriptedUser::WaitUntil([first] { return StoryWorld::DeskReady(first); }, kStepMs)) << world.Screen();
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return gApp.m_bMsgDownloadInProgress == 0; }, kStepMs)) << world.Screen();
    world.BackToLogon();
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return StoryWorld::LogonWindowReady() && ShownMarket() == 1 - first; }, kStepMs))
        << world.Screen();
    ASSERT_TRUE(world.TypeLogon(first == 1 ? kCMDealer : kLendingDealer));
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return StoryWorld::DeskReady(0) && StoryWorld::DeskReady(1); }, kStepMs))
        << world.Screen();
}

// What the "Order Entry Default" dialog showed when the person looked at it.
struct DefaultsSeen {
    bool seen = false;
    QStringList markets;
    QString market;
    bool saving = false;
    QString proCli;
    QString status;
};

QPushButton* Button(QDialog* dialog, const char* id)
{
    return dialog->findChild<QPushButton*>(QString::fromLatin1(id));
}

DefaultsSeen Look(COrderEntryDefault* d)
{
    DefaultsSeen seen;
    seen.seen = true;
    for (int i = 0; i < d->m_pMarket->count(); ++i)
        seen.markets << d->m_pMarket->itemText(i);
    seen.market = d->m_pMarket->currentText();
    seen.saving = d->m_pEnable->isChecked();
    seen.proCli = d->m_pProCli->currentText();
    seen.status = d->m_pStatus->text();
    return seen;
}

// Ctrl+E on the market watch; `act` is what the person does in the dialog before Exit.
DefaultsSeen OpenTheDefaults(StoryWorld& world, const std::function<void(COrderEntryDefault*)>& act)
{
    DefaultsSeen seen;
    bool closed = false;
    world.User().AddDialogHandler(QStringLiteral("Order Entry Default"), [&](QDialog* dialog) {
        auto* d = dynamic_cast<COrderEntryDefault*>(dialog);
        if (!d) {
            dialog->reject();
            return;
        }
        if (act)
            act(d);
        seen = Look(d);
        KeepPicture(d->Market() == 1 && seen.status.isEmpty() ? "order-entry-defaults" : "order-entry-defaults-saved");
        QTest::mouseClick(Button(d, "1084"), Qt::LeftButton);
        closed = true;
    });
    world.PressOnTheWatch(Qt::Key_E, Qt::ControlModifier);
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return closed && !QApplication::activeModalWidget(); }, kStepMs))
        << world.Screen();
    // The person's part ends here: a later dialog is closed unread.
    world.User().AddDialogHandler(QStringLiteral("Order Entry Default"), [](QDialog* dialog) { dialog->reject(); });
    return seen;
}

} // namespace

// The dealer's order is confirmed by the host, which keeps its user and two references with it.
// The dealer changes its price with Shift+F2; the modification carries all three back, and the
// host refuses it: the window's status line says so with the host's reason where it said "Order
// Complete...", as the message window's line does.
TEST(OrderRefusalStory, AModificationTheHostRefusesIsSaidOnTheStatusLineWithItsReason)
{
    // The exchange's answers to the orders are the story's: the order service stays off.
    StoryWorld world(testhost::DemoExchange::Options{}, 1);
    ASSERT_EQ(StartAtTheLendingOrderDesk(world), "");
    CMarketWatch* watch = StoryWorld::FirstMarketWatch();
    ASSERT_NE(watch, nullptr);
    ASSERT_EQ(EnterLendingRow(world, watch, QStringLiteral("ZDEMO00001")), 0) << DescribeRow(watch, 0) << "\n" << world.Screen();
    COrderWindow* w = nullptr;
    TypeLendingOrderWithF1(world, watch, QStringLiteral("50"), QStringLiteral("100.25"), kStepMs, &w);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return w->OrderState() == COrderWindow::Complete; }, kStepMs))
        << Describe(w, world);

    // The host confirms the order.
    const testhost::Bytes entry = LastRequest(world.Exchange(), 2000);
    ASSERT_EQ(entry.size(), 212u);
    testhost::orders::OrderState confirmed;
    confirmed.orderNumber = kOrderNo;
    confirmed.entryTime = 5000;
    confirmed.lastModified = 5000;
    testhost::Bytes confirmation = testhost::orders::OrderReply(2073, entry.data(), entry.size(), confirmed);
    hostmsg::ByteWriter(confirmation).U32(142, kOrderUser);
    std::memcpy(confirmation.data() + 172, kHostRef5.data(), kHostRef5.size());
    std::memcpy(confirmation.data() + 192, kHostRef4.data(), kHostRef4.size());
    world.Exchange().Host().SendMessage(1, confirmation);
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return StoredLendingOrder(kOrderNo).state == 1; }, kStepMs))
        << "order state " << StoredLendingOrder(kOrderNo).state;
    world.User().Press(Qt::Key_Escape);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return !w->isVisible(); }, kStepMs)) << world.Screen();

    // Shift+F2: the order number, keypad Enter, the stored order in the form; a new price.
    w = world.OpenByKey<COrderWindow>(WindowType::OrderWindow, Qt::Key_F2, Qt::ShiftModifier);
    ASSERT_NE(w, nullptr) << world.Screen();
    if (!ScriptedUser::WaitUntil([&] { return FocusedField(w) == COrderWindow::fOrderNumber; }, 2000))
        w->Edit(COrderWindow::fOrderNumber)->setFocus();
    TypeInto(world.User(), w, COrderWindow::fOrderNumber, QStringLiteral("1000000000000314"));
    world.User().Press(Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return w->OrderLoaded() == 1; }, kStepMs)) << Describe(w, world);
    EXPECT_EQ(w->Text(COrderWindow::fQuantity).toStdString(), "50");
    ASSERT_TRUE(TabTo(world.User(), w, COrderWindow::fPrice)) << "focus in field " << FocusedField(w);
    TypeInto(world.User(), w, COrderWindow::fPrice, QStringLiteral("100.30"));
    world.User().Press(Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(ScriptedUser::WaitUntil(
        [&] { return w->OrderState() == COrderWindow::AwaitingConfirm || !LastRequest(world.Exchange(), 2040).empty(); },
        kStepMs))
        << Describe(w, world);
    if (w->OrderState() == COrderWindow::AwaitingConfirm)
        PressRightCtrl();
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return !LastRequest(world.Exchange(), 2040).empty(); }, kStepMs))
        << Describe(w, world);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return w->OrderState() == COrderWindow::Complete; }, kStepMs))
        << Describe(w, world);
    EXPECT_EQ(w->StaticText(COrderWindow::sStatusLeft).toStdString(), "Order Complete...");

    // What the host sent with the order goes back with the change, byte for byte.
    const testhost::Bytes change = LastRequest(world.Exchange(), 2040);
    ASSERT_EQ(change.size(), 212u);
    hostmsg::ByteReader sent(change.data(), change.size());
    EXPECT_EQ(sent.F64(72), kOrderNo);
    EXPECT_EQ(sent.U32(142), kOrderUser);
    EXPECT_EQ(std::memcmp(change.data() + 172, kHostRef5.data(), kHostRef5.size()), 0);
    EXPECT_EQ(std::memcmp(change.data() + 192, kHostRef4.data(), kHostRef4.size()), 0);
    EXPECT_EQ(sent.I32(102), 50);
    EXPECT_EQ(sent.I32(114), 10030);

    // The host takes the request, then refuses it: the price is out of its operating range.
    testhost::orders::OrderState refused;
    refused.orderNumber = kOrderNo;
    world.Exchange().Host().SendMessage(1, testhost::orders::OrderReply(2041, change.data(), change.size(), refused));
    refused.error = 16567;
    world.Exchange().Host().SendMessage(1, testhost::orders::OrderReply(2042, change.data(), change.size(), refused));
    const QString said = QStringLiteral("ORDER MODIFICATION: CFO request rejected - Price out of operating range.");
    EXPECT_TRUE(ScriptedUser::WaitUntil(
        [&] { return w->IsStaticVisible(COrderWindow::sErrorLine) && w->StaticText(COrderWindow::sErrorLine) == said; },
        kStepMs))
        << Describe(w, world);
    EXPECT_FALSE(w->IsStaticVisible(COrderWindow::sStatusLeft)) << "no \"Order Complete...\" beside the refusal";
    EXPECT_TRUE(ScriptedUser::WaitUntil([] { return MessageWindowSays(QStringLiteral("CFO request rejected - Price out of operating range.")); },
                                        kStepMs))
        << StoryWorld::MessageRows().join(QLatin1Char('\n')).toStdString();
    KeepPicture("order-refused");

    // Esc closes the window; the refusal goes with it.
    world.User().Press(Qt::Key_Escape);
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return !w->isVisible(); }, kStepMs)) << world.Screen();
    EXPECT_TRUE(w->HostRefusal().isEmpty());
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

// README's desk, both markets signed on: Ctrl+E offers both markets, the lending market's first.
// The trader keeps the previous order's details with "PRO" as the default and saves; the dialog
// opened again, and again after both markets were logged off and on, shows what was saved, and
// the capital market's defaults stay its own.
TEST(OrderRefusalStory, OrderEntryDefaultsOfBothMarketsAreOfferedSavedAndReadBack)
{
    StoryWorld world(testhost::DemoExchange::AsRunShStarts(), kCMDealer.market);
    ASSERT_EQ(world.StartAtBothDesks(kCMDealer, kLendingDealer,
                                     {answer::kNotInClientMasterNo,
                                      {QStringLiteral("Do You Want To Save the Settings"), QStringLiteral("Yes")}}),
              "");

    const DefaultsSeen saved = OpenTheDefaults(world, [](COrderEntryDefault* d) {
        QTest::mouseClick(d->m_pEnable, Qt::LeftButton, {}, QPoint(4, d->m_pEnable->height() / 2));
        d->m_pProCli->setFocus();
        QTest::keyClick(d->m_pProCli, Qt::Key_Up);
        QTest::mouseClick(Button(d, "1027"), Qt::LeftButton);
    });
    ASSERT_TRUE(saved.seen) << world.Screen();
    EXPECT_EQ(saved.markets.join(QLatin1Char(',')).toStdString(), "CM,ZORA");
    EXPECT_EQ(saved.market.toStdString(), "ZORA");
    EXPECT_EQ(saved.status.toStdString(), " Default Values Stored  ");
    EXPECT_TRUE(saved.saving);
    EXPECT_EQ(saved.proCli.toStdString(), "PRO");

    // Opened again: the lending market's defaults as saved; the capital market's are its own.
    DefaultsSeen capital;
    const DefaultsSeen again = OpenTheDefaults(world, [&](COrderEntryDefault* d) {
        const DefaultsSeen lending = Look(d);
        d->m_pMarket->setFocus();
        QTest::keyClick(d->m_pMarket, Qt::Key_Up);
        capital = Look(d);
        QTest::keyClick(d->m_pMarket, Qt::Key_Down);
        EXPECT_EQ(lending.proCli.toStdString(), Look(d).proCli.toStdString());
    });
    EXPECT_EQ(again.market.toStdString(), "ZORA");
    EXPECT_TRUE(again.saving);
    EXPECT_EQ(again.proCli.toStdString(), "PRO");
    EXPECT_EQ(capital.market.toStdString(), "CM");
    EXPECT_FALSE(capital.saving);
    EXPECT_EQ(capital.proCli.toStdString(), "CLI");

    // Both markets logged off and on again.
    world.User().AddDialogHandler(QString(), [](QDialog*) {});
    world.User().AddDialogHandler(QStringLiteral("LOGOFF"), [](QDialog*) {});
    ASSERT_TRUE(LogOffThroughTheSignOffBar(kStepMs)) << world.Screen();
    LogOnAgainToBothMarkets(world);
    if (HasFatalFailure())
        return;
    const DefaultsSeen afterLogon = OpenTheDefaults(world, {});
    EXPECT_EQ(afterLogon.markets.join(QLatin1Char(',')).toStdString(), "CM,ZORA");
    EXPECT_EQ(afterLogon.market.toStdString(), "ZORA");
    EXPECT_TRUE(afterLogon.saving);
    EXPECT_EQ(afterLogon.proCli.toStdString(), "PRO");
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

} // namespace story::kzt_order_refusal_story
