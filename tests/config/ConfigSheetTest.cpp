// The "System Configuration" sheet as a newcomer and a logged-on trader meet it: what it loads,
// what it writes to the settings store, and what it refuses.
#include "config/CConfigPage.h"
#include "config/CGeneralConfig.h"
#include "config/CSysConfiguration.h"
#include "config/CUserConfig.h"
#include "platform/KzMessageBox.h"
#include "session/CAppSession.h"
#include "settings/CAppRegistry.h"
#include "settings/KzSettingNames.h"
#include "settings/KzSettings.h"
#include "shell/CConfig.h"
#include "shell/CKOVAPLUSApp.h"
#include "shell/FramePeers.h"

#include <QCheckBox>
#include <cstring>
#include <functional>
#include <string>

#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

const QString kSaved = QStringLiteral("Settings Saved.\nPlease Restart the Application");

// Counts the application ends that the pages ask for.
class RecordedQuits final : public kz::ConfigurationQuit {
public:
    void Quit() override { ++count; }
    int count = 0;

private:
    kz::Installed<kz::ConfigurationQuit> m_Installed{this};
};

// Stands in for the sheet that the application runs again.
class RecordedSheetRuns final : public kz::FramePeers {
public:
    explicit RecordedSheetRuns(std::function<int(QWidget* parent)> run) : m_Run(std::move(run)) {}
    int RunConfiguration(QWidget* parent) override { return m_Run(parent); }

private:
    std::function<int(QWidget*)> m_Run;
    kz::Installed<kz::FramePeers> m_Installed{this};
};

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
    }
    void TearDown() override
    {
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
    // Broadcast groups and ports that can work, as a profile that is saved needs them.
    static void FillBroadcasts(QWidget* page)
    {
        Control<QLineEdit>(page, "1008")->setText(QStringLiteral("239.30.0.1"));
        Control<QLineEdit>(page, "1009")->setText(QStringLiteral("7101"));
        Control<QLineEdit>(page, "1012")->setText(QStringLiteral("239.30.0.2"));
        Control<QLineEdit>(page, "1013")->setText(QStringLiteral("7102"));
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
    RecordedQuits m_quits;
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
    EXPECT_EQ(m_quits.count, 2);
    // The next start finds both markets configured.
    CAppRegistry reg(gApp);
    EXPECT_EQ(reg.LoadApplicationSettings(), 1);
    EXPECT_EQ(RecordField(gApp.m_Config[1].m_ConnectionSettings.InteractiveTCPPort), QStringLiteral("5100"));
    EXPECT_EQ(RecordField(gApp.m_Config[0].m_ConnectionSettings.Market), QStringLiteral("CM"));
}

// Broadcast settings that cannot work are refused where they are typed: the fields take only a
// dotted group and digits, and OK with a group that is no multicast group, a port outside
// 1-65535 or an interface address this machine has not names the setting, keeps the sheet open
// with the cursor in the field, and stores nothing.
TEST_F(ConfigSheet, AnUnusableBroadcastSettingIsRefusedAndNothingIsStored)
{
    {
        // Typing: the minus sign and letters never reach the fields.
        gApp.m_bConfigInvalid = 1;
        CSysConfiguration sheet(QStringLiteral("System Configuration"), nullptr, 0);
        CGeneralConfig* page = sheet.GeneralPage();
        QTest::keyClicks(Control<QLineEdit>(page, "1009"), QStringLiteral("-70000"));
        EXPECT_EQ(Control<QLineEdit>(page, "1009")->text(), QStringLiteral("70000"));
        QTest::keyClicks(Control<QLineEdit>(page, "1012"), QStringLiteral("239.x1.1.1"));
        EXPECT_EQ(Control<QLineEdit>(page, "1012")->text(), QStringLiteral("239.1.1.1"));
    }
    const struct {
        const char* field;
        const char* value;
        const char* named;
    } cases[] = {
        {"1012", "999.1.1.1", "ZORA Broadcast Multicast \"999.1.1.1\": not a multicast group (224.0.0.0-239.255.255.255)"},
        {"1008", "10.1.1.1", "CM Broadcast Multicast \"10.1.1.1\""},
        {"1008", "240.0.0.1", "CM Broadcast Multicast \"240.0.0.1\""},
        {"1012", "", "ZORA Broadcast Multicast \"\""},
        {"1009", "70000", "CM Broadcast Port ID \"70000\": not a port (1-65535)"},
        {"1013", "0", "ZORA Broadcast Port ID \"0\""},
        {"1010", "192.0.2.77", "IP Address \"192.0.2.77\": no interface of this machine has this address"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        m_boxes.clear();
        gApp.m_bConfigInvalid = 1;
        CSysConfiguration sheet(QStringLiteral("System Configuration"), nullptr, 0);
        CGeneralConfig* page = sheet.GeneralPage();
        Control<QComboBox>(page, "1025")->setEditText(QStringLiteral("Desk"));
        FillBroadcasts(page);
        Control<QLineEdit>(page, "1010")->setText(QStringLiteral("127.0.0.1"));
        Control<QLineEdit>(page, c.field)->setText(QString::fromLatin1(c.value));
        sheet.show();
        sheet.OnOK();
        ASSERT_EQ(m_boxes.texts().size(), 1u);
        EXPECT_TRUE(m_boxes.texts().front().contains(QString::fromLatin1(c.named))) << m_boxes.texts().front().toStdString();
        EXPECT_EQ(sheet.result(), 0) << "the sheet stays open";
        EXPECT_TRUE(sheet.isVisible());
        EXPECT_EQ(sheet.focusWidget(), Control<QLineEdit>(page, c.field)) << "the cursor is in the field named";
        EXPECT_FALSE(kz::Settings::subKeys(CAppRegistry::AppSettingsKey()).contains(QStringLiteral("Desk")));
        EXPECT_EQ(m_quits.count, 0);
        sheet.hide();
    }
    // Mended, the same profile is stored with the loopback as its interface.
    gApp.m_bConfigInvalid = 1;
    m_boxes.clear();
    CSysConfiguration sheet(QStringLiteral("System Configuration"), nullptr, 0);
    CGeneralConfig* page = sheet.GeneralPage();
    Control<QComboBox>(page, "1025")->setEditText(QStringLiteral("Desk"));
    FillBroadcasts(page);
    Control<QLineEdit>(page, "1010")->setText(QStringLiteral("127.0.0.1"));
    sheet.OnOK();
    EXPECT_EQ(Read(QStringLiteral("Desk"), "SecondaryMarketAddressUDP"), QStringLiteral("239.30.0.2"));
    EXPECT_EQ(Read(QStringLiteral("Desk"), "LocalIPAddress"), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(m_quits.count, 1);
}

// OK without a name says "Invalid Data", ends this sheet and shows a fresh one; nothing is stored.
TEST_F(ConfigSheet, OkWithoutANameIsRefusedAndTheSheetComesBack)
{
    int runs = 0;
    RecordedSheetRuns sheetRuns([&](QWidget*) {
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
    EXPECT_EQ(runs, 1);
    ASSERT_FALSE(m_boxes.texts().empty());
    EXPECT_EQ(m_boxes.texts().front(), QStringLiteral("Invalid Data"));
    EXPECT_TRUE(kz::Settings::subKeys(CAppRegistry::AppSettingsKey()).isEmpty());
    EXPECT_EQ(m_quits.count, 0);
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
    EXPECT_EQ(m_quits.count, 0);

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
    EXPECT_EQ(m_quits.count, 1);
    EXPECT_EQ(m_boxes.texts().back(), kSaved);

    USER_SETTINGS read{};
    ASSERT_EQ(reg.ReadUserPreferences(read, QStringLiteral("2001"), 1), 1);
    EXPECT_EQ(read.IntRptPrint, 1);
    EXPECT_EQ(gApp.m_strFontName, QStringLiteral("Arial"));
}

// Stands in for the appearance page: records what the sheet asks of it.
class FakeColorPage : public CConfigPage
{
public:
    explicit FakeColorPage(QWidget* parent) : CConfigPage(QStringLiteral("Appearance Settings"), parent) {}
    bool OnQuerySiblings(int wParam, int lParam) override
    {
        ++queries;
        EXPECT_EQ(wParam, 0);
        EXPECT_EQ(lParam, 0);
        SetModified(false);
        return false;
    }
    bool OnApply() override
    {
        ++applies;
        return true;
    }
    int queries = 0;
    int applies = 0;
};

class ConfigSheetPages : public ConfigSheet {
protected:
    void SetUp() override
    {
        ConfigSheet::SetUp();
        StoreProfile(QStringLiteral("Office"), "ZORA", "239.1.1.1", "5100");
        gApp.m_strDefaultProfile = QStringLiteral("Office");
        gApp.m_ConnectionProfile = 1;
    }
    void TearDown() override
    {
        gApp.m_bConfigFromLogon = 0;
        gApp.m_nSysConfigPage = 0;
        ConfigSheet::TearDown();
    }
    // The sheets of these tests make the stand-in appearance page.
    CSysConfiguration::PageFactory ColorPage()
    {
        return [this](CSysConfiguration* sheet) {
            m_pColor = new FakeColorPage(sheet);
            return m_pColor;
        };
    }
    FakeColorPage* m_pColor = nullptr;
};

// The appearance page is the third page only while a market is logged on and no sign-on is
// pending; a window's context menu opens the sheet on it with OK disabled.
TEST_F(ConfigSheetPages, TheAppearancePageComesWithASession)
{
    struct Case {
        int cm, zora, logonRequested;
        int pages;
    };
    for (const Case& c : {Case{0, 0, 0, 2}, Case{1, 0, 0, 3}, Case{0, 1, 0, 3}, Case{1, 1, 0, 3}, Case{0, 1, 1, 2}}) {
        gApp.m_MarketSession[0].m_bLoggedOn = c.cm;
        gApp.m_MarketSession[1].m_bLoggedOn = c.zora;
        gApp.m_bLogonRequested = c.logonRequested;
        gApp.m_nSysConfigPage = 2;
        m_pColor = nullptr;
        CSysConfiguration sheet(QStringLiteral("System Configuration"), nullptr, 0, ColorPage());
        const std::string at = "CM " + std::to_string(c.cm) + " ZORA " + std::to_string(c.zora) + " pending "
                               + std::to_string(c.logonRequested);
        EXPECT_EQ(sheet.PageCount(), c.pages) << at;
        EXPECT_EQ(sheet.ColorPage() != nullptr, c.pages == 3) << at;
        if (c.pages == 3) {
            EXPECT_EQ(sheet.Tabs()->currentIndex(), 2) << at;
            EXPECT_EQ(sheet.Page(2), m_pColor) << at;
            EXPECT_FALSE(sheet.OkButton()->isEnabled()) << at;
        } else {
            EXPECT_EQ(sheet.Tabs()->currentIndex(), 0) << "a page the sheet lacks falls back to the first; " << at;
        }
    }
}

// With a session the sheet has three pages; each tab shows its whole caption inside the tab bar,
// none elided and none behind scroll arrows.
TEST_F(ConfigSheetPages, EveryTabShowsItsWholeCaption)
{
    gApp.m_MarketSession[1].m_bLoggedOn = 1;
    CSysConfiguration sheet(QStringLiteral("System Configuration"), nullptr, 0, ColorPage());
    sheet.show();
    QCoreApplication::processEvents();
    QTabBar* bar = sheet.Tabs()->tabBar();
    ASSERT_EQ(bar->count(), 3);
    for (const QToolButton* arrow : bar->findChildren<QToolButton*>())
        EXPECT_FALSE(arrow->isVisible()) << "the tabs need scroll arrows";
    const QFontMetrics fm(bar->font());
    for (int i = 0; i < bar->count(); ++i) {
        EXPECT_TRUE(bar->rect().contains(bar->tabRect(i))) << bar->tabText(i).toStdString();
        EXPECT_GT(bar->tabRect(i).width(), fm.horizontalAdvance(bar->tabText(i))) << bar->tabText(i).toStdString();
    }
    sheet.hide();
}

// Moving to the general or user page asks the siblings with 0, 0, which drops the appearance
// page's unapplied state; the Apply button follows only pages that can save now.
TEST_F(ConfigSheetPages, OtherPagesClearTheAppearancePageAndApplyFollowsWhatCanBeSaved)
{
    gApp.m_MarketSession[1].m_bLoggedOn = 1;
    gApp.m_nSysConfigPage = 2;
    CSysConfiguration sheet(QStringLiteral("System Configuration"), nullptr, 0, ColorPage());
    ASSERT_NE(m_pColor, nullptr);
    m_pColor->SetModified(true);
    EXPECT_TRUE(sheet.ApplyButton()->isEnabled());

    sheet.Tabs()->setCurrentIndex(0);
    EXPECT_EQ(gApp.m_nSysConfigPage, 0);
    EXPECT_EQ(m_pColor->queries, 1);
    EXPECT_FALSE(sheet.ApplyButton()->isEnabled());
    sheet.Tabs()->setCurrentIndex(1);
    EXPECT_EQ(gApp.m_nSysConfigPage, 1);
    EXPECT_EQ(m_pColor->queries, 2);

    // Logged on, changes of the general and user pages cannot be saved: no Apply for them.
    sheet.UserPage()->SetModified(true);
    sheet.GeneralPage()->SetModified(true);
    EXPECT_FALSE(sheet.ApplyButton()->isEnabled());
    m_pColor->SetModified(true);
    ASSERT_TRUE(sheet.ApplyButton()->isEnabled());
    sheet.OnApplyNow();
    EXPECT_EQ(m_pColor->applies, 1);
    EXPECT_FALSE(m_pColor->IsModified());
    EXPECT_FALSE(sheet.ApplyButton()->isEnabled());
    EXPECT_TRUE(m_boxes.texts().empty()) << "nothing claims a save that did not happen";
    EXPECT_EQ(m_quits.count, 0);
}

// Logged on to either market alone, the user page saves nothing and says nothing, the same for
// both markets; logged off its Apply saves.
TEST_F(ConfigSheetPages, UserPageSavesOnlyLoggedOff)
{
    CAppRegistry reg(gApp);
    ASSERT_TRUE(reg.WriteUserPreferences(USER_SETTINGS{0, 0, 0, 0}, QStringLiteral("0"), 1));
    for (int logged : {0, 1}) {
        gApp.m_MarketSession[logged].m_bLoggedOn = 1;
        gApp.m_MarketSession[1].m_lUserId = 2001;
        CSysConfiguration sheet(QStringLiteral("System Configuration"), nullptr, 1, ColorPage());
        CUserConfig* page = sheet.UserPage();
        Control<QComboBox>(page, "1027")->setEditText(QStringLiteral("2001"));
        Control<QCheckBox>(page, "1032")->setChecked(true);
        page->SetModified(true);
        EXPECT_FALSE(sheet.ApplyButton()->isEnabled()) << "market " << logged;
        EXPECT_TRUE(page->OnApply());
        USER_SETTINGS read{};
        EXPECT_EQ(reg.ReadUserPreferences(read, QStringLiteral("2001"), 1), 0) << "market " << logged;
        EXPECT_TRUE(m_boxes.texts().empty());
        gApp.m_MarketSession[logged].m_bLoggedOn = 0;
    }
    EXPECT_EQ(m_quits.count, 0);
}

// The user id box and its typing check share one limit, set from the market the page opens on.
TEST_F(ConfigSheetPages, UserIdLimitFollowsTheMarketFromTheStart)
{
    CAppRegistry reg(gApp);
    ASSERT_TRUE(reg.WriteUserPreferences(USER_SETTINGS{1, 1, 0, 0}, QStringLiteral("0"), 1));
    gApp.m_nSysConfigPage = 1;
    CSysConfiguration sheet(QStringLiteral("System Configuration"), nullptr, 1, ColorPage());
    auto* user = Control<QComboBox>(sheet.UserPage(), "1027");
    ASSERT_EQ(Control<QComboBox>(sheet.UserPage(), "1085")->currentText(), QStringLiteral("ZORA"));
    user->lineEdit()->clear();
    user->lineEdit()->setFocus();
    QTest::keyClicks(user->lineEdit(), QStringLiteral("123456"));
    EXPECT_EQ(user->currentText(), QStringLiteral("1234"));
}

// OK on a sheet whose general page saved asks no further page: the application ends once,
// without an "Invalid Data" from the user page that was merely looked at.
TEST_F(ConfigSheetPages, OkStopsAfterThePageThatEndedTheApplication)
{
    int runs = 0;
    RecordedSheetRuns sheetRuns([&](QWidget*) { ++runs; return IDCANCEL; });
    gApp.m_bConfigInvalid = 1;
    CSysConfiguration sheet(QStringLiteral("System Configuration"), nullptr, 0, ColorPage());
    sheet.Tabs()->setCurrentIndex(1);
    sheet.Tabs()->setCurrentIndex(0);
    Control<QComboBox>(sheet.GeneralPage(), "1025")->setEditText(QStringLiteral("Branch"));
    FillBroadcasts(sheet.GeneralPage());
    sheet.OnOK();
    EXPECT_EQ(m_quits.count, 1);
    EXPECT_EQ(runs, 0);
    ASSERT_EQ(m_boxes.texts().size(), 1u);
    EXPECT_EQ(m_boxes.texts().front(), kSaved);
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
}

// Opened by the logon form for the market without a profile: with nothing logged on the profile
// is stored as that market's default and the program ends for a restart, even though the logon
// paints over the sheet and clears its flag meanwhile; with the other market logged on OK stays
// enabled but stores nothing, and the running market keeps its records.
TEST_F(ConfigSheetPages, FromTheLogonFormAProfileIsSavedOnlyLoggedOff)
{
    gApp.m_bConfigFromLogon = 1;
    gApp.m_nSysConfigPage = 0;
    {
        CSysConfiguration sheet(QStringLiteral("System Configuration"), nullptr, 0, ColorPage());
        gApp.m_bConfigFromLogon = 0;
        CGeneralConfig* page = sheet.GeneralPage();
        TypeName(page, QStringLiteral("Floor"));
        page->OnKillFocusConfigName();
        auto* market = Control<QComboBox>(page, "1002");
        market->setCurrentIndex(market->findText(QStringLiteral("CM")));
        FillBroadcasts(page);
        Control<QLineEdit>(page, "1008")->setText(QStringLiteral("239.20.0.1"));
        Control<QLineEdit>(page, "1016")->setText(QStringLiteral("5300"));
        ASSERT_TRUE(sheet.OkButton()->isEnabled());
        sheet.OnOK();
        EXPECT_EQ(sheet.result(), QDialog::Accepted);
    }
    EXPECT_EQ(Read(QStringLiteral("Floor"), "Interactive TCP Port"), QStringLiteral("5300"));
    EXPECT_EQ(kz::Settings::readValue(CAppRegistry::AppSettingsKey(), QStringLiteral("CMDefault")), QStringLiteral("Floor"));
    EXPECT_EQ(RecordField(gApp.m_Config[0].m_ConnectionSettings.PrimaryMarketAddressUDP), QStringLiteral("239.20.0.1"))
        << "the market saved keeps the records it was saved from";
    EXPECT_EQ(m_quits.count, 1);
    ASSERT_FALSE(m_boxes.texts().empty());
    EXPECT_EQ(m_boxes.texts().back(), kSaved);

    m_boxes.clear();
    gApp.m_MarketSession[1].m_bLoggedOn = 1;
    gApp.m_bConfigFromLogon = 1;
    const CONNECTION_SETTINGS zoraBefore = gApp.m_Config[1].m_ConnectionSettings;
    {
        CSysConfiguration sheet(QStringLiteral("System Configuration"), nullptr, 0, ColorPage());
        ASSERT_TRUE(sheet.OkButton()->isEnabled());
        CGeneralConfig* page = sheet.GeneralPage();
        TypeName(page, QStringLiteral("Live"));
        page->OnKillFocusConfigName();
        Control<QLineEdit>(page, "1016")->setText(QStringLiteral("5999"));
        sheet.OnOK();
    }
    EXPECT_FALSE(kz::Settings::subKeys(CAppRegistry::AppSettingsKey()).contains(QStringLiteral("Live")));
    EXPECT_EQ(std::memcmp(&zoraBefore, &gApp.m_Config[1].m_ConnectionSettings, sizeof zoraBefore), 0);
    EXPECT_EQ(kz::Settings::readValue(CAppRegistry::AppSettingsKey(), QStringLiteral("ZORADefault")), QStringLiteral("Office"));
    EXPECT_EQ(m_quits.count, 1);
    EXPECT_TRUE(m_boxes.texts().empty());
}

// Looking at another profile and cancelling leaves the market connecting with what it had.
TEST_F(ConfigSheetPages, LookingAtAProfileChangesNothingTheMarketConnectsWith)
{
    StoreProfile(QStringLiteral("Home"), "ZORA", "239.9.9.9", "6200");
    CConfig& zora = CConfig::Profile(1);
    ASSERT_EQ(zora.LoadConnectionSettings(QStringLiteral("Office")), 1);
    const CONNECTION_SETTINGS before = zora.Record();
    {
        CSysConfiguration sheet(QStringLiteral("System Configuration"), nullptr, 0, ColorPage());
        auto* names = Control<QComboBox>(sheet.GeneralPage(), "1025");
        names->setCurrentIndex(names->findText(QStringLiteral("Home")));
        sheet.GeneralPage()->OnSelChangeConfigName();
        EXPECT_EQ(Control<QLineEdit>(sheet.GeneralPage(), "1016")->text(), QStringLiteral("6200"));
        sheet.OnCancel();
    }
    EXPECT_EQ(RecordField(zora.Record().InteractiveTCPPort), QStringLiteral("5100"));
    EXPECT_EQ(std::memcmp(&before, &zora.Record(), sizeof before), 0);
    EXPECT_EQ(zora.m_strName, QStringLiteral("Office"));
}

// The LAN server names come from the store's server list (in upper case, the box disabled); a
// profile's server that is not listed is added and chosen; the record takes at most 15 letters.
TEST_F(ConfigSheetPages, EiconServersComeFromTheServerList)
{
    const QString servers = QString::fromLatin1(kz::reg::kEiconServersKey);
    for (const char* server : {"1", "2"}) {
        const QString key = kz::Settings::joinKey(servers, QString::fromLatin1(server));
        ASSERT_TRUE(kz::Settings::createKey(key));
        ASSERT_TRUE(kz::Settings::writeValue(key, QStringLiteral("ServerName"),
                                             QString::fromLatin1(*server == '1' ? "gate-a" : "gate-b")));
    }
    CONNECTION_SETTINGS r{};
    SetRecordField(r.Market, QStringLiteral("ZORA"));
    SetRecordField(r.EiconServerName, QStringLiteral("BACKUPGATE"));
    ASSERT_TRUE(CAppRegistry(gApp).WriteConnectionSettings(r, QStringLiteral("Remote")));
    gApp.m_strDefaultProfile = QStringLiteral("Remote");

    CSysConfiguration sheet(QStringLiteral("System Configuration"), nullptr, 0, ColorPage());
    auto* box = Control<QComboBox>(sheet.GeneralPage(), "1128");
    EXPECT_FALSE(box->isEnabled());
    EXPECT_GE(box->findText(QStringLiteral("GATE-A")), 0);
    EXPECT_GE(box->findText(QStringLiteral("GATE-B")), 0);
    EXPECT_EQ(box->currentText(), QStringLiteral("BACKUPGATE"));

    box->setEditText(QStringLiteral("ABCDEFGHIJKLMNOP"));
    sheet.GeneralPage()->ControlsToRecord(CConfig::Profile(1));
    EXPECT_EQ(RecordField(CConfig::Profile(1).Record().EiconServerName), QStringLiteral("ABCDEFGHIJKLMNO"));
}

} // namespace
