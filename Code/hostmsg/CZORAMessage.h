#pragma once
// The lending market's host message class (market 1). Order and trade replies go to the
// lending market's order-and-trade helper, which updates the individual database and words the
// line; confirmation slips are handed to the print thread.
#include "hostmsg/CMarketMessage.h"

#include <atomic>
#include <span>

class CZORAMessage;
struct ZoraHelperReply;
using CZORAMsgAssociator = CMsgAssociator<CZORAMessage>;

// What the outage notice needs of the shell beyond the session object; the program's start-up
// installs it, and an empty entry falls back to the least the class can do itself.
struct ZoraOutageHooks {
    // Writes the user setting "SwitchOver Flag" = "True" for the market; 1 when written.
    std::function<int(int market)> writeSwitchOverFlag;
    // Sets the process-wide switch-over flag once the setting is written.
    std::function<void()> setSwitchOver;
};

class CZORAMessage : public CMarketMessage<CZORAMessage> {
public:
    static constexpr int kEntryCount = 80;
    static constexpr int kMarket = 1;

    explicit CZORAMessage(COnLineFilter** filters);
    ~CZORAMessage() override;

    static void SetOutageHooks(ZoraOutageHooks hooks);

    // The order-and-trade helper the order and trade handlers call (the process-wide one).
    COTHostHelper* GetHostHelper() const { return m_pHostHelpers[kMarket]; }
    void SetHostHelper(COTHostHelper* helper) { m_pHostHelpers[kMarket] = helper; }

    KZ_MESSAGE_HANDLERS(KZ_MESSAGE_HANDLER_OVERRIDE)
    void OnCode2012Line(unsigned char* m, size_t n) override;

    // Codes the market classes answer beyond the base's, and one of the lending market only.
    KZ_MARKET_ONLY_HANDLERS(KZ_MESSAGE_HANDLER_DECLARE)
    void OnUnlockUserNotice(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d);

    // The lending market's error texts, added to the base's.
    void InitErrorTextsZORA();

private:
    void UpdateSuoqlFromReply(unsigned char* m, size_t n);
    // The line prefix and disposition 7 that order and trade replies start with.
    void OrderReplyPrefix(unsigned char* m, MESSAGE_RECORD* r, u16* d);
    // An order or trade reply: the prefix, then the reply to the helper's operation for its code
    // in `replies` (a code without a row keeps the prefix alone) and the row's slip, copied
    // before the helper saw the reply, to the print queue.
    void HandToHelper(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d, std::span<const ZoraHelperReply> replies);

};
