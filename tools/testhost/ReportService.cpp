/*
 * Builds the demo exchange's report streams and serves them. Each report is a header message
 * ('H'), record messages ('R'), optional mark messages and a trailer ('T'); all share the report's
 * code and carry their kind letter at 38. The record builders lay rows at fixed offsets with
 * ByteWriter and blank-padded text. The report builders cut rows into messages of at most
 * perMessage rows and count the messages in the trailer. Install answers a report request with the
 * index report and, when the request is long enough to carry a user id, adds that user's open
 * orders, order log and trades reports built from the demo rows.
 */
#include "ReportService.h"
#include "LogonMessages.h"

#include "core/ByteWriter.h"

#include <algorithm>
#include <ctime>

namespace testhost {

namespace {

constexpr int kHeaderSize = 38;

// Writes exactly width bytes, padding short text with blanks and cutting long text, and stops at
// the end of the message instead of growing it.
void PutText(Bytes& m, std::size_t at, const std::string& text, std::size_t width)
{
    for (std::size_t i = 0; i < width && at + i < m.size(); ++i)
        m[at + i] = static_cast<uint8_t>(i < text.size() ? text[i] : ' ');
}

// Makes a message of the given length and puts the kind letter in the first byte after the 38-byte
// header.
Bytes Body(int16_t code, int length, char letter)
{
    Bytes m = TestHost::MakeMessage(code, length);
    m[kHeaderSize] = static_cast<uint8_t>(letter);
    return m;
}

} // namespace

// The header message is 104 bytes: report time at 40, level at 44, member id (5) at 46, member
// name (25) at 51, user id at 76 and user name (26) at 78.
Bytes ReportService::HeaderMessage(int16_t code, const Header& header)
{
    Bytes m = Body(code, 104, 'H');
    hostmsg::ByteWriter(m).U32(40, header.reportTime).U16(44, header.level).I16(76, header.userId);
    PutText(m, 46, header.memberId, 5);
    PutText(m, 51, header.memberName, 25);
    PutText(m, 78, header.userName, 26);
    return m;
}

Bytes ReportService::MarkMessage(int16_t code, char letter) { return Body(code, 40, letter); }

// The count at 40 is the stream's number of messages, the trailer included.
Bytes ReportService::TrailerMessage(int16_t code, int32_t messageCount)
{
    Bytes m = Body(code, 44, 'T');
    hostmsg::ByteWriter(m).I32(40, messageCount);
    return m;
}

Bytes ReportService::IndexRecordMessage(const std::vector<IndexRow>& rows)
{
    // The 42 bytes before the rows hold the letter at 38 and the row count at 40. Each row is a
    // kIndexRecordSize record from 42, with a 24-character name and eight 32-bit numbers at 24 to
    // 52.
    Bytes m = Body(kIndexReport, 42 + int(rows.size()) * kIndexRecordSize, 'R');
    hostmsg::ByteWriter w(m);
    w.U16(40, uint16_t(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::size_t at = 42 + i * kIndexRecordSize;
        const IndexRow& r = rows[i];
        PutText(m, at, r.name, 24);
        w.I32(at + 24, r.prevClose).I32(at + 28, r.open).I32(at + 32, r.high).I32(at + 36, r.low);
        w.I32(at + 40, r.close).I32(at + 44, r.percentChange).I32(at + 48, r.week52High).I32(at + 52, r.week52Low);
    }
    return m;
}

std::vector<Bytes> ReportService::IndexReport(const Header& header, const std::vector<IndexRow>& rows, int perMessage)
{
    std::vector<Bytes> out;
    out.push_back(HeaderMessage(kIndexReport, header));
    // A perMessage of zero or below is taken as one row per message.
    const std::size_t step = std::size_t(std::max(1, perMessage));
    for (std::size_t i = 0; i < rows.size(); i += step) {
        const auto end = rows.begin() + std::ptrdiff_t(std::min(rows.size(), i + step));
        out.push_back(IndexRecordMessage(std::vector<IndexRow>(rows.begin() + std::ptrdiff_t(i), end)));
    }
    // The count includes the trailer itself: three rows at two per message give a header and two
    // records, so out holds 3 and 4 is written.
    out.push_back(TrailerMessage(kIndexReport, int32_t(out.size() + 1)));
    return out;
}

std::vector<ReportService::IndexRow> ReportService::DemoIndexRows()
{
    return {
        {"VELDMARK 50", 1834050, 1835000, 1851275, 1829010, 1848890, 81, 1899000, 1520010},
        {"VELDMARK BANK", 4520000, 4519050, 4561000, 4490000, 4502575, -39, 4799900, 3900000},
        {"VELDMARK MIDCAP 100", 3102510, 3100000, 3140000, 3095000, 3139995, 121, 3200000, 2400000},
    };
}

Bytes ReportService::OrderRecordMessage(int16_t code, const OrderBlock& block)
{
    // Record layout: branch id at 40, branch name (25) at 42, row count at 68, then rows of
    // kOrderRecordSize from 70.
    Bytes m = Body(code, 70 + int(block.rows.size()) * kOrderRecordSize, 'R');
    hostmsg::ByteWriter w(m);
    w.I16(40, block.branchId).I16(68, int16_t(block.rows.size()));
    PutText(m, 42, block.branchName, 25);
    for (std::size_t i = 0; i < block.rows.size(); ++i) {
        const std::size_t at = 70 + i * kOrderRecordSize;
        const OrderRow& r = block.rows[i];
        PutText(m, at, r.symbol, 10);
        PutText(m, at + 10, r.series, 2);
        w.I16(at + 12, r.bookType).F64(at + 14, r.orderNo);
        w.I32(at + 22, r.quantity).I32(at + 26, r.balance).I32(at + 30, r.disclosed).I32(at + 34, r.displayed);
        w.I32(at + 38, r.price).I32(at + 42, r.trigger).I32(at + 46, r.minFill).U32(at + 50, r.goodTill);
        PutText(m, at + 54, r.account, 10);
        PutText(m, at + 64, r.remarks, 21);
        PutText(m, at + 85, r.participant, 12);
        w.U32(at + 98, r.entryTime);
        PutText(m, at + 102, r.userName, 26);
        // Buy/sell, activity and pro/client are 16-bit values at 132, 134 and 136; modified-by is
        // at 138 and the second flags byte at 142.
        w.I32(at + 128, r.dealerId).I16(at + 132, r.buySell).I16(at + 134, r.activity).I16(at + 136, r.proClient);
        w.I32(at + 138, r.modifiedBy).U8(at + 142, r.secondFlags);
        // The flags word goes low byte first.
        w.U8(at + 144, r.flags).U8(at + 145, 0);
    }
    return m;
}

namespace {

// The block cut into blocks of at most perMessage rows (an empty block stays one message).
template <typename Block>
std::vector<Block> Split(const Block& block, int perMessage)
{
    const std::size_t step = std::size_t(std::max(1, perMessage));
    std::vector<Block> parts;
    // The i == 0 test makes an empty block yield one part with no rows, so its branch still gets a
    // record message; five rows at two per message give parts of 2, 2 and 1.
    for (std::size_t i = 0; i == 0 || i < block.rows.size(); i += step) {
        // Each part keeps the block's branch id and name.
        Block part{block.branchId, block.branchName, {}};
        for (std::size_t k = i; k < std::min(block.rows.size(), i + step); ++k)
            part.rows.push_back(block.rows[k]);
        parts.push_back(part);
    }
    return parts;
}

} // namespace

std::vector<Bytes> ReportService::OrderReport(int16_t code, const Header& header, const std::vector<OrderBlock>& blocks,
                                              int perMessage)
{
    std::vector<Bytes> out;
    out.push_back(HeaderMessage(code, header));
    // Each block is split on its own, so one message never mixes the rows of two branches.
    for (const OrderBlock& b : blocks)
        for (const OrderBlock& part : Split(b, perMessage))
            out.push_back(OrderRecordMessage(code, part));
    out.push_back(TrailerMessage(code, int32_t(out.size() + 1)));
    return out;
}

std::vector<ReportService::OrderBlock> ReportService::DemoOrderBlocks(uint32_t entryTime)
{
    // Fills the fields every demo order shares; callers change the rest on the copy it returns.
    auto order = [entryTime](const char* symbol, int16_t book, double no, int32_t qty, int32_t bal, int32_t price,
                             int32_t dealer, int16_t side, uint8_t flags) {
        OrderRow r;
        r.symbol = symbol;
        r.series = "EQ";
        r.bookType = book;
        r.orderNo = no;
        r.quantity = qty;
        r.balance = bal;
        r.price = price;
        r.account = "CL0042";
        r.participant = "10001";
        r.entryTime = entryTime;
        r.userName = "DEMO USER";
        r.dealerId = dealer;
        r.buySell = side;
        r.flags = flags;
        return r;
    };
    OrderBlock north{1, "NORTH BRANCH", {}};
    north.rows.push_back(order("VELDSTEEL", 1, 2026121300000001.0, 100, 100, 45050, 42, 1, 0x10));
    OrderRow gtd = order("VELDSTEEL", 1, 2026121300000002.0, 250, 200, 45100, 42, 2, 0x21);
    // Good-till is three days of host seconds (3 * 86400) after entry.
    gtd.goodTill = entryTime + 3 * 86400;
    gtd.minFill = 50;
    gtd.trigger = -45000;
    gtd.disclosed = 50;
    gtd.remarks = "HEDGE";
    gtd.activity = 4;
    gtd.modifiedBy = 43;
    north.rows.push_back(gtd);
    north.rows.push_back(order("VELDSTEEL", 4, 2026121300000003.0, 10, 10, 0, 42, 1, 0x04));
    OrderRow market = order("KOVAPOWER", 1, 2026121300000004.0, 75, 75, 0, 42, 1, 0x40);
    market.account = "10001";
    market.proClient = 2;
    north.rows.push_back(market);
    north.rows.push_back(order("KOVAPOWER", 2, 2026121300000005.0, 7, 7, 31025, 43, 2, 0x80 | 0x02));
    OrderBlock south{2, "SOUTH BRANCH", {}};
    OrderRow cancelled = order("KOVAPOWER", 1, 2026121300000006.0, 30, 30, 31000, 44, 2, 0x08);
    cancelled.activity = 3;
    cancelled.secondFlags = 0x40;
    cancelled.displayed = 10;
    south.rows.push_back(cancelled);
    south.rows.push_back(order("ZENITHOIL", 3, 2026121300000007.0, 40, 40, 1000000, 44, 1, 0));
    return {north, south};
}

Bytes ReportService::StatsRecordMessage(int16_t code, int market, const std::vector<StatsRow>& rows)
{
    Bytes m = Body(code, 42 + int(rows.size()) * kStatsRecordSize, 'R');
    hostmsg::ByteWriter w(m);
    w.U16(40, uint16_t(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::size_t at = 42 + i * kStatsRecordSize;
        const StatsRow& r = rows[i];
        PutText(m, at, r.symbol, 10);
        PutText(m, at + 10, r.series, 2);
        // Both layouts end the numeric part at 38. Market 1 puts a 32-bit settlement at 12 and a
        // 32-bit quantity at 34; the other market has no settlement and a 64-bit quantity at 30.
        // Value, previous close, year high, year low and the indicator therefore share one offset.
        if (market == 1) {
            w.U32(at + 12, r.settlement).I16(at + 16, r.book).I32(at + 18, r.open).I32(at + 22, r.high);
            w.I32(at + 26, r.low).I32(at + 30, r.close).I32(at + 34, int32_t(r.quantity));
        } else {
            w.I16(at + 12, r.book).I32(at + 14, r.open).I32(at + 18, r.high).I32(at + 22, r.low).I32(at + 26, r.close);
            w.I64(at + 30, r.quantity);
        }
        w.F64(at + 38, r.value).I32(at + 46, r.prevClose).I32(at + 50, r.yearHigh).I32(at + 54, r.yearLow);
        PutText(m, at + 58, r.indicator, 4);
    }
    return m;
}

std::vector<Bytes> ReportService::StatsReport(int16_t code, int market, const Header& header,
                                              const std::vector<StatsMessage>& messages)
{
    std::vector<Bytes> out;
    out.push_back(HeaderMessage(code, header));
    for (const StatsMessage& message : messages) {
        // A message with a mark letter is preceded by a 40-byte mark message carrying only that
        // letter; a zero mark adds nothing.
        if (message.mark)
            out.push_back(MarkMessage(code, message.mark));
        out.push_back(StatsRecordMessage(code, market, message.rows));
    }
    // As in the other reports, the count covers the header, marks, records and trailer.
    out.push_back(TrailerMessage(code, int32_t(out.size() + 1)));
    return out;
}

std::vector<ReportService::StatsMessage> ReportService::DemoStatsMessages(uint32_t settlement)
{
    // Every price of a row is derived from its close at fixed distances: a close of 45050 gives
    // previous close 44900, open 44950, high 45250, low 44750, year high 50050 and year low 40050.
    auto row = [settlement](const char* symbol, const char* series, int16_t book, int32_t close, int64_t qty, double value) {
        StatsRow r;
        r.symbol = symbol;
        r.series = series;
        r.settlement = settlement;
        r.book = book;
        r.prevClose = close - 150;
        r.open = close - 100;
        r.high = close + 200;
        r.low = close - 300;
        r.close = close;
        r.quantity = qty;
        r.value = value;
        r.yearHigh = close + 5000;
        r.yearLow = close - 5000;
        r.indicator = " +  ";
        return r;
    };
    StatsMessage first;
    first.rows.push_back(row("ADVANCES", "  ", 1, 0, 6250, 0));
    first.rows.push_back(row("DECLINES", "  ", 1, 0, 3750, 0));
    first.rows.push_back(row("VELDSTEEL", "EQ", 1, 45050, 120000, 5406000000.0));
    StatsRow starred = row("KOVAPOWER", "BE", 1, 31025, 500, 15512500.0);
    starred.high = 0;
    starred.low = 0;
    first.rows.push_back(starred);
    StatsMessage odd;
    odd.rows.push_back(row("VELDSTEEL", "EQ", 2, 45000, 12, 540000.0));
    StatsMessage second;
    second.mark = 'D';
    second.rows.push_back(row("ZENITHOIL", "EQ", 1, 120000, 3000, 360000000.0));
    second.rows.push_back(row("ZENITHOIL", "EQ", 3, 119500, 40, 4780000.0));
    return {first, odd, second};
}

Bytes ReportService::TradeRecordMessage(const TradeBlock& block)
{
    // Uses the same block framing as the order records. Each trade row from 70 carries quantity,
    // price and order number from 14, dealer and side at 30 and 34, account and participant text,
    // then status at 70, trade number at 72 and time at 76.
    Bytes m = Body(kTradesReport, 70 + int(block.rows.size()) * kTradeRecordSize, 'R');
    hostmsg::ByteWriter w(m);
    w.I16(40, block.branchId).I16(68, int16_t(block.rows.size()));
    PutText(m, 42, block.branchName, 25);
    for (std::size_t i = 0; i < block.rows.size(); ++i) {
        const std::size_t at = 70 + i * kTradeRecordSize;
        const TradeRow& r = block.rows[i];
        PutText(m, at, r.symbol, 10);
        PutText(m, at + 10, r.series, 2);
        w.I16(at + 12, r.bookType).I32(at + 14, r.quantity).I32(at + 18, r.price).F64(at + 22, r.orderNo);
        w.I32(at + 30, r.dealerId).I16(at + 34, r.buySell);
        PutText(m, at + 36, r.account, 10);
        PutText(m, at + 46, r.participant, 12);
        w.I16(at + 70, r.status).I32(at + 72, r.tradeNo).U32(at + 76, r.tradeTime);
    }
    return m;
}

std::vector<Bytes> ReportService::TradeReport(const Header& header, const std::vector<TradeBlock>& blocks, int perMessage)
{
    std::vector<Bytes> out;
    out.push_back(HeaderMessage(kTradesReport, header));
    for (const TradeBlock& b : blocks)
        for (const TradeBlock& part : Split(b, perMessage))
            out.push_back(TradeRecordMessage(part));
    out.push_back(TrailerMessage(kTradesReport, int32_t(out.size() + 1)));
    return out;
}

std::vector<ReportService::TradeBlock> ReportService::DemoTradeBlocks(uint32_t tradeTime)
{
    auto trade = [tradeTime](const char* symbol, int16_t book, int32_t qty, int32_t price, int32_t dealer, int16_t side,
                             int32_t tradeNo, const char* account) {
        TradeRow r;
        r.symbol = symbol;
        r.series = "EQ";
        r.bookType = book;
        r.quantity = qty;
        r.price = price;
        // Order numbers are built from the trade number, so each demo trade has its own.
        r.orderNo = 2026121300000100.0 + tradeNo;
        r.dealerId = dealer;
        r.buySell = side;
        r.account = account;
        r.participant = "10001";
        r.tradeNo = tradeNo;
        r.tradeTime = tradeTime;
        return r;
    };
    TradeBlock north{1, "NORTH BRANCH", {}};
    north.rows.push_back(trade("VELDSTEEL", 1, 100, 45050, 42, 1, 5001, "CL0042"));
    north.rows.push_back(trade("VELDSTEEL", 1, 40, 45100, 42, 2, 5002, "CL0043"));
    TradeRow hidden = trade("VELDSTEEL", 1, 999, 100, 42, 1, 5003, "CL0042");
    hidden.status = 7;
    north.rows.push_back(hidden);
    TradeRow modified = trade("VELDSTEEL", 2, 5, 45000, 42, 1, 5004, "CL0043");
    modified.status = 5;
    modified.participant = "CUSTODIAN1";
    north.rows.push_back(modified);
    north.rows.push_back(trade("KOVAPOWER", 1, 75, 31025, 43, 2, 5005, "10001"));
    TradeBlock south{2, "SOUTH BRANCH", {}};
    TradeRow cancelled = trade("KOVAPOWER", 1, 30, 31000, 44, 1, 5006, "CL0044");
    cancelled.status = 6;
    south.rows.push_back(cancelled);
    south.rows.push_back(trade("ZENITHOIL", 3, 40, 1000000, 44, 1, 5007, "CL0044"));
    return {north, south};
}

void ReportService::Install(TestHost& host)
{
    host.SetHandler(kReportRequest, [this](const ReceivedRequest& request) {
        // Every request is counted in m_requests and answered at least with the index report.
        ++m_requests;
        Header h;
        // Host seconds count from 1 January 1980.
        h.reportTime = logon::HostNow();
        h.level = 0;
        h.memberId = "10001";
        h.memberName = "DEMO BROKING";
        h.userId = 0;
        std::vector<Bytes> out = IndexReport(h, DemoIndexRows());
        // The requesting user's interactive reports: the user id is a 32-bit number on the
        // capital market and a 16-bit one on the lending market, both big-endian.
        const Bytes& m = request.message;
        // Requests shorter than 42 bytes get only the index report.
        if (m.size() >= 42) {
            const uint32_t id = request.market == 0
                                    ? uint32_t(m[38]) << 24 | uint32_t(m[39]) << 16 | uint32_t(m[40]) << 8 | m[41]
                                    : uint32_t(m[38]) << 8 | m[39];
            // The id is kept as 16 bits in the header, so a capital-market id of 70000 becomes
            // 4464.
            h.userId = int16_t(id);
            for (int16_t code : {kOpenOrdersReport, kOrderLogReport}) {
                // Both order reports use the same demo orders, with the header's time as their
                // entry time; the streams are appended in the order open orders, order log,
                // trades.
                std::vector<Bytes> report = OrderReport(code, h, DemoOrderBlocks(h.reportTime));
                out.insert(out.end(), report.begin(), report.end());
            }
            std::vector<Bytes> trades = TradeReport(h, DemoTradeBlocks(h.reportTime));
            out.insert(out.end(), trades.begin(), trades.end());
        }
        return out;
    });
}

} // namespace testhost
