#pragma once
// Window types: the number every child window carries. It indexes the window registry, the
// per-type limits, the routing masks and the colour records, and it is the control id of a
// handler window. Named after the class registered under the type.
//
// The rights records use the same numbering for the functions a restricted user may be refused
// (RightsFunction below); some of those numbers have no window class.

namespace WindowType {
inline constexpr int KOVAMain = 0; // the main frame
inline constexpr int Logon = 1;
inline constexpr int CMTicker = 2;
inline constexpr int ZORATicker = 3;
inline constexpr int MessageWindow = 4;
inline constexpr int MBP = 5; // market by price
inline constexpr int IndexWindow = 6;
inline constexpr int MarketWatch = 7;
inline constexpr int OfflineOrderWindow = 8; // no window class; the depth rule looks for it
inline constexpr int ComInquiryWnd = 9; // the primary inquiry window
inline constexpr int FullMessageWindow = 10;
inline constexpr int MktInq = 11;
inline constexpr int MBO = 12; // market by order
inline constexpr int IndexGraph = 13;
inline constexpr int MktWatchDBHandler = 14;
inline constexpr int IndexDBHandler = 15;
inline constexpr int InqDBHandler = 16;
inline constexpr int NetPosSheet = 17;
inline constexpr int SecurityDescriptorWnd = 18;
inline constexpr int MessageServer = 19;
inline constexpr int OrderWindow = 20;
inline constexpr int TradeWindow = 22;
inline constexpr int MktWatchThrdHndlr = 24;
inline constexpr int OfflnOrd = 26; // the offline order entry sheet
inline constexpr int MsgServerTH = 27;
inline constexpr int OutstandingOrdersInq = 28;
inline constexpr int SnapQuote = 30;
inline constexpr int ActiveSec = 32;
inline constexpr int PreviousTradesInq = 33;
inline constexpr int MarketMovement = 35;
inline constexpr int SecurityList = 36;
inline constexpr int ActivityLogInq = 37;
inline constexpr int OrderStatusWin = 40;
inline constexpr int ReportWnd = 42;
inline constexpr int MBOThrdHndlr = 43;
inline constexpr int AucInquiry = 47;
inline constexpr int AucInqDetails = 48;
inline constexpr int IndexInquiry = 50;
inline constexpr int SUOQLDialog = 51;
inline constexpr int OrdLim = 52; // the order limits page
inline constexpr int BranchLimits = 53;
inline constexpr int UserLimits = 54;
inline constexpr int TickerThrdHndlr = 58;
inline constexpr int AlertConfigDlg = 59;
inline constexpr int UIHelperThdHdlr = 61;
inline constexpr int MktBroadCastHelper = 62;
inline constexpr int ResetUserDlg = 63;
inline constexpr int ResetPassword = 66;
inline constexpr int UnlockUser = 67;
// Created by a thread window like the handlers, but outside the registry's range.
inline constexpr int PrintThrdHndlr = 1001;

// The broadcast stores: hidden windows of the store worker, made by the makers their libraries
// register (CThreadWnd::RegisterStoreMaker).
inline constexpr int kStores[] = {MktWatchDBHandler, IndexDBHandler, InqDBHandler};
constexpr bool IsStore(int type)
{
    for (const int store : kStores)
        if (store == type)
            return true;
    return false;
}
} // namespace WindowType

// Functions of the rights records that the application's commands check before they open a
// window; a set bit refuses the function to a restricted user. A function served by one window
// has that window's type.
namespace RightsFunction {
inline constexpr int NetPosition = WindowType::NetPosSheet;
inline constexpr int OrderEntry = WindowType::OrderWindow; // entry, modification and cancellation
inline constexpr int TradeCancellation = WindowType::TradeWindow;
inline constexpr int OfflineOrderEntry = WindowType::OfflnOrd;
inline constexpr int OutstandingOrders = 29;
inline constexpr int PreviousTrades = 34;
inline constexpr int ActivityLog = 38;
inline constexpr int OrderStatus = WindowType::OrderStatusWin;
inline constexpr int OrderLimits = WindowType::OrdLim;
} // namespace RightsFunction
