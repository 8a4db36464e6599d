#include "LogonMessages.h"

#include "HostMessage.h"
#include "LogonCipher.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace testhost::logon {

namespace {

void Blank(Bytes& m, size_t from, size_t to)
{
    for (size_t i = from; i < to && i < m.size(); ++i)
        m[i] = ' ';
}

void PutI16(uint8_t* p, int16_t v) { hostmsg::PutU16BE(p, uint16_t(v)); }
void PutU32(uint8_t* p, uint32_t v) { hostmsg::PutU32BE(p, v); }
int32_t GetI32(const uint8_t* p) { return int32_t(hostmsg::GetU32BE(p)); }

Bytes Request(int16_t code, int length)
{
    Bytes m = TestHost::MakeMessage(code, length);
    m[6] = ' ';
    m[7] = ' ';
    return m;
}

} // namespace

int16_t SecurityCode(int market) { return market == 0 ? kSecurityCM : kSecurityZORA; }
int16_t StatusListCode(int market) { return market == 0 ? kStatusListCM : kStatusListZORA; }

uint32_t HostNow() { return uint32_t(std::time(nullptr)) - kHostEpochOffset; }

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

void PutU64BE(uint8_t* p, uint64_t v)
{
    for (int i = 7; i >= 0; --i) {
        p[i] = uint8_t(v);
        v >>= 8;
    }
}

uint64_t GetU64BE(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | p[i];
    return v;
}

void PutDoubleBE(uint8_t* p, double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    PutU64BE(p, bits);
}

double GetDoubleBE(const uint8_t* p)
{
    const uint64_t bits = GetU64BE(p);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

void SetLogTime(Bytes& message, uint32_t logTime) { std::memcpy(message.data() + hostmsg::kOffLogTime, &logTime, 4); }

uint32_t GetLogTime(const Bytes& message)
{
    uint32_t v = 0;
    if (message.size() >= 6)
        std::memcpy(&v, message.data() + hostmsg::kOffLogTime, 4);
    return v;
}

void SetHostSequence(Bytes& message, uint64_t sequence) { PutU64BE(message.data() + hostmsg::kOffSequence, sequence); }

// ---- sign-on ----

Bytes BuildSignOnRequest(int market, const SignOnRequest& r)
{
    Bytes m = Request(kSignOn, kSignOnLength);
    PutU32(m.data() + 38, uint32_t(r.userId));
    PutText(m.data() + 42, 8, r.password);
    PutText(m.data() + 50, 8, r.newPassword);
    Blank(m, 58, 84);
    PutText(m.data() + 88, 5, r.memberId);
    PutU32(m.data() + 96, r.version ? r.version : kSignOnVersion[market == 1]);
    Blank(m, 105, 156);
    PutText(m.data() + 166, 14, r.localAddress);
    Blank(m, 184, 209);
    if (market != 1)
        return m;
    // The lending market enciphers the body followed by four zero bytes: 176 bytes.
    uint8_t body[176] = {};
    std::memcpy(body, m.data() + 38, kSignOnLength - 38);
    Bytes out(kSignOnCipheredLength, 0);
    std::memcpy(out.data(), m.data(), 38);
    hostmsg::SetMessageLength(out.data(), kSignOnCipheredLength);
    char key[kz::logon::kKeyTextSize] = {};
    BuildSignOnCipherKey(key);
    int outLength = 176;
    int pad = 0;
    EncryptBlocksAes256(body, 176, out.data() + 38, &outLength, &pad, key);
    return out;
}

bool ParseSignOnRequest(int market, const Bytes& message, SignOnRequest& out)
{
    Bytes plain;
    if (market == 1) {
        if (message.size() < size_t(kSignOnCipheredLength))
            return false;
        uint8_t body[176];
        std::memcpy(body, message.data() + 38, 176);
        int length = 176;
        char key[kz::logon::kKeyTextSize] = {};
        BuildSignOnCipherKey(key);
        if (DecryptBlocksAes256(body, &length, 4, key) != 0 || length != kSignOnLength - 38)
            return false;
        plain.assign(message.begin(), message.begin() + 38);
        plain.insert(plain.end(), body, body + length);
    } else {
        if (message.size() < size_t(kSignOnLength))
            return false;
        plain = message;
    }
    const uint8_t* p = plain.data();
    out.userId = GetI32(p + 38);
    out.password = TrimField(p + 42, 8);
    out.newPassword = TrimField(p + 50, 8);
    out.memberId = TrimField(p + 88, 5);
    out.version = hostmsg::GetU32BE(p + 96);
    out.localAddress = TrimField(p + 166, 14);
    return true;
}

Bytes EncipherSignOnReply(const Bytes& plain)
{
    const int bodyLength = int(plain.size()) - 38;
    if (bodyLength < 1)
        return plain;
    const int cipherLength = (bodyLength + 15) / 16 * 16;
    Bytes out(size_t(38 + cipherLength), 0);
    std::memcpy(out.data(), plain.data(), 38);
    hostmsg::SetMessageLength(out.data(), int16_t(out.size()));
    char key[kz::logon::kKeyTextSize] = {};
    BuildLogonCipherKey(key, plain.data() + kz::logon::kReplyKeyHeaderOffset);
    int outLength = cipherLength;
    int pad = 0;
    EncryptBlocksAes256(plain.data() + 38, bodyLength, out.data() + 38, &outLength, &pad, key);
    return out;
}

Bytes BuildSignOnReply(int market, const SignOnReply& r, int16_t code)
{
    Bytes m = TestHost::MakeMessage(code, kSignOnLength);
    SetLogTime(m, r.logTime);
    SetHostSequence(m, r.hostSequence);
    uint8_t* p = m.data();
    PutU32(p + 38, uint32_t(r.userId));
    PutText(p + 58, 26, r.userName);
    PutText(p + 88, 5, r.memberId);
    p[93] = code == kDealerSignOnReply ? 0 : ' ';
    PutI16(p + 94, r.branchId);
    PutU32(p + 100, r.batch1EndTime);
    PutI16(p + 156, r.userType);
    PutU64BE(p + 158, r.messageAreaStart);
    p[180] = uint8_t(r.memberStatus);
    p[181] = uint8_t(r.indexInquiry);
    p[182] = r.marketTypeFlags;
    PutText(p + 184, 25, r.traderName);
    if (market == 1 && code == kSignOnReply)
        return EncipherSignOnReply(m);
    return m;
}

Bytes BuildSignOnError(int market, int16_t code, int16_t error, const std::string& text, uint32_t logTime,
                       uint64_t hostSequence)
{
    const int length = error == kz::logon::kShortSignOnReplyError ? kShortErrorLength : kSignOnLength;
    Bytes m = TestHost::MakeMessage(code, length, error);
    SetLogTime(m, logTime);
    SetHostSequence(m, hostSequence);
    std::memcpy(m.data() + 50, text.data(), std::min<size_t>(128, text.size()));
    if (market == 1 && code == kSignOnReply)
        return EncipherSignOnReply(m);
    return m;
}

Bytes BuildDealerSignOnRequest(int market, const DealerSignOnRequest& r)
{
    Bytes m = TestHost::MakeMessage(kDealerSignOn, kSignOnLength);
    PutU32(m.data() + 38, uint32_t(r.dealerId));
    Blank(m, 88, 93);
    PutU32(m.data() + 96, r.version ? r.version : kDealerSignOnVersion[market == 1]);
    PutText(m.data() + 166, 14, r.localAddress);
    return m;
}

bool ParseDealerSignOnRequest(const Bytes& message, DealerSignOnRequest& out)
{
    if (message.size() < size_t(kSignOnLength))
        return false;
    out.dealerId = GetI32(message.data() + 38);
    out.version = hostmsg::GetU32BE(message.data() + 96);
    out.localAddress = TrimField(message.data() + 166, 14);
    return true;
}

// ---- system information ----

uint32_t LogonChecksum(uint32_t seed, const std::string& text)
{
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
    uint32_t c = seed;
    for (unsigned char b : text)
        c = (c >> 8) ^ table[(b ^ c) & 0xFF];
    return c;
}

Bytes BuildSystemInfoRequest(int market, uint32_t signOnTime, const std::string& localAddress)
{
    Bytes m = TestHost::MakeMessage(kSystemInfo, kSignOnLength);
    Blank(m, 38, m.size());
    SetLogTime(m, LogonChecksum(signOnTime, localAddress));
    m[6] = ' ';
    m[7] = 'P';
    uint8_t* p = m.data();
    PutU32(p + 38, 0);
    PutU32(p + 84, 0);
    PutI16(p + 94, 0);
    PutU32(p + 96, kSystemInfoVersion[market == 1]);
    PutU32(p + 100, 0);
    PutI16(p + 156, 0);
    PutU64BE(p + 158, 0);
    PutI16(p + 182, 0);
    return m;
}

bool ParseSystemInfoRequest(const Bytes& message, SystemInfoRequest& out)
{
    if (message.size() < 100)
        return false;
    out.checksum = GetLogTime(message);
    out.version = hostmsg::GetU32BE(message.data() + 96);
    return true;
}

Bytes BuildSystemInfoReply(const SystemInfo& info, int16_t code)
{
    Bytes m = TestHost::MakeMessage(code, kSignOnLength);
    uint8_t* p = m.data();
    p[6] = info.streams;
    p[7] = ' ';
    for (int i = 0; i < 4; ++i)
        PutI16(p + 38 + 2 * i, info.marketStatus[size_t(i)]);
    PutU32(p + 46, info.info46);
    for (int i = 0; i < 9; ++i)
        hostmsg::PutU16BE(p + 50 + 2 * i, info.params[size_t(i)]);
    PutU32(p + 68, info.info68);
    PutU32(p + 72, info.info72);
    hostmsg::PutU16BE(p + 76, info.info76);
    p[78] = info.flags;
    hostmsg::PutU16BE(p + 80, info.info80);
    hostmsg::PutU16BE(p + 82, info.marketWatchRefreshSeconds);
    hostmsg::PutU16BE(p + 84, info.limitsValue);
    return m;
}

Bytes BuildMarketStatus(const std::array<int16_t, 4>& status)
{
    Bytes m = TestHost::MakeMessage(kMarketStatus, 46);
    for (int i = 0; i < 4; ++i)
        PutI16(m.data() + 38 + 2 * i, status[size_t(i)]);
    return m;
}

// ---- local-database update ----

Bytes BuildLdbUpdateRequest(const LdbUpdateRequest& r)
{
    Bytes m = Request(kLdbUpdate, kLdbUpdateLength);
    PutU32(m.data() + 38, r.securityTime);
    PutU32(m.data() + 42, r.participantTime);
    m[46] = uint8_t(r.dayFlag);
    for (int i = 0; i < 4; ++i)
        PutI16(m.data() + 48 + 2 * i, r.marketStatus[size_t(i)]);
    return m;
}

bool ParseLdbUpdateRequest(const Bytes& message, LdbUpdateRequest& out)
{
    if (message.size() < size_t(kLdbUpdateLength))
        return false;
    const uint8_t* p = message.data();
    out.securityTime = hostmsg::GetU32BE(p + 38);
    out.participantTime = hostmsg::GetU32BE(p + 42);
    out.dayFlag = char(p[46]);
    for (int i = 0; i < 4; ++i)
        out.marketStatus[size_t(i)] = int16_t(hostmsg::GetU16BE(p + 48 + 2 * i));
    return true;
}

Bytes BuildSecurity(int market, const HostSecurity& s)
{
    const bool cm = market == 0;
    Bytes m = TestHost::MakeMessage(SecurityCode(market), cm ? kSecurityCMLength : kSecurityZORALength);
    uint8_t* p = m.data();
    // Offsets from 70 on differ: the lending market has no instrument type and a shorter range.
    const int d = cm ? 0 : 10;
    PutU32(p + 38, uint32_t(s.token));
    PutText(p + 42, 10, s.symbol);
    PutText(p + 52, 2, s.series);
    if (cm)
        hostmsg::PutU16BE(p + 54, s.instrumentType);
    hostmsg::PutU16BE(p + 56, s.indicator);
    PutDoubleBE(p + 58, s.amount);
    PutI16(p + 66, s.valueB);
    PutI16(p + 68, s.valueA);
    PutText(p + 70, cm ? 19 : 17, s.priceRange);
    const int typeBase = cm ? 90 : 88;
    for (int k = 0; k < 4; ++k) {
        hostmsg::PutU16BE(p + typeBase + 4 * k, s.flagWord[size_t(k)]);
        PutI16(p + typeBase + 2 + 4 * k, s.status[size_t(k)]);
    }
    hostmsg::PutU16BE(p + 114 - d, s.rate);
    PutU32(p + 116 - d, s.dateA);
    PutU32(p + 120 - d, s.interestPaymentDate);
    PutU32(p + 124 - d, s.maturityDate);
    PutU32(p + 128 - d, s.boardLot);
    PutU32(p + 132 - d, s.tickSize);
    PutText(p + 136 - d, 25, s.companyName);
    PutU32(p + 162 - d, s.dateB);
    PutU32(p + 166 - d, s.dateC);
    PutU32(p + 170 - d, s.dateD);
    PutU32(p + 174 - d, s.recordDate);
    PutU32(p + 178 - d, s.exDate);
    PutU32(p + 182 - d, s.noDeliveryStart);
    PutU32(p + 186 - d, s.noDeliveryEnd);
    p[190 - d] = s.flagA;
    PutU32(p + 192 - d, s.bookClosureStart);
    PutU32(p + 196 - d, s.bookClosureEnd);
    p[200 - d] = s.flagB;
    PutU32(p + 202 - d, s.lastUpdateTime);
    p[206 - d] = s.deleted ? 'Y' : 'N';
    PutText(p + 207 - d, 25, s.remarks);
    PutU32(p + 232 - d, s.faceValue);
    PutText(p + 236 - d, 12, s.isin);
    return m;
}

Bytes BuildParticipant(const HostParticipant& r)
{
    Bytes m = TestHost::MakeMessage(kParticipant, kParticipantLength);
    PutText(m.data() + 38, 12, r.id);
    PutText(m.data() + 50, 25, r.name);
    m[75] = uint8_t(r.status);
    PutU32(m.data() + 76, r.lastUpdateTime);
    m[80] = r.deleted ? 'Y' : 'N';
    return m;
}

Bytes BuildEnvelope(const Bytes& inner)
{
    // The inner message in its wire form from 38: two zero bytes, then the header in wire order
    // with a length that counts those two bytes, as the host embeds messages elsewhere.
    const Bytes wire = TestHost::ToWire(inner);
    Bytes m = TestHost::MakeMessage(kEnvelope, int(38 + wire.size()));
    std::memcpy(m.data() + 38, wire.data(), wire.size());
    return m;
}

std::vector<Bytes> BuildStatusLists(int market, const std::vector<HostSecurity>& securities)
{
    std::vector<Bytes> out;
    for (size_t first = 0; first < securities.size(); first += kStatusEntriesPerMessage) {
        const size_t n = std::min<size_t>(kStatusEntriesPerMessage, securities.size() - first);
        Bytes m = TestHost::MakeMessage(StatusListCode(market), int(40 + 12 * n));
        PutI16(m.data() + 38, int16_t(n));
        for (size_t i = 0; i < n; ++i) {
            const HostSecurity& s = securities[first + i];
            uint8_t* e = m.data() + 40 + 12 * i;
            PutU32(e, uint32_t(s.token));
            for (int k = 0; k < 3; ++k)
                PutI16(e + 4 + 2 * k, s.status[size_t(k)]);
        }
        out.push_back(std::move(m));
    }
    return out;
}

Bytes BuildControl(int16_t code) { return TestHost::MakeMessage(code, hostmsg::kHeaderSize); }

Bytes BuildLdbUpdate2Request(bool multiStream, int32_t userId, const std::array<uint8_t, 8>& stamp)
{
    Bytes m = TestHost::MakeMessage(kLdbUpdate2, multiStream ? kLdbUpdate2MultiStream : kLdbUpdate2SingleStream);
    PutU32(m.data() + 38, uint32_t(userId));
    std::memcpy(m.data() + 42, stamp.data(), 8);
    return m;
}

bool ParseLdbUpdate2Request(const Bytes& message, LdbUpdate2Request& out)
{
    if (message.size() < 50)
        return false;
    out.length = int(message.size());
    out.userId = GetI32(message.data() + 38);
    std::memcpy(out.stamp.data(), message.data() + 42, 8);
    return true;
}

Bytes BuildSuoql(int32_t userId, const std::array<uint8_t, 8>& stamp, const std::vector<SuoqlEntry>& entries)
{
    Bytes m = TestHost::MakeMessage(kSuoql, int(kSuoqlFirstEntry + kSuoqlEntrySize * entries.size()));
    PutU32(m.data() + 38, uint32_t(userId));
    std::memcpy(m.data() + 42, stamp.data(), 8);
    PutI16(m.data() + 50, int16_t(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        uint8_t* e = m.data() + kSuoqlFirstEntry + kSuoqlEntrySize * i;
        PutText(e, 10, entries[i].symbol);
        for (int k = 0; k < 4; ++k)
            PutU32(e + 10 + 4 * k, uint32_t(entries[i].limits[size_t(k)]));
        e[26] = uint8_t(entries[i].deleted);
    }
    return m;
}

Bytes BuildLogonList(const std::vector<LogonListEntry>& entries)
{
    Bytes m = TestHost::MakeMessage(kLogonListReply, int(40 + 28 * entries.size()));
    PutI16(m.data() + 38, int16_t(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        uint8_t* e = m.data() + 40 + 28 * i;
        PutI16(e, entries[i].code);
        std::memcpy(e + 2, entries[i].name.data(), std::min<size_t>(20, entries[i].name.size()));
        PutU32(e + 24, uint32_t(entries[i].value));
    }
    return m;
}

Bytes BuildLogonListRequest() { return Request(kLogonList, hostmsg::kHeaderSize); }

// ---- order limits ----

Bytes BuildOrderLimitsRequest(const std::string& memberId, int32_t userId)
{
    Bytes m = Request(kOrderLimits, kOrderLimitsLength);
    PutText(m.data() + 38, 5, memberId);
    PutU32(m.data() + 44, uint32_t(userId));
    return m;
}

bool ParseOrderLimitsRequest(const Bytes& message, OrderLimitsRequest& out)
{
    if (message.size() < size_t(kOrderLimitsLength))
        return false;
    out.memberId = TrimField(message.data() + 38, 5);
    out.userId = GetI32(message.data() + 44);
    return true;
}

Bytes BuildOrderLimitsReply(int32_t userId, double quantityLimit, double valueLimit, char flag64, char flag65)
{
    Bytes m = TestHost::MakeMessage(kOrderLimitsReply, kOrderLimitsReplyLength);
    PutU32(m.data() + 44, uint32_t(userId));
    PutDoubleBE(m.data() + 48, quantityLimit);
    PutDoubleBE(m.data() + 56, valueLimit);
    m[64] = uint8_t(flag64);
    m[65] = uint8_t(flag65);
    return m;
}

} // namespace testhost::logon
