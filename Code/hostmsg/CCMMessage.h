#pragma once
// The capital market's host message class (market 0). It has no order-and-trade helper: order
// and trade replies of this market leave nothing in the message area or the database.
#include "hostmsg/CMessage.h"

class CCMMessage;

// Process-wide holder of the capital-market message class; the class stores itself in it.
class CCMMsgAssociator {
public:
    virtual ~CCMMsgAssociator() = default;
    void SetMessage(CCMMessage* message) { m_pMessage = message; }
    CCMMessage* GetMessage() const { return m_pMessage; }

private:
    CCMMessage* m_pMessage = nullptr;
};

class CCMMessage : public CMessage {
public:
    static constexpr int kEntryCount = 76;

    // `filters`: the message server's pair of on-line filters (the second one is consulted).
    explicit CCMMessage(COnLineFilter** filters);
    ~CCMMessage() override;

    static CCMMsgAssociator* GetAssociator();

    void ProcessMessage(const unsigned char* message, size_t length, MESSAGE_SERVER_BLOCK* block) override;
    void ProcessStatusText(const char* text, u16 source, int length) override;
    void ProcessMessageList(u16* disposition, MESSAGE_RECORD* record, const unsigned char* message) override;
    void ProcessMessageRecord(u16* disposition, MESSAGE_RECORD* record, u32 logTime, int market) override;
    void OnUnknownCode(unsigned char* message, size_t length, MESSAGE_RECORD* record, u16* disposition) override;

    void OnMarketStateMessage(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d) override;
    void OnSystemMessage(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d) override;
    void OnAuctionStatus(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d) override;
    void OnNccMessage(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d) override;
    void OnCode6013(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d) override;
    void OnCode7322(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d) override;
    void OnSignOnOffMessage(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d) override;
    void OnBranchLimitsSet(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d) override;
    void OnCode2009(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d) override;
    void OnCode2008(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d) override;
    void ReservedHandler1(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d) override;
    void OnOrderLine2212(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d) override;
    void OnCode2012(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d) override;
    void OnCode2012Line(unsigned char* m, size_t n) override;
    void OnQuantityFreeze(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d) override;
    void OnCode2061(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d) override;
    void OnTradeResponse(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d) override;
    void OnTradeModification(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d) override;
    void ReservedHandler2(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d) override;
    void OnCode2222(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d) override;
    void OnOrderResponse(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d) override;
    void OnCode5295(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d) override;
    void OnUserLimitsSet(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d) override;
    void OnAllOrdersCancelled(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d) override;

    // Codes of the capital market only.
    void OnOrderLimitsSet(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d);
    void OnCode2101(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d);
    void OnLimitTradingSet(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d);
    void OnTradeModNotice(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d);
    void OnSuoqlLimitsSet(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d);

    // The capital market's error texts, added to the base's.
    void InitErrorTextsCM();

private:
    void UpdateSecurityStatus(unsigned char* m, size_t n);
    void UpdateSuoqlFromReply(unsigned char* m, size_t n);

};
