// The common inquiry window: opened by its commands, criteria typed into its form, the request
// handed to the glue of the inquiry and market, and the host's replies.
#include "ComInquiryFixture.h"

#include "controls/ControlSession.h"
#include "core/CommandIds.h"
#include "inquiries/CActivityLogInq.h"
#include "inquiries/COSOrdersWindow.h"
#include "inquiries/CPreviousTradesInq.h"
#include "platform/KzKeys.h"
#include "platform/KzMessageBox.h"
#include "shell/CAppCommands.h"
#include "support/FakeServices.h"

#include <QComboBox>

namespace {

using W = CComInquiryWnd;

// Each command goes through the application's command dispatcher to the window registered here.
// The checks then read the form that the inquiry kind set up: its title, the book types offered,
// the default market type and which optional fields show. Only market by order (kind 0) shows the
// auction number, and only kind 2 shows the interest field.
TEST_F(ComInquiryTest, CommandsOpenTheirInquiryKind)
{
    InstallComInquiryWindow();
    ASSERT_EQ(gApp.RegisterWindow(WindowType::ComInquiryWnd, window.get()), 0);
    struct Case {
        int command;
        int kind;
        const char* title;
        QStringList books;
        const char* market;
        bool auctionShown;
    };
    const Case cases[] = {
        {CommandId::MarketByOrder, 0, "Market By Order", {"Odd Lot", "Auction"}, "A", true},
        {CommandId::MarketByPrice, 1, "Market By Price", {"Regular Lot", "Retail Debt"}, "N", false},
        {CommandId::MarketInquiry, 2, "Mkt  Inquiry", {"Regular Lot", "Odd Lot", "Retail Debt"}, "N", false},
    };
    for (const Case& c : cases) {
        // Frees the window's task before each command, so every case starts with the task free and
        // not held by the previous case.
        gApp.SetTaskFree(WindowType::ComInquiryWnd, 0, true);
        ASSERT_TRUE(CAppCommands::OnCommand(c.command));
        kztest::PumpAll();
        SCOPED_TRACE(c.title);
        EXPECT_EQ(window->InquiryKind(), c.kind);
        EXPECT_EQ(window->TitleText(), QString::fromLatin1(c.title));
        QStringList books;
        // A completion entry holds the book name before its first newline. section('\n', 0, 0)
        // keeps only that part, so the list compares against names such as "Odd Lot" and
        // "Auction".
        for (const QString& entry : Field(W::FBookType)->CompletionList())
            books << entry.section('\n', 0, 0);
        EXPECT_EQ(books, c.books);
        EXPECT_EQ(window->FieldText(W::FMarketType), QString::fromLatin1(c.market));
        EXPECT_EQ(window->IsFieldShown(W::FAuctionNo), c.auctionShown);
        EXPECT_EQ(window->IsFieldShown(W::FInterest), c.kind == 2);
    }
    // Leaves the MarketByOrder handler empty after this test, because the fixture destroys the
    // window it reached in TearDown.
    CAppCommands::SetCommandHandler(CommandId::MarketByOrder, {});
}

// Market by order opens on the auction book with auction number "0" and market type "A". Typing
// "O" into the market type switches the book to "Odd Lot", then clears and disables the auction
// number.
TEST_F(ComInquiryTest, MarketByOrderFormStartsAtAuction)
{
    Open(W::MarketByOrder);
    EXPECT_EQ(window->FieldText(W::FBookType), QStringLiteral("Auction"));
    EXPECT_EQ(window->FieldText(W::FAuctionNo), QStringLiteral("0"));
    EXPECT_TRUE(window->IsFieldEnabled(W::FAuctionNo));
    EXPECT_EQ(window->FieldText(W::FMarketType), QStringLiteral("A"));

    // "O" typed as market type: odd lot, and no auction number.
    Type(W::FMarketType, QStringLiteral("O"));
    EXPECT_EQ(window->FieldText(W::FMarketType), QStringLiteral("O"));
    EXPECT_EQ(window->FieldText(W::FBookType), QStringLiteral("Odd Lot"));
    EXPECT_FALSE(window->IsFieldEnabled(W::FAuctionNo));
    EXPECT_TRUE(window->FieldText(W::FAuctionNo).isEmpty());
}

// SetUp adds two instruments, EQUITY and ZORINS, so the instrument completion list holds 2.
// Reopening the window, even with another kind, must not append them again.
TEST_F(ComInquiryTest, ReopeningDoesNotGrowTheInstrumentList)
{
    Open(W::MarketByPrice);
    const auto first = Field(W::FInstrument)->CompletionList().size();
    Open(W::MarketByPrice);
    Open(W::MarketInquiry);
    EXPECT_EQ(Field(W::FInstrument)->CompletionList().size(), first);
    EXPECT_EQ(first, 2);
}

// A second bond with token 78 proves that the row carries the contract that was typed, not BOND1
// from SetUp (token 77).
TEST_F(ComInquiryTest, TypedCriteriaReachTheGlueOfTheKindAndMarket)
{
    AddBond("BOND2", 78);
    Open(W::MarketByPrice);
    TypeBond("BOND2");
    EXPECT_EQ(window->FieldText(W::FSymbol), QStringLiteral("BOND2"));
    // Enter in the settlement field submits the form. The maker registered for kind 1 (market by
    // price) and market 1 (lending) builds exactly one FakeGlue, which records the row.
    Enter(W::FSettlement);

    // On failure the window's status text is printed, to show why nothing was sent.
    ASSERT_EQ(glue.rows.size(), 1u) << window->StatusText().toStdString();
    ASSERT_EQ(glue.made.size(), 1u);
    EXPECT_EQ(glue.made[0].kind, 1);
    EXPECT_EQ(glue.made[0].market, 1);
    const INQUIRY_ROW& row = glue.rows[0];
    EXPECT_EQ(+row.token, 78u);
    EXPECT_STREQ(row.instrument, "ZORINS");
    EXPECT_STREQ(row.symbol, "BOND2");
    EXPECT_STREQ(row.series, "GS");
    EXPECT_STREQ(row.settlementDate, kExpiry);
    // The strike "-1" and option type "XX" come from the contract that AddBond stored, not from
    // the form.
    EXPECT_STREQ(row.strike, "-1");
    EXPECT_STREQ(row.optionType, "XX");
    EXPECT_STREQ(row.bookType, "Regular Lot");
    EXPECT_STREQ(row.marketType, "N");
    // Waiting for the host: the criteria stay disabled until the reply.
    EXPECT_TRUE(window->IsRequestPending());
    EXPECT_FALSE(window->IsFieldEnabled(W::FSymbol));
    EXPECT_TRUE(window->StatusText().isEmpty());

    // A reply with code 1021 and no error code is stored in full (200 bytes) and shown once. The
    // request then ends, the glue is dropped and the criteria are enabled again.
    Deliver(Reply(1021));
    ASSERT_EQ(glue.replies.size(), 1u);
    EXPECT_EQ(glue.replies[0].size(), 200u);
    EXPECT_EQ(glue.shows, 1);
    EXPECT_FALSE(window->IsRequestPending());
    EXPECT_FALSE(window->HasPendingInquiry());
    EXPECT_TRUE(window->IsFieldEnabled(W::FSymbol));
    // The form is back at its placeholders for the next contract.
    EXPECT_EQ(window->FieldText(W::FSymbol), QStringLiteral("SYMBOL"));

    // A second reply finds nothing asked.
    Deliver(Reply(1021));
    // No glue is held after the first reply, so the second one is not stored.
    EXPECT_EQ(glue.replies.size(), 1u);
}

// This host reply carries error code 16000 and text at offset 50. The status line shows "Security
// is suspended." from it, the glue is not asked to show anything, and the request ends.
TEST_F(ComInquiryTest, HostErrorReplyShowsTheHostsText)
{
    Open(W::MarketInquiry);
    TypeBond();
    Enter(W::FSymbol);
    ASSERT_TRUE(window->IsRequestPending()) << window->StatusText().toStdString();

    Deliver(Reply(1001, 16000, "Security is suspended. Try later"));
    EXPECT_EQ(window->StatusText(), QStringLiteral("Security is suspended."));
    EXPECT_FALSE(window->IsRequestPending());
    EXPECT_TRUE(window->IsFieldEnabled(W::FSymbol));
    EXPECT_EQ(glue.shows, 0);
    // The object waits for the next submission; a later reply is ignored.
    EXPECT_TRUE(window->HasPendingInquiry());
    // The glue is still held, but with no request pending this later 1001 reply is ignored and
    // shows stays 0.
    Deliver(Reply(1001));
    EXPECT_EQ(glue.shows, 0);
}

// Each case writes the fields directly, without typing, and presses Enter in the book type field.
// No case reaches the glue, and the form stays enabled. A focus of -1 means the case does not
// check which field has focus.
TEST_F(ComInquiryTest, SubmissionFailuresSayWhy)
{
    struct Case {
        const char* name;
        const char* instrument;
        const char* symbol;
        const char* series;
        const char* date;
        QString status;
        int focus;
    };
    // The expected message includes its own quote marks and a space before the closing quote.
    const QString allFields = QStringLiteral("\"All fields must be entered \"");
    const Case cases[] = {
        {"unknown contract", "ZORINS", "NOBOND", "GS", kExpiry, QStringLiteral("Not a valid contract"), -1},
        {"symbol placeholder", "ZORINS", "SYMBOLX", "GS", kExpiry, allFields, W::FSymbol},
        {"series placeholder", "ZORINS", "BOND1", "SE", kExpiry, allFields, W::FSeries},
        {"date placeholder", "ZORINS", "BOND1", "GS", "DDMMMYYYY", allFields, W::FSettlement},
        {"unknown instrument", "NOSUCH", "BOND1", "GS", kExpiry, QStringLiteral("Invalid Instrument Name"), W::FInstrument},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(W::MarketByPrice);
        window->SetFieldText(W::FInstrument, QString::fromLatin1(c.instrument));
        window->SetFieldText(W::FSymbol, QString::fromLatin1(c.symbol));
        window->SetFieldText(W::FSeries, QString::fromLatin1(c.series));
        window->SetFieldText(W::FSettlement, QString::fromLatin1(c.date));
        Enter(W::FBookType);
        EXPECT_EQ(window->StatusText(), c.status);
        if (c.focus >= 0)
            EXPECT_TRUE(Field(c.focus)->hasFocus());
        EXPECT_TRUE(glue.rows.empty());
        EXPECT_FALSE(window->IsRequestPending());
        EXPECT_TRUE(window->IsFieldEnabled(W::FSymbol));
    }
}

// Market by order with "Regular Lot" is refused with "Function Not Available", and the book type
// field takes focus.
TEST_F(ComInquiryTest, MarketByOrderNeedsAnOddLotOrAuctionBook)
{
    Open(W::MarketByOrder);
    window->SetFieldText(W::FInstrument, QStringLiteral("ZORINS"));
    window->SetFieldText(W::FSymbol, QStringLiteral("BOND1"));
    window->SetFieldText(W::FSeries, QStringLiteral("GS"));
    window->SetFieldText(W::FSettlement, QString::fromLatin1(kExpiry));
    window->SetFieldText(W::FBookType, QStringLiteral("Regular Lot"));
    Enter(W::FSymbol);
    EXPECT_EQ(window->StatusText(), QStringLiteral("Function Not Available"));
    EXPECT_TRUE(Field(W::FBookType)->hasFocus());

    // A lending contract has no market by order: the submission ends with nothing asked.
    window->SetFieldText(W::FBookType, QStringLiteral("Odd Lot"));
    Enter(W::FSymbol);
    // Even with "Odd Lot" no glue is made, because the contract is a lending one.
    EXPECT_TRUE(glue.made.empty());
    EXPECT_FALSE(window->IsRequestPending());
    EXPECT_TRUE(window->IsFieldEnabled(W::FSymbol));
}

// Case one sends successfully and is answered locally, so the status stays empty. Case two has the
// send refused, which shows "Data not available". Either way the glue is destroyed once and
// nothing stays pending.
TEST_F(ComInquiryTest, LocalAnswersAndRefusedSendsLeaveNothingPending)
{
    struct Case {
        int sendResult;
        int local;
        QString status;
    };
    const Case cases[] = {{1, 1, QString()}, {0, 0, QStringLiteral("Data not available")}};
    for (const Case& c : cases) {
        // Resetting the log by assignment keeps the same GlueLog object, which every FakeGlue
        // refers to.
        glue = {};
        glue.sendResult = c.sendResult;
        glue.answerLocally = c.local;
        Open(W::MarketByPrice);
        TypeBond();
        Enter(W::FSymbol);
        ASSERT_EQ(glue.rows.size(), 1u);
        EXPECT_EQ(window->StatusText(), c.status);
        EXPECT_FALSE(window->IsRequestPending());
        EXPECT_FALSE(window->HasPendingInquiry());
        EXPECT_EQ(glue.destroyed, 1);
        EXPECT_TRUE(window->IsFieldEnabled(W::FSymbol));
    }
}

// One case per reply handling. Market 2 is ignored and the glue kept. A 1011 whose show returns 0
// is shown and the glue kept. A market inquiry (kind 2) is shown and dropped even though show
// returns 0. A 1021 on market 0 is shown and dropped. Code 9999 is not shown and the glue kept. In
// every case the request stops pending.
TEST_F(ComInquiryTest, RepliesKeepOrDropTheGlueByTheirCode)
{
    struct Case {
        int kind;
        int16_t code;
        int market;
        int showResult;
        bool kept;
        int shows;
    };
    const Case cases[] = {
        {1, 1021, 2, 1, true, 0},  // market by price of an unknown market: ignored
        {1, 1011, 1, 0, true, 1},  // no result window: a depth glue waits on
        {2, 1001, 1, 0, false, 1}, // a market inquiry is dropped either way
        {1, 1021, 0, 1, false, 1},
        {1, 9999, 1, 1, true, 0},  // not a reply of these inquiries
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        glue = {};
        glue.showResult = c.showResult;
        // The case's integer kind is posted as it is, so 1 opens market by price and 2 opens
        // market inquiry.
        Open(c.kind);
        TypeBond();
        Enter(W::FSymbol);
        ASSERT_TRUE(window->IsRequestPending()) << window->StatusText().toStdString();
        Deliver(Reply(c.code), c.market);
        EXPECT_EQ(glue.shows, c.shows);
        EXPECT_EQ(window->HasPendingInquiry(), c.kept);
        EXPECT_FALSE(window->IsRequestPending());
    }
}

// Disabling the criteria leaves the focused field enabled and disables the others. Re-enabling
// restores only the fields that were enabled before, so the strike stays off.
TEST_F(ComInquiryTest, DisablingKeepsTheFocusedFieldAndRestoresTheOthers)
{
    Open(W::MarketByPrice);
    Field(W::FSymbol)->setFocus();
    QApplication::processEvents();
    window->EnableCriteriaControls(FALSE);
    EXPECT_TRUE(window->IsFieldEnabled(W::FSymbol));
    EXPECT_FALSE(window->IsFieldEnabled(W::FInstrument));
    EXPECT_FALSE(window->IsFieldEnabled(W::FSettlement));
    // The strike was disabled before and stays so.
    EXPECT_FALSE(window->IsFieldEnabled(W::FStrike));
    window->EnableCriteriaControls(TRUE);
    EXPECT_TRUE(window->IsFieldEnabled(W::FInstrument));
    EXPECT_TRUE(window->IsFieldEnabled(W::FSettlement));
    EXPECT_FALSE(window->IsFieldEnabled(W::FStrike));
    // After re-enabling, focus is expected on the market type field rather than back on the symbol
    // field.
    EXPECT_TRUE(Field(W::FMarketType)->hasFocus());
}

TEST_F(ComInquiryTest, KeysOtherThanEnterClearTheStatusLine)
{
    Open(W::MarketByPrice);
    // Sets the status line from a message number. The form is still empty, so the Enter that
    // follows fails and writes its own message.
    window->SetStatusText(61230);
    Enter(W::FSymbol); // fails again, with its own message
    EXPECT_FALSE(window->StatusText().isEmpty());
    // Any key other than Enter clears the status line.
    QTest::keyClick(Field(W::FSymbol), Qt::Key_X);
    Settle();
    EXPECT_TRUE(window->StatusText().isEmpty());
}

// With m_bDisablePrimary set, opening uses the selected security. A selection marked "A" opened as
// market by price, whose default market type is "N", gives the mismatch message. Nothing is sent,
// and the window stays visible to show the message.
TEST_F(ComInquiryTest, DefaultedOpeningWithAMismatchedSelectionSendsNothing)
{
    gApp.m_bDisablePrimary = 1;
    // Select writes the letter at byte 0, the instrument at 2, the symbol at 9, the series at 20
    // and the date at 23, inside a zeroed 52-byte record.
    Select("A", "ZORINS", "BOND1", "GS", kExpiry);
    Open(W::MarketByPrice);
    EXPECT_EQ(window->StatusText(), QStringLiteral("Mismatch in Market type.Please select appropriate Market."));
    EXPECT_TRUE(glue.rows.empty());
    EXPECT_TRUE(window->isVisible());
}

// A selection marked "N" is sent at once, with token 77 of BOND1, and the window stays hidden.
TEST_F(ComInquiryTest, DefaultedOpeningAsksForTheSelectedContractAtOnce)
{
    gApp.m_bDisablePrimary = 1;
    Select("N", "ZORINS", "BOND1", "GS", kExpiry);
    Open(W::MarketByPrice);
    ASSERT_EQ(glue.rows.size(), 1u) << window->StatusText().toStdString();
    EXPECT_EQ(+glue.rows[0].token, 77u);
    // The window stays hidden: the result window shows the answer.
    EXPECT_FALSE(window->isVisible());

    // A selection of a contract that does not exist shows the window with why.
    glue = {};
    // NOBOND is not in the database, so opening shows the window with "Data not available".
    Select("N", "ZORINS", "NOBOND", "GS", kExpiry);
    Open(W::MarketInquiry);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->StatusText(), QStringLiteral("Data not available"));
}

// A selection marked "S" leaves the placeholder "SYMBOL". One marked "N" fills in the symbol,
// series and date, and sets the book type to "Regular Lot".
TEST_F(ComInquiryTest, SelectionPrefillsTheFormUnlessItIsASpreadRow)
{
    Select("S", "ZORINS", "BOND1", "GS", kExpiry);
    Open(W::MarketByPrice);
    EXPECT_EQ(window->FieldText(W::FSymbol), QStringLiteral("SYMBOL"));

    Select("N", "ZORINS", "BOND1", "GS", kExpiry);
    Open(W::MarketByPrice);
    EXPECT_EQ(window->FieldText(W::FSymbol), QStringLiteral("BOND1"));
    EXPECT_EQ(window->FieldText(W::FSeries), QStringLiteral("GS"));
    EXPECT_EQ(window->FieldText(W::FSettlement), QString::fromLatin1(kExpiry));
    EXPECT_EQ(window->FieldText(W::FBookType), QStringLiteral("Regular Lot"));
}

TEST_F(ComInquiryTest, ContextMenuOffersTheCaptionToggleAndWindowIdsCount)
{
    Open(W::MarketByPrice);
    // The caption item reads "&Hide Caption" at first and becomes "&Show Caption" after the
    // caption command.
    EXPECT_EQ(window->ContextMenuTexts(), (QStringList{"System Config&uration", "&Hide Caption"}));
    window->OnContextCommand(W::CaptionCommand);
    EXPECT_EQ(window->ContextMenuTexts(), (QStringList{"System Config&uration", "&Show Caption"}));

    ASSERT_EQ(gApp.RegisterWindow(WindowType::ComInquiryWnd, window.get()), 0);
    // The first registered window of this type gets id 9001.
    EXPECT_EQ(window->GetWindowId(), 9001);
}

// The first window of each type gets an id of its type number times 1000 plus 1. For the
// outstanding orders type, 28 gives 28001. Each window is removed again, so no stack object stays
// registered after the loop.
TEST_F(ComInquiryTest, ResultWindowsNumberTheirIdsInTheThousandOfTheirType)
{
    COSOrdersWindow orders;
    CPreviousTradesInq trades;
    CActivityLogInq log;
    struct Case {
        int type;
        CComInquiryWnd* window;
        int id;
    };
    const Case cases[] = {
        {WindowType::OutstandingOrdersInq, &orders, 28001},
        {WindowType::PreviousTradesInq, &trades, 33001},
        {WindowType::ActivityLogInq, &log, 37001},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(gApp.RegisterWindow(c.type, c.window), 0);
        EXPECT_EQ(c.window->GetWindowId(), c.id);
        EXPECT_TRUE(gApp.RemoveRegisteredWindow(c.type, c.window));
    }
}

// A window of the family that takes the chosen client into its symbol field, as the order and
// trade inquiries take it into their own account field.
class ClientChoosingWindow : public CComInquiryWnd
{
public:
    using CComInquiryWnd::OpenClientList;
    using CComInquiryWnd::PagingKeyOf;
    // WM_CLIENT_SELECTED is routed to OnClientSelected with FSymbol as the target field. Every
    // other message goes to the base window.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_CLIENT_SELECTED)
            return OnClientSelected(wParam, lParam, FSymbol);
        return CComInquiryWnd::WindowProc(message, wParam, lParam);
    }
};

// A NUL-padded name shows up to its NUL, and a 14-character name is cut to its first 10
// characters. A block that starts with NUL counts as nothing chosen, so the field keeps "KEEP".
// Any text that is written ends up selected.
TEST_F(ComInquiryTest, TheChosenClientTakesAtMostTenCharactersIntoTheAccountField)
{
    ClientChoosingWindow chooser;
    ASSERT_TRUE(chooser.CreateEndpoint());
    struct Case {
        std::string sent; // as the client list posts it, not always ended by a NUL
        const char* shown;
    };
    const Case cases[] = {
        {std::string("CLI42\0\0\0", 8), "CLI42"},
        {"ABCDEFGHIJKLMN", "ABCDEFGHIJ"},
        {std::string("\0XYZ", 4), "KEEP"}, // nothing chosen: the field keeps its text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        chooser.SetFieldText(W::FSymbol, QStringLiteral("KEEP"));
        gApp.m_Utility.PostBlockToWindow(&chooser, WM_CLIENT_SELECTED, 0, c.sent.data(), i16(c.sent.size()));
        kztest::PumpAll();
        EXPECT_EQ(chooser.FieldText(W::FSymbol), QString::fromLatin1(c.shown));
        EXPECT_EQ(FieldOf(chooser, W::FSymbol)->selectedText(), QString::fromLatin1(c.shown));
    }
    chooser.DestroyWindow();
}

TEST(ComInquiryShared, PagingKeysAndTheClientListOfTheAskingWindow)
{
    // PagingKeyOf maps Page Up, Page Down, End and Home to their Windows virtual keys, and every
    // other key to 0.
    EXPECT_EQ(ClientChoosingWindow::PagingKeyOf(Qt::Key_PageUp), VK_PRIOR);
    EXPECT_EQ(ClientChoosingWindow::PagingKeyOf(Qt::Key_PageDown), VK_NEXT);
    EXPECT_EQ(ClientChoosingWindow::PagingKeyOf(Qt::Key_End), VK_END);
    EXPECT_EQ(ClientChoosingWindow::PagingKeyOf(Qt::Key_Home), VK_HOME);
    EXPECT_EQ(ClientChoosingWindow::PagingKeyOf(Qt::Key_Down), 0);
    EXPECT_EQ(ClientChoosingWindow::PagingKeyOf(Qt::Key_Escape), 0);

    // The client list opens for the window that asked, so that the choice comes back to it.
    ClientChoosingWindow chooser;
    ASSERT_TRUE(chooser.CreateEndpoint());
    chooser.OpenClientList(1); // no client dialogs installed: nothing opens, nothing fails
    kztest::RecordedClientDialogs dialogs;
    // Once RecordedClientDialogs exists, one list is opened. It records the asking window's type
    // and handle and market 1, so the choice can be posted back to that window.
    chooser.OpenClientList(1);
    ASSERT_EQ(dialogs.lists.size(), 1u);
    EXPECT_EQ(dialogs.lists[0].callerWindowType, chooser.GetWindowType());
    EXPECT_EQ(dialogs.lists[0].caller, chooser.GetSafeHwnd());
    EXPECT_EQ(dialogs.lists[0].market, 1);
    chooser.DestroyWindow();
}

} // namespace

// The symbol field completes from the symbols of the market of the kind's instrument: the
// capital market's for market by order, the lending market's for the others, and the list
// follows the instrument the user chooses.
TEST_F(ComInquiryTest, SymbolsCompleteFromTheInstrumentsMarket)
{
    // Two combo boxes stand in as the symbol lists of markets 0 (capital) and 1 (lending).
    QComboBox capital, lending;
    capital.addItems({QStringLiteral("ALPHA"), QStringLiteral("BETA")});
    lending.addItems({QStringLiteral("BOND1"), QStringLiteral("BOND2")});
    kz::controls::ControlSession::SetSymbolList(0, &capital);
    kz::controls::ControlSession::SetSymbolList(1, &lending);

    // Market by order looks up symbols in the capital list, and market by price in the lending
    // list.
    Open(W::MarketByOrder);
    EXPECT_EQ(Field(W::FSymbol)->LookupSource(), &capital);
    Open(W::MarketByPrice);
    EXPECT_EQ(Field(W::FSymbol)->LookupSource(), &lending);
    // Typing "BON" completes to "BOND1", the first lending entry that starts with those letters.
    Type(W::FSymbol, QStringLiteral("BON"));
    EXPECT_EQ(window->FieldText(W::FSymbol), QStringLiteral("BOND1"));
    // Choosing an equity type moves the lookup to the capital list, and choosing an instrument
    // type moves it back to lending.
    window->ApplyEquityType(1);
    EXPECT_EQ(Field(W::FSymbol)->LookupSource(), &capital);
    window->ApplyInstrumentType(1);
    EXPECT_EQ(Field(W::FSymbol)->LookupSource(), &lending);

    // The combo boxes are destroyed when the test ends, so the lists are cleared here and no later
    // test keeps pointers to them.
    kz::controls::ControlSession::SetSymbolList(0, nullptr);
    kz::controls::ControlSession::SetSymbolList(1, nullptr);
}
