#include "hostmsg/CCMMessageTH.h"

#include "hostmsg/CCMMessage.h"
#include "hostmsg/CMessageSession.h"

namespace {

MessageAreaMarket CapitalMarketDownload()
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

CCMMessageTH::CCMMessageTH(CCMMessage* message) : m_pMessage(message), m_Download(CapitalMarketDownload()) {}

CCMMessageTH::~CCMMessageTH() = default;

void CCMMessageTH::OnHostMessage(unsigned char* message, size_t length)
{
    // Without a class from the message server at construction, the one the capital-market
    // class registered for itself serves.
    if (m_pMessage == nullptr)
        m_pMessage = CCMMessage::GetAssociator()->GetMessage();
    m_Download.Handle(m_pMessage, message, length, IsBroadcast());
}
