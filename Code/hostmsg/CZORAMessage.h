#pragma once
// The lending market's host message class (market 1). Order and trade replies go to the
// lending market's order-and-trade helper, which updates the individual database and words the
// line; confirmation slips are handed to the print thread.
#include "hostmsg/CMessage.h"

#include <atomic>

class CZORAMessage;

// Process-wide holder of the lending-market message class; the class stores itself in it.
class CZORAMsgAssociator {
public:
    virtual ~CZORAMsgAssociator() = default;
    void SetMessage(CZORAMessage* message) { m_pMessage = message; }
    CZORAMessage* GetMessage() const { return m_pMessage; }

private:
    CZORAMessage* m_pMessage = nullptr;
};

// What the outage notice needs of the shell beyond the session object; the program's start-up
// installs it, and an empty entry falls back to the least the class can do itself.
struct ZoraOutageHooks {
    // Writes the user setting "SwitchOver Flag" = "True" for the market; 1 when written.
    std::function<int(int market)> writeSwitchOverFlag;
    // Sets the process-wide switch-over flag once the setting is written.
    std::function<void()> setSwitchOver;
};

class CZORAMessage : public CMessage {
public:
    static constexpr int kEntryCount = 80;
    static constexpr int kMarket = 1;

    // `filters`: the message server's pair of on-line filters (the second one is consulted).
    explicit CZORAMessage(COnLineFilter** filters);
    ~CZORAMessage() override;

    static CZORAMsgAssociator* GetAssociator();
    static void SetOutageHooks(ZoraOutageHooks hooks);

    // The order-and-trade helper the order and trade handlers call (the process-wide one).
    COTHostHelper* GetHostHelper() const { return m_pHostHelpers[kMarket]; }
    void SetHostHelper(COTHostHelper* helper) { m_pHostHelpers[kMarket] = helper; }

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

    // Codes of the lending market only.
    void OnOrderLimitsSet(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d);
    void OnCode2101(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d);
    void OnLimitTradingSet(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d);
    void OnTradeModNotice(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d);
    void OnSuoqlLimitsSet(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d);
    void OnUnlockUserNotice(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d);

    // The lending market's error texts, added to the base's.
    void InitErrorTextsZORA();

private:
    void UpdateSecurityStatus(unsigned char* m, size_t n);
    void UpdateSuoqlFromReply(unsigned char* m, size_t n);
    // The order-reply shape: prefix, disposition 7, the helper call, the slip.
    void OrderReplyPrefix(unsigned char* m, MESSAGE_RECORD* r, u16* d);

};
