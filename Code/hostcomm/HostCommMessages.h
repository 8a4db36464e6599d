#pragma once
// Window messages of the network windows and their transports (WM_USER = 0x400).
#include "platform/KzTypes.h"

// Shared with the shell's data-block helpers; whichever header comes first defines them.
#ifndef KZ_HOST_BLOCK_MESSAGES_DEFINED
#define KZ_HOST_BLOCK_MESSAGES_DEFINED
inline constexpr UINT WM_HOST_REQUEST = WM_USER + 200;   // 0x4C8
inline constexpr UINT WM_DATA_BLOCK = WM_USER + 201;     // 0x4C9
inline constexpr UINT WM_MESSAGE_LINE = WM_USER + 205;   // 0x4CD
#endif
inline constexpr UINT WM_DRAIN_QUEUE = 0x4D0;
inline constexpr UINT WM_X25_EVENT = 0x4DA;
inline constexpr UINT WM_LINK_LOST = 0x4DB;
inline constexpr UINT WM_UDP_EVENT = 0x4DC;
inline constexpr UINT WM_REPORT_STATUS = 0x4FB;
inline constexpr UINT WM_TCP_EVENT = 0x50B;
inline constexpr UINT WM_INVITATION = 0x65D;
