#pragma once
// The records and session fields that the settings class reads and fills. The session object
// holds them (it derives from AppSettingsFields); the settings classes never reach for a
// global session of their own, so tests hand them a plain instance.
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <cstddef>

#pragma pack(push, 1)
// One connection profile: fixed-width, zero-terminated text fields. The two interactive X.25
// fields have no stored value and keep what their owner puts there.
struct CONNECTION_SETTINGS {
    char Market[5];
    char KeyBoard[12];
    char LocalAddress[21];
    char LocalIPAddress[21];
    char EiconServerName[21];
    char LogDrive[4];
    char ReportDrive[4];
    char InteractiveX25Address[21];
    char InteractiveX25CallData[21];
    char InteractiveProtocol[21];
    char InteractiveIPAddress[21];
    char InteractiveTCPPort[21];
    char PrimaryMarketProtocol[21];
    char PrimaryMarketAddressX25[21];
    char PrimaryMarketCallDataX25[21];
    char PrimaryMarketAddressUDP[21];
    char PrimaryMarketCallDataUDP[21];
    char SecondaryMarketProtocol[21];
    char SecondaryMarketAddressX25[21];
    char SecondaryMarketCallDataX25[21];
    char SecondaryMarketAddressUDP[21];
    char SecondaryMarketCallDataUDP[21];
};
#pragma pack(pop)
static_assert(sizeof(CONNECTION_SETTINGS) == 403);
static_assert(offsetof(CONNECTION_SETTINGS, LogDrive) == 80);
static_assert(offsetof(CONNECTION_SETTINGS, InteractiveProtocol) == 130);
static_assert(offsetof(CONNECTION_SETTINGS, SecondaryMarketCallDataUDP) == 382);

// The view preferences of one user.
struct USER_SETTINGS {
    int Menu = 0;
    int Toolbar = 0;
    int IntRptPrint = 0;
    int BstRptPrint = 0;
};

// What a market's configuration object keeps of the settings: the profile record, the record
// for report connections (a copy of the profile's) and the template user's view preferences.
struct ConfigRecords {
    CONNECTION_SETTINGS m_ConnectionSettings{};
    CONNECTION_SETTINGS m_ReportSettings{};
    USER_SETTINGS m_UserSettings{};
};

// The market session fields that name a user's settings keys.
struct MarketUserKey {
    long long m_lUserId = 0;
    long long m_lActingUserId = 0;
    short m_nManagerType = 0;        // 1 or 2: a manager acting for m_lActingUserId
};

struct AppSettingsFields {
    int m_ConnectionProfile = -1;     // market index of "DefaultMarket"; -1 unknown
    QString m_strDefaultProfile;
    ConfigRecords m_Config[2];
    char m_cMarketRole[2] = {0, 0};
    QString m_strColorScheme;
    QString m_strCurrentTheme;
    unsigned m_dwCurrentThemeChecksum = 0;   // of the current theme as last read or written
    int m_bFirstStart = 0;
    long long m_lCurrentUserId = 0;
    int m_nCurrentMarket = 0;
    MarketUserKey m_MarketUser[2];
    QString m_strFontName = QStringLiteral("Verdana");
    int m_nFontSize = 15;
    int m_nScreenWidth = 0;
    int m_nScreenHeight = 0;
    float m_fThemeXFactor = 1.0f;
    float m_fThemeYFactor = 1.0f;
    int m_bOsMajor6 = 0;
    int m_nBroadcastStreamId[2] = {4, 7};
    // Market watch pane list: {pane id, row count} and names, 5 free entries at start.
    QString m_strPaneInfo;
    QList<std::array<int, 2>> m_PaneList = QList<std::array<int, 2>>(5, std::array<int, 2>{0, -1});
    QStringList m_PaneNames = QStringList(5, QString());
};

// Copies a text into a fixed field, cut to the field's width less one, zero-filled.
void SetRecordField(char* field, std::size_t width, const QString& text);
// The text of a fixed field, up to its first zero or its width.
QString RecordField(const char* field, std::size_t width);

template <std::size_t N>
void SetRecordField(char (&field)[N], const QString& text) { SetRecordField(field, N, text); }
template <std::size_t N>
QString RecordField(const char (&field)[N]) { return RecordField(field, N); }
