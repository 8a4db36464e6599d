#pragma once
// The host's reports: the report request 1900 and the report data stream of each report kind
// that the terminal writes, a header message ('H'), record messages ('R'), optional part marks
// ('D', 'Q') and a trailer ('T') that counts every message of the report. Messages are built in
// internal form (header in processor order, body big-endian), as TestHost sends them.
//
// Report kinds streamed: the market index report (1836).
#include "TestHost.h"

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

    static Bytes HeaderMessage(int16_t code, const Header& header);
    static Bytes MarkMessage(int16_t code, char letter);
    static Bytes TrailerMessage(int16_t code, int32_t messageCount);
    // The records of one record message of the index report.
    static Bytes IndexRecordMessage(const std::vector<IndexRow>& rows);
    // A whole index report: header, the rows in record messages of at most perMessage rows, trailer.
    static std::vector<Bytes> IndexReport(const Header& header, const std::vector<IndexRow>& rows, int perMessage = 10);

    static std::vector<IndexRow> DemoIndexRows();

    // Answers every report request 1900 with the demo index report of the request's market.
    void Install(TestHost& host);
    int RequestsSeen() const { return m_requests; }

private:
    int m_requests = 0;
};

} // namespace testhost
