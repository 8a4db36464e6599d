#pragma once
// The thread side of the lending market's message handling (worker thread 3): builds each
// message's line record through the lending-market message class, stores it in the lending
// market's individual database, posts it to the message server, and carries the lending
// market's message-area download (7011 header, 7021 data, 7031 trailer). Unlike the capital
// market's download it holds no exclusive lock: every insert takes its own record lock.
#include "hostmsg/CMessage.h"
#include "hostmsg/MessageAreaDownloadSteps.h"

class CZORAMessage;

class CZORAMessageTH {
public:
    // Takes the lending-market message class that the message server made (it registers itself
    // with the class's associator); `message` overrides the look-up (tests, or a server that
    // hands it over itself).
    explicit CZORAMessageTH(CZORAMessage* message = nullptr);
    virtual ~CZORAMessageTH();

    virtual void SetSource(u8 source) { m_nSource = source; }
    virtual bool IsBroadcast() const { return m_nSource >= 2; }

    // One lending-market host message of `length` bytes received (header in processor order).
    void OnHostMessage(unsigned char* message, size_t length);
    void StoreMessage(u32 time, const unsigned char* sequence, MESSAGE_RECORD* record, i16 code, i16 stream);
    void FanOutMessage(const unsigned char* message, size_t length, const MESSAGE_RECORD* record);

    // The ten market-control broadcasts (system, market state, auction status, member notices).
    static bool IsControlBroadcast(i16 code);

    CZORAMessage* GetMessageClass() const { return m_pMessage; }
    i32 GetSource() const { return m_nSource; }
    // No further message waits for now: the download's writes so far are committed.
    void EndOfDelivery() { m_Download.EndOfDelivery(); }

private:
    void HandleMessage(unsigned char* message, size_t length, int depth);

    CZORAMessage* m_pMessage = nullptr;
    i32 m_nSource = 0;
    MessageAreaDownloadSteps m_Download;
};
