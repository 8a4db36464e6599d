#pragma once
// Window look-ups and small window chores shared by the views. Windows find each other through
// the session's window registry, never by holding pointers to each other.
#include "platform/KzTypes.h"

#include <QString>
#include <QStringList>

class CMDIChildView;
class KzWindow;
class QWidget;

class CUtilWindows {
public:
    // --- Look-ups ------------------------------------------------------------------------------
    int FindWindowIndex(int type, const KzWindow* window) const;
    CMDIChildView* GetTopWindowOfType(int type) const;
    CMDIChildView* GetTopDepthWindow() const;
    CMDIChildView* GetTopFrameView() const;
    CMDIChildView* GetTopVisibleFrameView() const;
    CMDIChildView* GetFirstMarketWatch() const;
    int FindMarketWatchById(int watchId) const;
    int FindVisibleMarketWatch() const;
    int IsValidWindow(const KzWindow* window) const;

    // --- Actions -------------------------------------------------------------------------------
    int FocusMarketWatch();
    void CloseWindowsOfType(int type);
    void ShowLogonWindow();
    void SetWindowOpacity(QWidget* window, int alpha);
    LRESULT SendNotify(CMDIChildView* view, UINT code, QWidget* sender);
    LRESULT SendEscapeNotify(CMDIChildView* view, QWidget* sender);
    CMDIChildView* NotifyTopView(UINT code, QWidget* sender);
    void EnableDlgItems(QWidget* dialog, int firstId, int lastId, bool enable);
    // Frees the data every row of the parent's list control `controlId` owns (ListItemData),
    // last row first; rows without data are passed over. Each row is left without data, so a
    // second call frees nothing twice. Nothing happens when the parent has no such list.
    void FreeListItemData(int controlId, QWidget* parent);
    void SetCursorShape(int cursorShape);
    void Beep();
    void ClearSessionArray();

    // Asks every task view of the GUI thread to save its settings for a log-off in `mode`; only
    // the modes that keep the user's settings (1, 2, 4 and 6) save anything. Each view is given
    // its place among the windows of its type (the number in its settings value's name). The
    // tickers and the index windows are left out: their state travels with the themes.
    // A view that refuses is reported (log line and one message box naming them) and the walk
    // goes on, so that one window can never hold up the log-off. Returns the number of refusals.
    int SaveTaskSettings(int mode, QStringList* failed = nullptr);

    // --- Rectangles (left, top, right, bottom) ---------------------------------------------------
    void PlaceAboveFirstWindow(int type, i32 rect[4]) const;
    void GetDefaultWindowRect(i32 rect[4]) const;
    int ScaleRectToScreen(i32 rect[4], float xFactor, float yFactor) const;
    int ParseRectText(const QString& text, i32 rect[4]) const;
    void RedrawChildFrame(CMDIChildView* view);
    // Adds extended style bits (WS_EX_..., kept in the window's kExStyleProperty; a frame
    // shows the static and client edges), then moves the window one pixel smaller on every
    // side and back so that the frame is drawn again.
    void ModifyChildExStyle(QWidget* parent, QWidget* window, u32 exStyle);
    int GetTopBarsHeight() const;

    // The window-id property by which dialog items are found (EnableDlgItems).
    static constexpr const char* kDlgIdProperty = "dlgId";
    // The extended style bits a window was given (ModifyChildExStyle).
    static constexpr const char* kExStyleProperty = "exStyle";
};
