// The market inquiry window's cells: the two label layouts, the values of one reply with every
// figure formatted, the year high-low store, and the print lines.
#include "depth/CMktInq.h"

#include "controls/CGridCtrl.h"
#include "controls/CKovaPlusTip.h"
#include "core/UtilTime.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/ldb_records.h"
#include "session/CAppSession.h"
#include "shell/ReportPrinting.h"

#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace mktinq_display {

// One caption cell of the form, with its text in the market 0 layout (cm) and the market 1 layout
// (zora). A null text leaves that cell without a caption in that layout.
struct Label
{
    int row, col;
    const char* cm;
    const char* zora;
};

// Captions sit in even columns, and ShowReply writes each value into the odd column to its right.
// The layouts differ only at row 2 column 8, captioned in market 1 alone, and at the year figures,
// which market 1 calls lifetime.
constexpr Label kLabels[] = {
    {2, 0, "INST.", "INST."},         {2, 4, "SYMBOL", "SYMBOL"},       {2, 6, "SERIES", "SERIES"},
    {2, 8, nullptr, "Settlement Date"},
    {3, 0, "Sec.Stat.", "Sec.Stat."}, {3, 2, "Sec.Ind.", "Sec.Ind."},   {3, 4, "Close", "Close"},
    {3, 6, "Open", "Open"},           {3, 8, "High", "High"},           {3, 10, "Low", "Low"},
    {4, 0, "LTT", "LTT"},             {4, 2, "LTD", "LTD"},             {4, 4, "LTQ", "LTQ"},
    {4, 6, "LTP", "LTP"},             {4, 8, "Chg.Ind", "Chg.Ind"},     {4, 10, "Chg. %", "Chg. %"},
    {5, 0, "Tr.Qty.", "Tr.Qty."},     {5, 2, "Yr High", "Lft. High"},   {5, 4, "Yr Low", "Lft. Low"},
    {6, 2, "Best", "Best"},           {6, 4, "Buy Pr", "Buy Pr"},       {6, 6, "Sell Pr", "Sell Pr"},
    {6, 8, "Best", "Best"},           {7, 2, "Buy Qty", "Buy Qty"},     {7, 8, "Sell Qty", "Sell Qty"},
};

constexpr int kWidths[2][CMktInq::kCols] = {
    {55, 70, 55, 85, 55, 90, 55, 70, 55, 70, 43, 80},
    {55, 70, 55, 85, 55, 90, 55, 70, 70, 70, 43, 80},
};

struct Tip
{
    int row, firstCol, lastCol;
    const char* cm;
    const char* zora;
};

// ToolTipText takes the first entry covering a cell. The settlement date entry's market 0 text is
// empty, so AddToolTips gives those cells no tip in that layout.
constexpr Tip kTips[] = {
    {2, 0, 1, "Instrument", "Instrument"},
    {2, 4, 5, "Symbol", "Symbol"},
    {2, 6, 7, "Series", "Series"},
    {2, 8, 9, "", "Settlement Date"},
    {3, 0, 1, "Security Status", "Security Status"},
    {3, 2, 3, "Security Indicator", "Security Indicator"},
    {3, 4, 5, "Closing Price", "Closing Price"},
    {3, 6, 7, "Opening Price", "Opening Price"},
    {3, 8, 9, "High Price", "High Price"},
    {3, 10, 11, "Low Price", "Low Price"},
    {4, 0, 1, "Last Traded Time", "Last Traded Time"},
    {4, 2, 3, "Last Traded Date", "Last Traded Date"},
    {4, 4, 5, "Last Traded Quantity", "Last Traded Quantity"},
    {4, 6, 7, "Last Traded Price", "Last Traded Price"},
    {4, 8, 9, "NetChgFromCPInd", "NetChgFromCPInd"},
    {4, 10, 11, "NetChgFromCP", "NetChgFromCP"},
    {5, 0, 1, "Traded Quantity", "Traded Quantity"},
    {5, 2, 3, "Year High Price", "Lifetime High Price"},
    {5, 4, 5, "Year Low Price", "Lifetime Low Price"},
    {6, 2, 3, "Best Buy Quantity", "Best Buy Quantity"},
    {7, 2, 2, "Best Buy Quantity", "Best Buy Quantity"},
    {6, 4, 5, "Buy Price", "Buy Price"},
    {6, 6, 7, "Sell Price", "Sell Price"},
    {6, 8, 9, "Best Sell Quantity", "Best Sell Quantity"},
    {7, 8, 8, "Best Sell Quantity", "Best Sell Quantity"},
};

// The field may fill its array with no NUL; strnlen stops at N, so the read never passes the
// array's end.
template <std::size_t N>
QString RowText(const char (&field)[N])
{
    return QString::fromLatin1(field, int(strnlen(field, N)));
}

} // namespace mktinq_display

using namespace mktinq_display;

void CMktInq::LayoutCells(int market)
{
    // Any market other than 1 gets the market 0 layout. Every cell is emptied first so nothing of
    // an earlier layout or reply is left.
    const int m = market == 1 ? 1 : 0;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c)
            m_pGrid->SetCellText(r, c, QString(), 0);
    for (int c = 0; c < kCols; ++c)
        m_pGrid->SetColumnWidth(c, int(kWidths[m][c] * gApp.m_fXFactor), 1);
    for (const Label& l : kLabels) {
        const char* text = m == 0 ? l.cm : l.zora;
        if (text)
            m_pGrid->SetCellText(l.row, l.col, QString::fromLatin1(text), 1);
    }
    for (int r = 4; r <= 6; ++r)
        for (int c = 1; c < kCols; c += 2)
            m_pGrid->SetCellText(r, c, QString(), 1);
    ApplyPalette();
}

// The columns at the layout's widths, each at least as wide as its cells show whole, narrowed
// alike where together they come to more than the grid shows, none below what its cells show:
// the layout's widths fill the grid at every screen, and at 1024 pixels "Settlement Date" lay
// cut in its column while others had room to spare.
void CMktInq::FitColumns(int market)
{
    const int m = market == 1 ? 1 : 0;
    // Each column's sum includes the vertical line width when the grid draws lines, so the totals
    // compare with the grid's real room.
    const int vl = (m_pGrid->GetOptions() & GC_VERTLINES) ? m_pGrid->GetVertLineWidth() : 0;
    int want[kCols] = {}, least[kCols] = {};
    int total = 0, leastTotal = 0;
    for (int c = 0; c < kCols; ++c) {
        int fit = 0;
        for (int r = 0; r < kRows; ++r)
            if (const QString text = m_pGrid->GetCellText(r, c); !text.trimmed().isEmpty())
                fit = std::max(fit, m_pGrid->CellFitWidth(c, text));
        // A column never wants less than its widest non-blank cell. A column of blank cells has a
        // least width of 0.
        want[c] = std::max(int(kWidths[m][c] * gApp.m_fXFactor), fit);
        least[c] = fit;
        total += want[c] + vl;
        leastTotal += least[c] + vl;
    }
    int room = m_pGrid->contentsRect().width();
    if (m_pGrid->IsVertScrollBarShown())
        room -= m_pGrid->verticalScrollBar()->sizeHint().width();
    // share is the fraction of each column's spare width (want minus least) that is cut. Example:
    // want total 900, least total 600 and room 750 give share 150 / 300 = 0.5. It is 0 when all
    // fits, and capped at 1 when even the least widths overflow.
    const double share = total > room && total > leastTotal ? std::min(1.0, double(total - room) / double(total - leastTotal)) : 0.0;
    for (int c = 0; c < kCols; ++c) {
        // Rounding the cut up keeps the sum within the room. Example: want 100, least 60 at share
        // 0.5 gives 100 - ceil(20.0) = 80.
        const int width = want[c] - int(std::ceil((want[c] - least[c]) * share));
        if (width != m_pGrid->GetColumnWidth(c))
            m_pGrid->SetColumnWidth(c, width, 1);
    }
}

QString CMktInq::ToolTipText(int market, int row, int col)
{
    for (const Tip& t : kTips)
        if (t.row == row && col >= t.firstCol && col <= t.lastCol)
            return QString::fromLatin1(market == 1 ? t.zora : t.cm);
    return QString();
}

// Any earlier tip control is replaced. Each covered cell gets its own rectangle, numbered from 1
// in row order, taken from the cells' visible rectangles at the time of the call.
void CMktInq::AddToolTips(int market)
{
    m_pTips = std::make_unique<CKovaPlusTip>();
    m_pTips->Create(this);
    unsigned id = 1;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c) {
            const QString text = ToolTipText(market, r, c);
            if (!text.isEmpty())
                m_pTips->AddToolRect(m_pGrid, text, m_pGrid->GetVisibleCellRect(r, c, 0), id++);
        }
}

void CMktInq::SetValueCell(int row, int col, const QString& text)
{
    m_pGrid->SetCellText(row, col, text, 1);
    m_pGrid->SetCellAlignment(row, col, 0);
    m_pGrid->SetCellHighlightBk(row, col, 1);
    m_pGrid->SetCellHighlightText(row, col, 1);
}

// Hundredths to two decimals, cut rather than rounded: %f prints six decimals and the text ends
// three characters after the point. Example: 123456 gives 1234.560000, shown as 1234.56. Values
// above 999999.99 show ***.
QString CMktInq::FormatPrice(int32_t hundredths)
{
    const double value = hundredths / 100.0;
    if (value > 999999.99)
        return QStringLiteral("***");
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    const char* point = std::strchr(text, '.');
    if (point)
        text[std::min<std::size_t>(std::size_t(point - text) + 3, sizeof text - 1)] = '\0';
    return QString::fromLatin1(text);
}

QString CMktInq::FormatCount(int64_t count)
{
    // Nine digits at most; negative counts print as they are.
    if (count > 999999999)
        return QStringLiteral("***");
    return QString::number(count);
}

QString CMktInq::FormatQty64(int64_t quantity)
{
    // Only the largest int64_t is starred; every other quantity prints in full.
    if (quantity == std::numeric_limits<int64_t>::max())
        return QStringLiteral("***");
    return QString::number(quantity);
}

QString CMktInq::StatusLetter(int16_t status)
{
    // Status 1 or 4 shows p and 3 shows S. Any other value, including the -1 of a failed status
    // lookup, shows blank.
    if (status == 1 || status == 4)
        return QStringLiteral("p");
    if (status == 3)
        return QStringLiteral("S");
    return QString();
}

int CMktInq::StoreYearHighLow(uint32_t token, int32_t high, int32_t low)
{
    // Returns -1 without a database, else UpdateYearHighLowData's result.
    CKovaPlusDB* db = GetKovaPlusDB();
    if (!db)
        return -1;
    ldb_year_high_low_info record{};
    record.token = int32_t(token);
    record.year_high = high;
    record.year_low = low;
    return db->UpdateYearHighLowData(token, &record);
}

void CMktInq::ShowReply(int market, const mktinq::MKTINQ_FIGURES& f, bool fromDatabase)
{
    const bool zora = market == 1;
    m_bFromHost = 1;
    const uint32_t token = m_InquiryRow.token;
    // A capital-market reply built from the local database has no year high and low of its own.
    if (zora || !fromDatabase)
        StoreYearHighLow(token, f.yearHigh, f.yearLow);

    // Three spaces unless the lookup returns 0, in which case the first three characters read.
    char indicator[5] = "    ";
    if (CKovaPlusDB* db = GetKovaPlusDB()) {
        char read[4] = {' ', ' ', ' ', '\0'};
        if (db->GetSecurityIndicator(int32_t(token), read) == 0)
            std::memcpy(indicator, read, 3);
    }
    indicator[3] = '\0';

    QString series = RowText(m_InquiryRow.series);
    // XX in any case shows blank.
    if (series.compare(QLatin1String("XX"), Qt::CaseInsensitive) == 0)
        series.clear();

    char date[16] = {}, time[16] = {};
    if (f.lastTime != 0) {
        UtilTime::FormatHostDateTime(f.lastTime, date, time);
    } else {
        // With no last trade time the date and time show as 11 and 8 spaces. The final byte of
        // each buffer is forced to NUL whatever the formatter wrote.
        std::memset(date, ' ', 11);
        std::memset(time, ' ', 8);
    }
    date[sizeof date - 1] = time[sizeof time - 1] = '\0';
    const QString timeText = QString::fromLatin1(time).left(5);

    SetValueCell(2, 1, RowText(m_InquiryRow.instrument));
    SetValueCell(2, 5, RowText(m_InquiryRow.symbol));
    SetValueCell(2, 7, series);
    if (zora)
        SetValueCell(2, 9, RowText(m_InquiryRow.settlementDate));
    SetValueCell(3, 1, StatusLetter(f.status));
    SetValueCell(3, 3, QString::fromLatin1(indicator));
    SetValueCell(3, 5, FormatPrice(f.close));
    SetValueCell(3, 7, FormatPrice(f.open));
    SetValueCell(3, 9, FormatPrice(f.high));
    SetValueCell(3, 11, FormatPrice(f.low));
    SetValueCell(4, 1, timeText);
    SetValueCell(4, 3, QString::fromLatin1(date));
    SetValueCell(4, 5, FormatCount(f.lastQty));
    SetValueCell(4, 7, FormatPrice(f.lastPrice));
    SetValueCell(4, 9, f.changeInd ? QString(QChar::fromLatin1(f.changeInd)) : QString());
    char percent[32];
    // percent is in hundredths: 1234 shows 12.34, -5 shows -0.05.
    std::snprintf(percent, sizeof percent, "%.2f", f.percent / 100.0);
    SetValueCell(4, 11, QString::fromLatin1(percent));
    // Market 1 quantities are 32-bit and capped at nine digits; market 0 ones are starred only at
    // the int64_t maximum.
    SetValueCell(5, 1, zora ? FormatCount(f.tradedQty) : FormatQty64(f.tradedQty));
    // Market 0 shows its year figures as *** whatever the reply carries.
    SetValueCell(5, 3, zora ? FormatPrice(f.yearHigh) : QStringLiteral("***"));
    SetValueCell(5, 5, zora ? FormatPrice(f.yearLow) : QStringLiteral("***"));
    SetValueCell(6, 3, zora ? FormatCount(f.buyQty) : FormatQty64(f.buyQty));
    SetValueCell(6, 5, FormatPrice(f.buyPrice));
    SetValueCell(6, 7, FormatPrice(f.sellPrice));
    SetValueCell(6, 9, zora ? FormatCount(f.sellQty) : FormatQty64(f.sellQty));
}

bool CMktInq::PreparePrint()
{
    // The print view is shared: while it prints, its lines stay as they are.
    if (!reportprint::Available())
        return false;
    QStringList rows;
    // The whole form: the window is laid out to show all of it.
    m_pGrid->GetRangeText(&rows, -1, -1, -1, -1, 0, 1, QStringLiteral("  "));
    // Three fixed lines come first; then each grid row follows an empty line and ends in two
    // spaces.
    QStringList lines{QStringLiteral("MARKET  INQUIRY"), QStringLiteral("End of Market Inquiry"), QString()};
    for (const QString& row : rows)
        lines << QString() << row + QStringLiteral("  ");
    m_PrintLines = lines;
    return true;
}

void CMktInq::PrintReport(bool preview)
{
    // When PreparePrint refuses nothing prints, and the lines from the last preparation stay as
    // they were.
    if (!PreparePrint())
        return;
    if (preview)
        reportprint::Preview(m_PrintLines, true);
    else
        reportprint::Print(m_PrintLines, true);
}
