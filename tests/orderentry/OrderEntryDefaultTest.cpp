/*
 * Tests the order entry default dialog against the fixture's database and a temporary settings
 * folder. SetUp signs on market 1 with user 202 and broker BRK01, makes it current, and clears
 * both markets' client detail, default switches and in-memory default record, so each dialog opens
 * with nothing stored. Each test sets the dialog's widgets and calls OnSave or OnExit. It then
 * checks the status text, the record read back with db.GetOrdEntDef, the application's in-memory
 * copy, the settings read through Setting, and the 54-byte backup file written under a temporary
 * drive root.
 */
#include "OrderValidationFixture.h"

#include "orderentry/COrderEntryDefault.h"
#include "session/CAppSession.h"
#include "settings/CAppRegistry.h"
#include "settings/KzPaths.h"
#include "settings/KzSettings.h"
#include "shell/CUtilSession.h"
#include "shell/UtilityUi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class OrderEntryDefaultTest : public OrderValidationFixture {
protected:
    void SetUp() override
    {
        OrderValidationFixture::SetUp();
        // The temporary folder must exist before it becomes the storage folder, so every setting
        // the dialog writes goes into a folder that is removed with the fixture.
        ASSERT_TRUE(settingsDir.isValid());
        kz::Settings::setStorageFolder(settingsDir.path());
        // The reset comes before the per-market fields are set, so it cannot wipe the sign-on
        // below.
        gApp.ResetForTest();
        gApp.m_MarketSession[1].m_bLoggedOn = 1;
        gApp.m_MarketSession[1].m_lUserId = 202;
        // A size of 6 leaves room for five characters and the terminator, so "BRK01" fits without
        // being cut.
        std::snprintf(gApp.m_MarketSession[1].m_szBrokerId, 6, "%s", "BRK01");
        gApp.m_nCurrentMarket = 1;
        // Both markets are cleared because the dialog may offer either one, and one test below
        // also signs on market 0.
        for (int m : {0, 1}) {
            g_ClientDetail[m] = CLIENT_DETAIL{};
            gApp.m_nOrderDefaultsOn[m] = 0;
            gApp.m_nOrderDefaultsOption[m] = 0;
            // Zeroing the whole record makes the byte-for-byte memcmp checks against the stored
            // record start from a known state.
            std::memset(&gApp.m_OrderEntryDefaults[m], 0, sizeof gApp.m_OrderEntryDefaults[m]);
        }
    }
    void TearDown() override
    {
        g_ClientDetail[0] = CLIENT_DETAIL{};
        g_ClientDetail[1] = CLIENT_DETAIL{};
        gApp.ResetForTest();
        // The storage folder is undone here, before settingsDir and its files are removed when the
        // fixture is destroyed.
        kz::Settings::setStorageFolder(QString());
        OrderValidationFixture::TearDown();
    }
    static QString Setting(const char* name)
    {
        QString value;
        // The last argument picks the market: 1 here, while the both-markets test reads market 0's
        // value by passing 0 in the same place.
        CAppRegistry(gApp).ReadSettingValue(QString::fromLatin1(name), value, 1);
        return value;
    }
    // Each test gets a fresh settings folder, so no setting carries over from an earlier test.
    QTemporaryDir settingsDir;
};

TEST_F(OrderEntryDefaultTest, SaveStoresRecordSettingsAndInitiatorCopy)
{
    COrderEntryDefault dlg;
    // With only market 1 signed on, the dialog opens on it, listed as ZORA.
    ASSERT_EQ(dlg.Market(), 1);
    ASSERT_EQ(dlg.m_pMarket->currentText(), "ZORA");
    // No stored record: regular lot, NORMAL, CLI, ACCOUNT.
    EXPECT_TRUE(dlg.m_pRegularLot->isChecked());
    EXPECT_EQ(dlg.m_pProCli->currentText(), "CLI");
    EXPECT_EQ(dlg.m_pAccount->currentText(), "ACCOUNT");
    EXPECT_TRUE(dlg.m_pDisable->isChecked());

    dlg.m_pEnable->setChecked(true);
    // Combo index 0 (PRO) is stored as pro_cli 1. CLI, at index 1, is stored as 2, as the
    // capital-market save below shows.
    dlg.m_pProCli->setCurrentIndex(0); // PRO
    dlg.m_pCancelActive->setChecked(true);
    dlg.m_pClientWarning->setChecked(true);
    dlg.OnSave();
    EXPECT_EQ(dlg.m_pStatus->text(), " Default Values Stored  ");

    ldb_ord_ent_def stored{};
    ASSERT_EQ(db.GetOrdEntDef(&stored, 1), 0);
    EXPECT_STREQ(stored.book_name, "REG LOT");
    EXPECT_EQ(stored.qty_source, 0);
    EXPECT_EQ(stored.market_type, 1);
    EXPECT_EQ(stored.pro_cli, 1);
    // The in-memory copy must match the stored record byte for byte, so whatever reads
    // gApp.m_OrderEntryDefaults sees what was saved.
    EXPECT_EQ(std::memcmp(&gApp.m_OrderEntryDefaults[1], &stored, sizeof stored), 0);
    EXPECT_EQ(gApp.m_nOrderDefaultsOn[1], 1);
    // Ticking cancel-active is what sets bSTPDefault to 1 and the STP setting to "1".
    EXPECT_EQ(g_ClientDetail[1].bSTPDefault, 1);
    // An enabled save of market 1 gives "1;1". The disable test below expects "0;0" for the same
    // key.
    EXPECT_EQ(Setting("Order Entry Default"), "1;1");
    EXPECT_EQ(Setting("Client Detail"), "0;;0;0;");
    EXPECT_EQ(Setting("STP Default Value"), "1");

    // Saving again with nothing changed writes nothing.
    dlg.OnSave();
    // Comparing with what is already stored finds no difference, so the second save only reports
    // this.
    EXPECT_EQ(dlg.m_pStatus->text(), "No changes to save");
}

// An account typed under CLI that is not in the client database blocks the save before anything is
// stored.
TEST_F(OrderEntryDefaultTest, UnknownClientAccountStopsTheSave)
{
    COrderEntryDefault dlg;
    dlg.m_pEnable->setChecked(true);
    dlg.m_pProCli->setCurrentIndex(1);
    dlg.m_pAccount->setEditText("AC77");
    dlg.OnSave();
    EXPECT_EQ(dlg.m_pStatus->text(), " Client is not in databse.Add through Client Master ");
    ldb_ord_ent_def stored{};
    // A nonzero return means market 1 still has no stored record.
    EXPECT_NE(db.GetOrdEntDef(&stored, 1), 0);
}

TEST_F(OrderEntryDefaultTest, DisableClearsTheInitiatorCopy)
{
    // An enabled flag in memory makes the dialog open with Enable ticked. Saving with Disable then
    // clears both the flag and the copy.
    gApp.m_nOrderDefaultsOn[1] = 1;
    gApp.m_OrderEntryDefaults[1].pro_cli = 2;
    COrderEntryDefault dlg;
    EXPECT_TRUE(dlg.m_pEnable->isChecked());
    dlg.m_pDisable->setChecked(true);
    dlg.OnSave();
    EXPECT_EQ(dlg.m_pStatus->text(), " Default Values Stored  ");
    EXPECT_EQ(gApp.m_nOrderDefaultsOn[1], 0);
    // pro_cli going back from 2 to 0 shows the in-memory copy was cleared, not left as it was.
    EXPECT_EQ(gApp.m_OrderEntryDefaults[1].pro_cli, 0);
    EXPECT_EQ(Setting("Order Entry Default"), "0;0");
}

TEST_F(OrderEntryDefaultTest, AccountAcceptsOnlyLettersAndDigits)
{
    COrderEntryDefault dlg;
    dlg.m_pEnable->click();
    QLineEdit* edit = dlg.m_pAccount->lineEdit();
    // The edit starts with "ACCOUNT", so it is emptied first. That way only the typed keys remain,
    // and "A-1 b" loses its dash and space to become "A1b".
    edit->setText(QString());
    QTest::keyClicks(edit, "A-1 b");
    EXPECT_EQ(edit->text(), "A1b");
}

TEST_F(OrderEntryDefaultTest, ExitWritesTheBackupFile)
{
    // The recorder captures message-box texts, so the count of errors can be checked.
    kz::MessageBoxRecorder boxes;
    QTemporaryDir drive;
    ASSERT_TRUE(drive.isValid());
    std::snprintf(gApp.m_Config[1].m_ConnectionSettings.LogDrive, 4, "%s", "D:");
    // Drive D is mapped to the temporary folder, so the LogDrive "D:" set above resolves the
    // backup path under it.
    ASSERT_TRUE(kz::Paths::setDriveRoot(QLatin1Char('D'), drive.path()));
    const QString path = COrderEntryDefault::BackupFilePath(1);
    ASSERT_TRUE(path.startsWith(drive.path())) << path.toStdString();
    // The file name carries the signed-on user id 202 from SetUp.
    EXPECT_TRUE(path.endsWith("defaultord202.dat"));

    COrderEntryDefault dlg;
    dlg.m_pEnable->setChecked(true);
    dlg.m_pProCli->setCurrentIndex(0);
    dlg.OnSave();
    // Without its folder the file cannot be made: the user is told.
    dlg.OnExit();
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0], "Can't Create Order Entry Default Detail Backup File");
    // This save left cancel-active unticked, so the STP value reads 0 even though the backup
    // failed.
    EXPECT_EQ(Setting("STP Default Value"), "0");

    // Once the folder exists, a fresh dialog's exit writes the file and adds no message box, so
    // the count stays at 1.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    COrderEntryDefault again;
    again.OnExit();
    EXPECT_EQ(boxes.texts().size(), 1u);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The file holds exactly 54 bytes, equal to the first 54 bytes of market 1's in-memory record.
    ASSERT_EQ(bytes.size(), 54);
    EXPECT_EQ(std::memcmp(bytes.constData(), &gApp.m_OrderEntryDefaults[1], 54), 0);
}

// With both markets signed on each is offered with its own defaults, the lending market first;
// a save keeps the chosen market's and leaves the other's as they were.
TEST_F(OrderEntryDefaultTest, BothMarketsSignedOnAreOfferedEachWithItsOwnDefaults)
{
    gApp.m_MarketSession[0].m_bLoggedOn = 1;
    gApp.m_MarketSession[0].m_lUserId = 101;
    std::snprintf(gApp.m_MarketSession[0].m_szBrokerId, 6, "%s", "BRK01");
    // The dialog still opens on ZORA even though the current market is 0.
    gApp.m_nCurrentMarket = 0;
    g_ClientDetail[0] = CLIENT_DETAIL{};
    g_ClientDetail[0].bSTPDefault = 1;
    // Market 0 starts with session value 0 and market 1 with 1. Only the market-0 save below
    // raises market 0's value to 1.
    ShellUtility().SetMarketSessionValue(0, 0);
    ShellUtility().SetMarketSessionValue(1, 1);

    COrderEntryDefault dlg;
    ASSERT_EQ(dlg.m_pMarket->count(), 2);
    EXPECT_EQ(dlg.m_pMarket->itemText(0), "CM");
    EXPECT_EQ(dlg.m_pMarket->itemText(1), "ZORA");
    EXPECT_EQ(dlg.m_pMarket->currentText(), "ZORA");
    ASSERT_EQ(dlg.Market(), 1);
    EXPECT_TRUE(dlg.m_pWarningCheck->isChecked());
    EXPECT_TRUE(dlg.m_pCancelPassive->isChecked());

    // The lending market's defaults: PRO, and self-trade prevention cancels the active order.
    dlg.m_pEnable->click();
    dlg.m_pProCli->setCurrentIndex(0);
    dlg.m_pCancelActive->setChecked(true);
    dlg.OnSave();
    EXPECT_EQ(dlg.m_pStatus->text(), " Default Values Stored  ");
    ldb_ord_ent_def lending{};
    ASSERT_EQ(db.GetOrdEntDef(&lending, 1), 0);
    EXPECT_EQ(lending.pro_cli, 1);
    EXPECT_EQ(gApp.m_nOrderDefaultsOn[1], 1);
    EXPECT_EQ(Setting("STP Default Value"), "1") << "kept where the lending market's logon reads it";
    ldb_ord_ent_def none{};
    EXPECT_NE(db.GetOrdEntDef(&none, 0), 0);

    // The capital market chosen: its own switches, then its own record.
    dlg.m_pMarket->setFocus();
    // Key_Up moves the combo from index 1 to 0. This reloads the dialog for market 0 and empties
    // the status line.
    QTest::keyClick(dlg.m_pMarket, Qt::Key_Up);
    ASSERT_EQ(dlg.m_pMarket->currentText(), "CM");
    ASSERT_EQ(dlg.Market(), 0);
    EXPECT_TRUE(dlg.m_pStatus->text().isEmpty());
    EXPECT_FALSE(dlg.m_pWarningCheck->isChecked());
    EXPECT_TRUE(dlg.m_pDisable->isChecked());
    // Market 0's cancel-active comes from its bSTPDefault of 1, set before the dialog opened.
    EXPECT_TRUE(dlg.m_pCancelActive->isChecked());
    EXPECT_EQ(dlg.m_pProCli->currentText(), "CLI");
    dlg.m_pEnable->click();
    dlg.m_pWarningCheck->setChecked(true);
    dlg.OnSave();
    EXPECT_EQ(dlg.m_pStatus->text(), " Default Values Stored  ");
    ldb_ord_ent_def capital{};
    ASSERT_EQ(db.GetOrdEntDef(&capital, 0), 0);
    // CLI is stored as 2 for market 0, as PRO was stored as 1 for market 1.
    EXPECT_EQ(capital.pro_cli, 2);
    EXPECT_EQ(ShellUtility().GetMarketSessionValue(0), 1u);
    EXPECT_EQ(gApp.m_nOrderDefaultsOn[0], 1);
    QString capitalSetting;
    CAppRegistry(gApp).ReadSettingValue(QStringLiteral("Order Entry Default"), capitalSetting, 0);
    EXPECT_EQ(capitalSetting, "1;0");

    // The lending market's defaults are as saved.
    ASSERT_EQ(db.GetOrdEntDef(&lending, 1), 0);
    EXPECT_EQ(lending.pro_cli, 1);
    EXPECT_EQ(ShellUtility().GetMarketSessionValue(1), 1u);
    EXPECT_EQ(Setting("STP Default Value"), "1");
    // Key_Down returns to ZORA and brings back its saved PRO and cancel-active, not the market-0
    // values just shown.
    QTest::keyClick(dlg.m_pMarket, Qt::Key_Down);
    ASSERT_EQ(dlg.Market(), 1);
    EXPECT_EQ(dlg.m_pProCli->currentText(), "PRO");
    EXPECT_TRUE(dlg.m_pCancelActive->isChecked());
}

// A session of the capital market alone works on the capital market's defaults: Exit keeps its
// backup file in that market's folder instead of asking for one the lending market has not got.
TEST_F(OrderEntryDefaultTest, ACapitalMarketSessionKeepsTheCapitalMarketsDefaults)
{
    kz::MessageBoxRecorder boxes;
    gApp.m_MarketSession[1].m_bLoggedOn = 0;
    gApp.m_MarketSession[0].m_bLoggedOn = 1;
    gApp.m_MarketSession[0].m_lUserId = 101;
    std::snprintf(gApp.m_MarketSession[0].m_szBrokerId, 6, "%s", "BRK01");
    gApp.m_nCurrentMarket = 0;
    QTemporaryDir drive;
    ASSERT_TRUE(drive.isValid());
    std::snprintf(gApp.m_Config[0].m_ConnectionSettings.LogDrive, 4, "%s", "D:");
    ASSERT_TRUE(kz::Paths::setDriveRoot(QLatin1Char('D'), drive.path()));
    const QString path = COrderEntryDefault::BackupFilePath(0);
    ASSERT_TRUE(path.endsWith("defaultord101.dat")) << path.toStdString();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));

    COrderEntryDefault dlg;
    ASSERT_EQ(dlg.m_pMarket->count(), 1);
    EXPECT_EQ(dlg.m_pMarket->currentText(), "CM");
    ASSERT_EQ(dlg.Market(), 0);
    dlg.m_pEnable->click();
    dlg.m_pProCli->setCurrentIndex(0);
    dlg.OnSave();
    EXPECT_EQ(dlg.m_pStatus->text(), " Default Values Stored  ");
    dlg.OnExit();
    EXPECT_TRUE(boxes.texts().empty()) << boxes.texts()[0].toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_EQ(bytes.size(), 54);
    EXPECT_EQ(std::memcmp(bytes.constData(), &gApp.m_OrderEntryDefaults[0], 54), 0);
}
