#pragma once
// The thread side of the capital market's message handling (worker thread 3): builds each
// message's line record through the capital-market message class, stores it in the individual
// database, posts it to the message server, and carries the message-area download (7011 header,
// 7021 data, 7031 trailer). The work is MessageAreaDownloadSteps's, shared with the lending market.
#include "hostmsg/CMessage.h"
#include "hostmsg/MessageAreaDownloadSteps.h"

class CCMMessage;

class CCMMessageTH {
public:
    // Takes the capital-market message class of the first message server (window type 19);
    // `message` overrides the look-up (tests, or a server that hands it over itself).
    explicit CCMMessageTH(CCMMessage* message = nullptr);
    virtual ~CCMMessageTH();

    virtual void SetSource(u8 source) { m_nSource = source; }
    virtual bool IsBroadcast() const { return m_nSource >= 2; }

    // One capital-market host message of `length` bytes received (header in processor order).
    void OnHostMessage(unsigned char* message, size_t length);

    // When the individual database is closed during a download its locks go with it: the
    // inserts that follow must lock for themselves.
    void ReleaseDownloadLocks() { m_Download.ReleaseLocks(); }
    // The individual database is about to close during a download (its owner frees the locks).
    void DatabaseClosing() { m_Download.ForgetLocks(); }
    // No further message waits for now: the download's writes so far are committed.
    void EndOfDelivery() { m_Download.EndOfDelivery(); }

    CCMMessage* GetMessageClass() const { return m_pMessage; }
    i32 GetSource() const { return m_nSource; }

private:
    CCMMessage* m_pMessage = nullptr;
    i32 m_nSource = 0;
    // Also knows whether this thread holds the download's exclusive locks (each insert locks
    // itself when it does not).
    MessageAreaDownloadSteps m_Download;
};
