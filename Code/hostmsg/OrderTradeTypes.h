#pragma once
// Types the order-and-trade helper shares with the message classes that call it.
#include "platform/KzTypes.h"
#include "localdb/ldb_records.h"

#include <map>
#include <string>

// Host error number -> explanation, and key type -> name: the message class's two text maps.
using OTTextMap = std::map<int, std::string>;

// The message-line record the message classes build for every host message.
using OT_MESSAGE_RECORD = MESSAGE_LINE_RECORD;

// A received host message as the helper reads it: the bytes and how many of them arrived.
// Every field read is checked against `length`.
struct OTHostMessage {
    const u8* data = nullptr;
    std::size_t length = 0;

    bool Has(std::size_t offset, std::size_t width) const
    {
        return data && offset <= length && width <= length - offset;
    }
};

// The one record that carries a lending-market order (or, in the trade window, a trade) between
// the order window, the order object and the order-and-trade helper. A plain value: cleared to
// zero before every fill and copied whole. Texts are zero-terminated within their capacity; a
// form field that still shows its placeholder word carries that word.
struct ORDER_RECORD {
    i16 nMode;                 // 3 modification, 4 cancellation, 5 entry, 6 quick cancellation
    char szInstrument[7];
    char szSymbol[11];
    char szSeries[3];
    char szExpiryDate[12];     // DDMMMYYYY, or "-1"
    char szStrikePrice[11];
    char szOptionType[3];
    u16 nSecurityType;
    u32 lToken;
    char szQuantity[10];
    char szRemainingQty[10];
    char szPrice[11];          // decimal text with at most two decimals, or "MARKET"
    char szAccount[11];
    char szCounterPartyId[6];
    char szDisclosedQty[10];
    char szMinFillQty[10];
    char szTriggerPrice[11];
    char szGoodTillDate[12];
    char szDays[3];
    char szParticipant[13];
    char szRemarks[22];
    char szFirstBrokerId[6];
    char szSecondBrokerId[6];
    char cPriceType;           // orders: 'L' limit, 'M' market; trades: the market-type letter
    i16 nSide;                 // 1 buy/borrow, 2 sell/lend, 9 recall, 10 repay (3 all: quick cancel)
    i16 nOrderKind;            // book: 1 RL, 2 ST, 3 SL, 4 NT, 5 OL, 6 RD, 7 AU, 8 ALL, 10 MT
    i16 nProCli;               // 1 PRO, 2 CLI (4 all: quick cancel)
    i16 nValidity;             // 1 DAY, 2 IOC, 3 GTC, 4 GTDT, 5 GTD
    i16 nStopLoss;             // 4 for the stop-loss book
    i16 nSpecialTerms;         // 1 AON, 2 MF
    i16 nSuoqlApplies;
    i16 nSettlementPeriod;
    char cParticipantType;     // auction: 'C' competitor, 'S' solicitor
    char szAuctionNumber[7];
    char szCompetitorPeriod[6]; // HH:MM
    char szSolicitorPeriod[6];
    char szCancelAccount[11];
    char szBranchId[6];
    double dOrderNumber;
    u32 lHostRef1;             // entry date-time (host seconds) of the stored order
    u32 lHostRef2;             // last-modified date-time
    u32 lHostRef3;             // volume traded as last stored
    i16 nTradeFlag;
    char szFlagChars[4];       // no terminator
    u32 lTradeQty;
    u32 lTradePrice;
    u32 lTradeRef;
    char szFirstParticipant[13];
    char szSecondParticipant[13];
    char szUserId[10];
    double dHostRef4;          // kept as the host sent it (no byte reversal) and echoed back
    u32 lHostRef5;             // as dHostRef4
};

// Sizes of the order-and-trade messages of the lending market.
inline constexpr std::size_t kOrderMsgSize = 212;
inline constexpr std::size_t kTradeMsgSize = 112;
