// The lines every report kind shares: the exchange heading, the page header, the heading
// lines, and the no-records and end-of-report lines.
#include "reports/CReport.h"

#include "reports/CReportShared.h"
#include "reports/ReportWriting.h"

#include <iterator>

using namespace kz::reportwriting;

// Writes one 80-column line with the exchange heading at column 20 and counts it as one line.
void CReport::WriteExchangeHeading()
{
    ReportLine line(80);
    line.Place(20, kExchangeHeading);
    WriteReportLine(line.Text() + "\n");
    ++m_State.lineNo;
}

// Starts a new page and writes its header in a fixed order: a blank line, the title, the page and
// date captions, any pending data-end block, the market line, the member block, a blank line, the
// column headings, and the branch and dealer heading. Statistics and index pages get the page and
// date captions, statistics pages get the market line, and the three order report codes get the
// member block and the branch and dealer heading. m_State.lineNo tracks the lines written, but
// some pairs are counted differently.
void CReport::WritePageHeader(int code)
{
    const bool ms = IsStatistics(code, m_nMarket);
    const bool ix = code == TC_REPORT_INDEX_DATA;
    const bool order = code == TC_REPORT_OPEN_ORDERS_DATA || code == TC_REPORT_ORDER_LOG_DATA || code == TC_REPORT_TRADES_DATA;
    ++m_State.pageNo;
    // The count restarts at 1 before the first line, so after the leading blank line it stands at
    // 2.
    m_State.lineNo = 1;
    ReportLine line(80);
    WriteReportLine(line.Text() + "\n");
    ++m_State.lineNo;
    // The title line is followed by an empty line; the pair counts as one.
    line.Place(30, GetReportTitle(code, m_nMarket));
    WriteReportLine(line.Text() + "\n\n");
    ++m_State.lineNo;
    const std::string page = std::to_string(m_State.pageNo);
    const std::string date = ReportDate(m_State.reportTime);
    if (ms || ix) {
        ReportLine p(80);
        p.Place(50, kPageCaption);
        p.Place(64, page);
        // The page line is cut right after the page number, which drops the trailing padding; for
        // page 12 the line keeps 64 + 2 = 66 characters.
        WriteReportLine(p.Text().substr(0, 64 + page.size()) + "\n");
        ++m_State.lineNo;
        ReportLine d(80);
        d.Place(50, kDateCaption);
        d.Place(64, date);
        WriteReportLine(d.Text() + "\n");
        ++m_State.lineNo;
    }
    // m_bDataEnd is used only once: it is cleared here and produces three lines (blank, caption,
    // blank), all counted together below.
    if (m_bDataEnd) {
        m_bDataEnd = false;
        const ReportLine blank(80);
        WriteReportLine(blank.Text() + "\n");
        ReportLine caption(80);
        if (m_bMSDRecord)
            caption.Place(1, " ");
        WriteReportLine(caption.Text() + "\n");
        WriteReportLine(blank.Text() + "\n");
        m_State.lineNo += 3;
    }
    if (ms) {
        // The market line counts twice.
        ReportLine market(80);
        // A book type of 0 is shown as book 1, and the book text is cut to 7 characters.
        market.Place(1, std::string("MARKET :") + GetBookTypeText(m_State.bookType == 0 ? 1 : m_State.bookType).substr(0, 7));
        WriteReportLine(market.Text() + "\n");
        m_State.lineNo += 2;
    }
    if (order) {
        ReportLine id(80);
        id.Place(0, "TM ID  :");
        id.Place(12, m_State.memberId);
        id.Place(50, kPageCaption);
        // Order reports put a period after the page number.
        id.Place(64, page + ".");
        WriteReportLine(id.Text() + "\n");
        ReportLine name(80);
        name.Place(0, "TM NAME:");
        name.Place(12, m_State.memberName);
        name.Place(50, kDateCaption);
        name.Place(64, date);
        WriteReportLine(name.Text() + "\n");
        ReportLine user(80);
        user.Place(0, "USER ID:");
        // The user id is left-justified in 4 columns; with precision 0, printf prints nothing for
        // the value 0, so a zero id gives four blanks.
        user.Place(12, Fmt("%-*.0d", 4, m_State.userId));
        // Only levels 4 and 5 get a parenthesised manager label; every other level shows DEALER.
        user.Place(17, m_State.level == 4 ? "(CORPORATE MANAGER)" : m_State.level == 5 ? "(BRANCH MANAGER)" : "DEALER");
        WriteReportLine(user.Text() + "\n");
        m_State.lineNo += 3;
    }
    // The blank line after the member block is written for order reports, and also on page 1 of
    // any report.
    if (order || m_State.pageNo == 1) {
        WriteReportLine(ReportLine(80).Text() + "\n");
        ++m_State.lineNo;
    }
    WriteHeadingLines(code);
    // The lending market's pages go straight from the headings to what follows them.
    if (m_nMarket == 0) {
        WriteReportLine(ReportLine(80).Text() + "\n");
        ++m_State.lineNo;
    }
    // Order reports end the header with the branch and dealer heading, after the column headings.
    if (order)
        WriteBranchDealerHeading();
}

// Writes the column headings for a report code and counts each line. Order reports use 80-column
// lines placed at column 0; statistics and index reports use kWideWidth lines placed at column 1.
// A code that matches none of the branches writes nothing.
void CReport::WriteHeadingLines(int code)
{
    auto wide = [this](const char* text) {
        ReportLine line(kWideWidth);
        line.Place(1, text);
        WriteReportLine(line.Text() + "\n");
        ++m_State.lineNo;
    };
    auto narrow = [this](const char* text) {
        ReportLine line(80);
        line.Place(0, text);
        WriteReportLine(line.Text() + "\n");
        ++m_State.lineNo;
    };
    if (code == TC_REPORT_OPEN_ORDERS_DATA || code == TC_REPORT_ORDER_LOG_DATA) {
        narrow("ORDER NO          B/S         QTY    BAL QTY         PRICE      BAL VALUE");
        narrow("PARTCPT    PRO/CLI      A/C No    TIME      LB TERM  MF QTY ORD DUR TRIG PRICE");
        // Only the third heading line differs: the order log adds the activity and cancel/modify
        // dealer columns.
        narrow(code == TC_REPORT_OPEN_ORDERS_DATA
                   ? "DISCL QTY  DISPL QTY          REMARKS    "
                   : "DISCL QTY  DISPL QTY      REMARKS                    ACTIVITY    CXL/MOD DEALER");
    } else if (code == TC_REPORT_TRADES_DATA) {
        narrow("B/S     ORD NO      TRD NO   TRD QTY     PRICE      TRD VALUE  TIME   A/C NO ");
        narrow("PC CODE     ACTIVITY   ");
    }
    // On market 0 the 52-week high and low share the two heading lines; other markets add a
    // settlement date column and a third LIFETIME line.
    if (IsStatistics(code, m_nMarket)) {
        if (m_nMarket == 0) {
            wide("SYMBOL    SER   PREV      OPEN      HIGH      LOW       CLOSE   EX       QTY    VALUE         PREV 52 WEEK ");
            wide("                CLOSE     PRICE     PRICE     PRICE     PRICE   IND    TRADED (In Lacs)      HIGH       LOW");
        } else {
            wide(" SYMBOL    SER   SETTLEMENT   PREV      OPEN      HIGH      LOW      CLOSE   EX       QTY    VALUE");
            wide("                 DATE        CLOSE     PRICE     PRICE     PRICE     PRICE   IND    TRADED (In Lacs)");
            wide("                                                                                    LIFETIME");
            // TC_REPORT_1833 adds the HIGH LOW line plus a blank 80-column line, and both are
            // counted.
            if (code == TC_REPORT_1833) {
                wide("                                                                                  HIGH   LOW");
                WriteReportLine(ReportLine(80).Text() + "\n");
                ++m_State.lineNo;
            }
        }
    }
    if (code == TC_REPORT_INDEX_DATA) {
        wide("INDEX NAME                   PREV      OPEN      HIGH      LOW       CLOSE     %CHG       PREV 52 WEEK ");
        wide("                             CLOSE     INDEX     INDEX     INDEX     INDEX               HIGH       LOW");
    }
}

namespace {

// The no-records and end lines of each report kind (KindIndex).
struct KindLines
{
    const char* noRecords;
    const char* end;
};
// The entries follow KindIndex's numbering: open orders, order log, trades, market statistics,
// then market indices.
constexpr KindLines kKindLines[] = {
    {"**** NO OPEN ORDER RECORDS FOR THIS REPORT ****", "******   END OF OPEN ORDER  REPORT ******"},
    {"****** NO ORDER LOG RECORDS FOR THIS REPORT ******", "******   END OF ORDER LOG REPORT ******"},
    {"****** NO TRADES DONE TODAY RECORDS FOR THIS REPORT ******", "******   END OF TRADES DONE TODAY REPORT ****** "},
    {"****** NO MARKET STATISTICS RECORDS FOR THIS REPORT ******", "******   END OF MARKET STATISTICS REPORT ******"},
    {"****** NO MARKET INDICES  RECORDS FOR THIS REPORT ******", "******   END OF MARKET INDICES  REPORT ******"},
};

// An index outside the table gives null, so callers write the line without text.
const KindLines* LinesOfKind(int kind)
{
    return kind >= 0 && kind < int(std::size(kKindLines)) ? &kKindLines[kind] : nullptr;
}

} // namespace

void CReport::WriteNoRecordsLine(int code)
{
    // For an unknown kind a blank line is still written and counted.
    const KindLines* lines = LinesOfKind(KindIndex(code, m_nMarket));
    ReportLine line(80);
    if (lines)
        line.Place(20, lines->noRecords);
    WriteReportLine(line.Text() + "\n");
    ++m_State.lineNo;
}

void CReport::WriteEndOfReportLine(int code)
{
    const KindLines* lines = LinesOfKind(KindIndex(code, m_nMarket));
    ReportLine line(80);
    // The blank line is written before the end text is placed, so the same line object carries the
    // end text on the next write; for an unknown kind only this blank line is written.
    WriteReportLine(line.Text() + "\n");
    ++m_State.lineNo;
    if (!lines)
        return;
    // The end line is followed by an empty line; the pair counts as one.
    line.Place(20, lines->end);
    WriteReportLine(line.Text() + "\n\n");
    ++m_State.lineNo;
}
