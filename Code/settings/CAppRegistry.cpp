/*
 * Reads and writes the terminal's settings tree through one CRegistry member. The value calls
 * (QueryString, WriteString, ValueExists) name no key, so each method first opens or creates the
 * key it needs and then works on that key's values. LoadApplicationSettings checks at start-up
 * that the two top-level keys, a default market and that market's profile exist, and it fills both
 * markets' ConfigRecords in the session. When it returns 0, WriteDefaultSettings adds only the
 * values that are missing. Markets are the indices 0 and 1, which MarketName and MarketIndex map
 * to and from the stored market names.
 */
#include "settings/CAppRegistry.h"

#include "settings/KzSettingNames.h"
#include "settings/KzSettings.h"

#include <cstring>

using namespace kz::reg;
using kz::Settings;

namespace {

// The fields that a default-constructed CAppRegistry binds to. The reference is taken at
// construction, so a later SetSessionFields does not move objects that already exist.
AppSettingsFields* g_session = nullptr;
// Used when nothing is registered, so a default-constructed object always has fields to fill.
// Every such object shares this one instance.
AppSettingsFields g_fallbackSession;

const char* const kDefaultVersion = "1.33.0";

} // namespace

// Clears the whole field first, so every byte after the text is zero. It then copies at most
// width-1 bytes, which always leaves a terminating zero. Example: a width of 4 (LogDrive) and the
// text "C:\Logs" keep "C:\" and a zero.
void SetRecordField(char* field, std::size_t width, const QString& text)
{
    std::memset(field, 0, width);
    // A zero width returns here, because width - 1 below would wrap to the largest size_t.
    if (width == 0)
        return;
    const QByteArray bytes = text.toLatin1();
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(bytes.size()), width - 1);
    std::memcpy(field, bytes.constData(), n);
}

// Stops at the first zero or at the width, so a field filled to its full width with no terminator
// still reads only its own bytes.
QString RecordField(const char* field, std::size_t width)
{
    std::size_t n = 0;
    while (n < width && field[n] != 0)
        ++n;
    return QString::fromLatin1(field, static_cast<qsizetype>(n));
}

// Skips spaces, tabs and line breaks, takes one optional sign, then reads digits up to the first
// non-digit and ignores the rest. Example: " 42px" gives 42, "-7,3" gives -7 and "abc" gives 0.
int LeadingNumber(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n' || text[i] == u'\r'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    long long v = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        v = v * 10 + (text[i].unicode() - u'0');
        // The magnitude stops at 2^31 so that a negative text can still reach INT_MIN. Example:
        // "-99999999999" gives -2147483648.
        if (v > 2147483648LL)
            v = 2147483648LL;   // clamp instead of overflowing
    }
    if (negative)
        v = -v;
    // After the clamp, only a positive value can lie outside the int range. Example: "99999999999"
    // gives 2147483647.
    if (v > 2147483647LL)
        v = 2147483647LL;
    return static_cast<int>(v);
}

CAppRegistry::CAppRegistry(AppSettingsFields& session) : m_Session(session) {}

// Binds to the fields that are registered when the object is built. Objects built before
// SetSessionFields keep the fallback.
CAppRegistry::CAppRegistry() : m_Session(g_session ? *g_session : g_fallbackSession) {}

CAppRegistry::~CAppRegistry() = default;

// Affects only objects default-constructed afterwards. Passing nullptr sends later objects back to
// the fallback.
void CAppRegistry::SetSessionFields(AppSettingsFields* session)
{
    g_session = session;
}

// Any index other than 0 or 1 gives an empty name, which MarketUserKey passes on as an empty key.
QString CAppRegistry::MarketName(int market)
{
    if (market == 0)
        return QString::fromLatin1(kMarketNameCM);
    if (market == 1)
        return QString::fromLatin1(kMarketNameZORA);
    return QString();
}

// The comparison is exact and case-sensitive. Any other text, including an empty one, gives -1.
int CAppRegistry::MarketIndex(const QString& marketName)
{
    if (marketName == QLatin1String(kMarketNameCM))
        return 0;
    if (marketName == QLatin1String(kMarketNameZORA))
        return 1;
    return -1;
}

// Every id below 1 becomes "0", so unset and negative ids share one user key name.
QString CAppRegistry::UserIdText(long long id)
{
    return id < 1 ? QStringLiteral("0") : QString::number(id);
}

QString CAppRegistry::RootKey() { return QString::fromLatin1(kRootKey); }
QString CAppRegistry::AppSettingsKey() { return QString::fromLatin1(kAppSettingsKey); }
QString CAppRegistry::UserSettingsKey() { return QString::fromLatin1(kUserSettingsKey); }

// Example: market 1 gives the user settings key joined with the second market's name, and market 2
// gives an empty key.
QString CAppRegistry::MarketUserKey(int market)
{
    const QString name = MarketName(market);
    return name.isEmpty() ? QString() : Settings::joinKey(UserSettingsKey(), name);
}

// ---- start-up check and first-start defaults ----

int CAppRegistry::LoadApplicationSettings()
{
    // At start, before the user trusts a setting to be kept: a store that cannot be written is
    // said now (once), not found out one lost change at a time.
    Settings::checkWritable();
    // Checks 1 to 6 write nothing: a failed check means "not configured".
    if (!CRegistry::KeyExists(m_hRoot, AppSettingsKey()))
        return 0;
    // KeyExists is called through the class with the root, so these checks open nothing on
    // m_Registry.
    if (!CRegistry::KeyExists(m_hRoot, UserSettingsKey()))
        return 0;

    QString marketName;
    // Opens the root so that the QueryString below reads the default market from it.
    if (!m_Registry.CreateKeyPath(m_hRoot, RootKey(), QString(), 1))
        return 0;
    m_Registry.QueryString(marketName, QString::fromLatin1(kDefaultMarket));
    if (marketName.isEmpty())
        return 0;

    // An unknown market name stores -1 and carries on. ReadDefaultProfileByName then passes market
    // -1, gets an empty profile, and the next check returns 0.
    m_Session.m_ConnectionProfile = MarketIndex(marketName);

    QString profile;
    ReadDefaultProfileByName(profile, marketName);
    // The profile name is kept in the session even when it is empty.
    m_Session.m_strDefaultProfile = profile;
    if (profile.isEmpty())
        return 0;
    // The named profile must have its own key under the application key.
    if (!CRegistry::KeyExists(m_hRoot, Settings::joinKey(AppSettingsKey(), profile)))
        return 0;

    const int active = m_Session.m_ConnectionProfile;
    const QString templateUser = QString::fromLatin1(kTemplateUser);
    // Only the default market's template user is checked here. When its view preferences are
    // incomplete, the template defaults are written for that market.
    if (active >= 0 && active <= 1) {
        // Creates the template-user key if it is missing, so the read below has a key to open.
        m_Registry.CreateKeyPath(m_hRoot, MarketUserKey(active), templateUser, 1);
        if (!ReadUserPreferences(m_Session.m_Config[active].m_UserSettings, templateUser, static_cast<short>(active)))
            WriteTemplateUserDefaults();
    }

    // Both markets are loaded, not only the default one. Each market's profile name comes from its
    // own default-profile value.
    for (short i = 0; i < 2; ++i) {
        QString name;
        ReadDefaultProfile(name, i);
        ReadConnectionSettings(m_Session.m_Config[i].m_ConnectionSettings, name);
        // The report record starts as an exact copy of the connection record.
        m_Session.m_Config[i].m_ReportSettings = m_Session.m_Config[i].m_ConnectionSettings;
        if (!ReadUserPreferences(m_Session.m_Config[i].m_UserSettings, templateUser, i)) {
            // A market whose template preferences cannot be read takes market 0's preferences and
            // writes them back, so the next start finds them. For i == 0 this copies the record
            // onto itself. On a first start, WriteUserPreferences writes fixed template values
            // instead of this record.
            m_Session.m_Config[i].m_UserSettings = m_Session.m_Config[0].m_UserSettings;
            WriteUserPreferences(m_Session.m_Config[i].m_UserSettings, templateUser, i);
        }
    }
    // Once every check passes, market 0 is marked primary and market 1 secondary.
    m_Session.m_cMarketRole[0] = 'P';
    m_Session.m_cMarketRole[1] = 'S';
    return 1;
}

int CAppRegistry::WriteDefaultSettings()
{
    // Runs after any failed start-up check, also on a terminal that is configured but lost one
    // key: only values that are missing are written, so its default market, profile names and
    // last ids survive.
    auto writeMissing = [this](const char* name, const QString& value) {
        // ValueExists acts on the key opened last, so each group of values is written only after
        // its key has been opened.
        if (m_Registry.ValueExists(QString::fromLatin1(name)))
            return 1;
        return m_Registry.WriteString(QString::fromLatin1(name), value);
    };

    if (!m_Registry.CreateKeyPath(m_hRoot, RootKey(), QString(), 1))
        return 0;
    // An empty default market is written, so LoadApplicationSettings keeps failing its
    // default-market check until WriteConnectionSettings stores a market.
    if (!writeMissing(kDefaultMarket, QString()))
        return 0;

    if (!m_Registry.CreateKeyPath(m_hRoot, AppSettingsKey(), QString(), 1))
        return 0;
    // The default profile names and both markets' user and member ids start empty.
    for (const char* name : {kCMDefault, kZORADefault, kCMUserID, kCMMemberID, kZORAUserID, kZORAMemberID}) {
        if (!writeMissing(name, QString()))
            return 0;
    }
    // The result of the version write is not checked, so it cannot fail the defaults.
    writeMissing(kVersion, QString::asprintf("%d.%d.%d", 1, 33, 0));

    if (!m_Registry.CreateKeyPath(m_hRoot, RootKey(), QString(), 1))
        return 0;
    // Only the user settings key is created here. No values are written under it.
    if (!m_Registry.CreateKeyPath(m_hRoot, UserSettingsKey(), QString(), 1))
        return 0;
    return 1;
}

// ---- connection profiles ----

int CAppRegistry::ReadConnectionSettings(CONNECTION_SETTINGS& r, const QString& profile)
{
    // The result of the open is not checked, and the method returns 1 in every case.
    m_Registry.CreateKeyPath(m_hRoot, AppSettingsKey(), profile, 1);
    auto read = [this](const char* name) {
        QString v;
        m_Registry.QueryString(v, QString::fromLatin1(name));
        return v;
    };
    // Each value is cut to its field's width less one. The two interactive X.25 fields are not
    // touched and keep what the record already held.
    SetRecordField(r.Market, read(kMarket));
    SetRecordField(r.KeyBoard, read(kKeyBoard));
    SetRecordField(r.LocalAddress, read(kLocalAddress));
    SetRecordField(r.LocalIPAddress, read(kLocalIPAddress));
    SetRecordField(r.LogDrive, read(kLogDrive));
    SetRecordField(r.ReportDrive, read(kReportDrive));
    SetRecordField(r.InteractiveProtocol, read(kInteractiveProtocol));
    SetRecordField(r.EiconServerName, read(kEiconServerName));
    SetRecordField(r.InteractiveIPAddress, read(kInteractiveIPAddress));
    SetRecordField(r.InteractiveTCPPort, read(kInteractiveTCPPort));
    SetRecordField(r.PrimaryMarketProtocol, read(kPrimaryMarketProtocol));
    SetRecordField(r.PrimaryMarketAddressX25, read(kPrimaryMarketAddressX25));
    SetRecordField(r.PrimaryMarketCallDataX25, read(kPrimaryMarketCallDataX25));
    SetRecordField(r.PrimaryMarketAddressUDP, read(kPrimaryMarketAddressUDP));
    SetRecordField(r.PrimaryMarketCallDataUDP, read(kPrimaryMarketCallDataUDP));
    SetRecordField(r.SecondaryMarketProtocol, read(kSecondaryMarketProtocol));
    SetRecordField(r.SecondaryMarketAddressX25, read(kSecondaryMarketAddressX25));
    SetRecordField(r.SecondaryMarketCallDataX25, read(kSecondaryMarketCallDataX25));
    SetRecordField(r.SecondaryMarketAddressUDP, read(kSecondaryMarketAddressUDP));
    SetRecordField(r.SecondaryMarketCallDataUDP, read(kSecondaryMarketCallDataUDP));
    return 1;
}

// Writes the profile's values under its own key, then records it as its market's default profile
// and records the market as the default market. The first failed write returns 0, and the values
// written before it stay in the store.
int CAppRegistry::WriteConnectionSettings(const CONNECTION_SETTINGS& r, const QString& profile)
{
    if (!m_Registry.CreateKeyPath(m_hRoot, AppSettingsKey(), profile, 1))
        return 0;
    auto write = [this](const char* name, const QString& value) {
        return m_Registry.WriteString(QString::fromLatin1(name), value) != 0;
    };
    const QString primary = RecordField(r.PrimaryMarketProtocol);
    const QString secondary = RecordField(r.SecondaryMarketProtocol);
    if (!write(kMarket, RecordField(r.Market)) || !write(kKeyBoard, RecordField(r.KeyBoard))
        || !write(kLocalAddress, RecordField(r.LocalAddress)) || !write(kLocalIPAddress, RecordField(r.LocalIPAddress))
        || !write(kLogDrive, RecordField(r.LogDrive)) || !write(kReportDrive, RecordField(r.ReportDrive))
        || !write(kInteractiveProtocol, RecordField(r.InteractiveProtocol))
        || !write(kEiconServerName, RecordField(r.EiconServerName))
        || !write(kInteractiveIPAddress, RecordField(r.InteractiveIPAddress))
        || !write(kInteractiveTCPPort, RecordField(r.InteractiveTCPPort))
        || !write(kPrimaryMarketProtocol, primary))
        return 0;
    // The UDP address and call data are written only when the protocol text is exactly "UDP". For
    // any other protocol, the stored UDP values stay as they were.
    if (primary == QLatin1String("UDP")
        && (!write(kPrimaryMarketAddressUDP, RecordField(r.PrimaryMarketAddressUDP))
            || !write(kPrimaryMarketCallDataUDP, RecordField(r.PrimaryMarketCallDataUDP))))
        return 0;
    if (!write(kSecondaryMarketProtocol, secondary))
        return 0;
    if (secondary == QLatin1String("UDP")
        && (!write(kSecondaryMarketAddressUDP, RecordField(r.SecondaryMarketAddressUDP))
            || !write(kSecondaryMarketCallDataUDP, RecordField(r.SecondaryMarketCallDataUDP))))
        return 0;

    // The record's market field decides whether this profile becomes market 0's or market 1's
    // default.
    const QString market = RecordField(r.Market);
    if (!m_Registry.CreateKeyPath(m_hRoot, AppSettingsKey(), QString(), 1))
        return 0;
    const int index = MarketIndex(market);
    // A market text that matches neither name fails here, after the profile's values have already
    // been written.
    if (index < 0)
        return 0;
    if (!write(index == 0 ? kCMDefault : kZORADefault, profile))
        return 0;
    // Reopens the root because the default market is stored there, not under the application key.
    if (!m_Registry.CreateKeyPath(m_hRoot, RootKey(), QString(), 1))
        return 0;
    return write(kDefaultMarket, market) ? 1 : 0;
}

QString CAppRegistry::ReadDefaultMarket(QString& out)
{
    return m_Registry.ReadString(out, m_hRoot, RootKey(), QString(), QString::fromLatin1(kDefaultMarket));
}

// A market other than 0 or 1 gives an empty text without touching the store.
QString CAppRegistry::ReadDefaultProfile(QString& out, short market)
{
    out.clear();
    if (market != 0 && market != 1)
        return out;
    return m_Registry.ReadString(out, m_hRoot, AppSettingsKey(), QString(),
                                 QString::fromLatin1(market == 0 ? kCMDefault : kZORADefault));
}

// An unknown name maps to -1, and so to an empty profile.
QString CAppRegistry::ReadDefaultProfileByName(QString& out, const QString& marketName)
{
    return ReadDefaultProfile(out, static_cast<short>(MarketIndex(marketName)));
}

namespace {
// Picks a market's user-id or member-id value name. It returns null for any other market, which
// the callers below turn into doing nothing or into an empty result.
const char* idValueName(short market, bool member)
{
    if (market == 0)
        return member ? kCMMemberID : kCMUserID;
    if (market == 1)
        return member ? kZORAMemberID : kZORAUserID;
    return nullptr;
}
} // namespace

// Nothing is written when the market is unknown or the application key cannot be opened, and no
// result is returned.
void CAppRegistry::SaveUserId(short market, const QString& id)
{
    const char* name = idValueName(market, false);
    if (name && m_Registry.CreateKeyPath(m_hRoot, AppSettingsKey(), QString(), 1))
        m_Registry.WriteString(QString::fromLatin1(name), id);
}

void CAppRegistry::SaveMemberId(short market, const QString& id)
{
    const char* name = idValueName(market, true);
    if (name && m_Registry.CreateKeyPath(m_hRoot, AppSettingsKey(), QString(), 1))
        m_Registry.WriteString(QString::fromLatin1(name), id);
}

QString CAppRegistry::ReadUserId(QString& out, short market)
{
    // Cleared first, so an unknown market returns an empty text.
    out.clear();
    const char* name = idValueName(market, false);
    return name ? m_Registry.ReadString(out, m_hRoot, AppSettingsKey(), QString(), QString::fromLatin1(name)) : out;
}

QString CAppRegistry::ReadMemberId(QString& out, short market)
{
    out.clear();
    const char* name = idValueName(market, true);
    return name ? m_Registry.ReadString(out, m_hRoot, AppSettingsKey(), QString(), QString::fromLatin1(name)) : out;
}

int CAppRegistry::WriteDefaultMarket(const QString& marketName)
{
    if (!m_Registry.CreateKeyPath(m_hRoot, RootKey(), QString(), 1))
        return 0;
    return m_Registry.WriteString(QString::fromLatin1(kDefaultMarket), marketName);
}

// Records the profile as the market's default without checking that the profile's key exists.
int CAppRegistry::WriteDefaultProfile(short market, const QString& profile)
{
    if (market != 0 && market != 1)
        return 0;
    if (!m_Registry.CreateKeyPath(m_hRoot, AppSettingsKey(), QString(), 1))
        return 0;
    return m_Registry.WriteString(QString::fromLatin1(market == 0 ? kCMDefault : kZORADefault), profile);
}

int CAppRegistry::WriteDefaultProfileByName(const QString& marketName, const QString& profile)
{
    return WriteDefaultProfile(static_cast<short>(MarketIndex(marketName)), profile);
}

// ---- look defaults at broadcast-up ----

int CAppRegistry::SetDefaultRegistryValues()
{
    // Both branches below act on the current user's key, named by UserIdText, so user ids below 1
    // share the key "0".
    const QString user = UserIdText(m_Session.m_lCurrentUserId);
    const QString marketKey = MarketUserKey(m_Session.m_nCurrentMarket);
    const QString flags[] = {QString::fromLatin1(kMenu), QString::fromLatin1(kToolbar),
                             QString::fromLatin1(kIntRptPrint), QString::fromLatin1(kBstRptPrint)};

    // When the user settings key exists, the colour scheme is filled in if missing and the theme
    // is read. Otherwise, the template user's six values are copied into the current user's key.
    if (CRegistry::KeyExists(m_hRoot, UserSettingsKey())) {
        // The market's user key is opened, never created: on a fresh key tree the write below
        // fails and the frame reports it.
        const bool open = !marketKey.isEmpty() && m_Registry.CreateKeyPath(m_hRoot, marketKey, user, 0);
        // A failed open closes the registry object, so the reads and the write below are not left
        // acting on a key that an earlier call opened.
        if (!open)
            m_Registry.Close();
        QString scheme;
        m_Registry.QueryString(scheme, QString::fromLatin1(kColorScheme));
        m_Session.m_strColorScheme = scheme;
        // An empty scheme takes the default scheme. The default is written to the user's key and
        // kept in the session.
        if (scheme.isEmpty()) {
            if (!m_Registry.WriteString(QString::fromLatin1(kColorScheme), QString::fromLatin1(kDefaultColorScheme)))
                return 0;
            m_Session.m_strColorScheme = QString::fromLatin1(kDefaultColorScheme);
        }
        m_Registry.QueryString(m_Session.m_strCurrentTheme, QString::fromLatin1(kTheme));
        QString unused;
        for (const QString& f : flags)
            m_Registry.QueryString(unused, f);
        return 1;
    }

    // The order matters: names[0] and names[1] are read back into the session as the scheme and
    // the theme after the copy.
    const QString names[] = {QString::fromLatin1(kColorScheme), QString::fromLatin1(kTheme), flags[0], flags[1], flags[2], flags[3]};
    QString values[6];
    m_Registry.CreateKeyPath(m_hRoot, UserSettingsKey(), QString::fromLatin1(kTemplateUser), 0);
    for (int i = 0; i < 6; ++i)
        m_Registry.QueryString(values[i], names[i]);
    // The current user's key is created, and each copied value must be written or the method
    // returns 0.
    if (!m_Registry.CreateKeyPath(m_hRoot, UserSettingsKey(), user, 1))
        return 0;
    for (int i = 0; i < 6; ++i) {
        if (!m_Registry.WriteString(names[i], values[i]))
            return 0;
    }
    // Reads back from the key just written, so the session holds what was stored.
    m_Registry.QueryString(m_Session.m_strColorScheme, names[0]);
    m_Registry.QueryString(m_Session.m_strCurrentTheme, names[1]);
    return 1;
}

int CAppRegistry::WriteTemplateUserDefaults()
{
    // Acts for the default market (m_ConnectionProfile). It returns 0 only when that market is
    // unknown or its key cannot be created, not when one of the writes fails.
    if (MarketUserKey(m_Session.m_ConnectionProfile).isEmpty())
        return 0;
    if (!m_Registry.CreateKeyPath(m_hRoot, MarketUserKey(m_Session.m_ConnectionProfile),
                                  QString::fromLatin1(kTemplateUser), 1))
        return 0;
    m_Registry.WriteString(QString::fromLatin1(kMenu), QStringLiteral("1"));
    m_Registry.WriteString(QString::fromLatin1(kToolbar), QStringLiteral("1"));
    m_Registry.WriteString(QString::fromLatin1(kIntRptPrint), QStringLiteral("0"));
    m_Registry.WriteString(QString::fromLatin1(kBstRptPrint), QStringLiteral("0"));
    return 1;
}
