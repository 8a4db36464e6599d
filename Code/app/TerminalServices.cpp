#include "app/TerminalServices.h"

#include "shell/WindowServices.h"
#include "core/ORDER_INIT_DATA.h"
#include "session/CAppSession.h"
#include "orderentry/COTInitiator.h"
#include "limits/CClientDetails.h"
#include "limits/CClientMasterUpdt.h"
#include "printing/CPrintSelector.h"
#include "printing/COTPrintHelper.h"
#include "printing/CPrintView.h"
#include "platform/KzMessageBoxUi.h"
#include "inquiries/COSOrdersWindow.h"
#include "ordertrade/COTHostHelperZORA.h"

#include <QWidget>

namespace kz::app {
namespace {

class InitiatorOrders final : public OrderStarter {
public:
    void StartOrder(const ORDER_INIT_DATA& record) override { COTInitiator::Instance().InitiateOrder(record); }
};

class LimitsClientDialogs final : public ClientDialogs {
public:
    void OpenClientList(QWidget* parent, int callerWindowType, HWND caller, int market) override
    {
        CClientDetails list(parent);
        list.SetMarket(market);
        list.SetCallerWindowType(callerWindowType);
        list.SetCallerWindow(caller);
        // Without clients the list opens all the same and says "No records found.".
        list.FillList();
        kz::ExecDialog(&list, QStringLiteral("ClientList"));
    }
    void OpenClientMaster(QWidget* parent, int market, const QString& account) override
    {
        CClientMasterUpdt master(parent);
        master.PresetAccount(market, account);
        kz::ExecDialog(&master, QStringLiteral("ClientMaster"));
    }
};

// New windows of the kinds that the scheme keeps session colours for start from those records,
// so a window opened after a scheme load already wears the scheme.
class SessionColours final : public DefaultColours {
public:
    const void* DefaultRecord(int windowType, std::size_t) override { return gApp.m_DefaultColours.Record(windowType); }
};

class PrintView final : public Printing {
public:
    // The one hidden print view of the frame; it takes a report from any thread.
    static CPrintView* View() { return qobject_cast<CPrintView*>(gApp.g_pPrintView); }
    bool Available() override
    {
        CPrintView* view = View();
        return view && !view->IsPrinting() && !view->IsPreviewing();
    }
    bool PrintLines(const QStringList& lines, bool headerLines) override
    {
        CPrintView* view = View();
        return view && view->PrintReport(lines, headerLines);
    }
    bool PreviewLines(const QStringList& lines, bool headerLines) override
    {
        CPrintView* view = View();
        return view && view->PrintReport(lines, headerLines, CPrintView::ID_FILE_PRINT_PREVIEW);
    }
    bool PrintRaw(const std::string& title, const std::string& text, int copies) override
    {
        COTPrintHelper helper;
        return helper.PrintRaw({title, text}, short(copies), unsigned(text.size()), text) != 0;
    }
    int PageLength() override
    {
        COTPrintHelper helper;
        return helper.CreatePrinterDC() ? helper.m_nLinesPerPage : 0;
    }
    // The print choice dialog, whose "remember" saves the answer.
    int AskPrintChoice(const QString& question, bool* save) override
    {
        CPrintSelector dialog(dynamic_cast<QWidget*>(gApp.m_pMainFrame));
        dialog.m_strMessage = question;
        dialog.DoModal();
        if (save)
            *save = dialog.GetSaveChoice() != 0;
        return dialog.GetPrintChoice() != 0 ? 1 : 0;
    }
};

// Order processing marks a cancelled order in the outstanding orders window only while that
// window shows its orders, and only when the order is of the contract it asks for.
class OutstandingOrdersWindow final : public OutstandingOrdersCriteria {
public:
    bool Shown(std::string& symbol, std::string& series) override
    {
        auto* window = dynamic_cast<COSOrdersWindow*>(gApp.GetTaskInfo(COSOrdersWindow::kWindowType, 0).pWnd);
        if (!window || !window->isVisible() || !window->IsShowingOrders())
            return false;
        char s[11] = {};
        char r[3] = {};
        window->GetCriteriaSymbolSeries(s, r);
        symbol = s;
        series = r;
        return true;
    }
};

class WindowServiceGroup final : public ServiceGroup {
    Provided<OrderStarter, InitiatorOrders> m_Orders;
    Provided<ClientDialogs, LimitsClientDialogs> m_Clients;
    Provided<DefaultColours, SessionColours> m_Colours;
    Provided<Printing, PrintView> m_Printing;
    Provided<OutstandingOrdersCriteria, OutstandingOrdersWindow> m_Outstanding;
};

} // namespace

std::unique_ptr<ServiceGroup> MakeWindowServices()
{
    return std::make_unique<WindowServiceGroup>();
}

} // namespace kz::app
