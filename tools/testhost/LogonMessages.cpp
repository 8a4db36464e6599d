/*
 * Builds and parses the messages of the logon sequence: sign-on and dealer sign-on with their
 * replies and errors, system information, the local-database update with the security,
 * participant, status list and envelope messages, the second update request with the Suoql
 * message, the logon list and the order limits exchange. Each builder starts from
 * TestHost::MakeMessage and writes fields at fixed offsets from 38 through ByteWriter and PutText;
 * each parser checks a minimum length and returns false when the message is short. On market 1 the
 * sign-on request body and the user sign-on reply body are enciphered, and the host clock behind
 * log times can be shifted by a process-wide offset.
 */
#include "LogonMessages.h"

#include "hostcomm/HostMessage.h"
#include "logon/LogonCipher.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>

namespace testhost::logon {

namespace {

// Blanks the half-open range [from, to), clamped to the message size so a range past the end is
// cut short.
void Blank(Bytes& m, size_t from, size_t to)
{
    for (size_t i = from; i < to && i < m.size(); ++i)
        m[i] = ' ';
}

// Requests carry spaces in header bytes 6 and 7; replies built straight from MakeMessage do not.
Bytes Request(int16_t code, int length)
{
    Bytes m = TestHost::MakeMessage(code, length);
    m[6] = ' ';
    m[7] = ' ';
    return m;
}

} // namespace

// Only market 0 selects the CM codes; every other value, not just 1, selects the ZORA codes.
int16_t SecurityCode(int market) { return market == 0 ? kSecurityCM : kSecurityZORA; }
int16_t StatusListCode(int market) { return market == 0 ? kStatusListCM : kStatusListZORA; }

namespace {
// Atomic so the host clock can be shifted while other threads read it.
std::atomic<int64_t> g_hostClockOffset{0};
}

// Seconds since the host epoch: std::time less kHostEpochOffset, kept in 32 bits.
uint32_t MachineHostNow() { return uint32_t(std::time(nullptr)) - kHostEpochOffset; }
// The offset is signed, so a negative value moves the host clock back; the sum is cut to 32 bits.
uint32_t HostNow() { return uint32_t(int64_t(MachineHostNow()) + g_hostClockOffset.load()); }
void SetHostClockOffset(int64_t seconds) { g_hostClockOffset.store(seconds); }
int64_t HostClockOffset() { return g_hostClockOffset.load(); }

// Unlike a plain right trim, the first NUL ends the field: "AB\0CD" gives "AB", and trailing
// spaces before that NUL are then dropped.
std::string TrimField(const uint8_t* p, size_t width)
{
    size_t n = 0;
    while (n < width && p[n] != 0)
        ++n;
    while (n > 0 && p[n - 1] == ' ')
        --n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

void PutText(uint8_t* p, size_t width, const std::string& text)
{
    std::memset(p, ' ', width);
    std::memcpy(p, text.data(), std::min(width, text.size()));
}

// The internal form keeps the header in processor order; ToWire converts it.
void SetLogTime(Bytes& message, uint32_t logTime)
{
    // A message shorter than the log time field is left as it is, and GetLogTime then reads 0.
    if (message.size() >= size_t(hostmsg::kOffLogTime + 4))
        hostmsg::SetLogTime(message.data(), logTime);
}

uint32_t GetLogTime(const Bytes& message)
{
    return message.size() >= size_t(hostmsg::kOffLogTime + 4) ? hostmsg::GetLogTime(message.data()) : 0;
}

void SetHostSequence(Bytes& message, uint64_t sequence) { hostmsg::ByteWriter(message).U64(hostmsg::kOffSequence, sequence); }

// ---- sign-on ----

Bytes BuildSignOnRequest(int market, const SignOnRequest& r)
{
    Bytes m = Request(kSignOn, kSignOnLength);
    hostmsg::ByteWriter w(m);
    w.I32(38, r.userId);
    PutText(m.data() + 42, 8, r.password);
    PutText(m.data() + 50, 8, r.newPassword);
    // The gaps between the fields are blanked rather than left as made.
    Blank(m, 58, 84);
    PutText(m.data() + 88, 5, r.memberId);
    // A zero version takes the default for the market, with index 1 only for market 1.
    w.U32(96, r.version ? r.version : kSignOnVersion[market == 1]);
    Blank(m, 105, 156);
    PutText(m.data() + 166, 14, r.localAddress);
    Blank(m, 184, 209);
    if (market != 1)
        return m;
    // The lending market enciphers the body followed by four zero bytes: 176 bytes.
    uint8_t body[176] = {};
    std::memcpy(body, m.data() + 38, kSignOnLength - 38);
    Bytes out(kSignOnCipheredLength, 0);
    // The header is copied unchanged except for its length, which becomes the ciphered length.
    std::memcpy(out.data(), m.data(), 38);
    hostmsg::SetMessageLength(out.data(), kSignOnCipheredLength);
    char key[kz::logon::kKeyTextSize] = {};
    BuildSignOnCipherKey(key);
    int outLength = 176;
    int pad = 0;
    // The ciphertext is written straight after the header; the pad and length the call reports are
    // not used.
    EncryptBlocksAes256(body, 176, out.data() + 38, &outLength, &pad, key);
    return out;
}

bool ParseSignOnRequest(int market, const Bytes& message, SignOnRequest& out)
{
    Bytes plain;
    if (market == 1) {
        // On market 1 the request must reach the ciphered length, since 176 ciphered bytes follow
        // the header.
        if (message.size() < size_t(kSignOnCipheredLength))
            return false;
        uint8_t body[176];
        std::memcpy(body, message.data() + 38, 176);
        int length = 176;
        char key[kz::logon::kKeyTextSize] = {};
        BuildSignOnCipherKey(key);
        // Decryption works in place and must give back exactly the plain body length, otherwise
        // the request is rejected.
        if (DecryptBlocksAes256(body, &length, 4, key) != 0 || length != kSignOnLength - 38)
            return false;
        // Header and plain body are joined again so the field offsets below hold for both markets.
        plain.assign(message.begin(), message.begin() + 38);
        plain.insert(plain.end(), body, body + length);
    } else {
        if (message.size() < size_t(kSignOnLength))
            return false;
        plain = message;
    }
    const uint8_t* p = plain.data();
    hostmsg::ByteReader in(plain);
    out.userId = in.I32(38);
    out.password = TrimField(p + 42, 8);
    out.newPassword = TrimField(p + 50, 8);
    out.memberId = TrimField(p + 88, 5);
    // The version is read as sent; a zero is not replaced by the default.
    out.version = in.U32(96);
    out.localAddress = TrimField(p + 166, 14);
    return true;
}

Bytes EncipherSignOnReply(const Bytes& plain)
{
    // A header-only message has nothing to encipher and is returned unchanged.
    const int bodyLength = int(plain.size()) - 38;
    if (bodyLength < 1)
        return plain;
    // The body is rounded up to whole 16-byte blocks: a 171-byte body gives 176 ciphered bytes and
    // a 214-byte message.
    const int cipherLength = (bodyLength + 15) / 16 * 16;
    Bytes out(size_t(38 + cipherLength), 0);
    std::memcpy(out.data(), plain.data(), 38);
    hostmsg::SetMessageLength(out.data(), int16_t(out.size()));
    char key[kz::logon::kKeyTextSize] = {};
    // The key depends on the plain header bytes at kReplyKeyHeaderOffset, so the header must be
    // complete before enciphering; the builders below set log time and sequence first.
    BuildLogonCipherKey(key, plain.data() + kz::logon::kReplyKeyHeaderOffset);
    int outLength = cipherLength;
    int pad = 0;
    EncryptBlocksAes256(plain.data() + 38, bodyLength, out.data() + 38, &outLength, &pad, key);
    return out;
}

Bytes BuildSignOnReply(int market, const SignOnReply& r, int16_t code)
{
    // Log time and sequence go in before anything else so the header is final if the reply is
    // enciphered.
    Bytes m = TestHost::MakeMessage(code, kSignOnLength);
    SetLogTime(m, r.logTime);
    SetHostSequence(m, r.hostSequence);
    uint8_t* p = m.data();
    hostmsg::ByteWriter w(m);
    w.I32(38, r.userId);
    PutText(p + 58, 26, r.userName);
    PutText(p + 88, 5, r.memberId);
    // Byte 93 is zero in the dealer reply and a space in every other reply.
    p[93] = code == kDealerSignOnReply ? 0 : ' ';
    w.I16(94, r.branchId).U32(100, r.batch1EndTime).I16(156, r.userType).U64(158, r.messageAreaStart);
    p[180] = uint8_t(r.memberStatus);
    p[181] = uint8_t(r.indexInquiry);
    p[182] = r.marketTypeFlags;
    PutText(p + 184, 25, r.traderName);
    // Only the user sign-on reply of market 1 is enciphered; dealer replies and other markets go
    // plain.
    if (market == 1 && code == kSignOnReply)
        return EncipherSignOnReply(m);
    return m;
}

Bytes BuildSignOnError(int market, int16_t code, int16_t error, const std::string& text, uint32_t logTime,
                       uint64_t hostSequence)
{
    // One error code gets the short reply length; every other error gets the full sign-on length.
    const int length = error == kz::logon::kShortSignOnReplyError ? kShortErrorLength : kSignOnLength;
    Bytes m = TestHost::MakeMessage(code, length, error);
    SetLogTime(m, logTime);
    SetHostSequence(m, hostSequence);
    // Up to 128 bytes of text are copied from 50 with no padding.
    std::memcpy(m.data() + 50, text.data(), std::min<size_t>(128, text.size()));
    if (market == 1 && code == kSignOnReply)
        return EncipherSignOnReply(m);
    return m;
}

Bytes BuildDealerSignOnRequest(int market, const DealerSignOnRequest& r)
{
    // Built straight from MakeMessage, so bytes 6 and 7 are not blanked as in Request, and of the
    // text fields only the member field at 88 is blanked.
    Bytes m = TestHost::MakeMessage(kDealerSignOn, kSignOnLength);
    hostmsg::ByteWriter(m).I32(38, r.dealerId).U32(96, r.version ? r.version : kDealerSignOnVersion[market == 1]);
    Blank(m, 88, 93);
    PutText(m.data() + 166, 14, r.localAddress);
    return m;
}

bool ParseDealerSignOnRequest(const Bytes& message, DealerSignOnRequest& out)
{
    // Dealer sign-on is not enciphered here, so the plain length is required on every market.
    if (message.size() < size_t(kSignOnLength))
        return false;
    hostmsg::ByteReader in(message);
    out.dealerId = in.I32(38);
    out.version = in.U32(96);
    out.localAddress = TrimField(message.data() + 166, 14);
    return true;
}

// ---- system information ----

uint32_t LogonChecksum(uint32_t seed, const std::string& text)
{
    // The 256-entry table is built once on first call: each index is shifted right eight times,
    // xoring in the constant whenever a set low bit falls out.
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // Each byte of text is folded in starting from the seed with no complement before or after, so
    // an empty text returns the seed itself.
    uint32_t c = seed;
    for (unsigned char b : text)
        c = (c >> 8) ^ table[(b ^ c) & 0xFF];
    return c;
}

Bytes BuildSystemInfoRequest(int market, uint32_t signOnTime, const std::string& localAddress)
{
    Bytes m = TestHost::MakeMessage(kSystemInfo, kSignOnLength);
    // The whole body is blanked first and the numeric fields then zeroed, so spaces remain only
    // between them.
    Blank(m, 38, m.size());
    // The log time field carries the checksum of the local address seeded with the sign-on time
    // rather than a time; ParseSystemInfoRequest reads it back from there.
    SetLogTime(m, LogonChecksum(signOnTime, localAddress));
    m[6] = ' ';
    // Header bytes 6 and 7 are a space and 'P' here rather than two spaces.
    m[7] = 'P';
    hostmsg::ByteWriter(m)
        .U32(38, 0)
        .U32(84, 0)
        .I16(94, 0)
        .U32(96, kSystemInfoVersion[market == 1])
        .U32(100, 0)
        .I16(156, 0)
        .U64(158, 0)
        .I16(182, 0);
    return m;
}

bool ParseSystemInfoRequest(const Bytes& message, SystemInfoRequest& out)
{
    // 100 bytes cover the version at 96.
    if (message.size() < 100)
        return false;
    out.checksum = GetLogTime(message);
    out.version = hostmsg::ByteReader(message).U32(96);
    return true;
}

Bytes BuildSystemInfoReply(const SystemInfo& info, int16_t code)
{
    Bytes m = TestHost::MakeMessage(code, kSignOnLength);
    // Byte 6 of the reply header carries the stream count.
    m[6] = info.streams;
    m[7] = ' ';
    hostmsg::ByteWriter w(m);
    for (size_t i = 0; i < 4; ++i)
        w.I16(38 + 2 * i, info.marketStatus[i]);
    w.U32(46, info.info46);
    // Nine two-byte parameters fill 50 up to 68.
    for (size_t i = 0; i < 9; ++i)
        w.U16(50 + 2 * i, info.params[i]);
    w.U32(68, info.info68).U32(72, info.info72).U16(76, info.info76);
    m[78] = info.flags;
    w.U16(80, info.info80).U16(82, info.marketWatchRefreshSeconds).U16(84, info.limitsValue);
    return m;
}

Bytes BuildMarketStatus(const std::array<int16_t, 4>& status)
{
    Bytes m = TestHost::MakeMessage(kMarketStatus, 46);
    hostmsg::ByteWriter w(m);
    for (size_t i = 0; i < 4; ++i)
        w.I16(38 + 2 * i, status[i]);
    return m;
}

// ---- local-database update ----

Bytes BuildLdbUpdateRequest(const LdbUpdateRequest& r)
{
    Bytes m = Request(kLdbUpdate, kLdbUpdateLength);
    hostmsg::ByteWriter w(m);
    w.U32(38, r.securityTime).U32(42, r.participantTime);
    // The day flag is one byte at 46, and the four statuses follow from 48.
    m[46] = uint8_t(r.dayFlag);
    for (size_t i = 0; i < 4; ++i)
        w.I16(48 + 2 * i, r.marketStatus[i]);
    return m;
}

bool ParseLdbUpdateRequest(const Bytes& message, LdbUpdateRequest& out)
{
    if (message.size() < size_t(kLdbUpdateLength))
        return false;
    hostmsg::ByteReader in(message);
    out.securityTime = in.U32(38);
    out.participantTime = in.U32(42);
    out.dayFlag = char(message[46]);
    for (size_t i = 0; i < 4; ++i)
        out.marketStatus[i] = in.I16(48 + 2 * i);
    return true;
}

Bytes BuildSecurity(int market, const HostSecurity& s)
{
    const bool cm = market == 0;
    Bytes m = TestHost::MakeMessage(SecurityCode(market), cm ? kSecurityCMLength : kSecurityZORALength);
    uint8_t* p = m.data();
    hostmsg::ByteWriter w(m);
    // Offsets from 70 on differ: the lending market has no instrument type and a shorter range.
    const int d = cm ? 0 : 10;
    w.I32(38, s.token);
    PutText(p + 42, 10, s.symbol);
    PutText(p + 52, 2, s.series);
    if (cm)
        w.U16(54, s.instrumentType);
    w.U16(56, s.indicator);
    w.F64(58, s.amount);
    w.I16(66, s.valueB);
    w.I16(68, s.valueA);
    // The price range takes 19 bytes on market 0 and 17 otherwise, so the flag and status pairs
    // start at 90 or 88.
    PutText(p + 70, cm ? 19 : 17, s.priceRange);
    const int typeBase = cm ? 90 : 88;
    // Four pairs of a flag word and a status, four bytes each, fill 16 bytes from typeBase.
    for (int k = 0; k < 4; ++k) {
        w.U16(typeBase + 4 * k, s.flagWord[size_t(k)]);
        w.I16(typeBase + 2 + 4 * k, s.status[size_t(k)]);
    }
    w.U16(114 - d, s.rate);
    w.U32(116 - d, s.dateA);
    w.U32(120 - d, s.interestPaymentDate);
    w.U32(124 - d, s.maturityDate);
    w.U32(128 - d, s.boardLot);
    w.U32(132 - d, s.tickSize);
    PutText(p + 136 - d, 25, s.companyName);
    w.U32(162 - d, s.dateB);
    w.U32(166 - d, s.dateC);
    w.U32(170 - d, s.dateD);
    w.U32(174 - d, s.recordDate);
    w.U32(178 - d, s.exDate);
    w.U32(182 - d, s.noDeliveryStart);
    w.U32(186 - d, s.noDeliveryEnd);
    p[190 - d] = s.flagA;
    w.U32(192 - d, s.bookClosureStart);
    w.U32(196 - d, s.bookClosureEnd);
    p[200 - d] = s.flagB;
    w.U32(202 - d, s.lastUpdateTime);
    // The deleted flag goes out as the letter 'Y' or 'N'.
    p[206 - d] = s.deleted ? 'Y' : 'N';
    PutText(p + 207 - d, 25, s.remarks);
    w.U32(232 - d, s.faceValue);
    PutText(p + 236 - d, 12, s.isin);
    return m;
}

Bytes BuildParticipant(const HostParticipant& r)
{
    Bytes m = TestHost::MakeMessage(kParticipant, kParticipantLength);
    PutText(m.data() + 38, 12, r.id);
    PutText(m.data() + 50, 25, r.name);
    m[75] = uint8_t(r.status);
    hostmsg::ByteWriter(m).U32(76, r.lastUpdateTime);
    m[80] = r.deleted ? 'Y' : 'N';
    return m;
}

Bytes BuildEnvelope(const Bytes& inner)
{
    // The inner message in its wire form from 38: two zero bytes, then the header in wire order
    // with a length that counts those two bytes, as the host embeds messages elsewhere.
    const Bytes wire = TestHost::ToWire(inner);
    // The envelope length counts its own header plus the whole wire form of the inner message.
    Bytes m = TestHost::MakeMessage(kEnvelope, int(38 + wire.size()));
    std::memcpy(m.data() + 38, wire.data(), wire.size());
    return m;
}

std::vector<Bytes> BuildStatusLists(int market, const std::vector<HostSecurity>& securities)
{
    std::vector<Bytes> out;
    // Securities are split into messages of kStatusEntriesPerMessage entries, the last one taking
    // the remainder; an empty list yields no message.
    for (size_t first = 0; first < securities.size(); first += kStatusEntriesPerMessage) {
        const size_t n = std::min<size_t>(kStatusEntriesPerMessage, securities.size() - first);
        Bytes m = TestHost::MakeMessage(StatusListCode(market), int(40 + 12 * n));
        hostmsg::ByteWriter w(m);
        w.I16(38, int16_t(n));
        for (size_t i = 0; i < n; ++i) {
            const HostSecurity& s = securities[first + i];
            // Each entry is 12 bytes: the token, then the first three statuses, with the last two
            // bytes unwritten.
            const size_t e = 40 + 12 * i;
            w.I32(e, s.token);
            for (size_t k = 0; k < 3; ++k)
                w.I16(e + 4 + 2 * k, s.status[k]);
        }
        out.push_back(std::move(m));
    }
    return out;
}

// A message of the header alone with the given code.
Bytes BuildControl(int16_t code) { return TestHost::MakeMessage(code, hostmsg::kHeaderSize); }

Bytes BuildLdbUpdate2Request(bool multiStream, int32_t userId, const std::array<uint8_t, 8>& stamp)
{
    // The length alone tells single-stream from multi-stream, and ParseLdbUpdate2Request keeps it
    // so the caller can tell them apart.
    Bytes m = TestHost::MakeMessage(kLdbUpdate2, multiStream ? kLdbUpdate2MultiStream : kLdbUpdate2SingleStream);
    hostmsg::ByteWriter(m).I32(38, userId);
    std::memcpy(m.data() + 42, stamp.data(), 8);
    return m;
}

bool ParseLdbUpdate2Request(const Bytes& message, LdbUpdate2Request& out)
{
    // 50 bytes cover the user id at 38 and the eight-byte stamp at 42.
    if (message.size() < 50)
        return false;
    out.length = int(message.size());
    out.userId = hostmsg::ByteReader(message).I32(38);
    std::memcpy(out.stamp.data(), message.data() + 42, 8);
    return true;
}

Bytes BuildSuoql(int32_t userId, const std::array<uint8_t, 8>& stamp, const std::vector<SuoqlEntry>& entries)
{
    // Entries start at kSuoqlFirstEntry, one per kSuoqlEntrySize bytes, after the user id, stamp
    // and count at 38, 42 and 50.
    Bytes m = TestHost::MakeMessage(kSuoql, int(kSuoqlFirstEntry + kSuoqlEntrySize * entries.size()));
    hostmsg::ByteWriter w(m);
    w.I32(38, userId);
    std::memcpy(m.data() + 42, stamp.data(), 8);
    w.I16(50, int16_t(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        const size_t e = kSuoqlFirstEntry + kSuoqlEntrySize * i;
        PutText(m.data() + e, 10, entries[i].symbol);
        for (size_t k = 0; k < 4; ++k)
            w.I32(e + 10 + 4 * k, entries[i].limits[k]);
        // Each entry holds a 10-byte symbol, four four-byte limits from 10 and a one-byte deleted
        // flag at 26.
        m[e + 26] = uint8_t(entries[i].deleted);
    }
    return m;
}

Bytes BuildLogonList(const std::vector<LogonListEntry>& entries)
{
    // Entries are 28 bytes after the count at 38: code, name of up to 20 bytes from 2 copied
    // without padding, and value at 24.
    Bytes m = TestHost::MakeMessage(kLogonListReply, int(40 + 28 * entries.size()));
    hostmsg::ByteWriter w(m);
    w.I16(38, int16_t(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        const size_t e = 40 + 28 * i;
        w.I16(e, entries[i].code);
        std::memcpy(m.data() + e + 2, entries[i].name.data(), std::min<size_t>(20, entries[i].name.size()));
        w.I32(e + 24, entries[i].value);
    }
    return m;
}

// A header-only request with bytes 6 and 7 blanked.
Bytes BuildLogonListRequest() { return Request(kLogonList, hostmsg::kHeaderSize); }

// ---- order limits ----

Bytes BuildOrderLimitsRequest(const std::string& memberId, int32_t userId)
{
    Bytes m = Request(kOrderLimits, kOrderLimitsLength);
    // Member five bytes at 38 and user id at 44, the same places the limits service reads in its
    // order limits set request.
    PutText(m.data() + 38, 5, memberId);
    hostmsg::ByteWriter(m).I32(44, userId);
    return m;
}

bool ParseOrderLimitsRequest(const Bytes& message, OrderLimitsRequest& out)
{
    if (message.size() < size_t(kOrderLimitsLength))
        return false;
    out.memberId = TrimField(message.data() + 38, 5);
    out.userId = hostmsg::ByteReader(message).I32(44);
    return true;
}

Bytes BuildOrderLimitsReply(int32_t userId, double quantityLimit, double valueLimit, char flag64, char flag65)
{
    Bytes m = TestHost::MakeMessage(kOrderLimitsReply, kOrderLimitsReplyLength);
    // The reply leaves the member field at 38 unwritten and carries the user id, both limits and
    // the two flag bytes at 64 and 65.
    hostmsg::ByteWriter(m).I32(44, userId).F64(48, quantityLimit).F64(56, valueLimit);
    m[64] = uint8_t(flag64);
    m[65] = uint8_t(flag65);
    return m;
}

} // namespace testhost::logon
