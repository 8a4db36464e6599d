// The trade window headless: trade-number form, load, modification and cancellation with their
// confirmation, the host's replies in the status line.
#include "TradeFixture.h"
#include "TradeService.h"

#include "core/ByteWriter.h"

#include "platform/KzKeys.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindow.h"
#include "localdb/ldb_records_clients.h"
#include "session/CUtility.h"
#include "platform/KzWindowMessages.h"
#include "support/RecordingWindow.h"
#include "tradewindow/CTradeWindow.h"
#include "controls/CGStatic.h"
#include "support/ColourBlocks.h"

#include <QImage>
#include <QPixmap>
#include <algorithm>

#include <QCoreApplication>
#include <QTest>

#include <memory>

using namespace kztest;

namespace {

// Fixture that opens a fresh, shown CTradeWindow for each test and drives it the way the
// application does: task and reply blocks are posted through gApp.m_Utility, and keys go straight
// to OnKeyDown. The tests read the inherited `posted` list as the messages the window sent,
// `postResult` as what the next send returns, and `db` as the local trade store.
class TradeWindowFixture : public TradeFixture {
protected:
    TradeWindowFixture() : window(std::make_unique<CTradeWindow>())
    {
        // The endpoint is created before the window is shown and before any block is posted to it
        // by Open or Deliver.
        window->CreateEndpoint(QStringLiteral("CTradeWindow"));
        window->show();
    }

    // Runs five rounds of Qt event processing followed by PumpAll. A reply that is posted while an
    // earlier event is being handled is therefore processed in a later round, within the same
    // call.
    static void Pump()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            PumpAll();
        }
    }
    // The message is narrowed to u16 and the size to i16, so a block must fit in 32767 bytes. The
    // pump afterwards means that the block's effects can be seen as soon as Post returns.
    void Post(UINT message, u16 value, const void* data, std::size_t size)
    {
        gApp.m_Utility.PostBlockToWindow(static_cast<KzWindow*>(window.get()), static_cast<u16>(message), value,
                                         data, i16(size));
        Pump();
    }
    // The tests use mode 1 for a modification ("Trade Modification") and mode 2 for a cancellation
    // ("TRADE CANCELLATION"). A trade number of 0 leaves the form showing "TRADE NUMBER" in place
    // of a number.
    void Open(i16 action, u32 tradeNumber)
    {
        ORDER_INIT_DATA init{};
        init.nMode = action;
        init.lTradeNumber = tradeNumber;
        Post(WM_OPEN_TASK, 0, &init, sizeof init);
    }
    void Deliver(const std::vector<u8>& reply) { Post(WM_DATA_BLOCK, 0, reply.data(), reply.size()); }
    // bCtrl is set only when the key itself is VK_CONTROL. rightCtrl tells the right Ctrl apart:
    // the tests show it confirms at stage 4, while the left Ctrl does nothing.
    void Key(int vk, bool rightCtrl = false, bool keypad = false)
    {
        KzKeyDescription k;
        k.nVirtKey = vk;
        k.bCtrl = vk == VK_CONTROL;
        k.bRightCtrl = rightCtrl;
        k.bKeypad = keypad;
        window->OnKeyDown(k);
        Pump();
    }
    // Builds a zeroed reply of kTradeMsgSize bytes. The transaction code is copied in native byte
    // order at offset 8, the total length at offset 36, and the trade number at offset 54 through
    // ByteWriter. For example, Ack(5446, 900) is shown as "Trade Number  900  requested."
    std::vector<u8> Ack(i16 code, u32 number)
    {
        std::vector<u8> m(kTradeMsgSize, 0);
        std::memcpy(m.data() + 8, &code, 2);
        const i16 length = i16(m.size());
        std::memcpy(m.data() + 36, &length, 2);
        hostmsg::ByteWriter(m.data(), m.size()).U32(54, number);
        return m;
    }
    QString Left() const { return window->StaticText(CTradeWindow::SStatusLeft); }
    QString Right() const { return window->StaticText(CTradeWindow::SStatusRight); }
    QString Message() const { return window->StaticText(CTradeWindow::SMessage); }

    // Held by pointer so that a test can replace it with a new window, as the client master cases
    // do on each pass.
    std::unique_ptr<CTradeWindow> window;
};

} // namespace

// Follows a modification through every stage. The trade is loaded from the local store, edited,
// and validated to stage 4. The right Ctrl then sends code 5445 and moves to stage 6, and the 5446
// acknowledgment appears in the right status line.
TEST_F(TradeWindowFixture, ModificationFromTheDatabaseToTheAcknowledgment)
{
    Open(1, 900);
    EXPECT_EQ(window->FieldText(CTradeWindow::FTradeNumber), "900");
    EXPECT_EQ(window->StaticText(CTradeWindow::STitle), "Trade Modification");
    EXPECT_EQ(Right(), "Press Enter to Get Trade Details.");

    window->Submit();
    Pump();
    ASSERT_TRUE(window->TradeLoaded());
    EXPECT_EQ(Left(), "TRADE MODIFICATION");
    EXPECT_EQ(Right(), "Press Enter to Validate.");
    EXPECT_EQ(window->FieldText(CTradeWindow::FQuantity), "100");
    EXPECT_EQ(window->FieldText(CTradeWindow::FSymbol), "IDZO");
    EXPECT_TRUE(window->IsFieldEnabled(CTradeWindow::FQuantity));
    EXPECT_TRUE(window->IsFieldEnabled(CTradeWindow::FBorrowParticipant));
    EXPECT_FALSE(window->IsFieldEnabled(CTradeWindow::FLendParticipant));
    EXPECT_FALSE(window->IsFieldEnabled(CTradeWindow::FBorrowAccount));
    // Nothing was sent, so the details came from db and not from the host.
    EXPECT_TRUE(posted.empty());

    window->SetFieldText(CTradeWindow::FQuantity, "50");
    window->Submit();
    EXPECT_EQ(window->Stage(), 4);
    EXPECT_EQ(Right(), "Press Confirm to Confirm.");

    Key(VK_CONTROL, false); // the left Ctrl does not confirm
    EXPECT_EQ(window->Stage(), 4);
    EXPECT_TRUE(posted.empty());

    // Confirming sends exactly one message, with its transaction code at offset 8.
    Key(VK_CONTROL, true);
    EXPECT_EQ(window->Stage(), 6);
    EXPECT_EQ(Left(), "Trade Complete...");
    ASSERT_EQ(posted.size(), 1u);
    i16 code = 0;
    std::memcpy(&code, posted[0].data() + 8, 2);
    EXPECT_EQ(code, 5445);
    Key(VK_CONTROL, true); // stage 6 sends nothing more
    EXPECT_EQ(posted.size(), 1u);

    Deliver(Ack(5446, 900));
    EXPECT_EQ(Right(), "Trade Number  900  requested.");
}

// With postResult set to 0 the send fails: the window stays at stage 4 and reports the failure,
// but the attempt is still recorded in posted. A second right Ctrl after postResult is set to 1
// completes the trade.
TEST_F(TradeWindowFixture, AFailedSendIsShownAsAFailure)
{
    Open(2, 900);
    window->Submit();
    Pump();
    ASSERT_TRUE(window->TradeLoaded());
    EXPECT_EQ(Left(), "TRADE CANCELLATION");
    window->Submit();
    ASSERT_EQ(window->Stage(), 4);
    postResult = 0;
    Key(VK_CONTROL, true);
    EXPECT_EQ(window->Stage(), 4);
    EXPECT_EQ(Message(), "Communications has failed - Call Support");
    EXPECT_EQ(posted.size(), 1u);

    postResult = 1;
    Key(VK_CONTROL, true);
    EXPECT_EQ(window->Stage(), 6);
    EXPECT_EQ(Left(), "Trade Complete...");
    EXPECT_EQ(Right(), ""); // a cancellation shows no reply there
}

// The placeholder "TRADE NUMBER" fails validation before any request is sent. Submitting an
// unchanged modification keeps the window at stage 2 with its fields still editable.
TEST_F(TradeWindowFixture, ErrorsGoToTheMessageLine)
{
    Open(1, 0);
    EXPECT_EQ(window->FieldText(CTradeWindow::FTradeNumber), "TRADE NUMBER");
    window->Submit();
    Pump();
    EXPECT_EQ(Message(), "Invalid trade number.");
    EXPECT_FALSE(window->TradeLoaded());
    EXPECT_TRUE(posted.empty());

    Open(1, 900);
    window->Submit();
    Pump();
    window->Submit(); // nothing changed
    EXPECT_EQ(window->Stage(), 2);
    EXPECT_EQ(Message(), "Trade information has not changed, MOD TRADE will not be requested.");
    EXPECT_TRUE(window->IsFieldEnabled(CTradeWindow::FQuantity));
}

// Tab at the confirmation stage goes back to stage 3 and makes the fields editable again.
TEST_F(TradeWindowFixture, TabInTheConfirmationReturnsToEditing)
{
    Open(1, 900);
    window->Submit();
    Pump();
    window->SetFieldText(CTradeWindow::FQuantity, "50");
    window->Submit();
    ASSERT_EQ(window->Stage(), 4);
    EXPECT_FALSE(window->IsFieldEnabled(CTradeWindow::FQuantity));
    Key(VK_TAB);
    EXPECT_EQ(window->Stage(), 3);
    EXPECT_EQ(Left(), "Editing...");
    EXPECT_TRUE(window->IsFieldEnabled(CTradeWindow::FQuantity));
}

// With db.hasTrade false, Submit asks the host instead of the local store. The single request is
// handed to TradeService as code 1700, and its one reply loads the trade without any key press. A
// reply delivered while the window is hidden leaves the status line as it was.
TEST_F(TradeWindowFixture, DetailsFromTheHostAreShownWithoutAKeyAndLateRepliesAreDropped)
{
    db.hasTrade = false;
    gApp.m_MarketSession[1].m_nUserType = 3;
    testhost::TradeService service;
    testhost::TradeService::Trade t = testhost::TradeService::DemoTrade();
    t.number = 900;
    service.AddTrade(t);

    Open(1, 900);
    window->Submit();
    Pump();
    EXPECT_EQ(Message(), "Retrieving...");
    ASSERT_EQ(posted.size(), 1u);
    testhost::ReceivedRequest request;
    request.message = posted[0];
    request.code = 1700;
    const auto replies = service.OnDetails(request);
    ASSERT_EQ(replies.size(), 1u);
    Deliver(replies[0]);
    ASSERT_TRUE(window->TradeLoaded());
    EXPECT_EQ(window->FieldText(CTradeWindow::FQuantity), "100");

    window->hide();
    Deliver(Ack(5446, 900));
    window->show();
    EXPECT_EQ(Right(), "Press Enter to Validate.");
}

// Action 40 sets the trade number from the second argument and returns 0. A digit action replaces
// the field with that digit, so "950" becomes "7", and a non-digit is ignored.
TEST_F(TradeWindowFixture, ThePreviousTradesWindowSteersTheTradeNumber)
{
    Open(1, 0);
    EXPECT_EQ(window->OnTradeAction(40, 950), 0);
    EXPECT_EQ(window->FieldText(CTradeWindow::FTradeNumber), "950");
    window->OnTradeAction('7', 0);
    EXPECT_EQ(window->FieldText(CTradeWindow::FTradeNumber), "7");
    window->OnTradeAction('X', 0);
    EXPECT_EQ(window->FieldText(CTradeWindow::FTradeNumber), "7");
}

// The same actions arrive as WM_TRADE_ACTION: 38 with a number fills the field, and 13 submits the
// form.
TEST_F(TradeWindowFixture, KeysOfThePreviousTradesWindowArriveAsTradeActions)
{
    Open(2, 0);
    EXPECT_EQ(window->SendMessage(WM_TRADE_ACTION, 38, 900), 0);
    EXPECT_EQ(window->FieldText(CTradeWindow::FTradeNumber), "900");
    window->SendMessage(WM_TRADE_ACTION, 13, 0);
    Pump();
    EXPECT_TRUE(window->TradeLoaded()) << "Enter there submits the form here";
}
namespace trade_colours_test {

// The form shows the buy half of the record, the message line the error line colours.
TEST_F(TradeWindowFixture, AppliedColoursReachTheFormAndTheMessageLine)
{
    // The applied record must match the size of COLOR_TRADE. DistinctColours gives every slot its
    // own colour, so reading a wrong slot shows up as a mismatch.
    static_assert(ColourRecordBytes(CTradeWindow::kWindowType) == sizeof(COLOR_TRADE));
    const COLOR_TRADE builtIn{KzRgb(6, 6, 152), KzRgb(255, 255, 255), KzRgb(178, 45, 4), KzRgb(255, 255, 255),
                              KzRgb(255, 255, 255), KzRgb(255, 0, 0)};
    EXPECT_TRUE(SameColours(window->Colours(), builtIn));
    const auto c = DistinctColours<COLOR_TRADE>();
    ApplyColourRecord(*window, *window, c);
    EXPECT_EQ(window->palette().color(QPalette::Window), AsQColor(c.clrBuyBack));
    struct Slot {
        int slot;
        COLORREF back, text;
    } statics[] = {{CTradeWindow::STitle, c.clrBuyBack, c.clrBuyText},
                 {CTradeWindow::SStatusLeft, c.clrBuyBack, c.clrBuyText},
                 {CTradeWindow::SMessage, c.clrErrorBack, c.clrErrorText}};
    for (const Slot& s : statics) {
        CGStatic* st = window->GetStatic(s.slot);
        ASSERT_NE(st, nullptr);
        EXPECT_EQ(st->GetBkColor(), s.back) << s.slot;
        EXPECT_EQ(st->GetTextColor(), s.text) << s.slot;
    }
    // The label is enlarged to at least 10 by 10 so that pixel (2, 2) lies inside the grab. This
    // checks the colour that is painted, not only the colour that is stored.
    CGStatic* message = window->GetStatic(CTradeWindow::SMessage);
    message->resize(std::max(message->width(), 10), std::max(message->height(), 10));
    EXPECT_EQ(QColor(message->grab().toImage().pixel(2, 2)), AsQColor(c.clrErrorBack));
}

} // namespace trade_colours_test

// The own leg shows the client whose order traded. Before the confirmation an account the
// client master lacks is offered to it when the order-entry defaults ask for the client check:
// Yes runs the client master on that account, and the trade goes on to its confirmation either
// way; a known account, or the check switched off, asks nothing.
TEST_F(TradeWindowFixture, AnAccountMissingFromTheClientMasterIsOfferedToIt)
{
    // The trade's own account starts as NEWCLI9, and the client master holds only KNOWN1. Each
    // case gives the account, the market 1 defaults option, the queued answer, and how many
    // questions and client master openings are expected. For example, {NEWCLI9, 1, IDYES, 1, 1}
    // asks once and opens the client master once.
    Put(db.trade.account, "NEWCLI9");
    ldb_client_info known{};
    Put(known.account_number, "KNOWN1");
    Put(known.broker_id, "BRK01");
    db.clients.push_back(known);
    struct Case {
        const char* account;
        int option;
        int answer;
        std::size_t questions, masters;
    } cases[] = {
        {"NEWCLI9", 1, IDYES, 1, 1},
        {"NEWCLI9", 1, IDNO, 1, 0},
        {"NEWCLI9", 0, IDYES, 0, 0},
        {"KNOWN1", 1, IDYES, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.account) + " option " + std::to_string(c.option) + " answer " + std::to_string(c.answer));
        Put(db.trade.account, c.account);
        gApp.m_nOrderDefaultsOption[1] = c.option;
        RecordedClientDialogs dialogs;
        kz::MessageBoxRecorder boxes;
        boxes.pushAnswer(c.answer);
        // A new window for each case keeps the stage and fields of the previous pass from carrying
        // over. The dialog and message box recorders are also scoped to the loop body.
        window = std::make_unique<CTradeWindow>();
        window->CreateEndpoint(QStringLiteral("CTradeWindow"));
        window->show();
        Open(2, 900);
        window->Submit();
        Pump();
        ASSERT_TRUE(window->TradeLoaded());
        EXPECT_EQ(window->FieldText(CTradeWindow::FBorrowAccount), c.account);
        window->Submit();
        Pump();
        ASSERT_EQ(boxes.texts().size(), c.questions);
        if (c.questions)
            EXPECT_EQ(boxes.texts()[0], "Account Number not present in the Client Master \n Add the Account Number in Client Master?");
        ASSERT_EQ(dialogs.masters.size(), c.masters);
        if (c.masters) {
            EXPECT_EQ(dialogs.masters[0].market, 1);
            EXPECT_EQ(dialogs.masters[0].account, QString::fromLatin1(c.account));
        }
        // Every case reaches the confirmation, whether or not a question was asked.
        EXPECT_EQ(window->Stage(), 4);
        EXPECT_EQ(Right(), "Press Confirm to Confirm.");
    }
    // Switches the client check off again so that later tests do not get the question.
    gApp.m_nOrderDefaultsOption[1] = 0;
}

// Ctrl+Down in an own leg's participant opens the lending market's client list for the trade
// window; the client chosen fills that leg's account and participant, a cancelled list gives the
// cursor back to the participant.
TEST_F(TradeWindowFixture, CtrlDownOnALegOpensTheClientListAndTheChoiceFillsTheLeg)
{
    RecordedClientDialogs dialogs;
    Open(1, 900);
    window->Submit();
    Pump();
    ASSERT_TRUE(window->TradeLoaded());
    ASSERT_TRUE(window->IsFieldEnabled(CTradeWindow::FBorrowParticipant));
    // The control is cast to QWidget so it can take focus and receive synthetic key clicks.
    auto* participant = qobject_cast<QWidget*>(window->GetControl(CTradeWindow::FBorrowParticipant));
    participant->setFocus();
    QTest::keyClick(participant, Qt::Key_Down, Qt::ControlModifier);
    Pump();
    ASSERT_EQ(dialogs.lists.size(), 1u);
    EXPECT_EQ(dialogs.lists[0].callerWindowType, 22);
    EXPECT_EQ(dialogs.lists[0].caller, window->GetSafeHwnd());
    EXPECT_EQ(dialogs.lists[0].market, 1);

    // A selected client arrives as a WM_CLIENT_SELECTED block carrying the record. It fills only
    // the borrow leg and gives focus back to its participant field.
    ldb_client_info block{};
    Put(block.account_number, "CLIENT7");
    Put(block.participant_id, "P2");
    Post(WM_CLIENT_SELECTED, 0, &block, sizeof block);
    EXPECT_EQ(window->FieldText(CTradeWindow::FBorrowAccount), "CLIENT7");
    EXPECT_EQ(window->FieldText(CTradeWindow::FBorrowParticipant), "P2");
    EXPECT_TRUE(participant->hasFocus());
    EXPECT_EQ(window->FieldText(CTradeWindow::FLendAccount), "") << "the other leg stays";

    // A plain Down opens nothing; a cancelled list changes nothing and gives the cursor back.
    QTest::keyClick(participant, Qt::Key_Down);
    Pump();
    EXPECT_EQ(dialogs.lists.size(), 1u);
    // A list is opened and focus is moved away; then WM_CLIENT_SELECTED with value 1 and no block
    // acts as a cancel. The fields keep CLIENT7, and focus goes back to the participant.
    window->OpenClientList(CTradeWindow::FBorrowParticipant);
    window->GetControl(CTradeWindow::FQuantity)->setFocus();
    kz::PostMessage(window->GetSafeHwnd(), WM_CLIENT_SELECTED, 1, 0);
    Pump();
    EXPECT_EQ(window->FieldText(CTradeWindow::FBorrowAccount), "CLIENT7");
    EXPECT_TRUE(participant->hasFocus());
}
