#pragma once
// The capital market's host message class (market 0). It has no order-and-trade helper: order
// and trade replies of this market leave nothing in the message area or the database.
#include "hostmsg/CMarketMessage.h"

class CCMMessage;
using CCMMsgAssociator = CMsgAssociator<CCMMessage>;

class CCMMessage : public CMarketMessage<CCMMessage> {
public:
    static constexpr int kEntryCount = 76;

    explicit CCMMessage(COnLineFilter** filters);
    ~CCMMessage() override;

    KZ_MESSAGE_HANDLERS(KZ_MESSAGE_HANDLER_OVERRIDE)
    void OnCode2012Line(unsigned char* m, size_t n) override;

    // Codes the market classes answer beyond the base's.
    KZ_MARKET_ONLY_HANDLERS(KZ_MESSAGE_HANDLER_DECLARE)

    // The capital market's error texts, added to the base's.
    void InitErrorTextsCM();

private:
    void UpdateSuoqlFromReply(unsigned char* m, size_t n);

};
