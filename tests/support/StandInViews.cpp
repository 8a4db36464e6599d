/*
 * Builds one placeholder view for each listed window type and registers it with the view factory
 * through RegisterDefaultViewClass. Most types use the plain CStandInView made by the
 * CreateStandIn template. The message window and the full message window get subclasses that add
 * what tests look for: a refresh counter and a child widget named FullMessageList.
 */
#include "support/StandInViews.h"

#include "platform/KzWindowMessages.h"
#include "session/IMessageLines.h"

#include "shell/CAppFactory.h"
#include "shell/CMDIChild.h"
#include "shell/CMDIChildView.h"
#include "session/CUtilBlocks.h"

namespace {

class CStandInView : public CMDIChildView {
public:
    explicit CStandInView(int type) { SetWindowType(type); }
    // A stand-in is an ordinary task: shown and hidden through its frame, never saved.
    void GetDefaultPlacement() override
    {
        // Without a frame there is no placement to change, so the call does nothing.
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
        // When DiscardDataBlock reports that the message carried a block, the message answers 0;
        // every other message takes the normal view path.
        return CUtilBlocks::DiscardDataBlock(message, lParam) ? 0 : CMDIChildView::WindowProc(message, wParam, lParam);
    }
};

class CStandInMessageWindow : public CStandInView, public IMessageLines {
public:
    CStandInMessageWindow() : CStandInView(4) {}
    // Only refreshes with reset set are counted, and the count is published as the Qt property
    // refreshes so a test can read it without knowing this class.
    void RefreshMessageLines(BOOL reset) override { m_nRefreshes += reset ? 1 : 0; setProperty("refreshes", m_nRefreshes); }
    int m_nRefreshes = 0;
};

class CStandInFullMessageWindow : public CStandInView {
public:
    CStandInFullMessageWindow() : CStandInView(10)
    {
        // The widget is parented to the view, so Qt deletes it with the view; tests find it by its
        // object name.
        auto* list = new QWidget(this);
        list->setObjectName(QStringLiteral("FullMessageList"));
    }
};

template <int Type>
CMDIChildView* CreateStandIn()
{
    return new CStandInView(Type);
}

struct StandInRow {
    int type;
    const char* name;
    CMDIChildView* (*create)();
};

// Each row maps a window type number to the class name and creator handed to the factory;
// captureless lambdas convert to the plain function pointer the row holds.
const StandInRow kStandIns[] = {
    {1, "CLogon", &CreateStandIn<1>},
    {2, "CCMTicker", &CreateStandIn<2>},
    {3, "CZORATicker", &CreateStandIn<3>},
    {4, "CMessageWindow", [] { return static_cast<CMDIChildView*>(new CStandInMessageWindow); }},
    {5, "CMBP", &CreateStandIn<5>},
    {6, "CIndexWindow", &CreateStandIn<6>},
    {7, "CMarketWatch", &CreateStandIn<7>},
    {9, "CComInquiryWnd", &CreateStandIn<9>},
    {10, "CFullMessageWindow", [] { return static_cast<CMDIChildView*>(new CStandInFullMessageWindow); }},
    {11, "CMktInq", &CreateStandIn<11>},
    {12, "CMBO", &CreateStandIn<12>},
    {18, "CSecurityDescriptorWnd", &CreateStandIn<18>},
    {19, "CMessageServer", &CreateStandIn<19>},
    {20, "COrderWindow", &CreateStandIn<20>},
    {22, "CTradeWindow", &CreateStandIn<22>},
    {28, "COutstandingOrdersInq", &CreateStandIn<28>},
    {30, "CSnapQuote", &CreateStandIn<30>},
    {33, "CPreviousTradesInq", &CreateStandIn<33>},
    {37, "CActivityLogInq", &CreateStandIn<37>},
    {40, "COrderStatusWin", &CreateStandIn<40>},
    {42, "CReportWnd", &CreateStandIn<42>},
    {47, "CAucInquiry", &CreateStandIn<47>},
    {48, "CAucInqDetails", &CreateStandIn<48>},
    {62, "CMktBroadCastHelper", &CreateStandIn<62>},
};

} // namespace

namespace kztest {

void RegisterStandInViews()
{
    // Calls after the first return at once, so repeated setup never registers the table twice.
    static bool done = false;
    if (done)
        return;
    done = true;
    for (const StandInRow& row : kStandIns)
        RegisterDefaultViewClass(row.type, row.name, row.create);
}

} // namespace kztest
