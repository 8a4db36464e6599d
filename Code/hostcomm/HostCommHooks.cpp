#include "hostcomm/HostCommHooks.h"

#include "hostcomm/CVAROErrorDlg.h"
#include "hostcomm/HostCommLog.h"
#include "hostcomm/HostCommServices.h"
#include "hostcomm/NetworkWindows.h"
#include "platform/KzAppLog.h"
#include "platform/KzMessageBox.h"
#include "settings/UtilLog.h"
#include "session/CAppSession.h"
#include "session/CUtility.h"

void InstallHostCommHooks()
{
    hostcomm::SetAppLogHook([](const std::string& text) { UtilLog::WriteAppLog(text.c_str()); });
    // The platform's own lines (full post queues, X.25 calls given up) go to the same log.
    kz::SetAppLogWriter([](const QString& text) { UtilLog::WriteAppLog(text); });
    hostcomm::SetNoticeHook([](const std::string& text) {
        const QString t = QString::fromStdString(text);
        // Notices come from the network workers: shown by the GUI thread, never waited for.
        kz::MessageBox(t, QStringLiteral("KOVAZORA"), MB_OK);
    });
    hostcomm::SetInvitationCreditHook([](int market, int16_t count) { gApp.m_Utility.SetInvitationCredit(market, count); });
    hostcomm::SetCreditDialogHook(&CVAROErrorDlg::ShowFor);
    // An invitation goes to the first open window of the kinds that hold requests back for the
    // send credit: net position, 44, SUOQL, order limits' kind 23 and 64, in that order.
    hostcomm::SetInvitationWindowFinder([] {
        for (int kind : {17, 44, 51, 23, 64})
            if (HWND hWnd = gApp.GetTaskInfo(kind, 0).hWnd)
                return hWnd;
        return HWND(nullptr);
    });
    InstallNetworkWindows();
}
