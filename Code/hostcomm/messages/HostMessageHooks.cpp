/*
 * Installs the message-server creators, then reads the local-database environment, sets its
 * on-line filter hook and writes it back, so its other settings stay as they were.
 */
#include "hostcomm/messages/HostMessageHooks.h"

#include "hostcomm/messages/CMessageServer.h"
#include "hostcomm/messages/CMsgServerTH.h"
#include "hostcomm/messages/COnLineFilter.h"
#include "localdb/LdbHooks.h"

void InstallHostMessageHooks()
{
    InstallMessageServerCreators();
    LdbEnvironment env = GetLdbEnvironment();
    env.onlineFilterShows = [](const MESSAGE_LINE_RECORD& rec, int market) {
        CMessageServer* server = CMessageServer::GetFirst();
        const COnLineFilter* filter = server ? server->GetOnLineFilter(1) : nullptr;
        // With no message server or no filter, the line counts as not shown.
        return filter ? filter->IsLineShown(&rec, market) != 0 : false;
    };
    SetLdbEnvironment(env);
}
