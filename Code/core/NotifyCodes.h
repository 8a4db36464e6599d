#pragma once
// Notification codes of the program's controls (the code field of the WM_NOTIFY header). Keys
// are reported by their virtual-key code and have no name here.

// Codes of the grid control (GCNOTIFY); each is sent only while its notification is switched on.
namespace GridNotify {
inline constexpr int LButtonDown = 1;
inline constexpr int LButtonUp = 2;
inline constexpr int RButtonDown = 3;
inline constexpr int RButtonUp = 4;
inline constexpr int LButtonDblClk = 5;
inline constexpr int RButtonDblClk = 6;
inline constexpr int KeyDown = 7;
inline constexpr int KeyUp = 8;
inline constexpr int MouseMove = 9;
inline constexpr int Hover = 10;
inline constexpr int HeaderTrack = 11; // a header item's width changed
inline constexpr int DividerDblClk = 12;
inline constexpr int HeaderClick = 13;
inline constexpr int HeaderDblClk = 14;
inline constexpr int ColumnDrag = 15; // the end of a column drag
inline constexpr int HeaderRClick = 16;
inline constexpr int EditorNotify = 17; // a column editor notified the grid
inline constexpr int RowChange = 18; // the current row or column changed
inline constexpr int BeginEdit = 19;
inline constexpr int EndEdit = 20;
inline constexpr int Scroll = 21;
inline constexpr int ToolTip = 22;
inline constexpr int ColumnToggle = 23;
inline constexpr int HeaderBeginTrack = 24;
inline constexpr int Paint = 25;
} // namespace GridNotify

// Codes of the small controls (CTRLNOTIFYINFO) other than keys.
namespace CtrlNotify {
inline constexpr int FocusGained = 7;
inline constexpr int DoubleClick = 257;
inline constexpr int StaticClick = 513; // left button down on a static text
} // namespace CtrlNotify
