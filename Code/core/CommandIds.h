#pragma once
// Command ids: the WM_COMMAND numbers of the menus, the toolbar and the accelerator tables, named
// after the handler that serves each. Ids that no command map serves (keys and toolbar buttons
// kept only for their place in a table) have no name here.

// The class library's own commands, under the library's names.
inline constexpr int ID_FILE_CLOSE = 57602;
inline constexpr int ID_FILE_PRINT = 57607;
inline constexpr int ID_EDIT_COPY = 57634;
inline constexpr int ID_EDIT_CUT = 57635;
inline constexpr int ID_EDIT_PASTE = 57637;
inline constexpr int ID_EDIT_UNDO = 57643;
inline constexpr int ID_VIEW_TOOLBAR = 59392; // also the toolbar's control id

namespace CommandId {
// The application's commands.
// "Market By Order" (F5): the common inquiry window for market by order.
inline constexpr int MarketByOrder = 7001;
inline constexpr int MarketByPrice = 7002;
inline constexpr int MarketMovement = 7003;
inline constexpr int MarketInquiry = 7004;
// "Auction Inquiry" (Shift+F11): the auction inquiry window.
inline constexpr int AuctionInquiry = 7005;
inline constexpr int SnapQuote = 7006;
inline constexpr int MarketWatch = 7007;
inline constexpr int BuyOrder = 7008;
inline constexpr int SellOrder = 7009;
inline constexpr int OrderModification = 7010;
inline constexpr int OrderCancellation = 7011;
inline constexpr int OutstandingOrders = 7012;
inline constexpr int OrderStatus = 7013;
inline constexpr int ActivityLog = 7014;
inline constexpr int PreviousTrades = 7015;
inline constexpr int NetPosition = 7016;
inline constexpr int OnlineBackup = 7017;
inline constexpr int SecurityList = 7019;
inline constexpr int MultipleIndex = 7021;
// "Arbitrage Calculator" (Ctrl+PgUp): the options calculator.
inline constexpr int ArbitrageCalculator = 7025;
inline constexpr int Help = 7026;
inline constexpr int SysConfig = 32771;
inline constexpr int BackToLogon = 32778;
inline constexpr int MenuBar = 32780;
inline constexpr int CMTicker = 32781;
inline constexpr int ZORATicker = 32782;
inline constexpr int TickerSelection = 32786; // "Manual" of the ticker popup menu
inline constexpr int FullMessageWindow = 32787;
inline constexpr int OnlineFilter = 32790;
inline constexpr int MessageWindow = 32791;
inline constexpr int IndexGraph = 32793;
inline constexpr int ToggleToolbar = 32804; // Ctrl+T; the frame maps it too
inline constexpr int SecurityDescriptor = 32805;
inline constexpr int SortMarketWatch = 32806;
inline constexpr int ClientMaster = 32808;
inline constexpr int OrderEntryDefault = 32809;
inline constexpr int TradeCancellation = 32813;
inline constexpr int OfflinePrint = 32815;
inline constexpr int OnlinePrint = 32816;
inline constexpr int OfflineOrderEntry = 32817;
inline constexpr int ActiveSecurityList = 32819;
inline constexpr int QuickOrderCancellation = 32822;
inline constexpr int IndexWindow = 32827;
inline constexpr int AutoLockInterval = 32828;
inline constexpr int OrderLimits = 32834;
inline constexpr int UserBranchLimits = 32835;
inline constexpr int OfflineFilter = 32836;
inline constexpr int FocusOutstandingOrders = 32841;
inline constexpr int NotAvailable = 32843;
inline constexpr int ResetUserId = 32848;
inline constexpr int DisableInquiry = 32850;
inline constexpr int SellOrderKeypad = 32852; // Num-, the second key of Sell Order Entry
inline constexpr int TradeNotification = 32854;
inline constexpr int DebarredClientMaster = 32857;
inline constexpr int ResetPassword = 32872;
inline constexpr int UnlockUser = 32880;

// The main frame's own commands.
inline constexpr int ToolbarLook = 7027;
inline constexpr int ToolbarCustomize = 7028;
inline constexpr int ReturnToLogon = 32783;
inline constexpr int About = 32798;
inline constexpr int Logout = 32803;
inline constexpr int ReportReprint = 32820;
inline constexpr int SUOQL = 32833;

// The logon window's buttons.
inline constexpr int LogonConfirm = 32773;
inline constexpr int LogonCancel = 32774;
inline constexpr int LogonExit = 32775;
inline constexpr int LogonReport = 32776;
inline constexpr int LogonUpload = 32777;

// The ticker popup menu's other entry.
inline constexpr int TickerAutomatic = 32785;

// Keys the order window maps for itself.
inline constexpr int ToggleMarketPrice = 32810;
inline constexpr int ResetEntry = 32811;
} // namespace CommandId
