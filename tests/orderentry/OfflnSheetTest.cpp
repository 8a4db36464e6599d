// The offline order sheet: orders typed on the entry page come back to the list page and into
// the order file's records, a modification keeps its row, the entry page's field rules, and the
// sheet's window in the worker thread handing host replies and initial data on to the sheet.
#include "OfflineOrderFixture.h"

#include "orderentry/COfflnEdit.h"
#include "orderentry/COfflnOrd.h"
#include "orderentry/COfflnOrdList.h"
#include "orderentry/COfflnOrdSendRun.h"
#include "orderentry/COfflnOrdWnd.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CUtility.h"
#include "support/FakeServices.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include <cstring>

class OfflnSheetTest : public OfflineOrderFixture {
protected:
    void SetUp() override
    {
        OfflineOrderFixture::SetUp();
        ASSERT_EQ(db.UpdtInstrLDB(51, 0, "ZORINS", "Securities lending", 0), 0);
        sheet = new COfflnOrd(nullptr, std::move(helper));
        sheet->EntryPage().SetMarketValues(values);
    }
    void TearDown() override
    {
        delete sheet.data();
        OfflineOrderFixture::TearDown();
    }

    template <class W>
    static W* Item(QWidget& page, int id)
    {
        return page.findChild<W*>(QString::number(id));
    }
    QWidget& Edit() { return sheet->EntryPage(); }
    QWidget& List() { return sheet->ListPage(); }
    QTableWidget* Rows() { return Item<QTableWidget>(List(), 1104); }
    QString ListStatus() { return Item<QLabel>(List(), 1035)->text(); }
    QLineEdit* Field(int id) { return Item<QLineEdit>(Edit(), id); }
    QComboBox* Combo(int id) { return Item<QComboBox>(Edit(), id); }
    // A user's choice in a combo: the page's field rule follows.
    void Choose(int id, const char* text)
    {
        QComboBox* c = Combo(id);
        const int index = c->findText(QString::fromLatin1(text));
        ASSERT_GE(index, 0) << text;
        c->setCurrentIndex(index);
        emit c->activated(index);
    }
    // A new own order of IDZO SL on the entry page.
    void TypeOwnOrder(const char* quantity)
    {
        Item<QPushButton>(List(), 1018)->click();
        ASSERT_TRUE(sheet->IsEntryPageActive());
        Field(1040)->setText(QStringLiteral("IDZO"));
        Field(1041)->setText(QStringLiteral("SL"));
        Field(1119)->setText(QString::fromLatin1(quantity));
        Field(1121)->setText(QStringLiteral("12.50"));
        Choose(1132, "PRO");
    }

    QPointer<COfflnOrd> sheet;
};

TEST_F(OfflnSheetTest, AcceptedOrdersComeBackToTheListAndModifyKeepsTheRow)
{
    TypeOwnOrder("100");
    // Enter on the entry page accepts, through the sheet's default button.
    Item<QPushButton>(*sheet, 1001)->click();
    ASSERT_FALSE(sheet->IsEntryPageActive()) << Item<QLabel>(Edit(), 1035)->text().toStdString();
    EXPECT_EQ(ListStatus(), QStringLiteral("Order added"));
    ASSERT_EQ(Rows()->rowCount(), 1);
    EXPECT_EQ(Rows()->item(0, 0)->text(), QStringLiteral("BORROW"));
    EXPECT_EQ(Rows()->item(0, 2)->text(), QStringLiteral("IDZO"));
    EXPECT_EQ(Rows()->item(0, 7)->text(), QStringLiteral("100"));
    EXPECT_TRUE(Item<QPushButton>(List(), 1105)->isEnabled());
    const auto& records = sheet->ListPage().Helper().Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Trimmed(OFF_LINE_ORDER_CM::kParticipant), "BRK01");
    EXPECT_EQ(records[0].Trimmed(OFF_LINE_ORDER_CM::kProCli), "1");

    TypeOwnOrder("200");
    Item<QPushButton>(Edit(), 1)->click();
    ASSERT_EQ(Rows()->rowCount(), 2);
    EXPECT_EQ(Rows()->item(1, 0)->data(Qt::UserRole).toInt(), 1);

    // Modify without a change leaves the row alone.
    Rows()->clearSelection();
    Rows()->selectRow(1);
    Item<QPushButton>(List(), 1092)->click();
    ASSERT_TRUE(sheet->IsEntryPageActive());
    EXPECT_EQ(Field(1119)->text(), QStringLiteral("200"));
    EXPECT_EQ(Field(1125)->text(), QString()); // stored as DISCLOSED, shown empty
    Item<QPushButton>(Edit(), 1)->click();
    EXPECT_EQ(ListStatus(), QStringLiteral("No Modifications Done"));

    // A changed quantity replaces the row and its record, and no row is added.
    Rows()->clearSelection();
    Rows()->selectRow(1);
    Item<QPushButton>(List(), 1092)->click();
    Field(1119)->setText(QStringLiteral("300"));
    Item<QPushButton>(Edit(), 1)->click();
    EXPECT_EQ(ListStatus(), QStringLiteral("Order modified"));
    ASSERT_EQ(Rows()->rowCount(), 2);
    EXPECT_EQ(Rows()->item(1, 7)->text(), QStringLiteral("300"));
    EXPECT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].Trimmed(OFF_LINE_ORDER_CM::kQuantity), "300");
    EXPECT_EQ(records[0].Trimmed(OFF_LINE_ORDER_CM::kQuantity), "100");

    // Saved, the typed orders are a file the helper loads back whole.
    ASSERT_EQ(sheet->ListPage().Helper().SaveOfflineOrderFile(Path("typed.txt")), 0);
    EXPECT_EQ(ReadFile("typed.txt").size(), 2 * COfflnOrdHelperZORA::kDiskRecordSize);
}

TEST_F(OfflnSheetTest, ChoosingTheSegmentStartsTheListOver)
{
    EXPECT_TRUE(Item<QRadioButton>(List(), 1096)->isChecked());
    EXPECT_FALSE(Item<QRadioButton>(List(), 1097)->isEnabled());
    TypeOwnOrder("100");
    Item<QPushButton>(Edit(), 1)->click();
    ASSERT_EQ(sheet->ListPage().Helper().SaveOfflineOrderFile(Path("seg.txt")), 0);
    ASSERT_EQ(Rows()->rowCount(), 1);
    Item<QRadioButton>(List(), 1096)->click();
    EXPECT_EQ(Rows()->rowCount(), 0);
    EXPECT_TRUE(sheet->ListPage().Helper().Records().empty());
    EXPECT_FALSE(Item<QPushButton>(List(), 1105)->isEnabled());
    // The file last saved is no longer the current one: a later save cannot land on it unasked.
    EXPECT_NE(sheet->ListPage().Helper().SaveOfflineOrderFile(std::string()), 0);
    EXPECT_EQ(ReadFile("seg.txt").size(), COfflnOrdHelperZORA::kDiskRecordSize);
}

TEST_F(OfflnSheetTest, AcceptRefusesAnIncompleteFormAndTheListStaysAsItWas)
{
    TypeOwnOrder("100");
    Combo(1130)->setCurrentIndex(-1);
    Item<QPushButton>(Edit(), 1)->click();
    EXPECT_TRUE(sheet->IsEntryPageActive());
    EXPECT_EQ(Item<QLabel>(Edit(), 1035)->text(), QStringLiteral("Invalid Order Type"));
    EXPECT_EQ(Rows()->rowCount(), 0);

    // The order object's own refusal is shown, with the focus on its field.
    Choose(1130, "BORROW");
    Field(1119)->setText(QStringLiteral("105"));
    Item<QPushButton>(Edit(), 1)->click();
    EXPECT_TRUE(sheet->IsEntryPageActive());
    EXPECT_FALSE(Item<QLabel>(Edit(), 1035)->text().isEmpty());
    EXPECT_EQ(Rows()->rowCount(), 0);

    // Exit goes back to the list without an order; so does Esc.
    Item<QPushButton>(Edit(), 1091)->click();
    EXPECT_FALSE(sheet->IsEntryPageActive());
    Item<QPushButton>(List(), 1018)->click();
    QTest::keyClick(sheet.data(), Qt::Key_Escape);
    EXPECT_FALSE(sheet->IsEntryPageActive());
    EXPECT_EQ(Rows()->rowCount(), 0);
}

TEST_F(OfflnSheetTest, ModifyWithoutASelectionSaysSoForHalfASecond)
{
    Item<QPushButton>(List(), 1092)->click();
    EXPECT_FALSE(sheet->IsEntryPageActive());
    EXPECT_EQ(ListStatus(), QStringLiteral("No Order Selected."));
    QTRY_COMPARE_WITH_TIMEOUT(ListStatus(), QString(), 5000);
}

TEST_F(OfflnSheetTest, EntryPageFieldRules)
{
    Item<QPushButton>(List(), 1018)->click();
    // SL: trigger price on, disclosed quantity off and empty, MF chosen with its quantity.
    Field(1125)->setText(QStringLiteral("10"));
    Choose(1129, "SL");
    EXPECT_TRUE(Field(1127)->isEnabled());
    EXPECT_FALSE(Field(1125)->isEnabled());
    EXPECT_EQ(Field(1125)->text(), QString());
    EXPECT_EQ(Combo(1133)->currentText(), QStringLiteral("MF"));
    EXPECT_TRUE(Field(1128)->isEnabled());
    // RL again reverses it.
    Choose(1129, "RL");
    EXPECT_FALSE(Field(1127)->isEnabled());
    EXPECT_TRUE(Field(1125)->isEnabled());
    EXPECT_EQ(Combo(1133)->currentIndex(), -1);
    EXPECT_FALSE(Field(1128)->isEnabled());
    // IOC takes the disclosed quantity away, DAY gives it back.
    Choose(1131, "IOC");
    EXPECT_FALSE(Field(1125)->isEnabled());
    Choose(1131, "DAY");
    EXPECT_TRUE(Field(1125)->isEnabled());
    // PRO: no account, the member's own participant.
    Choose(1132, "PRO");
    EXPECT_FALSE(Combo(1118)->isEnabled());
    EXPECT_EQ(Combo(1118)->currentText(), QString());
    EXPECT_EQ(Field(1048)->text(), QStringLiteral("BRK01"));
    Choose(1132, "CLI");
    EXPECT_EQ(Combo(1118)->currentText(), QStringLiteral("ACCOUNT"));
    // GTD and its date typed character by character.
    Choose(1131, "GTD");
    QTest::keyClicks(Field(1123), QStringLiteral("12JAN2025"));
    EXPECT_EQ(Field(1123)->text(), QStringLiteral("12JAN2025"));
    Field(1123)->clear();
    QTest::keyClicks(Field(1123), QStringLiteral("A"));
    EXPECT_EQ(Field(1123)->text(), QString());
    QTest::keyClicks(Field(1123), QStringLiteral("123"));
    EXPECT_EQ(Field(1123)->text(), QStringLiteral("12"));
    // "/" makes a market order; a digit typed over it starts a price again.
    QTest::keyClick(Field(1121), Qt::Key_Slash);
    EXPECT_EQ(Field(1121)->text(), QStringLiteral("MKT"));
    QTest::keyClicks(Field(1121), QStringLiteral("5"));
    EXPECT_EQ(Field(1121)->text(), QStringLiteral("5"));
    // The account keeps letters and digits only.
    QTest::keyClicks(Combo(1118)->lineEdit(), QStringLiteral("-"));
    EXPECT_EQ(Combo(1118)->currentText(), QStringLiteral("ACCOUNT"));
}

TEST_F(OfflnSheetTest, ClientAccountUnknownToTheClientMasterIsToldButNeverRefused)
{
    TypeOwnOrder("100");
    Choose(1132, "CLI");
    Combo(1118)->setEditText(QStringLiteral("NOSUCH1"));
    emit Combo(1118)->lineEdit()->editingFinished();
    EXPECT_EQ(Item<QLabel>(Edit(), 1035)->text(), QStringLiteral("Client ID does not exist."));
    // With the client-account warning on, Accept offers the client master and still accepts.
    gApp.m_nOrderDefaultsOption[1] = 1;
    kz::MessageBoxRecorder boxes;
    boxes.pushAnswer(IDNO);
    Field(1048)->setText(QStringLiteral("P1"));
    Item<QPushButton>(Edit(), 1)->click();
    gApp.m_nOrderDefaultsOption[1] = 0;
    EXPECT_FALSE(sheet->IsEntryPageActive()) << Item<QLabel>(Edit(), 1035)->text().toStdString();
    ASSERT_FALSE(boxes.texts().empty());
    EXPECT_TRUE(boxes.texts().back().startsWith(QStringLiteral("Account Number not present in the Client Master")));
    EXPECT_EQ(Rows()->rowCount(), 1);
}

// Yes to the offer opens the client master on the account, and the order is accepted all the same.
TEST_F(OfflnSheetTest, YesToTheClientMasterOfferOpensItOnTheAccount)
{
    kztest::RecordedClientDialogs dialogs;
    TypeOwnOrder("100");
    Choose(1132, "CLI");
    Combo(1118)->setEditText(QStringLiteral("NOSUCH1"));
    gApp.m_nOrderDefaultsOption[1] = 1;
    kz::MessageBoxRecorder boxes;
    boxes.pushAnswer(IDYES);
    Field(1048)->setText(QStringLiteral("P1"));
    Item<QPushButton>(Edit(), 1)->click();
    gApp.m_nOrderDefaultsOption[1] = 0;
    ASSERT_EQ(dialogs.masters.size(), 1u);
    EXPECT_EQ(dialogs.masters[0].market, 1);
    EXPECT_EQ(dialogs.masters[0].account, QStringLiteral("NOSUCH1"));
    EXPECT_EQ(Rows()->rowCount(), 1);
}

TEST_F(OfflnSheetTest, GoodTillValiditiesOnlyWhenTheHostAllowsGoodTillDays)
{
    values.nMaxGTDDays = 0;
    sheet->EntryPage().SetMarketValues(values);
    Item<QPushButton>(List(), 1018)->click();
    EXPECT_EQ(Combo(1131)->count(), 2);
    EXPECT_EQ(Combo(1131)->findText(QStringLiteral("GTD")), -1);
}

TEST_F(OfflnSheetTest, MarketOrderIsStoredAsMarketAndShownAsMktAgain)
{
    TypeOwnOrder("100");
    Field(1121)->clear();
    QTest::keyClick(Field(1121), Qt::Key_Slash);
    sheet->EntryPage().OnOK();
    ASSERT_FALSE(sheet->IsEntryPageActive()) << Item<QLabel>(Edit(), 1035)->text().toStdString();
    EXPECT_EQ(sheet->ListPage().Helper().Records()[0].Trimmed(OFF_LINE_ORDER_CM::kPrice), "MKT");
    ORDER_RECORD back{};
    ASSERT_TRUE(sheet->ListPage().Helper().GetOfflineOrderRecord(0, &back));
    EXPECT_STREQ(back.szPrice, "MARKET");
    Rows()->selectRow(0);
    sheet->ListPage().OnModify();
    EXPECT_EQ(Field(1121)->text(), QStringLiteral("MKT"));
}

// The sheet's window lives in another thread in the program; here it lives in the test's thread,
// and what it forwards arrives through the event loop all the same.
TEST_F(OfflnSheetTest, SheetWindowForwardsHostRepliesAndInitialData)
{
    COfflnOrdWnd window;
    ASSERT_TRUE(window.CreateEndpoint(QStringLiteral("Offline Order Entry")));
    window.Attach(sheet);
    const long long blocksBefore = kz::LiveBlockCount();

    // The host's pause between orders: 3 seconds.
    u8 delay[46] = {};
    const i16 code = 9021;
    std::memcpy(delay + 8, &code, 2);
    delay[44] = 0;
    delay[45] = 3;
    ASSERT_NE(gApp.m_Utility.PostBlockToWindow(&window, static_cast<u16>(WM_DATA_BLOCK), 1, delay, sizeof delay), 0u);
    QTRY_COMPARE_WITH_TIMEOUT(sheet->ListPage().Helper().m_nDelayMs, 3000u, 5000);

    // Initial data reach the entry page only while it is shown.
    Item<QPushButton>(List(), 1018)->click();
    ORDER_INIT_DATA init{};
    init.nSide = 2;
    init.nProCli = 1;
    std::strcpy(init.szBook, "RL");
    std::strcpy(init.szInstrument, "ZORINS");
    std::strcpy(init.szSymbol, "IDZO");
    std::strcpy(init.szSeries, "SL");
    std::strcpy(init.szQuantity, "40");
    std::strcpy(init.szPrice, "12.55");
    ASSERT_NE(gApp.m_Utility.PostBlockToWindow(&window, static_cast<u16>(WM_OPEN_TASK), 0, &init, sizeof init), 0u);
    QTRY_COMPARE_WITH_TIMEOUT(Field(1040)->text(), QStringLiteral("IDZO"), 5000);
    EXPECT_EQ(Combo(1130)->currentText(), QStringLiteral("LEND"));
    EXPECT_EQ(Field(1119)->text(), QStringLiteral("40"));
    EXPECT_EQ(Field(1121)->text(), QStringLiteral("12.55"));

    // A block too short for initial data is freed unread.
    ASSERT_NE(gApp.m_Utility.PostBlockToWindow(&window, static_cast<u16>(WM_OPEN_TASK), 0, &init, 20), 0u);
    QTRY_COMPARE_WITH_TIMEOUT(kz::LiveBlockCount(), blocksBefore, 5000);

    // A close request closes the sheet; the window then forwards nothing.
    window.SendMessage(WM_CLOSE, 0, 0);
    QTRY_VERIFY_WITH_TIMEOUT(sheet.isNull(), 5000);
    EXPECT_EQ(window.Sheet(), nullptr);
    window.DestroyWindow();
}

TEST_F(OfflnSheetTest, ClosingTheSheetEndsASendRun)
{
    TypeOwnOrder("100");
    Item<QPushButton>(Edit(), 1)->click();
    ASSERT_EQ(sheet->ListPage().Helper().SaveOfflineOrderFile(Path("run.txt")), 0);
    Rows()->selectAll();
    sheet->ListPage().OnSend();
    ASSERT_TRUE(sheet->ListPage().IsSending()) << ListStatus().toStdString();
    EXPECT_EQ(g_bOfflineOrderSending.load(), 1);
    // While the run sends, the list cannot be changed under it.
    EXPECT_EQ(Item<QPushButton>(List(), 1105)->text(), QStringLiteral("&Stop"));
    for (int id : {1106, 1018, 1092, 1024, 3, 1091})
        EXPECT_FALSE(Item<QPushButton>(List(), id)->isEnabled()) << id;
    posted.clear();
    sheet->CloseSheet();
    EXPECT_EQ(g_bOfflineOrderSending.load(), 0);
    // The host hears the run ended (9020 with the run flag 0).
    ASSERT_FALSE(posted.empty());
    i16 code = 0;
    std::memcpy(&code, posted.back().data() + 8, 2);
    EXPECT_EQ(code, 9020);
    EXPECT_EQ(posted.back()[38], 0);
    QTRY_VERIFY_WITH_TIMEOUT(sheet.isNull(), 5000);
}
