/*
 * Runs the offline order entry sheet: a non-modal dialog whose stacked list and entry pages call
 * each other through hooks set in the constructor. The list opens the entry page, and the entry
 * page hands an accepted order back to the list or just returns to it. At most one sheet is
 * tracked in a static pointer. It is paired with a window made by worker thread 2, which feeds it
 * host replies and initial order data. CloseSheet tears that pairing down and deletes the sheet.
 */
#include "orderentry/COfflnOrd.h"

#include "core/CommandIds.h"
#include "core/WindowTypes.h"
#include "orderentry/COfflnEdit.h"
#include "orderentry/COfflnOrdHelperZORA.h"
#include "orderentry/COfflnOrdList.h"
#include "orderentry/COfflnOrdSendRun.h"
#include "orderentry/COfflnOrdWnd.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/Markets.h"
#include "session/CThreadWnd.h"
#include "session/CUtility.h"
#include "shell/CAppCommands.h"

#include <QCloseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// A QPointer, so it reads null once the sheet is destroyed, even without CloseSheet.
QPointer<COfflnOrd>& TheSheet()
{
    static QPointer<COfflnOrd> sheet;
    return sheet;
}

// Null when the slot is empty or holds some other kind of window.
COfflnOrdWnd* SheetWindow()
{
    return dynamic_cast<COfflnOrdWnd*>(gApp.GetSingleInstance(SingleInstanceSlot::OfflineOrderEntry).pWnd);
}

} // namespace

COfflnOrd::COfflnOrd(QWidget* parent, std::unique_ptr<COfflnOrdHelperZORA> helper) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Offline Order Entry"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    m_pPages = new QStackedWidget(this);
    m_pList = new COfflnOrdList(m_pPages, std::move(helper));
    m_pEdit = new COfflnEdit(m_pPages);
    m_pPages->addWidget(m_pList);
    m_pPages->addWidget(m_pEdit);
    layout->addWidget(m_pPages);
    // Enter accepts the order on the entry page and does nothing on the list page.
    m_pDefault = new QPushButton(QString(), this);
    m_pDefault->setObjectName(QStringLiteral("1001"));
    m_pDefault->setFixedSize(1, 1);
    m_pDefault->setFlat(true);
    layout->addWidget(m_pDefault);
    connect(m_pDefault, &QPushButton::clicked, this, [this] {
        if (IsEntryPageActive())
            m_pEdit->OnOK();
    });
    MakeDefault();

    // The list's first hook opens the entry page, and its second closes the whole sheet.
    m_pList->SetSheetHooks([this](const ORDER_RECORD* order, int item, int market) { ShowEntryPage(order, item, market); },
                           [this] { CloseSheet(); });
    m_pEdit->SetReturns([this](const ORDER_RECORD& order, int item) { ReturnOrder(order, item); },
                        [this] { ShowListPage(); });
}

COfflnOrd::~COfflnOrd()
{
    // Gone without CloseSheet (the frame took it along at the end): the window, while it still
    // exists, forwards nothing more.
    if (!m_bClosing && m_pWnd && m_hWnd && kz::IsWindow(m_hWnd))
        m_pWnd->Attach(nullptr);
    if (TheSheet() == this)
        TheSheet() = nullptr;
}

// The handle is kept apart from the pointer so the destructor can check with IsWindow that the
// window still exists before using it.
void COfflnOrd::SetWindow(COfflnOrdWnd* window)
{
    m_pWnd = window;
    m_hWnd = window ? window->GetSafeHwnd() : nullptr;
}

COfflnOrd* COfflnOrd::Current()
{
    return TheSheet().data();
}

bool COfflnOrd::IsEntryPageActive() const
{
    return m_pPages->currentWidget() == m_pEdit;
}

void COfflnOrd::MakeDefault()
{
    m_pDefault->setDefault(true);
    m_pDefault->setAutoDefault(true);
}

// The page is shown before ShowOrder sets the form up, and MakeDefault runs after every page
// switch so the hidden button stays the one Enter presses.
void COfflnOrd::ShowEntryPage(const ORDER_RECORD* order, int item, int market)
{
    m_pPages->setCurrentWidget(m_pEdit);
    m_pEdit->ShowOrder(order, item, market);
    MakeDefault();
}

void COfflnOrd::ShowListPage()
{
    m_pPages->setCurrentWidget(m_pList);
    m_pList->ClearModifying();
    MakeDefault();
}

// An item of -1 adds a new row, and any other item updates that row.
void COfflnOrd::ReturnOrder(ORDER_RECORD order, int item)
{
    m_pList->AddOrUpdateRow(order, item);
    m_pPages->setCurrentWidget(m_pList);
    m_pList->ClearModifying();
    MakeDefault();
}

// The reply only points into `message`, so it is valid just for this call.
void COfflnOrd::OnHostReply(const std::vector<u8>& message)
{
    OTHostMessage reply;
    reply.data = message.data();
    reply.length = message.size();
    m_pList->OnHostReply(reply);
}

void COfflnOrd::OnOpenTask(const ORDER_INIT_DATA& data)
{
    if (IsEntryPageActive())
        m_pEdit->FillFromInitialData(data);
}

// Once closing has begun, Esc goes straight to CloseSheet, which then returns at once.
void COfflnOrd::reject()
{
    // Esc on the entry page goes back to the list; on the list page it closes the sheet.
    if (!m_bClosing && IsEntryPageActive()) {
        ShowListPage();
        return;
    }
    CloseSheet();
}

void COfflnOrd::closeEvent(QCloseEvent* event)
{
    event->accept();
    CloseSheet();
}

void COfflnOrd::CloseSheet()
{
    // CloseSheet is reached from Esc, the close event, the list's hook and CloseCurrent, so only
    // the first call does the work.
    if (m_bClosing)
        return;
    m_bClosing = true;
    // A run never outlives the sheet: it ends here, and the host hears how many orders it took.
    m_pList->EndSending();
    g_bOfflineOrderSending = 0;
    // Only the window still registered in the slot for this sheet is detached and destroyed.
    if (m_pWnd && SheetWindow() == m_pWnd) {
        m_pWnd->Attach(nullptr);
        // The window is worker 2's: it is destroyed there, which frees kind 26 and the slot.
        if (HWND worker = gApp.GetThreadWindow(2))
            kz::SendMessage(worker, WM_THREAD_DESTROY_WINDOW, WPARAM(WindowType::OfflnOrd), 0);
    }
    m_pWnd = nullptr;
    if (TheSheet() == this)
        TheSheet() = nullptr;
    QDialog::done(QDialog::Rejected);
    hide();
    // Deleting later lets the event or signal that led here finish first.
    deleteLater();
}

// Creates the sheet on first use; later calls only bring it to the front.
void COfflnOrd::OnOfflineOrderEntry()
{
    // Nothing while the order window is up.
    if (auto* orderWindow = dynamic_cast<QWidget*>(gApp.GetTaskInfo(WindowType::OrderWindow, 0).pWnd))
        if (orderWindow->isVisible())
            return;
    if (!TheSheet()) {
        // The window is made in worker thread 2, which waits for nothing while it does.
        if (!SheetWindow())
            if (HWND worker = gApp.GetThreadWindow(2); worker && kz::IsWindow(worker))
                kz::SendMessage(worker, WM_THREAD_CREATE_HANDLER, WPARAM(WindowType::OfflineOrderWindow), 0);
        COfflnOrdWnd* window = SheetWindow();
        // With no worker or a failed creation, no sheet is made and nothing shows.
        if (!window)
            return;
        auto* sheet = new COfflnOrd(dynamic_cast<QWidget*>(gApp.m_pMainFrame));
        sheet->SetWindow(window);
        window->Attach(sheet);
        TheSheet() = sheet;
    }
    TheSheet()->show();
    TheSheet()->raise();
    TheSheet()->activateWindow();
}

bool COfflnOrd::IsSending() { return g_bOfflineOrderSending.load() != 0; }

void COfflnOrd::CloseCurrent()
{
    if (COfflnOrd* sheet = Current())
        sheet->CloseSheet();
}

// Posts a copy of `data` as a block to the sheet's window. It is false when there is no window or
// the post fails.
bool COfflnOrd::PostInitData(const ORDER_INIT_DATA& data)
{
    COfflnOrdWnd* window = SheetWindow();
    return window && gApp.m_Utility.PostBlockToWindow(window, static_cast<u16>(WM_OPEN_TASK), 0, &data,
                                                      static_cast<i16>(sizeof data)) != 0;
}

// Must run before the Offline Order Entry command can open the sheet.
void COfflnOrd::Install()
{
    CAppCommands::SetCommandHandler(CommandId::OfflineOrderEntry, [] { OnOfflineOrderEntry(); });
}
