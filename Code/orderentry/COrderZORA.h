#pragma once
// The lending market's order object: validates an order record with the market's check chains,
// sends it through the market's order-and-trade helper and reads the host's replies to the
// order window.
#include "orderentry/COrder.h"

class COTHostHelper;

class COrderZORA : public COrder {
public:
    // Takes the lending market's session values and the installed helper.
    COrderZORA();
    // For tests and callers that hold their own values and helper.
    COrderZORA(const COrderMarketValues& values, COTHostHelper* helper);

    int SendQuickCancel(ORDER_RECORD criteria) override;
    // Forgets a counted quick cancellation: the trader went back to change its criteria.
    void ClearQuickCancelPending();
    // 0 loaded (or refused with 61706, 61707, 61709 returned), 69 asked from the host, 101 the
    // host could not be asked, 66 not stored (a dealer does not ask the host).
    int LoadOrderForModify(const char* orderNumber, ORDER_RECORD* rec) override;
    // 1 loaded, 0 not stored, or 61706 / 61707 / 61709.
    int LoadOrderForCancel(const char* orderNumber, ORDER_RECORD* rec) override;
    int GetErrorText(std::string& text, int* field) override;
    int Validate(ORDER_RECORD rec) override;
    int Send() override;
    int HandleReply(const OTHostMessage& reply, ORDER_RECORD* rec, int* code, std::string& text) override;
    int IsOrderUnchanged(const ORDER_RECORD& rec) override;
    int RequestSecurityInfo(const char* text, u16 auctionNumber, int side) override;
    int ValidateAuctionNumber(const char* text) override;

    // The market price protection price (as a price, not hundredths) of a price in hundredths.
    static double GetMarketProtectionPrice(i32 price, i32 tick, const char* side, double percent);

    int FetchedFromHost() const { return m_bFetchedFromHost; }
    // The auction inquiry's side of an action word: 1 for the borrowing side (BUY, BORROW,
    // RECALL), 2 otherwise.
    static int AuctionSideOf(const char* action);
    // A stored order as the order window's record.
    static void FillRecordFromStoredOrder(const ldb_order_info& stored, ORDER_RECORD& rec, const COrderMarketValues& values);

private:
    int LookupStoredOrder(const char* orderNumber, ORDER_RECORD* rec);
    // Check chain steps; 1 passes, 0 refuses with the error state set.
    int CheckSecurityOfGroup();
    int CheckQuantity();
    int CheckOddLotQuantity();
    int CheckPrice();
    int CheckNonZeroPrice();
    int CheckDisclosedQty();
    int CheckMinFillST();
    int CheckMinFillSL();
    int CheckTriggerPrice();
    int CheckTriggerVsLimit();
    int CheckAccount();
    int CheckCounterParty();
    int CheckAuction();
    int CheckSUOQL();
    int CheckClient();
    int CheckNoSpecialTerms();
    int CheckIocWithoutDisclosed();
    int CheckAonWithoutDisclosedOrMinFill();
    int CheckNoDisclosed();
    int CheckAonWithoutMinFill();
    int CheckGoodTillSendable();
    int RunBookChecks();
    int SetPriceTypeStep();
    int CheckAlertQuantity();
    // The lot and tick in force; 0 when neither the security nor the market gives one.
    i32 Lot() const;
    i32 Tick() const;

    COTHostHelper* m_pHelper = nullptr;
    i32 m_bFetchedFromHost = 0;
};
