#pragma once
// The host's reports: the report request 1900 and the report data stream of each report kind
// that the terminal writes, a header message ('H'), record messages ('R'), optional part marks
// ('D', 'Q') and a trailer ('T') that counts every message of the report. Messages are built in
// internal form (header in processor order, body big-endian), as TestHost sends them.
//
// Report kinds streamed: the open orders (1821), order log (1824) and trades done today (1827)
// reports, the market statistics report (1062, 18201 capital market, 1833 lending market) and the
// market index report (1836).
#include "TestHost.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace testhost {

class ReportService
{
public:
    static constexpr int16_t kReportRequest = 1900;
    static constexpr int16_t kIndexReport = 1836;
    static constexpr int kIndexRecordSize = 60;
    static constexpr int16_t kOpenOrdersReport = 1821;
    static constexpr int16_t kOrderLogReport = 1824;
    static constexpr int kOrderRecordSize = 146;
    static constexpr int16_t kTradesReport = 1827;
    static constexpr int kTradeRecordSize = 80;

    struct Header
    {
        uint32_t reportTime = 0; // host seconds
        uint16_t level = 0;      // 0 dealer, 4 corporate manager, 5 branch manager
        std::string memberId;    // 5 characters, blank-padded
        std::string memberName;  // 25
        int16_t userId = 0;
        std::string userName;    // 26
    };

    struct IndexRow
    {
        std::string name; // 24 characters, blank-padded
        int32_t prevClose = 0, open = 0, high = 0, low = 0, close = 0;
        int32_t percentChange = 0; // hundredths of a per cent
        int32_t week52High = 0, week52Low = 0;
    };

    // One order of the open orders and order log reports.
    struct OrderRow
    {
        std::string symbol; // 10
        std::string series; // 2
        int16_t bookType = 1; // 1 normal, 2 odd lot, 3 retdebt / spot, 4 auction
        double orderNo = 0;
        int32_t quantity = 0, balance = 0, disclosed = 0, displayed = 0;
        int32_t price = 0, trigger = 0, minFill = 0; // prices in hundredths
        uint32_t goodTill = 0;                        // host seconds, 0 none
        std::string account;                          // 10
        std::string remarks;                          // 21
        std::string participant;                      // 12
        uint32_t entryTime = 0;
        std::string userName; // 26
        int32_t dealerId = 0;
        int16_t buySell = 1;   // 1 buy, else sell
        int16_t activity = 0;  // order log: 3 cancelled, 4 modified, 8 cancelled by the system
        int16_t proClient = 1; // 1 client, 2 pro
        int32_t modifiedBy = 0;
        uint8_t secondFlags = 0; // bit 6: done by the exchange
        uint8_t flags = 0;       // bit 0 MF, 1 AON, 2 IOC, 3 GTC, 4 DAY, 5 SL, 6 market, 7 ATO
    };
    // The orders of one record message, all of one branch.
    struct OrderBlock
    {
        int16_t branchId = 0;
        std::string branchName; // 25
        std::vector<OrderRow> rows;
    };

    // One trade of the trades done today report.
    struct TradeRow
    {
        std::string symbol; // 10
        std::string series; // 2
        int16_t bookType = 1;
        int32_t quantity = 0;
        int32_t price = 0; // hundredths
        double orderNo = 0;
        int32_t dealerId = 0;
        int16_t buySell = 1;
        std::string account;     // 10
        std::string participant; // 12
        int16_t status = 2;      // 2 trade, 5 modified, 6 cancelled, 7 not reported
        int32_t tradeNo = 0;
        uint32_t tradeTime = 0; // host seconds
    };
    struct TradeBlock
    {
        int16_t branchId = 0;
        std::string branchName; // 25
        std::vector<TradeRow> rows;
    };

    // One row of the market statistics report; a series of two blanks makes a summary row,
    // whose quantity is a percentage in hundredths.
    struct StatsRow
    {
        std::string symbol; // 10
        std::string series; // 2
        uint32_t settlement = 0; // lending market only, host seconds
        int16_t book = 1;
        int32_t open = 0, high = 0, low = 0, close = 0; // hundredths
        int64_t quantity = 0;                           // 32 bits on the lending market
        double value = 0;                               // hundredths of the currency unit
        int32_t prevClose = 0, yearHigh = 0, yearLow = 0;
        std::string indicator; // 4
    };
    // One record message, after the part mark 'D' or 'Q' when mark is set.
    struct StatsMessage
    {
        char mark = 0;
        std::vector<StatsRow> rows;
    };

    static Bytes HeaderMessage(int16_t code, const Header& header);
    static Bytes MarkMessage(int16_t code, char letter);
    static Bytes TrailerMessage(int16_t code, int32_t messageCount);
    // The records of one record message of the index report.
    static Bytes IndexRecordMessage(const std::vector<IndexRow>& rows);
    // A whole index report: header, the rows in record messages of at most perMessage rows, trailer.
    static std::vector<Bytes> IndexReport(const Header& header, const std::vector<IndexRow>& rows, int perMessage = 10);

    static std::vector<IndexRow> DemoIndexRows();

    // One record message of the open orders or order log report.
    static Bytes OrderRecordMessage(int16_t code, const OrderBlock& block);
    // A whole open orders or order log report: header, record messages of at most perMessage
    // orders of one block each, trailer. Three orders fill a message the terminal can store whole
    // (512 bytes).
    static std::vector<Bytes> OrderReport(int16_t code, const Header& header, const std::vector<OrderBlock>& blocks,
                                          int perMessage = 3);
    static constexpr int kStatsRecordSize = 62;
    static Bytes StatsRecordMessage(int16_t code, int market, const std::vector<StatsRow>& rows);
    static std::vector<Bytes> StatsReport(int16_t code, int market, const Header& header,
                                          const std::vector<StatsMessage>& messages);
    // Summary rows, two books, a starred row and a second part after 'D'.
    static std::vector<StatsMessage> DemoStatsMessages(uint32_t settlement);
    static Bytes TradeRecordMessage(const TradeBlock& block);
    // Five trades fill a message the terminal can store whole.
    static std::vector<Bytes> TradeReport(const Header& header, const std::vector<TradeBlock>& blocks, int perMessage = 5);
    // Trades of two branches and three dealers at tradeTime.
    static std::vector<TradeBlock> DemoTradeBlocks(uint32_t tradeTime);
    // Orders of a corporate manager's two branches and three dealers, entered at entryTime.
    static std::vector<OrderBlock> DemoOrderBlocks(uint32_t entryTime);

    // Answers every report request 1900 with the demo index report, then the requesting user's
    // open orders, order log and trades done today reports.
    void Install(TestHost& host);
    // Read by the tests while the host's thread answers.
    int RequestsSeen() const { return m_requests.load(); }

private:
    std::atomic<int> m_requests{0};
};

} // namespace testhost
