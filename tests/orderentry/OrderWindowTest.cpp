#include "OrderWindowFixture.h"

#include "OrderRequests.h"
#include "OrderWindowInquiries.h"
#include "core/ByteWriter.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindowMessages.h"
#include "session/CUtility.h"
#include "support/ColourBlocks.h"
#include "controls/CGStatic.h"
#include "ordertrade/COTHostHelperZORA.h"

#include <QImage>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QPixmap>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <cstring>

namespace {

constexpr const char* kValidate = "Press Enter to Validate the Order.";

testhost::orders::OrderRequest Decode(const std::vector<u8>& bytes)
{
    testhost::orders::OrderRequest out;
    std::string problem;
    EXPECT_TRUE(testhost::orders::DecodeOrderRequest(bytes.data(), bytes.size(), out, problem)) << problem;
    return out;
}

} // namespace

using OrderWindowTest = OrderWindowFixture;

TEST_F(OrderWindowTest, FieldsArePlacedByTheScreenFactorWithUnscaledWidthsKept)
{
    struct Case {
        int field;
        float x;
        int left, right;
    } cases[] = {
        {COrderWindow::fPrice, 1.0f, 692, 752},   {COrderWindow::fValidity, 1.0f, 764, 794},
        {COrderWindow::fPrice, 2.0f, 1384, 1444}, {COrderWindow::fValidity, 2.0f, 1468, 1528},
        {COrderWindow::fAction, 1.6f, 19, 115},   {COrderWindow::fRemarks, 1.0f, 623, 803},
    };
    for (const Case& c : cases) {
        const QRect r = COrderWindow::FieldRect(c.field, c.x);
        EXPECT_EQ(r.left(), c.left) << c.field << " at " << c.x;
        EXPECT_EQ(r.right() + 1, c.right) << c.field << " at " << c.x;
    }
    EXPECT_EQ(COrderWindow::FieldRect(COrderWindow::fDisclosed, 1.0f).top(), 23);
    EXPECT_EQ(COrderWindow::StaticRect(COrderWindow::sErrorLine, 1.0f).top(), 46);
}

// The strip is as wide as the screen, and the form's layout at the screen's factor is wider than
// that (its pixel parts come on top): the factor drops just enough for the last field and a
// margin like the first one's to lie inside the strip, and not at all where there is room.
TEST(OrderWindowStrip, TheFormsFactorDropsJustEnoughForItsLastFieldToLieInside)
{
    struct Case {
        float screen;
        int width;
    } cases[] = {{2.0f, 1600}, {2.0f, 1592}, {1.6f, 1280}, {1.6f, 1272}, {1.0f, 800}, {1.0f, 2000}, {2.4f, 1920}};
    for (const Case& c : cases) {
        const float x = COrderWindow::StripFactor(c.screen, c.width);
        EXPECT_LE(x, c.screen) << c.width;
        int right = 0;
        for (int f = 0; f < COrderWindow::kFieldCount; ++f)
            right = std::max(right, COrderWindow::FieldRect(f, x).right() + 1);
        const int margin = COrderWindow::FieldRect(COrderWindow::fAction, x).left();
        // The quick cancellation's Cover/Uncover field ends furthest right: 821 units and 75 pixels.
        right = std::max(right, int(821 * x + 75));
        EXPECT_LE(right + margin, c.width) << c.width;
        if (x < c.screen) {
            // Tight: a whole pixel more of factor would pass the edge.
            EXPECT_GT(int(821 * (x + 0.01f) + 75) + int(12 * (x + 0.01f)), c.width) << c.width;
        }
    }
    EXPECT_FLOAT_EQ(COrderWindow::StripFactor(1.0f, 2000), 1.0f);
    EXPECT_FLOAT_EQ(COrderWindow::StripFactor(2.0f, 0), 2.0f);
}

TEST_F(OrderWindowTest, EveryFieldLiesInsideTheStripInOrderInBothLayouts)
{
    struct Factor {
        float saved = gApp.m_fXFactor;
        Factor() { gApp.m_fXFactor = 2.0f; }
        ~Factor() { gApp.m_fXFactor = saved; }
    } factor;
    window->resize(1592, 70);
    struct Case {
        ORDER_INIT_DATA data;
        const char* name;
    } cases[] = {{Entry(), "entry"}, {Entry(), "quick cancellation"}};
    cases[1].data.nMode = 6;
    for (Case& c : cases) {
        Open(c.data);
        window->resize(1592, 70);
        std::vector<std::pair<int, int>> lefts; // (left edge at the screen's factor, at the strip's)
        for (int f = 0; f < COrderWindow::kFieldCount; ++f) {
            CGEdit* e = Edit(f);
            ASSERT_NE(e, nullptr);
            if (!window->IsFieldVisible(f))
                continue;
            EXPECT_TRUE(window->rect().contains(e->geometry())) << c.name << " field " << f;
            if (e->y() == COrderWindow::FieldRect(COrderWindow::fAction, 2.0f).y())
                lefts.emplace_back(COrderWindow::FieldRect(f, 2.0f).left(), e->x());
        }
        for (int n = 0; n < COrderWindow::kStaticCount; ++n)
            if (window->IsStaticVisible(n))
                EXPECT_LE(window->GetStatic(n)->geometry().right(), window->width() - 1) << c.name << " static " << n;
        // The first row keeps its order.
        std::sort(lefts.begin(), lefts.end());
        for (std::size_t i = 1; i < lefts.size(); ++i)
            EXPECT_LE(lefts[i - 1].second, lefts[i].second) << c.name;
    }
    // A wider strip gives the screen's factor back (the quick cancellation's Action field at 687
    // units and 75 pixels).
    window->resize(2400, 70);
    EXPECT_EQ(Edit(COrderWindow::fAction)->x(), int(687 * 2.0f + 75));
}

// On a 1024-pixel screen the quick cancellation's book field, 20 units wide, still shows "ALL"
// and every other word of its list whole, and stays clear of the field after it.
TEST_F(OrderWindowTest, TheQuickCancellationsBookFieldShowsItsWordsWholeOnASmallScreen)
{
    struct Factor {
        float saved = gApp.m_fXFactor;
        Factor() { gApp.m_fXFactor = 1024.0f / 800.0f; }
        ~Factor() { gApp.m_fXFactor = saved; }
    } factor;
    ORDER_INIT_DATA quick = Entry();
    quick.nMode = 6;
    Open(quick);
    window->resize(1012, 70);
    CGEdit* book = Edit(COrderWindow::fBook);
    ASSERT_TRUE(window->IsFieldVisible(COrderWindow::fBook));
    EXPECT_EQ(book->text(), QStringLiteral("ALL"));
    const QFontMetrics fm(book->font());
    const int room = book->width() - book->textMargins().left() - book->textMargins().right() - 2 * 2;
    QStringList words = book->CompletionList();
    words << book->text();
    for (const QString& word : words)
        EXPECT_GE(room, fm.horizontalAdvance(word)) << word.toStdString();
    for (int f = 0; f < COrderWindow::kFieldCount; ++f)
        if (f != COrderWindow::fBook && window->IsFieldVisible(f) && Edit(f)->x() > book->x())
            EXPECT_FALSE(Edit(f)->geometry().intersects(book->geometry())) << "field " << f;
}

TEST_F(OrderWindowTest, EntryOpensFilledWithTheSidesOwnActionsAndTheEntryStatus)
{
    Open(Entry(2));
    EXPECT_EQ(window->Text(COrderWindow::fAction), "LEND");
    EXPECT_EQ(Edit(COrderWindow::fAction)->CompletionList().size(), 2);
    EXPECT_EQ(window->Text(COrderWindow::fBook), "RL");
    EXPECT_EQ(window->Text(COrderWindow::fInstrument), "EQUITY");
    EXPECT_EQ(window->Text(COrderWindow::fSymbol), "IDZO");
    EXPECT_EQ(window->Text(COrderWindow::fSeries), "SL");
    EXPECT_EQ(window->Text(COrderWindow::fQuantity), "600");
    EXPECT_EQ(window->Text(COrderWindow::fPrice), "ORD PRICE");
    EXPECT_EQ(window->Text(COrderWindow::fProCli), "CLI");
    EXPECT_EQ(window->Text(COrderWindow::fAccount), "AC1");
    EXPECT_EQ(window->OrderState(), COrderWindow::Entry);
    EXPECT_EQ(Status(COrderWindow::sStatusLeft), "ORDER ENTRY");
    EXPECT_EQ(Status(COrderWindow::sStatusRight), kValidate);
    EXPECT_FALSE(window->IsFieldVisible(COrderWindow::fMarket));
    EXPECT_FALSE(window->IsFieldVisible(COrderWindow::fOpenClose));
}

TEST_F(OrderWindowTest, ListWordsAreSelectedByTheWholeEntryNeverByAPart)
{
    Open(Entry());
    CGEdit* validity = Edit(COrderWindow::fValidity);
    validity->ClearList();
    validity->AddListItem("GTDT", 0);
    validity->AddListItem("GTD", 1);
    EXPECT_TRUE(window->SelectWord(COrderWindow::fValidity, "GTD"));
    EXPECT_EQ(validity->text(), "GTD");
    EXPECT_FALSE(window->SelectWord(COrderWindow::fValidity, "GT"));
    EXPECT_EQ(validity->text(), "GTD");
}

TEST_F(OrderWindowTest, MainEnterMovesOnAndOnlyTheKeypadEnterSubmits)
{
    Open(Entry());
    Type(COrderWindow::fPrice, "12.50");
    MainEnter(COrderWindow::fQuantity);
    EXPECT_TRUE(Edit(COrderWindow::fPrice)->hasFocus() || window->OrderState() == COrderWindow::Entry);
    EXPECT_EQ(window->OrderState(), COrderWindow::Entry);
    EXPECT_TRUE(helper.calls.empty());

    KeypadEnter(COrderWindow::fPrice);
    EXPECT_EQ(window->OrderState(), COrderWindow::AwaitingConfirm) << window->StaticText(COrderWindow::sErrorLine).toStdString();
    EXPECT_EQ(Status(COrderWindow::sStatusRight), "Press Confirm to confirm the Order.");
    EXPECT_FALSE(window->IsFieldEnabled(COrderWindow::fQuantity));
    EXPECT_TRUE(helper.calls.empty()) << "nothing leaves before the confirmation";
}

TEST_F(OrderWindowTest, OnlyTheRightCtrlSendsAndTheMainEnterReturnsToEditing)
{
    Open(Entry());
    Type(COrderWindow::fPrice, "12.50");
    KeypadEnter(COrderWindow::fPrice);
    ASSERT_EQ(window->OrderState(), COrderWindow::AwaitingConfirm);

    Ctrl(false);
    EXPECT_EQ(window->OrderState(), COrderWindow::AwaitingConfirm) << "the left Ctrl does not confirm";
    EXPECT_TRUE(helper.requests.empty());

    // The main Enter arrives at the window (the fields are disabled) and gives the form back.
    Key(window.get(), Qt::Key_Return);
    EXPECT_EQ(window->OrderState(), COrderWindow::Editing);
    EXPECT_TRUE(window->IsFieldEnabled(COrderWindow::fQuantity));
    EXPECT_TRUE(helper.requests.empty());

    KeypadEnter(COrderWindow::fQuantity);
    ASSERT_EQ(window->OrderState(), COrderWindow::AwaitingConfirm);
    Ctrl(true);
    EXPECT_EQ(window->OrderState(), COrderWindow::Complete);
    EXPECT_EQ(Status(COrderWindow::sStatusLeft), "Order Complete...");
    EXPECT_EQ(window->PendingOrder(), nullptr);
    ASSERT_EQ(helper.requests.size(), 1u);
    const auto req = Decode(helper.requests[0]);
    EXPECT_EQ(req.symbol, "IDZO");
    EXPECT_EQ(req.series, "SL");
    EXPECT_EQ(req.buySell, 1);
    EXPECT_EQ(req.volume, 600);
    EXPECT_EQ(req.price, 1250);
    EXPECT_EQ(req.account, "AC1");
    EXPECT_EQ(req.participant, "P1");
    // The client of the order is remembered for the market's next order.
    EXPECT_STREQ(g_ClientDetail[1].szField2, "AC1");
    EXPECT_EQ(g_ClientDetail[1].nField3, 2);

    // After completion only Esc is taken.
    KeypadEnter(COrderWindow::fQuantity);
    EXPECT_EQ(helper.requests.size(), 1u);
}

TEST_F(OrderWindowTest, WithoutTheWarningCheckTheKeypadEnterSendsAtOnce)
{
    ShellUtility().SetMarketSessionValue(1, 0);
    Open(Entry());
    Type(COrderWindow::fPrice, "12.50");
    KeypadEnter(COrderWindow::fPrice);
    EXPECT_EQ(window->OrderState(), COrderWindow::Complete);
    EXPECT_EQ(helper.requests.size(), 1u);
}

TEST_F(OrderWindowTest, AFailedSendIsShownAndTheFormGoesBackToEditing)
{
    helper.sendResult = 0;
    ShellUtility().SetMarketSessionValue(1, 0);
    Open(Entry());
    Type(COrderWindow::fPrice, "12.50");
    KeypadEnter(COrderWindow::fPrice);
    EXPECT_EQ(window->OrderState(), COrderWindow::Editing);
    EXPECT_NE(Status(COrderWindow::sStatusLeft), "Order Complete...");
    EXPECT_TRUE(window->IsStaticVisible(COrderWindow::sErrorLine));
    EXPECT_TRUE(window->StaticText(COrderWindow::sErrorLine).startsWith("Order not sent"));
    EXPECT_TRUE(window->IsFieldEnabled(COrderWindow::fQuantity));
}

TEST_F(OrderWindowTest, RefusalsShowTheOrdersTextOnTheErrorLineAndFocusItsField)
{
    struct Case {
        int field;
        const char* text;
        int focused;
    } cases[] = {
        {COrderWindow::fQuantity, "0", COrderWindow::fQuantity},
        {COrderWindow::fSymbol, "NOSUCH", COrderWindow::fInstrument},
    };
    for (const Case& c : cases) {
        Open(Entry());
        Type(COrderWindow::fPrice, "12.50");
        Type(c.field, c.text);
        KeypadEnter(COrderWindow::fPrice);
        EXPECT_EQ(window->OrderState(), COrderWindow::Refused) << c.text;
        EXPECT_TRUE(window->IsStaticVisible(COrderWindow::sErrorLine)) << c.text;
        EXPECT_FALSE(window->StaticText(COrderWindow::sErrorLine).isEmpty()) << c.text;
        EXPECT_TRUE(Edit(c.focused)->hasFocus() || !window->isActiveWindow()) << c.text;
        EXPECT_TRUE(helper.requests.empty());
        // The next key in a field hides the error and returns to editing.
        Key(Edit(COrderWindow::fQuantity), Qt::Key_Right);
        EXPECT_EQ(window->OrderState(), COrderWindow::Editing) << c.text;
        EXPECT_FALSE(window->IsStaticVisible(COrderWindow::sErrorLine)) << c.text;
    }
}

TEST_F(OrderWindowTest, ACapitalMarketInstrumentIsRefusedWithATextInsteadOfLockingTheKeys)
{
    ORDER_INIT_DATA r = Entry();
    SET_TEXT(r.szInstrument, "FUTSTK");
    Open(r);
    window->SetText(COrderWindow::fInstrument, "FUTSTK");
    Type(COrderWindow::fPrice, "12.50");
    KeypadEnter(COrderWindow::fPrice);
    EXPECT_EQ(window->OrderState(), COrderWindow::Refused);
    EXPECT_FALSE(window->StaticText(COrderWindow::sErrorLine).isEmpty());
    Key(Edit(COrderWindow::fQuantity), Qt::Key_Right);
    EXPECT_EQ(window->OrderState(), COrderWindow::Editing);
}

TEST_F(OrderWindowTest, TabOutOfAnEmptyFieldPutsItsWordBack)
{
    struct Case {
        int field;
        const char* word;
    } cases[] = {{COrderWindow::fSymbol, "SYMBOL"}, {COrderWindow::fQuantity, "ORD QTY"}, {COrderWindow::fPrice, "ORD PRICE"}};
    for (const Case& c : cases) {
        Open(Entry());
        window->SetText(c.field, QString());
        Edit(c.field)->setFocus();
        Key(Edit(c.field), Qt::Key_Tab);
        EXPECT_EQ(window->Text(c.field).toStdString(), c.word);
    }
    // Leaving Quantity while Price shows "ORD PRICE" makes "MARKET" the word an emptied Price
    // takes next.
    Open(Entry());
    Edit(COrderWindow::fQuantity)->setFocus();
    Key(Edit(COrderWindow::fQuantity), Qt::Key_Tab);
    window->SetText(COrderWindow::fPrice, QString());
    Edit(COrderWindow::fPrice)->setFocus();
    Key(Edit(COrderWindow::fPrice), Qt::Key_Tab);
    EXPECT_EQ(window->Text(COrderWindow::fPrice), "MARKET");
}

TEST_F(OrderWindowTest, LeavingTheAccountAtItsPlaceholderAsksForIt)
{
    Open(Entry());
    window->SetText(COrderWindow::fAccount, "ACCOUNT");
    Edit(COrderWindow::fAccount)->setFocus();
    Key(Edit(COrderWindow::fAccount), Qt::Key_Tab);
    EXPECT_EQ(window->StaticText(COrderWindow::sErrorLine), "Account no must be Entered.");
}

TEST_F(OrderWindowTest, TheClientMasterMatchesAccountAndMemberExactly)
{
    ldb_client_info client{};
    SET_TEXT(client.account_number, "AC12");
    SET_TEXT(client.participant_id, "P1");
    SET_TEXT(client.broker_id, "BRK01");
    ASSERT_EQ(db.AddClient(&client), 0);
    ldb_client_info other{};
    SET_TEXT(other.account_number, "AC7");
    SET_TEXT(other.participant_id, "P9");
    SET_TEXT(other.broker_id, "BRK02"); // another member's client
    ASSERT_EQ(db.AddClient(&other), 0);
    Open(Entry());
    struct Case {
        const char* account;
        bool present;
    } cases[] = {{"AC12", true}, {"AC", false}, {"AC123", false}, {"AC7", false}};
    for (const Case& c : cases) {
        kz::MessageBoxRecorder boxes;
        window->SetText(COrderWindow::fAccount, c.account);
        window->SetText(COrderWindow::fParticipant, "PARTICIPANT");
        EXPECT_EQ(window->CheckClientMaster(1), 1) << c.account;
        const bool asked = !boxes.texts().empty();
        EXPECT_EQ(asked, !c.present) << c.account;
        if (c.present) {
            EXPECT_EQ(window->Text(COrderWindow::fParticipant), "P1");
        }
    }
    window->SetText(COrderWindow::fAccount, "BRK01");
    EXPECT_EQ(window->CheckClientMaster(0), 0);
    EXPECT_EQ(window->StaticText(COrderWindow::sErrorLine),
              "Client Account Number cannot be trading member's own Trading Member Id.");
}

TEST_F(OrderWindowTest, AReplyIsAppliedOnlyByTheWindowThatAskedForIt)
{
    // A count reply (1731) of the quick cancellation, as the host sends it.
    std::vector<u8> reply(260, 0);
    const i16 code = 1731;
    std::memcpy(reply.data() + 8, &code, sizeof code);

    ORDER_INIT_DATA q{};
    q.nSide = 1;
    q.nMode = 6;
    q.nMarket = 1;
    SET_TEXT(q.szInstrument, "EQUITY");
    SET_TEXT(q.szSymbol, "SYMBOL");
    SET_TEXT(q.szSeries, "SE");
    Open(q);
    // Nothing asked yet: the reply belongs to another window.
    window->HandleReply(1, reply.data(), reply.size());
    EXPECT_EQ(window->OrderState(), COrderWindow::Entry);

    // Every symbol: the question box (answered Yes) and the cancellation itself.
    kz::MessageBoxRecorder boxes;
    KeypadEnter(COrderWindow::fProCli);
    ASSERT_EQ(helper.calls, std::vector<std::string>{"cancel all"}) << window->StaticText(COrderWindow::sErrorLine).toStdString();
    EXPECT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(window->AwaitedReply(), 1731);
    // An order-details reply is not what this window waits for.
    std::vector<u8> other = reply;
    const i16 details = 1711;
    std::memcpy(other.data() + 8, &details, sizeof details);
    window->HandleReply(1, other.data(), other.size());
    EXPECT_EQ(window->AwaitedReply(), 1731);
}

// WM_ORDER_CONFIRM_STATE moves a quick cancellation that waits for its count to sending, with
// every field locked; an entry, or a quick cancellation not yet asked, is left as it is.
TEST_F(OrderWindowTest, TheConfirmStateMessageSendsOnlyAQuickCancellationInValidation)
{
    ORDER_INIT_DATA q{};
    q.nSide = 1;
    q.nMode = 6;
    q.nMarket = 1;
    SET_TEXT(q.szInstrument, "EQUITY");
    SET_TEXT(q.szSymbol, "SYMBOL");
    SET_TEXT(q.szSeries, "SE");
    Open(q);
    window->SendMessage(WM_ORDER_CONFIRM_STATE, 0, 0);
    EXPECT_EQ(window->OrderState(), COrderWindow::Entry) << "nothing asked yet";
    kz::MessageBoxRecorder boxes;
    KeypadEnter(COrderWindow::fProCli);
    ASSERT_EQ(window->OrderState(), COrderWindow::Validating);
    window->SendMessage(WM_ORDER_CONFIRM_STATE, 0, 0);
    EXPECT_EQ(window->OrderState(), COrderWindow::Sending);
    for (int f = 0; f < COrderWindow::kFieldCount; ++f)
        EXPECT_FALSE(window->IsFieldEnabled(f)) << "field " << f;
    window->CloseTask();

    Open(Entry());
    const int before = window->OrderState();
    window->SendMessage(WM_ORDER_CONFIRM_STATE, 0, 0);
    EXPECT_EQ(window->OrderState(), before);
}

TEST_F(OrderWindowTest, EachModeShowsItsOwnForm)
{
    struct Case {
        i16 mode;
        const char* file;
        int shown;
        int hidden;
    } cases[] = {
        {5, "order-window-entry.png", COrderWindow::fQuantity, COrderWindow::fOrderNumber},
        {3, "order-window-modification.png", COrderWindow::fOrderNumber, COrderWindow::fQuantity},
        {4, "order-window-cancellation.png", COrderWindow::fOrderNumber, COrderWindow::fQuantity},
        {6, "order-window-quick-cancellation.png", COrderWindow::fMarket, COrderWindow::fQuantity},
    };
    const QByteArray dir = qgetenv("KZ_SCREENSHOT_DIR");
    window->resize(1000, 64);
    for (const Case& c : cases) {
        ORDER_INIT_DATA r = Entry(c.mode == 3 ? 2 : 1);
        r.nMode = c.mode;
        r.dOrderNumber = c.mode == 3 || c.mode == 4 ? 1000000000000123.0 : 0;
        Open(r);
        Pump();
        EXPECT_TRUE(window->IsFieldVisible(c.shown)) << c.file;
        EXPECT_FALSE(window->IsFieldVisible(c.hidden)) << c.file;
        if (c.mode == 3 || c.mode == 4) {
            EXPECT_EQ(window->Text(COrderWindow::fOrderNumber), "1000000000000123");
            EXPECT_EQ(window->Text(COrderWindow::fMarket), "ZORA");
            EXPECT_EQ(Status(COrderWindow::sStatusRight), "Press Enter to Get Order Details.");
        }
        if (!dir.isEmpty())
            window->grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(c.file));
    }
}

// A modification of an order the terminal does not hold: the number asks the host (1710), the
// host's answer (the test host's 1711 from its book) reopens the window with the order, and the
// changed order leaves as a modification (2040).
TEST_F(OrderWindowTest, ModificationFetchesTheOrderFromTheHostAndSendsTheChange)
{
    values.nUserType = 2; // a manager asks the host for orders the terminal does not hold
    ShellUtility().SetMarketSessionValue(1, 0);
    // The host's book: the order as it was entered, under its number.
    ORDER_RECORD entered = Order();
    SET_TEXT(entered.szExpiryDate, "DDMMMYYYY");
    SET_TEXT(entered.szQuantity, "600");
    entered.lToken = 150010;
    u8 msg[kOrderMsgSize];
    ASSERT_EQ(COrderRequestBuilder::BuildOrderRequest(entered, nullptr, gApp.m_MarketSession[1], 0, msg),
              COrderRequestBuilder::kBuilt);
    testhost::OrderWindowInquiries host;
    host.AddOrder(1000000000000042.0, testhost::Bytes(msg, msg + sizeof msg));

    ORDER_INIT_DATA r = Entry(2);
    r.nMode = 3;
    Open(r);
    EXPECT_EQ(Status(COrderWindow::sStatusRight), "Press Enter to Get Order Details.");
    Type(COrderWindow::fOrderNumber, "1000000000000042");
    KeypadEnter(COrderWindow::fOrderNumber);
    ASSERT_EQ(helper.calls, std::vector<std::string>{"details 1710 1000000000000042"})
        << window->StaticText(COrderWindow::sErrorLine).toStdString();
    EXPECT_EQ(window->StaticText(COrderWindow::sErrorLine), "Retrieving...");
    EXPECT_EQ(window->AwaitedReply(), 1711);

    // The inquiry as the terminal sends it, answered by the test host.
    testhost::ReceivedRequest inquiry;
    inquiry.code = 1710;
    inquiry.message = testhost::TestHost::MakeMessage(1710, 56);
    hostmsg::ByteWriter(inquiry.message).F64(48, 1000000000000042.0);
    const std::vector<testhost::Bytes> answers = host.OnOrderDetails(inquiry);
    ASSERT_EQ(answers.size(), 1u);
    window->HandleReply(1, answers[0].data(), answers[0].size());
    Pump();
    ASSERT_EQ(window->OrderLoaded(), 1u) << "state " << window->OrderState() << ": "
                                         << window->StaticText(COrderWindow::sErrorLine).toStdString();
    EXPECT_EQ(window->OpenSubCode(), 1);
    EXPECT_EQ(window->Text(COrderWindow::fSymbol), "IDZO");
    EXPECT_EQ(window->Text(COrderWindow::fQuantity), "600");
    EXPECT_FALSE(window->IsFieldEnabled(COrderWindow::fSymbol)) << "the contract of a stored order stays";
    EXPECT_EQ(Status(COrderWindow::sStatusLeft), "ORDER MODIFICATION");

    Type(COrderWindow::fQuantity, "700");
    KeypadEnter(COrderWindow::fQuantity);
    ASSERT_EQ(helper.requests.size(), 1u) << window->StaticText(COrderWindow::sErrorLine).toStdString();
    const auto req = Decode(helper.requests[0]);
    EXPECT_EQ(req.code, 2040);
    EXPECT_EQ(req.volume, 700);
    EXPECT_EQ(req.orderNumber, 1000000000000042.0);
    EXPECT_EQ(window->OrderState(), COrderWindow::Complete);

    // An order number the host's book does not hold is answered with the host's text.
    inquiry.message = testhost::TestHost::MakeMessage(1710, 56);
    hostmsg::ByteWriter(inquiry.message).F64(48, 7.0);
    const auto refused = host.OnOrderDetails(inquiry);
    ASSERT_EQ(refused.size(), 1u);
    i16 error = 0;
    std::memcpy(&error, refused[0].data() + 10, sizeof error);
    EXPECT_NE(error, 0);
}

// An auction order: the first keypad Enter asks the host for the auction (1740); its answer (the
// test host's 1741) puts the auction's security into the form, and from then on the order state
// rules the keys as after any other opening.
TEST_F(OrderWindowTest, AuctionOrderAsksForTheAuctionFirstAndKeepsTheStateGateAfterwards)
{
    ShellUtility().SetMarketSessionValue(1, 0);
    Open(Entry(2));
    ASSERT_TRUE(window->SelectWord(COrderWindow::fBook, "AU"));
    window->ApplyBookRules();
    EXPECT_TRUE(window->IsFieldVisible(COrderWindow::fAuctionNumber));
    Type(COrderWindow::fAuctionNumber, "12");
    KeypadEnter(COrderWindow::fAuctionNumber);
    ASSERT_EQ(helper.calls, std::vector<std::string>{"auction"}) << window->StaticText(COrderWindow::sErrorLine).toStdString();
    EXPECT_EQ(window->AwaitedReply(), 1741);
    EXPECT_TRUE(helper.requests.empty());

    testhost::OrderWindowInquiries host;
    testhost::OrderWindowInquiries::Auction auction;
    auction.symbol = "IDZO";
    auction.series = "SL";
    auction.price = 1250;
    host.AddAuction(12, auction);
    testhost::ReceivedRequest inquiry;
    inquiry.code = 1740;
    inquiry.message = testhost::TestHost::MakeMessage(1740, 42);
    hostmsg::ByteWriter(inquiry.message).U16(38, 12).U16(40, 2);
    const auto answers = host.OnAuction(inquiry);
    ASSERT_EQ(answers.size(), 1u);
    window->HandleReply(1, answers[0].data(), answers[0].size());
    Pump();
    EXPECT_EQ(window->OpenSubCode(), 4);
    EXPECT_EQ(window->Text(COrderWindow::fSymbol), "IDZO");
    EXPECT_EQ(window->Text(COrderWindow::fPrice), "12.50");
    EXPECT_FALSE(window->IsFieldEnabled(COrderWindow::fAuctionNumber));

    // The next keypad Enter validates without asking again.
    KeypadEnter(COrderWindow::fQuantity);
    EXPECT_EQ(std::count(helper.calls.begin(), helper.calls.end(), "auction"), 1);
    const int state = window->OrderState();
    EXPECT_TRUE(state == COrderWindow::Complete || state == COrderWindow::Refused) << state;
    if (state == COrderWindow::Complete) {
        ASSERT_FALSE(helper.requests.empty());
        EXPECT_EQ(Decode(helper.requests.back()).participantType, 'S') << "the auction was started by the other side";
        // Complete: only Esc is taken, also after the auction's opening.
        const std::size_t sent = helper.requests.size();
        KeypadEnter(COrderWindow::fQuantity);
        EXPECT_EQ(helper.requests.size(), sent);
        EXPECT_EQ(window->OrderState(), COrderWindow::Complete);
    }

    // An auction the host does not know is refused with the host's text.
    hostmsg::ByteWriter(inquiry.message).U16(38, 99);
    const auto refused = host.OnAuction(inquiry);
    ASSERT_EQ(refused.size(), 1u);
    i16 error = 0;
    std::memcpy(&error, refused[0].data() + 10, sizeof error);
    EXPECT_NE(error, 0);
}

// A cancellation of an order the terminal does not hold: 1720, the host's 1721 reopens the
// window with the order shown read-only, and the keypad Enter on the window sends 2070.
TEST_F(OrderWindowTest, CancellationShowsTheHostsOrderReadOnlyAndSendsIt)
{
    values.nUserType = 2;
    ShellUtility().SetMarketSessionValue(1, 0);
    ORDER_RECORD entered = Order();
    SET_TEXT(entered.szExpiryDate, "DDMMMYYYY");
    entered.lToken = 150010;
    u8 msg[kOrderMsgSize];
    ASSERT_EQ(COrderRequestBuilder::BuildOrderRequest(entered, nullptr, gApp.m_MarketSession[1], 0, msg),
              COrderRequestBuilder::kBuilt);
    testhost::OrderWindowInquiries host;
    host.AddOrder(1000000000000077.0, testhost::Bytes(msg, msg + sizeof msg));

    ORDER_INIT_DATA r = Entry(1);
    r.nMode = 4;
    r.dOrderNumber = 1000000000000077.0;
    Open(r);
    KeypadEnter(COrderWindow::fOrderNumber);
    ASSERT_EQ(helper.calls, std::vector<std::string>{"details 1720 1000000000000077"});
    EXPECT_EQ(window->AwaitedReply(), 1721);

    testhost::ReceivedRequest inquiry;
    inquiry.code = 1720;
    inquiry.message = testhost::TestHost::MakeMessage(1720, 56);
    hostmsg::ByteWriter(inquiry.message).F64(48, 1000000000000077.0);
    const auto answers = host.OnOrderDetails(inquiry);
    ASSERT_EQ(answers.size(), 1u);
    window->HandleReply(1, answers[0].data(), answers[0].size());
    Pump();
    ASSERT_EQ(window->OrderLoaded(), 1u);
    EXPECT_EQ(window->OpenSubCode(), 2);
    for (int f = 0; f <= COrderWindow::fRemarks; ++f)
        EXPECT_FALSE(window->IsFieldEnabled(f)) << "field " << f;
    EXPECT_EQ(window->Text(COrderWindow::fQuantity), "100");

    Key(window.get(), Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_EQ(helper.requests.size(), 1u) << window->StaticText(COrderWindow::sErrorLine).toStdString();
    const auto req = Decode(helper.requests[0]);
    EXPECT_EQ(req.code, 2070);
    EXPECT_EQ(req.orderNumber, 1000000000000077.0);
    EXPECT_EQ(window->OrderState(), COrderWindow::Complete);
}

// --- Price keys and the client list -----------------------------------------------------------------

namespace {

// The last traded price of the fixture's security in the regular lot book.
void StoreLastTrade(CRDMDB& db, i32 token, i32 price)
{
    ldb_market_key key{};
    key.token = token;
    key.book_type = 1;
    ldb_market_info info{};
    info.token = token;
    info.book_type = 1;
    info.last_traded_price = price;
    ASSERT_EQ(db.UpdateMktInfo(key, &info, 1), 0);
}

} // namespace

// Page Up on Price puts the price the protection allows from the last traded price, raised to
// the tick, and makes the order immediate-or-cancel; without a known trade it is a market price.
TEST_F(OrderWindowTest, PageUpOnPriceGivesTheProtectedMarketPriceOfTheSide)
{
    gApp.m_MarketSession[1].m_dMPPPercent = 5.0;
    struct Case {
        i16 side;
        i32 lastTraded; // hundredths; -1 none stored
        const char* price;
    } cases[] = {
        {1, 10000, "105.00"}, {2, 10000, "95.00"}, {1, 10003, "105.05"}, {2, 10003, "95.05"},
        {1, 0, "MARKET"},     {1, -1, "MARKET"},
    };
    for (const Case& c : cases) {
        if (c.lastTraded >= 0)
            StoreLastTrade(db, security.token, c.lastTraded);
        Open(Entry(c.side));
        EXPECT_EQ(window->Text(COrderWindow::fValidity), "DAY");
        Edit(COrderWindow::fPrice)->setFocus();
        Key(Edit(COrderWindow::fPrice), Qt::Key_PageUp);
        EXPECT_EQ(window->Text(COrderWindow::fPrice), c.price) << "side " << c.side << ", last " << c.lastTraded;
        EXPECT_EQ(window->Text(COrderWindow::fValidity), "IOC");
        EXPECT_EQ(window->OrderState(), COrderWindow::Entry);
        window->CloseTask();
        if (c.lastTraded >= 0)
            StoreLastTrade(db, security.token, 0);
    }
}

TEST_F(OrderWindowTest, PageUpOnPriceOfACapitalMarketInstrumentOrAnUnknownSecurityIsAMarketPrice)
{
    gApp.m_MarketSession[1].m_dMPPPercent = 5.0;
    StoreLastTrade(db, security.token, 10000);
    Open(Entry());
    window->SetText(COrderWindow::fSymbol, "NOSUCH");
    Edit(COrderWindow::fPrice)->setFocus();
    Key(Edit(COrderWindow::fPrice), Qt::Key_PageUp);
    EXPECT_EQ(window->Text(COrderWindow::fPrice), "MARKET");
    EXPECT_EQ(window->Text(COrderWindow::fValidity), "IOC");

    window->CloseTask();
    Open(Entry());
    window->SetText(COrderWindow::fInstrument, "FUTSTK");
    Edit(COrderWindow::fPrice)->setFocus();
    Key(Edit(COrderWindow::fPrice), Qt::Key_PageUp);
    EXPECT_EQ(window->Text(COrderWindow::fPrice), "MARKET");

    // An instrument the database does not hold leaves the price alone.
    window->SetText(COrderWindow::fPrice, "12.50");
    window->SetText(COrderWindow::fInstrument, "NONE");
    Key(Edit(COrderWindow::fPrice), Qt::Key_PageUp);
    EXPECT_EQ(window->Text(COrderWindow::fPrice), "12.50");
}

// Up and Down on Price step by the security's tick while a stored order is modified, never
// below 0.10; in an entry they change nothing.
TEST_F(OrderWindowTest, UpAndDownOnPriceStepByTheTickOnlyWhileModifying)
{
    Open(Entry());
    window->SetText(COrderWindow::fPrice, "12.50");
    Edit(COrderWindow::fPrice)->setFocus();
    Key(Edit(COrderWindow::fPrice), Qt::Key_Up);
    EXPECT_EQ(window->Text(COrderWindow::fPrice), "12.50") << "an entry has no price steps";
    window->CloseTask();

    ORDER_INIT_DATA r = Entry(2);
    r.nMode = 3;
    Open(r);
    ORDER_RECORD stored = Order();
    stored.nMode = 3;
    stored.dOrderNumber = 42;
    SET_TEXT(stored.szExpiryDate, "DDMMMYYYY");
    window->OpenTask(1, &stored, sizeof stored);
    Pump();
    ASSERT_EQ(window->OrderLoaded(), 1u);
    struct Case {
        const char* from;
        int key;
        const char* to;
    } cases[] = {
        {"12.50", Qt::Key_Up, "12.55"},         {"12.50", Qt::Key_Down, "12.45"},
        {"0.15", Qt::Key_Down, "0.10"},         {"0.10", Qt::Key_Down, "0.10"},
        {"999.95", Qt::Key_Up, "1000.00"},
        {"ORD PRICE", Qt::Key_Up, "ORD PRICE"},
    };
    for (const Case& c : cases) {
        window->SetText(COrderWindow::fPrice, c.from);
        Edit(COrderWindow::fPrice)->setFocus();
        Key(Edit(COrderWindow::fPrice), c.key);
        EXPECT_EQ(window->Text(COrderWindow::fPrice), c.to) << c.from << (c.key == Qt::Key_Up ? " up" : " down");
        EXPECT_TRUE(Edit(COrderWindow::fPrice)->hasFocus());
    }
}

// Down on Account opens the client list of the order's market; the client chosen there comes
// back as WM_CLIENT_SELECTED and fills Account and Participant; a cancelled list only puts the
// cursor into Account.
TEST_F(OrderWindowTest, DownOnAccountOpensTheClientListAndTheChoiceFillsTheAccount)
{
    {
        kztest::RecordedClientDialogs dialogs;
        Open(Entry());
        Edit(COrderWindow::fAccount)->setFocus();
        Key(Edit(COrderWindow::fAccount), Qt::Key_Down);
        ASSERT_EQ(dialogs.lists.size(), 1u);
        EXPECT_EQ(dialogs.lists[0].market, 1) << "a lending instrument: the lending market's clients";
        EXPECT_EQ(dialogs.lists[0].caller, window->GetSafeHwnd());
        EXPECT_EQ(dialogs.lists[0].callerWindowType, COrderWindow::kWindowType);
        window->SetText(COrderWindow::fInstrument, "FUTSTK");
        Key(Edit(COrderWindow::fAccount), Qt::Key_Down);
        ASSERT_EQ(dialogs.lists.size(), 2u);
        EXPECT_EQ(dialogs.lists[1].market, 0);
    }
    Key(Edit(COrderWindow::fAccount), Qt::Key_Down); // no list: nothing happens

    ldb_client_info block{};
    SET_TEXT(block.account_number, "C001");
    SET_TEXT(block.participant_id, "PART9");
    Edit(COrderWindow::fQuantity)->setFocus();
    gApp.m_Utility.PostBlockToWindow(window->GetSafeHwnd(), static_cast<u16>(WM_CLIENT_SELECTED), 0, &block,
                                     static_cast<i16>(sizeof block));
    Pump();
    EXPECT_EQ(window->Text(COrderWindow::fAccount), "C001");
    EXPECT_EQ(window->Text(COrderWindow::fParticipant), "PART9");
    EXPECT_TRUE(Edit(COrderWindow::fAccount)->hasFocus());

    // A client without a participant keeps the participant shown.
    ldb_client_info bare{};
    SET_TEXT(bare.account_number, "C002");
    gApp.m_Utility.PostBlockToWindow(window->GetSafeHwnd(), static_cast<u16>(WM_CLIENT_SELECTED), 0, &bare,
                                     static_cast<i16>(sizeof bare));
    Pump();
    EXPECT_EQ(window->Text(COrderWindow::fAccount), "C002");
    EXPECT_EQ(window->Text(COrderWindow::fParticipant), "PART9");

    Edit(COrderWindow::fQuantity)->setFocus();
    kz::PostMessage(window->GetSafeHwnd(), WM_CLIENT_SELECTED, 1, 0);
    Pump();
    EXPECT_EQ(window->Text(COrderWindow::fAccount), "C002");
    EXPECT_TRUE(Edit(COrderWindow::fAccount)->hasFocus());
}

// Yes to the missing account's question runs the client master for that account and market.
TEST_F(OrderWindowTest, YesToTheMissingAccountOpensTheClientMasterForIt)
{
    kztest::RecordedClientDialogs dialogs;
    Open(Entry());
    kz::MessageBoxRecorder boxes;
    boxes.pushAnswer(IDYES);
    window->SetText(COrderWindow::fAccount, "NEWAC");
    Edit(COrderWindow::fQuantity)->setFocus();
    EXPECT_EQ(window->CheckClientMaster(1), 1);
    Pump();
    ASSERT_EQ(dialogs.masters.size(), 1u);
    EXPECT_EQ(dialogs.masters[0].market, 1);
    EXPECT_EQ(dialogs.masters[0].account, "NEWAC");
    EXPECT_TRUE(Edit(COrderWindow::fAccount)->hasFocus());
}

// --- Book, validity and quick-cancellation field rules ----------------------------------------------

// Each book type shapes the dependent fields: which are shown, which take input and which
// prompt they show.
TEST_F(OrderWindowTest, EachBookTypeShapesItsDependentFields)
{
    // Signed on to both markets, so the capital market's books are offered too.
    gApp.m_MarketSession[0].m_bLoggedOn = 1;
    Open(Entry());
    struct Shape {
        int field;
        bool shown, enabled;
        const char* text;
    };
    struct Case {
        const char* book;
        std::vector<Shape> shapes;
    } cases[] = {
        {"RL", {{COrderWindow::fDisclosed, true, true, "DISCLOSED"}, {COrderWindow::fTrigger, false, false, ""},
                {COrderWindow::fSpecialTerms, true, false, ""}, {COrderWindow::fMinFill, true, false, ""},
                {COrderWindow::fGoodTillDate, true, false, ""}, {COrderWindow::fAuctionNumber, false, false, ""}}},
        {"ST", {{COrderWindow::fDisclosed, true, true, "DISCLOSED"}, {COrderWindow::fSpecialTerms, true, true, "MF"},
                {COrderWindow::fMinFill, true, true, "MF QTY"}}},
        {"SL", {{COrderWindow::fDisclosed, false, false, ""}, {COrderWindow::fTrigger, true, true, "TRG PRICE"},
                {COrderWindow::fSpecialTerms, true, true, "MF"}, {COrderWindow::fMinFill, true, true, "MF QTY"}}},
        {"NT", {{COrderWindow::fDisclosed, false, false, ""}, {COrderWindow::fCounterParty, true, true, "CPID"},
                {COrderWindow::fSpecialTerms, true, false, ""}, {COrderWindow::fMinFill, true, false, ""}}},
        {"OL", {{COrderWindow::fDisclosed, true, false, ""}, {COrderWindow::fTrigger, false, false, ""},
                {COrderWindow::fCounterParty, false, false, ""}, {COrderWindow::fSpecialTerms, true, false, ""}}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(window->SelectWord(COrderWindow::fBook, c.book));
        window->Validate(COrderWindow::fBook);
        EXPECT_EQ(window->Text(COrderWindow::fValidity), "DAY") << c.book;
        for (const Shape& s : c.shapes) {
            EXPECT_EQ(window->IsFieldVisible(s.field), s.shown) << c.book << " field " << s.field;
            EXPECT_EQ(window->IsFieldEnabled(s.field), s.enabled) << c.book << " field " << s.field;
            EXPECT_EQ(window->Text(s.field), s.text) << c.book << " field " << s.field;
        }
    }
}

// The auction book takes its periods from the market's system parameters and its auction
// number from the auction inquiry only.
TEST_F(OrderWindowTest, TheAuctionBookShowsTheMarketsPeriods)
{
    gApp.m_MarketSession[1].m_wSystemParams[3] = 90;
    gApp.m_MarketSession[1].m_wSystemParams[4] = 5;
    gApp.m_MarketSession[0].m_wSystemParams[0] = 2;
    ORDER_INIT_DATA r = Entry();
    r.nSource = 17;
    r.nAuctionNumber = 1234;
    Open(r);
    ASSERT_TRUE(window->SelectWord(COrderWindow::fBook, "AU"));
    window->Validate(COrderWindow::fBook);
    EXPECT_EQ(window->Text(COrderWindow::fCompetitor), "01:30");
    EXPECT_EQ(window->Text(COrderWindow::fSolicitor), "00:05");
    EXPECT_EQ(window->Text(COrderWindow::fSettlement), "2");
    EXPECT_EQ(window->Text(COrderWindow::fAuctionNumber), "1234");
    EXPECT_TRUE(window->IsFieldEnabled(COrderWindow::fAuctionNumber));
    for (int f : {COrderWindow::fDisclosed, COrderWindow::fTrigger, COrderWindow::fMinFill, COrderWindow::fSpecialTerms,
                  COrderWindow::fGoodTillDate})
        EXPECT_FALSE(window->IsFieldVisible(f)) << "field " << f;

    window->CloseTask();
    Open(Entry()); // from a market watch row: no auction number yet
    ASSERT_TRUE(window->SelectWord(COrderWindow::fBook, "AU"));
    window->Validate(COrderWindow::fBook);
    EXPECT_EQ(window->Text(COrderWindow::fAuctionNumber), "0");

    // Tab goes round Book type and Auction number until the auction is known.
    Edit(COrderWindow::fBook)->setFocus();
    Key(Edit(COrderWindow::fBook), Qt::Key_Tab);
    EXPECT_TRUE(Edit(COrderWindow::fAuctionNumber)->hasFocus());
    Key(Edit(COrderWindow::fAuctionNumber), Qt::Key_Tab);
    EXPECT_TRUE(Edit(COrderWindow::fBook)->hasFocus());
}

// An immediate order hides the disclosed quantity with its prompt; a day order shows it again,
// unless the special terms are all-or-none.
TEST_F(OrderWindowTest, AnImmediateOrderHidesTheDisclosedQuantity)
{
    gApp.m_MarketSession[0].m_bLoggedOn = 1;
    Open(Entry());
    window->SetText(COrderWindow::fDisclosed, "100");
    ASSERT_TRUE(window->SelectWord(COrderWindow::fValidity, "IOC"));
    window->Validate(COrderWindow::fValidity);
    EXPECT_FALSE(window->IsFieldVisible(COrderWindow::fDisclosed));
    EXPECT_EQ(window->Text(COrderWindow::fDisclosed), "DISCLOSED");
    ASSERT_TRUE(window->SelectWord(COrderWindow::fValidity, "DAY"));
    window->Validate(COrderWindow::fValidity);
    EXPECT_TRUE(window->IsFieldVisible(COrderWindow::fDisclosed));
    EXPECT_EQ(window->Text(COrderWindow::fDisclosed), "DISCLOSED");

    ASSERT_TRUE(window->SelectWord(COrderWindow::fBook, "ST"));
    window->Validate(COrderWindow::fBook);
    ASSERT_TRUE(window->SelectWord(COrderWindow::fSpecialTerms, "AON"));
    window->Validate(COrderWindow::fSpecialTerms);
    EXPECT_FALSE(window->IsFieldVisible(COrderWindow::fDisclosed));
    EXPECT_TRUE(window->IsFieldVisible(COrderWindow::fMinFill));
    EXPECT_FALSE(window->IsFieldEnabled(COrderWindow::fMinFill));
    ASSERT_TRUE(window->SelectWord(COrderWindow::fValidity, "DAY"));
    window->Validate(COrderWindow::fValidity);
    EXPECT_FALSE(window->IsFieldVisible(COrderWindow::fDisclosed)) << "all or none discloses nothing";
}

// A stored order being modified shows its own disclosed quantity where the book takes one.
TEST_F(OrderWindowTest, AModifiedOrderKeepsItsOwnDisclosedQuantity)
{
    ORDER_INIT_DATA r = Entry(2);
    r.nMode = 3;
    Open(r);
    ORDER_RECORD stored = Order();
    stored.nMode = 3;
    stored.dOrderNumber = 42;
    SET_TEXT(stored.szDisclosedQty, "50");
    window->OpenTask(1, &stored, sizeof stored);
    Pump();
    ASSERT_EQ(window->OrderLoaded(), 1u);
    window->Validate(COrderWindow::fBook);
    EXPECT_EQ(window->Text(COrderWindow::fDisclosed), "50");
}

// In a quick cancellation the branch and user follow the user type of the market chosen.
TEST_F(OrderWindowTest, QuickCancellationBranchAndUserFollowTheMarketsUserType)
{
    gApp.m_MarketSession[0].m_bLoggedOn = 1;
    gApp.m_MarketSession[0].m_nUserType = 5;
    gApp.m_MarketSession[0].m_nBranchId = 7;
    gApp.m_MarketSession[1].m_nUserType = 0;
    gApp.m_MarketSession[1].m_nBranchId = 3;
    ORDER_INIT_DATA r{};
    r.nMode = 6;
    r.nSide = 1;
    r.nMarket = 1;
    SET_TEXT(r.szInstrument, "INSTR");
    SET_TEXT(r.szSymbol, "SYMBOL");
    Open(r);
    EXPECT_EQ(window->Text(COrderWindow::fBranch), "3");
    EXPECT_EQ(window->Text(COrderWindow::fUser), "202");
    EXPECT_FALSE(window->IsFieldEnabled(COrderWindow::fUser));
    EXPECT_EQ(window->Text(COrderWindow::fBook), "ALL");
    EXPECT_FALSE(window->SelectWord(COrderWindow::fBook, "NT")) << "the lending market has no negotiated book";
    EXPECT_TRUE(window->SelectWord(COrderWindow::fBook, "SL"));

    ASSERT_TRUE(window->SelectWord(COrderWindow::fMarket, "CM"));
    window->Validate(COrderWindow::fMarket);
    EXPECT_EQ(window->InitData()->nMarket, 0);
    EXPECT_EQ(window->Text(COrderWindow::fBranch), "7");
    EXPECT_FALSE(window->IsFieldEnabled(COrderWindow::fBranch));
    EXPECT_EQ(window->Text(COrderWindow::fUser), "USER");
    EXPECT_TRUE(window->IsFieldEnabled(COrderWindow::fUser));
    EXPECT_EQ(window->Text(COrderWindow::fSymbol), "SYMBOL");
    EXPECT_EQ(window->Text(COrderWindow::fBook), "ALL");
    EXPECT_TRUE(window->SelectWord(COrderWindow::fBook, "NT"));
}

// A new instrument brings the contract fields of its market and starts the contract afresh.
TEST_F(OrderWindowTest, ANewInstrumentShapesTheContractOfItsMarket)
{
    gApp.m_MarketSession[0].m_bLoggedOn = 1; // both markets: the list holds both markets' instruments
    Open(Entry());
    window->SetText(COrderWindow::fQuantity, "600");
    ASSERT_TRUE(window->SelectWord(COrderWindow::fInstrument, "FUTSTK"));
    window->Validate(COrderWindow::fInstrument);
    EXPECT_EQ(window->Text(COrderWindow::fSeries), "SE");
    EXPECT_FALSE(window->IsFieldVisible(COrderWindow::fExpiry));
    EXPECT_FALSE(window->IsFieldVisible(COrderWindow::fRemarks));
    EXPECT_EQ(window->Text(COrderWindow::fSymbol), "SYMBOL");
    EXPECT_EQ(window->Text(COrderWindow::fQuantity), "ORD QTY");
    EXPECT_EQ(window->Text(COrderWindow::fPrice), "ORD PRICE");

    ASSERT_TRUE(window->SelectWord(COrderWindow::fInstrument, "EQUITY")); // the fixture's lending instrument
    window->Validate(COrderWindow::fInstrument);
    EXPECT_TRUE(window->IsFieldVisible(COrderWindow::fExpiry));
    EXPECT_TRUE(window->IsFieldEnabled(COrderWindow::fExpiry));
    EXPECT_EQ(window->Text(COrderWindow::fExpiry), "DDMMMYYYY");
    EXPECT_TRUE(window->IsFieldVisible(COrderWindow::fRemarks));
    EXPECT_EQ(window->Text(COrderWindow::fRemarks), "REMARKS");
    EXPECT_EQ(Edit(COrderWindow::fRemarks)->maxLength(), 21);
}

namespace order_colours_test {

// The colour record has a buy and a sell half: the form and its error line take the half of the
// order's side when the colour-changed message comes.
TEST_F(OrderWindowTest, AppliedColoursFollowTheSideOfTheOrder)
{
    static_assert(ColourRecordBytes(COrderWindow::kWindowType) == sizeof(COLOR_ORDER));
    const auto c = kztest::DistinctColours<COLOR_ORDER>();
    struct Side {
        i16 side;
        COLORREF back, text, errorBack, errorText;
    } sides[] = {{1, c.clrBuyBack, c.clrBuyText, c.clrBuyErrorBack, c.clrBuyErrorText},
                 {2, c.clrSellBack, c.clrSellText, c.clrSellErrorBack, c.clrSellErrorText}};
    for (const Side& s : sides) {
        Open(Entry(s.side));
        kztest::ApplyColourRecord(*window, *window, c);
        EXPECT_EQ(window->palette().color(QPalette::Window), kztest::AsQColor(s.back)) << s.side;
        EXPECT_EQ(window->palette().color(QPalette::WindowText), kztest::AsQColor(s.text)) << s.side;
        CGStatic* error = window->GetStatic(COrderWindow::sErrorLine);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->GetBkColor(), s.errorBack) << s.side;
        EXPECT_EQ(error->GetTextColor(), s.errorText) << s.side;
        error->resize(std::max(error->width(), 10), std::max(error->height(), 10));
        EXPECT_EQ(QColor(error->grab().toImage().pixel(2, 2)), kztest::AsQColor(s.errorBack)) << s.side;
    }
}

} // namespace order_colours_test

namespace {

// Keys that the outstanding orders window hands to the order window steer its Order number: a
// navigation key brings the number of the row that became current, a typed key starts the number
// afresh (or empties it, for the other sender); a key without what it needs changes nothing.
TEST_F(OrderWindowTest, KeysHandedOnByTheOrderListsSteerTheOrderNumber)
{
    ORDER_INIT_DATA modification = Entry();
    modification.nMode = 3; // the Order number field takes keys in a modification
    Open(modification);
    Pump();
    const QString symbol = window->Text(COrderWindow::fSymbol);
    const double next = 202612150000017.0, nan = std::nan(""), huge = 1e300;
    struct Case {
        UINT message;
        int key;
        const double* orderNo;
        const char* shown;
        bool focused;
    };
    const Case cases[] = {
        {WM_ORDER_KEY, VK_DOWN, &next, "202612150000017", false},
        {WM_ORDER_KEY, VK_UP, nullptr, "KEEP", false},    // a navigation key without its number
        {WM_ORDER_KEY, VK_NEXT, &nan, "KEEP", false},     // no number at all
        {WM_ORDER_KEY, VK_HOME, &huge, "KEEP", false},    // more digits than any order number
        {WM_ORDER_KEY, '5', nullptr, "5", true},
        {WM_ORDER_KEY, '5', &next, "KEEP", false},        // a typed key comes without a number
        {WM_ORDER_KEY, 0x1234, nullptr, "KEEP", false},   // not a character key
        {WM_ORDER_KEY_OTHER, '5', nullptr, "", true},
        {WM_ORDER_KEY_OTHER, VK_LEFT, &next, "202612150000017", false},
        {WM_ORDER_KEY_MBP, '5', nullptr, "KEEP", false},  // market by price hands on only Esc
        {WM_ORDER_KEY_MBP, VK_DOWN, &next, "KEEP", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.message) + " key " + std::to_string(c.key));
        window->SetText(COrderWindow::fOrderNumber, "KEEP");
        window->setFocus();
        EXPECT_EQ(window->SendMessage(c.message, WPARAM(c.key), LPARAM(c.orderNo)), 0);
        EXPECT_EQ(window->Text(COrderWindow::fOrderNumber), c.shown);
        EXPECT_EQ(Edit(COrderWindow::fOrderNumber)->hasFocus(), c.focused);
        EXPECT_EQ(window->Text(COrderWindow::fSymbol), symbol) << "the rest of the form stays";
    }
}

// Esc from either sender closes the form: the entry typed so far is gone.
TEST_F(OrderWindowTest, EscHandedOnByTheOrderListsOrMarketByPriceClosesTheForm)
{
    for (UINT message : {WM_ORDER_KEY, WM_ORDER_KEY_OTHER, WM_ORDER_KEY_MBP}) {
        SCOPED_TRACE(message);
        Open(Entry());
        ASSERT_EQ(window->Text(COrderWindow::fQuantity), "600");
        window->SendMessage(message, VK_ESCAPE, 0);
        EXPECT_NE(window->Text(COrderWindow::fQuantity), "600");
        EXPECT_EQ(window->OrderState(), COrderWindow::Entry);
    }
}


// --- Value lists by the signed-on markets, the opening check and the right button -------------------

// The words of a list field, in their order.
QStringList Words(CGEdit* e)
{
    QStringList out;
    for (const QString& entry : e->CompletionList())
        out << entry.section(QLatin1Char('\n'), 0, 0);
    return out;
}

// What the lists offer depends on the markets the trader is signed on to.
TEST_F(OrderWindowTest, TheListsFollowTheSignedOnMarkets)
{
    gApp.m_MarketSession[1].m_wSystemParams[0] = 2;
    gApp.m_MarketSession[1].m_wSystemParams[1] = 5;
    gApp.m_MarketSession[1].m_wSystemParams[2] = 7;
    gApp.m_MarketSession[0].m_wSystemParams[0] = 1;
    gApp.m_MarketSession[0].m_wSystemParams[1] = 3;
    gApp.m_MarketSession[0].m_wSystemParams[2] = 7;
    std::snprintf(gApp.m_MarketSession[0].m_szBrokerId, 6, "%s", "CAP01");
    struct Case {
        bool capital, lending;
        QStringList books, instruments, optionTypes, settlement;
        const char* participant;
    } cases[] = {
        // Only the lending market: its books (auctions run there too), its instruments, no periods.
        {false, true, {"RL", "AU", "SL"}, {"EQUITY"}, {"CA", "PA", "CE", "PE"}, {}, "BRK01"},
        // Only the capital market: no option types, its periods, its member id.
        {true, false, {"RL", "ST", "OL", "RD", "AU", "SL", "NT"}, {"FUTSTK"}, {}, {"1", "3", "7"}, "CAP01"},
        // Both, for a lending instrument: the capital books held back to the end.
        {true, true, {"RL", "ST", "SL", "NT", "MT", "OL", "RD", "AU"}, {"EQUITY", "FUTSTK"}, {"CA", "PA", "CE", "PE"},
         {"2", "5", "7"}, "BRK01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.capital) + std::to_string(c.lending));
        gApp.m_MarketSession[0].m_bLoggedOn = c.capital;
        gApp.m_MarketSession[1].m_bLoggedOn = c.lending;
        ORDER_INIT_DATA r = Entry();
        SET_TEXT(r.szInstrument, c.lending ? "EQUITY" : "FUTSTK");
        r.nMarket = c.lending ? 1 : 0;
        r.nProCli = 0;
        kz::MessageBoxRecorder boxes;
        Open(r);
        EXPECT_TRUE(boxes.texts().empty()) << boxes.texts().front().toStdString();
        EXPECT_EQ(Words(Edit(COrderWindow::fBook)), c.books);
        QStringList instruments = Words(Edit(COrderWindow::fInstrument));
        instruments.sort();
        EXPECT_EQ(instruments, c.instruments);
        EXPECT_EQ(Words(Edit(COrderWindow::fOptionType)), c.optionTypes);
        // The periods and the participant follow the instrument the form shows now.
        window->FillSettlementPeriodList();
        window->FillParticipantList();
        EXPECT_EQ(Words(Edit(COrderWindow::fSettlement)), c.settlement);
        EXPECT_EQ(Words(Edit(COrderWindow::fProCli)), (QStringList{"PRO", "CLI"})) << "never WHS";
        EXPECT_EQ(Words(Edit(COrderWindow::fParticipant)), (QStringList{c.participant, "NCIT", "INST"}));
        EXPECT_EQ(window->Text(COrderWindow::fParticipant), c.participant);
        window->CloseTask();
    }
}

// The settlement period list shows the period whose word or number holds "1": with periods 2, 5
// and 7 that is the second entry.
TEST_F(OrderWindowTest, TheSettlementPeriodShownIsTheOneMatchingOne)
{
    gApp.m_MarketSession[0].m_bLoggedOn = 1;
    gApp.m_MarketSession[1].m_bLoggedOn = 0;
    for (auto [periods, shown] : {std::pair{std::array<u16, 3>{2, 5, 7}, "5"}, std::pair{std::array<u16, 3>{1, 3, 7}, "1"}}) {
        for (int i = 0; i < 3; ++i)
            gApp.m_MarketSession[0].m_wSystemParams[i] = periods[i];
        window->FillSettlementPeriodList();
        EXPECT_EQ(window->Text(COrderWindow::fSettlement), shown);
    }
}

// Auctions are a lending-market book: with both markets signed on, a PRO order in "AU" for a
// lending contract carries the lending market's member id as account and participant, and its
// periods are the lending market's, wherever the window decides the market.
TEST_F(OrderWindowTest, AnAuctionOrderWithBothMarketsBelongsToTheLendingMarket)
{
    gApp.m_MarketSession[0].m_bLoggedOn = 1;
    gApp.m_MarketSession[1].m_bLoggedOn = 1;
    std::snprintf(gApp.m_MarketSession[0].m_szBrokerId, 6, "%s", "CAP01");
    for (int i = 0; i < 5; ++i) {
        gApp.m_MarketSession[0].m_wSystemParams[i] = u16(1 + i);
        gApp.m_MarketSession[1].m_wSystemParams[i] = u16(20 + i);
    }
    struct Case {
        const char* book;
        const char* account;
        QStringList settlement;
        const char* competitor;
    } cases[] = {
        {"RL", "BRK01", {"20", "21", "22"}, nullptr},
        {"AU", "BRK01", {"20", "21", "22"}, "00:23"},
        {"OL", "CAP01", {"1", "2", "3"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.book);
        ORDER_INIT_DATA r = Entry();
        r.nMarket = 1;
        r.nProCli = 1;
        Open(r);
        ASSERT_TRUE(window->SelectWord(COrderWindow::fProCli, "PRO"));
        window->Validate(COrderWindow::fProCli);
        ASSERT_TRUE(window->SelectWord(COrderWindow::fBook, c.book));
        window->Validate(COrderWindow::fBook);
        window->SetText(COrderWindow::fInstrument, "EQUITY");
        window->SetProAccountFields();
        EXPECT_EQ(window->Text(COrderWindow::fAccount), c.account);
        EXPECT_EQ(window->Text(COrderWindow::fParticipant), c.account);
        if (c.competitor)
            EXPECT_EQ(window->Text(COrderWindow::fCompetitor), c.competitor);
        window->FillSettlementPeriodList();
        EXPECT_EQ(Words(Edit(COrderWindow::fSettlement)), c.settlement);
        window->CloseTask();
    }
}

// A book that trades only in the capital market takes the capital market's instruments, gives
// way with a lending contract, and puts the opening's account back.
TEST_F(OrderWindowTest, ABookChangeRebuildsTheInstrumentAndAccountLists)
{
    gApp.m_MarketSession[0].m_bLoggedOn = 1;
    Open(Entry());
    ASSERT_EQ(window->Text(COrderWindow::fInstrument), "EQUITY");
    window->SetText(COrderWindow::fAccount, "TYPED");
    window->SetText(COrderWindow::fSymbol, "IDZO");
    ASSERT_TRUE(window->SelectWord(COrderWindow::fBook, "NT"));
    window->Validate(COrderWindow::fBook);
    EXPECT_EQ(Words(Edit(COrderWindow::fInstrument)), QStringList{"FUTSTK"});
    EXPECT_EQ(window->Text(COrderWindow::fSymbol), "SYMBOL") << "the lending contract gave way";
    EXPECT_EQ(window->Text(COrderWindow::fPrice), "ORD PRICE");
    EXPECT_EQ(Words(Edit(COrderWindow::fProCli)), (QStringList{"PRO", "CLI"}));
    EXPECT_EQ(window->Text(COrderWindow::fProCli), "CLI");
    EXPECT_EQ(window->Text(COrderWindow::fAccount), "AC1") << "the opening's account";
    EXPECT_EQ(window->Text(COrderWindow::fParticipant), "P1") << "from the client master";
    EXPECT_FALSE(window->IsFieldVisible(COrderWindow::fRemarks));

    ASSERT_TRUE(window->SelectWord(COrderWindow::fBook, "RL"));
    window->Validate(COrderWindow::fBook);
    QStringList all = Words(Edit(COrderWindow::fInstrument));
    all.sort();
    EXPECT_EQ(all, (QStringList{"EQUITY", "FUTSTK"}));
}

// Initial data that the signed-on markets cannot take is refused with the market to log into, and
// the task closes.
TEST_F(OrderWindowTest, AnOpeningForAMarketNotSignedOnIsRefused)
{
    struct Case {
        bool capital, lending;
        const char* book;
        const char* instrument;
        const char* text; // empty: accepted
    } cases[] = {
        {false, true, "ST", "EQUITY", "Request Failed.     Please Log Into CM Market For this Enquiry."},
        {false, true, "", "EQUITY", ""},
        {false, true, "RL", "FUTSTK", "Request Failed.     Please Log Into CM Market For this Enquiry."},
        {true, false, "RL", "EQUITY", "Request Failed.     Please Log Into ZORA Market For this Enquiry."},
        {true, false, "MT", "FUTSTK", "Request Failed.     Please Log Into ZORA Market For this Enquiry."},
        {true, true, "ST", "EQUITY", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.book) + " " + c.instrument);
        gApp.m_MarketSession[0].m_bLoggedOn = c.capital;
        gApp.m_MarketSession[1].m_bLoggedOn = c.lending;
        ORDER_INIT_DATA r = Entry();
        SET_TEXT(r.szBook, c.book);
        SET_TEXT(r.szInstrument, c.instrument);
        kz::MessageBoxRecorder boxes;
        Open(r);
        if (*c.text) {
            ASSERT_EQ(boxes.texts().size(), 1u);
            EXPECT_EQ(boxes.texts().front(), c.text);
            EXPECT_FALSE(window->isVisible() && window->OrderState() != COrderWindow::Entry);
            EXPECT_NE(window->Text(COrderWindow::fQuantity), "600") << "the form was not filled";
        } else {
            EXPECT_TRUE(boxes.texts().empty());
            EXPECT_EQ(window->Text(COrderWindow::fQuantity), "600");
        }
        window->CloseTask();
    }
}

// A quick cancellation takes an account only for a client criterion, and never a participant.
TEST_F(OrderWindowTest, AQuickCancellationTakesAClientAccount)
{
    ORDER_INIT_DATA r{};
    r.nMode = 6;
    r.nSide = 1;
    r.nMarket = 1;
    SET_TEXT(r.szInstrument, "INSTR");
    SET_TEXT(r.szSymbol, "SYMBOL");
    Open(r);
    EXPECT_EQ(Words(Edit(COrderWindow::fProCli)), (QStringList{"PRO", "CLI", "ALL"}));
    EXPECT_EQ(window->Text(COrderWindow::fProCli), "PRO");
    EXPECT_EQ(window->Text(COrderWindow::fAccount), "ACCOUNT");
    EXPECT_FALSE(window->IsFieldEnabled(COrderWindow::fAccount));
    EXPECT_FALSE(window->IsFieldVisible(COrderWindow::fParticipant));
    struct Case {
        const char* proCli;
        bool accountOpen;
    } cases[] = {{"CLI", true}, {"ALL", false}, {"PRO", false}, {"CLI", true}};
    for (const Case& c : cases) {
        ASSERT_TRUE(window->SelectWord(COrderWindow::fProCli, c.proCli));
        window->Validate(COrderWindow::fProCli);
        EXPECT_EQ(window->Text(COrderWindow::fAccount), "ACCOUNT") << c.proCli;
        EXPECT_EQ(window->IsFieldEnabled(COrderWindow::fAccount), c.accountOpen) << c.proCli;
        EXPECT_FALSE(window->IsFieldVisible(COrderWindow::fParticipant)) << c.proCli;
    }
    // The client's account goes into the cancellation's criteria.
    window->SetText(COrderWindow::fAccount, "AC1");
    ORDER_RECORD rec;
    window->FillQuickCancelRecord(rec);
    EXPECT_EQ(rec.nProCli, 2);
    EXPECT_STREQ(rec.szCancelAccount, "AC1");
    EXPECT_EQ(Words(Edit(COrderWindow::fOptionType)), QStringList{}) << "hidden in a lending quick cancellation";
}

// The right button offers the configuration and the caption; a right double click submits unless
// a confirmation is awaited or the order is done.
TEST_F(OrderWindowTest, TheRightButtonOffersConfigurationAndCaptionAndItsDoubleClickSubmits)
{
    Open(Entry());
    std::unique_ptr<QMenu> menu(window->BuildContextMenu());
    QStringList items;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            items << a->text();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0], "System Config&uration");
    EXPECT_TRUE(items[1] == "&Hide Caption" || items[1] == "&Show Caption") << items[1].toStdString();

    ShellUtility().SetMarketSessionValue(1, 1);
    window->SetText(COrderWindow::fPrice, "12.50");
    window->SetText(COrderWindow::fAccount, "AC1");
    window->SetText(COrderWindow::fParticipant, "P1");
    // The whole double click as the window system delivers it: press, release, double click,
    // release. No menu comes up in between.
    QWidget* popup = nullptr;
    const auto rightDoubleClick = [&] {
        const QPointF at(2, 2);
        const QPointF global = window->mapToGlobal(at);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                  QEvent::MouseButtonRelease}) {
            const bool down = type != QEvent::MouseButtonRelease;
            QMouseEvent e(type, at, global, Qt::RightButton, down ? Qt::RightButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(window.get(), &e);
        }
        QTimer::singleShot(QApplication::doubleClickInterval() + 50, [&] {
            popup = QApplication::activePopupWidget();
            if (popup)
                popup->close();
        });
        QTest::qWait(QApplication::doubleClickInterval() + 150);
    };
    rightDoubleClick();
    EXPECT_EQ(popup, nullptr) << "the double click opened the menu";
    ASSERT_EQ(window->OrderState(), COrderWindow::AwaitingConfirm) << window->StaticText(COrderWindow::sErrorLine).toStdString();
    rightDoubleClick();
    EXPECT_EQ(window->OrderState(), COrderWindow::AwaitingConfirm) << "waits for the confirmation key";
    EXPECT_TRUE(helper.calls.empty());

    // A single right click opens the menu once the double-click time has passed.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), window->mapToGlobal(QPointF(2, 2)), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &press);
    QString first;
    QTimer::singleShot(QApplication::doubleClickInterval() + 100, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            first = menu->actions().value(0) ? menu->actions().value(0)->text() : QString();
            menu->close();
        }
    });
    QTest::qWait(QApplication::doubleClickInterval() + 250);
    EXPECT_EQ(first, QStringLiteral("System Config&uration"));
}


// Keypad "/" typed in Price toggles the market price; in another field it changes nothing; keypad
// "*" puts the entry's words back.
TEST_F(OrderWindowTest, KeypadSlashAndStarWorkFromInsideTheFields)
{
    Open(Entry());
    Edit(COrderWindow::fPrice)->setFocus();
    Key(Edit(COrderWindow::fPrice), Qt::Key_Slash, Qt::KeypadModifier);
    EXPECT_EQ(window->Text(COrderWindow::fPrice), "MARKET");
    Key(Edit(COrderWindow::fPrice), Qt::Key_Slash, Qt::KeypadModifier);
    EXPECT_EQ(window->Text(COrderWindow::fPrice), "ORD PRICE");
    Edit(COrderWindow::fQuantity)->setFocus();
    Key(Edit(COrderWindow::fQuantity), Qt::Key_Slash, Qt::KeypadModifier);
    EXPECT_EQ(window->Text(COrderWindow::fQuantity), "600");
    EXPECT_EQ(window->Text(COrderWindow::fPrice), "ORD PRICE");
    Key(Edit(COrderWindow::fQuantity), Qt::Key_Asterisk, Qt::KeypadModifier);
    EXPECT_EQ(window->Text(COrderWindow::fQuantity), "ORD QTY");
}


// Tab on a counted quick cancellation gives the criteria back for editing and forgets the count,
// so the next confirmation cannot cancel by criteria the trader is still changing.
TEST_F(OrderWindowTest, TabAfterAQuickCancellationCountForgetsIt)
{
    CountQuickCancellation();
    if (HasFatalFailure())
        return;
    Key(window.get(), Qt::Key_Tab);
    EXPECT_EQ(window->OrderState(), COrderWindow::Editing);
    EXPECT_EQ(g_bQuickCancelPending.load(), 0);
}

} // namespace
