#pragma once
// The auction inquiry's messages: the auction record that the reply, the record broadcast and the
// grid share, the request, and the bounds every received message is checked against before a
// single record is read.
// Codes: request TC_AUCTION_INQUIRY_REQUEST, reply TC_AUCTION_INQUIRY_RESPONSE, broadcasts
// TC_BCAST_AUCTION_STATUS and TC_BCAST_AUCTION_6582 (one record).
#include "hostcomm/HostMessage.h"
#include "hostcomm/TransactionCodes.h"

#include <cstddef>
#include <cstdint>

namespace auction {

inline constexpr std::size_t kRequestSize = 54;
inline constexpr std::size_t kCountOffset = hostmsg::kOffBody;
inline constexpr std::size_t kRecordsOffset = kCountOffset + 2;
inline constexpr std::size_t kBroadcastRecordOffset = hostmsg::kOffBody;
inline constexpr std::size_t kStatusAuctionOffset = 50;
inline constexpr std::size_t kStatusLetterOffset = 52;
inline constexpr int kPageSize = 5;

#pragma pack(push, 1)
struct AUCTION_INQ_RECORD {
    int16_t Token;
    uint16_t AuctionNo;
    int16_t AuctionStatus;
    uint16_t InitiatorType;
    uint32_t TotalBuyQty;
    int32_t BestBuyPrice;
    uint32_t TotalSellQty;
    int32_t BestSellPrice;
    int32_t AuctionPrice;
    uint32_t AuctionQty;
    uint16_t SettlementPeriod;
};
#pragma pack(pop)
static_assert(sizeof(AUCTION_INQ_RECORD) == 34);

// Builds a request into `out` (kRequestSize bytes): header code and length in processor order,
// the auction number big-endian. `firstRequest` marks the two blanks of an inquiry's opening.
void BuildRequest(uint8_t* out, const char* symbol, const char* series, uint16_t auctionNo, char pageKey,
                  bool firstRequest);

// The number of records a reply of `length` bytes really carries: its count, cut to what the
// bytes hold and to one page. 0 for a reply too short to hold a count.
int ReplyRecordCount(const uint8_t* reply, std::size_t length);

} // namespace auction
