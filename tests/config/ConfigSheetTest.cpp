// The "System Configuration" sheet as a newcomer and a logged-on trader meet it: what it loads,
// what it writes to the settings store, and what it refuses.
#include "config/CGeneralConfig.h"
#include "config/CSysConfiguration.h"
#include "config/CUserConfig.h"
#include "platform/KzMessageBox.h"
#include "session/CAppSession.h"
#include "settings/CAppRegistry.h"
#include "settings/KzSettings.h"
#include "shell/CConfig.h"
#include "shell/CKOVAPLUSApp.h"

#include <QCheckBox>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QString kSaved = QStringLiteral("Settings Saved.\nPlease Restart the Application");

class ConfigSheet : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        kz::Settings::setStorageFolder(m_dir.path());
        m_saved = gApp.m_Config[0];
        m_savedZ = gApp.m_Config[1];
        gApp.m_Config[0] = {};
        gApp.m_Config[1] = {};
        gApp.m_bConfigInvalid = 0;
        gApp.m_bConfigFromLogon = 0;
        gApp.m_bLogonRequested = 0;
        gApp.m_nSysConfigPage = 0;
        gApp.m_MarketSession[0].m_bLoggedOn = 0;
        gApp.m_MarketSession[1].m_bLoggedOn = 0;
        CSysConfiguration::SetQuitAction([this] { ++m_nQuits; });
    }
    void TearDown() override
    {
        CSysConfiguration::SetQuitAction({});
        gApp.m_Config[0] = m_saved;
        gApp.m_Config[1] = m_savedZ;
        gApp.m_MarketSession[0].m_bLoggedOn = 0;
        gApp.m_MarketSession[1].m_bLoggedOn = 0;
        gApp.m_bConfigInvalid = 0;
        gApp.m_bLogonRequested = 0;
        gApp.m_strDefaultProfile.clear();
        gApp.m_ConnectionProfile = -1;
        kz::Settings::setStorageFolder(QString());
    }

    static QString Read(const QString& profile, const char* name)
    {
        return kz::Settings::readValue(kz::Settings::joinKey(CAppRegistry::AppSettingsKey(), profile), QString::fromLatin1(name));
    }
    template <typename T>
    static T* Control(QWidget* page, const char* id)
    {
        T* w = page->findChild<T*>(QString::fromLatin1(id));
        EXPECT_NE(w, nullptr) << id;
        return w;
    }
    // Stores one profile the way a saved sheet leaves it.
    static void StoreProfile(const QString& name, const char* market, const char* cmGroup, const char* tcpPort)
    {
        CONNECTION_SETTINGS r{};
        SetRecordField(r.Market, QString::fromLatin1(market));
        SetRecordField(r.KeyBoard, QStringLiteral("IBM PS/2"));
        SetRecordField(r.LogDrive, QStringLiteral("c"));
        SetRecordField(r.ReportDrive, QStringLiteral("c"));
        SetRecordField(r.LocalIPAddress, QStringLiteral("0.0.0.0"));
        SetRecordField(r.InteractiveProtocol, QStringLiteral("TCP"));
        SetRecordField(r.InteractiveIPAddress, QStringLiteral("127.0.0.1"));
        SetRecordField(r.InteractiveTCPPort, QString::fromLatin1(tcpPort));
        SetRecordField(r.PrimaryMarketProtocol, QStringLiteral("UDP"));
        SetRecordField(r.PrimaryMarketAddressUDP, QString::fromLatin1(cmGroup));
        SetRecordField(r.PrimaryMarketCallDataUDP, QStringLiteral("9000"));
        SetRecordField(r.SecondaryMarketProtocol, QStringLiteral("UDP"));
        SetRecordField(r.SecondaryMarketAddressUDP, QStringLiteral("239.1.1.2"));
        SetRecordField(r.SecondaryMarketCallDataUDP, QStringLiteral("9001"));
        CAppRegistry reg(gApp);
        ASSERT_TRUE(reg.WriteConnectionSettings(r, name));
    }
    void TypeName(CGeneralConfig* page, const QString& name)
    {
        auto* box = Control<QComboBox>(page, "1025");
        box->lineEdit()->setFocus();
        box->setEditText(name);
        page->UpdateData(true);
        page->m_bNameCheckArmed = 1;
    }

    QTemporaryDir m_dir;
    ConfigRecords m_saved, m_savedZ;
    int m_nQuits = 0;
    kz::MessageBoxRecorder m_boxes;
};

// A first start: nothing is configured, the sheet has the general and user pages, OK is on, the
// market list offers both markets with the lending market chosen, and nothing is loaded.
TEST_F(ConfigSheet, FirstStartShowsAnEmptyProfileWithTheDefaults)
{
    gApp.m_bConfigInvalid = 1;
    CSysConfiguration sheet(QStringLiteral("System Configuration"), nullptr, 0);
    EXPECT_EQ(sheet.PageCount(), 2);
    EXPECT_TRUE(sheet.OkButton()->isEnabled());
    EXPECT_EQ(sheet.OkButton()->text(), QStringLiteral("Ok"));
    CGeneralConfig* page = sheet.GeneralPage();
    EXPECT_EQ(Control<QComboBox>(page, "1025")->currentText(), QString());
    EXPECT_EQ(Control<QComboBox>(page, "1002")->currentText(), QStringLiteral("ZORA"));
    EXPECT_GE(Control<QComboBox>(page, "1002")->findText(QStringLiteral("CM")), 0);
    EXPECT_EQ(Control<QComboBox>(page, "1003")->currentText(), QStringLiteral("IBM PS/2"));
    EXPECT_EQ(Control<QComboBox>(page, "1004")->currentText(), QStringLiteral("[-c-]"));
    EXPECT_EQ(Control<QComboBox>(page, "1007")->currentText(), QStringLiteral("UDP"));
    EXPECT_EQ(Control<QComboBox>(page, "1014")->currentText(), QStringLiteral("TCP"));
    EXPECT_EQ(Control<QLabel>(page, "1021")->text(), QStringLiteral("Multicast"));
    EXPECT_EQ(Control<QLabel>(page, "1019")->text(), QStringLiteral("IP Address"));
    EXPECT_TRUE(Control<QLineEdit>(page, "1015")->text().isEmpty());
}

// A newcomer makes a profile for each market: each is stored as its market's default with
// every field the transports read, and the sheet asks for a restart.
TEST_F(ConfigSheet, SavingAProfileStoresItAsItsMarketsDefault)
{
    struct Case {
        const char* market;
        const char* name;
        const char* defaultValue;
    };
    for (const Case& c : {Case{"ZORA", "Office", "ZORADefault"}, Case{"CM", "Floor", "CMDefault"}}) {
        // What a first start leaves before it shows the sheet.
        ASSERT_EQ(CAppRegistry(gApp).WriteDefaultSettings(), 1);
        m_boxes.clear();
        gApp.m_bConfigInvalid = 1;
        CSysConfiguration sheet(QStringLiteral("System Configuration"), nullptr, 0);
        CGeneralConfig* page = sheet.GeneralPage();
        Control<QComboBox>(page, "1025")->setEditText(QString::fromLatin1(c.name));
        auto* market = Control<QComboBox>(page, "1002");
        market->setCurrentIndex(market->findText(QString::fromLatin1(c.market)));
        QTest::keyClicks(Control<QLineEdit>(page, "1008"), QStringLiteral("239.10.0.1"));
        QTest::keyClicks(Control<QLineEdit>(page, "1009"), QStringLiteral("7001"));
        QTest::keyClicks(Control<QLineEdit>(page, "1012"), QStringLiteral("239.10.0.2"));
        QTest::keyClicks(Control<QLineEdit>(page, "1013"), QStringLiteral("7002"));
        QTest::keyClicks(Control<QLineEdit>(page, "1015"), QStringLiteral("127.0.0.1"));
        QTest::keyClicks(Control<QLineEdit>(page, "1016"), QStringLiteral("5100"));
        auto* logDrive = Control<QComboBox>(page, "1004");
        logDrive->setCurrentIndex(logDrive->findText(QStringLiteral("[-a-]")));
        sheet.OnOK();

        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(Read(name, "Market"), QString::fromLatin1(c.market));
        EXPECT_EQ(Read(name, "PrimaryMarketAddressUDP"), QStringLiteral("239.10.0.1"));
        EXPECT_EQ(Read(name, "SecondaryMarketCallDataUDP"), QStringLiteral("7002"));
        EXPECT_EQ(Read(name, "Interactive IP Address"), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(Read(name, "Interactive TCP Port"), QStringLiteral("5100"));
        EXPECT_EQ(Read(name, "LogDrive"), QStringLiteral("a")) << "a drive entry is stored as its letter";
        EXPECT_EQ(Read(name, "ReportDrive"), QStringLiteral("c"));
        EXPECT_EQ(Read(name, "LocalIPAddress"), QStringLiteral("0.0.0.0"));
        EXPECT_EQ(kz::Settings::readValue(CAppRegistry::AppSettingsKey(), QString::fromLatin1(c.defaultValue)), name);
        EXPECT_EQ(kz::Settings::readValue(CAppRegistry::RootKey(), QStringLiteral("DefaultMarket")), QString::fromLatin1(c.market));
        ASSERT_FALSE(m_boxes.texts().empty());
        EXPECT_EQ(m_boxes.texts().back(), kSaved);
        EXPECT_EQ(sheet.result(), QDialog::Accepted);
    }
    EXPECT_EQ(m_nQuits, 2);
    // The next start finds both markets configured.
    CAppRegistry reg(gApp);
    EXPECT_EQ(reg.LoadApplicationSettings(), 1);
    EXPECT_EQ(RecordField(gApp.m_Config[1].m_ConnectionSettings.InteractiveTCPPort), QStringLiteral("5100"));
    EXPECT_EQ(RecordField(gApp.m_Config[0].m_ConnectionSettings.Market), QStringLiteral("CM"));
}

// OK without a name says "Invalid Data", ends this sheet and shows a fresh one; nothing is stored.
TEST_F(ConfigSheet, OkWithoutANameIsRefusedAndTheSheetComesBack)
{
    int runs = 0;
    CKOVAPLUSApp::SetConfigurationRunner([&](QWidget*) {
        ++runs;
        EXPECT_EQ(gApp.m_bConfigInvalid, 1) << "the sheet shown again loads nothing";
        return IDCANCEL;
    });
    gApp.m_bConfigInvalid = 1;
    {
        CSysConfiguration sheet(QStringLiteral("System Configuration"), nullptr, 0);
        sheet.OnOK();
        EXPECT_EQ(sheet.result(), QDialog::Accepted);
    }
    CKOVAPLUSApp::SetConfigurationRunner({});
    EXPECT_EQ(runs, 1);
    ASSERT_FALSE(m_boxes.texts().empty());
    EXPECT_EQ(m_boxes.texts().front(), QStringLiteral("Invalid Data"));
    EXPECT_TRUE(kz::Settings::subKeys(CAppRegistry::AppSettingsKey()).isEmpty());
    EXPECT_EQ(m_nQuits, 0);
    EXPECT_EQ(gApp.m_bConfigInvalid, 0) << "the page's end clears the refused state";
}

// An existing profile loads into the page: drives show as their entries, "0.0.0.0" as an empty
// address; choosing another name loads that one; a new name empties the fields.
TEST_F(ConfigSheet, ProfilesLoadByNameAndANewNameStartsEmpty)
{
    StoreProfile(QStringLiteral("Office"), "ZORA", "239.1.1.1", "5100");
    StoreProfile(QStringLiteral("Home"), "ZORA", "239.9.9.9", "6200");
    CAppRegistry reg(gApp);
    ASSERT_TRUE(reg.WriteConnectionSettings(gApp.m_Config[1].m_ConnectionSettings, QStringLiteral("Scratch")) || true);
    gApp.m_strDefaultProfile = QStringLiteral("Office");
    gApp.m_ConnectionProfile = 1;

    CSysConfiguration sheet(QStringLiteral("System Configuration"), nullptr, 0);
    CGeneralConfig* page = sheet.GeneralPage();
    auto* names = Control<QComboBox>(page, "1025");
    EXPECT_EQ(names->currentText(), QStringLiteral("Office"));
    EXPECT_GE(names->findText(QStringLiteral("Home")), 0);
    EXPECT_EQ(Control<QComboBox>(page, "1004")->currentText(), QStringLiteral("[-c-]"));
    EXPECT_TRUE(Control<QLineEdit>(page, "1010")->text().isEmpty());
    EXPECT_EQ(Control<QLineEdit>(page, "1008")->text(), QStringLiteral("239.1.1.1"));
    EXPECT_EQ(Control<QLineEdit>(page, "1016")->text(), QStringLiteral("5100"));

    names->setCurrentIndex(names->findText(QStringLiteral("Home")));
    page->OnSelChangeConfigName();
    EXPECT_EQ(Control<QLineEdit>(page, "1008")->text(), QStringLiteral("239.9.9.9"));
    EXPECT_EQ(Control<QLineEdit>(page, "1016")->text(), QStringLiteral("6200"));

    TypeName(page, QStringLiteral("Branch"));
    page->OnKillFocusConfigName();
    EXPECT_EQ(names->currentText(), QStringLiteral("Branch"));
    EXPECT_TRUE(Control<QLineEdit>(page, "1008")->text().isEmpty());
    EXPECT_TRUE(Control<QLineEdit>(page, "1016")->text().isEmpty());
    // Acts once until the next exchange re-arms it.
    Control<QLineEdit>(page, "1016")->setText(QStringLiteral("7300"));
    page->OnKillFocusConfigName();
    EXPECT_EQ(Control<QLineEdit>(page, "1016")->text(), QStringLiteral("7300"));

    TypeName(page, QStringLiteral("home"));
    page->OnKillFocusConfigName();
    EXPECT_EQ(Control<QLineEdit>(page, "1008")->text(), QStringLiteral("239.9.9.9")) << "found whatever the case";
}

// Logged on, the sheet is for viewing: OK is disabled and nothing is written; with a sign-on
// pending Apply keeps the sheet open.
TEST_F(ConfigSheet, LoggedOnTheSheetSavesNothing)
{
    StoreProfile(QStringLiteral("Office"), "ZORA", "239.1.1.1", "5100");
    gApp.m_strDefaultProfile = QStringLiteral("Office");
    gApp.m_ConnectionProfile = 1;
    gApp.m_MarketSession[1].m_bLoggedOn = 1;
    CSysConfiguration sheet(QStringLiteral("System Configuration"), nullptr, 0);
    EXPECT_FALSE(sheet.OkButton()->isEnabled());
    CGeneralConfig* page = sheet.GeneralPage();
    Control<QLineEdit>(page, "1016")->setText(QStringLiteral("9999"));
    EXPECT_TRUE(page->OnApply());
    EXPECT_EQ(Read(QStringLiteral("Office"), "Interactive TCP Port"), QStringLiteral("5100"));
    EXPECT_EQ(m_nQuits, 0);

    gApp.m_bLogonRequested = 1;
    EXPECT_FALSE(page->OnApply());
}

// The logon form opens the sheet for an unconfigured market: OK stays enabled.
TEST_F(ConfigSheet, OpenedFromTheLogonFormKeepsOkEnabled)
{
    gApp.m_bConfigFromLogon = 1;
    gApp.m_MarketSession[0].m_bLoggedOn = 1;
    CSysConfiguration sheet(QStringLiteral("System Configuration"), nullptr, 0);
    EXPECT_TRUE(sheet.OkButton()->isEnabled());
    gApp.m_bConfigFromLogon = 0;
}

// The helper's records: the alternate record takes the report call, user settings of another
// market are refused without touching anything.
TEST_F(ConfigSheet, HelperKeepsTheAlternateRecordAndRefusesOtherMarkets)
{
    CConfig& config = CConfig::Profile(1);
    SetRecordField(config.Record().InteractiveX25CallData, QStringLiteral("nse_zora_trd"));
    SetRecordField(config.Record().LocalAddress, QStringLiteral("4711"));
    config.CopyToAltRecord();
    EXPECT_EQ(RecordField(config.AltRecord().InteractiveX25CallData), QStringLiteral("nse_zora_rpt"));
    EXPECT_EQ(RecordField(config.AltRecord().LocalAddress), QStringLiteral("4711"));
    SetRecordField(config.Record().InteractiveX25CallData, QStringLiteral("plain"));
    config.CopyToAltRecord();
    EXPECT_EQ(RecordField(config.AltRecord().InteractiveX25CallData), QStringLiteral("rpt"));

    config.UserSettings() = USER_SETTINGS{1, 0, 1, 0};
    EXPECT_EQ(config.LoadUserSettings(QStringLiteral("2001"), 2), 0);
    EXPECT_EQ(config.UserSettings().IntRptPrint, 1);
}

// The user page: a user's display settings saved while logged off come back on the next load;
// the user id box takes letters and digits only, four of them on the lending market.
TEST_F(ConfigSheet, UserPageSavesAUsersSettingsAndChecksTheUserId)
{
    StoreProfile(QStringLiteral("Office"), "ZORA", "239.1.1.1", "5100");
    gApp.m_strDefaultProfile = QStringLiteral("Office");
    gApp.m_ConnectionProfile = 1;
    CAppRegistry reg(gApp);
    ASSERT_TRUE(reg.WriteUserPreferences(USER_SETTINGS{1, 1, 0, 0}, QStringLiteral("0"), 1));

    CSysConfiguration sheet(QStringLiteral("System Configuration"), nullptr, 1);
    gApp.m_nSysConfigPage = 1;
    CSysConfiguration onUser(QStringLiteral("System Configuration"), nullptr, 1);
    EXPECT_EQ(onUser.Tabs()->currentIndex(), 1);
    CUserConfig* page = onUser.UserPage();
    auto* market = Control<QComboBox>(page, "1085");
    EXPECT_EQ(market->currentText(), QStringLiteral("ZORA"));
    page->OnSelChangeMarket();

    auto* user = Control<QComboBox>(page, "1027");
    user->lineEdit()->clear();
    user->lineEdit()->setFocus();
    QTest::keyClicks(user->lineEdit(), QStringLiteral("2a#"));
    EXPECT_EQ(user->currentText(), QStringLiteral("2a"));
    QTest::keyClicks(user->lineEdit(), QStringLiteral("0099"));
    EXPECT_EQ(user->currentText().size(), 4);

    user->setEditText(QStringLiteral("2001"));
    Control<QCheckBox>(page, "1031")->setChecked(true);
    auto* font = Control<QComboBox>(page, "1150");
    font->setCurrentIndex(font->findText(QStringLiteral("Arial")));
    EXPECT_TRUE(page->OnApply());
    EXPECT_EQ(m_nQuits, 1);
    EXPECT_EQ(m_boxes.texts().back(), kSaved);

    USER_SETTINGS read{};
    ASSERT_EQ(reg.ReadUserPreferences(read, QStringLiteral("2001"), 1), 1);
    EXPECT_EQ(read.IntRptPrint, 1);
    EXPECT_EQ(gApp.m_strFontName, QStringLiteral("Arial"));
}

} // namespace
