#pragma once
// The order object: one order action (entry, modification or cancellation) while it is
// validated, sent and answered. This base holds what every order object shares and the common
// checks of an order against the market's session values and the local database. A refusing
// check shows nothing: it leaves a string id and a form-field index, which the caller turns
// into a text with GetErrorText.
#include "hostmsg/OrderTradeTypes.h"
#include "localdb/ldb_records.h"
#include "orderentry/COrderMarketValues.h"

#include <string>

class COrder {
public:
    COrder();
    virtual ~COrder() = default;
    COrder(const COrder&) = delete;
    COrder& operator=(const COrder&) = delete;

    virtual int SendQuickCancel(ORDER_RECORD criteria) = 0;
    virtual int LoadOrderForModify(const char* orderNumber, ORDER_RECORD* rec) { (void)orderNumber; (void)rec; return 1; }
    virtual int LoadOrderForCancel(const char* orderNumber, ORDER_RECORD* rec) { (void)orderNumber; (void)rec; return 1; }
    // The text of the pending error and its field; the id, or -1 (empty text, field -1).
    virtual int GetErrorText(std::string& text, int* field) = 0;
    virtual int Validate(ORDER_RECORD rec) = 0;
    virtual int Send() = 0;
    virtual int HandleReply(const OTHostMessage& reply, ORDER_RECORD* rec, int* code, std::string& text) = 0;
    virtual int IsOrderUnchanged(const ORDER_RECORD& rec) = 0;
    virtual int RequestSecurityInfo(const char* text, u16 auctionNumber, int side) = 0;
    virtual int ValidateAuctionNumber(const char* text) = 0;

    // --- Common checks: 1 passes; 0 refuses with the error id and field set ------------------
    int CheckMarketStatus();
    int CheckOrderLimits();
    int CheckGoodTillDate();
    int CheckGoodTillDays();
    int CheckAllOrNone();
    int CheckParticipant();
    int ValidateParticipant() { return CheckParticipant(); }
    int CheckDebarredAccount(const ORDER_RECORD& rec);
    // 15 when the stored order may be changed, 100 (error set) when not.
    int CheckOrderState(int state, int bookType, int mode);
    static int IsDigitString(const char* text);
    void SetParticipant(const ORDER_RECORD& rec);
    ldb_security_info* GetSecurityRecord(ldb_security_info* out) const;
    // 0 none, 1 ordinary, 2 quantity freeze; the prompt in `text`.
    int GetConfirmationText(std::string& text) const;

    // The text of a string id this object leaves; empty when it has none.
    static const char* ErrorText(int id);

    void SetMarketValues(const COrderMarketValues& values) { m_Values = values; }
    const COrderMarketValues& MarketValues() const { return m_Values; }
    const ORDER_RECORD& OrderRecord() const { return m_OrderRecord; }
    const ORDER_RECORD& OriginalRecord() const { return m_OriginalRecord; }
    void SetOriginalRecord(const ORDER_RECORD& rec) { m_OriginalRecord = rec; }
    int ErrorId() const { return m_nErrorId; }
    int ErrorField() const { return m_nErrorField; }
    int ConfirmKind() const { return m_nConfirmKind; }
    int MarketType() const { return m_nMarketType; }

protected:
    int Refuse(int id, int field)
    {
        m_nErrorId = id;
        m_nErrorField = field;
        return 0;
    }
    void ResetErrorState()
    {
        m_nConfirmKind = 0;
        m_nErrorField = 0;
        m_nErrorId = -1;
    }
    // Price of the record in hundredths for the value limit; false when it has none (a market
    // order without a known reference price).
    bool LimitPrice(double& hundredths) const;

    ORDER_RECORD m_OrderRecord;
    ORDER_RECORD m_OriginalRecord;
    int m_nMarketType = -1;
    ldb_security_info m_SecurityRecord;
    int m_nErrorField = -1;
    int m_nErrorId = -1;
    int m_nConfirmKind = -1;
    COrderMarketValues m_Values;
};
