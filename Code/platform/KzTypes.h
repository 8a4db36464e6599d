#pragma once
// Fixed-width and message types shared by every layer. The message numbers keep their
// historical values (WM_USER = 0x400) because they travel between subsystems as plain numbers.
#include <cstdint>
#include <cstddef>

using u8 = std::uint8_t;
using i8 = std::int8_t;
using u16 = std::uint16_t;
using i16 = std::int16_t;
using u32 = std::uint32_t;
using i32 = std::int32_t;
using u64 = std::uint64_t;
using i64 = std::int64_t;

using BOOL = int;
using UINT = unsigned int;
using DWORD = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using UINT_PTR = std::uintptr_t;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Opaque handles. A window handle is a process-unique number that is never reused, so a
// handle whose window is gone stays invalid for ever.
struct KzWindowHandle;
using HWND = KzWindowHandle*;
struct KzGlobalBlock;
using HGLOBAL = KzGlobalBlock*;

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_NOTIFY = 0x004E;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_USER = 0x0400;

inline constexpr u16 LOWORD(WPARAM v) { return static_cast<u16>(v & 0xFFFF); }
inline constexpr u16 HIWORD(WPARAM v) { return static_cast<u16>((v >> 16) & 0xFFFF); }
inline constexpr WPARAM MAKEWPARAM(u16 lo, u16 hi) { return WPARAM(lo) | (WPARAM(hi) << 16); }
