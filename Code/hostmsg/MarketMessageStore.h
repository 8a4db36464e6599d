#pragma once
// What both markets' message stores are (worker thread 3): the market's message class, the
// source byte of the message at hand, and the shared path of MessageAreaDownloadSteps. A market's
// store (CCMMessageTH, CZORAMessageTH) adds only its description and where its class comes from.
#include "hostmsg/CMessage.h"
#include "hostmsg/MessageAreaDownloadSteps.h"

class MarketMessageStore {
public:
    virtual ~MarketMessageStore() = default;
    MarketMessageStore(const MarketMessageStore&) = delete;
    MarketMessageStore& operator=(const MarketMessageStore&) = delete;

    // The source byte: the market for a reply on the interactive channel, market + 2 for a
    // broadcast.
    virtual void SetSource(u8 source) { m_nSource = source; }
    virtual bool IsBroadcast() const { return m_nSource >= 2; }
    i32 GetSource() const { return m_nSource; }

    // One host message of the market, `length` bytes received (header in processor order).
    void OnHostMessage(unsigned char* message, size_t length)
    {
        // Without a class at construction, the one the market's class registered for itself serves.
        if (m_pMessage == nullptr)
            m_pMessage = RegisteredClass();
        m_Download.Handle(m_pMessage, message, length, IsBroadcast());
    }

    // When the individual database is closed during a download its locks go with it: the
    // inserts that follow must lock for themselves.
    void ReleaseDownloadLocks() { m_Download.ReleaseLocks(); }
    // The individual database is about to close during a download (its owner frees the locks).
    void DatabaseClosing() { m_Download.ForgetLocks(); }
    // No further message waits for now: the download's writes so far are committed.
    void EndOfDelivery() { m_Download.EndOfDelivery(); }

protected:
    MarketMessageStore(CMessage* message, const MessageAreaMarket& market) : m_pMessage(message), m_Download(market) {}
    // The market's class as it registered itself when made; null when none was made.
    virtual CMessage* RegisteredClass() const = 0;

    CMessage* m_pMessage = nullptr;

private:
    i32 m_nSource = 0;
    // Also knows whether this thread holds the download's exclusive locks.
    MessageAreaDownloadSteps m_Download;
};
