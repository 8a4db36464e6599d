#pragma once
// The trading vocabulary: token ranges, markets, market types, books and their names and
// letters, order types, status letters and the instruments of the local database.
#include <cstdint>
#include <mutex>
#include <string>

struct ldb_spread_contract_info;

// The contract the options calculator has selected, as its fields show it.
struct OptionContractSelection
{
    std::string instrumentName; // "OPTIDX", "OPTSTK", "FUTIDX", ...
    std::string symbol;
    std::string expiryDate;     // DDMMMYYYY
    std::string strikePrice;    // decimal text, e.g. "1250.50"
    std::string optionType;     // "CE", "PE", "XX"
};

// The text fields of one spread row of the market watch.
struct SpreadLineText
{
    struct Leg
    {
        std::string instrumentName;
        std::string symbol;
        std::string series;
        std::string expiryDate;
        std::string optionType;
        std::string strikePrice;
    };
    std::string marketType;
    Leg legs[2];
};

// A calendar date on the exchange's wall clock; year 0 means no date.
struct CalendarDate
{
    int year = 0;
    int month = 0; // 1-12
    int day = 0;
    bool IsValid() const { return year != 0; }
    bool operator==(const CalendarDate&) const = default;
};

class UtilVocab
{
public:
    static int IsSecurityToken(int32_t token);
    static int IsIndexToken(int32_t token);
    static int IsUpperRangeToken(int32_t token);
    static int GetTokenRangeFlag(int32_t token);
    static int IsValidMarket(int16_t market);

    static void GetMarketTypeLetter(std::string& target, int marketType);
    static int GetMarketTypeNumber(const std::string& letter);
    static int GetBookCode(const std::string& selection);
    static void GetBookNameForMarket(int book, int16_t market, char* target);
    static void GetBookName(int book, char* target);
    static int GetBookGroup(int book);
    static int GetBookGroupFromOne(int book);
    static char GetOrderTypeLetter(int orderType);
    static void GetReasonText(char* target, int status, int16_t market);
    // The number the book-name table gives a book name; 0 (as "ALL") for an unknown name.
    static int LookupMapValue(const std::string& bookName);

    static int IsExpiryInstrument(const std::string& instrumentName);
    // Writes the underlying's current price; nonzero only when a market picture was read.
    static int GetUnderlyingPrice(const OptionContractSelection& contract, double& target);
    static void FormatInstrumentLine(const ldb_spread_contract_info& record, SpreadLineText& target);

    // Expiry dates of the first three stock-futures contracts ("FUTSTK", contract tokens) in
    // the security master's contract order: the first one found and the two that follow it.
    // A target without a contract gets no date. The dates are kept once a look-up found any,
    // and later calls answer from them; a look-up that found none is tried again next time.
    // Returns the number of dates given (0 to 3).
    int GetFutureExpiryDates(CalendarDate& first, CalendarDate& second, CalendarDate& third);

private:
    std::mutex m_futureExpiryMutex;
    CalendarDate m_futureExpiries[3];
    int m_nFutureExpiries = 0;
};
