#include "hostmsg/CZORAMessageTH.h"

#include "hostmsg/CZORAMessage.h"
#include "hostmsg/CMessageSession.h"

namespace {

MessageAreaMarket LendingMarketDownload()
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

CZORAMessageTH::CZORAMessageTH(CZORAMessage* message) : m_pMessage(message), m_Download(LendingMarketDownload()) {}

CZORAMessageTH::~CZORAMessageTH() = default;

void CZORAMessageTH::OnHostMessage(unsigned char* message, size_t length)
{
    // Without a class at construction, the one the message server made (it registered itself
    // with the class's associator) serves.
    if (m_pMessage == nullptr)
        m_pMessage = CZORAMessage::GetAssociator()->GetMessage();
    m_Download.Handle(m_pMessage, message, length, IsBroadcast());
}
