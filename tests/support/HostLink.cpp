/*
 * Points a market's interactive channel at the test host's loopback port and sets the host's
 * invitations, starts worker 2 and has its thread window begin the interactive side, and stops
 * each running worker before forgetting the window creators.
 */
#include "HostLink.h"

#include "settings/AppSettingsFields.h"
#include "session/CAppSession.h"
#include "session/CKPlusThread.h"
#include "session/CThreadWnd.h"
#include "session/CUtilBlocks.h"
#include "platform/KzWindowMessages.h"

#include <QString>

namespace kztest {

void RouteInteractiveToHost(testhost::TestHost& host, int market, uint16_t onConnect, uint16_t afterEachRequest)
{
    CONNECTION_SETTINGS& s = gApp.m_Config[market].m_ConnectionSettings;
    SetRecordField(s.InteractiveProtocol, QStringLiteral("TCP"));
    SetRecordField(s.InteractiveIPAddress, QStringLiteral("127.0.0.1"));
    SetRecordField(s.InteractiveTCPPort, QString::number(host.InteractivePort(market)));
    SetRecordField(s.LocalIPAddress, QStringLiteral("127.0.0.1"));
    host.SetInvitationPolicy(market, onConnect, afterEachRequest);
}

CKPlusThread* StartInteractiveWorker()
{
    CKPlusThread* worker = CKPlusThread::StartWorker(2);
    // The start message goes out only when a worker came back, so null means nothing was sent.
    if (worker)
        kz::SendMessage(gApp.GetThreadWindow(2), WM_THREAD_START_INTERACTIVE, 0, 0);
    return worker;
}

void StopWorkers()
{
    // Slot 0 is skipped, and empty slots are passed over.
    for (int i = 1; i < kThreadSlotCount; ++i)
        if (gApp.GetThread(i))
            CKPlusThread::StopWorker(i);
    CThreadWnd::ClearCreators();
}

} // namespace kztest
