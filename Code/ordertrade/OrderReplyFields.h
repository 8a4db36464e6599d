#pragma once
// The fields of a host order message (212 bytes) that the order lines and the order writers read,
// in processor order. Texts are copied with their fixed widths (blanks kept) and terminated.
#include "hostmsg/OrderTradeTypes.h"

struct OrderReplyFields {
    bool ok = false; // false when the message is shorter than its layout; every field is then 0
    i16 code = 0;
    i16 error = 0;
    u32 logTime = 0;
    char auctionRole = 0;
    char changedBy = 0;  // 'C': by the exchange
    i16 keyType = 0;
    char symbol[11] = {};
    char series[3] = {};
    i16 auctionNumber = 0;
    char counterParty[6] = {};
    char suspension = 0;
    double orderNumber = 0;
    char account[11] = {};
    u16 book = 0;
    u16 side = 0;
    i32 disclosed = 0;
    i32 remaining = 0;
    i32 volume = 0;
    i32 price = 0;
    i32 trigger = 0;
    u32 expiry = 0;
    u32 entryTime = 0;
    u32 lastModified = 0;
    i32 minFill = 0;
    u16 flags = 0;
    i16 branch = 0;
    u32 userId = 0;
    char broker[6] = {};
    char remarks[22] = {};
    i32 hostRef = 0;     // 172, signed
    char participant[13] = {};
    u16 proCli = 0;
    char recallMark[3] = {};

    static OrderReplyFields Read(const OTHostMessage& msg);
    bool IsRecall() const { return recallMark[0] == 'R' && recallMark[1] == 'C'; }
    bool IsRepay() const { return recallMark[0] == 'R' && recallMark[1] == 'P'; }
};
