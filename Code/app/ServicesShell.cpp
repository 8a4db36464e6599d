#include "app/TerminalServices.h"

#include "printing/CPrintView.h"

#include "config/CSysConfiguration.h"
#include "config/colours/CColorScheme.h"
#include "core/WindowTypes.h"
#include "hostmsg/CMessageServer.h"
#include "hostmsg/COnLineFilter.h"
#include "logon/CLogon.h"
#include "logon/CSignOff.h"
#include "platform/KzMessageBoxUi.h"
#include "session/CAppSession.h"
#include "shell/CAppFactory.h"
#include "shell/FramePeers.h"

namespace kz::app {
namespace {

// The frame's peers in the libraries above the shell.
class TerminalFramePeers final : public FramePeers {
public:
    bool CreateLogonWindow() override { return CAppFactory().CreateLogonWindow(TRUE) != nullptr; }
    // The logon window that the frame opens once the broadcasts are up wears the scheme's colours.
    void ColourLogonWindow() override
    {
        CColorScheme scheme;
        scheme.LoadScheme(WindowType::Logon, 0);
    }
    void ClearLogonFirstField() override
    {
        if (auto* logon = dynamic_cast<CLogon*>(gApp.GetTaskInfo(CLogon::kWindowType, 0).pWnd))
            logon->ClearFirstField();
    }
    int RunSignOff(QWidget* parent, bool startLocked) override
    {
        CSignOff bar(parent);
        bar.SetStartLocked(startLocked);
        kz::ExecDialog(&bar, QStringLiteral("SIGN OFF"));
        return kSignOffStay;
    }
    void CloseSignOff() override
    {
        if (CSignOff* bar = CSignOff::Current())
            bar->EndWithLogOff();
    }
    int RunConfiguration(QWidget* parent) override { return CSysConfiguration::Run(parent); }
    QWidget* CreatePrintView(QWidget* frame) override { return new CPrintView(frame); }
    // The second filter object keeps both windows' filters for the user of the market.
    void SaveOnlineFilters(short market) override
    {
        if (CMessageServer* server = CMessageServer::GetFirst())
            if (COnLineFilter* second = server->GetOnLineFilter(1))
                second->SaveFilterSettings(market, server->GetOnLineFilter(0));
    }
};

class ShellServiceGroup final : public ServiceGroup {
    Provided<FramePeers, TerminalFramePeers> m_Peers;
};

} // namespace

std::unique_ptr<ServiceGroup> MakeShellServices()
{
    return std::make_unique<ShellServiceGroup>();
}

} // namespace kz::app
