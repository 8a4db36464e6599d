/*
 * Maps trading codes to and from their names and letters, and reads the local database for
 * instruments, underlying prices and futures expiry dates. Most texts come from KzLoadString by
 * number through the tables here; the book-name table is compared as written. Token ranges decide
 * which look-ups GetUnderlyingPrice tries, with kFirstContractToken separating contracts from
 * securities and indices. GetFutureExpiryDates is the only member with state: a mutex-guarded
 * cache of up to three dates, filled by the first call that finds any.
 */
#include "localdb/UtilVocab.h"

#include "localdb/CoreRecordReader.h"
#include "core/UtilTime.h"
#include "core/CoreStrings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

// Tokens from here up are contracts; the index range ends one below, so the two never overlap.
constexpr int32_t kFirstContractToken = 150001;

struct NamedCode {
    const char* name;
    int code;
};

// The book-name table of the order windows (exact, case-sensitive).
constexpr NamedCode kBookNames[] = {
    {"ALL", 0},         {"Regular Lot", 1}, {"Special Terms", 2}, {"Stop Loss", 3}, {"SL/MIT", 3},
    {"Negotiated", 4},  {"Odd Lot", 5},     {"Retail Debt", 6},   {"Auction", 7},
};

// Book selection words and letters, in the order they are compared.
constexpr struct {
    int stringId;
    int code;
} kBookSelections[] = {
    {61537, 9}, {61542, 9}, {61538, 1}, {61543, 1}, {61539, 5},
    {61544, 5}, {61540, 6}, {61545, 6}, {61541, 7}, {61546, 7},
};

// Short names of books 1..7 (book 3 on the capital market).
constexpr int kBookShortNameIds[8] = {0, 61554, 61555, 61559, 61560, 61556, 61557, 61558};
// Used instead of the book-3 entry of kBookShortNameIds when the market is 1.
constexpr int kLendingStopLossShortNameId = 61741;

void CopyText(char* target, const std::string& text)
{
    // Copies the terminator too, so the target must hold text.size() + 1 bytes.
    std::memcpy(target, text.c_str(), text.size() + 1);
}

// Copies a fixed-width text field up to its first NUL.
std::string FieldText(const char* field, size_t width)
{
    return std::string(field, strnlen(field, width));
}

void PutText(char* field, size_t width, const std::string& text)
{
    // Zero-fills the field and copies at most width - 1 bytes, so the result is always terminated.
    // E.g. "FUTSTK" into a 7-byte field takes six bytes plus NUL, and a longer text is cut.
    std::memset(field, 0, width);
    std::memcpy(field, text.data(), std::min(text.size(), width - 1));
}

// Whole hundredths of a decimal text, the fraction beyond two decimals cut off; computed on the
// digits so that 12.35 does not become 1234 through binary rounding.
int32_t StrikeHundredths(const std::string& text)
{
    // Leading blanks are skipped and the integer part stops at the first non-digit. "1250.50"
    // gives value 1250 and cents 50, so 125050. "12.3" gives 1230, "12.359" gives 1235, and empty
    // text gives 0.
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), INT32_MAX);
    int64_t cents = 0;
    if (i < text.size() && text[i] == '.') {
        ++i;
        for (int k = 0; k < 2; ++k) {
            cents *= 10;
            if (i < text.size() && text[i] >= '0' && text[i] <= '9')
                cents += text[i++] - '0';
        }
    }
    const int64_t total = std::min<int64_t>(value * 100 + cents, INT32_MAX);
    return static_cast<int32_t>(negative ? -total : total);
}

} // namespace

int UtilVocab::IsSecurityToken(int32_t token)
{
    // Tokens from 27000 to 32000 also pass IsIndexToken, so GetUnderlyingPrice reads both an index
    // spot and a market picture for them.
    return (token >= 1 && token <= 25999) || (token >= 27000 && token <= 32000)
           || (token >= 750001 && token <= 999999);
}

int UtilVocab::IsIndexToken(int32_t token)
{
    return token >= 26000 && token <= 150000;
}

int UtilVocab::IsUpperRangeToken(int32_t token)
{
    return token >= kFirstContractToken;
}

int UtilVocab::GetTokenRangeFlag(int32_t token)
{
    return token >= kFirstContractToken ? 1 : 0;
}

int UtilVocab::IsValidMarket(int16_t market)
{
    return market == 0 || market == 1;
}

void UtilVocab::GetMarketTypeLetter(std::string& target, int marketType)
{
    // Types 1 to 4 use the string numbered 61542 + type, and type 5 is always "S". Any other type
    // clears target.
    if (marketType >= 1 && marketType <= 4)
        target = KzLoadString(61542 + marketType);
    else if (marketType == 5)
        target = "S";
    else
        target.clear();
}

int UtilVocab::GetMarketTypeNumber(const std::string& letter)
{
    // The reverse of GetMarketTypeLetter; a letter that matches none gives -1.
    for (int type = 1; type <= 4; ++type)
        if (letter == KzLoadString(61542 + type))
            return type;
    return letter == "S" ? 5 : -1;
}

int UtilVocab::GetBookCode(const std::string& selection)
{
    // The first match in table order wins, and -1 when none matches.
    for (const auto& s : kBookSelections)
        if (selection == KzLoadString(s.stringId))
            return s.code;
    return -1;
}

void UtilVocab::GetBookNameForMarket(int book, int16_t market, char* target)
{
    // A book outside 1..7 leaves target unchanged.
    if (book < 1 || book > 7)
        return;
    const int id = (book == 3 && market == 1) ? kLendingStopLossShortNameId : kBookShortNameIds[book];
    CopyText(target, KzLoadString(id));
}

void UtilVocab::GetBookName(int book, char* target)
{
    // Only books 1, 2, 5, 6 and 7 get a loaded name. For any other book, the text already in
    // target is only cut to four characters, e.g. "SLMIT" becomes "SLMI".
    if (book == 1 || book == 2 || book == 5 || book == 6 || book == 7) {
        CopyText(target, KzLoadString(kBookShortNameIds[book]));
        return;
    }
    if (strnlen(target, 5) > 4)
        target[4] = '\0';
}

int UtilVocab::GetBookGroup(int book)
{
    // Books 0 through 4 all share group 1, and any number outside 0..7 gives 0.
    if (book >= 0 && book <= 4)
        return 1;
    switch (book) {
    case 5: return 2;
    case 6: return 3;
    case 7: return 4;
    default: return 0;
    }
}

int UtilVocab::GetBookGroupFromOne(int book)
{
    // Unlike GetBookGroup, book 0 gives -1 here, as does any number outside 1..7.
    if (book < 1 || book > 7)
        return -1;
    return GetBookGroup(book);
}

char UtilVocab::GetOrderTypeLetter(int orderType)
{
    // Types 1 and 2 share 'P', and an unknown type gives the NUL character.
    switch (orderType) {
    case 1:
    case 2: return 'P';
    case 3: return 'C';
    case 4: return 'S';
    case 5: return 'M';
    case 6: return 'F';
    case 7: return 'X';
    default: return '\0';
    }
}

void UtilVocab::GetReasonText(char* target, int status, int16_t market)
{
    // Indexed by status 1..4; index 0 is never read. The capital table uses one text for statuses
    // 1 and 4, and both tables share the status-2 text.
    static constexpr int kLending[5] = {0, 65084, 65086, 65087, 65085};
    static constexpr int kCapital[5] = {0, 65183, 65086, 65184, 65183};
    target[0] = '\0';
    // Target is emptied first, so an unknown status or market leaves an empty string.
    if (status < 1 || status > 4 || (market != 0 && market != 1))
        return;
    const std::string text = KzLoadString(market == 1 ? kLending[status] : kCapital[status]);
    // Writes at most 13 characters plus NUL, so target must hold 14 bytes.
    std::snprintf(target, 14, "%s", text.c_str());
}

int UtilVocab::LookupMapValue(const std::string& bookName)
{
    // The first exact match wins, so "Stop Loss" and "SL/MIT" both give 3.
    for (const NamedCode& b : kBookNames)
        if (bookName == b.name)
            return b.code;
    return 0;
}

int UtilVocab::IsExpiryInstrument(const std::string& instrumentName)
{
    char name[7] = {};
    // Only the first six characters name the instrument.
    std::memcpy(name, instrumentName.data(), std::min<size_t>(instrumentName.size(), 6));
    ldb_instrument_info info{};
    // An instrument the database does not know has no expiry.
    if (CoreRecordReader::Get().GetInstrumentInfo(name, &info) != 0)
        return 0;
    // Instrument ids from 51 up count as instruments with an expiry.
    return info.instrument_id >= 51 ? 1 : 0;
}

int UtilVocab::GetUnderlyingPrice(const OptionContractSelection& contract, double& target)
{
    CoreRecordReader& db = CoreRecordReader::Get();
    ldb_security_key key{};
    PutText(key.instrument_name, sizeof key.instrument_name, contract.instrumentName);
    PutText(key.symbol, sizeof key.symbol, contract.symbol);
    PutText(key.series, sizeof key.series, "XX");
    key.expiry_date = static_cast<int32_t>(UtilTime::ParseHostDateText(contract.expiryDate.c_str()));
    PutText(key.option_type, sizeof key.option_type, contract.optionType);
    key.contract_qualifier = 0;

    int32_t contractToken = 0;
    // Options are found by an exact key with the strike in hundredths. A security that is not
    // found, that lies below the contract range or whose first market has status 3 gives 0 and
    // leaves target untouched.
    if (contract.instrumentName == "OPTIDX" || contract.instrumentName == "OPTSTK") {
        key.strike_price = StrikeHundredths(contract.strikePrice);
        ldb_security_info security{};
        if (db.IsValidSecurity(key, &security) != 0 || security.token < kFirstContractToken
            || security.market[0].status == 3)
            return 0;
        contractToken = security.token;
    } else {
        // Other instruments match on every key field but the strike, and the first contract
        // returned is used.
        key.strike_price = -1;
        std::vector<ldb_security_info> matches;
        db.GetMultipleSecBySelection(key, matches);
        if (matches.empty())
            return 0;
        contractToken = matches.front().token;
    }

    ldb_security_info contractRecord{};
    db.GetSecurityAssetToken(contractToken, &contractRecord);
    const int32_t asset = contractRecord.asset_token;
    // An index asset writes its spot into target, e.g. 1825050 becomes 18250.50, and the method
    // goes on. An index token outside 27000..32000 then returns 0 with that spot still in target.
    if (IsIndexToken(asset)) {
        ldb_index_info index{};
        if (db.GetSpotFromToken(asset, &index) == 0)
            target = index.current_index / 100.0;
    }
    if (!IsUpperRangeToken(asset) && !IsSecurityToken(asset))
        return 0;
    ldb_market_info market{};
    // A found market picture overwrites target with the last traded price, which is held in
    // hundredths. When none is found, target becomes 0.0 but the result is still 1.
    if (db.GetMarketInfo(asset, &market) == 0) {
        target = market.last_traded_price / 100.0;
        return 1;
    }
    target = 0.0;
    return 1;
}

void UtilVocab::FormatInstrumentLine(const ldb_spread_contract_info& record, SpreadLineText& target)
{
    // The market type letter is always that of type 1.
    GetMarketTypeLetter(target.marketType, 1);
    struct LegFields {
        const char* instrument;
        const char* symbol;
        const char* series;
        int32_t expiry;
        int32_t strike;
        const char* option;
    };
    const LegFields legs[2] = {
        {record.leg1_instrument, record.leg1_symbol, record.leg1_series, record.leg1_expiry, record.leg1_strike,
         record.leg1_option},
        {record.leg2_instrument, record.leg2_symbol, record.leg2_series, record.leg2_expiry, record.leg2_strike,
         record.leg2_option},
    };
    for (int i = 0; i < 2; ++i) {
        const LegFields& f = legs[i];
        SpreadLineText::Leg& leg = target.legs[i];
        // The widths bound each read, so a field that fills its width without a NUL is cut at its
        // width.
        leg.instrumentName = FieldText(f.instrument, 7);
        leg.symbol = FieldText(f.symbol, 11);
        const std::string series = FieldText(f.series, 3);
        // A series of "XX" is shown empty.
        leg.series = series == "XX" ? std::string() : series;
        char date[32];
        char scratch[32];
        UtilTime::FormatHostDateTimeSpaced(static_cast<uint32_t>(f.expiry), date, scratch, 0);
        leg.expiryDate = date;
        const std::string option = FieldText(f.option, 3);
        // An option type of "XX" blanks both the option type and the strike. Otherwise the strike
        // is printed as the stored integer, without scaling.
        if (option == "XX") {
            leg.optionType.clear();
            leg.strikePrice.clear();
        } else {
            leg.optionType = option;
            leg.strikePrice = std::to_string(f.strike);
        }
    }
}

int UtilVocab::GetFutureExpiryDates(CalendarDate& first, CalendarDate& second, CalendarDate& third)
{
    std::lock_guard<std::mutex> lock(m_futureExpiryMutex);
    // Only an empty cache triggers a look-up, so a search that found no contract runs again on the
    // next call. The lock keeps two callers from filling the cache at once.
    if (m_nFutureExpiries == 0) {
        ldb_security_key key{};
        PutText(key.instrument_name, sizeof key.instrument_name, "FUTSTK");
        PutText(key.series, sizeof key.series, "XX");
        PutText(key.option_type, sizeof key.option_type, "XX");
        std::vector<ldb_security_info> contracts;
        CoreRecordReader::Get().GetMultipleSecBySelection(key, contracts);
        for (const ldb_security_info& c : contracts) {
            if (m_nFutureExpiries == 3)
                break;
            // strncmp is bounded by the field size because the name may fill the field without a
            // NUL. Rows with other names, or with tokens below the contract range, are skipped.
            if (std::strncmp(c.instrument_name, "FUTSTK", sizeof c.instrument_name) != 0
                || c.token < kFirstContractToken)
                continue;
            uint16_t year = 0, date[3] = {}, time[4] = {};
            UtilTime::SplitHostTime(c.expiry_date, &year, date, time);
            // Month and day come from date[1] and date[2] of the split expiry time.
            m_futureExpiries[m_nFutureExpiries++] = CalendarDate{year, date[1], date[2]};
        }
    }
    CalendarDate* targets[3] = {&first, &second, &third};
    // Targets beyond the dates found get a default CalendarDate, whose year 0 marks no date.
    for (int i = 0; i < 3; ++i)
        *targets[i] = i < m_nFutureExpiries ? m_futureExpiries[i] : CalendarDate{};
    return m_nFutureExpiries;
}
