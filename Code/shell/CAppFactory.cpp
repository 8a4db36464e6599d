/*
 * Creates the MDI task windows of each window type and the store windows behind them, and keeps
 * the view class registered for each type. Every Create...Window call turns a creation row (brush,
 * colour, rectangle rule, style, thread) into a TASK_CREATE_INFO through CreateTask, which hands
 * it to CreateMDIChild. CreateTask then counts the application registry to check that a new entry
 * of that type appeared. A type's view class must be registered before its window is created,
 * because CreateTask reads it at that moment. Stores are requested from a worker thread window;
 * without one they are built in the calling thread and kept in a list so that DestroyLocalStore
 * can free them later on that same thread.
 */
#include "shell/CAppFactory.h"

#include "session/CAppSession.h"
#include "session/CThreadWnd.h"
#include "shell/CMDIChild.h"
#include "shell/CMDIChildView.h"
#include "shell/CPosition.h"
#include "shell/CUtilPanes.h"
#include "shell/MdiHost.h"
#include "platform/KzWindowMessages.h"
#include "core/WindowTypes.h"
#include "session/IMessageLines.h"

#include <QMdiArea>
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// A function-local static, so the map is built on first use and may be filled from any translation
// unit; it holds one view class per window type.
std::map<int, CViewClass>& ViewClasses()
{
    static std::map<int, CViewClass> classes;
    return classes;
}

// The rule CreateTask follows to fill the create record's rectangle; each case is worked out in
// CreateTask's switch.
enum class Rect { Zero, Fixed, ClientFull, Width, WidthLess, MarketWatch, FullMessage, ClientWide };
// kHidden lacks WS_VISIBLE, so a row using it creates its frame hidden.
enum Style : u32 {
    kVisible = WS_CHILD | WS_VISIBLE,
    kHidden = WS_CHILD,
};

// The frame of the newest registered window of a type.
CMDIChild* NewestFrame(int type)
{
    // The newest entry is the last one, at index count - 1; the result is null when the type has
    // no entry or that entry's window is not a CMDIChildView.
    const int count = gApp.GetTaskCount(type);
    if (count <= 0)
        return nullptr;
    auto* view = dynamic_cast<CMDIChildView*>(gApp.GetTaskInfo(type, count - 1).pWnd);
    return view ? view->GetParentFrame() : nullptr;
}

// Null when the registry entry's window is not a CMDIChildView.
CMDIChildView* FactoryViewAt(int type, int index)
{
    return dynamic_cast<CMDIChildView*>(gApp.GetTaskInfo(type, index).pWnd);
}

// Edits one registry entry in place while the registry lock is held; an out-of-range type or index
// does nothing, so a caller passing count - 1 with a count of 0 sends index -1 and changes
// nothing.
void SetEntryField(int type, int index, void (*set)(TASK_INFO&))
{
    auto lock = gApp.LockRegistry();
    if (type < 0 || type >= int(gApp.m_WindowRegistry.size()))
        return;
    auto& list = gApp.m_WindowRegistry[std::size_t(type)];
    if (index >= 0 && index < int(list.size()))
        set(list[std::size_t(index)]);
}

} // namespace

// Replaces any class registered earlier for the type.
void RegisterViewClass(int windowType, const char* className, CMDIChildView* (*create)())
{
    ViewClasses()[windowType] = CViewClass{className, create};
}

// try_emplace leaves an existing entry alone, so a default never overrides an explicit
// registration, whichever call comes first.
void RegisterDefaultViewClass(int windowType, const char* className, CMDIChildView* (*create)())
{
    ViewClasses().try_emplace(windowType, CViewClass{className, create});
}

// Points into the map; a later RegisterViewClass for the same type overwrites the value this
// pointer refers to.
const CViewClass* GetViewClass(int windowType)
{
    auto it = ViewClasses().find(windowType);
    return it == ViewClasses().end() ? nullptr : &it->second;
}

// One row of the creation table.
struct CAppFactory::Row {
    int type;
    ViewBrush brush;
    QColor colour;
    Rect rect;
    int x, y, cx, cy;        // Fixed; for Width: cx is ignored (screen width), WidthLess: W - cx
    u32 style;
    // When set, CreateTask adds the thick frame unless gApp.m_bOsMajor6 is true.
    bool thickUnlessNew;
    int thread;
};

CAppFactory::~CAppFactory() = default;

// Takes ownership of pInfo: it is deleted here when there is no MDI area, and otherwise passed to
// the new CMDIChild; a null pInfo just returns null.
CMDIChild* CAppFactory::CreateMDIChild(TASK_CREATE_INFO* pInfo)
{
    CMdiHost* host = CMdiHost::Get();
    QMdiArea* area = host ? host->GetMdiArea() : nullptr;
    if (!pInfo)
        return nullptr;
    if (!area) {
        delete pInfo;
        return nullptr;
    }
    auto* frame = new CMDIChild(pInfo);
    if (!frame->LoadFrame(area)) {
        frame->DestroyWindow();
        return nullptr;
    }
    frame->setWindowTitle(QString());
    return frame;
}

// The create info is owned by the unique_ptr until release() hands it to CreateMDIChild, which
// frees it on its early failure.
CMDIChild* CAppFactory::CreateTask(const Row& row)
{
    auto info = std::make_unique<TASK_CREATE_INFO>();
    info->pViewClass = GetViewClass(row.type);
    info->nBrush = row.brush;
    info->crBackground = row.colour;
    info->nKind = row.type;
    info->nThread = row.thread;
    const ScreenMetrics& sm = ScreenMetrics::Get();
    CMdiHost* host = CMdiHost::Get();
    const QRect client = host ? host->GetClientRect() : QRect();
    // W is the screen width, not the client width; Width and WidthLess use it.
    const int W = sm.cxScreen;
    TASK_CREATESTRUCT& cs = info->cs;
    switch (row.rect) {
    case Rect::Zero:
        break;
    case Rect::Fixed:
        cs.x = row.x, cs.y = row.y, cs.cx = row.cx, cs.cy = row.cy;
        break;
    case Rect::Width:
        cs.x = row.x, cs.y = row.y, cs.cx = W, cs.cy = row.cy;
        break;
    // For example, W 1280 and the MBP row's cx 410 give a width of 870.
    case Rect::WidthLess:
        cs.x = row.x, cs.y = row.y, cs.cx = W - row.cx, cs.cy = row.cy;
        break;
    // QRect::right() is left + width - 1, hence the +1: a 1024x768 client at 0,0 gives cx 1024 and
    // cy 768.
    case Rect::ClientFull:
        // The record's fields take the client rectangle's left, top, right and bottom.
        cs.x = client.left(), cs.y = client.top(), cs.cx = client.right() + 1, cs.cy = client.bottom() + 1;
        break;
    // With no host the client rectangle is an empty QRect and the toolbar term is 0; with a client
    // top of 0 and a toolbar 28 high, y is 45.
    case Rect::MarketWatch:
        cs.x = client.left();
        cs.y = client.top() + 73 - (host ? host->GetToolbarHeight() : 0);
        cs.cx = client.right() + 1;
        cs.cy = 455;
        break;
    // The height comes from the screen, not the client: for example, cyScreen 768 and cyCaption 22
    // give 710.
    case Rect::FullMessage:
        cs.x = 0, cs.y = 0, cs.cx = client.right() + 1, cs.cy = sm.cyScreen - sm.cyCaption - 36;
        break;
    // The client gives the left edge and the width; the row gives y and the height.
    case Rect::ClientWide:
        cs.x = client.left(), cs.y = row.y, cs.cx = client.right() + 1, cs.cy = row.cy;
        break;
    }
    cs.style = row.style;
    // Rows with thickUnlessNew get a resizable frame only when m_bOsMajor6 is false.
    if (row.thickUnlessNew && !gApp.m_bOsMajor6)
        cs.style |= kzws::ThickFrame;
    // A frame from CreateMDIChild is not enough to count as success: the type's registry count
    // must also grow, otherwise the result is null.
    const int before = gApp.GetTaskCount(row.type);
    if (!CreateMDIChild(info.release()))
        return nullptr;
    if (gApp.GetTaskCount(row.type) <= before)
        return nullptr;
    // Returns the frame of the type's newest registered view, not the pointer CreateMDIChild
    // returned.
    return NewestFrame(row.type);
}

namespace {

const QColor kTicker(0, 79, 79);
const QColor kGrey(192, 192, 192);
const QColor kGreen(100, 150, 0);

} // namespace

// Only one logon window: null when one is already registered.
CMDIChild* CAppFactory::CreateLogonWindow(BOOL bCreate)
{
    if (!bCreate || gApp.GetTaskCount(WindowType::Logon) > 0)
        return nullptr;
    CMDIChild* frame = CreateTask({WindowType::Logon, ViewBrush::Solid, QColor(0, 0, 0), Rect::ClientFull, 0, 0, 0, 0, kVisible, false, 0});
    if (frame && frame->GetCurrentView()) {
        // No border, and the view one pixel wider on every side inside the frame.
        frame->GetCurrentView()->setGeometry(frame->GetClientRect().adjusted(-1, -1, 1, 1));
    }
    return frame;
}

CMDIChild* CAppFactory::CreateCMTickerWindow(BOOL bCreate)
{
    if (!bCreate)
        return nullptr;
    CMDIChild* frame = CreateTask({WindowType::CMTicker, ViewBrush::Solid, kTicker, Rect::Zero, 0, 0, 0, 0, kVisible, true, 0});
    // Placement runs by type even when CreateTask returned null.
    CPosition().Place(WindowType::CMTicker);
    return frame;
}

CMDIChild* CAppFactory::CreateZORATickerWindow(BOOL bCreate)
{
    if (!bCreate)
        return nullptr;
    CMDIChild* frame = CreateTask({WindowType::ZORATicker, ViewBrush::Solid, kTicker, Rect::Zero, 0, 0, 0, 0, kHidden, true, 0});
    CPosition().Place(WindowType::ZORATicker);
    return frame;
}

// A fixed 1020x36 strip at y 740; nStdHeight is set on entry 0 of the type, and the frame gets
// vertical tabs and a second view.
CMDIChild* CAppFactory::CreateMessageWindow(BOOL bCreate)
{
    if (!bCreate)
        return nullptr;
    CMDIChild* frame = CreateTask({WindowType::MessageWindow, ViewBrush::Solid, kGrey, Rect::Fixed, 0, 740, 1020, 36, kVisible, false, 0});
    if (!frame)
        return nullptr;
    SetEntryField(WindowType::MessageWindow, 0, [](TASK_INFO& e) { e.nStdHeight = 36; });
    frame->SetVerticalTabs(TRUE);
    frame->ShowTabs();
    frame->AddView(FALSE);
    if (frame->GetCurrentView())
        frame->GetCurrentView()->GetDefaultPlacement();
    // Entries 0 and 1 of type 4 get their message lines refreshed; an entry whose view does not
    // implement IMessageLines is skipped.
    for (int i = 0; i < 2; ++i)
        if (auto* view = dynamic_cast<IMessageLines*>(FactoryViewAt(4, i)))
            view->RefreshMessageLines(TRUE);
    // The frame is returned only when some entry of type 4 yields a parent frame.
    return NewestFrame(4) ? frame : nullptr;
}

CMDIChild* CAppFactory::CreateMBPWindow(BOOL bCreate)
{
    return bCreate ? CreateTask({WindowType::MBP, ViewBrush::Solid, kGreen, Rect::WidthLess, 0, 150, 410, 203, kVisible, true, 0}) : nullptr;
}

// The frame style is the reverse of thickUnlessNew: a dialog frame when m_bOsMajor6 is true, a
// thick frame when it is false.
CMDIChild* CAppFactory::CreateIndexWindow(BOOL bCreate)
{
    if (!bCreate)
        return nullptr;
    Row row{6, ViewBrush::Solid, QColor(0, 255, 255), Rect::Fixed, 565, 20, 217, 20, kHidden, false, 0};
    row.style |= gApp.m_bOsMajor6 ? kzws::DlgFrame : kzws::ThickFrame;
    return CreateTask(row);
}

// The market watch store and its thread handler are set up even when bCreate is false; if the
// store cannot be made, the result is null before any frame is considered.
CMDIChild* CAppFactory::CreateMarketWatchWindow(BOOL bCreate)
{
    if (gApp.GetTaskCount(WindowType::MktWatchDBHandler) == 0) {
        CAppFactory factory;
        if (!factory.CreateMktWatchDBHandler(TRUE))
            return nullptr;
    }
    if (gApp.GetTaskCount(WindowType::MktWatchThrdHndlr) == 0)
        RequestHandler(5, WindowType::MktWatchThrdHndlr);
    if (!bCreate)
        return nullptr;
    CMDIChild* frame = CreateTask({WindowType::MarketWatch, ViewBrush::None, QColor(), Rect::MarketWatch, 0, 0, 0, 0,
                                   kVisible | kzws::ThickFrame, false, 0});
    if (!frame)
        return nullptr;
    // The index of the new frame's first pane in the MarketWatch registry list; the views added
    // below register after it.
    const int first = gApp.GetTaskCount(WindowType::MarketWatch) - 1;
    std::vector<int> ids;
    const int n = CUtilPanes().GetPaneIds(ids);
    // Only a frame with at least one pane id gets the scroll bar and the tab strip.
    if (n > 0) {
        frame->SetHasScrollBar(TRUE);
        frame->ShowTabs();
    }
    // The first pane already exists, so n - 1 views are added: with n 3 the new views sit at first
    // + 1 and first + 2, and with n 0 or 1 none are added.
    for (int k = 0; k + 1 < n; ++k) {
        frame->AddView(FALSE);
        if (CMDIChildView* view = FactoryViewAt(7, first + k + 1))
            view->GetDefaultPlacement();
    }
    // With every pane in place the frame takes back its saved layout (place, caption, title,
    // tab strip, selected tab) and each pane its grid lines.
    for (int k = first; k < gApp.GetTaskCount(WindowType::MarketWatch); ++k)
        if (CMDIChildView* pane = FactoryViewAt(7, k); pane && pane->GetParentFrame() == frame)
            pane->LoadSettings();
    // Returns the frame of the pane at first, and the created frame when that view cannot be
    // found.
    auto* view = FactoryViewAt(7, first);
    return view ? view->GetParentFrame() : frame;
}

CMDIChild* CAppFactory::CreateInquiryWindow(BOOL bCreate)
{
    return bCreate ? CreateTask({WindowType::ComInquiryWnd, ViewBrush::Solid, kGreen, Rect::Width, 0, 355, 0, 158, kHidden, true, 0}) : nullptr;
}

CMDIChild* CAppFactory::CreateFullMessageWindow(BOOL bCreate)
{
    if (!bCreate)
        return nullptr;
    CMDIChild* frame = CreateTask({WindowType::FullMessageWindow, ViewBrush::None, QColor(), Rect::FullMessage, 0, 0, 0, 0,
                                   kVisible | kzws::ThickFrame, false, 0});
    if (!frame)
        return nullptr;
    // The standard height goes to entry 0 of the type, whichever entry the new frame took.
    SetEntryField(WindowType::FullMessageWindow, 0, [](TASK_INFO& e) { e.nStdHeight = 459; });
    // Placed while hidden: a shown full message window is not moved.
    frame->hide();
    CPosition().Place(WindowType::FullMessageWindow);
    return frame;
}

CMDIChild* CAppFactory::CreateMktInqWindow(BOOL bCreate)
{
    return bCreate ? CreateTask({WindowType::MktInq, ViewBrush::Solid, QColor(200, 200, 200), Rect::Width, 0, 300, 0, 195, kVisible, true, 0}) : nullptr;
}

// The MBO thread handler is requested from worker 3 only after a frame was made and only when none
// is registered yet.
CMDIChild* CAppFactory::CreateMBOWindow(BOOL bCreate)
{
    if (!bCreate)
        return nullptr;
    CMDIChild* frame = CreateTask({WindowType::MBO, ViewBrush::Solid, QColor(150, 0, 155), Rect::Width, 0, 150, 0, 203, kVisible, true, 0});
    if (frame && gApp.GetTaskCount(WindowType::MBOThrdHndlr) == 0)
        RequestHandler(3, WindowType::MBOThrdHndlr);
    return frame;
}

namespace {

// A hidden service window: its frame is hidden and it takes no colour scheme.
CMDIChild* HideServiceFrame(CMDIChild* frame)
{
    if (!frame)
        return nullptr;
    frame->hide();
    const int type = frame->GetCreateInfo()->nKind;
    // Clears the theme flag of the type's newest entry, which is the entry CreateTask just checked
    // was added.
    SetEntryField(type, gApp.GetTaskCount(type) - 1, [](TASK_INFO& e) { e.bTheme = 0; });
    return frame;
}

} // namespace

namespace {

// The stores made in the asking thread for want of a store worker.
std::mutex g_localStoresMutex;
// Every use of this list shown here holds g_localStoresMutex.
std::vector<KzWindow*>& LocalStores()
{
    static auto* stores = new std::vector<KzWindow*>; // never freed: the stores may outlive statics
    return *stores;
}

} // namespace

// One store per type: an existing entry returns TRUE at once.
BOOL CAppFactory::CreateStore(int type)
{
    if (gApp.GetTaskCount(type) > 0)
        return TRUE;
    // The store is built in the calling thread only when the store worker has no live thread
    // window.
    if (!RequestHandler(kStoreWorker, type)) {
        KzWindow* store = CThreadWnd::MakeStore(type);
        store->CreateEndpoint(QStringLiteral("Thread Handler"), type);
        // A store that fails to register is destroyed and deleted here, and never enters the local
        // list.
        if (gApp.RegisterWindow(type, store, false, 0) < 0) {
            store->DestroyWindow();
            delete store;
            return FALSE;
        }
        std::lock_guard lk(g_localStoresMutex);
        LocalStores().push_back(store);
    }
    // On the worker path, TRUE only if the request led to a registered entry of the type.
    return gApp.GetTaskCount(type) > 0 ? TRUE : FALSE;
}

// Frees only a store in the local list, and only on the thread that owns its window; in any other
// case it returns false and changes nothing.
bool CAppFactory::DestroyLocalStore(KzWindow* window)
{
    {
        std::lock_guard lk(g_localStoresMutex);
        auto& stores = LocalStores();
        auto it = std::find(stores.begin(), stores.end(), window);
        if (it == stores.end() || window->OwnerThreadId() != kz::GetCurrentThreadId())
            return false;
        stores.erase(it);
    }
    // The store's type is not recorded, so it is removed from the registry lists of every store
    // type.
    for (const int type : WindowType::kStores)
        gApp.RemoveRegisteredWindow(type, window);
    window->DestroyWindow();
    delete window;
    return true;
}

// All three DB handler calls return FALSE when bCreate is false and create nothing.
BOOL CAppFactory::CreateMktWatchDBHandler(BOOL bCreate)
{
    return bCreate ? CreateStore(WindowType::MktWatchDBHandler) : FALSE;
}

BOOL CAppFactory::CreateIndexDBHandler(BOOL bCreate)
{
    return bCreate ? CreateStore(WindowType::IndexDBHandler) : FALSE;
}

BOOL CAppFactory::CreateInqDBHandler(BOOL bCreate)
{
    return bCreate ? CreateStore(WindowType::InqDBHandler) : FALSE;
}

// The first argument is ignored; the new entry gets bFree cleared.
CMDIChild* CAppFactory::CreateSecurityDescriptorWindow(int, BOOL bCreate)
{
    if (!bCreate)
        return nullptr;
    CMDIChild* frame = CreateTask({WindowType::SecurityDescriptorWnd, ViewBrush::Solid, QColor(200, 100, 50), Rect::ClientWide, 0, 300, 0, 62, kVisible, false, 0});
    if (frame)
        SetEntryField(WindowType::SecurityDescriptorWnd, gApp.GetTaskCount(WindowType::SecurityDescriptorWnd) - 1, [](TASK_INFO& e) { e.bFree = 0; });
    return frame;
}

// A hidden service frame; its thread handler is requested from worker 3 when the frame exists and
// none is registered.
CMDIChild* CAppFactory::CreateMessageServer(BOOL bCreate)
{
    if (!bCreate)
        return nullptr;
    CMDIChild* frame = HideServiceFrame(CreateTask({WindowType::MessageServer, ViewBrush::Solid, kGrey, Rect::Zero, 0, 0, 0, 0, WS_CHILD, false, 0}));
    if (frame && gApp.GetTaskCount(WindowType::MsgServerTH) == 0)
        RequestHandler(3, WindowType::MsgServerTH);
    return frame;
}

CMDIChild* CAppFactory::CreateOrderWindow(BOOL bCreate)
{
    // Matches the trade window row except that this frame starts hidden.
    return bCreate ? CreateTask({WindowType::OrderWindow, ViewBrush::StockNull, QColor(), Rect::Width, 0, 355, 0, 93, kHidden, true, 0}) : nullptr;
}

CMDIChild* CAppFactory::CreateTradeWindow(BOOL bCreate)
{
    return bCreate ? CreateTask({WindowType::TradeWindow, ViewBrush::StockNull, QColor(), Rect::Width, 0, 355, 0, 93, kVisible, true, 0}) : nullptr;
}

CMDIChild* CAppFactory::CreateOutstandingOrdersWindow(BOOL bCreate)
{
    return bCreate ? CreateTask({WindowType::OutstandingOrdersInq, ViewBrush::None, QColor(), Rect::Width, 0, 150, 0, 203, kVisible, true, 0}) : nullptr;
}

CMDIChild* CAppFactory::CreateSnapQuoteWindow(BOOL bCreate)
{
    // WidthLess with cx 20 makes the frame 20 narrower than the screen and 16 high.
    return bCreate ? CreateTask({WindowType::SnapQuote, ViewBrush::Solid, kGreen, Rect::WidthLess, 0, 150, 20, 16, kHidden, true, 0}) : nullptr;
}

CMDIChild* CAppFactory::CreatePreviousTradesWindow(BOOL bCreate)
{
    return bCreate ? CreateTask({WindowType::PreviousTradesInq, ViewBrush::None, QColor(), Rect::Width, 0, 150, 0, 203, kVisible, true, 0}) : nullptr;
}

CMDIChild* CAppFactory::CreateActivityLogWindow(BOOL bCreate)
{
    return bCreate ? CreateTask({WindowType::ActivityLogInq, ViewBrush::None, QColor(), Rect::Width, 0, 150, 0, 170, kVisible, true, 0}) : nullptr;
}

CMDIChild* CAppFactory::CreateOrderStatusWindow(BOOL bCreate)
{
    return bCreate ? CreateTask({WindowType::OrderStatusWin, ViewBrush::Solid, QColor(244, 164, 211), Rect::Width, 0, 150, 0, 125, kHidden, true, 0}) : nullptr;
}

CMDIChild* CAppFactory::CreateReportWindow(BOOL bCreate)
{
    if (!bCreate)
        return nullptr;
    // A hidden service frame that keeps a caption in its style.
    return HideServiceFrame(CreateTask({WindowType::ReportWnd, ViewBrush::Solid, QColor(0, 0, 255), Rect::Width, 0, 355, 0, 158,
                                        WS_CHILD | kzws::Caption, false, 0}));
}

CMDIChild* CAppFactory::CreateAucInquiryWindow(BOOL bCreate)
{
    return bCreate ? CreateTask({WindowType::AucInquiry, ViewBrush::Solid, kGreen, Rect::Width, 0, 150, 0, 170, kVisible, true, 0}) : nullptr;
}

CMDIChild* CAppFactory::CreateAucInqDetailsWindow(BOOL bCreate)
{
    return bCreate ? CreateTask({WindowType::AucInqDetails, ViewBrush::Solid, kGreen, Rect::Width, 0, 150, 0, 170, kVisible, true, 0}) : nullptr;
}

// Returns the frame of entry 0 of the type, not the newest one.
CMDIChild* CAppFactory::CreateMktBroadCastHelper(BOOL bCreate)
{
    if (!bCreate)
        return nullptr;
    if (!CreateTask({WindowType::MktBroadCastHelper, ViewBrush::None, QColor(), Rect::Zero, 0, 0, 0, 0, WS_CHILD | kzws::ThickFrame, false, 0}))
        return nullptr;
    SetEntryField(WindowType::MktBroadCastHelper, gApp.GetTaskCount(WindowType::MktBroadCastHelper) - 1, [](TASK_INFO& e) { e.bTheme = 0; });
    auto* view = FactoryViewAt(WindowType::MktBroadCastHelper, 0);
    return view ? view->GetParentFrame() : nullptr;
}

// False when the worker has no live thread window; once the message is sent it returns true
// whether or not a handler was made, so callers check the registry themselves.
bool CAppFactory::RequestHandler(int worker, int handlerType)
{
    HWND threadWindow = gApp.GetThreadWindow(worker);
    if (!threadWindow || !kz::IsWindow(threadWindow))
        return false;
    kz::SendMessage(threadWindow, WM_THREAD_CREATE_HANDLER, WPARAM(handlerType), 0);
    return true;
}

// The result depends only on whether g_pPrintThreadWnd is a live window, not on what
// RequestHandler returned.
BOOL CAppFactory::CreatePrintThreadHandler()
{
    RequestHandler(3, WindowType::PrintThrdHndlr);
    KzWindow* handler = gApp.g_pPrintThreadWnd;
    return handler && handler->GetSafeHwnd() && kz::IsWindow(handler->GetSafeHwnd()) ? TRUE : FALSE;
}

// TRUE when the newest ticker handler entry has a live window.
BOOL CAppFactory::CreateTickerThreadHandler()
{
    RequestHandler(5, WindowType::TickerThrdHndlr);
    const int count = gApp.GetTaskCount(WindowType::TickerThrdHndlr);
    if (count <= 0)
        return FALSE;
    const TASK_INFO info = gApp.GetTaskInfo(WindowType::TickerThrdHndlr, count - 1);
    return info.hWnd && kz::IsWindow(info.hWnd) ? TRUE : FALSE;
}

// The store types are created but return null, since they have no frame; an unlisted type returns
// null.
CMDIChild* CAppFactory::CreateByType(int type, BOOL bCreate)
{
    switch (type) {
    case WindowType::Logon: return CreateLogonWindow(bCreate);
    case WindowType::CMTicker: return CreateCMTickerWindow(bCreate);
    case WindowType::ZORATicker: return CreateZORATickerWindow(bCreate);
    case WindowType::MessageWindow: return CreateMessageWindow(bCreate);
    case WindowType::MBP: return CreateMBPWindow(bCreate);
    case WindowType::IndexWindow: return CreateIndexWindow(bCreate);
    case WindowType::MarketWatch: return CreateMarketWatchWindow(bCreate);
    case WindowType::ComInquiryWnd: return CreateInquiryWindow(bCreate);
    case WindowType::FullMessageWindow: return CreateFullMessageWindow(bCreate);
    case WindowType::MktInq: return CreateMktInqWindow(bCreate);
    case WindowType::MBO: return CreateMBOWindow(bCreate);
    case WindowType::MktWatchDBHandler: CreateMktWatchDBHandler(bCreate); return nullptr;
    case WindowType::IndexDBHandler: CreateIndexDBHandler(bCreate); return nullptr;
    case WindowType::InqDBHandler: CreateInqDBHandler(bCreate); return nullptr;
    case WindowType::SecurityDescriptorWnd: return CreateSecurityDescriptorWindow(0, bCreate);
    case WindowType::MessageServer: return CreateMessageServer(bCreate);
    case WindowType::OrderWindow: return CreateOrderWindow(bCreate);
    case WindowType::TradeWindow: return CreateTradeWindow(bCreate);
    case WindowType::OutstandingOrdersInq: return CreateOutstandingOrdersWindow(bCreate);
    case WindowType::SnapQuote: return CreateSnapQuoteWindow(bCreate);
    case WindowType::PreviousTradesInq: return CreatePreviousTradesWindow(bCreate);
    case WindowType::ActivityLogInq: return CreateActivityLogWindow(bCreate);
    case WindowType::OrderStatusWin: return CreateOrderStatusWindow(bCreate);
    case WindowType::ReportWnd: return CreateReportWindow(bCreate);
    case WindowType::AucInquiry: return CreateAucInquiryWindow(bCreate);
    case WindowType::AucInqDetails: return CreateAucInqDetailsWindow(bCreate);
    case WindowType::MktBroadCastHelper: return CreateMktBroadCastHelper(bCreate);
    default: return nullptr;
    }
}
