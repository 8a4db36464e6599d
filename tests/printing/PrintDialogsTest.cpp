// The online print settings, the offline (batch) slip printing dialog and the report printing
// question, with their registry values.
#include "PrintingFixture.h"
#include "SlipDbSpy.h"

#include "platform/KzMessageBox.h"
#include "printing/COTOfflinePrint.h"
#include "printing/COTOnlinePrint.h"
#include "printing/CPrintSelector.h"
#include "printing/CPrintThrdHndlr.h"
#include "session/CAppSession.h"
#include "settings/CAppRegistry.h"
#include "settings/KzSettingNames.h"
#include "settings/KzSettings.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <cstring>

namespace kzt_print_dialogs_test {

using namespace kztest;

// Each test gets its own settings folder and a logged-on user 202 on market 1, the current market.
// SlipDbSpy is installed as the database and the previous one is restored afterwards. The shared
// slip queue is drained before and after each test so no test sees another's slips.
class PrintDialogsTest : public PrinterFixture {
protected:
    void SetUp() override
    {
        PrinterFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        kz::Settings::setStorageFolder(dir.filePath(QStringLiteral("store")));
        savedUser = gApp.m_MarketSession[1].m_lUserId;
        gApp.m_MarketSession[1].m_lUserId = 202;
        gApp.m_MarketSession[1].m_bLoggedOn = 1;
        gApp.m_nCurrentMarket = 1;
        savedDb = GetKovaPlusDB();
        SetKovaPlusDB(&db);
        // Discards any slips a previous test left in the shared queue.
        CPrintThrdHndlr::TakeQueuedSlips();
    }
    void TearDown() override
    {
        CPrintThrdHndlr::TakeQueuedSlips();
        SetKovaPlusDB(savedDb);
        gApp.m_MarketSession[1].m_lUserId = savedUser;
        gApp.m_MarketSession[1].m_bLoggedOn = 0;
        // Market 0 is reset as well because one test logs a user on there.
        gApp.m_MarketSession[0].m_lUserId = 0;
        gApp.m_MarketSession[0].m_bLoggedOn = 0;
        gApp.m_nCurrentMarket = 0;
        kz::Settings::setStorageFolder(QString());
        PrinterFixture::TearDown();
    }
    // Writes a setting for one market through CAppRegistry and fails the test if the write fails.
    static void Store(const char* name, const QString& value, short market = 1)
    {
        CAppRegistry registry;
        ASSERT_TRUE(registry.WriteSettingValue(QString::fromLatin1(name), value, market));
    }
    // The result of the read is ignored, so a missing setting comes back as an empty string.
    static QString Stored(const char* name, short market = 1)
    {
        QString value;
        CAppRegistry registry;
        registry.ReadSettingValue(QString::fromLatin1(name), value, market);
        return value;
    }
    // The dialog argument is not used. The cast assumes the item is a button.
    static bool Checked(QDialog& d, QWidget* w) { return static_cast<QAbstractButton*>(w)->isChecked(); }
    static void Click(QWidget* w) { static_cast<QAbstractButton*>(w)->click(); }

    QTemporaryDir dir;
    SlipDbSpy db;
    CKovaPlusDB* savedDb = nullptr;
    // decltype keeps the saved value the same type as the session field.
    decltype(gApp.m_MarketSession[1].m_lUserId) savedUser{};
    kz::MessageBoxRecorder boxes;
};

TEST(OnlinePrintSetting, StoredValuesGiveTheSwitches)
{
    struct Case {
        const char* value;
        int online;
        int tabular;
    };
    // Worked pairs: "0|0" gives online 1 and tabular 0, while "1|1" gives online 0 and tabular 1.
    // An empty string gives 0 and 0, a lone "1" gives 0 and 1, and "0|x" gives 1 and 1. Every case
    // overwrites both outputs from -1.
    const Case cases[] = {{"", 0, 0},   {"0|0", 1, 0}, {"0|1", 1, 1}, {"1|1", 0, 1},
                          {"1|0", 0, 0}, {"0", 0, 0},   {"1", 0, 1},   {"0|x", 1, 1}};
    for (const Case& c : cases) {
        int online = -1;
        int tabular = -1;
        COTOnlinePrint::ParseOnlinePrintSetting(QString::fromLatin1(c.value), online, tabular);
        EXPECT_EQ(online, c.online) << c.value;
        EXPECT_EQ(tabular, c.tabular) << c.value;
    }
}

TEST_F(PrintDialogsTest, OnlineDialogShowsTheSwitchesAndOkStoresThem)
{
    // "1|1" stored for market 1 loads as printing off with the tabular format.
    Store(kz::reg::kOnlinePrint, QStringLiteral("1|1"));
    COTOnlinePrint::LoadOnlinePrintSetting(1);
    EXPECT_EQ(g_bOnlinePrint.load(), 0);
    EXPECT_EQ(g_bOnlinePrintTabular.load(), 1);

    // The dialog is a single instance, so showing it again returns the same window.
    COTOnlinePrint* dlg = COTOnlinePrint::ShowOnlinePrintDialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(COTOnlinePrint::ShowOnlinePrintDialog(), dlg); // the same window again
    // While Disabled is checked, both format buttons stay disabled. Clicking Enabled enables them.
    EXPECT_TRUE(Checked(*dlg, dlg->GetDlgItem(COTOnlinePrint::IDC_DISABLED)));
    EXPECT_TRUE(Checked(*dlg, dlg->GetDlgItem(COTOnlinePrint::IDC_TABULAR)));
    EXPECT_FALSE(dlg->GetDlgItem(COTOnlinePrint::IDC_ONE_LINE)->isEnabled());
    EXPECT_FALSE(dlg->GetDlgItem(COTOnlinePrint::IDC_TABULAR)->isEnabled());

    Click(dlg->GetDlgItem(COTOnlinePrint::IDC_ENABLED));
    EXPECT_TRUE(dlg->GetDlgItem(COTOnlinePrint::IDC_ONE_LINE)->isEnabled());
    Click(dlg->GetDlgItem(COTOnlinePrint::IDC_ONE_LINE));
    // OK stores "0|0", which means enabled with one-line format, updates both globals and clears
    // the instance. The window is deleted later, so the posted deferred deletes are flushed before
    // the next use.
    Click(dlg->GetDlgItem(COTOnlinePrint::IDOK_));
    EXPECT_EQ(Stored(kz::reg::kOnlinePrint), QStringLiteral("0|0"));
    EXPECT_EQ(g_bOnlinePrint.load(), 1);
    EXPECT_EQ(g_bOnlinePrintTabular.load(), 0);
    EXPECT_EQ(COTOnlinePrint::Instance(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // "E&xit" changes nothing.
    dlg = COTOnlinePrint::ShowOnlinePrintDialog();
    // Cancel after choosing Disabled leaves both the stored value and the online global unchanged.
    Click(dlg->GetDlgItem(COTOnlinePrint::IDC_DISABLED));
    Click(dlg->GetDlgItem(COTOnlinePrint::IDCANCEL_));
    EXPECT_EQ(g_bOnlinePrint.load(), 1);
    EXPECT_EQ(Stored(kz::reg::kOnlinePrint), QStringLiteral("0|0"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Each market's user keeps a value of his own: logging on to the second market loads that
// market's user's value in place of the first's, and the dialog stores for the market last
// logged on.
TEST_F(PrintDialogsTest, OnlinePrintFollowsTheUserOfTheMarketLastLoggedOn)
{
    // Logs a user on to market 0 and stores a different value for each market.
    gApp.m_MarketSession[0].m_lUserId = 101;
    gApp.m_MarketSession[0].m_bLoggedOn = 1;
    Store(kz::reg::kOnlinePrint, QStringLiteral("0|1"), 0);
    Store(kz::reg::kOnlinePrint, QStringLiteral("1|0"), 1);

    gApp.m_nCurrentMarket = 0;
    // With no argument, LoadOnlinePrintSetting reads the value for the current market.
    COTOnlinePrint::LoadOnlinePrintSetting();
    EXPECT_EQ(g_bOnlinePrint.load(), 1);
    EXPECT_EQ(g_bOnlinePrintTabular.load(), 1);
    gApp.m_nCurrentMarket = 1;
    COTOnlinePrint::LoadOnlinePrintSetting();
    EXPECT_EQ(g_bOnlinePrint.load(), 0);
    EXPECT_EQ(g_bOnlinePrintTabular.load(), 0);

    gApp.m_nCurrentMarket = 0;
    // With market 0 current, OK writes only market 0's value and leaves market 1's "1|0" alone.
    COTOnlinePrint* dlg = COTOnlinePrint::ShowOnlinePrintDialog();
    ASSERT_NE(dlg, nullptr);
    Click(dlg->GetDlgItem(COTOnlinePrint::IDC_ENABLED));
    Click(dlg->GetDlgItem(COTOnlinePrint::IDC_ONE_LINE));
    Click(dlg->GetDlgItem(COTOnlinePrint::IDOK_));
    EXPECT_EQ(Stored(kz::reg::kOnlinePrint, 0), QStringLiteral("0|0"));
    EXPECT_EQ(Stored(kz::reg::kOnlinePrint, 1), QStringLiteral("1|0")) << "the other market's user keeps his";
}

TEST_F(PrintDialogsTest, OfflineDialogWithoutAStoredValueOffersEveryOrder)
{
    // With no stored value, the order type, one-line format and all four slip kinds start checked.
    // Both combos list the numbers the database returns: From starts at the lowest and To at the
    // highest. The database is asked once, with kind 1.
    db.numbers = {1000000001.0, 1000000002.0, 1000000009.0};
    COTOfflinePrint dlg;
    EXPECT_TRUE(Checked(dlg, dlg.GetDlgItem(COTOfflinePrint::IDC_ORDER)));
    EXPECT_TRUE(Checked(dlg, dlg.GetDlgItem(COTOfflinePrint::IDC_ONE_LINE)));
    for (int id : {COTOfflinePrint::IDC_CONFIRMATION, COTOfflinePrint::IDC_MODIFICATION,
                   COTOfflinePrint::IDC_CANCELLATION, COTOfflinePrint::IDC_REJECTION})
        EXPECT_TRUE(Checked(dlg, dlg.GetDlgItem(id))) << id;
    auto* from = static_cast<QComboBox*>(dlg.GetDlgItem(COTOfflinePrint::IDC_FROM));
    auto* to = static_cast<QComboBox*>(dlg.GetDlgItem(COTOfflinePrint::IDC_TO));
    ASSERT_EQ(from->count(), 3);
    EXPECT_EQ(from->currentText(), QStringLiteral("1000000001"));
    EXPECT_EQ(to->currentText(), QStringLiteral("1000000009"));
    EXPECT_EQ(db.numberKinds, std::vector<int>{1});
    // Only the Zora kind is enabled; the other four stay disabled.
    EXPECT_TRUE(dlg.GetDlgItem(COTOfflinePrint::IDC_ZORA)->isEnabled());
    for (int id : {COTOfflinePrint::IDC_FO, COTOfflinePrint::IDC_SPREAD, COTOfflinePrint::IDC_GIVEUP,
                   COTOfflinePrint::IDC_EXERCISE})
        EXPECT_FALSE(dlg.GetDlgItem(id)->isEnabled()) << id;
}

TEST_F(PrintDialogsTest, OfflineStoredChoicesAreRestoredButNeverTheDisabledKinds)
{
    db.numbers = {42.0, 43.0};
    // The shown mapping is type|format|confirmation|modification|cancellation|rejection. Here that
    // means trade, tabular, confirmation, no modification, cancellation, no rejection.
    Store(kz::reg::kOfflinePrint, QStringLiteral("1|1|1|0|1|0"));
    {
        COTOfflinePrint dlg;
        EXPECT_TRUE(Checked(dlg, dlg.GetDlgItem(COTOfflinePrint::IDC_TRADE)));
        EXPECT_TRUE(Checked(dlg, dlg.GetDlgItem(COTOfflinePrint::IDC_TABULAR)));
        EXPECT_TRUE(Checked(dlg, dlg.GetDlgItem(COTOfflinePrint::IDC_CONFIRMATION)));
        EXPECT_FALSE(Checked(dlg, dlg.GetDlgItem(COTOfflinePrint::IDC_MODIFICATION)));
        EXPECT_TRUE(Checked(dlg, dlg.GetDlgItem(COTOfflinePrint::IDC_CANCELLATION)));
        EXPECT_FALSE(Checked(dlg, dlg.GetDlgItem(COTOfflinePrint::IDC_REJECTION)));
        EXPECT_EQ(static_cast<QComboBox*>(dlg.GetDlgItem(COTOfflinePrint::IDC_FROM))->currentText(), QStringLiteral("42"));
    }
    // A first field of 3 is not an enabled type, so the dialog falls back to Order.
    Store(kz::reg::kOfflinePrint, QStringLiteral("3|0|1|1|1|1"));
    COTOfflinePrint dlg;
    EXPECT_TRUE(Checked(dlg, dlg.GetDlgItem(COTOfflinePrint::IDC_ORDER)));
}

TEST_F(PrintDialogsTest, OfflineStartChecksTypeAndRangeThenPostsEveryRecord)
{
    db.numbers = {4000.0, 5000.0};
    COTOfflinePrint dlg;
    auto* from = static_cast<QComboBox*>(dlg.GetDlgItem(COTOfflinePrint::IDC_FROM));
    auto* to = static_cast<QComboBox*>(dlg.GetDlgItem(COTOfflinePrint::IDC_TO));
    auto* result = static_cast<QLabel*>(dlg.GetDlgItem(COTOfflinePrint::IDC_RESULT));

    // From 5000 above To 4000 shows the range message with its caption and never calls the
    // database.
    from->setCurrentIndex(1);
    to->setCurrentIndex(0);
    dlg.OnOK();
    EXPECT_EQ(boxes.texts(), std::vector<QString>{QStringLiteral("Please select the number range.")});
    EXPECT_EQ(boxes.boxes().back().caption, QStringLiteral("Offline Printing"));
    EXPECT_TRUE(db.offlineCalls.empty());
    boxes.clear();

    // Unchecking all four kinds disables Start, yet OnOK still checks on its own and shows the
    // type message.
    for (int id : {COTOfflinePrint::IDC_CONFIRMATION, COTOfflinePrint::IDC_MODIFICATION,
                   COTOfflinePrint::IDC_CANCELLATION, COTOfflinePrint::IDC_REJECTION})
        Click(dlg.GetDlgItem(id));
    EXPECT_FALSE(dlg.GetDlgItem(COTOfflinePrint::IDC_START)->isEnabled());
    dlg.OnOK();
    EXPECT_EQ(boxes.texts(), std::vector<QString>{QStringLiteral("Please select a print type")});
    boxes.clear();

    Click(dlg.GetDlgItem(COTOfflinePrint::IDC_REJECTION));
    EXPECT_TRUE(dlg.GetDlgItem(COTOfflinePrint::IDC_START)->isEnabled());
    Click(dlg.GetDlgItem(COTOfflinePrint::IDC_TABULAR));
    to->setCurrentIndex(1);
    from->setCurrentIndex(0);
    // The spy returns two records for the call.
    db.offline.assign(2, ldb_order_info{});
    dlg.OnOK();
    EXPECT_TRUE(boxes.texts().empty());
    ASSERT_EQ(db.offlineCalls.size(), 1u);
    const auto call = db.offlineCalls[0];
    // The call passes only the rejection flag, kind 1 and database index 1, with the range 4000 to
    // 5000. Each returned record is queued as a batch order slip, and the label counts them.
    EXPECT_EQ((std::vector<int>{call.confirmation, call.modification, call.cancellation, call.rejection, call.kind,
                                call.dbIndex}),
              (std::vector<int>{0, 0, 0, 1, 1, 1}));
    EXPECT_EQ(call.lowest, 4000.0);
    EXPECT_EQ(call.highest, 5000.0);
    EXPECT_EQ(result->text(), QStringLiteral("2 slips sent for printing"));
    EXPECT_EQ(g_bOfflinePrintTabular.load(), 1);
    const auto slips = CPrintThrdHndlr::TakeQueuedSlips();
    ASSERT_EQ(slips.size(), 2u);
    EXPECT_EQ(slips[0].kind, QueuedSlip::BatchOrder);
    // Under the format above, this stores order type, tabular, rejection only.
    EXPECT_EQ(Stored(kz::reg::kOfflinePrint), QStringLiteral("0|1|0|0|0|1"));

    db.offline.clear();
    // An empty result from the database shows the not-found text instead of a count.
    dlg.OnOK();
    EXPECT_EQ(result->text(), QStringLiteral("No Orders or Trades found."));
}

// With no numbers to offer, Start begins disabled even though every kind is checked. Toggling a
// kind re-enables it, and OnOK then passes a range of 0.0 to 0.0.
TEST_F(PrintDialogsTest, OfflineEmptyListDisablesStartUntilATypeIsChecked)
{
    COTOfflinePrint dlg;
    EXPECT_FALSE(dlg.GetDlgItem(COTOfflinePrint::IDC_START)->isEnabled());
    Click(dlg.GetDlgItem(COTOfflinePrint::IDC_REJECTION)); // unchecked: others still on
    Click(dlg.GetDlgItem(COTOfflinePrint::IDC_REJECTION)); // checked again
    EXPECT_TRUE(dlg.GetDlgItem(COTOfflinePrint::IDC_START)->isEnabled());
    dlg.OnOK();
    ASSERT_EQ(db.offlineCalls.size(), 1u);
    EXPECT_EQ(db.offlineCalls[0].lowest, 0.0);
    EXPECT_EQ(db.offlineCalls[0].highest, 0.0);
}

TEST(PrintSelector, AnswersAndKeys)
{
    {
        // Yes with Save checked returns 1 for both choices and marks the dialog closed.
        CPrintSelector dlg;
        dlg.m_strMessage = QStringLiteral("Do you want to print Interactive Reports ?");
        dlg.OnInitDialog();
        EXPECT_EQ(static_cast<QLabel*>(dlg.GetDlgItem(CPrintSelector::IDC_MESSAGE))->text(), dlg.m_strMessage);
        static_cast<QAbstractButton*>(dlg.GetDlgItem(CPrintSelector::IDC_SAVE))->setChecked(true);
        static_cast<QAbstractButton*>(dlg.GetDlgItem(CPrintSelector::IDYES_))->click();
        EXPECT_EQ(dlg.GetPrintChoice(), 1);
        EXPECT_EQ(dlg.GetSaveChoice(), 1);
        EXPECT_EQ(dlg.m_bClosed, 1);
    }
    {
        CPrintSelector dlg;
        dlg.OnInitDialog();
        // No returns 0 for both choices.
        static_cast<QAbstractButton*>(dlg.GetDlgItem(CPrintSelector::IDNO_))->click();
        EXPECT_EQ(dlg.GetPrintChoice(), 0);
        EXPECT_EQ(dlg.GetSaveChoice(), 0);
    }
    {
        CPrintSelector dlg;
        dlg.OnInitDialog();
        dlg.show();
        // Escape neither hides nor closes the dialog. Return acts as Yes and hides it.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&dlg, &escape);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.m_bClosed, 0);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(&dlg, &enter);
        EXPECT_EQ(dlg.GetPrintChoice(), 1);
        EXPECT_FALSE(dlg.isVisible());
    }
    {
        CPrintSelector dlg;
        dlg.OnInitDialog();
        dlg.show();
        // Closing the window counts as No, even with Save checked, and still marks the dialog
        // closed.
        static_cast<QAbstractButton*>(dlg.GetDlgItem(CPrintSelector::IDC_SAVE))->setChecked(true);
        dlg.close();
        EXPECT_EQ(dlg.GetPrintChoice(), 0);
        EXPECT_EQ(dlg.GetSaveChoice(), 0);
        EXPECT_EQ(dlg.m_bClosed, 1);
    }
}

} // namespace kzt_print_dialogs_test
