/*
 * Builds the auction inquiry request and bounds a reply's record count. BuildRequest zeroes the
 * 54-byte block, then fills header, blank-padded symbol and series, auction number and page key;
 * ReplyRecordCount never reports more records than the reply's bytes or one page hold.
 */
#include "depth/CAuctionFormats.h"

#include "core/ByteReader.h"
#include "core/ByteWriter.h"
#include "hostcomm/HostMessage.h"

#include <cstring>

namespace auction {

namespace {
// Blank-fills `width` bytes and copies at most `width` characters, with no terminator; a null
// `from` leaves all blanks.
void CopyPaddedAuc(uint8_t* to, std::size_t width, const char* from)
{
    std::memset(to, ' ', width);
    if (from)
        std::memcpy(to, from, strnlen(from, width));
}
} // namespace

void BuildRequest(uint8_t* out, const char* symbol, const char* series, uint16_t auctionNo, char pageKey,
                  bool firstRequest)
{
    std::memset(out, 0, kRequestSize);
    if (firstRequest) {
        // Later requests keep zeros here.
        out[hostmsg::kOffAlpha] = ' ';
        out[hostmsg::kOffAlpha + 1] = ' ';
    }
    hostmsg::SetTransactionCode(out, TC_AUCTION_INQUIRY_REQUEST);
    hostmsg::SetMessageLength(out, int16_t(kRequestSize));
    CopyPaddedAuc(out + 38, 10, symbol);
    CopyPaddedAuc(out + 48, 2, series);
    hostmsg::ByteWriter(out, kRequestSize).U16(50, auctionNo);
    out[52] = uint8_t(pageKey);
    out[53] = 0;
}

int ReplyRecordCount(const uint8_t* reply, std::size_t length)
{
    hostmsg::ByteReader r(reply, length);
    if (!r.Has(kCountOffset, 2))
        return 0;
    const std::size_t count = r.U16(kCountOffset);
    // For example, 100 bytes past kRecordsOffset hold 100 / 34 = 2 whole records, so a count of 7
    // yields 2.
    const std::size_t held = length >= kRecordsOffset ? (length - kRecordsOffset) / sizeof(AUCTION_INQ_RECORD) : 0;
    std::size_t n = count < held ? count : held;
    if (n > std::size_t(kPageSize))
        n = kPageSize;
    return int(n);
}

} // namespace auction
