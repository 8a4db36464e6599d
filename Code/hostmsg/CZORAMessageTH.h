#pragma once
// The thread side of the lending market's message handling (worker thread 3): builds each
// message's line record through the lending-market message class, stores it in the lending
// market's individual database, posts it to the message server, and carries the lending
// market's message-area download (7011 header, 7021 data, 7031 trailer), as MarketMessageStore
// does for both markets. Unlike the capital market's, its download holds no exclusive lock:
// every insert takes its own record lock.
#include "hostmsg/MarketMessageStore.h"

class CZORAMessage;

class CZORAMessageTH : public MarketMessageStore {
public:
    // Takes the lending-market message class that the message server made (it registers itself
    // with the class's associator); `message` overrides the look-up (tests, or a server that
    // hands it over itself).
    explicit CZORAMessageTH(CZORAMessage* message = nullptr);

    CZORAMessage* GetMessageClass() const;

private:
    CMessage* RegisteredClass() const override;
};
