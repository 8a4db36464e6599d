#pragma once
// The messages of both markets' logon conversations as the host reads and writes them: parsers
// for the terminal's requests and builders for the host's replies (and, for tests and
// benchmarks, builders of the requests as the terminal sends them). Every message is in the
// internal form: header in processor order, numeric body fields big-endian.
#include "TestHost.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace testhost::logon {

// Transaction codes of the logon.
constexpr int16_t kSignOn = 2300;
constexpr int16_t kSignOnReply = 2301;
constexpr int16_t kDealerSignOn = 2310;
constexpr int16_t kDealerSignOnReply = 2311;
constexpr int16_t kSystemInfo = 1600;
constexpr int16_t kSystemInfoReply = 1601;
constexpr int16_t kMarketStatus = 7321;
constexpr int16_t kLdbUpdate = 7300;
constexpr int16_t kEnvelope = 7304;
constexpr int16_t kSecurityZORA = 7305;
constexpr int16_t kParticipant = 7306;
constexpr int16_t kUpdateStart = 7307;
constexpr int16_t kUpdateEnd = 7308;
constexpr int16_t kStatusListZORA = 7320;
constexpr int16_t kLdbUpdate2 = 7323;
constexpr int16_t kSuoql = 7324;
constexpr int16_t kUpdateComplete = 7325;
constexpr int16_t kLogonList = 1110;
constexpr int16_t kLogonListReply = 1111;
constexpr int16_t kOrderLimits = 5133;
constexpr int16_t kOrderLimitsReply = 5134;
constexpr int16_t kSecurityCM = 18720;
constexpr int16_t kStatusListCM = 18130;

// The security record and status list codes of a market.
int16_t SecurityCode(int market);
int16_t StatusListCode(int market);

// Version numbers the terminal sends, index = market.
constexpr uint32_t kSignOnVersion[2] = {90900, 13300};
constexpr uint32_t kSystemInfoVersion[2] = {10000, 13300};
constexpr uint32_t kDealerSignOnVersion[2] = {90900, 133000};

// Lengths.
constexpr int kSignOnLength = 210;          // plain sign-on and its reply
constexpr int kSignOnCipheredLength = 214;  // the lending market's, body enciphered
constexpr int kShortErrorLength = 178;      // a sign-on error reply carrying only its text
constexpr int kSecurityCMLength = 256;
constexpr int kSecurityZORALength = 240;
constexpr int kParticipantLength = 82;
constexpr int kLdbUpdateLength = 56;
constexpr int kLdbUpdate2SingleStream = 510;
constexpr int kLdbUpdate2MultiStream = 482;
constexpr int kOrderLimitsLength = 48;
constexpr int kOrderLimitsReplyLength = 66;
// Status entries per status-list message: the whole message stays inside one TCP frame.
constexpr int kStatusEntriesPerMessage = 75;

// Seconds between 1 January 1970 and the host's epoch.
constexpr uint32_t kHostEpochOffset = 315513000;
// The exchange's clock, which every time the demo exchange sends reads: the machine's clock on
// the exchange's wall clock, moved by the offset the exchange set (SetHostClockOffset), so that
// a demo started at night still trades inside its day's session.
uint32_t HostNow();
// The machine's clock alone: for numbers that must never repeat across runs of the demo.
uint32_t MachineHostNow();
void SetHostClockOffset(int64_t seconds);
int64_t HostClockOffset();

// Trailing blanks and zeros removed.
std::string TrimField(const uint8_t* p, size_t width);
// Blank-padded (or cut) to width.
void PutText(uint8_t* p, size_t width, const std::string& text);
// Header fields in processor order (numeric body fields: hostmsg::ByteReader / ByteWriter).
void SetLogTime(Bytes& message, uint32_t logTime);
uint32_t GetLogTime(const Bytes& message);  // 0 when the message is shorter than the field
void SetHostSequence(Bytes& message, uint64_t sequence);  // bytes 20..27, big-endian

// ---- sign-on ----

struct SignOnRequest
{
    int32_t userId = 0;
    std::string password;
    std::string newPassword;
    std::string memberId;
    std::string localAddress;
    uint32_t version = 0;
};

// The sign-on as the terminal sends it: 210 bytes on the capital market; on the lending market
// 214 bytes with the body enciphered with the sign-on key.
Bytes BuildSignOnRequest(int market, const SignOnRequest& request);
// Reads a received sign-on; the lending market's is deciphered first. False when it is too
// short or cannot be deciphered.
bool ParseSignOnRequest(int market, const Bytes& message, SignOnRequest& out);

struct SignOnReply
{
    uint32_t logTime = 0;
    uint64_t hostSequence = 0;   // header bytes 20..27; the lending market's reply key uses them
    int32_t userId = 0;
    std::string userName;        // 26
    std::string memberId;        // 5
    int16_t branchId = 0;
    uint32_t batch1EndTime = 0;
    int16_t userType = 0;
    uint64_t messageAreaStart = 0;
    char memberStatus = 'A';
    char indexInquiry = 'Y';
    uint8_t marketTypeFlags = 0xF0;  // 0x80, 0x40, 0x20, 0x10 for market types 1 to 4
    std::string traderName;      // 25
};

// The successful reply 2301 (or the dealer sign-on reply 2311 with code 2311): plain on the
// capital market; enciphered with the reply key on the lending market (2301 only).
Bytes BuildSignOnReply(int market, const SignOnReply& reply, int16_t code = kSignOnReply);
// An error reply to a sign-on (2301) or a dealer sign-on (2311): the text at 50. Error 16004
// carries only its text (178 bytes plain). A lending-market 2301 is enciphered.
Bytes BuildSignOnError(int market, int16_t code, int16_t error, const std::string& text, uint32_t logTime,
                       uint64_t hostSequence);
// Enciphers a plain sign-on reply (header with bytes 20..27 set) as the lending market sends it.
Bytes EncipherSignOnReply(const Bytes& plain);

struct DealerSignOnRequest
{
    int32_t dealerId = 0;
    std::string localAddress;
    uint32_t version = 0;
};
Bytes BuildDealerSignOnRequest(int market, const DealerSignOnRequest& request);
bool ParseDealerSignOnRequest(const Bytes& message, DealerSignOnRequest& out);

// ---- system information ----

// The logon checksum: reflected CRC-32 (polynomial 0xEDB88320) seeded with the sign-on log
// time, no initial or final inversion.
uint32_t LogonChecksum(uint32_t seed, const std::string& text);

struct SystemInfoRequest
{
    uint32_t checksum = 0;
    uint32_t version = 0;
};
Bytes BuildSystemInfoRequest(int market, uint32_t signOnTime, const std::string& localAddress);
bool ParseSystemInfoRequest(const Bytes& message, SystemInfoRequest& out);

struct SystemInfo
{
    uint8_t streams = ' ';                 // header byte 6: a blank means one stream
    std::array<int16_t, 4> marketStatus{2, 2, 2, 2};
    uint32_t info46 = 0;
    // The eighth: seconds a snap quote stays on the screen (0 would take it away at once); the
    // ninth: auto-lock seconds.
    std::array<uint16_t, 9> params{0, 0, 0, 0, 0, 0, 0, 10, 900};
    uint32_t info68 = 0;
    uint32_t info72 = 0;
    uint16_t info76 = 0;
    // 0x10 limits, 0x08 bulk upload, 0x20, 0x40 minimum fill, 0x80 all-or-none allowed
    uint8_t flags = 0xD8;
    uint16_t info80 = 0;
    uint16_t marketWatchRefreshSeconds = 1;
    uint16_t limitsValue = 0;
};
Bytes BuildSystemInfoReply(const SystemInfo& info, int16_t code = kSystemInfoReply);
Bytes BuildMarketStatus(const std::array<int16_t, 4>& status);

// ---- local-database update ----

struct LdbUpdateRequest
{
    uint32_t securityTime = 0;
    uint32_t participantTime = 0;
    char dayFlag = 'N';
    std::array<int16_t, 4> marketStatus{};
};
Bytes BuildLdbUpdateRequest(const LdbUpdateRequest& request);
bool ParseLdbUpdateRequest(const Bytes& message, LdbUpdateRequest& out);

struct HostSecurity
{
    int32_t token = 0;
    std::string symbol;         // 10
    std::string series;         // 2
    uint16_t instrumentType = 0;  // capital market only
    uint16_t indicator = 0;
    double amount = 0;
    int16_t valueB = 0;
    int16_t valueA = 0;
    std::string priceRange;     // 19 (17 on the lending market)
    std::array<uint16_t, 4> flagWord{0x8000, 0x8000, 0x8000, 0x8000};  // 0x80 of the first byte: eligible
    std::array<int16_t, 4> status{1, 1, 1, 1};
    uint16_t rate = 0;
    uint32_t dateA = 0, interestPaymentDate = 0, maturityDate = 0;
    uint32_t boardLot = 1;
    uint32_t tickSize = 5;
    std::string companyName;    // 25
    uint32_t dateB = 0, dateC = 0, dateD = 0, recordDate = 0, exDate = 0;
    uint32_t noDeliveryStart = 0, noDeliveryEnd = 0;
    uint8_t flagA = 0;
    uint32_t bookClosureStart = 0, bookClosureEnd = 0;
    uint8_t flagB = 0;
    uint32_t lastUpdateTime = 0;
    bool deleted = false;
    std::string remarks;        // 25
    uint32_t faceValue = 10;
    std::string isin;           // 12
};
// 18720 (capital market, 256 bytes) or 7305 (lending market).
Bytes BuildSecurity(int market, const HostSecurity& security);

struct HostParticipant
{
    std::string id;     // 12
    std::string name;   // 25
    char status = 'A';
    uint32_t lastUpdateTime = 0;
    bool deleted = false;
};
Bytes BuildParticipant(const HostParticipant& participant);

// 7304: the inner message (internal form) carried whole at 40 with its header in wire order and
// its length counting the two bytes that precede it (38 and 39, zero).
Bytes BuildEnvelope(const Bytes& inner);
// 18130 / 7320: the statuses of market types 1 to 3 of each security, in messages of at most
// kStatusEntriesPerMessage entries.
std::vector<Bytes> BuildStatusLists(int market, const std::vector<HostSecurity>& securities);
// A header-only message (7307, 7308, 7325).
Bytes BuildControl(int16_t code);

struct LdbUpdate2Request
{
    int length = 0;
    int32_t userId = 0;
    std::array<uint8_t, 8> stamp{};
};
Bytes BuildLdbUpdate2Request(bool multiStream, int32_t userId, const std::array<uint8_t, 8>& stamp);
bool ParseLdbUpdate2Request(const Bytes& message, LdbUpdate2Request& out);

struct SuoqlEntry
{
    std::string symbol;  // 10
    std::array<int32_t, 4> limits{};
    char deleted = 'N';
};
constexpr int kSuoqlEntrySize = 28;
constexpr int kSuoqlFirstEntry = 62;
Bytes BuildSuoql(int32_t userId, const std::array<uint8_t, 8>& stamp, const std::vector<SuoqlEntry>& entries);

struct LogonListEntry
{
    int16_t code = 0;
    std::string name;   // 21
    int32_t value = 0;  // hundredths
};
Bytes BuildLogonList(const std::vector<LogonListEntry>& entries);
// The last logon step (1110): the header alone.
Bytes BuildLogonListRequest();

// ---- order limits ----

struct OrderLimitsRequest
{
    std::string memberId;
    int32_t userId = 0;
};
Bytes BuildOrderLimitsRequest(const std::string& memberId, int32_t userId);
bool ParseOrderLimitsRequest(const Bytes& message, OrderLimitsRequest& out);
Bytes BuildOrderLimitsReply(int32_t userId, double quantityLimit, double valueLimit, char flag64, char flag65);

} // namespace testhost::logon
