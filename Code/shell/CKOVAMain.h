#pragma once
// The program's one MDI main frame (window type 0). It covers the whole screen, starts the five
// worker threads, waits for the broadcast links, opens the logon window, and on closing logs the
// markets off and stops the workers.
#include "platform/KzWindow.h"
#include "platform/KzWindowMessages.h"

#include "core/ColourRecords.h"
#include "shell/CMainFrameChrome.h"
#include "shell/FrameAccess.h"
#include "settings/CAppRegistry.h"

#include <QMainWindow>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QMenuBar;
class QStatusBar;
class QToolBar;
class CKPlusThread;

namespace kz::shell {
class TopLevelWindows;
}

class CKOVAMain : public QMainWindow, public KzWindow, public IColourWindow, public FrameAccess {
public:
    CKOVAMain();
    ~CKOVAMain() override;

    // Window creation: the frame's creation handler runs here. False when the frame could not come up.
    bool Create();

    int StartWorkerThreads();
    // Asks every worker to end and waits until each has ended, so nothing still runs on a
    // worker when the session and the database object go away.
    void StopWorkerThreads();
    int AreAllBroadcastsUp() const;
    // The close handler. Returns true when the frame may close.
    virtual bool OnCloseFrame();
    // The program ends as the sign-off bar's log-off and Exit end it, without asking anything
    // (a signal to end: nobody is there to answer): every market logged on is logged off, its
    // settings left as they were saved last, and the frame closes.
    void EndWithoutQuestions();

    LRESULT OnBroadcastUp(WPARAM market);
    LRESULT OnCloseUserDB(WPARAM index);

    // --- Logon and log-off (CKOVAMainLogon.cpp) -----------------------------------------------
    // A market's logon succeeded (wParam the market): the toolbar, the standard task windows,
    // the user's settings and order-entry defaults. 0, or -1 when the toolbar or the index
    // window could not be made or the connection closed during the set-up.
    LRESULT OnLogonComplete(WPARAM wParam);
    // wParam 1226: the market watches refresh, then the logon settles.
    LRESULT OnLogonFinished(WPARAM wParam);
    // Broadcasts flow again and the message-area download starts.
    LRESULT OnLogonSettled();
    // Every task window closes, the markets' records and databases are released and the logon
    // window comes back (wParam the market).
    LRESULT OnLogoff(WPARAM wParam);
    LRESULT OnInteractiveClosed();
    int CreateHiddenTaskWindows();
    void CloseSingleInstanceWindows();
    void CloseTaskWindows();
    void LoadMPPPercent();
    // Completed full log-offs of this frame (the logon set-up checks it after a modal question).
    int LogoffCount() const { return m_nLogoffCount; }

    // The accelerator table in use: 143 before logon, 128 while logged on.
    int GetAcceleratorTable() const { return m_nAcceleratorTable; }
    // Puts the keys of table `id` in force (the previous table's keys stop working).
    void SetAcceleratorTable(int id) override;
    // The key actions in force (one per table entry).
    const std::vector<QAction*>& AcceleratorActions() const { return m_Accelerators; }

    // A command from a menu entry, a key or a toolbar button: the active task window sees it
    // first, then the command table (CAppCommands) runs it.
    void OnCommand(int id);
    // Enabled and checked state of the menu entries, toolbar buttons and keys: enabled as the
    // command table says, checked by the session.
    void UpdateCommandUI();
    // The main menu: shown after a logon when the user wants it, toggled by Menu Bar.
    void ShowMainMenu(bool show) override;
    // The frame's own commands, which the command table runs. Menu Bar does nothing while the
    // full message window or the logon window is in front.
    void ToggleMainMenu() override;
    void ToggleToolbar() override;
    void ShowAbout() override;
    // The configuration sheet of the frame peers (shell/FramePeers.h) over the frame.
    void ShowSystemConfiguration() override;
    void RequestClose() override;
    void PostCommand(int id) override;
    bool IsToolbarShown() const override;
    // A passing notice in the frame's status line (the reason a command could not act).
    void ShowStatusText(const QString& text) override;
    QString StatusText() const;
    QMenuBar* MainMenuBar() const { return m_pMainMenu; }
    // The status line's note of how the hidden menu comes back, shown while Menu Bar can bring it.
    static constexpr const char* kMenuHintText = "Menu Bar hidden: Ctrl+M shows it";
    QString MenuHint() const;
    QAction* MenuAction(int id) const;
    // Creates the toolbar (hidden until a logon); 1, or -1 when it could not be made.
    int CreateToolBar();
    QToolBar* ToolBar() const { return m_pToolBar; }
    // After a logon: user buttons only, then the user's saved layout; the toolbar is shown.
    void ApplyLogonToolbar(short market);
    // The window text with the users and the host clock.
    void SetCaptionText();
    Chrome::AutoLock& AutoLockState() { return m_AutoLock; }
    // A right click on the toolbar at `globalPos`: with Ctrl the look menu, with Shift nothing,
    // otherwise the button under the point runs as if clicked.
    void OnToolbarRightClick(QPoint globalPos, Qt::KeyboardModifiers modifiers);
    QMenu* ToolbarLookMenu() const { return m_pLookMenu; }
    bool IsToolbarFlat() const override { return m_bToolbarFlat; }
    // Flat buttons rise only under the mouse; the 3D look keeps them raised.
    void SetToolbarFlat(bool flat) override;
    // Toolbar customisation by dragging with Shift held: a button may move along the toolbar;
    // one dragged off it is put back where it was.
    bool OnToolbarQueryDelete(int index);
    bool OnToolbarQueryInsert();
    void OnToolbarChange();
    bool ToolbarDeletePending() const { return m_bToolbarDeleted; }
    // The toolbar as the log-off save stores it (buttons in order, hidden ones, position).
    ToolbarState CurrentToolbarState() const;
    // The frame's share of the settings a log-off saves.
    FrameSettingsState FrameSettings() const override;
    // The screen width changed: reported once per change, the layout waits for the next start.
    void OnDisplayChange(int screenWidth);
    QMdiArea* MdiArea() const { return m_pMdiArea; }
    CKPlusThread* Worker(int index) const;

    // The logon window comes from its own subsystem and is coloured by the scheme library, both
    // through the frame peers (shell/FramePeers.h). The frame records that it asked.
    bool LogonWindowRequested() const { return m_bLogonWindowRequested; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The frame's two colours: the frame colour (kind 0) paints the MDI client area; the second
    // frame colour (kind 101) travels with the schemes and themes and is kept, nothing paints it.
    void* ColourBlock() override { return &m_crFrame; }
    void* FramePictureColourBlock() { return &m_crFramePicture; }
    COLORREF FrameColour() const { return m_crFrame; }
    COLORREF FramePictureColour() const { return m_crFramePicture; }

protected:
    void closeEvent(QCloseEvent* event) override;
    // The frame covers the screen and cannot be moved.
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool OnCreate();
    void ApplyColours();
    // The second half of the logon set-up, from the windows of the logon window onwards.
    LRESULT FinishLogonComplete(int market);
    // Steps of the logon set-up. The second market's logon only brings back what made way for
    // the logon window; the first one makes the session's windows (-1: one could not be made).
    void RestoreFrameForSecondLogon();
    // Closing with the logon window in front of a session still on: the session comes back.
    void ReturnToSession();
    int SetUpFirstLogon(int market, WPARAM wParam, CAppRegistry& reg, const USER_SETTINGS& user);
    int PrepareLogonToolbar(int market, CAppRegistry& reg);
    int CreateSessionWindows();
    void ShowFrameForUser(const USER_SETTINGS& user);
    // The logon windows hide; their handles, to be told of the logon.
    std::vector<HWND> StepBackLogonWindows();
    // Order-entry settings and the self-trade-prevention question; false when the connection
    // closed while the question was open (the market is then logged off).
    bool SettleOrderEntrySettings(int market, CAppRegistry& reg);
    void PrepareSessionFolders(int market);
    // Steps of the log-off.
    void CloseSessionWindows();
    void BringBackLogonWindow();
    void SetLogonStatus(int progress);
    class FrameHost;
    std::unique_ptr<FrameHost> m_pHost;
    // The program's other top-level windows: focus return, Alt+F4, hidden on the way out.
    kz::shell::TopLevelWindows* m_pTopLevels = nullptr;
    int m_nLogoffCount = 0;

    QMdiArea* m_pMdiArea = nullptr;
    COLORREF m_crFrame = KzRgb(0, 0, 0);
    COLORREF m_crFramePicture = KzRgb(0, 0, 0);
    int m_nAcceleratorTable = 143;
    bool m_bLogonWindowRequested = false;
    bool m_bClosing = false;
    bool m_bEndWithoutQuestions = false;
    std::vector<QAction*> m_Accelerators;
    QMenuBar* m_pMainMenu = nullptr;
    QToolBar* m_pToolBar = nullptr;
    QMenu* m_pLookMenu = nullptr;
    QLabel* m_pMenuHint = nullptr;
    void UpdateMenuHint();
    QStatusBar* m_pStatusLine = nullptr;
    QStatusBar* StatusLine();
    void UpdateStatusLine();
    bool m_bToolbarFlat = true;
    // The last delete query: the button and where it stood; pending until an insert query.
    struct ToolbarDeletion {
        int index = -1;
        QAction* action = nullptr;
    } m_nmToolbarDeleted;
    bool m_bToolbarDeleted = false;
    QAction* m_pToolbarDrag = nullptr; // the button a Shift-drag started on
    bool ToolbarDragEvent(QObject* watched, QEvent* event);
    Chrome::AutoLock m_AutoLock;
};
