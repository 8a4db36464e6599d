/*
 * Turns one host order message into the individual database's order/trade record, and keeps one
 * security selection record. BuildLDBOrderRecord zeroes the record and checks the length once. It
 * then runs the readers in a fixed order: contract and quantities, then price, side and book
 * (which overwrites the expiry date the first reader set), then times, which need the order number
 * already read. Texts and raw copies go through MessageText and numbers through
 * hostmsg::ByteReader, both reading at the positions in pos. The static_asserts tie those
 * positions and the record offsets to the declared lengths.
 */
#include "localdb/UtilOrderRecord.h"

#include "core/ByteReader.h"
#include "localdb/CoreRecordReader.h"
#include "core/CoreSessionView.h"
#include "core/UtilText.h"
#include "localdb/UtilVocab.h"

#include <cstring>

// A change to ldb_order_info that moves any of these fields fails to compile instead of silently
// shifting the stored record.
static_assert(offsetof(ldb_order_info, strike_price) == 44);
static_assert(offsetof(ldb_order_info, trigger_price) == 76);
static_assert(offsetof(ldb_order_info, good_till) == 80);
static_assert(offsetof(ldb_order_info, min_fill_qty) == 84);
static_assert(offsetof(ldb_order_info, client_type) == 98);
static_assert(offsetof(ldb_order_info, book_group) == 116);
static_assert(offsetof(ldb_order_info, last_activity_time) == 124);
static_assert(offsetof(ldb_order_info, settlement_period) == 172);
static_assert(offsetof(ldb_order_info, validity) == 257);
static_assert(offsetof(ldb_order_info, price_kind) == 258);
static_assert(offsetof(ldb_order_info, order_msg_value) == 280);

namespace {

// Positions in the order message (header included).
namespace pos {
// Byte offsets from the start of the message, so the header bytes count. A text field's width is
// passed where it is read, e.g. the symbol takes 10 bytes from offset 52.
constexpr size_t kTransactionCode = 8;
constexpr size_t kParticipantType = 38;
constexpr size_t kSymbol = 52;
constexpr size_t kSeries = 62;
constexpr size_t kAuctionNo = 64;
constexpr size_t kCounterParty = 66;
constexpr size_t kOrderNo = 72;
constexpr size_t kAccount = 80;
constexpr size_t kBookType = 90;
constexpr size_t kSide = 92;
constexpr size_t kDisclosedQty = 94;
constexpr size_t kDisclosedQtyRemaining = 98;
constexpr size_t kQtyRemaining = 102;
constexpr size_t kTotalQty = 106;
constexpr size_t kQtyFilledToday = 110;
constexpr size_t kPrice = 114;
constexpr size_t kTriggerPrice = 118;
constexpr size_t kGoodTill = 122;
constexpr size_t kEntryTime = 126;
constexpr size_t kMinFillQty = 130;
constexpr size_t kLastModified = 134;
constexpr size_t kOrderTerms = 138;
constexpr size_t kBranch = 140;
constexpr size_t kUserId = 142;
constexpr size_t kBroker = 146;
constexpr size_t kRemarks = 151;
constexpr size_t kRawValue32 = 172;
constexpr size_t kParticipant = 176;
constexpr size_t kProClient = 188;
constexpr size_t kSettlementPeriod = 190;
constexpr size_t kRawValue64 = 192;
constexpr size_t kActivityCode = 210;
constexpr size_t kEnd = 212;
} // namespace pos

// The single length check in BuildLDBOrderRecord covers every field only while the last position
// ends exactly at the declared message length.
static_assert(pos::kEnd == UtilOrderRecord::kOrderMessageLength);

// Order-terms bits.
constexpr unsigned char kTermsAon = 1;
constexpr unsigned char kTermsIoc = 2;
constexpr unsigned char kTermsGtc = 4;
constexpr unsigned char kTermsGtd = 8;
constexpr unsigned char kTermsDay = 16;
constexpr unsigned char kTermsStopLoss = 64;
constexpr unsigned char kTermsMarket = 128;

// The text fields and raw copies of an order message whose length the caller has checked; its
// numeric fields are read through hostmsg::ByteReader.
class MessageText
{
public:
    // Holds only the pointer and checks no bounds; every read relies on BuildLDBOrderRecord having
    // refused messages shorter than kOrderMessageLength.
    explicit MessageText(const unsigned char* m) : m_(m) {}

    // Copies count characters into a field of count + 1 bytes and trims its trailing blanks.
    void Trimmed(char* field, size_t at, size_t count) const
    {
        std::memcpy(field, m_ + at, count);
        field[count] = '\0';
        UtilText::TrimRight(field);
    }
    void Raw(void* field, size_t at, size_t count) const { std::memcpy(field, m_ + at, count); }
    unsigned char Byte(size_t at) const { return m_[at]; }
    // True when the two bytes at the offset equal the first two characters of two; no terminator
    // is looked at in either.
    bool Is(size_t at, const char* two) const { return m_[at] == two[0] && m_[at + 1] == two[1]; }

private:
    const unsigned char* m_;
};

} // namespace

namespace {

// Order number, contract (the instrument from the security master) and quantities.
void ReadContractAndQuantities(const MessageText& m, hostmsg::ByteReader& f, ldb_order_info& r)
{
    r.order_no = f.F64(pos::kOrderNo);
    m.Trimmed(r.symbol, pos::kSymbol, 10);
    m.Trimmed(r.series, pos::kSeries, 2);
    // Placeholders: ReadPriceSideAndBook later overwrites the expiry date with the good-till date,
    // while the strike stays -1 and the option type stays "XX".
    r.expiry_date = -1;
    r.strike_price = -1;
    std::memcpy(r.option_type, "XX", 3);

    ldb_symbol_series_key key{};
    std::memcpy(key.symbol, r.symbol, sizeof key.symbol);
    std::memcpy(key.series, r.series, sizeof key.series);
    char instrument[sizeof r.instrument_name] = {};
    // When the look-up fails, instrument_name keeps the zeros the record was cleared with. When it
    // succeeds, the last byte is forced to NUL, so the copied name is always terminated.
    if (CoreRecordReader::Get().GetInstrument(key, instrument) == 0) {
        instrument[sizeof instrument - 1] = '\0';
        std::memcpy(r.instrument_name, instrument, sizeof r.instrument_name);
    }

    r.disclosed_qty = f.I32(pos::kDisclosedQty);
    r.disclosed_qty_remaining = f.I32(pos::kDisclosedQtyRemaining);
    r.qty_remaining = f.I32(pos::kQtyRemaining);
    r.total_qty = f.I32(pos::kTotalQty);
}

// Price, dates, side and participants, client and book of the order.
void ReadPriceSideAndBook(const MessageText& m, hostmsg::ByteReader& f, ldb_order_info& r)
{
    const unsigned char terms = m.Byte(pos::kOrderTerms);
    const int16_t side = f.I16(pos::kSide);
    // Side 1 keeps prices negated, so a limit price of 1500 is stored as -1500. A market order
    // gets a value just above INT32_MIN on side 1, or just below INT32_MAX on any other side.
    const int32_t price = f.I32(pos::kPrice);
    // Market orders sort ahead of every priced order on their side.
    if (terms & kTermsMarket)
        r.price = side == 1 ? static_cast<int32_t>(0x80000005u) : 0x7FFFFFFB;
    else
        r.price = side == 1 ? -price : price;

    r.good_till = f.I32(pos::kGoodTill);
    r.expiry_date = r.good_till;
    // An IOC order leaves min_fill_qty at 0 even when the message carries a value there.
    if (!(terms & kTermsIoc))
        r.min_fill_qty = f.I32(pos::kMinFillQty);
    m.Trimmed(r.tm_id, pos::kBroker, 5);
    const int16_t bookType = f.I16(pos::kBookType);
    // Only book type 4 fills the counter party; for other books the field stays empty.
    if (bookType == 4)
        m.Trimmed(r.counter_party, pos::kCounterParty, 5);

    r.side = side;
    // An RC or RP activity code overrides the side to 1 or 2. The participant copies below still
    // follow the message's own side, so side 3 fills both the borrowing and the lending
    // participant.
    if (m.Is(pos::kActivityCode, "RC")) {
        r.side = 1;
        std::memcpy(r.recall_repay, "RC", 2);
    } else if (m.Is(pos::kActivityCode, "RP")) {
        r.side = 2;
        std::memcpy(r.recall_repay, "RP", 2);
    }
    if (side == 1 || side == 3)
        m.Raw(r.borrowing_participant, pos::kParticipant, 12);
    if (side == 2 || side == 3)
        m.Raw(r.lending_participant, pos::kParticipant, 12);

    r.client_type = f.I16(pos::kProClient);
    m.Trimmed(r.account, pos::kAccount, 10);
    r.book_type = bookType;
    // The trigger price is read only for book type 3, and is negated for side 1 the same way as
    // the price.
    if (bookType == 3) {
        const int32_t trigger = f.I32(pos::kTriggerPrice);
        r.trigger_price = side == 1 ? -trigger : trigger;
    }
    // A book type outside 1..7 gives book group -1.
    r.book_group = static_cast<int16_t>(UtilVocab::GetBookGroupFromOne(bookType));
}

// Entry and state times: a confirmation's own; any other reply keeps the stored order's entry
// time (and, for a cancellation, its state time).
void ReadTimes(const unsigned char* bytes, hostmsg::ByteReader& f, ldb_order_info& r)
{
    // The header was converted to processor order when the message was received.
    int16_t code;
    std::memcpy(&code, bytes + pos::kTransactionCode, sizeof code);
    const int32_t t = f.I32(pos::kEntryTime);
    if (code == UtilOrderRecord::TC_ORDER_CONFIRMED || code == UtilOrderRecord::TC_ORDER_MSG_2231) {
        r.entry_time = t;
        r.state_time = t;
    } else {
        // Any other code looks up the stored order by number with marker 1. When none is found,
        // entry_time and state_time keep the zero set when BuildLDBOrderRecord cleared the record.
        ldb_order_key orderKey{};
        orderKey.order_no = r.order_no;
        orderKey.marker = 1;
        ldb_order_info stored{};
        if (CoreRecordReader::Get().ReadOrderTradeIndexB(orderKey, &stored) == 0) {
            r.entry_time = stored.entry_time;
            const bool keepsActivity = code == UtilOrderRecord::TC_ORDER_CANCELLED ||
                                       code == UtilOrderRecord::TC_ORDER_CANCELLED_BY_SYSTEM ||
                                       code == UtilOrderRecord::TC_AUCTION_CANCELLED;
            // The three cancellation codes keep the stored state time; any other non-confirmation
            // code takes the message's entry-time field as the new state time.
            r.state_time = keepsActivity ? stored.state_time : t;
        }
    }
}

// Fill condition, validity and kind of price from the order terms.
void ReadTerms(unsigned char terms, int16_t bookType, ldb_order_info& r)
{
    // AON wins over IOC, book type 3 with neither bit gives '0', and anything else leaves the
    // cleared zero byte. E.g. terms 6 (IOC and GTC) give fill '1', validity '1' and price kind
    // '0'.
    if (terms & kTermsAon)
        r.fill_condition = '0';
    else if (terms & kTermsIoc)
        r.fill_condition = '1';
    else if (bookType == 3)
        r.fill_condition = '0';

    // Day wins over GTC, and GTC over GTD; terms with none of the three bits give '3'.
    if (terms & kTermsDay)
        r.validity = '0';
    else if (terms & kTermsGtc)
        r.validity = '1';
    else if (terms & kTermsGtd)
        r.validity = '2';
    else
        r.validity = '3';

    // Stop-loss wins when both the stop-loss and the market bits are set.
    if (terms & kTermsStopLoss)
        r.price_kind = '2';
    else if (terms & kTermsMarket)
        r.price_kind = '1';
    else
        r.price_kind = '0';
}

} // namespace

int UtilOrderRecord::BuildLDBOrderRecord(const void* message, ldb_order_info* record, int32_t /*unused*/,
                                          size_t messageLength)
{
    ldb_order_info& r = *record;
    // Cleared first, so a refused message still leaves a zeroed record and every field a reader
    // skips stays zero.
    std::memset(&r, 0, sizeof r);
    if (!message || messageLength < kOrderMessageLength)
        return 0;
    const auto* bytes = static_cast<const unsigned char*>(message);
    const MessageText m(bytes);
    hostmsg::ByteReader f(bytes, messageLength);

    // ReadTimes must come after ReadContractAndQuantities, because it looks the stored order up by
    // r.order_no.
    ReadContractAndQuantities(m, f, r);
    ReadPriceSideAndBook(m, f, r);
    ReadTimes(bytes, f, r);

    r.last_activity_time = f.I32(pos::kLastModified);
    m.Trimmed(r.remarks, pos::kRemarks, 21);
    // The settlor is the same 12 bytes that the participant fields took raw, here trimmed as text.
    m.Trimmed(r.settlor, pos::kParticipant, 12);
    r.participant_type = static_cast<char>(m.Byte(pos::kParticipantType));
    r.settlement_period = f.I16(pos::kSettlementPeriod);
    r.auction_no = f.I16(pos::kAuctionNo);
    r.traded_qty = f.I32(pos::kQtyFilledToday);
    r.branch_no = f.I16(pos::kBranch);
    r.user_id = f.I32(pos::kUserId);
    // Raw copies keep the message's byte order; unlike the numeric fields read through f, these
    // two values are not converted.
    m.Raw(&r.order_msg_ref, pos::kRawValue64, 8);
    m.Raw(&r.order_msg_value, pos::kRawValue32, 4);

    // The book type is read again from the message rather than taken from r.book_type; both come
    // from the same bytes.
    ReadTerms(m.Byte(pos::kOrderTerms), f.I16(pos::kBookType), r);
    return 1;
}

int UtilOrderRecord::GetSessionSecurityRecord(unsigned char* out)
{
    const unsigned char* selected = CoreSessionView::Get().SelectedSecurity();
    if (selected)
        std::memcpy(out, selected, kSecurityRecordLength);
    else
        std::memset(out, 0, kSecurityRecordLength);
    return 1;
}

void UtilOrderRecord::StoreSecurityRecord(const unsigned char* record)
{
    std::memcpy(m_storedSecurity, record, kSecurityRecordLength);
}

void UtilOrderRecord::GetStoredSecurityRecordCompact(unsigned char* out) const
{
    // The whole record is copied, then only the field is rewritten: its non-blank characters move
    // left and the rest is zero-filled. E.g. "AB C" followed by seven blanks becomes "ABC"
    // followed by eight zero bytes.
    std::memcpy(out, m_storedSecurity, kSecurityRecordLength);
    constexpr size_t kFieldAt = 23;
    constexpr size_t kFieldLength = 11;
    unsigned char compact[kFieldLength] = {};
    size_t n = 0;
    for (size_t i = 0; i < kFieldLength; ++i) {
        const unsigned char c = m_storedSecurity[kFieldAt + i];
        if (!UtilText::IsSpace(c))
            compact[n++] = c;
    }
    std::memcpy(out + kFieldAt, compact, kFieldLength);
}

int16_t UtilOrderRecord::GetInstrumentNumber(const char* instrumentName)
{
    char name[7] = {};
    // Only the first six characters are used. strncpy stops early on a shorter name, and name[6]
    // always stays NUL.
    std::strncpy(name, instrumentName, 6);
    ldb_instrument_info info{};
    if (CoreRecordReader::Get().GetInstrumentInfo(name, &info) != 0)
        return -1;
    return info.instrument_id;
}

size_t UtilOrderRecord::GetFieldLength(const char* text, size_t length)
{
    // Counts up to the first NUL but never beyond length, so a fixed-width field filled without a
    // terminator gives its width.
    return strnlen(text, length);
}
