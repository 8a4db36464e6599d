#pragma once
// The thread side of the capital market's message handling (worker thread 3): builds each
// message's line record through the capital-market message class, stores it in the individual
// database, posts it to the message server, and carries the message-area download (7011 header,
// 7021 data, 7031 trailer), as MarketMessageStore does for both markets.
#include "hostmsg/MarketMessageStore.h"

class CCMMessage;

class CCMMessageTH : public MarketMessageStore {
public:
    // Takes the capital-market message class of the first message server (window type 19);
    // `message` overrides the look-up (tests, or a server that hands it over itself).
    explicit CCMMessageTH(CCMMessage* message = nullptr);

    CCMMessage* GetMessageClass() const;

private:
    CMessage* RegisteredClass() const override;
};
