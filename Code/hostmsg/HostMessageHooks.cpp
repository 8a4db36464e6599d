/*
 * Installs the message-server creators and points the local database's on-line filter hooks at
 * on-line filter 1 of the first message server.
 */
#include "hostmsg/HostMessageHooks.h"

#include "hostmsg/CMessageServer.h"
#include "hostmsg/CMsgServerTH.h"
#include "hostmsg/COnLineFilter.h"
#include "localdb/LdbHooks.h"

void InstallHostMessageHooks()
{
    InstallMessageServerCreators();
    // The environment is read whole, changed in two entries and set back, so its other entries
    // keep their values.
    LdbEnvironment env = GetLdbEnvironment();
    env.onlineFilterShows = [](const MESSAGE_LINE_RECORD& rec, int market) {
        CMessageServer* server = CMessageServer::GetFirst();
        const COnLineFilter* filter = server ? server->GetOnLineFilter(1) : nullptr;
        // Without a server or a filter no line is shown, and the companion check below counts that
        // same case as showing nothing.
        return filter ? filter->IsLineShown(&rec, market) != 0 : false;
    };
    env.onlineFilterShowsNothing = [](int market) {
        CMessageServer* server = CMessageServer::GetFirst();
        const COnLineFilter* filter = server ? server->GetOnLineFilter(1) : nullptr;
        return filter == nullptr || filter->ShowsNothing(market);
    };
    SetLdbEnvironment(env);
}
