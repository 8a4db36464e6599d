#pragma once
// The MDI child frame of every task window. It creates and owns the task's view, holds further
// views of the same class in a strip of tabs (with an optional scroll bar beside it), renames
// tabs in place, keeps the 60-byte placement record with its size limits, move and resize rules
// and its visibility, tab and caption states, hides instead of closing, and keeps the session's
// window registry in step with its views.
#include "shell/TaskCreateInfo.h"
#include "platform/KzWindow.h"
#include "shell/PlacementRecord.h"
#include "core/CommandIds.h"

#include <QMdiSubWindow>
#include <QPointer>

class CMDIChildView;
class QLineEdit;
class QScrollBar;
class QTabBar;

inline constexpr UINT ID_TAB_NEW_VIEW = 50;
inline constexpr UINT ID_TAB_RENAME = 51;
inline constexpr UINT ID_TAB_REMOVE = 52;
inline constexpr int IDC_FRAME_TABS = 102;
inline constexpr int IDC_FRAME_SCROLLBAR = 103;
inline constexpr int IDC_TITLE_EDITOR = 7777;

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOW = 5;

class CMDIChild : public QMdiSubWindow, public KzWindow {
    Q_OBJECT
public:
    static constexpr int kTabBand = 18;          // height of the tab strip's band at the bottom
    static constexpr int kVerticalBand = 19;     // width of the band of vertical tabs
    static constexpr int kVerticalBandLow = 38;  // ... when the client area is under 56 pixels high
    static constexpr int kTabHeight = 17;
    static constexpr int kMaxTabText = 50;

    // Takes ownership of `info`.
    explicit CMDIChild(TASK_CREATE_INFO* info);
    ~CMDIChild() override;

    // Places the frame in `area` and creates its view; false when the view could not be made.
    bool LoadFrame(QMdiArea* area);
    // Destroys the tab views, the frame and its own view, removing their registry entries.
    void DestroyWindow();
    BOOL CanCloseFrame() { return FALSE; }

    CMDIChildView* GetCurrentView() const { return m_pCurrentView; }
    TASK_CREATE_INFO* GetCreateInfo() const { return m_pCreateInfo; }
    int GetWindowId() const { return m_nWindowId; }
    PLACEMENT_RECORD& Placement() { return m_Placement; }
    const PLACEMENT_RECORD& Placement() const { return m_Placement; }
    const QString& GetTitle() const { return m_strTitle; }
    // The title of the placement record as well as the frame's: a default placement's title
    // survives the frame's restoring from that record.
    void SetTitle(const QString& title)
    {
        m_strTitle = title;
        setWindowTitle(title);
    }
    int GetWindowType() const;

    // --- Views and tabs ------------------------------------------------------------------------
    BOOL CreateTaskView();
    BOOL AddView(BOOL bShow);
    BOOL RemoveTab(int viewId, BOOL bDestroy);
    void ShowTab();
    int ActivateTab(int n);
    int StepTab(int direction, BOOL bWrap);
    int GetTabCount() const;
    int GetSelectedTab() const;
    int GetContextTab() const { return m_nContextTab; }
    void SetContextTab(int n) { m_nContextTab = n; }
    CMDIChildView* GetTabView(int n) const;
    int GetTabViewId(int n) const;
    QString GetTabText(int n) const;
    BOOL ShowTabs();
    BOOL HideTabs(BOOL bKeepFrameSize);
    BOOL AreTabsVisible() const;
    BOOL AreTabsShown() const { return m_bTabsShown; }
    BOOL SetVerticalTabs(BOOL bVertical);
    BOOL HasVerticalTabs() const { return m_bVerticalTabs; }
    void SetHasScrollBar(BOOL bHas) { m_bHasScrollBar = bHas; }
    BOOL HasScrollBar() const { return m_bHasScrollBar; }
    int SetTabOption(int value);
    int GetTabOption() const { return m_nTabOption; }
    BOOL CanAddTab() const { return TRUE; }
    QTabBar* GetTabStrip() const { return m_pTabStrip; }
    QScrollBar* GetScrollBar() const { return m_pScrollBar; }

    BOOL StartTabRename(int n);
    BOOL EndTabRename(BOOL bAccept);
    BOOL StartCaptionRename();
    BOOL EndCaptionRename(BOOL bAccept);
    int GetEditMode() const { return m_nEditMode; }
    QLineEdit* GetTitleEditor() const { return m_pTitleEditor; }

    // Commands reach the current view first, then the frame.
    BOOL OnCmdMsg(UINT id);

    // --- Placement and states ------------------------------------------------------------------
    BOOL SavePlacement();
    // `data` is a record followed by its title text; null re-applies the current record.
    void RestorePlacement(const void* data, std::size_t size);
    void ScalePlacement();
    // Replaces a rectangle wholly outside the main frame's client area by the type's default.
    void EnsureOnScreen();
    QRect GetDefaultRect(int windowType) const;
    void ApplyTabState();
    BOOL HasCaption() const;
    void SetCaptionVisible(bool bCaption);
    void SetTaskVisible(int showCommand);
    // Shows the frame as a task that stands beside the user's work (a ticker or index strip shown
    // by its command): the window that had the keyboard keeps it and stays the active one, and
    // the frame joins no order of activated frames.
    void ShowTaskKeepingFocus();
    u8 GetFocusMode() const { return m_byFocusMode; }
    u8 SetFocusMode(u8 mode);
    u8 SetAndSaveFocusMode(u8 mode);
    u8 GetSavedFocusMode() const { return m_bySavedFocusMode; }
    u8 RestoreFocusMode();
    // The task windows' resize lock is this focus mode: they set it around the keys they pass on.
    u8 SetResizeLock(u8 value) { return SetFocusMode(value); }
    u8 SetAndSaveResizeLock(u8 value) { return SetAndSaveFocusMode(value); }

    // The frame rectangle in screen coordinates, and moving it there.
    QRect GetWindowRect() const;
    void MoveWindowScreen(const QRect& screenRect);
    // The client area (what the view and the tab strip share), in frame-client coordinates.
    QRect GetClientRect() const;

    // --- Mouse rules ---------------------------------------------------------------------------
    enum HitCode { HTNOWHERE = 0, HTCLIENT = 1, HTCAPTION = 2, HTLEFT = 10, HTRIGHT = 11, HTTOP = 12,
                   HTTOPLEFT = 13, HTTOPRIGHT = 14, HTBOTTOM = 15, HTBOTTOMLEFT = 16, HTBOTTOMRIGHT = 17,
                   HTBORDER = 18 };
    // The answer of the base frame for a point in frame coordinates.
    int BaseHitTest(QPoint pos) const;
    // The move and resize rules applied to a base answer.
    int ApplyHitRules(int hit, bool leftButtonDown, bool ctrlShift) const;
    // Corrects a rectangle being dragged by `edge` (a hit code) to the size limits.
    QRect OnSizing(int edge, const QRect& rect) const;

    // Handles WM_CLOSE (destroys the frame) and the tab commands.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Installs the frame operations the session uses to pass the focus on.
    static void InstallFrameOrderOps();
    static CMDIChild* FromHandle(HWND frame);

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A frame that comes to the top or is shown puts the frames kept at a higher order level
    // (the tickers, the index window) back above itself.
    bool event(QEvent* event) override;

private:
    QWidget* Client() const { return widget(); }
    int BandSize() const;
    QRect ViewRect() const;
    void LayoutClient();
    // Grows the view's placed controls to their font and the frame to hold them (on show).
    void FitViewToFont();
    void PlaceScrollBar();
    bool CreateTabStrip();
    int InsertTab(CMDIChildView* view, const QString& text);
    int FindTabOfView(const CMDIChildView* view) const;
    void OnTabChanged(int index);
    void OnTabRightClick(QPoint globalPos);
    void OnScroll(int action);
    void ApplySizeLimits();
    void ApplyWindowOrder();
    void OnActivated();
    void CancelTitleEdit();
    static QString DoubleAmpersands(const QString& text);
    void RegisterView(CMDIChildView* view, bool clearFree);
    void DeregisterView(CMDIChildView* view);

    int m_bTabsShown = 0;
    int m_nContextTab = -1;
    int m_nWindowId = -1;
    PLACEMENT_RECORD m_Placement;
    QString m_strTitle;
    CMDIChildView* m_pCurrentView = nullptr;
    bool m_bFitting = false;
    TASK_CREATE_INFO* m_pCreateInfo = nullptr;
    QTabBar* m_pTabStrip = nullptr;
    QScrollBar* m_pScrollBar = nullptr;
    QPointer<QLineEdit> m_pTitleEditor;
    int m_nEditMode = 0;
    int m_bVerticalTabs = 0;
    int m_nTabOption = 0;
    u8 m_byFocusMode = 2;
    u8 m_bySavedFocusMode = 2;
    int m_bHasScrollBar = 0;
    bool m_bDestroying = false;
    bool m_bViewOwnThread = true;
    // A drag of the frame by its body (move mode 2 with Ctrl+Shift).
    bool m_bBodyDrag = false;
    QPoint m_ptDragStart;
    QPoint m_ptFrameStart;
};
