#pragma once
// One trade of the lending market on its way through a modification or a cancellation. The
// object never talks to a window: every failed check leaves a text id and a field code that the
// trade window reads back with GetErrorText.
//
// The trade travels in the order record; its fields are used as follows:
//   nMode                action: 1 modification, 2 cancellation
//   lTradeRef            trade number
//   lTradeQty, lTradePrice, szQuantity (new quantity on a modification), szPrice
//   szFirstBrokerId / szSecondBrokerId        trading member of the borrow / lend leg
//   szFirstParticipant / szSecondParticipant  participant of the borrow / lend leg
//   szAccount / szCancelAccount               account of the borrow / lend leg (window only)
//   cPriceType           market-type letter
//   nOrderKind           book type (5 odd lot; a trade leaves it 0)
//   nSide                the member's leg: 1 borrow, 2 lend, 3 both
//   szFlagChars          qualifier letters 1 to 4 (window only)
#include "hostmsg/OrderTradeTypes.h"
#include "localdb/ldb_records.h"

#include <string>

class CTrade {
public:
    CTrade();
    virtual ~CTrade();
    CTrade(const CTrade&) = delete;
    CTrade& operator=(const CTrade&) = delete;

    virtual int LoadTrade(u32 tradeNumber, ORDER_RECORD* record) = 0;
    virtual int SendTrade() = 0;
    int GetErrorText(std::string& text, int* field) const;
    virtual int Validate(ORDER_RECORD record) = 0;
    virtual int HandleReply(const OTHostMessage& reply, ORDER_RECORD* record, int* code, std::string& text) = 0;
    virtual int ValidateLotMultiple(i32 lot) = 0;

    // The text of a trade error id ("" for an id this object never sets).
    static std::string ErrorText(int id);

    const ORDER_RECORD& Record() const { return m_Record; }
    const ORDER_RECORD& OrigRecord() const { return m_OrigRecord; }

protected:
    int Fail(int id, int field)
    {
        m_nErrorId = id;
        m_nErrorField = field;
        return 0;
    }

    ORDER_RECORD m_Record;
    ORDER_RECORD m_OrigRecord;
    ldb_security_info m_SecurityInfo;
    i32 m_nErrorField = -1;
    i32 m_nErrorId = -1;
};
