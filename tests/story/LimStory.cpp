// Limits, online backup and the full message window through the real program.
// - A corporate manager of the lending market opens SUOQL with Alt+Q, ticks Bulk Upload, picks
//   a file of limits with "..." and uploads it; the exchange answers each record and the file
//   holds every record's outcome.
// - A manager signs on for a dealer, the dealer's order is confirmed and traded, and the online
//   backup (Alt+F7) writes ORDERZORA.TXT and TRADEZORA.TXT whose lines carry the dealer's id.
// - In the full message window (Ctrl+F10) two lines are selected with the mouse, E opens the
//   export menu, E and S choose the selection, and the file holds those two lines.
// - A member without clients asks for the client list from the outstanding orders' account field
//   (Ctrl+Down): the list opens all the same and says "No records found.".
#include "LendingOrderSteps.h"
#include "OrderWindowSteps.h"
#include "StoryWorld.h"
#include "support/FakeServices.h"

#include "OrderReplies.h"
#include "backup/COnlineBackUp.h"
#include "inquiries/COSOrdersWindow.h"
#include "limits/CClientDetails.h"
#include "limits/CSUOQLDialog.h"
#include "localdb/CKovaPlusDB.h"
#include "logon/CLogon.h"
#include "marketwatch/CMarketWatch.h"
#include "msgwindows/CFullMessageWindow.h"
#include "msgwindows/COffLineFilter.h"
#include "session/CAppSession.h"
#include "shell/CMDIChild.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <mutex>

namespace story::kzt_lim_story {
namespace {

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A click where a person clicks: on the middle of the control.
void ClickOn(QWidget* w)
{
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Keys a person types into whichever menu is open, one after the other as each menu shows.
class MenuKeys {
public:
    explicit MenuKeys(QList<int> keys) : m_Keys(std::move(keys))
    {
        m_Timer.setInterval(50);
        QObject::connect(&m_Timer, &QTimer::timeout, [this] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || m_Keys.isEmpty() || menu == m_pLast)
                return;
            m_pLast = menu;
            QStringList items;
            for (QAction* a : menu->actions())
                if (!a->isSeparator())
                    items << a->text();
            m_Menus << items;
            QTest::keyClick(menu, static_cast<Qt::Key>(m_Keys.takeFirst()));
        });
        m_Timer.start();
    }
    const QList<QStringList>& Menus() const { return m_Menus; }

private:
    QList<int> m_Keys;
    QList<QStringList> m_Menus;
    QMenu* m_pLast = nullptr;
    QTimer m_Timer;
};

// The person waits until nothing asks for an answer any more: no box and no menu for a second.
void Settle()
{
    QElapsedTimer quiet;
    quiet.start();
    ScriptedUser::WaitUntil(
        [&] {
            if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
                quiet.restart();
            return quiet.elapsed() >= 1000;
        },
        kStepMs);
}

} // namespace

TEST(LimStory, ACorporateManagerUploadsSUOQLLimitsFromAFile)
{
    StoryWorld world(testhost::DemoExchange::Options{}, kLendingManager.market);
    ASSERT_EQ(world.StartAnswering({{QStringLiteral("Error occured in Bulk Upload"), QStringLiteral("OK")}}), "");
    testhost::TestHost& host = world.Exchange().Host();
    // The exchange's side of SUOQL: the member's users, and each set request answered with its
    // record; a limit above its maximum is refused.
    host.SetHandler(5110, [](const testhost::ReceivedRequest&) -> std::vector<testhost::Bytes> {
        testhost::Bytes reply = testhost::TestHost::MakeMessage(5111, 54);
        reply[39] = 2;
        const uint32_t users[2] = {2001, 2004};
        for (int i = 0; i < 2; ++i)
            for (int b = 0; b < 4; ++b)
                reply[46 + 4 * i + b] = uint8_t(users[i] >> (24 - 8 * b));
        return {reply};
    });
    std::mutex setsMutex;
    std::vector<testhost::Bytes> sets;
    host.SetHandler(5730, [&](const testhost::ReceivedRequest& r) -> std::vector<testhost::Bytes> {
        if (r.message.size() < 96)
            return {};
        {
            std::lock_guard lock(setsMutex);
            sets.push_back(r.message);
        }
        const bool tooMuch = std::string(reinterpret_cast<const char*>(&r.message[49]), 10).rfind("ZDEMO00002", 0) == 0;
        testhost::Bytes reply = testhost::TestHost::MakeMessage(5731, 96, tooMuch ? 16487 : 0);
        std::copy(r.message.begin() + 38, r.message.begin() + 96, reply.begin() + 38);
        return {reply};
    });

    ASSERT_EQ(world.LogOnToDesk(kLendingManager), "");
    ASSERT_EQ(gApp.m_MarketSession[1].m_nUserType, 4);

    // The file of limits: two users' limits, one of them refused by the exchange, and a line of
    // a symbol the program does not know.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("limits.csv"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("2001,A,ZDEMO00001,UNLIMITED,500\n"
                  "2004,A,ZDEMO00002,999999999,100\n"
                  "2004,A,NOSUCHSYM,10,10\n");
    }
    kztest::AnsweredFileDialogs files(file);

    QString status;
    QByteArray result;
    QString records, errors;
    bool sawDialog = false;
    world.User().AddDialogHandler(QStringLiteral("Symbol-wise User Order Quantity Limit Setup"), [&](QDialog* d) {
        sawDialog = true;
        auto* suoql = qobject_cast<CSUOQLDialog*>(d);
        if (!suoql) {
            d->reject();
            return;
        }
        ClickOn(suoql->Item(CSUOQLDialog::IDC_BULK));
        ScriptedUser::WaitUntil([&] { return suoql->Status() == QStringLiteral("Bulk Upload Selected"); }, kStepMs);
        ClickOn(suoql->Item(CSUOQLDialog::IDC_BULK_BROWSE));
        ClickOn(suoql->Item(CSUOQLDialog::IDC_BULK_START));
        ScriptedUser::WaitUntil(
            [&] {
                return suoql->Status() == QStringLiteral("Bulk Update Processing Completed.") ||
                       suoql->Status() == QStringLiteral("Stopped Bulk Update.");
            },
            kStepMs);
        // The error box at the end is answered by the person; then the figures are read.
        ScriptedUser::WaitUntil([] { return QApplication::activeModalWidget() == nullptr || qobject_cast<CSUOQLDialog*>(QApplication::activeModalWidget()); }, kStepMs);
        status = suoql->Status();
        records = suoql->Text(CSUOQLDialog::IDC_RECORDS);
        errors = suoql->Text(CSUOQLDialog::IDC_ERRORS);
        result = ReadAll(file);
        ClickOn(suoql->Item(CSUOQLDialog::IDC_EXIT));
    });

    StoryWorld::FirstMarketWatch()->setFocus();
    world.User().Press(Qt::Key_Q, Qt::AltModifier);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return !status.isEmpty(); }, kStepMs))
        << "dialog seen: " << sawDialog << "\n" << world.Screen();
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return !gApp.GetSingleInstance(SingleInstanceSlot::SUOQLDialog).pWnd; }, kStepMs));

    EXPECT_EQ(status, QStringLiteral("Bulk Update Processing Completed."));
    EXPECT_EQ(records, QStringLiteral("3"));
    EXPECT_EQ(errors, QStringLiteral("2"));
    ASSERT_EQ(files.asked.size(), 1u);
    EXPECT_FALSE(files.asked[0].save);
    // The file now holds every record with its outcome.
    EXPECT_EQ(result, QByteArray("2001 ,A,ZDEMO00001,UNLIMITED,500      ,Success  \r\n"
                                 "2004 ,A,ZDEMO00002,999999999,100      ,16487    \r\n"
                                 "2004 ,A,NOSUCHSYM ,10       ,10       ,30007    \r\n"))
        << result.toStdString();
    // Two records went out, one at a time, as the bulk set request of the user and symbol.
    std::lock_guard lock(setsMutex);
    ASSERT_EQ(sets.size(), 2u);
    const testhost::Bytes& first = sets[0];
    EXPECT_EQ((first[38] << 24) | (first[39] << 16) | (first[40] << 8) | first[41], 2001);
    EXPECT_EQ(first[47], 'A');
    EXPECT_EQ(first[48], 'Y');
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&first[49]), 10), "ZDEMO00001");
    EXPECT_EQ(int32_t((uint32_t(first[60]) << 24) | (first[61] << 16) | (first[62] << 8) | first[63]), -1);
    EXPECT_EQ((first[68] << 24) | (first[69] << 16) | (first[70] << 8) | first[71], 500);
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

TEST(LimStory, AManagerSignedOnForADealerBacksUpTheDealersOrdersAndTrades)
{
    StoryWorld world(testhost::DemoExchange::Options{}, 1);
    ASSERT_EQ(world.StartAnswering({answer::kAlertQuantityYes}), "");

    // Manager 2003 signs on, and the logon window asks for the dealer it acts for: 2004.
    ASSERT_TRUE(world.TypeLogon({"2003", "DEMO1", "Mgr@1234", 1}));
    ASSERT_TRUE(ScriptedUser::WaitUntil(
        [] {
            CLogon* logon = StoryWorld::LogonWindow();
            CGEdit* dealer = logon ? logon->Edit(CLogon::kDealerId) : nullptr;
            return dealer && dealer->isVisible() && dealer->isEnabled() && dealer->hasFocus();
        },
        kStepMs))
        << world.Screen();
    world.User().Type(QStringLiteral("2004"));
    world.User().Press(Qt::Key_Return);
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return StoryWorld::DeskReady(1); }, kStepMs))
        << world.Screen();
    // The session acts as the dealer; the manager's own id names the settings and databases.
    ASSERT_EQ(gApp.m_MarketSession[1].m_nManagerType, 2);
    ASSERT_EQ(gApp.m_MarketSession[1].m_lSignOnUserId, 2004u);

    // The dealer's borrow order, confirmed, then traded in part.
    constexpr double kOrderNo = 7401;
    EnterAConfirmedLendingOrder(world, kOrderNo, kStepMs);
    if (HasFatalFailure())
        return;
    testhost::Bytes request;
    for (const auto& r : world.Exchange().Host().Received(1))
        if (r.code == 2000)
            request = r.message;
    ASSERT_EQ(request.size(), 212u);
    testhost::orders::OrderState confirmed;
    confirmed.orderNumber = kOrderNo;
    const testhost::Bytes confirmation = testhost::orders::OrderReply(2073, request.data(), request.size(), confirmed);
    testhost::orders::TradeFill fill;
    fill.tradeNumber = 8801;
    fill.quantity = 20;
    fill.price = 10025;
    fill.remainingAfter = 30;
    fill.tradeTime = confirmation.size() > 0 ? 10 * 3600 + 21 * 60 : 0;
    world.Exchange().Host().SendMessage(1, testhost::orders::TradeMessage(2222, confirmation.data(), confirmation.size(), fill));
    const auto traded = [] {
        LdbList<ldb_order_info> all;
        if (gApp.m_pDB)
            gApp.m_pDB->GetOrderTradeInfo(all, 1);
        for (const auto& r : all)
            if (r && r->marker == 2 && r->trade_no == 8801)
                return true;
        return false;
    };
    ASSERT_TRUE(ScriptedUser::WaitUntil(traded, kStepMs)) << world.User().Transcript().toStdString();

    // Alt+F7: All Borrow, a folder of the person's choice typed in, OK.
    Settle();
    StoryWorld::FirstMarketWatch()->setFocus();
    world.User().Press(Qt::Key_F7, Qt::AltModifier);
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return COnlineBackUp::Instance() && COnlineBackUp::Instance()->isVisible(); }, kStepMs))
        << world.Screen();
    COnlineBackUp* backup = COnlineBackUp::Instance();
    EXPECT_EQ(backup->m_pLoginMarket->currentText(), QStringLiteral("ZORA"));
    EXPECT_EQ(backup->m_pUserId->text(), QStringLiteral("2004")) << "the dealer the session acts as";
    const QString target = QDir(world.Folder()).filePath(QStringLiteral("dealer-backup"));
    ASSERT_TRUE(QDir().mkpath(target));
    backup->m_pFolder->setFocus();
    backup->m_pFolder->selectAll();
    world.User().Type(target);
    ASSERT_EQ(backup->m_pFolder->text(), target);
    QTest::mouseClick(backup->m_pAllBorrow, Qt::LeftButton, {}, QPoint(4, backup->m_pAllBorrow->height() / 2));
    ASSERT_TRUE(backup->m_pAllBorrow->isChecked());
    ClickOn(backup->m_pOK);
    const QString orders = QDir(target).filePath(QStringLiteral("ORDERZORA.TXT"));
    const QString trades = QDir(target).filePath(QStringLiteral("TRADEZORA.TXT"));
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return QFile::exists(orders) && QFile::exists(trades); }, kStepMs))
        << backup->StatusText().toStdString() << "\n" << world.User().Transcript().toStdString();

    // Column 10 of every line: the dealer's id, whose order and trade these are.
    const auto userColumns = [](const QByteArray& content) {
        QStringList users;
        for (const QByteArray& line : content.split('\n'))
            if (!line.trimmed().isEmpty())
                users << QString::fromLatin1(line.split(',').value(9)).trimmed();
        return users;
    };
    const QByteArray orderLines = ReadAll(orders);
    const QByteArray tradeLines = ReadAll(trades);
    EXPECT_EQ(userColumns(orderLines), QStringList{QStringLiteral("2004")}) << orderLines.toStdString();
    EXPECT_EQ(userColumns(tradeLines), QStringList{QStringLiteral("2004")}) << tradeLines.toStdString();
    EXPECT_TRUE(orderLines.startsWith("            7401,")) << orderLines.toStdString();
    EXPECT_TRUE(tradeLines.startsWith("8801            ,")) << tradeLines.toStdString();
    ClickOn(backup->m_pExit);
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

TEST(LimStory, TheFullMessageWindowExportsASelectionByKey)
{
    testhost::DemoExchange::Options options;
    options.messages = 6;
    StoryWorld world(options, kLendingDealer.market);
    ASSERT_EQ(world.StartAtDesk(kLendingDealer), "");

    // Ctrl+F10: the full message window with the day's lines of the lending market.
    Settle();
    StoryWorld::FirstMarketWatch()->setFocus();
    world.User().Press(Qt::Key_F10, Qt::ControlModifier);
    auto full = [] { return StoryWorld::TaskWindow<CFullMessageWindow>(CFullMessageWindow::kWindowType); };
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return full() && full()->isVisible() && !full()->GetRowText(1).isEmpty(); }, kStepMs))
        << "window " << (full() ? "made" : "missing") << ", shown " << (full() && full()->isVisible()) << ", opened flag "
        << gApp.m_bFullMsgWndOpen << ", frame shown " << (full() && full()->GetParentFrame() && full()->GetParentFrame()->isVisible())
        << ", state " << (full() && full()->GetParentFrame() ? int(full()->GetParentFrame()->Placement().byVisibleState) : -1)
        << ", frame geometry " << (full() && full()->GetParentFrame() ? full()->GetParentFrame()->width() : -1) << "x"
        << (full() && full()->GetParentFrame() ? full()->GetParentFrame()->height() : -1)
        << ", market " << (full() ? full()->GetMarket() : -1) << ", all lines " << (full() ? full()->FullLines().size() : -1)
        << ", message rows " << StoryWorld::MessageRows().join(QLatin1Char('|')).toStdString()
        << ", focus " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none") << ", first line '"
        << (full() ? full()->GetRowText(0).toStdString() : std::string()) << "', rows " << (full() ? full()->GetPageRows() : -1) << "\n"
        << world.Screen();
    CFullMessageWindow* w = full();
    auto* lines = w->findChild<QTableWidget*>();
    ASSERT_NE(lines, nullptr);

    // The first two lines chosen with the mouse: a click, then a Shift+click.
    const auto rowCentre = [&](int row) { return lines->visualItemRect(lines->item(row, 0)).center(); };
    ASSERT_NE(lines->item(0, 0), nullptr);
    ASSERT_NE(lines->item(1, 0), nullptr);
    QTest::mouseClick(lines->viewport(), Qt::LeftButton, {}, rowCentre(0));
    QTest::mouseClick(lines->viewport(), Qt::LeftButton, Qt::ShiftModifier, rowCentre(1));
    const QString first = w->GetRowText(0), second = w->GetRowText(1);
    ASSERT_EQ(w->SelectedLines(), (QStringList{first, second}));

    // E on the lines: the export menu; E and S choose the selection; the file is named.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("chosen lines.txt"));
    kztest::AnsweredFileDialogs files(file);
    lines->setFocus();
    MenuKeys keys({Qt::Key_E, Qt::Key_S});
    world.User().Press(Qt::Key_E);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return QFile::exists(file); }, kStepMs))
        << "menus seen: " << keys.Menus().size() << "\n" << world.User().Transcript().toStdString();
    ASSERT_GE(keys.Menus().size(), 2);
    EXPECT_EQ(keys.Menus()[0], QStringList{QStringLiteral("&Export")});
    EXPECT_EQ(keys.Menus()[1], (QStringList{QStringLiteral("&Full"), QStringLiteral("&Selection"), QStringLiteral("&Page")}));
    ASSERT_EQ(files.asked.size(), 1u);
    EXPECT_TRUE(files.asked[0].save);
    EXPECT_TRUE(files.asked[0].suggested.endsWith(QStringLiteral("FullMessageWindow DataExport.txt")))
        << files.asked[0].suggested.toStdString();
    EXPECT_EQ(ReadAll(file), (first + QLatin1Char('\n') + second + QLatin1Char('\n')).toLatin1());
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

} // namespace story::kzt_lim_story

namespace story::kzt_lim_story {

// F on the lines opens the offline filter; a blank typed into the machine number is refused with
// "Improper Entry"; View closes the filter and the window shows its last page again.
TEST(LimStory, TheOfflineFilterOpensByKeyAndRefusesABlank)
{
    StoryWorld world(testhost::DemoExchange::Options{}, kLendingDealer.market);
    ASSERT_EQ(world.StartAtDesk(kLendingDealer, {{QStringLiteral("Improper Entry"), QStringLiteral("OK")}}), "");
    Settle();
    StoryWorld::FirstMarketWatch()->setFocus();
    world.User().Press(Qt::Key_F10, Qt::ControlModifier);
    auto full = [] { return StoryWorld::TaskWindow<CFullMessageWindow>(CFullMessageWindow::kWindowType); };
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return full() && full()->isVisible() && !full()->GetRowText(0).isEmpty(); }, kStepMs))
        << world.Screen();
    const QString lastLine = full()->PageLines().value(full()->PageLines().size() - 1);

    QString machineAfter;
    bool viewed = false;
    world.User().AddDialogHandler(QStringLiteral("Message Offline Filter"), [&](QDialog* d) {
        auto* filter = dynamic_cast<COffLineFilter*>(d);
        if (!filter) {
            d->reject();
            return;
        }
        // The machine number is open for market "ALL", as the dialog starts.
        if (!filter->m_pMachineNo->isEnabled()) {
            d->reject();
            return;
        }
        filter->m_pMachineNo->setFocus();
        world.User().Type(QStringLiteral("12"));
        world.User().Press(Qt::Key_Space);
        ScriptedUser::WaitUntil([&] { return world.User().CountBoxes(QStringLiteral("Improper Entry")) == 1; }, kStepMs);
        ScriptedUser::WaitUntil([&] { return QApplication::activeModalWidget() == d; }, kStepMs);
        // Back in the filter once the box is gone, the person types on.
        d->activateWindow();
        (void)QTest::qWaitForWindowActive(d, 2000);
        filter->m_pMachineNo->setFocus();
        world.User().Type(QStringLiteral("3"));
        machineAfter = filter->m_pMachineNo->text();
        filter->m_pMachineNo->clear();
        viewed = true;
        for (QPushButton* b : filter->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("&View")) {
                ClickOn(b);
                break;
            }
    });
    auto* lines = full()->findChild<QTableWidget*>();
    ASSERT_NE(lines, nullptr);
    lines->setFocus();
    world.User().Press(Qt::Key_F);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return viewed && !QApplication::activeModalWidget(); }, kStepMs))
        << world.User().Transcript().toStdString();
    EXPECT_EQ(world.User().CountBoxes(QStringLiteral("Improper Entry")), 1) << world.User().Transcript().toStdString();
    EXPECT_EQ(machineAfter, QStringLiteral("123"));
    // OK reloads the last page; the window stays open.
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return full()->isVisible() && !full()->PageLines().isEmpty(); }, kStepMs));
    EXPECT_EQ(full()->PageLines().last(), lastLine);
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

TEST(LimStory, TheClientListOpensWithoutClientsAndSaysSo)
{
    StoryWorld world(testhost::DemoExchange::Options{}, kLendingDealer.market);
    ASSERT_EQ(world.StartAtDesk(kLendingDealer), "");
    Settle();
    COSOrdersWindow* orders = world.OpenByKey<COSOrdersWindow>(WindowType::OutstandingOrdersInq, Qt::Key_F3);
    ASSERT_NE(orders, nullptr) << world.Screen();

    bool shown = false;
    QString status;
    int rows = -1;
    world.User().AddDialogHandler(QStringLiteral("Client Details"), [&](QDialog* d) {
        if (auto* list = dynamic_cast<CClientDetails*>(d)) {
            shown = true;
            status = list->Status();
            rows = list->List()->topLevelItemCount();
        }
        d->reject();
    });
    QWidget* account = orders->GetControl(COSOrdersWindow::FAccount);
    ASSERT_NE(account, nullptr);
    account->setFocus();
    world.User().Press(Qt::Key_Down, Qt::ControlModifier);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return shown && !QApplication::activeModalWidget(); }, kStepMs))
        << world.Screen();
    EXPECT_EQ(status, QStringLiteral("No records found."));
    EXPECT_EQ(rows, 0);
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

} // namespace story::kzt_lim_story
