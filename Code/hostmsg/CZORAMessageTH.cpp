/*
 * Builds the lending market's description for the shared message store and hands the store its
 * message class, or null so that the class registered with the associator is used.
 */
#include "hostmsg/CZORAMessageTH.h"

#include "hostmsg/CZORAMessage.h"
#include "hostmsg/CMessageSession.h"

namespace {

MessageAreaMarket LendingMarket()
{
    MessageAreaMarket market;
    market.market = CZORAMessage::kMarket;
    market.name = "ZORA";
    market.lockRefusedText = nullptr; // no exclusive lock: every insert takes its own
    market.suspendOnlinePrint = &msgsession::SuspendOnlinePrint;
    market.reloadOnlinePrint = &msgsession::ReloadOnlinePrint;
    return market;
}

} // namespace

// A null message stays null until the first host message, when the store's OnHostMessage takes the
// registered class in its place.
CZORAMessageTH::CZORAMessageTH(CZORAMessage* message) : MarketMessageStore(message, LendingMarket()) {}

CZORAMessage* CZORAMessageTH::GetMessageClass() const { return static_cast<CZORAMessage*>(m_pMessage); }

CMessage* CZORAMessageTH::RegisteredClass() const { return CZORAMessage::GetAssociator()->GetMessage(); }
