#pragma once
// The thread side of the lending market's message handling (worker thread 3): builds each
// message's line record through the lending-market message class, stores it in the lending
// market's individual database, posts it to the message server, and carries the lending
// market's message-area download (7011 header, 7021 data, 7031 trailer). The work is
// MessageAreaDownloadSteps's, shared with the capital market; unlike the capital market's, this
// download holds no exclusive lock: every insert takes its own record lock.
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

    CZORAMessage* GetMessageClass() const { return m_pMessage; }
    i32 GetSource() const { return m_nSource; }
    // No further message waits for now: the download's writes so far are committed.
    void EndOfDelivery() { m_Download.EndOfDelivery(); }
    // The individual database is about to close during a download (its owner frees any lock).
    void DatabaseClosing() { m_Download.ForgetLocks(); }

private:
    CZORAMessage* m_pMessage = nullptr;
    i32 m_nSource = 0;
    MessageAreaDownloadSteps m_Download;
};
