// The open orders report: one group of lines per order under its branch, dealer, security and
// book headings, with the group totals of a manager's report, and two comma data files.
#include "reports/CReport.h"
#include "reports/ReportMessage.h"
#include "reports/ReportWriting.h"

#include <cstdlib>

using namespace kz::reportwriting;

namespace {

// Positions, widths and alignments of the fields on the two detail lines written for each order,
// which match the first two open-order heading lines.
constexpr OrderDetailLayout kOpenOrderDetail = {
    {{0, 16, Align::Left}, {18, 1, Align::Left}, {24, kQtyWidth, Align::Right}, {35, kQtyWidth, Align::Right},
     {52, 3, Align::Left}, {49, 9, Align::Right}, {63, 10, Align::Left}},
    {{0, 12, Align::Left}, {14, 3, Align::Left}, {19, 10, Align::Left}, {30, 8, Align::Left}, {40, 13, Align::Left},
     {46, kQtyWidth, Align::Right}, {59, 11, Align::Left}, {71, 9, Align::Right}},
};

// Line 3: disclosed and displayed quantities, remarks.
constexpr Column kOpenOrderLine3[] = {{0, kQtyWidth, Align::Right}, {11, kQtyWidth, Align::Right}, {30, 21, Align::Left}};

// The data line: member, branch, dealer, book, order number (shorter in the second file), side,
// security, quantities, prices, client, account, balance, flags, days, participant, time.
constexpr DataColumn kOpenOrderData[] = {
    {0, 5, 5},      {6, 4, 10},     {11, 5, 16},    {17, 7, 24},    {25, 15, 40},   {41, 1, 42},   {43, 10, 53},
    {54, 2, 56},    {57, 9, 66},    {67, 9, 76},    {77, 9, 86},    {87, 9, 96},    {97, 9, 106},  {107, 3, 110},
    {111, 10, 121}, {122, 9, 131},  {134, 6, 140},  {141, 6, 147},  {148, 12, 160}, {161, 8, -1},
};
// The index in kOpenOrderData of the order number column, which DataLine receives together with
// the shrink amount.
constexpr int kOpenOrderNumberColumn = 4;

} // namespace

// Runs before each record and writes the totals of any branch, dealer or account group that the
// record ends. It returns true when the security totals (kind 0) were flushed here, so
// SecurityBreak does not write them again. Corporate managers (level 4) break on branch and
// dealer; branch managers (level 5) break on account and dealer.
bool CReport::OpenOrderGroupBreak(int code, int branch, int32_t dealerId, const std::string& account)
{
    State& st = m_State;
    bool securityTotalsWritten = false;
    // Branch and dealer (corporate manager).
    if (st.level == 4 && st.branchId != 0) {
        if (branch != st.branchId) {
            if (HasTotals(0)) {
                FlushTotals(code, 0);
                securityTotalsWritten = true;
            }
            // The result of this room check is not used; the dealer heading below is written here
            // only when RoomCheck returns false.
            RoomCheck(code, 4);
            FlushTotals(code, 6);
            st.branchId = branch;
            st.dealerId = dealerId;
            if (!RoomCheck(code, 8))
                WriteBranchDealerHeading();
        } else if (dealerId != st.dealerId) {
            // Within the same branch, a dealer change flushes the security totals without first
            // checking HasTotals.
            FlushTotals(code, 0);
            securityTotalsWritten = true;
            st.dealerId = dealerId;
            if (!RoomCheck(code, 8))
                WriteBranchDealerHeading();
        }
    }
    // Account and dealer (branch manager).
    if (st.level == 5 && !st.account.empty() && st.account != account)
        FlushTotals(code, 2);
    // The account check above runs first. A dealer change then flushes any account totals still
    // held, any security totals, and always the dealer totals (kind 4), and always writes a new
    // heading.
    if (st.level == 5 && st.dealerId != 0 && st.dealerId != dealerId) {
        if (HasTotals(2))
            FlushTotals(code, 2);
        if (HasTotals(0)) {
            FlushTotals(code, 0);
            securityTotalsWritten = true;
        }
        FlushTotals(code, 4);
        st.dealerId = dealerId;
        WriteBranchDealerHeading();
    }
    return securityTotalsWritten;
}

// Writes each record twice. The first file gets a 169-wide line with the last 15 characters of the
// order number; the second (alt = 1, shrink 2) gets a 167-wide line with the last 13 characters.
void CReport::WriteOpenOrderDataLines(int branch, const std::string& bookText, const OrderRecord& r, const OrderTexts& t)
{
    for (int alt = 0; alt < 2; ++alt) {
        const int shrink = alt ? 2 : 0;
        const std::string orderNo = Last(t.orderNo, std::size_t(15 - shrink));
        const std::string text = DataLine(
            169 - shrink, kOpenOrderData,
            {m_State.memberId, Fmt("%4d", branch), Fmt("%4d", r.dealerId), bookText, orderNo, t.buySell, r.symbol,
             r.series, t.quantity, t.disclosed, t.minFill, t.price.text, t.trigger, t.proClient, r.account, t.balance,
             t.flags, t.validityDays, r.participant, t.time},
            kOpenOrderNumberColumn, shrink);
        WriteLine(alt ? m_pAltDataFile : m_pDataFile, text + "\n");
    }
}

void CReport::WriteOpenOrders(int code, ReportMessage& msg)
{
    State& st = m_State;
    // The record count and the branch come from the message's block header; every record in the
    // message shares that branch.
    const RecordBlock block = ReadRecordBlock(msg, kOrderRecordsAt, kOrderRecordSize);
    const bool manager = st.level == 4 || st.level == 5;
    ReportLine line(80);
    // Passed to the detail-line writer, so that each detail line can trigger a page break once the
    // page is full.
    auto writeAndCheckPage = [&] {
        EmitLine(line);
        if (st.lineNo > m_nLinesPerPage)
            PageBreak(code);
    };
    for (int k = 0; k < block.count; ++k) {
        const OrderRecord r = ReadOrderRecord(msg, kOrderRecordsAt + std::size_t(k) * kOrderRecordSize);
        // The group break has to run before SecurityBreak, because its result tells SecurityBreak
        // whether the security totals were already written.
        const bool securityTotalsWritten = OpenOrderGroupBreak(code, block.branch, r.dealerId, r.account);
        SecurityBreak(code, r.symbol, r.series, true, securityTotalsWritten, st.securityChanged);
        BookBreak(code, r.bookType, st.securityChanged, true);
        if (st.lineNo > m_nLinesPerPage)
            PageBreak(code);
        if (manager)
            AddToTotals(r.buySell == 1, r.quantity, double(r.quantity) * double(r.price) / 100.0);

        const std::string bookText = GetBookTypeText(r.bookType);
        const OrderTexts t = MakeOrderTexts(r, bookText, FormatPrice(r.price),
                                            r.trigger != 0 ? FormatPrice(std::llabs(int64_t(r.trigger))) : std::string(),
                                            FormatOrderFlags(r.flags));
        PlaceOrderDetailLines(line, kOpenOrderDetail, r, t, st.memberId, writeAndCheckPage);
        // The third line is written only when the disclosed or displayed quantity is nonzero, or
        // the remarks are not empty after CutAtBlank; it is emitted without a page check.
        if (r.disclosed != 0 || r.displayed != 0 || !CutAtBlank(r.remarks).empty()) {
            PlaceColumns(line, kOpenOrderLine3, {t.disclosed, t.displayed, r.remarks});
            EmitLine(line);
        }
        WriteOpenOrderDataLines(block.branch, bookText, r, t);

        // The keys are stored only after the record is written, so the next record's group,
        // security and book breaks compare against this record.
        RememberGroupKeys(block, r.dealerId, r.account, r.symbol, r.series, r.bookType);
        st.userName = r.userName;
    }
}
