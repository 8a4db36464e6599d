#pragma once
// The placement record of a child frame: where it stands, how far it may grow, how it may be moved
// and which of its parts are shown. Theme files keep it byte for byte (after a 10-byte head,
// followed by the frame's title and its terminating zero), so the layout below is a file format.
#include "platform/KzTypes.h"

#include <QByteArray>
#include <QString>
#include <bit>
#include <cstddef>

static_assert(std::endian::native == std::endian::little, "the placement record is stored as it lies in memory");

// Four-state bytes (visibility, tab strip, caption).
enum FourState : u8 {
    kStateOff = 0,
    kStateOn = 1,
    kStateOffLocked = 2,
    kStateOnLocked = 3,
};
// A byte read from a theme file may hold anything: values above 3 count as off and unlocked.
inline bool IsStateOn(u8 state) { return state == kStateOn || state == kStateOnLocked; }
inline bool IsStateLocked(u8 state) { return state == kStateOffLocked || state == kStateOnLocked; }

inline constexpr u8 kNoOrderLevel = 255;   // the frame takes no part in the window order
inline constexpr u8 kNoSelectedTab = 255;  // the frame has no tab strip

#pragma pack(push, 1)
struct PLACEMENT_RECORD {
    i32 left = 0;               // frame rectangle in screen coordinates
    i32 top = 0;
    i32 right = 0;
    i32 bottom = 0;
    i32 nMinWidth = 0;
    i32 nMinHeight = 0;
    i32 nMaxWidth = 0;
    i32 nMaxHeight = 0;
    u8 reserved1[11] = {};
    u8 byMoveMode = 0;
    u8 byResizeMode = 0;
    u8 byOrderLevel = 0;
    u8 byVisibleState = 0;
    u8 byTabState = 0;
    u8 reserved2[3] = {};
    u8 byCaptionState = 0;
    u32 dwDefaultValue = 0;     // set by the view's default placement; kept and stored, not used
    u8 byTitleLimit = 0;        // longest title the in-place editor takes; 0 = no limit of ours
    u8 bySelectedTab = 0;
    u8 reserved3[2] = {};

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};
#pragma pack(pop)

static_assert(sizeof(PLACEMENT_RECORD) == 60);
static_assert(offsetof(PLACEMENT_RECORD, left) == 0);
static_assert(offsetof(PLACEMENT_RECORD, bottom) == 12);
static_assert(offsetof(PLACEMENT_RECORD, nMinWidth) == 16);
static_assert(offsetof(PLACEMENT_RECORD, nMinHeight) == 20);
static_assert(offsetof(PLACEMENT_RECORD, nMaxWidth) == 24);
static_assert(offsetof(PLACEMENT_RECORD, nMaxHeight) == 28);
static_assert(offsetof(PLACEMENT_RECORD, reserved1) == 32);
static_assert(offsetof(PLACEMENT_RECORD, byMoveMode) == 43);
static_assert(offsetof(PLACEMENT_RECORD, byResizeMode) == 44);
static_assert(offsetof(PLACEMENT_RECORD, byOrderLevel) == 45);
static_assert(offsetof(PLACEMENT_RECORD, byVisibleState) == 46);
static_assert(offsetof(PLACEMENT_RECORD, byTabState) == 47);
static_assert(offsetof(PLACEMENT_RECORD, reserved2) == 48);
static_assert(offsetof(PLACEMENT_RECORD, byCaptionState) == 51);
static_assert(offsetof(PLACEMENT_RECORD, dwDefaultValue) == 52);
static_assert(offsetof(PLACEMENT_RECORD, byTitleLimit) == 56);
static_assert(offsetof(PLACEMENT_RECORD, bySelectedTab) == 57);
static_assert(offsetof(PLACEMENT_RECORD, reserved3) == 58);

namespace kz {

// The stored form: the 60 bytes, the title in Latin-1 and its terminating zero.
QByteArray EncodePlacement(const PLACEMENT_RECORD& record, const QString& title);

// Reads a stored placement of `size` bytes. The title runs to its terminating zero or to the end
// of the data, whichever comes first, and never beyond `kMaxTitleLength` characters.
// False (and nothing written) when fewer than 60 bytes are given.
bool DecodePlacement(const void* data, std::size_t size, PLACEMENT_RECORD* record, QString* title);

inline constexpr int kMaxTitleLength = 255;

// The modes of a fixed pane's frame (the inquiries, the order status, the market inquiry, the
// trade window): its borders do not resize it (resize mode 0), a Ctrl+Shift drag of its body moves
// it (move mode 2), it stands at `orderLevel` in the window order, shown off and unlocked, its tab
// strip off and locked, no caption, titles up to 25 characters; `defaultValue` is the view's.
inline void SetFixedPaneModes(PLACEMENT_RECORD& p, u8 orderLevel, u32 defaultValue)
{
    p.byMoveMode = 2;
    p.byResizeMode = 0;
    p.byOrderLevel = orderLevel;
    p.byVisibleState = kStateOff;
    p.byTabState = kStateOffLocked;
    p.byCaptionState = kStateOff;
    p.dwDefaultValue = defaultValue;
    p.byTitleLimit = 25;
    p.bySelectedTab = 0;
}

} // namespace kz
