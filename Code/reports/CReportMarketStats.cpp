// The market statistics report: one line per security (two on the lending market) in blocks by
// book and part, each block closed by its totals, the grand totals and the star rows' footnote
// at the end, and the comma data file that the page print reads back.
#include "reports/CReport.h"
#include "core/UtilText.h"
#include "core/UtilTime.h"
#include "reports/ReportMessage.h"
#include "reports/ReportWriting.h"

#include <iterator>
#include <vector>

using namespace kz::reportwriting;

namespace {

std::string Price8(double hundredths)
{
    // Large enough for any double: a received value is never trusted to be small.
    char buf[400] = {};
    UtilText::FormatPrice8(hundredths, buf);
    return buf;
}

// One row (62 bytes); the lending market's carries a settlement date after the series, and
// a summary row (blank series) a percentage in place of the quantity.
struct StatsRow
{
    std::string symbol, series, indicator;
    int book = 0;
    int32_t open = 0, high = 0, low = 0, close = 0, prevClose = 0, yearHigh = 0, yearLow = 0;
    int64_t quantity = 0;
    double value = 0;
    uint32_t settlement = 0;
    bool summary = false;
};

StatsRow ReadStatsRow(const ReportMessage& msg, std::size_t at, bool zora)
{
    StatsRow r;
    r.symbol = msg.Text(at, 10);
    r.series = msg.Text(at + 10, 2);
    const std::size_t f = zora ? at + 4 : at;
    r.book = msg.I16(f + 12);
    r.open = msg.I32(f + 14);
    r.high = msg.I32(f + 18);
    r.low = msg.I32(f + 22);
    r.close = msg.I32(f + 26);
    r.quantity = zora ? int64_t(msg.I32(at + 34)) : int64_t(uint64_t(msg.U32(at + 30)) << 32 | msg.U32(at + 34));
    r.value = msg.F64(at + 38);
    r.prevClose = msg.I32(at + 46);
    r.yearHigh = msg.I32(at + 50);
    r.yearLow = msg.I32(at + 54);
    r.indicator = msg.Text(at + 58, 4);
    r.settlement = zora ? msg.U32(at + 12) : 0;
    r.summary = r.series == "  ";
    return r;
}

struct StatsTexts
{
    std::string quantity, value, prev, open, high, low, close, yearHigh, yearLow, date;
};

StatsTexts MakeStatsTexts(const CReport& report, const StatsRow& r, bool zora)
{
    StatsTexts t;
    char buf[400] = {};
    if (r.summary) {
        t.quantity = Fmt("%8.2f", double(r.quantity) / 100.0) + "%";
    } else if (zora) {
        UtilText::FormatQuantityInt(int32_t(r.quantity), buf);
        t.quantity = buf;
    } else {
        UtilText::FormatQuantityFromPair(uint32_t(uint64_t(r.quantity)), uint32_t(uint64_t(r.quantity) >> 32), buf);
        t.quantity = buf;
    }
    t.value = r.summary ? std::string(" ") : Price8(r.value / 100000.0);
    t.prev = report.FormatPrice(r.prevClose);
    t.open = report.FormatPrice(r.open);
    t.high = report.FormatPrice(r.high);
    t.low = report.FormatPrice(r.low);
    t.close = report.FormatPrice(r.close);
    t.yearHigh = report.FormatPrice(r.yearHigh);
    t.yearLow = report.FormatPrice(r.yearLow);
    if (zora) {
        char date[64] = {};
        UtilTime::FormatHostDate(r.settlement, date);
        t.date = date;
    }
    return t;
}

// The report line: star mark, security, settlement date (lending market), prices, indicator,
// quantity, value and the 52-week high and low (capital market).
constexpr Column kStatsLine[] = {
    {0, 1, Align::Left},   {1, 10, Align::Left},  {12, 2, Align::Left},  {15, 11, Align::Right}, {27, 9, Align::Right},
    {37, 9, Align::Right}, {47, 9, Align::Right}, {57, 9, Align::Right}, {67, 9, Align::Right},  {78, 4, Align::Left},
    {82, 19, Align::Right}, {104, 6, Align::Right}, {113, 9, Align::Right}, {123, 9, Align::Right}};
// The lending market's lifetime high and low stand on a line of their own.
constexpr Column kLifetimeLine[] = {{78, 9, Align::Right}, {88, 9, Align::Right}};
// Where the data line's fields after the security begin (prices, indicator, quantity, value,
// 52-week or lifetime high); the low follows them.
constexpr int kCapitalDataStarts[] = {22, 32, 42, 52, 62, 72, 77, 96, 106};
constexpr int kLendingDataStarts[] = {32, 42, 52, 62, 72, 82, 87, 97, 107};

// Fields left-aligned at fixed positions, each cut by the comma placed after it; the lending
// market's line has the settlement date after the series.
std::string StatsDataLine(bool zora, const std::string& bookText, const StatsRow& r, const StatsTexts& t)
{
    std::vector<std::pair<int, std::string>> fields = {{0, bookText}, {8, r.symbol}, {19, r.series}};
    if (zora)
        fields.emplace_back(22, t.date);
    const std::string texts[] = {t.prev, t.open, t.high, t.low, t.close, r.indicator, t.quantity, t.value, t.yearHigh};
    for (std::size_t k = 0; k < std::size(texts); ++k)
        fields.emplace_back(zora ? kLendingDataStarts[k] : kCapitalDataStarts[k], texts[k]);
    ReportLine data(zora ? 126 : 116);
    for (std::size_t k = 0; k < fields.size(); ++k) {
        data.Place(fields[k].first, fields[k].second);
        if (k + 1 < fields.size())
            data.Place(fields[k + 1].first - 1, ",");
    }
    if (zora) {
        data.Place(116, ",");
        data.Place(117, t.yearLow);
        return data.Text();
    }
    // The 52-week low ends the line: its text is followed directly by the line end.
    std::string text = data.Text();
    text.replace(115, 1, ",");
    return text + t.yearLow;
}

} // namespace

void CReport::MarketStatsBlockBreak(int code, int book)
{
    State& st = m_State;
    if (st.bookType == 0 || (book == st.bookType && !m_bPartMarkSeen))
        return;
    WriteMarketStatsTotals(0, st.msTotal[1], st.msTotal[0]);
    m_bPartMarkSeen = false;
    m_nBlockPart = m_bMSQRecord ? 3 : m_bMSDRecord ? 2 : 1;
    st.msTotal[0] = st.msTotal[1] = 0;
    st.bookType = book;
    PageBreak(code);
}

// Each part's records, so that the page print starts each part on a page of its own.
void CReport::CountMarketStatsRow()
{
    if (!m_bMSDRecord)
        ++m_nPart1Records;
    if (m_bMSQRecord)
        ++m_nPart3Records;
    else if (m_bMSDRecord)
        ++m_nPart2Records;
}

void CReport::WriteMarketStatsRecords(int code, ReportMessage& msg)
{
    State& st = m_State;
    const bool zora = m_nMarket == 1;
    const int count = msg.BoundedCount(msg.I16(40), 42, kStatisticsRecordSize);
    for (int i = 0; i < count; ++i) {
        const StatsRow r = ReadStatsRow(msg, 42 + std::size_t(i) * kStatisticsRecordSize, zora);
        // A new book, or the first row after a part mark, ends the block.
        MarketStatsBlockBreak(code, r.book);
        if (!r.summary && !st.securitiesStarted) {
            WriteReportLine(ReportLine(kWideWidth).Text() + "\n");
            ++st.lineNo;
            st.securitiesStarted = true;
        }
        const StatsTexts t = MakeStatsTexts(*this, r, zora);
        const bool star = !r.summary && r.high == 0 && r.low == 0 && r.quantity != 0;
        if (star)
            st.footnote = true;
        ReportLine line(kWideWidth);
        PlaceColumns(line, kStatsLine,
                     {star ? "*" : "", r.symbol, r.series, t.date, t.prev, t.open, t.high, t.low, t.close, r.indicator,
                      t.quantity, t.value, zora ? "" : t.yearHigh, zora ? "" : t.yearLow});
        if (m_pDataFile)
            WriteLine(m_pDataFile, StatsDataLine(zora, GetBookTypeText(r.book), r, t) + "\n");
        WriteReportLine(line.Text() + "\n");
        ++st.lineNo;
        CountMarketStatsRow();
        if (zora) {
            ReportLine second(kWideWidth);
            PlaceColumns(second, kLifetimeLine, {t.yearHigh, t.yearLow});
            WriteReportLine(second.Text() + "\n");
            ++st.lineNo;
        }
        if (!r.summary) {
            st.bookType = r.book;
            st.msTotal[1] += double(r.quantity);
            st.msTotal[0] += r.value / 100000.0;
            st.msGrandTotal[0] += double(r.quantity);
            st.msGrandTotal[1] += r.value / 100000.0;
        }
    }
}

void CReport::WriteMarketStatsTotals(int kind, double quantity, double value)
{
    static const char* const kQuantityLabels[] = {
        "TOTAL TRADED QTY  (NORMAL MARKET) :", "TOTAL TRADED QTY  (ODDLOT MARKET) :",
        "TOTAL TRADED QTY  (RETDEBT MARKET)   :", "TOTAL TRADED QTY  (RETDEBT MARKET)   :"};
    static const char* const kValueLabels[] = {
        "TOTAL TRADED VALUE IN Lacs (NORMAL MARKET) :", "TOTAL TRADED VALUE IN Lacs (ODDLOT MARKET) :",
        "TOTAL TRADED VALUE IN Lacs (RETDEBT MARKET) :", "TOTAL TRADED VALUE IN Lacs (RETDEBT MARKET) :"};
    const int book = m_State.bookType;
    const char* quantityLabel = "";
    const char* valueLabel = "";
    if (kind == 1) {
        quantityLabel = "GRAND TOTAL QUANTITY  :";
        valueLabel = "GRAND TOTAL VALUE (in Lacs) :";
    } else if (book >= 1 && book <= 4) {
        quantityLabel = kQuantityLabels[book - 1];
        valueLabel = kValueLabels[book - 1];
    }
    char buf[400] = {};
    if (m_nMarket == 1)
        UtilText::FormatQuantity(quantity, buf);
    else
        UtilText::FormatQuantityAlt(quantity, buf);
    const ReportLine blank(kWideWidth);
    WriteReportLine(blank.Text() + "\n");
    ReportLine q(kWideWidth);
    q.Place(1, quantityLabel);
    q.RightAlign(69, 19, buf);
    WriteReportLine(q.Text() + "\n");
    ReportLine v(kWideWidth);
    v.Place(1, valueLabel);
    v.RightAlign(82, 6, Price8(value));
    WriteReportLine(v.Text() + "\n");
    WriteReportLine(blank.Text() + "\n");
    m_State.lineNo += 4;
    // Kept for the page print: a book's lines under its book and part, the grand totals as 5.
    const int entry = kind == 1 ? 5 : (book >= 1 && book <= 4 ? book + 5 * (m_nBlockPart - 1) : -1);
    if (entry >= 0 && entry < int(std::size(m_BookTotals)))
        m_BookTotals[entry] = {kind == 1 ? 5 : book, q.Text(), v.Text()};
}

void CReport::WriteMarketStatsTrailer()
{
    State& st = m_State;
    auto pageTest = [this, &st] {
        if (st.lineNo > m_nLinesPerPage) {
            WriteFormFeed();
            st.lineNo = 1;
        }
    };
    pageTest();
    WriteMarketStatsTotals(0, st.msTotal[1], st.msTotal[0]);
    st.msTotal[0] = st.msTotal[1] = 0;
    m_bPartMarkSeen = false;
    pageTest();
    WriteMarketStatsTotals(1, st.msGrandTotal[0], st.msGrandTotal[1]);
    m_nPrintClass = 0;
    if (st.footnote) {
        if (st.lineNo + 4 > m_nLinesPerPage) {
            WriteFormFeed();
            st.lineNo = 1;
        }
        WriteReportLine(std::string(kFootnote) + "\n");
        WriteReportLine(ReportLine(kWideWidth).Text() + "\n");
        st.lineNo += 2;
    }
}
