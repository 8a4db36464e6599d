#pragma once
// The creation record of a task window: what the window factory fills and the child frame made
// from it keeps (view class, background, first rectangle and style, window type, owning worker).
#include "platform/KzTypes.h"

#include <QColor>
#include <cstdint>

class CMDIChildView;

// Frame styles the creation records carry besides the control styles of controls/ControlNotify.h
// (WS_CHILD, WS_VISIBLE), with the values of the styles they stand for.
namespace kzws {
inline constexpr u32 Caption = 0x00C00000; // a border and a dialog frame
inline constexpr u32 DlgFrame = 0x00400000;
inline constexpr u32 ThickFrame = 0x00040000;
} // namespace kzws

// The class of a view, by which the frame creates it.
struct CViewClass {
    const char* m_lpszClassName = "";
    CMDIChildView* (*m_pfnCreateObject)() = nullptr;
    CMDIChildView* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
};

// Window-creation fields in the order of the system's creation record; only the size,
// position and styles are used.
struct TASK_CREATESTRUCT {
    std::intptr_t lpCreateParams = 0;
    std::intptr_t hInstance = 0;
    std::intptr_t hMenu = 0;
    std::intptr_t hwndParent = 0;
    i32 cy = 0;
    i32 cx = 0;
    i32 y = 0;
    i32 x = 0;
    u32 style = 0;
    std::intptr_t lpszName = 0;
    std::intptr_t lpszClass = 0;
    u32 dwExStyle = 0;
};

// Background of a view's window.
enum class ViewBrush { None, Solid, StockNull };

// Creation record of one task window: made by a creation operation, owned by the frame made
// from it for the frame's whole life.
struct TASK_CREATE_INFO {
    TASK_CREATESTRUCT cs;
    const CViewClass* pViewClass = nullptr;   // null: a plain CMDIChildView
    ViewBrush nBrush = ViewBrush::None;
    QColor crBackground;                      // with ViewBrush::Solid
    i32 nThread = 0;                          // worker that serves the view's messages; 0 = the frame's
    i32 nKind = 0;                            // window type under which the view is registered
    HWND hFrameWnd = nullptr;                 // written by the frame when it is created
};
