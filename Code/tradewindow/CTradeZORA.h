#pragma once
// The lending market's trade: loaded from the individual database or asked of the host (1700),
// checked against the trade as loaded, and handed to the order-and-trade host helper (5440,
// 5445).
#include "tradewindow/CTrade.h"

class CTradeZORA : public CTrade {
public:
    int LoadTrade(u32 tradeNumber, ORDER_RECORD* record) override;
    int SendTrade() override;
    int Validate(ORDER_RECORD record) override;
    int HandleReply(const OTHostMessage& reply, ORDER_RECORD* record, int* code, std::string& text) override;
    int ValidateLotMultiple(i32 lot) override;

    int ValidateParticipant(i16 market, i16 leg, const char* participant);
    int ValidateQuantity(i16 market);
    int CompareWithOriginal(ORDER_RECORD record);
    int ValidateSecurity(ORDER_RECORD record);
    void FillFromStoredTrade(const ldb_order_info* stored, ORDER_RECORD* record);

private:
    // The trade number asked of the host; a details reply for another trade is not this one's.
    u32 m_lRequestedTrade = 0;
};
