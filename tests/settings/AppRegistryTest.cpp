/*
 * Exercises CAppRegistry against the settings store that SettingsTest provides. It covers the
 * start-up check LoadApplicationSettings, the tree that WriteDefaultSettings builds, connection
 * profiles, and user and member ids and default profiles. Each test builds a CAppRegistry over an
 * AppSettingsFields instance, then inspects those fields or reads the store directly through
 * kz::Settings at the key paths defined below. Tests that need a configured terminal call
 * configure first, which writes the defaults and then one profile, Main, for market CM. Results
 * are compared as ints: 1 where the call succeeded or the terminal is configured, 0 otherwise.
 */
#include "SettingsTestSupport.h"

#include "settings/CAppRegistry.h"
#include "settings/KzSettingNames.h"

#include <cstring>

namespace kzt_app_registry_test {

using kz::Settings;

namespace {

// Root of every key these tests touch; DefaultMarket is stored directly under it.
const QString kRoot = QStringLiteral("SOFTWARE\\ORMIX\\KOVAZORA-DSK");
// Holds the version, each market's default profile name, the user and member ids, and one subkey
// per connection profile.
const QString kApp = kRoot + QStringLiteral("\\Application Settings");
// Holds user subkeys, normally under a market level, with 0 as each market's template user.
const QString kUsers = kRoot + QStringLiteral("\\User Settings");

// Reads a value under kApp by its Latin-1 name; the checks below compare it with an empty QString
// where nothing was stored.
QString app(const char* name) { return Settings::readValue(kApp, QLatin1String(name)); }

// Builds a fully populated profile with fixed values in every field except the market and the two
// market protocols, so later checks can tell which fields were stored.
CONNECTION_SETTINGS profileRecord(const char* market, const char* primary, const char* secondary)
{
    // Value-initialised, so every field not set below is all zero bytes, which the byte comparison
    // in ProfileRoundTrip depends on.
    CONNECTION_SETTINGS r{};
    SetRecordField(r.Market, QLatin1String(market));
    SetRecordField(r.KeyBoard, QStringLiteral("IBM PS/2"));
    SetRecordField(r.LocalAddress, QStringLiteral("40001"));
    SetRecordField(r.LocalIPAddress, QStringLiteral("127.0.0.1"));
    SetRecordField(r.EiconServerName, QStringLiteral("EICON1"));
    SetRecordField(r.LogDrive, QStringLiteral("C"));
    SetRecordField(r.ReportDrive, QStringLiteral("D"));
    SetRecordField(r.InteractiveX25Address, QStringLiteral("9999"));
    SetRecordField(r.InteractiveX25CallData, QStringLiteral("C0"));
    SetRecordField(r.InteractiveProtocol, QStringLiteral("TCP"));
    SetRecordField(r.InteractiveIPAddress, QStringLiteral("127.0.0.1"));
    SetRecordField(r.InteractiveTCPPort, QStringLiteral("10250"));
    SetRecordField(r.PrimaryMarketProtocol, QLatin1String(primary));
    SetRecordField(r.PrimaryMarketAddressX25, QStringLiteral("PX25"));
    SetRecordField(r.PrimaryMarketCallDataX25, QStringLiteral("PCD"));
    SetRecordField(r.PrimaryMarketAddressUDP, QStringLiteral("239.1.1.1"));
    SetRecordField(r.PrimaryMarketCallDataUDP, QStringLiteral("34330"));
    SetRecordField(r.SecondaryMarketProtocol, QLatin1String(secondary));
    SetRecordField(r.SecondaryMarketAddressX25, QStringLiteral("SX25"));
    SetRecordField(r.SecondaryMarketCallDataX25, QStringLiteral("SCD"));
    SetRecordField(r.SecondaryMarketAddressUDP, QStringLiteral("239.1.1.2"));
    SetRecordField(r.SecondaryMarketCallDataUDP, QStringLiteral("34331"));
    return r;
}

} // namespace

// Every CAppRegistry a test creates works on the shared m_fields, so values loaded by one registry
// object can be checked through m_fields.
class AppRegistryTest : public SettingsTest
{
protected:
    // A terminal configured for market 0 with the profile "Main".
    void configure()
    {
        CAppRegistry reg(m_fields);
        // Defaults first; writing Main for CM then records Main as CM's default profile and CM as
        // the default market, which LoadApplicationSettings needs in order to return 1.
        ASSERT_EQ(reg.WriteDefaultSettings(), 1);
        ASSERT_EQ(reg.WriteConnectionSettings(profileRecord("CM", "UDP", "UDP"), QStringLiteral("Main")), 1);
    }
    AppSettingsFields m_fields;
};

// On a blank store the check fails without writing anything. WriteDefaultSettings then creates
// both keys, the version and empty default and id values, and the check still fails because no
// default market is set.
TEST_F(AppRegistryTest, FirstStartWritesTheDefaultTree)
{
    CAppRegistry reg(m_fields);
    EXPECT_EQ(reg.LoadApplicationSettings(), 0);
    // The check writes nothing.
    EXPECT_FALSE(Settings::keyExists(kApp));
    EXPECT_FALSE(Settings::keyExists(kUsers));

    ASSERT_EQ(reg.WriteDefaultSettings(), 1);
    EXPECT_TRUE(Settings::keyExists(kApp));
    EXPECT_TRUE(Settings::keyExists(kUsers));
    // User Settings exists after the defaults but holds no values of its own.
    EXPECT_TRUE(Settings::valueNames(kUsers).isEmpty());
    EXPECT_EQ(app("Version"), QStringLiteral("1.33.0"));
    for (const char* name : {"CMDefault", "ZORADefault", "CM User ID", "CM Member ID", "ZORA User ID", "ZORA Member ID"}) {
        EXPECT_TRUE(Settings::valueExists(kApp, QLatin1String(name))) << name;
        EXPECT_EQ(app(name), QString()) << name;
    }
    // DefaultMarket is created under the root key, not under Application Settings.
    EXPECT_TRUE(Settings::valueExists(kRoot, QStringLiteral("DefaultMarket")));
    // Still unconfigured: no default market.
    EXPECT_EQ(reg.LoadApplicationSettings(), 0);
}

// After configure, loading selects CM as profile 0 with role P and ZORA with role S. Market 0's
// connection and report records are both filled from the Main profile.
TEST_F(AppRegistryTest, ConfiguredTerminalLoadsBothMarkets)
{
    configure();
    CAppRegistry reg(m_fields);
    ASSERT_EQ(reg.LoadApplicationSettings(), 1);
    EXPECT_EQ(m_fields.m_ConnectionProfile, 0);
    EXPECT_EQ(m_fields.m_strDefaultProfile, QStringLiteral("Main"));
    EXPECT_EQ(m_fields.m_cMarketRole[0], 'P');
    EXPECT_EQ(m_fields.m_cMarketRole[1], 'S');
    EXPECT_EQ(RecordField(m_fields.m_Config[0].m_ConnectionSettings.LogDrive), QStringLiteral("C"));
    EXPECT_EQ(RecordField(m_fields.m_Config[0].m_ReportSettings.InteractiveTCPPort), QStringLiteral("10250"));
    // Market 1 has no profile: its record stays empty and its template user takes market 0's flags.
    EXPECT_EQ(RecordField(m_fields.m_Config[1].m_ConnectionSettings.Market), QString());
    // Template user keys are the market name followed by user 0.
    const QString cmTemplate = kUsers + QStringLiteral("\\CM\\0");
    const QString zoraTemplate = kUsers + QStringLiteral("\\ZORA\\0");
    EXPECT_EQ(Settings::readValue(cmTemplate, QStringLiteral("Menu")), QStringLiteral("1"));
    EXPECT_EQ(Settings::readValue(cmTemplate, QStringLiteral("IntRptPrint")), QStringLiteral("0"));
    // CM's template has no Font while ZORA's gets Verdana, so the comparison below covers only the
    // four flags the two templates share.
    EXPECT_FALSE(Settings::valueExists(cmTemplate, QStringLiteral("Font")));
    for (const char* name : {"Menu", "Toolbar", "IntRptPrint", "BstRptPrint"})
        EXPECT_EQ(Settings::readValue(zoraTemplate, QLatin1String(name)), Settings::readValue(cmTemplate, QLatin1String(name)));
    EXPECT_EQ(Settings::readValue(zoraTemplate, QStringLiteral("Font")), QStringLiteral("Verdana"));
    // Market 1's loaded user settings carry the Menu flag copied from market 0.
    EXPECT_EQ(m_fields.m_Config[1].m_UserSettings.Menu, 1);
}

// Ids, a newer Version and the configured defaults all survive a failed check. After User Settings
// is deleted, WriteDefaultSettings only recreates what is missing, and the check passes again.
TEST_F(AppRegistryTest, FailedCheckKeepsTheConfiguration)
{
    configure();
    CAppRegistry reg(m_fields);
    reg.SaveUserId(0, QStringLiteral("1234"));
    reg.SaveMemberId(1, QStringLiteral("M77"));
    // A version other than the default 1.33.0, to show that the defaults do not overwrite it.
    ASSERT_TRUE(Settings::writeValue(kApp, QStringLiteral("Version"), QStringLiteral("1.34.2")));
    // One lost key makes the check fail...
    ASSERT_TRUE(Settings::deleteKey(kUsers));
    EXPECT_EQ(reg.LoadApplicationSettings(), 0);
    // ... and the defaults then write only what is missing.
    ASSERT_EQ(reg.WriteDefaultSettings(), 1);
    EXPECT_EQ(Settings::readValue(kRoot, QStringLiteral("DefaultMarket")), QStringLiteral("CM"));
    EXPECT_EQ(app("CMDefault"), QStringLiteral("Main"));
    // Index 0 stored under CM and index 1 under ZORA, following the market order used throughout.
    EXPECT_EQ(app("CM User ID"), QStringLiteral("1234"));
    EXPECT_EQ(app("ZORA Member ID"), QStringLiteral("M77"));
    EXPECT_EQ(app("Version"), QStringLiteral("1.34.2"));
    EXPECT_TRUE(Settings::keyExists(kUsers));
    EXPECT_EQ(reg.LoadApplicationSettings(), 1);
}

// Each case rebuilds the store from the defaults, sets DefaultMarket and both default profile
// names, and optionally creates the profile keys. It then checks the result and
// m_ConnectionProfile.
TEST_F(AppRegistryTest, StartUpCheckCases)
{
    struct Case {
        const char* defaultMarket;
        const char* cmDefault;
        const char* zoraDefault;
        bool profileKey;
        int result;
        // Expected m_ConnectionProfile: 0 for CM, 1 for ZORA, -1 when DefaultMarket names neither
        // market. In the first case the index is already 1 although the check fails.
        int profileIndex;
    };
    const Case cases[] = {
        {"ZORA", "Main", "", true, 0, 1},       // the market's profile name is empty
        {"QXE", "Main", "Main", true, 0, -1},   // not a market name
        {"", "Main", "Main", true, 0, -1},      // no default market
        {"CM", "Main", "", false, 0, 0},        // the profile's key is missing
        {"ZORA", "", "Lend", true, 1, 1},
    };
    for (const Case& c : cases) {
        // Deleting SOFTWARE wipes the whole tree, so no case sees values left by the one before.
        Settings::deleteKey(QStringLiteral("SOFTWARE"));
        AppSettingsFields fields;
        CAppRegistry reg(fields);
        ASSERT_EQ(reg.WriteDefaultSettings(), 1);
        Settings::writeValue(kRoot, QStringLiteral("DefaultMarket"), QLatin1String(c.defaultMarket));
        Settings::writeValue(kApp, QStringLiteral("CMDefault"), QLatin1String(c.cmDefault));
        Settings::writeValue(kApp, QStringLiteral("ZORADefault"), QLatin1String(c.zoraDefault));
        // Both keys are made together, so the fourth case fails only because Main has no key. In
        // the last case CM's empty name does not matter, because only ZORA's profile is checked.
        if (c.profileKey) {
            Settings::createKey(kApp + QStringLiteral("\\Main"));
            Settings::createKey(kApp + QStringLiteral("\\Lend"));
        }
        EXPECT_EQ(reg.LoadApplicationSettings(), c.result) << c.defaultMarket << "/" << c.zoraDefault;
        EXPECT_EQ(fields.m_ConnectionProfile, c.profileIndex) << c.defaultMarket;
        // Only failing cases re-run the defaults, to show that whatever DefaultMarket holds, even
        // QXE or an empty value, is kept.
        if (c.result == 0) {
            // The defaults leave a configured default market alone.
            ASSERT_EQ(reg.WriteDefaultSettings(), 1);
            EXPECT_EQ(Settings::readValue(kRoot, QStringLiteral("DefaultMarket")), QLatin1String(c.defaultMarket));
        }
    }
}

// Writing Lend for ZORA sets ZORADefault and DefaultMarket. Of the 22 fields profileRecord fills,
// the four X.25 broadcast fields and the two interactive X.25 fields are not stored, leaving 16
// values.
TEST_F(AppRegistryTest, ProfileRoundTrip)
{
    CAppRegistry reg(m_fields);
    const CONNECTION_SETTINGS written = profileRecord("ZORA", "UDP", "UDP");
    ASSERT_EQ(reg.WriteConnectionSettings(written, QStringLiteral("Lend")), 1);
    EXPECT_EQ(app("ZORADefault"), QStringLiteral("Lend"));
    EXPECT_EQ(Settings::readValue(kRoot, QStringLiteral("DefaultMarket")), QStringLiteral("ZORA"));
    const QString key = kApp + QStringLiteral("\\Lend");
    // Stored value names are not always the field names, for example "Interactive TCP Port" for
    // InteractiveTCPPort.
    EXPECT_EQ(Settings::readValue(key, QStringLiteral("Interactive TCP Port")), QStringLiteral("10250"));
    // The X.25 broadcast values and the interactive X.25 fields are never written.
    EXPECT_FALSE(Settings::valueExists(key, QStringLiteral("PrimaryMarketAddressX25")));
    EXPECT_FALSE(Settings::valueExists(key, QStringLiteral("SecondaryMarketCallDataX25")));
    EXPECT_EQ(Settings::valueNames(key).size(), 16);

    CONNECTION_SETTINGS read;
    // Filling every byte with 0x5A shows what the read does: a field it never touches keeps 0x5A,
    // and a field it clears reads as zero.
    std::memset(&read, 0x5A, sizeof read);
    ASSERT_EQ(reg.ReadConnectionSettings(read, QStringLiteral("Lend")), 1);
    CONNECTION_SETTINGS expected = written;
    // What is not stored reads back empty, except the two fields with no stored value.
    std::memset(expected.PrimaryMarketAddressX25, 0, sizeof expected.PrimaryMarketAddressX25);
    std::memset(expected.PrimaryMarketCallDataX25, 0, sizeof expected.PrimaryMarketCallDataX25);
    std::memset(expected.SecondaryMarketAddressX25, 0, sizeof expected.SecondaryMarketAddressX25);
    std::memset(expected.SecondaryMarketCallDataX25, 0, sizeof expected.SecondaryMarketCallDataX25);
    // The interactive X.25 fields are left untouched by the read, so they still hold the fill.
    std::memset(expected.InteractiveX25Address, 0x5A, sizeof expected.InteractiveX25Address);
    std::memset(expected.InteractiveX25CallData, 0x5A, sizeof expected.InteractiveX25CallData);
    EXPECT_EQ(std::memcmp(&read, &expected, sizeof read), 0);
}

TEST_F(AppRegistryTest, TcpProfileKeepsEarlierUdpValues)
{
    CAppRegistry reg(m_fields);
    ASSERT_EQ(reg.WriteConnectionSettings(profileRecord("CM", "UDP", "UDP"), QStringLiteral("Main")), 1);
    CONNECTION_SETTINGS tcp = profileRecord("CM", "TCP", "X25");
    SetRecordField(tcp.PrimaryMarketAddressUDP, QStringLiteral("239.9.9.9"));
    ASSERT_EQ(reg.WriteConnectionSettings(tcp, QStringLiteral("Main")), 1);
    const QString key = kApp + QStringLiteral("\\Main");
    EXPECT_EQ(Settings::readValue(key, QStringLiteral("PrimaryMarketProtocol")), QStringLiteral("TCP"));
    EXPECT_EQ(Settings::readValue(key, QStringLiteral("PrimaryMarketAddressUDP")), QStringLiteral("239.1.1.1"));
    EXPECT_EQ(Settings::readValue(key, QStringLiteral("SecondaryMarketAddressUDP")), QStringLiteral("239.1.1.2"));
}

// A record with an empty market still writes its profile key, but the call returns 0 and leaves
// both default profile names and DefaultMarket empty.
TEST_F(AppRegistryTest, ProfileWithoutMarketTouchesNoDefaults)
{
    CAppRegistry reg(m_fields);
    ASSERT_EQ(reg.WriteDefaultSettings(), 1);
    EXPECT_EQ(reg.WriteConnectionSettings(profileRecord("", "UDP", "UDP"), QStringLiteral("Odd")), 0);
    EXPECT_EQ(Settings::readValue(kApp + QStringLiteral("\\Odd"), QStringLiteral("LogDrive")), QStringLiteral("C"));
    EXPECT_EQ(app("CMDefault"), QString());
    EXPECT_EQ(app("ZORADefault"), QString());
    EXPECT_EQ(Settings::readValue(kRoot, QStringLiteral("DefaultMarket")), QString());
}

// Stored values longer than a field are cut to what the field holds. ZORAXYZ comes back as ZORA,
// C:\\long as C:\\, and a 40-character address keeps 20 characters.
TEST_F(AppRegistryTest, OverlongValuesAreCutToTheField)
{
    const QString key = kApp + QStringLiteral("\\Long");
    ASSERT_TRUE(Settings::createKey(key));
    ASSERT_TRUE(Settings::writeValue(key, QStringLiteral("Market"), QStringLiteral("ZORAXYZ")));
    ASSERT_TRUE(Settings::writeValue(key, QStringLiteral("LogDrive"), QStringLiteral("C:\\long")));
    ASSERT_TRUE(Settings::writeValue(key, QStringLiteral("Interactive IP Address"), QString(40, u'9')));
    CAppRegistry reg(m_fields);
    CONNECTION_SETTINGS r{};
    ASSERT_EQ(reg.ReadConnectionSettings(r, QStringLiteral("Long")), 1);
    EXPECT_EQ(RecordField(r.Market), QStringLiteral("ZORA"));
    EXPECT_EQ(RecordField(r.LogDrive), QStringLiteral("C:\\"));
    EXPECT_EQ(RecordField(r.InteractiveIPAddress), QString(20, u'9'));
    // The byte after the 20 kept characters is zero, so the cut string stays terminated.
    EXPECT_EQ(r.InteractiveIPAddress[20], 0);
}

// Reading a profile that has no key still returns 1, creates the key and leaves the record empty.
TEST_F(AppRegistryTest, ReadingAnUnknownProfileCreatesItsKey)
{
    CAppRegistry reg(m_fields);
    CONNECTION_SETTINGS r{};
    EXPECT_EQ(reg.ReadConnectionSettings(r, QStringLiteral("Fresh")), 1);
    EXPECT_TRUE(Settings::keyExists(kApp + QStringLiteral("\\Fresh")));
    EXPECT_EQ(RecordField(r.Market), QString());
}

// With no logon, SetDefaultRegistryValues writes ColorScheme for template user 0 of the current
// market, CM, and copies it into m_strColorScheme.
TEST_F(AppRegistryTest, LookDefaultsAtBroadcastUp)
{
    configure();
    CAppRegistry reg(m_fields);
    ASSERT_EQ(reg.LoadApplicationSettings(), 1);
    // Before any logon the user is the template user "0" of the current market.
    EXPECT_EQ(reg.SetDefaultRegistryValues(), 1);
    EXPECT_EQ(Settings::readValue(kUsers + QStringLiteral("\\CM\\0"), QStringLiteral("ColorScheme")), QStringLiteral("KovaZora"));
    EXPECT_EQ(m_fields.m_strColorScheme, QStringLiteral("KovaZora"));

    // A user whose key does not exist: the default cannot be stored and the result says so.
    m_fields.m_lCurrentUserId = 55;
    m_fields.m_strColorScheme = QStringLiteral("old");
    EXPECT_EQ(reg.SetDefaultRegistryValues(), 0);
    EXPECT_FALSE(Settings::keyExists(kUsers + QStringLiteral("\\CM\\55")));
}

// With only Application Settings present, the defaults for user 9 go straight under User Settings
// with no market level. Exactly these six names are written, and m_strColorScheme stays empty.
TEST_F(AppRegistryTest, LookDefaultsWithoutUserSettingsKey)
{
    ASSERT_TRUE(Settings::createKey(kApp));
    m_fields.m_lCurrentUserId = 9;
    CAppRegistry reg(m_fields);
    EXPECT_EQ(reg.SetDefaultRegistryValues(), 1);
    const QString key = kUsers + QStringLiteral("\\9");
    EXPECT_EQ(Settings::valueNames(key),
              (QStringList{"BstRptPrint", "ColorScheme", "IntRptPrint", "Menu", "Theme", "Toolbar"}));
    EXPECT_EQ(m_fields.m_strColorScheme, QString());
}

// Index 0 is CM and index 1 is ZORA. Index 2 stores nothing, so only two values exist.
// WriteDefaultProfileByName takes a market name and returns 0 for an unknown one, and
// ReadDefaultProfile gives an empty string for index 3.
TEST_F(AppRegistryTest, IdsAndDefaultProfiles)
{
    CAppRegistry reg(m_fields);
    reg.SaveUserId(1, QStringLiteral("777"));
    reg.SaveMemberId(0, QStringLiteral("M1"));
    reg.SaveUserId(2, QStringLiteral("nope"));
    QString out;
    // The readers also return the value, and that return value is what is compared here.
    EXPECT_EQ(reg.ReadUserId(out, 1), QStringLiteral("777"));
    EXPECT_EQ(reg.ReadMemberId(out, 0), QStringLiteral("M1"));
    EXPECT_EQ(Settings::valueNames(kApp), (QStringList{"CM Member ID", "ZORA User ID"}));
    EXPECT_EQ(reg.WriteDefaultProfileByName(QStringLiteral("ZORA"), QStringLiteral("Lend")), 1);
    EXPECT_EQ(reg.WriteDefaultProfileByName(QStringLiteral("XX"), QStringLiteral("Lend")), 0);
    EXPECT_EQ(reg.ReadDefaultProfile(out, 1), QStringLiteral("Lend"));
    EXPECT_EQ(reg.ReadDefaultProfile(out, 3), QString());
    EXPECT_EQ(reg.WriteDefaultMarket(QStringLiteral("ZORA")), 1);
    EXPECT_EQ(reg.ReadDefaultMarket(out), QStringLiteral("ZORA"));
}

} // namespace kzt_app_registry_test
