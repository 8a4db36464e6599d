#pragma once
// Local order records from host order messages: the 212-byte order message (header included,
// body fields most significant byte first, texts blank-padded) becomes the individual
// database's 296-byte order/trade record. Also the security selection record slots and the
// instrument number look-up used around it.
#include <cstddef>
#include <cstdint>

struct ldb_order_info;

class UtilOrderRecord
{
public:
    static constexpr size_t kOrderMessageLength = 212;
    static constexpr size_t kSecurityRecordLength = 52;

    // Transaction codes that decide where the entry and activity times come from.
    static constexpr int16_t TC_ORDER_CONFIRMED = 2073;
    static constexpr int16_t TC_ORDER_CANCELLED = 2075;
    static constexpr int16_t TC_AUCTION_CANCELLED = 2077;
    static constexpr int16_t TC_ORDER_MSG_2231 = 2231;
    static constexpr int16_t TC_ORDER_CANCELLED_BY_SYSTEM = 9002;

    // Fills the record from the message. The message header is in processor order (converted on
    // receipt), its body in host order. A message shorter than the fields read is refused:
    // 0 and a zeroed record; otherwise 1.
    static int BuildLDBOrderRecord(const void* message, ldb_order_info* record, int32_t unused,
                                   size_t messageLength);

    // Copies the market watch's security selection record (zeros when there is none); 1.
    static int GetSessionSecurityRecord(unsigned char* out);
    void StoreSecurityRecord(const unsigned char* record);
    // The stored record with the white space removed from its 11-character field at byte 23.
    void GetStoredSecurityRecordCompact(unsigned char* out) const;
    // Instrument number of the instrument master's record of that name; -1 when not found.
    static int16_t GetInstrumentNumber(const char* instrumentName);
    static size_t GetFieldLength(const char* text, size_t length);

private:
    unsigned char m_storedSecurity[kSecurityRecordLength] = {};
};
