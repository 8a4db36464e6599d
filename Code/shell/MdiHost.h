#pragma once
// What the child frames, the standard positions and the window look-ups need of the main frame:
// its MDI client, its toolbar and menu, and the system measures of the screen. The main frame
// implements CMdiHost and installs itself; tests install a CSimpleMdiHost around a QMdiArea of
// their own, and set the screen measures they want.
#include <QRect>

class QMdiArea;
class QWidget;

// Screen size and the system's frame measures, in pixels. One table so that layouts come out the
// same on every machine and in headless tests.
struct ScreenMetrics {
    int cxScreen = 1024;    // SM_CXSCREEN
    int cyScreen = 768;     // SM_CYSCREEN
    int cyCaption = 22;     // SM_CYCAPTION
    int cyMenu = 20;        // SM_CYMENU
    int cyFrame = 4;        // SM_CYFRAME (sizing border)
    int cyDlgFrame = 3;     // SM_CYDLGFRAME
    int cxEdge = 2;         // SM_CXEDGE
    int cyEdge = 2;         // SM_CYEDGE

    // The measures in use: the primary screen's size unless a test or the settings set them.
    static const ScreenMetrics& Get();
    static void Set(const ScreenMetrics& metrics);
    // Back to the primary screen's size and the default measures.
    static void Reset();
};

class CMdiHost {
public:
    virtual ~CMdiHost();

    virtual QMdiArea* GetMdiArea() const = 0;
    // The main frame's window (the MDI client's top-level window).
    virtual QWidget* GetWindow() const;
    // The MDI client area in its own coordinates (left and top 0).
    virtual QRect GetClientRect() const;
    // The MDI client's origin in screen coordinates.
    virtual QPoint ClientToScreen(QPoint p) const;
    virtual QPoint ScreenToClient(QPoint p) const;
    // The main frame's window rectangle in screen coordinates.
    virtual QRect GetWindowRect() const;
    virtual bool IsMinimized() const;

    virtual bool ToolbarExists() const { return false; }
    virtual bool IsToolbarVisible() const { return false; }
    virtual bool IsToolbarFloating() const { return false; }
    // The toolbar window's height less 2, as the session reports it; 0 without a toolbar.
    virtual int GetToolbarHeight() const { return 0; }
    virtual bool HasMenu() const { return false; }
    // Placement records keep screen coordinates as with the toolbar and the menu shown: how far a
    // record's rectangle lies below where the frame stands while either is hidden.
    int HiddenBarsHeight() const;
    // The main frame as a registered window (type 0), used to spot it among frames.
    virtual bool IsMainFrameWindow(const QWidget* w) const { return w && w == GetWindow(); }

    static CMdiHost* Get();
    static void Set(CMdiHost* host);
};

// A host around any QMdiArea, with the toolbar and menu described by plain fields.
class CSimpleMdiHost : public CMdiHost {
public:
    explicit CSimpleMdiHost(QMdiArea* area) : m_pArea(area) {}
    QMdiArea* GetMdiArea() const override { return m_pArea; }
    bool ToolbarExists() const override { return m_bToolbar; }
    bool IsToolbarVisible() const override { return m_bToolbar && m_bToolbarVisible; }
    bool IsToolbarFloating() const override { return m_bToolbarFloating; }
    int GetToolbarHeight() const override { return m_bToolbar ? m_nToolbarHeight : 0; }
    bool HasMenu() const override { return m_bMenu; }

    QMdiArea* m_pArea = nullptr;
    bool m_bToolbar = false;
    bool m_bToolbarVisible = true;
    bool m_bToolbarFloating = false;
    int m_nToolbarHeight = 26;
    bool m_bMenu = false;
};
