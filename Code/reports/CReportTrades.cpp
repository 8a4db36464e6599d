// The trades done today report: one or two lines per trade under its branch, dealer, security
// and book headings, the group totals of a manager's report, the gross total, and two comma data
// files.
#include "reports/CReport.h"
#include "core/UtilTime.h"
#include "reports/ReportMessage.h"
#include "reports/ReportWriting.h"

using namespace kz::reportwriting;

namespace kz::reportwriting {

// The trade record (80 bytes); a record of status 7 is not part of the report.
struct TradeRecord
{
    std::string symbol, series, account, participant;
    int16_t bookType = 0, buySell = 0, status = 0;
    int32_t quantity = 0, price = 0, dealerId = 0, tradeNo = 0;
    double orderNo = 0;
    uint32_t tradeTime = 0;
};

constexpr ReportField<TradeRecord> kTradeFields[] = {
    {&TradeRecord::symbol, 0, 10},
    {&TradeRecord::series, 10, 2},
    {&TradeRecord::bookType, 12},
    {&TradeRecord::quantity, 14},
    {&TradeRecord::price, 18},
    {&TradeRecord::orderNo, 22},
    {&TradeRecord::dealerId, 30},
    {&TradeRecord::buySell, 34},
    {&TradeRecord::account, 36, 10},
    {&TradeRecord::participant, 46, 12},
    {&TradeRecord::status, 70},
    {&TradeRecord::tradeNo, 72},
    {&TradeRecord::tradeTime, 76},
};

// The texts of a trade that its report lines and its data lines share.
struct TradeTexts
{
    std::string buySell, orderNo, tradeNo, quantity, price, value, date, time, status;
};

TradeTexts MakeTradeTexts(const CReport& report, const TradeRecord& r, double value)
{
    TradeTexts t;
    t.buySell = r.buySell == 1 ? "B" : "S";
    t.orderNo = Fmt("%*.*f", 16, 0, r.orderNo);
    t.tradeNo = Fmt("%*.2ld", 16, long(r.tradeNo));
    t.quantity = Quantity(r.quantity);
    t.price = report.FormatPrice(r.price);
    t.value = Fmt("%10.2f", value);
    char date[64] = {};
    char time[64] = {};
    UtilTime::FormatHostDateTimeShort(r.tradeTime, date, time, 0);
    t.date = date;
    t.time = time;
    t.status = r.status == 5 ? "TMOD" : r.status == 6 ? "TCXL" : "";
    return t;
}

} // namespace kz::reportwriting

namespace {

// The trade line: side, order and trade numbers, quantity, price, value and time.
constexpr Column kTradeLine[] = {{0, 1, Align::Left},   {4, 16, Align::Left},  {21, 16, Align::Left},
                                 {37, kQtyWidth, Align::Right}, {47, 9, Align::Right}, {61, 10, Align::Left},
                                 {73, 5, Align::Left}};
// The second line: account, participant and the trade's status.
constexpr Column kTradeSecondLine[] = {{0, 10, Align::Left}, {11, 12, Align::Left}, {25, 4, Align::Left}};

// The data line: member, branch, dealer, book, trade and order numbers, side, security,
// quantity, price, value, account, participant, time, date and the status letter.
constexpr DataColumn kTradeData[] = {
    {0, 5, 5},     {6, 4, 10},    {11, 5, 16},    {17, 7, 24},    {25, 16, 41},   {42, 16, 58},
    {59, 1, 60},   {61, 10, 71},  {72, 2, 74},    {75, 9, 84},    {85, 9, 94},    {95, 13, 108},
    {109, 10, 119}, {120, 12, 132}, {133, 5, 138}, {139, 11, 150}, {151, 1, -1},
};

} // namespace

void CReport::PrepareTradeRecords(int code, ReportMessage& msg)
{
    if (m_State.branchId == 0)
        m_State.branchId = msg.I16(40);
    if (m_State.firstRecord && msg.BoundedCount(msg.I16(68), kOrderRecordsAt, kTradeRecordSize) > 0)
        m_State.dealerId = msg.I32(kOrderRecordsAt + 30);
    if (m_State.lineNo < 2) {
        WriteReportLine("\n");
        ++m_State.lineNo;
        WriteExchangeHeading();
        WritePageHeader(code);
    }
}

bool CReport::TradeGroupBreak(int code, int branch, int32_t dealerId, const std::string& account)
{
    State& st = m_State;
    bool securityTotalsWritten = false;
    if (st.level == 4 && st.branchId != 0) {
        if (branch != st.branchId) {
            FlushTotals(code, 0);
            securityTotalsWritten = true;
            FlushTotals(code, 6);
            st.branchId = branch;
            st.dealerId = dealerId;
            WriteBranchDealerHeading();
        } else if (st.dealerId != dealerId) {
            st.dealerId = dealerId;
            FlushTotals(code, 0);
            securityTotalsWritten = true;
            WriteBranchDealerHeading();
        }
    }
    if (st.level == 5) {
        if (!st.account.empty() && account != st.account)
            FlushTotals(code, 2);
        if (st.dealerId != 0 && st.dealerId != dealerId) {
            if (HasTotals(2))
                FlushTotals(code, 2);
            if (HasTotals(0))
                FlushTotals(code, 0);
            FlushTotals(code, 4);
            securityTotalsWritten = true;
            st.dealerId = dealerId;
            WriteBranchDealerHeading();
        }
    }
    return securityTotalsWritten;
}

void CReport::WriteTradeLines(const TradeRecord& r, const TradeTexts& t, ReportLine& line)
{
    PlaceColumns(line, kTradeLine, {t.buySell, t.orderNo, t.tradeNo, t.quantity, t.price, t.value, t.time});
    EmitLine(line);
    // The second line: the participant or the status makes it.
    const std::string member = CutAtBlank(m_State.memberId);
    const bool placeParticipant = CutAtBlank(r.participant) != member;
    PlaceColumns(line, kTradeSecondLine,
                 {CutAtBlank(r.account) != member ? r.account : "", placeParticipant ? r.participant : "", t.status});
    if (placeParticipant || !t.status.empty())
        EmitLine(line);
    else
        line.Reset(80);
}

void CReport::WriteTradeDataLines(int branch, const TradeRecord& r, const TradeTexts& t)
{
    // The second data file has the last 13 characters of the order number and a two-digit year.
    const std::string bookText = GetBookTypeText(r.bookType);
    for (int alt = 0; alt < 2; ++alt) {
        const std::string text = DataLine(
            152, kTradeData,
            {m_State.memberId, Fmt("%4d", branch), Fmt("%4d", r.dealerId), bookText, t.tradeNo,
             alt ? Last(t.orderNo, 13) : t.orderNo, t.buySell, r.symbol, r.series, t.quantity, t.price, t.value,
             r.account, r.participant, t.time, alt ? t.date.substr(0, 7) + Last(t.date, 2) : t.date,
             t.status.substr(0, 1)});
        WriteLine(alt ? m_pAltDataFile : m_pDataFile, text + "\n");
    }
}

void CReport::WriteTradeRecords(int code, ReportMessage& msg)
{
    State& st = m_State;
    const RecordBlock block = ReadRecordBlock(msg, kOrderRecordsAt, kTradeRecordSize);
    ReportLine line(80);
    for (int i = 0; i < block.count; ++i) {
        const TradeRecord r = ReadReportRecord(msg, kOrderRecordsAt + std::size_t(i) * kTradeRecordSize, kTradeFields);
        if (r.status == 7)
            continue;
        const bool securityTotalsWritten = TradeGroupBreak(code, block.branch, r.dealerId, r.account);
        SecurityBreak(code, r.symbol, r.series, true, securityTotalsWritten, st.securityChanged);
        BookBreak(code, r.bookType, st.securityChanged, false);
        RoomCheck(code, 4);

        // A manager's reports count their trades; a dealer's report totals nothing, so its gross
        // total reads 0.00.
        const double value = double(r.quantity) * double(r.price) / 100.0;
        if (r.status == 2)
            AddToTotals(r.buySell == 1, r.quantity, value);

        const TradeTexts t = MakeTradeTexts(*this, r, value);
        WriteTradeLines(r, t, line);
        WriteTradeDataLines(block.branch, r, t);
        if (st.lineNo > m_nLinesPerPage)
            PageBreak(code);

        RememberGroupKeys(block, r.dealerId, r.account, r.symbol, r.series, r.bookType);
    }
}
