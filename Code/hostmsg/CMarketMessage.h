#pragma once
// What the two market message classes share beyond the base: each stores itself in its
// market's process-wide holder while it lives, and both answer the same market-only codes
// (order and user limits, limit trading, quantity limits, trade modification notices) with
// handlers of their own.
#include "hostmsg/CMessage.h"

// Process-wide holder of one market's message class; the class stores itself in it.
template <class Message>
class CMsgAssociator {
public:
    virtual ~CMsgAssociator() = default;
    void SetMessage(CMessage* message) { m_pMessage = message; }
    Message* GetMessage() const { return static_cast<Message*>(m_pMessage); }
    bool Holds(const CMessage* message) const { return m_pMessage == message; }

private:
    CMessage* m_pMessage = nullptr;
};

// The handlers of codes only the market classes answer; each market class declares them with
// KZ_MARKET_ONLY_HANDLERS(KZ_MESSAGE_HANDLER_DECLARE) and its base registers them.
#define KZ_MARKET_ONLY_HANDLERS(X)                                                                      \
    X(OnOrderLimitsSet)                                                                                 \
    X(OnCode2101)                                                                                       \
    X(OnLimitTradingSet)                                                                                \
    X(OnTradeModNotice)                                                                                 \
    X(OnSuoqlLimitsSet)
#define KZ_MESSAGE_HANDLER_DECLARE(name) void name(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d);

// Base of a market's message class `Market`.
template <class Market>
class CMarketMessage : public CMessage {
public:
    static CMsgAssociator<Market>* GetAssociator()
    {
        static auto* associator = new CMsgAssociator<Market>();
        return associator;
    }

protected:
    // `filters`: the message server's pair of on-line filters (the second one is consulted).
    CMarketMessage(int market, COnLineFilter** filters)
    {
        m_nMarket = static_cast<u32>(market);
        m_bDownloadMode = 0;
        m_pOnLineFilters = filters;
        GetAssociator()->SetMessage(this);
        RegisterHandler(6583, &CMessage::OnMarketStateMessage);
        RegisterHandler(6584, &CMessage::OnMarketStateMessage);
        RegisterHandler(5722, &Market::OnOrderLimitsSet);
        RegisterHandler(2101, &Market::OnCode2101);
        RegisterHandler(2104, &Market::OnCode2101);
        RegisterHandler(5733, &Market::OnLimitTradingSet);
        RegisterHandler(5439, &Market::OnTradeModNotice);
        RegisterHandler(5570, &Market::OnTradeModNotice);
        RegisterHandler(5731, &Market::OnSuoqlLimitsSet);
        RegisterHandler(5720, &CMessage::OnUserLimitsSet);
    }
    ~CMarketMessage() override
    {
        if (GetAssociator()->Holds(this))
            GetAssociator()->SetMessage(nullptr);
    }
};
