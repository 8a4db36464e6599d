/*
 * Keeps the capital market's message pointer and answers whether a code is a control broadcast;
 * the other members take their arguments and change nothing.
 */
#include "CCMMessageTH.h"

#include "CCMMessage.h"

CCMMessageTH::CCMMessageTH(CCMMessage* message) : m_pMessage(message) {}
CCMMessageTH::~CCMMessageTH() = default;

// The codes accepted are those that CMessage and CMarketMessage route to the market-state, system,
// auction-status and member-notice handlers.
bool CCMMessageTH::IsControlBroadcast(i16 code)
{
    switch (code) {
    case 6501: case 6511: case 6521: case 6531: case 6571:
    case 6581: case 6583: case 6584: case 9010: case 9011:
        return true;
    default:
        return false;
    }
}

void CCMMessageTH::OnHostMessage(unsigned char*, size_t) {}
void CCMMessageTH::StoreMessage(u32, const unsigned char*, MESSAGE_RECORD*, i16, i16) {}
void CCMMessageTH::FanOutMessage(const unsigned char*, size_t, const MESSAGE_RECORD*) {}
void CCMMessageTH::OnDownloadHeader() {}
void CCMMessageTH::OnDownloadData(unsigned char*, size_t, int) {}
void CCMMessageTH::OnDownloadTrailer(u16*) {}
void CCMMessageTH::HandleMessage(unsigned char*, size_t, int) {}
