#include "platform/KzWindowMessages.h"
#include "shell/StubViews.h"

#include "shell/CAppFactory.h"
#include "shell/CMDIChild.h"
#include "shell/CMDIChildView.h"
#include "session/CUtilBlocks.h"

namespace {

class CStubView : public CMDIChildView {
public:
    explicit CStubView(int type) { SetWindowType(type); }
    // A stand-in is an ordinary task: shown and hidden through its frame, never saved.
    void GetDefaultPlacement() override
    {
        if (m_pFrame)
            m_pFrame->Placement().byVisibleState = kStateOff;
    }
    // The routing posts host messages to the stand-in as to the window it stands for; a posted
    // block belongs to the receiver.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // A stand-in has no settings to save: it agrees to every save, so that a log-off goes on.
        if (message == WM_APPLY_SETTINGS)
            return 1;
        // When DiscardDataBlock reports true, the message ends here with 0; otherwise the base
        // view handles it.
        return CUtilBlocks::DiscardDataBlock(message, lParam) ? 0 : CMDIChildView::WindowProc(message, wParam, lParam);
    }
};

class CStubMessageWindow : public CStubView, public IMessageLines {
public:
    CStubMessageWindow() : CStubView(4) {}
    // Only resetting refreshes are counted, and the count is copied into the "refreshes" property,
    // where it can be read by name.
    void RefreshMessageLines(BOOL reset) override { m_nRefreshes += reset ? 1 : 0; setProperty("refreshes", m_nRefreshes); }
    int m_nRefreshes = 0;
};

class CStubFullMessageWindow : public CStubView {
public:
    CStubFullMessageWindow() : CStubView(10)
    {
        // Parented to the view, so it is deleted with it; it carries only its object name.
        auto* list = new QWidget(this);
        list->setObjectName(QStringLiteral("FullMessageList"));
    }
};

// Each type number gets its own instantiation, which gives the plain function pointer a table row
// needs.
template <int Type>
CMDIChildView* CreateStub()
{
    return new CStubView(Type);
}

struct StubRow {
    int type;
    const char* name;
    CMDIChildView* (*create)();
};

const StubRow kStubs[] = {
    {1, "CLogon", &CreateStub<1>},
    {2, "CCMTicker", &CreateStub<2>},
    {3, "CZORATicker", &CreateStub<3>},
    {4, "CMessageWindow", [] { return static_cast<CMDIChildView*>(new CStubMessageWindow); }},
    {5, "CMBP", &CreateStub<5>},
    {6, "CIndexWindow", &CreateStub<6>},
    {7, "CMarketWatch", &CreateStub<7>},
    {9, "CComInquiryWnd", &CreateStub<9>},
    {10, "CFullMessageWindow", [] { return static_cast<CMDIChildView*>(new CStubFullMessageWindow); }},
    {11, "CMktInq", &CreateStub<11>},
    {12, "CMBO", &CreateStub<12>},
    {14, "CMktWatchDBHandler", &CreateStub<14>},
    {15, "CIndexDBHandler", &CreateStub<15>},
    {16, "CInqDBHandler", &CreateStub<16>},
    {18, "CSecurityDescriptorWnd", &CreateStub<18>},
    {19, "CMessageServer", &CreateStub<19>},
    {20, "COrderWindow", &CreateStub<20>},
    {22, "CTradeWindow", &CreateStub<22>},
    {28, "COutstandingOrdersInq", &CreateStub<28>},
    {30, "CSnapQuote", &CreateStub<30>},
    {33, "CPreviousTradesInq", &CreateStub<33>},
    {37, "CActivityLogInq", &CreateStub<37>},
    {40, "COrderStatusWin", &CreateStub<40>},
    {42, "CReportWnd", &CreateStub<42>},
    {47, "CAucInquiry", &CreateStub<47>},
    {48, "CAucInqDetails", &CreateStub<48>},
    {62, "CMktBroadCastHelper", &CreateStub<62>},
};

} // namespace

void RegisterStubViews()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    for (const StubRow& row : kStubs)
        RegisterDefaultViewClass(row.type, row.name, row.create);
}
