// What the order and trade reports share: the order record and its texts, the grouping lines
// (branch and dealer, security, book), the page breaks and the totals.
#include "reports/CReport.h"

#include "core/UtilText.h"
#include "core/UtilTime.h"
#include "reports/ReportMessage.h"
#include "reports/ReportWriting.h"

#include <algorithm>
#include <span>

using namespace kz::reportwriting;

namespace kz::reportwriting {

// Formats the quantity through UtilText::FormatQuantityInt into a zeroed buffer; the text is
// whatever the formatter wrote before the first NUL.
std::string Quantity(int32_t quantity)
{
    char buf[64] = {};
    UtilText::FormatQuantityInt(quantity, buf);
    return buf;
}

// The text up to its first blank, or the whole text when it has none; for example "AB12 X" gives
// "AB12". The detail lines use it to compare first words with the member id.
std::string CutAtBlank(const std::string& text) { return text.substr(0, text.find(' ')); }

// The last n characters, or the whole text when it is n characters or shorter.
std::string Last(const std::string& text, std::size_t n) { return text.size() > n ? text.substr(text.size() - n) : text; }

// The block header of a report message: the record count at offset 68, cut by BoundedCount to the
// records of recordSize that fit from `first`; the branch id at 40; and the 25-character branch
// name at 42.
RecordBlock ReadRecordBlock(const ReportMessage& msg, std::size_t first, int recordSize)
{
    return {msg.BoundedCount(msg.I16(68), first, recordSize), msg.I16(40), msg.Text(42, 25)};
}

namespace {

// The order record's fields, by their offset in the record.
constexpr ReportField<OrderRecord> kOrderFields[] = {
    {&OrderRecord::symbol, 0, 10},
    {&OrderRecord::series, 10, 2},
    {&OrderRecord::bookType, 12},
    {&OrderRecord::orderNo, 14},
    {&OrderRecord::quantity, 22},
    {&OrderRecord::balance, 26},
    {&OrderRecord::disclosed, 30},
    {&OrderRecord::displayed, 34},
    {&OrderRecord::price, 38},
    {&OrderRecord::trigger, 42},
    {&OrderRecord::minFill, 46},
    {&OrderRecord::goodTill, 50},
    {&OrderRecord::account, 54, 10},
    {&OrderRecord::remarks, 64, 21},
    {&OrderRecord::participant, 85, 12},
    {&OrderRecord::entryTime, 98},
    {&OrderRecord::userName, 102, 26},
    {&OrderRecord::dealerId, 128},
    {&OrderRecord::buySell, 132},
    {&OrderRecord::activity, 134},
    {&OrderRecord::proClient, 136},
    {&OrderRecord::modifiedBy, 138},
    {&OrderRecord::secondFlags, 142},
    // The flags word is sent low byte first; only its low byte carries report flags.
    {&OrderRecord::flags, 144},
};

} // namespace

// Reads each field of the table at `at` plus its offset. The last field, the flags word at 144,
// ends at 146, the order record size.
OrderRecord ReadOrderRecord(const ReportMessage& msg, std::size_t at) { return ReadReportRecord(msg, at, kOrderFields); }

namespace {

// The price column. "ATA" for a zero price in the auction book, else "ATO" for flag 0x80, else
// "MKT" for flag 0x40, else the price itself. `word` marks a word shown in place of a number.
// `value` is false when no order value can be shown: ATO, or a zero price with MKT or in the
// auction book. For example, "0.00" with 0x40 in the normal book gives "MKT" with no value.
// "12.50" with 0x40 gives "MKT" but keeps the value.
PriceColumn OrderPrice(const std::string& priceText, const std::string& bookText, uint8_t flags)
{
    PriceColumn p;
    const bool zero = priceText == "0.00";
    const bool auction = bookText == "AUCTION MARKET";
    if (zero && auction)
        p.text = "ATA";
    else if (flags & 0x80)
        p.text = "ATO";
    else if (flags & 0x40)
        p.text = "MKT";
    else
        p.text = priceText;
    p.word = p.text != priceText || (zero && auction);
    p.value = !((flags & 0x80) || (zero && ((flags & 0x40) || auction)));
    return p;
}

// The first duration flag set wins, in the order GTC (0x08), DAY (0x10), IOC (0x04). Without one,
// it is the good-till date, or blank when good-till is zero.
std::string Duration(const OrderRecord& r)
{
    if (r.flags & 0x08)
        return "GTC";
    if (r.flags & 0x10)
        return "DAY";
    if (r.flags & 0x04)
        return "IOC";
    return r.goodTill != 0 ? ReportDate(r.goodTill) : std::string();
}

// Whole days from entry to good-till, by a signed 32-bit difference divided by 86400 and
// truncated. For example, good-till at entry + 172800 gives 2, and no good-till gives 0.
int ValidityDays(const OrderRecord& r)
{
    if (r.goodTill == 0)
        return 0;
    return static_cast<int32_t>(r.goodTill - r.entryTime) / 86400;
}

// The entry time as UtilTime::FormatHostDateTimeSpaced writes it into a zeroed 64-byte buffer.
std::string HostTimeText(uint32_t hostTime)
{
    char time[64] = {};
    UtilTime::FormatHostDateTimeSpaced(hostTime, nullptr, time, 1);
    return time;
}

} // namespace

// The printable texts of one order. The order number is right-aligned in 16 columns without
// decimals. Buy/sell 1 is "B" and any other value "S". A zero min-fill, disclosed or displayed
// quantity is left blank. Pro/client 1 is "CLI", 2 is "PRO" and anything else blank. The price,
// trigger and flags texts come in already formatted.
OrderTexts MakeOrderTexts(const OrderRecord& r, const std::string& bookText, const std::string& priceText,
                          const std::string& triggerText, const std::string& flagsText)
{
    OrderTexts t;
    t.orderNo = Fmt("%*.*f", 16, 0, r.orderNo);
    t.buySell = r.buySell == 1 ? "B" : "S";
    t.quantity = Quantity(r.quantity);
    t.balance = Quantity(r.balance);
    t.price = OrderPrice(priceText, bookText, r.flags);
    t.flags = flagsText;
    t.minFill = r.minFill != 0 ? Quantity(r.minFill) : std::string();
    t.trigger = triggerText;
    t.time = HostTimeText(r.entryTime);
    t.disclosed = r.disclosed != 0 ? Quantity(r.disclosed) : std::string();
    t.displayed = r.displayed != 0 ? Quantity(r.displayed) : std::string();
    t.proClient = r.proClient == 1 ? "CLI" : r.proClient == 2 ? "PRO" : "";
    t.validityDays = Fmt("%d", ValidityDays(r));
    return t;
}

// Places the two detail lines of an order and hands each to writeLine, which the caller supplies
// to write it out. The value is balance × price / 100, so the price is in hundredths: balance 100
// at price 1250 gives 1250.00. A word price goes in the first price column and a numeric price in
// the second.
void PlaceOrderDetailLines(ReportLine& line, const OrderDetailLayout& layout, const OrderRecord& r,
                           const OrderTexts& t, const std::string& memberId, const std::function<void()>& writeLine)
{
    const std::string value = t.price.value ? Fmt("%10.2f", double(r.balance) * double(r.price) / 100.0) : "";
    PlaceColumns(line, layout.line1,
                 {t.orderNo, t.buySell, t.quantity, t.balance, t.price.word ? t.price.text : "",
                  t.price.word ? "" : t.price.text, value});
    writeLine();

    // The member's own participant and account are left out.
    const std::string member = CutAtBlank(memberId);
    PlaceColumns(line, layout.line2,
                 {CutAtBlank(r.participant) != member ? r.participant : "", t.proClient,
                  CutAtBlank(r.account) != member ? r.account : "", t.time, t.flags, t.minFill, Duration(r), t.trigger});
    writeLine();
}

} // namespace kz::reportwriting

// Book 3 is named by market: "SPOT MARKET" on market 1, "RETDEBT MARKET" on any other. Unknown
// books give an empty text.
std::string CReport::GetBookTypeText(int bookType) const
{
    switch (bookType) {
    case 1: return "NORMAL MARKET";
    case 2: return "ODDLOT MARKET";
    case 3: return m_nMarket == 1 ? "SPOT MARKET" : "RETDEBT MARKET";
    case 4: return "AUCTION MARKET";
    default: return std::string();
    }
}

// Joins AON (0x02), SL (0x20) and MF (0x01) in that order with commas, cut to 13 characters. All
// three give "AON,SL,MF".
std::string CReport::FormatOrderFlags(uint16_t flags)
{
    std::string text;
    auto add = [&text](const char* t) {
        if (!text.empty())
            text += ",";
        text += t;
    };
    if (flags & 0x02)
        add("AON");
    if (flags & 0x20)
        add("SL");
    if (flags & 0x01)
        add("MF");
    return text.substr(0, 13);
}

// Market 1 uses UtilText::FormatQuantity; the other market uses a plain 9-wide integer.
std::string CReport::FormatTotalQuantity(double quantity) const
{
    char buf[400] = {};
    if (m_nMarket == 1)
        UtilText::FormatQuantity(quantity, buf);
    else
        return Fmt("%9.0f", quantity);
    return buf;
}

void CReport::PageBreak(int code)
{
    WriteFormFeed();
    WritePageHeader(code);
}

bool CReport::RoomCheck(int code, int n)
{
    if (m_State.lineNo + n <= m_nLinesPerPage)
        return false;
    PageBreak(code);
    return true;
}

// Three lines counted together: branch, dealer and a blank. Precision 0 in "%-*.0d" prints no
// digit for a zero id, so a zero id leaves the field blank.
void CReport::WriteBranchDealerHeading()
{
    ReportLine branch(80);
    branch.Place(0, "BRANCH ID:");
    branch.Place(12, Fmt("%-*.0d", 3, m_State.branchId));
    WriteReportLine(branch.Text() + "\n");
    ReportLine dealer(80);
    dealer.Place(0, "DEALER ID:");
    dealer.Place(12, Fmt("%-*.0d", 5, m_State.dealerId));
    WriteReportLine(dealer.Text() + "\n");
    WriteReportLine(ReportLine(80).Text() + "\n");
    m_State.lineNo += 3;
}

// Only the open orders, order log and trades reports put text in the heading; other codes get a
// blank line, still counted. The series starts one column after the symbol's first blank, or at
// column 11 when there is none within 10. For example, "ABC" followed by blanks puts the series at
// column 4.
void CReport::WriteSecurityHeading(int code, const std::string& symbol, const std::string& series)
{
    ReportLine line(80);
    if (code == TC_REPORT_OPEN_ORDERS_DATA || code == TC_REPORT_ORDER_LOG_DATA || code == TC_REPORT_TRADES_DATA) {
        const std::size_t blank = symbol.find(' ');
        line.Place(0, symbol.substr(0, 10));
        line.Place(static_cast<int>(std::min<std::size_t>(blank, 10)) + 1, series);
    }
    WriteReportLine(line.Text() + "\n");
    ++m_State.lineNo;
}

// Kinds pair buy (even) and sell (odd): 0/1 security, 2/3 account, 4/5 dealer, 6/7 branch, 10/11
// the report total. Unknown kinds and the other report codes still write one counted blank line.
// Buy kinds up to 6 get a blank line before, and every sell line a blank after, so each pair
// stands apart.
void CReport::WriteTotalsLine(int kind, int code, double quantity, double value)
{
    const bool known = kind >= 0 && kind <= 11 && kind != 8 && kind != 9;
    const bool written = known && (code == TC_REPORT_OPEN_ORDERS_DATA || code == TC_REPORT_TRADES_DATA);
    const bool buy = kind % 2 == 0;
    ReportLine line(80);
    if (written) {
        if (buy && kind <= 6) {
            WriteReportLine(ReportLine(80).Text() + "\n");
            ++m_State.lineNo;
        }
        switch (kind / 2) {
        case 0: {
            line.Place(0, m_State.symbol);
            const std::size_t blank = m_State.symbol.find(' ');
            line.Place(static_cast<int>(std::min<std::size_t>(blank, 10)) + 1, m_State.series);
            break;
        }
        case 1: line.Place(0, m_State.account.substr(0, 10)); break;
        case 2: line.Place(0, Fmt("%*.0d", 5, m_State.dealerId)); break;
        case 3: line.Place(0, m_State.branchName.substr(0, 25)); break;
        default:
            // Kinds 10 and 11 carry the quantity label inside this text, because the column-27
            // label below is only for kinds up to 7.
            line.Place(0, buy ? "TOTAL                      BUY  QTY:" : "TOTAL                      SELL QTY:");
            break;
        }
        if (kind <= 7)
            line.Place(27, buy ? "BUY  QTY:" : "SELL QTY:");
        line.Place(40, FormatTotalQuantity(quantity));
        line.Place(51, buy ? "BUY  VALUE:" : "SELL VALUE:");
        line.Place(68, Fmt("%10.2f", value));
    }
    WriteReportLine(line.Text() + "\n");
    ++m_State.lineNo;
    if (written && !buy) {
        WriteReportLine(ReportLine(80).Text() + "\n");
        ++m_State.lineNo;
    }
}

// A blank line, the sum of bought and sold value at column 60, and another blank line, counted as
// three. For example, 1500.00 and 250.50 print 1750.50.
void CReport::WriteGrossTotalLine(double bought, double sold)
{
    WriteReportLine(ReportLine(80).Text() + "\n");
    ReportLine line(80);
    line.Place(0, "GROSS TOTAL VALUE (Total Bought + Total Sold ):");
    line.Place(60, Fmt("%9.2f", bought + sold));
    WriteReportLine(line.Text() + "\n");
    WriteReportLine(ReportLine(80).Text() + "\n");
    m_State.lineNo += 3;
}

void CReport::WriteEndTotals(int code)
{
    auto totals = [this, code](int kind, bool clearValue) {
        // A full page goes on after a form feed, without a page header.
        if (m_State.lineNo > m_nLinesPerPage) {
            WriteFormFeed();
            m_State.lineNo = 1;
        }
        WriteTotalsLine(kind, code, m_State.totals[kind][0], m_State.totals[kind][1]);
        m_State.totals[kind][0] = 0;
        if (clearValue)
            m_State.totals[kind][1] = 0;
    };
    if (m_State.level == 4) {
        for (int kind : {0, 1, 6, 7})
            totals(kind, true);
        // The values of kinds 10 and 11 are kept here, because the trades report still needs them
        // for its gross line below.
        totals(10, false);
        totals(11, false);
    } else if (m_State.level == 5) {
        for (int kind : {2, 3, 0, 1, 4, 5, 6, 7})
            totals(kind, true);
    }
    if (code == TC_REPORT_TRADES_DATA) {
        if (m_State.lineNo > m_nLinesPerPage) {
            WriteFormFeed();
            m_State.lineNo = 1;
        }
        WriteGrossTotalLine(m_State.totals[10][1], m_State.totals[11][1]);
        for (int kind : {10, 11})
            m_State.totals[kind][0] = m_State.totals[kind][1] = 0;
    }
}

// Before a block of order records. The branch is taken from the message only while none is set.
// The first record's dealer id lies at 70 + 128 = 198.
void CReport::PrepareOrderRecords(int code, ReportMessage& msg)
{
    if (m_State.branchId == 0)
        m_State.branchId = msg.I16(40);
    // The first record's dealer opens the first dealer group (taken only from a record the
    // message really holds).
    if (m_State.firstRecord && msg.BoundedCount(msg.I16(68), kOrderRecordsAt, kOrderRecordSize) > 0)
        m_State.dealerId = msg.I32(kOrderRecordsAt + 128);
    if (m_State.lineNo < 2) {
        WriteReportLine("\n");
        ++m_State.lineNo;
        WriteExchangeHeading();
        WritePageHeader(code);
    }
    if (m_State.lineNo > m_nLinesPerPage)
        PageBreak(code);
}

void CReport::EmitLine(ReportLine& line)
{
    WriteReportLine(line.Text() + "\n");
    ++m_State.lineNo;
    line.Reset(80);
}

void CReport::WriteBlankLine()
{
    WriteReportLine(ReportLine(80).Text() + "\n");
    ++m_State.lineNo;
}

// Only the quantities of the buy/sell pair decide whether totals are pending; the values are not
// checked.
bool CReport::HasTotals(int kind) const { return m_State.totals[kind][0] != 0 || m_State.totals[kind + 1][0] != 0; }

// Writes the buy line and then the sell line of the pair, clearing each afterwards.
void CReport::FlushTotals(int code, int kind)
{
    for (int k : {kind, kind + 1}) {
        WriteTotalsLine(k, code, m_State.totals[k][0], m_State.totals[k][1]);
        m_State.totals[k][0] = m_State.totals[k][1] = 0;
    }
}

// Level 4 keeps security, branch and report totals; level 5 also keeps account and dealer totals.
// A sell adds to the odd kind of each pair. For example, a level-5 sell of 100 for 5000 is added
// to kinds 1, 3, 5, 7 and 11.
void CReport::AddToTotals(bool buy, double quantity, double value)
{
    static constexpr int kCorporate[] = {0, 6, 10};
    static constexpr int kBranch[] = {0, 2, 4, 6, 10};
    const std::span<const int> kinds = m_State.level == 4   ? std::span<const int>(kCorporate)
                                       : m_State.level == 5 ? std::span<const int>(kBranch)
                                                            : std::span<const int>();
    for (int kind : kinds) {
        m_State.totals[kind + (buy ? 0 : 1)][0] += quantity;
        m_State.totals[kind + (buy ? 0 : 1)][1] += value;
    }
}

// Called after a record is written, so the next record's group and book breaks compare against it.
void CReport::RememberGroupKeys(const RecordBlock& block, int32_t dealerId, const std::string& account,
                                const std::string& symbol, const std::string& series, int bookType)
{
    m_State.branchId = block.branch;
    m_State.branchName = block.branchName;
    m_State.dealerId = dealerId;
    m_State.account = account;
    m_State.symbol = symbol;
    m_State.series = series;
    m_State.bookType = bookType;
}

// The first security only sets the keys and writes its heading; `changed` stays unset. An
// unchanged security does nothing. The stored symbol is not updated here, because
// RememberGroupKeys does that after the record.
void CReport::SecurityBreak(int code, const std::string& symbol, const std::string& series, bool groupTotals,
                            bool securityTotalsWritten, bool& changed)
{
    State& st = m_State;
    if (st.symbol.empty() && st.series.empty()) {
        st.symbol = symbol;
        st.series = series;
        WriteSecurityHeading(code, symbol, series);
        return;
    }
    if (symbol == st.symbol && series == st.series)
        return;
    changed = true;
    // A dealer's report accumulates no group totals, so it gets no security totals lines (they
    // could only ever show zeros): a blank line sets the new security apart.
    const bool manager = st.level == 4 || st.level == 5;
    // At branch level the account totals are flushed before the security totals, so the inner
    // group closes first.
    if (groupTotals && st.level == 5 && HasTotals(2))
        FlushTotals(code, 2);
    if (groupTotals && manager) {
        if (!securityTotalsWritten)
            FlushTotals(code, 0);
    } else {
        WriteBlankLine();
    }
    // Six lines are kept free so the security heading is not left alone at the foot of a page.
    RoomCheck(code, 6);
    WriteSecurityHeading(code, symbol, series);
}

// The first book gets its heading and a blank line; the second EmitLine writes the line that the
// first cleared. A new book gets a blank line first. A security change in the same book repeats
// the heading without one. The stored book is updated by RememberGroupKeys, not here.
void CReport::BookBreak(int code, int bookType, bool& securityChanged, bool blankAfterEveryHeading)
{
    State& st = m_State;
    ReportLine line(80);
    const std::string bookText = GetBookTypeText(bookType);
    if (st.bookType == 0) {
        st.bookType = bookType;
        line.Place(0, bookText);
        EmitLine(line);
        EmitLine(line);
    } else if (bookType != st.bookType || securityChanged) {
        if (bookType != st.bookType)
            EmitLine(line);
        RoomCheck(code, 6);
        securityChanged = false;
        line.Place(0, bookText);
        EmitLine(line);
        if (blankAfterEveryHeading)
            EmitLine(line);
    }
}
