/*
 * Serves the lending market's trade to the trade window. LoadTrade fills an ORDER_RECORD from the
 * local database when it holds the trade, or otherwise asks the host for its details, and keeps
 * the loaded trade in m_OrigRecord as the baseline. Validate compares the edited record with that
 * baseline, checks only what changed (the quantity or one or both participants) and keeps the
 * record in m_Record. SendTrade sends it as a cancel or a modify request through the host helper
 * only while m_nErrorId is -1. HandleReply passes host replies to the helper, and a details reply
 * for the requested trade becomes the new baseline.
 */
#include "tradewindow/CTradeZORA.h"

#include "core/UtilText.h"
#include "core/UtilTime.h"
#include "localdb/UtilVocab.h"
#include "hostcomm/TransactionCodes.h"
#include "localdb/CKovaPlusDB.h"
#include "ordertrade/COTHostHelperZORA.h"
#include "session/CAppSession.h"
#include "session/Markets.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr i16 kLendingDbIndex = 1;

// The whole destination is zeroed first, then at most min(keep, N-1) characters are copied up to
// the source's terminator; for example keep 10 into a 6-byte array copies at most 5, so the text
// always ends in a zero.
template <std::size_t N>
void CopyText(char (&to)[N], const char* from, std::size_t keep)
{
    std::memset(to, 0, N);
    const std::size_t limit = keep < N - 1 ? keep : N - 1;
    std::memcpy(to, from, strnlen(from, limit));
}

// The decimal value of a quantity text; texts that are not numbers count as 0.
long QuantityValue(const char* text, std::size_t width)
{
    // The text is copied into a zeroed 32-byte buffer, so widths above 31 are cut; strtol reads
    // leading digits, so "25" gives 25, "12x" gives 12 and "abc" gives 0.
    char buffer[32] = {};
    std::memcpy(buffer, text, strnlen(text, width < sizeof buffer - 1 ? width : sizeof buffer - 1));
    return std::strtol(buffer, nullptr, 10);
}

bool ParticipantChanged(const char* now, const char* loaded, std::size_t width)
{
    // An empty current participant counts as unchanged, so clearing a participant field is never
    // taken as a change.
    return now[0] != 0 && std::strncmp(now, loaded, width) != 0;
}

} // namespace

int CTradeZORA::LoadTrade(u32 tradeNumber, ORDER_RECORD* record)
{
    // A missing record or trade number 0 fails on the trade-number field (93) before any lookup.
    if (!record)
        return Fail(65051, 93);
    record->lTradeRef = tradeNumber;
    if (tradeNumber == 0)
        return Fail(65051, 93);

    const CMarketSession& session = gApp.m_MarketSession[kLendingMarket];
    ldb_order_info stored{};
    CKovaPlusDB* db = GetKovaPlusDB();
    // A lookup result of 0 means found; the same call fills the record's side and the stored
    // trade.
    const bool found = db && db->UpdateTrdIdxFillNoLastTrdStatus(tradeNumber, &record->nSide, &stored,
                                                                 kLendingDbIndex) == 0;
    if (found) {
        const bool bothLegs = record->nSide == 3;
        // For a single-leg trade, user types 4 and 5 go to the host even when the trade is stored;
        // a two-legged trade (side 3) is taken from the database.
        const bool managerAsksHost = !bothLegs && (session.m_nUserType == 4 || session.m_nUserType == 5);
        // The database gives the next trade when the number itself is not stored.
        if (!managerAsksHost && static_cast<u32>(stored.trade_no) == tradeNumber) {
            // A single-leg record's side follows the stored side (2 stays 2, anything else becomes
            // 1); side 3 is kept.
            if (!bothLegs)
                record->nSide = stored.side == 2 ? 2 : 1;
            if (stored.state == 13)
                return Fail(61770, 91);
            FillFromStoredTrade(&stored, record);
            // This copy is the baseline that CompareWithOriginal checks against and that the
            // modify request is sent with.
            m_OrigRecord = *record;
            return 1;
        }
    } else if (session.m_nUserType == 0) {
        return Fail(65051, 89);
    }

    COTHostHelper* helper = GetHostHelperZORA();
    // The number is kept before asking, so that HandleReply can refuse details of any other trade.
    m_lRequestedTrade = tradeNumber;
    // A request sent without error (helper result 0) still ends with Fail(61686, 69), since the
    // details arrive later as a 1701 reply; a failed send reports 61722 on field 90.
    if (helper && helper->SendTradeDetailsRequest(tradeNumber) == 0)
        return Fail(61686, 69);
    return Fail(61722, 90);
}

void CTradeZORA::FillFromStoredTrade(const ldb_order_info* stored, ORDER_RECORD* record)
{
    CKovaPlusDB* db = GetKovaPlusDB();
    ldb_symbol_series_key key{};
    CopyText(key.symbol, stored->symbol, 10);
    CopyText(key.series, stored->series, 2);
    char instrument[sizeof record->szInstrument + 8] = {};
    // If the instrument is not found, the record's instrument text is left as it was.
    if (db && db->GetInstrument(key, instrument) == 0)
        CopyText(record->szInstrument, instrument, sizeof record->szInstrument - 1);

    record->lTradeRef = static_cast<u32>(stored->trade_no);
    record->lTradeQty = static_cast<u32>(stored->trade_qty);
    record->lTradePrice = static_cast<u32>(stored->trade_price);
    char number[32];
    std::snprintf(number, sizeof number, "%ld", static_cast<long>(stored->trade_qty));
    CopyText(record->szQuantity, number, sizeof record->szQuantity - 1);
    std::memcpy(record->szRemainingQty, record->szQuantity, sizeof record->szRemainingQty);
    // The stored price is in hundredths: 12345 becomes "123.45".
    std::snprintf(record->szPrice, sizeof record->szPrice, "%.2f", stored->trade_price / 100.0);

    const char* own = stored->tm_id;
    const char* counter = stored->counter_party;
    // First ids belong to the borrowing leg and second ids to the lending leg, like the
    // participants below; when the stored side is 2 the own member lends, so the counter party
    // goes first.
    if (record->nSide == 3) {
        CopyText(record->szFirstBrokerId, own, 5);
        CopyText(record->szSecondBrokerId, own, 5);
    } else if (stored->side == 2) {
        CopyText(record->szFirstBrokerId, counter, 5);
        CopyText(record->szSecondBrokerId, own, 5);
    } else {
        CopyText(record->szFirstBrokerId, own, 5);
        CopyText(record->szSecondBrokerId, counter, 5);
    }
    // The own leg shows the client whose order traded; the host's details of a trade carry no
    // account, so only a trade of this terminal's own book has one.
    CopyText(stored->side == 2 ? record->szCancelAccount : record->szAccount, stored->account, 10);
    if (record->nSide == 1 || record->nSide == 3)
        CopyText(record->szFirstParticipant, stored->borrowing_participant, 12);
    if (record->nSide == 2 || record->nSide == 3)
        CopyText(record->szSecondParticipant, stored->lending_participant, 12);

    CopyText(record->szSymbol, stored->symbol, 10);
    CopyText(record->szSeries, stored->series, 2);
    char date[32] = {};
    UtilTime::FormatHostDate(static_cast<uint32_t>(stored->expiry_date), date);
    CopyText(record->szExpiryDate, date, sizeof record->szExpiryDate - 1);
    std::string letter;
    UtilVocab::GetMarketTypeLetter(letter, stored->book_group);
    // The price type is the first letter of the book group's market-type text, or 0 when there is
    // none.
    record->cPriceType = letter.empty() ? 0 : letter[0];
    std::snprintf(number, sizeof number, "%lu",
                  static_cast<unsigned long>(gApp.m_MarketSession[kLendingMarket].m_lUserId));
    CopyText(record->szUserId, number, sizeof record->szUserId - 1);
}

int CTradeZORA::SendTrade()
{
    // An error left by Validate blocks the send; 0 is also returned when there is no helper or the
    // mode is neither 1 nor 2.
    if (m_nErrorId != -1)
        return 0;
    COTHostHelper* helper = GetHostHelperZORA();
    if (!helper)
        return 0;
    switch (m_Record.nMode) {
    case 2:
        return helper->SendTradeCancelRequest(m_Record);
    case 1:
        return helper->SendTradeModRequest(m_Record, m_OrigRecord);
    default:
        return 0;
    }
}

int CTradeZORA::Validate(ORDER_RECORD record)
{
    // The record arrives by value, so trimming the participants here leaves the caller's copy
    // alone; both copies are trimmed so that trailing spaces never count as a change.
    m_nErrorId = -1;
    UtilText::TrimRight(record.szFirstParticipant);
    UtilText::TrimRight(record.szSecondParticipant);
    UtilText::TrimRight(m_OrigRecord.szFirstParticipant);
    UtilText::TrimRight(m_OrigRecord.szSecondParticipant);

    // A cancellation is stored without checks; any mode other than 1 or 2 passes unchecked and is
    // not stored.
    if (record.nMode == 2) {
        m_Record = record;
        return 1;
    }
    if (record.nMode != 1)
        return 1;

    if (!ValidateSecurity(record))
        return 0;
    // CompareWithOriginal returns 0 for no change, 1 for quantity, 2 for borrow participant, 3 for
    // lend participant, 4 for both participants, and 5 when a participant and the quantity change
    // together.
    const int change = CompareWithOriginal(record);
    if (change == 0)
        return Fail(61768, 84);
    if (change == 5) {
        // For case 5 the error is set directly, keeping the field code 85 or 86 that
        // CompareWithOriginal chose.
        m_nErrorId = 61769;
        return 0;
    }
    // m_Record is stored before the checks because ValidateQuantity and ValidateParticipant read
    // it; a failed check sets m_nErrorId, which stops SendTrade.
    m_Record = record;
    switch (change) {
    case 1:
        return ValidateQuantity(kLendingMarket);
    case 2:
        return ValidateParticipant(kLendingMarket, 1, m_Record.szFirstParticipant);
    case 3:
        return ValidateParticipant(kLendingMarket, 2, m_Record.szSecondParticipant);
    default:
        if (!ValidateParticipant(kLendingMarket, 1, m_Record.szFirstParticipant))
            return 0;
        return ValidateParticipant(kLendingMarket, 2, m_Record.szSecondParticipant);
    }
}

int CTradeZORA::CompareWithOriginal(ORDER_RECORD record)
{
    // Quantities are compared by value, so "0100" and "100" are equal.
    const bool quantity = QuantityValue(record.szQuantity, sizeof record.szQuantity) !=
                          QuantityValue(m_OrigRecord.szQuantity, sizeof m_OrigRecord.szQuantity);
    bool borrow = false;
    if (record.nSide == 1 || record.nSide == 3) {
        if (ParticipantChanged(record.szFirstParticipant, m_OrigRecord.szFirstParticipant,
                               sizeof record.szFirstParticipant)) {
            if (quantity) {
                m_nErrorField = 85;
                return 5;
            }
            borrow = true;
        }
    }
    if (record.nSide == 2 || record.nSide == 3) {
        if (ParticipantChanged(record.szSecondParticipant, m_OrigRecord.szSecondParticipant,
                               sizeof record.szSecondParticipant)) {
            if (quantity) {
                m_nErrorField = 86;
                return 5;
            }
            // Example: side 3 with both participants changed and the same quantity gives 4; side 2
            // with only the lend participant changed gives 3.
            return borrow ? 4 : 3;
        }
    }
    if (borrow)
        return 2;
    return quantity ? 1 : 0;
}

int CTradeZORA::ValidateSecurity(ORDER_RECORD record)
{
    ldb_security_key key{};
    CopyText(key.instrument_name, record.szInstrument, sizeof key.instrument_name - 1);
    CopyText(key.symbol, record.szSymbol, sizeof key.symbol - 1);
    CopyText(key.series, record.szSeries, sizeof key.series - 1);
    // The date buffer is one byte longer than the field, so a full-width expiry text is still
    // terminated before parsing.
    char date[sizeof record.szExpiryDate + 1] = {};
    std::memcpy(date, record.szExpiryDate, strnlen(record.szExpiryDate, sizeof record.szExpiryDate));
    uint16_t ymd[3] = {};
    uint16_t hms[3] = {};
    key.expiry_date = static_cast<int32_t>(UtilTime::ParseHostDateTime(ymd, date, hms, nullptr));
    key.strike_price = -1;
    CopyText(key.option_type, "XX", 2);
    key.contract_qualifier = -1;
    CKovaPlusDB* db = GetKovaPlusDB();
    // On success m_SecurityInfo holds the security's regular lot and amount, which
    // ValidateQuantity uses.
    if (!db || db->IsValidSecurity(key, &m_SecurityInfo) != 0)
        return Fail(10025, 2);
    return 1;
}

int CTradeZORA::ValidateQuantity(i16 market)
{
    char text[sizeof m_Record.szQuantity + 1] = {};
    std::memcpy(text, m_Record.szQuantity, strnlen(m_Record.szQuantity, sizeof m_Record.szQuantity));
    const std::size_t length = std::strlen(text);
    // The quantity must be 1 to 9 characters, all numeric; otherwise it fails with 10038 on field
    // 8.
    if (length == 0 || length > 9 || !UtilText::IsNumericText(text))
        return Fail(10038, 8);
    const i32 lot = m_SecurityInfo.regular_lot;
    (void)market;
    // Order kind 5 needs a quantity below the regular lot rather than a multiple of it: with lot
    // 100, a quantity of 100 fails with 10022.
    if (m_Record.nOrderKind != 5) {
        if (!ValidateLotMultiple(lot))
            return 0;
    } else if (lot > 0 && std::strtol(text, nullptr, 10) >= lot) {
        return Fail(10022, 95);
    }
    const long quantity = std::strtol(text, nullptr, 10);
    // A modification can only lower the quantity: original 500, new 600 fails with 61771.
    if (quantity > QuantityValue(m_OrigRecord.szQuantity, sizeof m_OrigRecord.szQuantity))
        return Fail(61771, 97);
    // A zero is caught here only for order kind 5; for other kinds ValidateLotMultiple has already
    // refused it, because 0 is below the step.
    if (quantity == 0)
        return Fail(10039, 8);
    if (static_cast<double>(quantity) > m_SecurityInfo.amount)
        return Fail(10041, 96);
    return 1;
}

int CTradeZORA::ValidateLotMultiple(i32 lot)
{
    // A security without a regular lot trades in single units: every quantity is a multiple.
    const long step = lot > 0 ? lot : 1;
    // Example with lot 50: 150 passes, 120 fails (remainder 20), and 0 fails as less than one lot.
    const long quantity = QuantityValue(m_Record.szQuantity, sizeof m_Record.szQuantity);
    if (quantity < step || quantity % step != 0)
        return Fail(10040, 94);
    return 1;
}

int CTradeZORA::ValidateParticipant(i16 market, i16 leg, const char* participant)
{
    char own[sizeof gApp.m_MarketSession[0].m_szBrokerId + 1] = {};
    // Market 0 uses session 0 and every other market uses session 1.
    const CMarketSession& session = gApp.m_MarketSession[market == 0 ? 0 : 1];
    std::memcpy(own, session.m_szBrokerId, strnlen(session.m_szBrokerId, sizeof session.m_szBrokerId));
    UtilText::TrimRight(own);
    const std::size_t length = strnlen(participant, 12);
    // A participant equal to the terminal's own trimmed member id passes without a database
    // lookup.
    if (std::strlen(own) == length && std::strncmp(participant, own, length) == 0)
        return 1;

    // The key is 20 zeroed bytes: the market index in the first 4, then up to 12 participant
    // bytes.
    unsigned char key[20] = {};
    const i32 marketIndex = market;
    std::memcpy(key, &marketIndex, 4);
    std::memcpy(key + 4, participant, length);
    ldb_participant_info info{};
    CKovaPlusDB* db = GetKovaPlusDB();
    if (!db || db->GetParticpantInfo(key, &info) != 0)
        return Fail(10007, leg == 1 ? 80 : 81);
    // A participant whose status is 'S' fails with 10008 on the leg's field (82 or 83).
    if (info.status == 'S')
        return Fail(10008, leg == 1 ? 82 : 83);
    return 1;
}

int CTradeZORA::HandleReply(const OTHostMessage& reply, ORDER_RECORD* record, int* code, std::string& text)
{
    text.clear();
    int txn = 0;
    COTHostHelper* helper = GetHostHelperZORA();
    // Without a helper or a record, nothing is handled: the code is 0 and the text stays empty.
    if (!helper || !record) {
        if (code)
            *code = 0;
        return 0;
    }
    const int result = helper->HandleWindowReply(reply, record, &txn, text);
    if (code)
        *code = txn;
    if (txn == TC_TRADE_RESPONSE_1701 && result == 1) {
        // Details of a trade this object did not ask for (an earlier request answered late) are
        // not this trade: they would be modified under the wrong number.
        if (record->lTradeRef != m_lRequestedTrade) {
            text.clear();
            return 0;
        }
        // Accepted details replace the baseline, so later validation compares against the trade as
        // the host sent it.
        m_OrigRecord = *record;
    }
    return result;
}
