#include "logon/LogonLdbUpdate.h"

#include "core/HostTextRefusals.h"
#include "hostcomm/HostMessage.h"
#include "localdb/CKovaPlusDB.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>

namespace kz::logon {

namespace {

// A fixed-width host text into a field of `size` bytes: at most size - 1 characters, cut at the
// trailing blanks, zero after them.
void CopyTrimmed(char* field, std::size_t size, const uint8_t* text, std::size_t width)
{
    std::memset(field, 0, size);
    std::size_t n = std::min(width, size - 1);
    std::memcpy(field, text, n);
    // A zero inside the host's text ends it as well; nothing of the text stays after its end.
    n = strnlen(field, n);
    while (n > 0 && field[n - 1] == ' ')
        --n;
    std::memset(field + n, 0, size - n);
}

// The texts of a record the update stores, each as `name` and its field: every one must be a
// host text, or the record is not stored (its refusal counted and logged as a record of `what`).
struct RecordText {
    const char* name;
    const char* text;
    std::size_t size;
};
bool AdmitTexts(std::initializer_list<RecordText> texts, const std::string& what)
{
    for (const RecordText& t : texts)
        if (!hosttext::Admit(t.text, t.size, what + " " + t.name))
            return false;
    return true;
}

// Two flag bits into a code character: both, only the first, only the second, neither.
char Code(uint8_t flags, uint8_t first, uint8_t second, char onlyFirst, char onlySecond)
{
    const bool a = (flags & first) != 0;
    const bool b = (flags & second) != 0;
    if (a && b)
        return '3';
    if (a)
        return onlyFirst;
    if (b)
        return onlySecond;
    return '0';
}

// Where the fields of the two security layouts lie.
struct SecurityLayout
{
    int priceRange, priceRangeWidth, marketTypes, rate, dates3, lot, company, dates4, exDate, noDelivery, flagA,
        bookClosure, flagB, updateTime, deleteFlag, remarks, faceValue, isin;
};
constexpr SecurityLayout kCM{70, 19, 90, 114, 116, 128, 136, 162, 178, 182, 190, 192, 200, 202, 206, 207, 232, 236};
constexpr SecurityLayout kZORA{70, 17, 88, 104, 106, 118, 126, 152, 168, 172, 180, 182, 190, 192, 196, 197, 222, 226};

// The lending market's securities all belong to this instrument.
constexpr int16_t kZORAInstrumentId = 51;

} // namespace

std::vector<uint8_t> UnwrapEnvelope(const uint8_t* message, std::size_t length)
{
    if (!message || length < static_cast<std::size_t>(kEnvelopeInnerOffset + hostmsg::kHeaderSize))
        return {};
    const uint8_t* inner = message + kEnvelopeInnerOffset;
    const std::size_t available = length - kEnvelopeInnerOffset;
    // The inner header is still in wire order. Its length field may count the two bytes that
    // precede a message on the wire (38 and 39 here); either way it must not claim more than
    // arrived.
    const std::size_t declared = hostmsg::ByteReader(inner, available).U16(hostmsg::kOffMessageLength);
    if (declared < static_cast<std::size_t>(hostmsg::kHeaderSize) || declared > available + hostmsg::kWireLead)
        return {};
    const std::size_t taken = std::min(declared, available);
    std::vector<uint8_t> out(inner, inner + taken);
    hostmsg::SwapHeaderBytes(out.data());
    hostmsg::SetMessageLength(out.data(), static_cast<int16_t>(taken));
    return out;
}

int ApplyParticipantUpdate(CKovaPlusDB& db, const uint8_t* message, std::size_t length, int market)
{
    if (!message || length < static_cast<std::size_t>(kParticipantLength))
        return -1;
    ldb_participant_info record{};
    // Stored ids carry no trailing blanks: the look-up key must not either.
    CopyTrimmed(record.id, sizeof record.id, message + 38, 12);
    CopyTrimmed(record.name, sizeof record.name, message + 50, 25);
    if (!AdmitTexts({{"id", record.id, sizeof record.id}, {"name", record.name, sizeof record.name}},
                    "participant update"))
        return -1;
    record.status = static_cast<char>(message[75]);
    record.update_time = hostmsg::ByteReader(message, length).U32(76);
    record.spare = 0;
    record.market = market;
    unsigned char key[20] = {};
    const int32_t keyMarket = market;
    std::memcpy(key, &keyMarket, sizeof keyMarket);
    std::memcpy(key + 4, record.id, strnlen(record.id, sizeof record.id));
    return db.UpdateParLDB(key, &record, message[80] == 'Y' ? 1 : 0);
}

namespace {

// The message as the layout reads it: the older capital-market layout (two bytes fewer at 86)
// widened into `normalised`. Null when the message is too short for its layout.
const uint8_t* SecurityMessage(const uint8_t* message, std::size_t length, bool cm, std::vector<uint8_t>& normalised)
{
    if (!cm)
        return length < static_cast<std::size_t>(kZORASecurityLength) ? nullptr : message;
    if (length >= static_cast<std::size_t>(kCMSecurityShortLength) &&
        hostmsg::GetMessageLength(message) == kCMSecurityShortLength) {
        normalised.assign(kCMSecurityLength, 0);
        std::memcpy(normalised.data(), message, 86);
        std::memcpy(normalised.data() + 88, message + 86, kCMSecurityShortLength - 86);
        return normalised.data();
    }
    return length < static_cast<std::size_t>(kCM.isin + 12) ? nullptr : message;
}

// The fields from the rate to the update time: dates, lot, tick, company and the codes of the
// two flag bytes.
void ReadSecurityTerms(hostmsg::ByteReader& r, const uint8_t* m, const SecurityLayout& l, ldb_security_info& out)
{
    out.rate = r.I16(l.rate);
    out.extra_date = r.I32(l.dates3);
    out.ip_date = r.I32(l.dates3 + 4);
    out.maturity_date = r.I32(l.dates3 + 8);
    out.regular_lot = r.I32(l.lot);
    out.tick_size = r.I32(l.lot + 4);
    CopyTrimmed(out.company_name, sizeof out.company_name, m + l.company, 25);
    out.listing_date = r.U32(l.dates4);
    out.period_start = r.I32(l.dates4 + 4);
    out.period_end = r.I32(l.dates4 + 8);
    out.record_date = r.I32(l.dates4 + 12);
    out.ex_date = r.I32(l.exDate);
    out.nd_start = r.I32(l.noDelivery);
    out.nd_end = r.I32(l.noDelivery + 4);
    out.ca_code_b = Code(m[l.flagA], 0x20, 0x40, '1', '2');
    out.bc_start = r.I32(l.bookClosure);
    out.bc_end = r.I32(l.bookClosure + 4);
    const uint8_t flagB = m[l.flagB];
    out.ca_code_a = Code(flagB, 0x04, 0x08, '1', '2');
    out.int_div_code = Code(flagB, 0x10, 0x80, '1', '2');
    out.rights_bonus_code = Code(flagB, 0x20, 0x40, '2', '1');
    out.update_time = r.U32(l.updateTime);
}

} // namespace

bool InstrumentNames::Find(CKovaPlusDB& db, int16_t instrumentId, char (&name)[7])
{
    for (const Name& n : m_names)
        if (n.id == instrumentId) {
            if (n.found)
                std::memcpy(name, n.name, sizeof name);
            return n.found;
        }
    ldb_instrument_info instrument{};
    const int16_t r = db.GetInstrumentInfo(instrumentId, &instrument);
    // An instrument the table does not hold is kept as such; a look-up refused is tried again.
    if (r != 0 && r != ldb::kNotFound)
        return false;
    Name n{instrumentId, r == 0, {}};
    std::memcpy(n.name, instrument.instrument_name, sizeof n.name);
    m_names.push_back(n);
    if (n.found)
        std::memcpy(name, n.name, sizeof name);
    return n.found;
}

bool ReadSecurityRecord(CKovaPlusDB& db, const uint8_t* message, std::size_t length, int market,
                        ldb_security_info& out, bool& remove, InstrumentNames* names)
{
    out = ldb_security_info{};
    remove = false;
    if (!message)
        return false;
    const bool cm = market == 0;
    const SecurityLayout& l = cm ? kCM : kZORA;
    std::vector<uint8_t> normalised;
    const uint8_t* m = SecurityMessage(message, length, cm, normalised);
    if (!m)
        return false;
    hostmsg::ByteReader r(m, normalised.empty() ? length : normalised.size());

    out.token = r.I32(38);
    CopyTrimmed(out.symbol, sizeof out.symbol, m + 42, 10);
    CopyTrimmed(out.series, sizeof out.series, m + 52, 2);
    const int16_t instrumentId = cm ? static_cast<int16_t>(r.I16(54) + 1) : kZORAInstrumentId;
    if (names) {
        names->Find(db, instrumentId, out.instrument_name);
    } else if (ldb_instrument_info instrument{}; db.GetInstrumentInfo(instrumentId, &instrument) == 0) {
        std::memcpy(out.instrument_name, instrument.instrument_name, sizeof out.instrument_name);
    }
    out.instrument_name[sizeof out.instrument_name - 1] = 0;
    out.value1 = r.I16(56);
    out.amount = r.F64(58);
    out.whole_b = r.I16(66);
    out.whole_a = r.I16(68);
    CopyTrimmed(out.dpr, sizeof out.dpr, m + l.priceRange, static_cast<std::size_t>(l.priceRangeWidth));
    for (int k = 0; k < 4; ++k) {
        const uint8_t* flagWord = m + l.marketTypes + 4 * k;
        out.market[k].eligibility = (flagWord[0] & 0x80) ? '1' : '0';
        out.market[k].reserved = 0;
        out.market[k].status = r.I16(l.marketTypes + 4 * k + 2);
    }
    ReadSecurityTerms(r, m, l, out);
    remove = m[l.deleteFlag] == 'Y';
    CopyTrimmed(out.remarks, sizeof out.remarks, m + l.remarks, 25);
    out.face_value = r.I32(l.faceValue);
    CopyTrimmed(out.isin, sizeof out.isin, m + l.isin, 12);

    // The fixed values of a host security record.
    out.expiry_date = cm ? -1 : out.maturity_date;
    out.strike_price = -1;
    std::memcpy(out.option_type, "XX", 3);
    if (!cm) {
        const uint8_t flagA = m[l.flagA];
        out.recall_allowed = (flagA & 0x04) ? '1' : '0';
        out.repay_allowed = (flagA & 0x02) ? '1' : '0';
    }
    return true;
}

int ApplySecurityUpdate(CKovaPlusDB& db, const uint8_t* message, std::size_t length, int market,
                        InstrumentNames* names, uint32_t storedUpTo)
{
    ldb_security_info record{};
    bool remove = false;
    if (!ReadSecurityRecord(db, message, length, market, record, remove, names))
        return -1;
    if (!AdmitTexts({{"symbol", record.symbol, sizeof record.symbol},
                     {"series", record.series, sizeof record.series},
                     {"price range", record.dpr, sizeof record.dpr},
                     {"company name", record.company_name, sizeof record.company_name},
                     {"remarks", record.remarks, sizeof record.remarks},
                     {"ISIN", record.isin, sizeof record.isin}},
                    std::string(market == 0 ? "CM" : "ZORA") + " security update"))
        return -1;
    if (remove)
        db.UpdtPortInfoInLDB(record.token, static_cast<int16_t>(market));
    // The host's record knows nothing of the tickers: a security it replaces keeps the user's
    // ticker choice (a new one is stored with every market type chosen). Otherwise every logon
    // that brings changed securities empties the tickers of them.
    return db.UpdtHostSecInLDB(record, remove ? 1 : 0, record.update_time <= storedUpTo);
}

int ApplySecurityStatusList(CKovaPlusDB& db, const uint8_t* message, std::size_t length)
{
    if (!message || length < static_cast<std::size_t>(kStatusListEntriesOffset))
        return 0;
    hostmsg::ByteReader r(message, length);
    const int count = r.I16(38);
    if (count <= 0)
        return 0;
    const std::size_t fit = (length - kStatusListEntriesOffset) / kStatusListEntrySize;
    const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(count), fit));
    std::vector<SecurityStatusEntry> entries(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const std::size_t e = kStatusListEntriesOffset + static_cast<std::size_t>(i) * kStatusListEntrySize;
        SecurityStatusEntry& entry = entries[static_cast<std::size_t>(i)];
        entry.token = r.U32(e);
        for (int k = 0; k < 3; ++k)
            entry.status[k] = r.I16(e + 4 + 2 * static_cast<std::size_t>(k));
        entry.status[3] = 0;
    }
    // One list, one transaction; a failed entry leaves the others applied.
    db.UpdateSecStatusList(entries);
    return n;
}

int ApplySuoqlUpdate(CKovaPlusDB& db, const uint8_t* message, std::size_t length, int market, bool multiStream)
{
    if (!message || length < static_cast<std::size_t>(kSuoqlEntriesOffset))
        return -1;
    // Converted in a copy: the received message stays as it arrived.
    std::vector<uint8_t> m(message, message + length);
    hostmsg::ByteReader host(message, length);
    auto swap16 = [&](std::size_t at) {
        const int16_t v = host.I16(at);
        std::memcpy(&m[at], &v, sizeof v);
    };
    auto swap32 = [&](std::size_t at) {
        const int32_t v = host.I32(at);
        std::memcpy(&m[at], &v, sizeof v);
    };
    swap32(38);
    swap16(kSuoqlCountOffset);
    const int16_t count = host.I16(kSuoqlCountOffset);
    // Only entries that arrived are converted; the database refuses a count larger than that.
    const std::size_t fit = (length - kSuoqlEntriesOffset) / kSuoqlEntrySize;
    const std::size_t n = count > 0 ? std::min<std::size_t>(static_cast<std::size_t>(count), fit) : 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t e = kSuoqlEntriesOffset + i * kSuoqlEntrySize;
        for (int f = 0; f < 4; ++f)
            swap32(e + 10 + 4 * static_cast<std::size_t>(f));
    }
    const uint16_t mkt = static_cast<uint16_t>(market);
    return multiStream ? db.UpdateSUOQLDB(m.data(), m.size(), mkt, 1) : db.UpdateSUOQLDB(m.data(), m.size(), mkt);
}

std::vector<uint8_t> BuildSecondUpdateRequest(CKovaPlusDB& db, int market, bool multiStream, uint32_t userId)
{
    const int length = multiStream ? kSecondUpdateMultiStream : kSecondUpdateSingleStream;
    std::vector<uint8_t> r(static_cast<std::size_t>(length), 0);
    hostmsg::SetTransactionCode(r.data(), 7323);
    hostmsg::SetMessageLength(r.data(), static_cast<int16_t>(length));
    hostmsg::ByteWriter(r).U32(38, userId);
    SUOQL_SUMMARY stamp{};
    if (db.GetSUOQLInfo(&stamp, static_cast<int16_t>(market)) == 0 && (stamp.stamp[0] != 0 || stamp.stamp[1] != 0))
        std::memcpy(r.data() + 42, stamp.stamp, sizeof stamp.stamp);
    return r;
}

} // namespace kz::logon
