/*
 * Builds a four-line band of one-row grids and fills it with one security's master record from the
 * common database. The constructor makes one grid per line, and LayoutGrids then sets each grid's
 * column widths and fixed labels from the market's layout table. ShowSecurity reads the record by
 * token and writes value cells through FillCommon, then through FillCM for market 0 or FillZORA
 * for market 1. Values and labels go through the same grid call and differ only in its last
 * argument, so the fills can also write a label beside a value they placed. Esc in any grid hides
 * the band and hands focus back to its parent.
 */
#include "securities/CSecurityDescriptorWnd.h"

#include "controls/CGridCtrl.h"
#include "controls/ControlNotify.h"
#include "core/NotifyCodes.h"
#include "core/UtilTime.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/ldb_records.h"
#include "session/CAppSession.h"

#include <cstring>

namespace {

// Packs red into the low byte, green into the next and blue into the third, the COLORREF byte
// order; DescRgb(254, 244, 213) gives 0xD5F4FE.
constexpr COLORREF DescRgb(int r, int g, int b) { return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16); }
constexpr UINT kDescGridId = 1;
constexpr std::uint32_t kDescGridOptions = 0x45181;
constexpr int kLineTop[] = {0, 16, 32, 48, 65};

// One grid column: its width before scaling and, when non-null, the fixed text the layout writes
// into it.
struct LayoutCell {
    int width;
    const char* label; // null: a value cell (or a label written by the fill)
};

// Widths in 800-pixel units and the labels the layout writes, per line, per market.
const std::vector<LayoutCell>& LayoutOf(int market, int line)
{
    // The capital-market layout, indexed by line. A cell's position in its vector is its grid
    // column, so on the trade line "DPR" is column 6 and its value goes in column 7, and "Mat
    // Date" at 8 is followed by the maturity value at 9.
    static const std::vector<LayoutCell> cm[4] = {
        {{260, nullptr}, {65, "Rate"}, {65, nullptr}, {90, "Face Value"}, {65, nullptr}},
        {{75, "Initial Margin"}, {55, nullptr}, {40, "RLOT"}, {60, nullptr}, {40, "Tick"}, {60, nullptr}, {45, "DPR"},
         {120, nullptr}, {55, "Mat Date"}, {75, nullptr}, {50, "Ex Date"}, {75, nullptr}},
        {{55, "IP Date"}, {75, nullptr}, {55, nullptr}, {75, nullptr}, {55, nullptr}, {75, nullptr}, {55, nullptr},
         {75, nullptr}, {50, nullptr}, {75, nullptr}, {50, "Rec Date"}, {80, nullptr}},
        {{75, "Remarks"}, {300, nullptr}, {30, "ISIN"}, {300, nullptr}},
    };
    // On market 1 the name line carries Settlement Date at columns 1 and 2, which moves Rate and
    // Face Value two columns right (labels at 3 and 5, values at 4 and 6).
    static const std::vector<LayoutCell> zora[4] = {
        {{260, nullptr}, {80, "Settlement Date"}, {80, nullptr}, {65, "Rate"}, {65, nullptr}, {90, "Face Value"}, {65, nullptr}},
        {{75, "Initial Margin"}, {55, nullptr}, {40, "RLOT"}, {60, nullptr}, {40, "Tick"}, {60, nullptr}, {45, "DPR"},
         {120, nullptr}},
        {{80, "Recall Allowed"}, {55, nullptr}, {80, "Repay Allowed"}, {55, nullptr}, {55, "Rec Date"}, {75, nullptr}},
        {{75, "Remarks"}, {300, nullptr}, {30, "ISIN"}, {300, nullptr}},
    };
    // Any market other than 1 gets the capital-market layout. Line must be 0 to 3, since each
    // array has four entries.
    return market == 1 ? zora[line] : cm[line];
}

QString FixedText(const char* text, std::size_t width)
{
    // Reads at most width bytes, so a fixed-size record field with no terminating zero is cut at
    // the field's end. The bytes are taken as Latin-1.
    return QString::fromLatin1(text, qsizetype(strnlen(text, width)));
}

} // namespace

CSecurityDescriptorWnd::CSecurityDescriptorWnd(int market, QWidget* parent) : QWidget(parent), m_nMarket(market)
{
    setObjectName(QStringLiteral("CSecurityDescriptorWnd"));
    setAutoFillBackground(true);
    // Starts as wide as the parent (800 with none) and kBandHeight tall; the grids take this width
    // less 4.
    resize(parent ? parent->width() : 800, kBandHeight);
    const int width = std::max(0, this->width() - 4);
    for (int line = 0; line < LineCount; ++line) {
        // Trade and date lines get 12 columns and the others 11, enough for every cell either
        // layout lists on that line.
        const unsigned columns = (line == TradeLine || line == DateLine) ? 12 : 11;
        const QRect r(0, kLineTop[line], width, kLineTop[line + 1] - kLineTop[line]);
        m_pGrids[line] = new CGridCtrl(r, this, kDescGridId, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 3, columns, gApp.GetFont(3),
                                       DescRgb(255, 0, 0), DescRgb(254, 244, 213), DescRgb(0, 0, 255),
                                       DescRgb(254, 244, 213), QString(), kDescGridOptions);
    }
    // Must follow the loop, because LayoutGrids dereferences every m_pGrids entry.
    LayoutGrids();
}

CSecurityDescriptorWnd::~CSecurityDescriptorWnd() = default;

void CSecurityDescriptorWnd::LayoutGrids()
{
    // Scales the layout widths by the session's x factor; with 1.25 the 260-wide name column
    // becomes 325 pixels.
    const double scale = gApp.m_fXFactor;
    for (int line = 0; line < LineCount; ++line) {
        CGridCtrl* g = m_pGrids[line];
        g->EnableCellToolTips(1);
        g->SetGridLineColor(DescRgb(254, 244, 213), 1);
        g->SetHorzLineWidth(1);
        g->SetRowCount(1);
        g->SetRowHeight(0, 16);
        g->SetVertLineWidth(0);
        // Only columns listed in the layout get a width here; any further grid columns keep the
        // grid's own width.
        const auto& cells = LayoutOf(m_nMarket, line);
        for (int c = 0; c < int(cells.size()); ++c) {
            g->SetColumnWidth(c, int(cells[std::size_t(c)].width * scale), 0);
            if (cells[std::size_t(c)].label)
                g->SetCellText(0, c, QString::fromLatin1(cells[std::size_t(c)].label), 0);
        }
    }
}

void CSecurityDescriptorWnd::resizeEvent(QResizeEvent*)
{
    const int width = std::max(0, this->width() - 4);
    // Keeps each grid at its fixed top and height and stretches it to the new width; the column
    // widths from LayoutGrids are left as they were.
    for (int line = 0; line < LineCount; ++line)
        m_pGrids[line]->setGeometry(0, kLineTop[line], width, kLineTop[line + 1] - kLineTop[line]);
}

QString CSecurityDescriptorWnd::CellText(int line, int column) const
{
    const CGridCtrl* g = Grid(line);
    // Grid gives null for a line outside 0 to 3, which yields an empty string.
    return g ? g->GetCellText(0, column) : QString();
}

// Value and Label write the same cell and differ only in the last SetCellText argument: 1 for
// values, 0 for labels, as LayoutGrids uses.
void CSecurityDescriptorWnd::Value(int line, int column, const QString& text) { m_pGrids[line]->SetCellText(0, column, text, 1); }
void CSecurityDescriptorWnd::Label(int line, int column, const QString& text) { m_pGrids[line]->SetCellText(0, column, text, 0); }

void CSecurityDescriptorWnd::Hundredths(int line, int column, int32_t value)
{
    // Zero or negative amounts leave the cell untouched; 1250 is shown as 12.50.
    if (value > 0)
        Value(line, column, QString::asprintf("%2.2f", value / 100.0));
}

bool CSecurityDescriptorWnd::Date(int line, int column, int32_t hostTime)
{
    // A date of 0 would format as today; an unset date stays empty.
    if (hostTime <= 0)
        return false;
    char text[16] = {};
    // A date the host formatter rejects also leaves the cell empty and returns false, so callers
    // add a label only beside a date that was written.
    if (!UtilTime::FormatHostDate(static_cast<uint32_t>(hostTime), text))
        return false;
    Value(line, column, QString::fromLatin1(text));
    return true;
}

void CSecurityDescriptorWnd::ShowSecurity(int32_t token)
{
    // Only markets 0 and 1 have fill code; any other market keeps just the layout labels.
    if (m_nMarket != 0 && m_nMarket != 1)
        return;
    CKovaPlusDB* db = GetKovaPlusDB();
    ldb_security_info s{};
    // A nonzero result means no record. Nothing is written then, and nothing written earlier is
    // cleared here either.
    if (!db || db->GetSecurityInfo(token, &s) != 0)
        return;
    FillCommon(s);
    if (m_nMarket == 0)
        FillCM(s);
    else
        FillZORA(s);
}

void CSecurityDescriptorWnd::FillCommon(const ldb_security_info& s)
{
    const bool zora = m_nMarket == 1;
    Value(NameLine, 0, FixedText(s.company_name, 25));
    // The Rate and Face Value columns depend on the layout: columns 2 and 4 on market 0, columns 4
    // and 6 on market 1.
    Hundredths(NameLine, zora ? 4 : 2, s.rate);
    Hundredths(NameLine, zora ? 6 : 4, s.face_value);
    Hundredths(TradeLine, 1, s.initial_margin);
    // A lot of 0 or less leaves the RLOT value empty.
    if (s.regular_lot > 0)
        Value(TradeLine, 3, QString::asprintf("%2d", s.regular_lot));
    Hundredths(TradeLine, 5, s.tick_size);
    // The price range is stored as text; an empty field leaves the cell blank.
    if (s.dpr[0] != '\0')
        Value(TradeLine, 7, FixedText(s.dpr, 20));
    Value(RemarksLine, 1, FixedText(s.remarks, 25));
    Value(RemarksLine, 3, FixedText(s.isin, 12));
}

void CSecurityDescriptorWnd::FillCM(const ldb_security_info& s)
{
    // Maturity and ex dates fill the value cells to the right of the "Mat Date" and "Ex Date"
    // labels at columns 8 and 10.
    Date(TradeLine, 9, s.maturity_date);
    Date(TradeLine, 11, s.ex_date);
    Date(DateLine, 1, s.ip_date);
    // Book-closure dates appear only when there is a record date and a start date. Each BC label
    // is written only if its own date was formatted, so a missing end date shows the start alone.
    if (s.record_date > 0) {
        Label(DateLine, 10, QStringLiteral("Rec Date"));
        Date(DateLine, 11, s.record_date);
        if (s.bc_start > 0) {
            if (Date(DateLine, 3, s.bc_start))
                Label(DateLine, 2, QStringLiteral("BC Start"));
            if (Date(DateLine, 5, s.bc_end))
                Label(DateLine, 4, QStringLiteral("BC End"));
        }
    }
    // No-delivery dates do not depend on the record date. Columns 6 and 8 have no label in the
    // layout and get one only beside a date that was written.
    if (s.nd_start > 0) {
        if (Date(DateLine, 7, s.nd_start))
            Label(DateLine, 6, QStringLiteral("ND Start "));
        if (Date(DateLine, 9, s.nd_end))
            Label(DateLine, 8, QStringLiteral("ND End"));
    }
}

void CSecurityDescriptorWnd::FillZORA(const ldb_security_info& s)
{
    // On market 1, column 2 of the name line sits after the Settlement Date label and takes
    // expiry_date.
    Date(NameLine, 2, s.expiry_date);
    // Shows Y only for the byte '1'; any other byte, zero included, shows N.
    Value(DateLine, 1, s.recall_allowed == '1' ? QStringLiteral("Y") : QStringLiteral("N"));
    Value(DateLine, 3, s.repay_allowed == '1' ? QStringLiteral("Y") : QStringLiteral("N"));
    // Date is tried only for a positive record date, and the label follows only a written date.
    // The layout already put "Rec Date" at column 4.
    if (s.record_date > 0 && Date(DateLine, 5, s.record_date))
        Label(DateLine, 4, QStringLiteral("Rec Date"));
}

void CSecurityDescriptorWnd::CloseTask()
{
    hide();
    // Focus goes back to the parent so keyboard input carries on there after the band disappears.
    if (QWidget* owner = parentWidget())
        owner->setFocus(Qt::OtherFocusReason);
}

LRESULT CSecurityDescriptorWnd::OnControlNotify(WPARAM wParam, NMHDR* pHdr)
{
    // Only notifications from the grids' id are handled; every path returns 1.
    if (!pHdr || wParam != kDescGridId)
        return 1;
    // The grid's notification starts with this header. For KeyDown, value2 holds the key code, and
    // 27 is Esc.
    const auto* n = reinterpret_cast<GCNOTIFY*>(pHdr);
    switch (int(pHdr->code)) {
    case GridNotify::LButtonDown:
    case GridNotify::RButtonDown:
        // A mouse press in any of the four grids repaints the whole band.
        repaint();
        break;
    case GridNotify::KeyDown:
        if (n->value2 == 27)
            CloseTask();
        break;
    default: break;
    }
    return 1;
}
