#pragma once
// The window factory: one creation operation per task window type. Each fills a creation record
// (view class, background, first rectangle and style, window type, owning worker) and has an
// MDI child frame made from it; the frame creates the view and registers it. The factory never
// reuses windows: whether an existing one can be handed out again is its callers' business.
#include "shell/TaskCreateInfo.h"

class CMDIChild;
class CMDIChildView;
class KzWindow;
class QMdiArea;

// The view classes by window type. Every subsystem registers its views at start-up; a later
// registration of a type replaces the earlier one.
void RegisterViewClass(int windowType, const char* className, CMDIChildView* (*create)());
const CViewClass* GetViewClass(int windowType);
// Registers a class only when the type has none yet (the test suites' stand-in views, which
// must not replace a subsystem's own).
void RegisterDefaultViewClass(int windowType, const char* className, CMDIChildView* (*create)());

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
    // The broadcast stores are no task windows: they are windows of the store worker, which
    // makes them (and then they never wait behind painting, nor painting behind their disk).
    // TRUE when a window of the type is registered afterwards.
    BOOL CreateMktWatchDBHandler(BOOL bCreate);
    BOOL CreateIndexDBHandler(BOOL bCreate);
    BOOL CreateInqDBHandler(BOOL bCreate);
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
    // Null for the stores, which have no frame.
    CMDIChild* CreateByType(int windowType, BOOL bCreate);

    // The worker that holds the broadcast stores (it is started again at every log-off, after
    // the stores have gone).
    static constexpr int kStoreWorker = 4;
    // A store that the asking thread holds itself, for want of a store worker (a frame without
    // its workers): destroyed and deleted here at the log-off. False for any other window.
    static bool DestroyLocalStore(KzWindow* window);

private:
    struct Row;
    CMDIChild* CreateTask(const Row& row);
    // Sends a handler request to the thread window of a worker; false when it has none.
    static bool RequestHandler(int worker, int handlerType);
    static BOOL CreateStore(int type);
};
