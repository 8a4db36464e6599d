#pragma once
// Every window message number of the program (WM_USER = 0x400), in one place so that no two
// subsystems can take the same number. The values are the historical ones: they travel between
// threads and subsystems as plain numbers. The numbers a control uses with its owner are kept
// with the control (Code/controls).
#include "platform/KzTypes.h"

// Data blocks: lParam the block, high word of wParam its size.
inline constexpr UINT WM_HOST_REQUEST = WM_USER + 200;          // 0x4C8, a request for the host
inline constexpr UINT WM_DATA_BLOCK = WM_USER + 201;            // 0x4C9, a routed host message
inline constexpr UINT WM_MESSAGE_LINE = WM_USER + 205;          // 0x4CD, lines for a message window
inline constexpr UINT WM_MW_ADD_RECORD = WM_USER + 225;         // 0x4E1
inline constexpr UINT WM_OPEN_TASK = WM_USER + 226;             // 0x4E2
inline constexpr UINT WM_MW_SAVE_PORTFOLIO = WM_USER + 227;     // 0x4E3, sent: block of a row range to save
inline constexpr UINT WM_REPORT_DATA = WM_USER + 249;           // 0x4F9, a report request record
inline constexpr UINT WM_REPORT_REPLY = WM_USER + 252;          // 0x4FC
inline constexpr UINT WM_REPORT_STORED = WM_USER + 253;         // 0x4FD
inline constexpr UINT WM_ACTIVITY_LOG_TEXT = WM_USER + 255;     // 0x4FF, activity log window: wParam 0 closes, else lParam is a status text
inline constexpr UINT WM_APPLY_COLOURS = WM_USER + 256;         // 0x500, the colour block was changed in place
inline constexpr UINT WM_SUOQL_REPLY = WM_USER + 258;           // 0x502
// The SUOQL window's next bulk upload step.
inline constexpr UINT WM_ORDER_ACTION = WM_USER + 259;          // 0x503
inline constexpr UINT WM_TRADE_ACTION = WM_USER + 260;          // 0x504, a key of the previous trades window to the trade window
// To the order window from the outstanding orders window: wParam the key, lParam the address of
// the order number (f64) of the row that became current, or 0 for Esc, Enter and typed keys.
inline constexpr UINT WM_ORDER_KEY = WM_USER + 262;             // 0x506
// To the order window from the auction windows: wParam the key, lParam an auction number or 0.
inline constexpr UINT WM_ORDER_KEY_AUCTION = WM_USER + 263;     // 0x507
// To the order window from the market by price window: wParam the key (27 when it closes).
inline constexpr UINT WM_ORDER_KEY_MBP = WM_USER + 264;         // 0x508
// To the order window: a quick cancellation waiting for its count goes straight to sending.
inline constexpr UINT WM_ORDER_CONFIRM_STATE = WM_USER + 266;   // 0x50A
// To the order window: like WM_ORDER_KEY, but a typed key empties the order number.
inline constexpr UINT WM_ORDER_KEY_OTHER = WM_USER + 269;       // 0x50D
// To the order windows from order processing: the host refused an order, a modification or a
// cancellation. The block: the host's order message (212 bytes), then the refusal's text as the
// message line gives it, zero-terminated.
inline constexpr UINT WM_ORDER_REFUSED = WM_USER + 273;         // 0x511
// Puts a task window back to its empty state (the order window's form, an inquiry's criteria).
inline constexpr UINT WM_RESET_TASK = WM_USER + 206;            // 0x4CE
// An inquiry window's status line: lParam the text (null leaves the line as it is).
inline constexpr UINT WM_SET_STATUS_TEXT = WM_USER + 231;       // 0x4E7
// To the market watch: hand the current row to the offline order sheet (both parameters 0).
inline constexpr UINT WM_MW_OFFLINE_ORDER = WM_USER + 232;      // 0x4E8
inline constexpr UINT WM_OUTSTANDING_CANCELLED = WM_USER + 276; // 0x514
inline constexpr UINT WM_INDEX_DATA = WM_USER + 601;            // 0x659
inline constexpr UINT WM_CLIENT_SELECTED = WM_USER + 603;       // 0x65B
// The print thread's window: a batch slip, and the three online slips (order, trade, trade change).
inline constexpr UINT WM_PRINT_SLIP = WM_USER + 1000;           // 0x7E8
inline constexpr UINT WM_PRINT_ONLINE_1 = WM_USER + 1002;       // 0x7EA
inline constexpr UINT WM_PRINT_ONLINE_3 = WM_USER + 1004;       // 0x7EC
inline constexpr UINT WM_PRINT_ONLINE_6 = WM_USER + 1007;       // 0x7EF

// To the main frame.
inline constexpr UINT WM_LOGON_COMPLETE = WM_USER + 202;     // 0x4CA, wParam market
inline constexpr UINT WM_LOGOFF = WM_USER + 207;             // 0x4CF, wParam market
inline constexpr UINT WM_BROADCAST_UP = WM_USER + 209;       // 0x4D1, wParam market
inline constexpr UINT WM_LOGON_FINISHED = WM_USER + 221;     // 0x4DD, wParam 1226
inline constexpr UINT WM_LOGON_SETTLED = WM_USER + 222;      // 0x4DE
inline constexpr UINT WM_INTERACTIVE_CLOSED = WM_USER + 261; // 0x505
// An interactive connection of a logged-on market was lost (wParam the market): posted by the
// interactive window's worker, so that the market's settings are saved and it is released in the
// GUI thread, where the windows that take part in the save live.
inline constexpr UINT WM_INTERACTIVE_LOST = WM_USER + 279;   // 0x517, wParam market

// Requests to the worker threads' thread windows.
inline constexpr UINT WM_THREAD_START_BROADCAST = WM_USER + 234;   // 0x4EA
inline constexpr UINT WM_THREAD_START_INTERACTIVE = WM_USER + 235; // 0x4EB
inline constexpr UINT WM_THREAD_CREATE_HANDLER = WM_USER + 236;    // wParam handler type
inline constexpr UINT WM_THREAD_DESTROY_WINDOW = WM_USER + 237;    // wParam type, lParam index
inline constexpr UINT WM_THREAD_CREATE_VIEW = WM_USER + 238;       // lParam TASK_CREATE_INFO*
inline constexpr UINT WM_THREAD_OPEN_COMMON_DB = WM_USER + 239;    // wParam market
inline constexpr UINT WM_THREAD_OPEN_USER_DB = WM_USER + 240;      // wParam market
inline constexpr UINT WM_THREAD_CLOSE_COMMON_DB = WM_USER + 241;
inline constexpr UINT WM_THREAD_CLOSE_USER_DB = WM_USER + 242;     // wParam market
inline constexpr UINT WM_THREAD_QUIT = WM_USER + 243;

// The network windows and their transports.
inline constexpr UINT WM_DRAIN_QUEUE = 0x4D0;
inline constexpr UINT WM_X25_EVENT = 0x4DA;
inline constexpr UINT WM_LINK_LOST = 0x4DB;
inline constexpr UINT WM_UDP_EVENT = 0x4DC;
inline constexpr UINT WM_REPORT_STATUS = 0x4FB;
inline constexpr UINT WM_TCP_EVENT = 0x50B;
inline constexpr UINT WM_INVITATION = 0x65D;
// Posted by a limits page to itself: the next line of its upload.
inline constexpr UINT WM_LIMITS_TIMER = 0x65E;

// Posted to a market watch (window type 7) after an outage notice: it reloads itself as after
// a logon; neither wParam nor the data block is read (the block is freed).
inline constexpr UINT WM_MW_SWITCHOVER = WM_USER + 278; // 0x516
// The market watches and their broadcast handler (worker 5). Registrations and updates travel as
// data blocks (lParam), never as pointers: a block that cannot be delivered is freed.
inline constexpr UINT WM_MW_REFRESH = WM_USER + 224;      // 0x4E0, to a market watch
inline constexpr UINT WM_MW_TOKEN_CHANGE = WM_USER + 244; // 0x4F4, block: one row's registration
inline constexpr UINT WM_MW_TOKEN_REMOVE = WM_USER + 245; // 0x4F5, wParam token, lParam pane
inline constexpr UINT WM_MW_UPDATE = WM_USER + 246;       // 0x4F6, block: decoded broadcast and results
// The market-by-order thread handler (worker 3) and its windows: a registration (block: the
// window's criteria) and the decoded data, each a data block the receiver frees.
inline constexpr UINT WM_MBO_REGISTER = WM_USER + 246; // 0x4F6, to the handler
inline constexpr UINT WM_MBO_DATA = WM_USER + 247;     // 0x4F7, to a market-by-order window
// wParam market, lParam save mode (1..6; 0 for the single-instance windows). A market watch
// window or its database handler returns 0 when it could not save.
inline constexpr UINT WM_APPLY_SETTINGS = WM_USER + 300; // 0x52C

// Posted by the controls to their owners: a grid whose column divider was dragged, a drop target
// that took securities, the opacity slider's released position (wParam 180..255).
inline constexpr UINT WM_GRID_DIVIDER_POST = WM_USER + 150;       // 0x496
inline constexpr UINT WM_ADD_SELECTED_SECURITIES = WM_USER + 223; // 0x4DF
// Posted by the security list to a market watch: add every row of the portfolio list.
inline constexpr UINT WM_ADD_LISTED_SECURITIES = WM_USER + 228; // 0x4E4
// What the market watch does with WM_MW_ADD_RECORD: it focuses the row of the record's security.
inline constexpr UINT WM_MW_FOCUS_RECORD = WM_MW_ADD_RECORD;
// Sent by a market watch to the security list (window type 36, GUI thread): wParam 1 every row
// of the portfolio list, 0 the selected rows of the result list. The answer is a data block the
// sender frees (0 when there are none): a u32 count, then per row its token (u32) and its
// market type index (i16, the market type minus 1), in list order.
inline constexpr UINT WM_SECURITY_LIST_ITEMS = WM_USER + 0x7E01;
// Sent by a market watch's "Create Portfolio" to the security list: wParam the number of
// entries, lParam a data block of 68-byte entries that stays the sender's. An entry: token (u32
// at 0), market-type letter (2 at 4), instrument (7 at 6), symbol (11 at 13), series (4 at 24),
// settlement date (i32 at 28), strike price (i32 at 32), option type (4 at 36), corporate-action
// level (i16 at 40), security name (26 at 42); texts NUL-terminated, numbers big-endian.
inline constexpr UINT WM_SECURITY_LIST_PORTFOLIO = WM_USER + 268; // 0x50C
inline constexpr UINT WM_KP_OPACITY = WM_USER + 265;              // 0x509

// The message-box service's own window in the GUI thread (a worker's notice, a worker's question).
inline constexpr UINT WM_BOX_SHOW_NOTICE = WM_USER + 0x7F01;
inline constexpr UINT WM_BOX_ASK = WM_USER + 0x7F02;
inline constexpr UINT WM_BOX_BEEP = WM_USER + 0x7F03;      // a worker's bell
