#pragma once
// Window messages of the application shell: requests to the worker threads' thread windows.
// The data-block messages (WM_DATA_BLOCK, WM_OPEN_TASK, WM_SUOQL_REPLY, ...) live with the
// block helpers in CUtilBlocks.h.
#include "KzTypes.h"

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
