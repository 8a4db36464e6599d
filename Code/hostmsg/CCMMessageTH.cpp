/*
 * Describes the capital market to MarketMessageStore: index 0, the name CM, the text for a refused
 * lock, and the on-line print suspend and reload functions. It also gives the thread class typed
 * access to its message class.
 */
#include "hostmsg/CCMMessageTH.h"

#include "hostmsg/CCMMessage.h"
#include "hostmsg/CMessageSession.h"

namespace {

MessageAreaMarket CapitalMarket()
{
    MessageAreaMarket market;
    market.market = 0;
    market.name = "CM";
    market.lockRefusedText = "Error locking msg info table for CM!Msg Area cant be downloaded.";
    market.suspendOnlinePrint = &msgsession::SuspendOnlinePrint;
    market.reloadOnlinePrint = &msgsession::ReloadOnlinePrint;
    return market;
}

} // namespace

CCMMessageTH::CCMMessageTH(CCMMessage* message) : MarketMessageStore(message, CapitalMarket()) {}

CCMMessage* CCMMessageTH::GetMessageClass() const { return static_cast<CCMMessage*>(m_pMessage); }

// Returns whatever instance currently sits in the capital market's associator, which is null once
// that instance has been destroyed.
CMessage* CCMMessageTH::RegisteredClass() const { return CCMMessage::GetAssociator()->GetMessage(); }
