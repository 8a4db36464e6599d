// Broadcast settings that cannot work: the group, the port and the interface address each on
// their own, and the logon's report of a market's settings as the settings file holds them.
#include "LogCapture.h"
#include "hostcomm/BroadcastSettings.h"
#include "platform/KzMessageBox.h"
#include "platform/KzNetAddress.h"
#include "session/CAppSession.h"
#include "settings/AppSettingsFields.h"

#include <gtest/gtest.h>

namespace kzt_broadcast_settings_test {
namespace {

TEST(BroadcastSettings, EachSettingIsJudgedOnItsOwn)
{
    const struct {
        const char* group;
        bool multicast;
    } groups[] = {{"239.1.1.1", true},   {"224.0.0.0", true},     {"239.255.255.255", true}, {" 239.9.9.9 ", true},
                  {"999.1.1.1", false},  {"223.255.255.255", false}, {"240.0.0.1", false},   {"127.0.0.1", false},
                  {"239.1.1", false},    {"239.1.1.1.1", false},  {"239.01.1.1x", false},   {"", false},
                  {"2390.1.1.1", false}, {"-239.1.1.1", false}};
    for (const auto& g : groups)
        EXPECT_EQ(kz::IsMulticastGroup(g.group), g.multicast) << g.group;

    // Ports are accepted from 1 to 65535. Refused are zero, values past either end, a negative
    // value, an empty or partly numeric string, a number written with leading zeros, and a
    // twenty-digit number too large for any standard integer type.
    const struct {
        const char* port;
        bool usable;
    } ports[] = {{"1", true},      {"65535", true}, {"11157", true}, {"0", false},    {"65536", false}, {"-70000", false},
                 {"70000", false}, {"", false},     {"12a", false},  {"000001", false}, {"99999999999999999999", false}};
    for (const auto& p : ports)
        EXPECT_EQ(kz::IsPortNumber(p.port), p.usable) << p.port;

    // Any interface, the loopback every machine has, and an address from the documentation range
    // that no interface here has.
    EXPECT_TRUE(kz::IsLocalInterfaceAddress(""));
    EXPECT_TRUE(kz::IsLocalInterfaceAddress("0.0.0.0"));
    EXPECT_TRUE(kz::IsLocalInterfaceAddress("127.0.0.1"));
    EXPECT_FALSE(kz::IsLocalInterfaceAddress("192.0.2.77"));
    // Only numeric addresses count: a host name is refused even where it names the loopback.
    EXPECT_FALSE(kz::IsLocalInterfaceAddress("localhost"));
}

// Runs ReportUnusableBroadcast against profile 1's connection settings, with both markets given
// UDP groups, ports and the loopback interface, all usable, so each test breaks just the field it
// is about. Every global SetUp touches is saved first and put back in TearDown, so later tests see
// the application state unchanged.
class BroadcastAtLogon : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved[0] = gApp.m_Config[0];
        m_saved[1] = gApp.m_Config[1];
        m_savedProfile = gApp.m_ConnectionProfile;
        m_savedRoles[0] = gApp.m_cMarketRole[0];
        m_savedRoles[1] = gApp.m_cMarketRole[1];
        // Profile 1 selects m_Config[1], the record filled in below; market 0 is given role 'P'
        // and market 1 role 'S'.
        gApp.m_ConnectionProfile = 1;
        gApp.m_cMarketRole[0] = 'P';
        gApp.m_cMarketRole[1] = 'S';
        CONNECTION_SETTINGS& r = gApp.m_Config[1].m_ConnectionSettings;
        r = CONNECTION_SETTINGS{};
        SetRecordField(r.PrimaryMarketProtocol, QStringLiteral("UDP"));
        SetRecordField(r.PrimaryMarketAddressUDP, QStringLiteral("239.40.0.1"));
        SetRecordField(r.PrimaryMarketCallDataUDP, QStringLiteral("7201"));
        SetRecordField(r.SecondaryMarketProtocol, QStringLiteral("UDP"));
        SetRecordField(r.SecondaryMarketAddressUDP, QStringLiteral("239.40.0.2"));
        SetRecordField(r.SecondaryMarketCallDataUDP, QStringLiteral("7202"));
        SetRecordField(r.LocalIPAddress, QStringLiteral("127.0.0.1"));
    }
    void TearDown() override
    {
        gApp.m_Config[0] = m_saved[0];
        gApp.m_Config[1] = m_saved[1];
        gApp.m_ConnectionProfile = m_savedProfile;
        gApp.m_cMarketRole[0] = m_savedRoles[0];
        gApp.m_cMarketRole[1] = m_savedRoles[1];
    }
    // The application log as the terminal's writer would receive it.
    QString AppLog() const
    {
        QString all;
        for (const std::string& line : m_log.Log())
            all += QString::fromStdString(line) + QLatin1Char('\n');
        return all;
    }

    LogCapture m_log;
    ConfigRecords m_saved[2];
    int m_savedProfile = -1;
    char m_savedRoles[2] = {0, 0};
    // Collects the text of each message box raised during a test, read back through texts() and
    // emptied by clear().
    kz::MessageBoxRecorder m_boxes;
};

TEST_F(BroadcastAtLogon, UsableSettingsSayNothing)
{
    // True means nothing was reported: no box was raised and no log line mentions Broadcast.
    EXPECT_TRUE(hostcomm::ReportUnusableBroadcast(0));
    EXPECT_TRUE(hostcomm::ReportUnusableBroadcast(1));
    EXPECT_TRUE(m_boxes.texts().empty());
    EXPECT_FALSE(AppLog().contains(QStringLiteral("Broadcast")));
}

TEST_F(BroadcastAtLogon, ABadGroupAndPortOfTheLendingMarketAreNamedInABoxAndTheLog)
{
    CONNECTION_SETTINGS& r = gApp.m_Config[1].m_ConnectionSettings;
    SetRecordField(r.SecondaryMarketAddressUDP, QStringLiteral("999.1.1.1"));
    SetRecordField(r.SecondaryMarketCallDataUDP, QStringLiteral("-70000"));
    // The capital market reads the primary fields, which can work.
    EXPECT_TRUE(hostcomm::ReportUnusableBroadcast(0));
    EXPECT_TRUE(m_boxes.texts().empty());

    // Market 1 reads the secondary fields. Both faults land in a single box, each quoted with its
    // ZORA label, the value as typed and the reason, and the same labels and values also reach the
    // application log.
    EXPECT_FALSE(hostcomm::ReportUnusableBroadcast(1));
    ASSERT_EQ(m_boxes.texts().size(), 1u);
    const QString box = m_boxes.texts().front();
    EXPECT_TRUE(box.contains(QStringLiteral("ZORA Broadcast Multicast \"999.1.1.1\": not a multicast group"))) << box.toStdString();
    EXPECT_TRUE(box.contains(QStringLiteral("ZORA Broadcast Port ID \"-70000\": not a port (1-65535)"))) << box.toStdString();
    const QString log = AppLog();
    EXPECT_TRUE(log.contains(QStringLiteral("ZORA Broadcast Multicast \"999.1.1.1\""))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("ZORA Broadcast Port ID \"-70000\""))) << log.toStdString();
}

TEST_F(BroadcastAtLogon, AnInterfaceTheMachineHasNotIsNamedForTheCapitalMarketAndAnotherProtocolIsLeftAlone)
{
    CONNECTION_SETTINGS& r = gApp.m_Config[1].m_ConnectionSettings;
    // Market 0 is refused for an interface address the machine lacks, and its box labels the field
    // CM.
    SetRecordField(r.LocalIPAddress, QStringLiteral("192.0.2.77"));
    EXPECT_FALSE(hostcomm::ReportUnusableBroadcast(0));
    ASSERT_EQ(m_boxes.texts().size(), 1u);
    EXPECT_TRUE(m_boxes.texts().front().contains(QStringLiteral("CM Broadcast IP Address \"192.0.2.77\"")));

    m_boxes.clear();
    // With a protocol other than UDP the broadcast fields are not judged, so the same unknown
    // interface now passes without a box.
    SetRecordField(r.PrimaryMarketProtocol, QStringLiteral("X25"));
    EXPECT_TRUE(hostcomm::ReportUnusableBroadcast(0));
    EXPECT_TRUE(m_boxes.texts().empty());
}

} // namespace
} // namespace kzt_broadcast_settings_test
