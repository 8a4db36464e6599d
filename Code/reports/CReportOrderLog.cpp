// The order log report: every order version under its branch and dealer, security and book
// headings, with its activity (cancelled, modified, cancelled by the system), and two comma
// data files.
#include "reports/CReport.h"
#include "reports/ReportMessage.h"
#include "reports/ReportWriting.h"

#include <cstdlib>

using namespace kz::reportwriting;

namespace {

constexpr OrderDetailLayout kOrderLogDetail = {
    {{0, 16, Align::Left}, {18, 1, Align::Left}, {24, kQtyWidth, Align::Right}, {35, kQtyWidth, Align::Right},
     {53, 3, Align::Left}, {49, 9, Align::Right}, {63, 10, Align::Left}},
    {{0, 12, Align::Left}, {14, 3, Align::Left}, {19, 10, Align::Left}, {30, 8, Align::Left}, {40, 13, Align::Left},
     {46, kQtyWidth, Align::Right}, {59, 11, Align::Left}, {70, 9, Align::Right}},
};

// Line 3: disclosed and displayed quantities, remarks, the activity and who changed the order.
constexpr Column kOrderLogLine3[] = {{0, kQtyWidth, Align::Right}, {11, kQtyWidth, Align::Right}, {26, 21, Align::Left},
                                     {53, 7, Align::Left},         {65, 11, Align::Left}};

// The data line: as the open orders' with a one character longer order number, two more
// characters of flags and the activity at the end.
constexpr DataColumn kOrderLogData[] = {
    {0, 5, 5},      {6, 4, 10},     {11, 5, 16},    {17, 7, 24},    {25, 16, 41},   {42, 1, 43},    {44, 10, 54},
    {55, 2, 57},    {58, 9, 67},    {68, 9, 77},    {78, 9, 87},    {88, 9, 97},    {98, 9, 107},   {108, 3, 111},
    {112, 10, 122}, {123, 9, 132},  {133, 8, 141},  {142, 6, 148},  {149, 12, 161}, {162, 8, 170},  {171, 10, -1},
};
constexpr int kOrderLogNumberColumn = 4;

std::string ActivityText(int code) { return code == 3 ? "OCXL" : code == 4 ? "OMOD" : code == 8 ? "SYS CXL" : std::string(); }

} // namespace

void CReport::WriteOrderLogDataLines(int branch, const std::string& bookText, const OrderRecord& r,
                                     const OrderTexts& t, const std::string& activity)
{
    // The whole order number in the first file, its last 14 characters in the second, every
    // later field two columns further left.
    for (int alt = 0; alt < 2; ++alt) {
        const int shrink = alt ? 2 : 0;
        const std::string orderNo = Last(t.orderNo, std::size_t(16 - shrink));
        const std::string text = DataLine(
            181 - shrink, kOrderLogData,
            {m_State.memberId, Fmt("%4d", branch), Fmt("%4d", r.dealerId), bookText, orderNo, t.buySell, r.symbol,
             r.series, t.quantity, t.disclosed, t.minFill, t.price.text, t.trigger, t.proClient, r.account, t.balance,
             t.flags, t.validityDays, CutAtBlank(r.participant), t.time, activity},
            kOrderLogNumberColumn, shrink);
        WriteLine(alt ? m_pAltDataFile : m_pDataFile, text + "\n");
    }
}

void CReport::WriteOrderLogRecords(int code, ReportMessage& msg)
{
    State& st = m_State;
    const RecordBlock block = ReadRecordBlock(msg, kOrderRecordsAt, kOrderRecordSize);
    ReportLine line(80);
    bool securityChanged = false;
    for (int k = 0; k < block.count; ++k) {
        const OrderRecord r = ReadOrderRecord(msg, kOrderRecordsAt + std::size_t(k) * kOrderRecordSize);
        if (block.branch != st.branchId || r.dealerId != st.dealerId) {
            st.branchId = block.branch;
            st.dealerId = r.dealerId;
            WriteBlankLine();
            WriteBranchDealerHeading();
        }
        SecurityBreak(code, r.symbol, r.series, false, false, securityChanged);
        if (st.lineNo > m_nLinesPerPage)
            PageBreak(code);
        BookBreak(code, r.bookType, securityChanged, false);
        RoomCheck(code, 4);

        const std::string bookText = GetBookTypeText(r.bookType);
        const OrderTexts t = MakeOrderTexts(r, bookText, FormatPrice(r.price),
                                            r.trigger != 0 ? FormatPrice(std::llabs(int64_t(r.trigger))) : std::string(),
                                            FormatOrderFlags(r.flags));
        PlaceOrderDetailLines(line, kOrderLogDetail, r, t, st.memberId, [&] { EmitLine(line); });
        const std::string activity = ActivityText(r.activity);
        if (r.disclosed != 0 || r.displayed != 0 || !activity.empty() || (r.remarks[0] != ' ' && r.remarks[0] != '\0')) {
            const bool changed = r.activity == 3 || r.activity == 4;
            const std::string by = !changed ? "" : (r.secondFlags & 0x40) ? "BY EXCHANGE" : Fmt("%d", r.modifiedBy);
            PlaceColumns(line, kOrderLogLine3, {t.disclosed, t.displayed, r.remarks, activity, by});
            EmitLine(line);
        }
        WriteOrderLogDataLines(block.branch, bookText, r, t, activity);

        st.symbol = r.symbol;
        st.series = r.series;
        st.dealerId = r.dealerId;
        st.bookType = r.bookType;
    }
}
