#pragma once
// The lending market's order-and-trade requests as the host expects them, byte for byte: the
// 212-byte order message (entry, modification, cancellation, quick cancellation), the 112-byte
// trade message, and the order, trade, auction and quick-cancel inquiries. Builders only: they
// fill the caller's buffer and post nothing, so the helper posts and tests read the bytes.
//
// Header words (code, length) are written in processor order, as the interactive transport
// expects them; every numeric body field is big-endian. The order flags word is the exception
// the host defines: processor order.
#include "hostmsg/OrderTradeTypes.h"
#include "platform/KzTypes.h"

#include <cstddef>

class CMarketSession;

class COrderRequestBuilder {
public:
    static constexpr std::size_t kOrderDetailsInquirySize = 56;
    static constexpr std::size_t kTradeDetailsInquirySize = 52;
    static constexpr std::size_t kAuctionInquirySize = 42;
    static constexpr std::size_t kQuickCancelInquirySize = 86;

    // Results of BuildOrderRequest.
    enum Result { kBuilt = 1, kBookRefused = 0, kValidityRefused = -1 };

    // Entry (nMode 5), modification (3) or cancellation (4) of `rec`; `existing` is the stored
    // order (modification and cancellation). `stpDefault` is the market's STP default value.
    // Nothing usable is written unless the result is kBuilt.
    static int BuildOrderRequest(const ORDER_RECORD& rec, const ORDER_RECORD* existing, const CMarketSession& session,
                                 int stpDefault, u8 (&out)[kOrderMsgSize]);
    // Trade cancellation (5440) when `modified` is null, else modification (5445).
    static void BuildTradeRequest(const ORDER_RECORD& trade, const ORDER_RECORD* modified,
                                  u8 (&out)[kTradeMsgSize]);
    // 1710 (mode 3) or 1720 (mode 4).
    static void BuildOrderDetailsInquiry(const char* orderNumber, i16 mode, const CMarketSession& session,
                                         u8 (&out)[kOrderDetailsInquirySize]);
    static void BuildTradeDetailsInquiry(u32 tradeNumber, const CMarketSession& session,
                                         u8 (&out)[kTradeDetailsInquirySize]);
    static void BuildAuctionInquiry(const char* text, u16 auctionNumber, int side, u8 (&out)[kAuctionInquirySize]);
    static void BuildQuickCancelInquiry(const ORDER_RECORD& criteria, const CMarketSession& session,
                                        u8 (&out)[kQuickCancelInquirySize]);
    static void BuildQuickCancelRequest(const ORDER_RECORD& criteria, const CMarketSession& session,
                                        u8 (&out)[kOrderMsgSize]);

    // Code and book type sent for a book (nOrderKind), or false when the book cannot be sent.
    static bool SelectBook(i16 orderKind, i16& code, u16& bookType);
    // A decimal text with at most two decimals as a whole number of hundredths; 0 when it is
    // not a number (placeholders included), clamped to the 32-bit range.
    static i32 PriceToHundredths(const char* text);
    // A decimal whole number as the host's 32-bit volume; 0 when it is not a number.
    static i32 TextToVolume(const char* text);
    // DDMMMYYYY as host seconds; 0 when the text is not a date.
    static u32 DateToHostSeconds(const char* text);
    // True when `text` equals `word`, case ignored.
    static bool IsWord(const char* text, const char* word);
};
