#pragma once
// The window factory: one creation operation per task window type. Each fills a creation record
// (view class, background, first rectangle and style, window type, owning worker) and has an
// MDI child frame made from it; the frame creates the view and registers it. The factory never
// reuses windows: whether an existing one can be handed out again is its callers' business.
#include "platform/KzTypes.h"

#include <QColor>

class CMDIChild;
class CMDIChildView;
class QMdiArea;

// Window styles the creation records carry (the values of the styles they stand for).
namespace kzws {
inline constexpr u32 Child = 0x40000000;
inline constexpr u32 Visible = 0x10000000;
inline constexpr u32 Caption = 0x00C00000;
inline constexpr u32 Border = 0x00800000;
inline constexpr u32 DlgFrame = 0x00400000;
inline constexpr u32 ThickFrame = 0x00040000;
} // namespace kzws

// The class of a view, by which the frame creates it.
struct CViewClass {
    const char* m_lpszClassName = "";
    CMDIChildView* (*m_pfnCreateObject)() = nullptr;
    CMDIChildView* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
};

// The view classes by window type. Every subsystem registers its views at start-up; a later
// registration of a type replaces the earlier one (the shell registers small stand-ins first).
void RegisterViewClass(int windowType, const char* className, CMDIChildView* (*create)());
const CViewClass* GetViewClass(int windowType);
// Registers a class only when the type has none yet (the shell's stand-ins).
void RegisterDefaultViewClass(int windowType, const char* className, CMDIChildView* (*create)());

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

class CAppFactory {
public:
    virtual ~CAppFactory();

    CMDIChild* CreateLogonWindow(BOOL bCreate);
    CMDIChild* CreateCMTickerWindow(BOOL bCreate);
    CMDIChild* CreateZORATickerWindow(BOOL bCreate);
    CMDIChild* CreateMessageWindow(BOOL bCreate);
    CMDIChild* CreateMBPWindow(BOOL bCreate);
    CMDIChild* CreateIndexWindow(BOOL bCreate);
    CMDIChild* CreateMarketWatchWindow(BOOL bCreate);
    CMDIChild* CreateInquiryWindow(BOOL bCreate);
    CMDIChild* CreateFullMessageWindow(BOOL bCreate);
    CMDIChild* CreateMktInqWindow(BOOL bCreate);
    CMDIChild* CreateMBOWindow(BOOL bCreate);
    CMDIChild* CreateMktWatchDBHandler(BOOL bCreate);
    CMDIChild* CreateIndexDBHandler(BOOL bCreate);
    CMDIChild* CreateInqDBHandler(BOOL bCreate);
    CMDIChild* CreateSecurityDescriptorWindow(int unused, BOOL bCreate);
    CMDIChild* CreateMessageServer(BOOL bCreate);
    CMDIChild* CreateOrderWindow(BOOL bCreate);
    CMDIChild* CreateTradeWindow(BOOL bCreate);
    CMDIChild* CreateOutstandingOrdersWindow(BOOL bCreate);
    CMDIChild* CreateSnapQuoteWindow(BOOL bCreate);
    CMDIChild* CreatePreviousTradesWindow(BOOL bCreate);
    CMDIChild* CreateActivityLogWindow(BOOL bCreate);
    CMDIChild* CreateOrderStatusWindow(BOOL bCreate);
    CMDIChild* CreateReportWindow(BOOL bCreate);
    CMDIChild* CreateAucInquiryWindow(BOOL bCreate);
    CMDIChild* CreateAucInqDetailsWindow(BOOL bCreate);
    CMDIChild* CreateMktBroadCastHelper(BOOL bCreate);

    BOOL CreatePrintThreadHandler();
    BOOL CreateTickerThreadHandler();

    // Creates the frame of a record in the main frame's MDI client (the application's
    // CreateMDIChild); null when it could not be made, the record is then deleted.
    static CMDIChild* CreateMDIChild(TASK_CREATE_INFO* pInfo);

    // Creates the window of one type by its creation operation (what OpenTask's callers use).
    CMDIChild* CreateByType(int windowType, BOOL bCreate);

private:
    struct Row;
    CMDIChild* CreateTask(const Row& row);
    // Sends a handler request to the thread window of a worker; false when it has none.
    static bool RequestHandler(int worker, int handlerType);
};
