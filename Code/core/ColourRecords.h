#pragma once
// The colour records: one fixed sequence of colour values per family of windows. A window that
// the user can colour keeps one record of its kind as its colour block; the colour scheme writes
// the block in place and then posts the window WM_APPLY_COLOURS, on which the window takes the
// new colours into its controls and repaints. In a scheme file a record is its colours as 32-bit
// little-endian values with nothing between them, so the layouts below must stay packed.
#include <cstddef>
#include <cstdint>

using COLORREF = std::uint32_t; // 0x00BBGGRR

constexpr COLORREF KzRgb(unsigned r, unsigned g, unsigned b)
{
    return (r & 0xFFu) | ((g & 0xFFu) << 8) | ((b & 0xFFu) << 16);
}

struct COLOR_LOGON { COLORREF clrBack, clrText; };                                  // kind 1
struct COLOR_TICKER { COLORREF clrBack, clrTick1, clrTick2; };                      // kinds 2, 3
struct COLOR_MESSAGE { COLORREF clrBack, clrTextCM, clrTextZORA; };                 // kind 4
struct COLOR_MBP {                                                                  // kind 5
    COLORREF clrBack, clrText, clrRiseBack, clrFallBack, clrRiseText, clrFallText, clrCurRowBack,
        clrCurRowText;
};
struct COLOR_INDEX {                                                                // kind 6
    COLORREF clrScreenBack, clrScreenText, clrRiseBack, clrFallBack, clrRiseText, clrFallText,
        clrDataBack, clrDataText;
};
struct COLOR_MKTWATCH {                                                             // kind 7
    COLORREF clrBack, clrText, clrRiseBack, clrFallBack, clrRiseText, clrFallText, clrRowSelector,
        clrSelectionBack, clrSelectionText, clrGridLines, clrIndicator;
};
struct COLOR_SPREAD_MBP { COLORREF clrBack, clrText, clrDataBack, clrDataText; };   // kind 8
// Kinds 9, 28, 33, 37, 47: background, text, error line background, error line text.
struct COLOR_INQUIRY { COLORREF clrBack, clrText, clrErrorBack, clrErrorText; };
struct COLOR_FULLMSGDISPLAY { COLORREF clrBack, clrText, clrGridLines; };          // kind 10
struct COLOR_SECMKTINQUIRY { COLORREF clrBack, clrValueText, clrLabelText; };      // kind 11
struct COLOR_MBO {                                                                  // kind 12
    COLORREF clrBack, clrText, clrRiseBack, clrFallBack, clrRiseText, clrFallText, clrCurRowBack,
        clrCurRowText;
};
struct COLOR_INDEX_GRAPH { COLORREF clrControlsBack, clrGraphBack, clrAxis, clrScale, clrText; }; // 13
struct COLOR_ORDER {                                                                // kind 20
    COLORREF clrBuyBack, clrBuyText, clrSellBack, clrSellText, clrBuyErrorBack, clrBuyErrorText,
        clrSellErrorBack, clrSellErrorText;
};
struct COLOR_SPREAD_ORDER { COLORREF clrBack, clrText, clrErrorBack, clrErrorText; }; // kind 21
struct COLOR_TRADE {                                                                // kind 22
    COLORREF clrBuyBack, clrBuyText, clrSellBack, clrSellText, clrErrorBack, clrErrorText;
};
struct COLOR_SNAPQUOTE { COLORREF clrBack, clrText, clrOther[5]; };                // kind 30
struct COLOR_SPD_OUT_ORD { COLORREF clrBack, clrText; };                           // kind 31
struct COLOR_SPD_ACTIVITY_LOG { COLORREF clrBack, clrText, clrRowSeparator; };     // kind 39
struct COLOR_ORDSTAT { COLORREF clrBack, clrText, clrErrorBack, clrErrorText; };   // kinds 40, 41
// Records the scheme carries in its tables but no window fills, reads or writes.
struct COLOR_PREVTRD { COLORREF clr[5]; };
struct COLOR_ACTIVITY_LOG { COLORREF clr[5]; };
struct COLOR_OUTORD { COLORREF clr[6]; };
struct COLOR_ZCYC { COLORREF clr[4]; };

namespace ColourKind {
inline constexpr int Frame = 0;
inline constexpr int FramePicture = 101; // the main frame's second colour; no window kind
} // namespace ColourKind

// Bytes of the colour record of a window kind (101: the frame's second colour); 0 for a kind
// without colours.
constexpr std::size_t ColourRecordBytes(int kind)
{
    switch (kind) {
    case 0: case 101: return 4;
    case 1: return sizeof(COLOR_LOGON);
    case 2: case 3: return sizeof(COLOR_TICKER);
    case 4: return sizeof(COLOR_MESSAGE);
    case 5: return sizeof(COLOR_MBP);
    case 6: return sizeof(COLOR_INDEX);
    case 7: return sizeof(COLOR_MKTWATCH);
    case 8: return sizeof(COLOR_SPREAD_MBP);
    case 9: case 28: case 33: case 37: case 47: return sizeof(COLOR_INQUIRY);
    case 10: return sizeof(COLOR_FULLMSGDISPLAY);
    case 11: return sizeof(COLOR_SECMKTINQUIRY);
    case 12: return sizeof(COLOR_MBO);
    case 13: return sizeof(COLOR_INDEX_GRAPH);
    case 20: return sizeof(COLOR_ORDER);
    case 21: return sizeof(COLOR_SPREAD_ORDER);
    case 22: return sizeof(COLOR_TRADE);
    case 30: return sizeof(COLOR_SNAPQUOTE);
    case 31: return sizeof(COLOR_SPD_OUT_ORD);
    case 39: return sizeof(COLOR_SPD_ACTIVITY_LOG);
    case 40: case 41: return sizeof(COLOR_ORDSTAT);
    default: return 0;
    }
}
static_assert(sizeof(COLOR_MKTWATCH) == 44 && sizeof(COLOR_SNAPQUOTE) == 28 && sizeof(COLOR_ORDER) == 32);

// A window that keeps a colour block. The colour scheme finds it through the window registry,
// reads or writes the block (ColourRecordBytes(kind) bytes) and then posts WM_APPLY_COLOURS.
class IColourWindow
{
public:
    virtual ~IColourWindow() = default;
    virtual void* ColourBlock() = 0;
    // The market watch's own number (its table index in a scheme); -1 for other windows.
    virtual int ColourWatchNumber() const { return -1; }
};
