#include "HostLink.h"

#include "settings/AppSettingsFields.h"
#include "shell/CAppSession.h"
#include "shell/CKPlusThread.h"
#include "shell/CThreadWnd.h"
#include "shell/CUtilBlocks.h"
#include "platform/KzWindowMessages.h"

#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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
    if (worker)
        kz::SendMessage(gApp.GetThreadWindow(2), WM_THREAD_START_INTERACTIVE, 0, 0);
    return worker;
}

uint16_t FreeUdpPort()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                       ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0;
    ::close(fd);
    return bound ? ntohs(a.sin_port) : 0;
}

void StopWorkers()
{
    for (int i = 1; i < kThreadSlotCount; ++i)
        if (gApp.GetThread(i))
            CKPlusThread::StopWorker(i);
    CThreadWnd::ClearCreators();
    CUtilBlocks::SetInteractiveWindowLookup(nullptr);
}

} // namespace kztest
