/*
 * Collects every key path, value name and default value text of the settings tree as constants in
 * kz::reg, so that readers and writers spell each name identically. Key paths use backslashes and
 * are relative to HKEY_CURRENT_USER; callers append profile, market or user-id sub-keys to them
 * through Settings::joinKey. Names ending in Fmt carry a %d for a window or table number.
 */
#pragma once
// One spelling of every key and value name of the settings tree. The store is case-sensitive
// where the registry was not, so no caller spells a name on its own.
namespace kz::reg {

// Keys (paths below HKEY_CURRENT_USER).
inline constexpr const char* kRootKey = "SOFTWARE\\ORMIX\\KOVAZORA-DSK";
// These two are sub-key names of kRootKey; the full paths below repeat them and must be changed
// together with them.
inline constexpr const char* kApplicationSettings = "Application Settings";
inline constexpr const char* kUserSettings = "User Settings";
// This equals kRootKey, a backslash and kApplicationSettings, spelled out whole.
inline constexpr const char* kAppSettingsKey = "SOFTWARE\\ORMIX\\KOVAZORA-DSK\\Application Settings";
inline constexpr const char* kUserSettingsKey = "SOFTWARE\\ORMIX\\KOVAZORA-DSK\\User Settings";
// Market names, used as sub-keys of kUserSettingsKey and appended to theme folder names by
// Paths::userThemeFolderName.
inline constexpr const char* kMarketNameCM = "CM";
inline constexpr const char* kMarketNameZORA = "ZORA";
inline constexpr const char* kTemplateUser = "0";
// The LAN servers of the X.25 gateway software: one sub-key a server, its name in "ServerName".
inline constexpr const char* kEiconServersKey = "SOFTWARE\\Eicon\\Common\\Comms\\Eclan\\ServersList";
// This value name is read inside each server sub-key, not in the servers key itself.
inline constexpr const char* kEiconServerNameValue = "ServerName";
// The platform's own key: the drive-letter map and the exchange's clock offset.
inline constexpr const char* kPlatformKey = "KOVAZORA Platform";
// The key lies below kPlatformKey, outside kRootKey, and holds one value per mapped letter, named
// by the letter alone, for example "C".
inline constexpr const char* kDriveMapKey = "KOVAZORA Platform\\Drives";
// Like the printer values, this value lives in kPlatformKey.
inline constexpr const char* kExchangeUTCOffset = "ExchangeUTCOffset";
// The printer on this platform (below kPlatformKey): the CUPS queue of slips and pages (empty:
// the default queue), and a folder that takes every printed document as a file instead.
inline constexpr const char* kPrinterName = "Printer";
inline constexpr const char* kPrintToFolder = "PrintToFolder";

// Root values.
inline constexpr const char* kDefaultMarket = "DefaultMarket";

// "Application Settings" values.
inline constexpr const char* kCMDefault = "CMDefault";
// The per-market values pair up, but the spellings differ: most put the market first, while
// kDBRetentionDriveZORA adds a suffix to the shared name.
inline constexpr const char* kZORADefault = "ZORADefault";
inline constexpr const char* kCMUserID = "CM User ID";
inline constexpr const char* kZORAUserID = "ZORA User ID";
inline constexpr const char* kCMMemberID = "CM Member ID";
inline constexpr const char* kZORAMemberID = "ZORA Member ID";
inline constexpr const char* kVersion = "Version";
inline constexpr const char* kStdThmX = "StdThmX";
inline constexpr const char* kStdThmY = "StdThmY";
// The drive values hold a letter text that Paths::driveRoot resolves; "A" means no drive.
inline constexpr const char* kDBRetentionDrive = "DBRetentionDrive";
inline constexpr const char* kDBRetentionDriveZORA = "DBRetentionDrive_ZORA";
inline constexpr const char* kClientBackupFlag = "Client Backup Flag";
inline constexpr const char* kBackUPDrive = "BackUPDrive";
inline constexpr const char* kDefaultPasswordCM = "DefaultPasswordCM";
inline constexpr const char* kDefaultPasswordZORA = "DefaultPasswordZORA";
inline constexpr const char* kSignOnKeyText = "SignOnKeyText";
inline constexpr const char* kSignOnReplyKeyText = "SignOnReplyKeyText";

// Connection profile values ("Application Settings"\<profile>).
inline constexpr const char* kMarket = "Market";
// The store is case-sensitive, so the spaces and capitals in names such as "Interactive IP
// Address" are part of the name.
inline constexpr const char* kKeyBoard = "KeyBoard";
inline constexpr const char* kLocalAddress = "LocalAddress";
inline constexpr const char* kLocalIPAddress = "LocalIPAddress";
inline constexpr const char* kEiconServerName = "EiconServerName";
inline constexpr const char* kLogDrive = "LogDrive";
inline constexpr const char* kReportDrive = "ReportDrive";
inline constexpr const char* kInteractiveProtocol = "InteractiveProtocol";
inline constexpr const char* kInteractiveIPAddress = "Interactive IP Address";
inline constexpr const char* kInteractiveTCPPort = "Interactive TCP Port";
inline constexpr const char* kPrimaryMarketProtocol = "PrimaryMarketProtocol";
// The primary and secondary sets each keep an address and call data for both transports; which
// pair applies is chosen by the matching protocol value.
inline constexpr const char* kPrimaryMarketAddressX25 = "PrimaryMarketAddressX25";
inline constexpr const char* kPrimaryMarketCallDataX25 = "PrimaryMarketCallDataX25";
inline constexpr const char* kPrimaryMarketAddressUDP = "PrimaryMarketAddressUDP";
inline constexpr const char* kPrimaryMarketCallDataUDP = "PrimaryMarketCallDataUDP";
inline constexpr const char* kSecondaryMarketProtocol = "SecondaryMarketProtocol";
inline constexpr const char* kSecondaryMarketAddressX25 = "SecondaryMarketAddressX25";
inline constexpr const char* kSecondaryMarketCallDataX25 = "SecondaryMarketCallDataX25";
inline constexpr const char* kSecondaryMarketAddressUDP = "SecondaryMarketAddressUDP";
inline constexpr const char* kSecondaryMarketCallDataUDP = "SecondaryMarketCallDataUDP";

// Per-market user values ("User Settings"\<market>\<user id>).
inline constexpr const char* kMenu = "Menu";
inline constexpr const char* kToolbar = "Toolbar";
inline constexpr const char* kIntRptPrint = "IntRptPrint";
inline constexpr const char* kBstRptPrint = "BstRptPrint";
inline constexpr const char* kFont = "Font";
inline constexpr const char* kFontSize = "FontSize";
inline constexpr const char* kColorScheme = "ColorScheme";
inline constexpr const char* kTheme = "Theme";
inline constexpr const char* kDefaultTheme = "DefaultTheme";
inline constexpr const char* kCMOnLineFilter = "CM OnLine Filter";     // + table number
inline constexpr const char* kZORAOnLineFilter = "ZORA OnLine Filter"; // + table number
inline constexpr const char* kPaneInfo = "PaneInfo";
inline constexpr const char* kToolButtons = "ToolButtons";
inline constexpr const char* kToolPos = "ToolPos";
// These names keep the spelling of the screen-metric constants.
inline constexpr const char* kSMCXScreen = "SM_CXSCREEN";
inline constexpr const char* kSMCYScreen = "SM_CYSCREEN";
inline constexpr const char* kSwitchOverFlag = "SwitchOver Flag";
inline constexpr const char* kOnlinePrint = "Online Print";
inline constexpr const char* kOfflinePrint = "Offline Print";
inline constexpr const char* kDisablePrimary = "DisablePrimary";
inline constexpr const char* kTradeNotification = "TradeNotification";
inline constexpr const char* kOrderConfirmation = "OrderConfirmation";
inline constexpr const char* kOrderEntryDefault = "Order Entry Default";
inline constexpr const char* kClientDetail = "Client Detail";
inline constexpr const char* kSTPDefaultValue = "STP Default Value";
inline constexpr const char* kSystemTimeOutPeriod = "SystemTimeOutPeriod";
inline constexpr const char* kUserTimeOutPeriod = "UserTimeOutPeriod";
inline constexpr const char* kUseSystemTimeOut = "UseSystemTimeOut";
inline constexpr const char* kBatch1EndTime = "Batch1EndTime";
inline constexpr const char* kClientMasterPath = "ClientMasterPath";
inline constexpr const char* kNetPosZORA = "NetPosZORA";
inline constexpr const char* kIndexGraph = "INDEXGRAPH";
// A printf-style %d takes the grid window number, so 3 gives "MWGridSettings-MW3".
inline constexpr const char* kMWGridSettingsFmt = "MWGridSettings-MW%d";
inline constexpr const char* kMWColSettingsUserFmt = "MWColSettingsUser-MW%d";
inline constexpr const char* kMWColSettingsDefault = "MWColSettingsDefault";

// Current-user values ("User Settings"\<user id>).
inline constexpr const char* kComInqFmt = "COMINQ-%d";
inline constexpr const char* kMBOFmt = "MBO-%d";
inline constexpr const char* kMBPFmt = "MBP-%d";
inline constexpr const char* kMktInqFmt = "MKTINQ-%d";
inline constexpr const char* kTickerFmt = "Ticker-%d";
inline constexpr const char* kIndexWindowFmt = "IndexWindow-%d";
inline constexpr const char* kFullMsgWnd = "Full Msg Wnd";             // + window index
inline constexpr const char* kMWContainer = "MW_CONTAINER";
inline constexpr const char* kMWFmt = "MW%d";
inline constexpr const char* kContainerInfo = "ContainerInfo";

// Values written as defaults when a reader finds them empty.
inline constexpr const char* kDefaultOnlinePrint = "1|1";
inline constexpr const char* kDefaultFullMsgWnd = "0|";
inline constexpr const char* kDefaultMWContainer = "1,111,802,567|0| |1|0|";
inline constexpr const char* kDefaultIndexWindow =
    "560,18,797,38|0| |1|0|0:90,1:60,2:13,3:60|1|90|60|13|60|15|15|15|15|15|2,2,216,17|217,2,234,9|217,9,234,17|";
inline constexpr const char* kDefaultColorScheme = "KovaZora";
inline constexpr const char* kDefaultFontName = "Verdana";
// This is the only default here held as a number rather than text.
inline constexpr int kDefaultFontSize = 15;

} // namespace kz::reg
