// The trade window's strip, fields and keys headless: where each control stands on three screen
// widths, the kinds and limits of the fields, their default texts, and the keys as a user presses
// them in the fields (the main Enter moves on, the keypad Enter submits, keypad / resets).
#include "TradeFixture.h"

#include "controls/CGEdit.h"
#include "controls/CGStatic.h"
#include "platform/KzWindowMessages.h"
#include "support/RecordingWindow.h"
#include "session/CUtility.h"
#include "tradewindow/CTradeWindow.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>

#include <memory>

using namespace kztest;

namespace {

class TradeKeysFixture : public TradeFixture {
protected:
    // The window is shown at 800 by 70 and the fixture waits for it to become active, so the key
    // clicks reach its fields.
    TradeKeysFixture() : window(std::make_unique<CTradeWindow>())
    {
        window->CreateEndpoint(QStringLiteral("CTradeWindow"));
        window->resize(800, 70);
        window->show();
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window.get());
    }
    // Five rounds of Qt events and posted blocks let messages posted while handling others settle
    // too.
    static void Pump()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            PumpAll();
        }
    }
    // Opens the window for market 1 with the action and trade number through a WM_OPEN_TASK block,
    // then pumps.
    void Open(i16 action, u32 tradeNumber)
    {
        ORDER_INIT_DATA init{};
        init.nMode = action;
        init.lTradeNumber = tradeNumber;
        init.nMarket = 1;
        gApp.m_Utility.PostBlockToWindow(static_cast<KzWindow*>(window.get()), static_cast<u16>(WM_OPEN_TASK), 0,
                                         &init, i16(sizeof init));
        Pump();
    }
    // Null when the control is not a CGEdit; the kinds test asserts against that.
    CGEdit* Edit(int field) const { return qobject_cast<CGEdit*>(window->GetControl(field)); }
    // A key pressed in a field, as the user presses it.
    void Press(int field, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        Edit(field)->setFocus();
        QTest::keyClick(Edit(field), key, mods);
        Pump();
    }
    bool Focused(int field) const { return QApplication::focusWidget() == Edit(field); }
    QString Message() const { return window->StaticText(CTradeWindow::SMessage); }

    std::unique_ptr<CTradeWindow> window;
};

// A field's slot with its expected left and right edges in pixels.
struct Span {
    int slot;
    int left;
    int right;
};

// Checks each field's horizontal span at a scale factor and its 13-pixel height, then the left
// edge of the right status text and the right edge of the message text.
void ExpectSpans(float factor, std::initializer_list<Span> fields, int split, int end)
{
    for (const Span& s : fields) {
        const QRect r = CTradeWindow::FieldRect(s.slot, factor);
        EXPECT_EQ(r.left(), s.left) << "field " << s.slot << " at " << factor;
        EXPECT_EQ(r.left() + r.width(), s.right) << "field " << s.slot << " at " << factor;
        EXPECT_EQ(r.height(), 13) << "field " << s.slot;
    }
    EXPECT_EQ(CTradeWindow::StaticRect(CTradeWindow::SStatusRight, factor).left(), split) << factor;
    const QRect message = CTradeWindow::StaticRect(CTradeWindow::SMessage, factor);
    EXPECT_EQ(message.left() + message.width(), end) << factor;
}

} // namespace

TEST(TradeWindowLayout, EveryEdgeScalesByItsTermsAndTheHeightsStay)
{
    using W = CTradeWindow;
    // The base layout at 1.0, where the two legs share columns: both accounts start at 575 and
    // both participants at 653.
    ExpectSpans(1.0f,
                {{W::FMarket, 268, 298}, {W::FTradeNumber, 424, 604}, {W::FBorrowLabel, 8, 58},
                 {W::FBorrowMember, 66, 106}, {W::FBook, 114, 126}, {W::FInstrument, 177, 227},
                 {W::FSymbol, 235, 315}, {W::FExpiry, 351, 421}, {W::FStrike, 429, 489}, {W::FOptionType, 497, 517},
                 {W::FQuantity, 429, 499}, {W::FPrice, 507, 567}, {W::FBorrowAccount, 575, 645},
                 {W::FBorrowParticipant, 653, 728}, {W::FLendLabel, 8, 66}, {W::FLendMember, 66, 134},
                 {W::FLendOption1, 134, 154}, {W::FLendOption2, 154, 575}, {W::FLendAccount, 575, 653},
                 {W::FLendParticipant, 653, 791}},
                351, 791);
    // Each edge is scaled and truncated on its own, not derived from a width: 58*1.28 = 74.24
    // gives 74, and 58*1.6 = 92.8 gives 92.
    ExpectSpans(1.28f, {{W::FBorrowLabel, 10, 74}, {W::FBorrowMember, 84, 135}, {W::FBook, 145, 161},
                        {W::FBorrowParticipant, 835, 931}},
                449, 1012);
    ExpectSpans(1.6f, {{W::FBorrowLabel, 12, 92}, {W::FBorrowParticipant, 1044, 1164}}, 561, 1265);
    // Tops are pinned at 1.0 only: borrow row at 5, lend row at 23, status at 46.
    EXPECT_EQ(W::FieldRect(W::FBorrowLabel, 1.0f).top(), 5);
    EXPECT_EQ(W::FieldRect(W::FLendLabel, 1.0f).top(), 23);
    EXPECT_EQ(W::StaticRect(W::SStatusLeft, 1.0f).top(), 46);
    EXPECT_EQ(W::StaticRect(W::SMarker, 1.0f), QRect(1, 23, 7, 13));
}

TEST_F(TradeKeysFixture, FieldsHaveTheirKindsLimitsAndReadOnlyFlags)
{
    struct Case {
        int field;
        int kind;
        bool readOnly;
        int limit;
    } cases[] = {
        {CTradeWindow::FTradeNumber, CGEdit::KindDigits, false, 16},
        {CTradeWindow::FSymbol, CGEdit::KindAlnum, false, 10},
        {CTradeWindow::FSeries, CGEdit::KindAlnum, false, 2},
        {CTradeWindow::FExpiry, CGEdit::KindDate, false, 32767},
        {CTradeWindow::FQuantity, CGEdit::KindDigits, false, 10},
        {CTradeWindow::FPrice, CGEdit::KindFixedDecimal, false, 10},
        {CTradeWindow::FBorrowParticipant, CGEdit::KindList, false, 12},
        {CTradeWindow::FLendParticipant, CGEdit::KindList, false, 12},
        {CTradeWindow::FLendAccount, CGEdit::KindAlnum, false, 10},
        {CTradeWindow::FInstrument, CGEdit::KindList, true, 32767},
        {CTradeWindow::FMarket, CGEdit::KindList, true, 32767},
        {CTradeWindow::FLendOption2, CGEdit::KindList, true, 32767},
    };
    for (const Case& c : cases) {
        CGEdit* e = Edit(c.field);
        ASSERT_NE(e, nullptr) << c.field;
        EXPECT_EQ(e->GetKind(), c.kind) << c.field;
        EXPECT_EQ(e->isReadOnly(), c.readOnly) << c.field;
        EXPECT_EQ(e->maxLength(), c.limit) << c.field;
        // Each control stands where FieldRect puts it at the application's current scale.
        EXPECT_EQ(e->geometry(), CTradeWindow::FieldRect(c.field, gApp.m_fXFactor)) << c.field;
    }
}

TEST_F(TradeKeysFixture, MainEnterMovesOnAndKeypadEnterLoadsTheTrade)
{
    // Mode 2 opens a cancellation of trade 900.
    Open(2, 900);
    ASSERT_TRUE(Edit(CTradeWindow::FTradeNumber)->isVisible());
    EXPECT_EQ(window->FieldText(CTradeWindow::FMarket), "ZORA");
    // Return without the keypad only moves focus to the market field and loads nothing.
    Press(CTradeWindow::FTradeNumber, Qt::Key_Return);
    EXPECT_FALSE(window->TradeLoaded());
    EXPECT_TRUE(Focused(CTradeWindow::FMarket)) << "the main Enter is Tab here";

    Press(CTradeWindow::FTradeNumber, Qt::Key_Enter, Qt::KeypadModifier);
    // Keypad Enter loads the trade and titles the status line for the action.
    EXPECT_TRUE(window->TradeLoaded());
    EXPECT_EQ(window->StaticText(CTradeWindow::SStatusLeft), "TRADE CANCELLATION");
}

TEST_F(TradeKeysFixture, AnEmptiedFieldTakesItsDefaultBackOnBackspaceTabOrKeypadSlash)
{
    // Backspace on a fully selected field, Tab on an emptied one, and keypad slash on any text
    // each restore the placeholder. After slash the placeholder is also left selected.
    Open(2, 900);
    CGEdit* number = Edit(CTradeWindow::FTradeNumber);
    number->setFocus();
    number->selectAll();
    Press(CTradeWindow::FTradeNumber, Qt::Key_Backspace);
    EXPECT_EQ(window->FieldText(CTradeWindow::FTradeNumber), "TRADE NUMBER");

    window->SetFieldText(CTradeWindow::FTradeNumber, QString());
    Press(CTradeWindow::FTradeNumber, Qt::Key_Tab);
    EXPECT_EQ(window->FieldText(CTradeWindow::FTradeNumber), "TRADE NUMBER");

    window->SetFieldText(CTradeWindow::FTradeNumber, "12");
    Press(CTradeWindow::FTradeNumber, Qt::Key_Slash, Qt::KeypadModifier);
    EXPECT_EQ(window->FieldText(CTradeWindow::FTradeNumber), "TRADE NUMBER");
    EXPECT_EQ(number->selectedText(), "TRADE NUMBER");

    // A trade number of 0 asks nothing of anyone.
    Press(CTradeWindow::FTradeNumber, Qt::Key_Enter, Qt::KeypadModifier);
    // The placeholder is taken as number 0, so the zero-number message shows and nothing posts.
    EXPECT_EQ(Message(), "Invalid trade number.");
    EXPECT_TRUE(posted.empty());
}

TEST_F(TradeKeysFixture, DefaultTextsOfTheFields)
{
    struct Case {
        int field;
        const char* text;
    } cases[] = {{CTradeWindow::FTradeNumber, "TRADE NUMBER"}, {CTradeWindow::FSymbol, "SYMBOL"},
                 {CTradeWindow::FSeries, "SE"},  {CTradeWindow::FExpiry, "DDMMMYYYY"},
                 {CTradeWindow::FQuantity, "ORD QTY"}, {CTradeWindow::FPrice, "ORD PRICE"},
                 {CTradeWindow::FBorrowAccount, "ACCOUNT"}, {CTradeWindow::FLendAccount, "ACCOUNT"},
                 {CTradeWindow::FBorrowParticipant, "PARTICIPANT"}, {CTradeWindow::FLendParticipant, "PARTICIPANT"},
                 {CTradeWindow::FBorrowOption1, ""}};
    for (const Case& c : cases) {
        // Each field is changed first, so the check sees what ResetField writes rather than an
        // initial text.
        window->SetFieldText(c.field, "X");
        window->ResetField(c.field);
        EXPECT_EQ(window->FieldText(c.field), QString::fromLatin1(c.text)) << c.field;
    }
    window->ResetField(CTradeWindow::FLendOption2);
    // Resetting the second lend option also leaves it disabled.
    EXPECT_FALSE(window->IsFieldEnabled(CTradeWindow::FLendOption2));
}

TEST_F(TradeKeysFixture, ALoadedModificationMovesByItsOwnTabTableAndAFailedCheckEndsOnTheNextKey)
{
    // Mode 1 opens a modification of trade 900, whose stored trade is on the borrow leg only.
    Open(1, 900);
    Press(CTradeWindow::FTradeNumber, Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(window->TradeLoaded());
    // Borrow leg alone: quantity and borrow participant are open, the lend leg is empty.
    EXPECT_TRUE(Focused(CTradeWindow::FQuantity));
    EXPECT_EQ(window->FieldText(CTradeWindow::FBorrowMember), "BRK01");
    EXPECT_EQ(window->FieldText(CTradeWindow::FLendAccount), "");
    EXPECT_EQ(Edit(CTradeWindow::FBorrowParticipant)->CompletionList().size(), 2);
    EXPECT_EQ(window->FieldText(CTradeWindow::FBorrowParticipant), "P1");

    Press(CTradeWindow::FBorrowParticipant, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(Focused(CTradeWindow::FQuantity)) << "Shift+Tab skips the closed account field";

    // The main Enter in the quantity moves on and checks nothing.
    Press(CTradeWindow::FQuantity, Qt::Key_Return);
    // Stage 0: no check has run yet.
    EXPECT_EQ(window->Stage(), 0);
    EXPECT_TRUE(Focused(CTradeWindow::FBorrowParticipant));

    Press(CTradeWindow::FQuantity, Qt::Key_Enter, Qt::KeypadModifier);
    // Keypad Enter with nothing changed fails the check. The stage becomes 2, the unchanged-trade
    // text shows, and focus stays on the quantity.
    EXPECT_EQ(window->Stage(), 2);
    EXPECT_EQ(Message(), "Trade information has not changed, MOD TRADE will not be requested.");
    EXPECT_TRUE(Focused(CTradeWindow::FQuantity));
    Press(CTradeWindow::FQuantity, Qt::Key_5);
    // Any next key ends the failed stage: stage 3, the message cleared and the status reading
    // Editing....
    EXPECT_EQ(window->Stage(), 3);
    EXPECT_EQ(Message(), "");
    EXPECT_EQ(window->StaticText(CTradeWindow::SStatusLeft), "Editing...");

    // 50 is five lots of 10 and below 100, so the check passes to stage 4 with a record to send.
    window->SetFieldText(CTradeWindow::FQuantity, "50");
    Press(CTradeWindow::FQuantity, Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_EQ(window->Stage(), 4);
    // The qualifier letters go out as blanks.
    ASSERT_NE(window->TradeRecord(), nullptr);
    EXPECT_EQ(std::string(window->TradeRecord()->szFlagChars, 4), "    ");
}

TEST_F(TradeKeysFixture, MenuPlacementAndOrderRecord)
{
    std::unique_ptr<QMenu> menu(window->BuildContextMenu());
    QStringList texts;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            texts << a->text();
    // Only the configuration and caption entries, separators aside.
    EXPECT_EQ(texts, QStringList({"System Config&uration", "&Show Caption"}));

    const QRect message(0, 600, 1024, 100);
    // With the message window's top at 600, the 67-high strip starts at 533 and ends on 600;
    // without a message window it stands at 500.
    EXPECT_EQ(CTradeWindow::StripRect(1024, &message, 0), QRect(0, 533, 1024, 67));
    EXPECT_EQ(CTradeWindow::StripRect(1024, &message, 22).top(), 507);
    EXPECT_EQ(CTradeWindow::StripRect(1024, nullptr, 0), QRect(0, 500, 1024, 67));

    Open(2, 900);
    ORDER_INIT_DATA record{};
    // Returns 1 and reports the trade number and market the window was opened with.
    EXPECT_EQ(window->GetOrderRecord(&record), 1);
    EXPECT_EQ(record.lTradeNumber, 900u);
    EXPECT_EQ(record.nMarket, 1);
}
