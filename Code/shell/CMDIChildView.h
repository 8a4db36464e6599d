#pragma once
// The base of the view of every task window. It gives every view the same skeleton: numbered
// slots of child controls, key routing from the controls' notifications into its own virtual
// operations (Tab moves on, Enter submits, Esc closes the task, arrows and letters validate,
// clicks on statics), focus rules, the caption of its frame and forwarders to the frame's tabs.
// A view is a widget of the GUI thread and a message target with a handle, so it receives
// posted messages (data blocks, WM_OPEN_TASK) like any other window.
#include "controls/ControlNotify.h"
#include "core/WindowTypes.h"
#include "controls/CControlFactory.h"
#include "shell/KeyDescription.h"
#include "platform/KzWindow.h"

#include <QColor>
#include <QString>
#include <QWidget>
#include <cstddef>
#include <vector>

class CMDIChild;
class CGStatic;
struct CViewClass;
struct ORDER_INIT_DATA;

inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr int AFX_IDW_PANE_FIRST = 0xE900;

class CMDIChildView : public QWidget, public KzWindow, public ControlOwner {
    Q_OBJECT
public:
    CMDIChildView();
    ~CMDIChildView() override;

    // The frame that holds the view; set by the frame.
    CMDIChild* GetParentFrame() const { return m_pFrame; }
    void SetParentFrame(CMDIChild* frame) { m_pFrame = frame; }
    int GetWindowType() const { return m_nWindowType; }
    int GetViewId() const { return m_nViewId; }
    void SetViewId(int id) { m_nViewId = id; }
    const QString& GetCaption() const { return m_strCaption; }
    QColor* TabBkColor() { return &m_crTabBk; }
    QColor* TabTextColor() { return &m_crTabText; }
    const CViewClass* GetViewClass() const { return m_pViewClass; }
    void SetViewClass(const CViewClass* cls) { m_pViewClass = cls; }

    // --- The contract between the shell and the task windows ----------------------------------
    virtual BOOL SetCaption(const QString& text);
    virtual int SetRestoreFocus(int value);
    virtual BOOL InitTask(int mode, LPARAM param);
    virtual BOOL GetOrderRecord(ORDER_INIT_DATA* record);
    virtual void GetDefaultPlacement();
    virtual void HideTask(int ignored);
    virtual u16 GetSettingsBlock(void** block);
    // Takes back a state block that GetSettingsBlock produced, as a theme keeps it; null puts
    // the window back to its default state. The block comes from a file: a window that
    // overrides this checks the length before it reads anything. The base keeps no state.
    virtual BOOL ApplyThemeState(const void* block, std::size_t length);
    virtual BOOL LoadSettings();
    virtual BOOL SaveSettings(int mode);
    virtual int GetWindowId();
    virtual void UpdateFrameScrollBar();
    virtual void OnEnterKey(UINT controlId, int value);
    virtual void OnArrowKey(UINT controlId);
    virtual void OnControlKey(UINT controlId, UINT code, int value);
    virtual void Submit();
    virtual void CloseTask();
    virtual void Validate(UINT controlId);
    virtual void OnStaticClick(UINT flags, int x, int y);
    virtual void OnStaticClickAt(int x, int y);

    // --- Controls ------------------------------------------------------------------------------
    BOOL CreateButton(const QString& caption, UINT style, const QRect& rect, QWidget* parent, int n);
    BOOL CreateEdit(const QString& text, UINT style, const QRect& rect, QWidget* parent, int n,
                    UINT kindWord = 0, UINT keyTag = 0, int completion = 0, int listSubKind = -1);
    BOOL CreateStatic(const QString& text, UINT style, const QRect& rect, QWidget* parent, int fontIndex,
                      COLORREF textColour, COLORREF bkColour, int n);
    int AddEditListItem(int n, const QString& text, UINT id);
    void SetEditListOption(int n, int value);
    void ClearEditList(int n);
    int CompleteEditFromList(int n, const QString& text, UINT id = 0, int add = 0);
    int GetControlCount() const { return m_nEditSlots + m_nButtonSlots; }
    QWidget* GetControl(int n) const;
    CGStatic* GetStatic(int n) const;
    CControlFactory& GetControlFactory() { return m_ControlFactory; }

    // --- Frame and tabs ------------------------------------------------------------------------
    BOOL AddTab(BOOL bShow);
    BOOL CanAddTab() const;
    BOOL StartTabRename(int n);
    BOOL RemoveTab(int viewId, BOOL bDestroy);
    int GetContextTab() const;
    int GetSelectedTab() const;
    int GetTabViewId(int n) const;
    BOOL ShowTabs();
    BOOL HideTabs(BOOL bKeepFrameSize);
    BOOL AreTabsVisible() const;
    BOOL AreTabsShown() const;
    int StepTab(int direction, BOOL bWrap);
    int SetTabOption(int value);
    BOOL HasCaption() const;

    void ToggleFrameCaption(int mode);
    void ApplyCaptionState();
    // Shows or hides the frame as its visibility state says.
    void ApplyTaskState();

    // --- Routing -------------------------------------------------------------------------------
    LRESULT OnControlNotify(WPARAM wParam, NMHDR* pHdr) override;
    // A button click or another command: ids of control slots reach OnEnterKey first.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // Key down in the view itself (the keys its controls do not take).
    virtual void OnKeyDown(const KzKeyDescription& key);
    // Moves the focus from the control with id `controlId` (Tab, Shift+Tab).
    void MoveFocus(UINT controlId, bool backwards);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    // Derived constructors set the type and the three slot counts.
    void SetWindowType(int type) { m_nWindowType = type; }
    void SetSlotCounts(int edits, int buttons, int statics);

    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    // Notes the modifiers of the controls' key presses: their notifications arrive later.
    bool eventFilter(QObject* watched, QEvent* event) override;

    CMDIChild* m_pFrame = nullptr;
    int m_nWindowType = 0;
    int m_nViewId = 0;
    QString m_strCaption;
    QColor m_crTabBk;
    QColor m_crTabText = Qt::black;
    CControlFactory m_ControlFactory;
    int m_nEditSlots = 0;
    int m_nButtonSlots = 0;
    int m_nStaticSlots = 0;
    std::vector<QWidget*> m_Controls;
    std::vector<CGStatic*> m_Statics;

private:
    int FindSlotOfControl(UINT controlId) const;
    bool IsUsable(int slot) const;
    bool IsEnabledControl(int slot) const;
    const CViewClass* m_pViewClass = nullptr;
    bool m_bLastKeyShift = false;
};
