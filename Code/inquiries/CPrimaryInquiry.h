#pragma once
// The glue between the primary inquiry window and the three inquiries it can ask (market by
// order, market by price, market inquiry) in either market. The window knows none of the
// requests; it creates one short-lived glue object per inquiry through the makers the depth
// libraries register, hands it the contract and later the host's reply.
#include "inquiries/InquiryCriteria.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

using INQUIRY_ROW = INQUIRY_CRITERIA;

class CPrimaryInquiry
{
public:
    // Inquiry kinds served through glue objects (the window's INQUIRY_KIND values).
    static constexpr int kMarketByOrder = 0;
    static constexpr int kMarketByPrice = 1;
    static constexpr int kMarketInquiry = 2;
    // Size of the request-fields area the depth glue keeps: header area then body.
    static constexpr std::size_t kRequestFieldsSize = 46;

    virtual ~CPrimaryInquiry() = default;

    // Reserved operations: every glue returns 1 and nothing calls them.
    virtual int ReservedOp1(int32_t, int32_t) { return 1; }
    virtual int ReservedOp2(INQUIRY_ROW, int32_t) { return 1; }
    virtual int ReservedOp3(int32_t, int32_t, int32_t) { return 1; }

    // Keeps the row, then answers from the local database (*answeredLocally = 1, the reply
    // already shown) or posts the host request (*answeredLocally = 0). FALSE: neither happened.
    virtual int SendInquiry(INQUIRY_ROW row, int* answeredLocally) = 0;
    // Keeps a copy of the host reply; `length` is what arrived, never read past.
    virtual void StoreReply(const uint8_t* reply, std::size_t length) = 0;
    // Opens or reuses the result window and hands it the kept reply. FALSE: nothing pending
    // or no window to be had.
    virtual int ShowReply() = 0;

    // Writes the token (u32 at 38), book-type code (u16 at 42) and auction number (u16 at 44)
    // of `row` into a request-fields area, in processor order. A book-type text without a
    // code leaves that field as it was.
    static void FillRequestFromRow(const INQUIRY_ROW* row, uint8_t* requestFields);

    // Makers are registered by inquiry kind and market (0 capital market, 1 lending market)
    // by the libraries that implement the glue; the window only calls Create.
    using Maker = std::function<std::unique_ptr<CPrimaryInquiry>()>;
    static void RegisterMaker(int kind, int market, Maker maker);
    // Null when no glue serves that kind and market.
    static std::unique_ptr<CPrimaryInquiry> Create(int kind, int market);
    // Tests replace and restore the makers.
    static void ClearMakers();
};
