#pragma once
// What the host sends during a logon to bring the local database up to date, turned into calls
// of the database interface: changed participants, changed securities, status changes of
// securities and the user's security-wise order quantity limits, plus the request that answers
// the end of the update.
//
// Every routine takes the message as received (header in processor order, body as the host
// sent it, big-endian) and the number of bytes that actually arrived; no field outside those
// bytes is read. Nothing here posts or shows anything: the conversation does.
#include "localdb/ldb_records.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CKovaPlusDB;

namespace kz::logon {

// Layout facts the conversations and their tests share.
inline constexpr int kEnvelopeInnerOffset = 40;       // 7304: the wrapped message
inline constexpr int kParticipantLength = 81;          // 7306: through the delete flag at 80
inline constexpr int kCMSecurityLength = 256;          // 18720 as read
inline constexpr int kCMSecurityShortLength = 254;     // 18720 of the older layout
inline constexpr int kZORASecurityLength = 238;        // 7305: through the ISIN at 226
inline constexpr int kStatusListEntriesOffset = 40;    // 18130 / 7320
inline constexpr int kStatusListEntrySize = 12;
inline constexpr int kSuoqlCountOffset = 50;           // 7324
inline constexpr int kSuoqlEntriesOffset = 62;
inline constexpr int kSuoqlEntrySize = 28;
inline constexpr int kSecondUpdateSingleStream = 510;  // 7323 with one message stream
inline constexpr int kSecondUpdateMultiStream = 482;   // 7323 with several

// The wrapped message of a 7304, header converted to processor order and its length field set
// to the bytes taken. Empty when the envelope cannot hold a whole header or its inner length
// field claims more than arrived.
std::vector<uint8_t> UnwrapEnvelope(const uint8_t* message, std::size_t length);

// 7306: the participant of `market` added, replaced or deleted. -1 when the message is too short
// to hold the record, or when its id or name holds what no host text carries (nothing is
// written; that refusal is logged); otherwise the database's result.
int ApplyParticipantUpdate(CKovaPlusDB& db, const uint8_t* message, std::size_t length, int market);

// The instrument names the security records of one delivery of an update took, by instrument id:
// an update brings thousands of securities of a few instruments, and the look-up of the name cost
// about as much as the look-up of the security itself. A name found, or found missing, is kept;
// a look-up refused is not. The holder forgets them all when the delivery ends (with the update's
// write group), so the next one reads the instruments as they are stored then.
class InstrumentNames
{
public:
    // The stored name of the instrument (7 bytes, as the instrument record holds it) into
    // `name`; false, with `name` untouched, when it is not found.
    bool Find(CKovaPlusDB& db, int16_t instrumentId, char (&name)[7]);
    void Forget() { m_names.clear(); }

private:
    struct Name
    {
        int16_t id;
        bool found;
        char name[7];
    };
    std::vector<Name> m_names;
};

// The security record of an 18720 (market 0) or a 7305 (market 1), into `out` (zero-filled
// first) with its delete flag. False when the message is too short for its layout. The
// instrument's name is looked up in `names` when given.
bool ReadSecurityRecord(CKovaPlusDB& db, const uint8_t* message, std::size_t length, int market,
                        ldb_security_info& out, bool& remove, InstrumentNames* names = nullptr);

// 18720 / 7305: a security added, replaced or deleted (a deleted one leaves the market's
// portfolios first). -1 when the message is too short, or when a text of the record holds what
// no host text carries (nothing is written; that refusal is logged); otherwise the database's
// result. storedUpTo: the newest update time of the market's securities the database held when
// the update was asked for; a record newer than that cannot repeat a stored one, and is written
// without being compared with it first.
int ApplySecurityUpdate(CKovaPlusDB& db, const uint8_t* message, std::size_t length, int market,
                        InstrumentNames* names = nullptr, uint32_t storedUpTo = UINT32_MAX);

// 18130 / 7320: the statuses of market types 1 to 3 of each listed security. Entries beyond the
// received bytes are dropped. Returns the number of entries applied.
int ApplySecurityStatusList(CKovaPlusDB& db, const uint8_t* message, std::size_t length);

// 7324: the user's quantity limits, converted and handed to the database. -1 when the message is
// too short to hold its count; otherwise the database's result (which refuses a count that
// exceeds the received bytes).
int ApplySuoqlUpdate(CKovaPlusDB& db, const uint8_t* message, std::size_t length, int market, bool multiStream);

// 7323: asks for the rest of the update; `userId` is the user the session acts for.
std::vector<uint8_t> BuildSecondUpdateRequest(CKovaPlusDB& db, int market, bool multiStream, uint32_t userId);

} // namespace kz::logon
