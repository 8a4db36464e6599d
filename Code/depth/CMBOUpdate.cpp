// The market-by-order window's receiving side: the reply, the order-depth broadcasts and the
// status messages, matched to the window's security, book and auction, and the grids rewritten
// with each changed figure coloured by the direction of its change.
#include "depth/CMBO.h"

#include "controls/CGridCtrl.h"
#include "core/HostBytes.h"
#include "core/UtilText.h"
#include "localdb/UtilVocab.h"
#include "hostcomm/HostMessage.h"
#include "localdb/CKovaPlusDB.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindowMessages.h"
#include "session/CUtilBlocks.h"
#include "shell/CUtilSession.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {


// Reads a fixed-size text field that need not end in a NUL: strnlen stops at size, so a full
// three-byte field with no terminator gives three characters and nothing beyond the field is read.
QString MboFixed(const char* text, std::size_t size) { return QString::fromLatin1(text, qsizetype(strnlen(text, size))); }

// Prices travel as whole hundredths and are shown with two decimals: 10115 gives "101.15" and -5
// gives "-0.05".
QString MboHundredths(int64_t value)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.2f", double(value) / 100.0);
    return QString::fromLatin1(buf);
}

// The buffer starts zeroed, so whatever FormatAmountInt leaves unwritten still ends the string.
QString MboAmount(int32_t hundredths)
{
    char buf[48] = {};
    UtilText::FormatAmountInt(hundredths, buf, 0);
    return QString::fromLatin1(buf);
}

QString MboQuantity(int64_t qty)
{
    char buf[48] = {};
    UtilText::FormatQuantity(double(qty), buf);
    return QString::fromLatin1(buf);
}

// Mark 1 puts an asterisk and seven blanks before the figure. The figure is right-aligned in
// twelve places with no decimals, so 2500 becomes eight blanks and "2500".
QString MboTotal(int64_t qty, uint16_t mark)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, mark == 1 ? "*       %12.0f" : "%12.0f", double(qty));
    return QString::fromLatin1(buf);
}


} // namespace

// Turns a cell's text back into a number so that a new value can be compared with what the cell
// showed. Leading blanks and tabs are skipped. Text that does not begin with a digit, or with a
// sign or point followed by more, reads 0, so blanks, "ATO", "ATA" and totals written with the
// asterisk all read 0. Values that are not finite or that exceed 9e15 also read 0, which keeps the
// hundredths product inside int64. Whole numbers are truncated: "12.7" reads 12.
int64_t CMBO::ReadCellNumber(const QString& text, bool hundredths)
{
    const QByteArray latin = text.toLatin1();
    const char* s = latin.constData();
    while (*s == ' ' || *s == '\t')
        ++s;
    if (!((*s >= '0' && *s <= '9') || ((*s == '-' || *s == '+' || *s == '.') && s[1] != '\0')))
        return 0;
    char* end = nullptr;
    const double v = std::strtod(s, &end);
    if (end == s || !std::isfinite(v) || std::fabs(v) > 9.0e15)
        return 0;
    // Rounded, not truncated: 101.15 is 10115 hundredths, though the double is a hair below.
    return hundredths ? std::llround(v * 100.0) : static_cast<int64_t>(v);
}

// Commands whose id falls from CmdConfigureColour to CmdHeader are handled here and reported as
// handled with 1. Every other message, including other commands, goes to the base view.
LRESULT CMBO::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DATA_BLOCK)
        return OnDataBlock(wParam, lParam);
    if (message == WM_MBO_DATA)
        return OnMBOData(wParam, lParam);
    if (message == WM_APPLY_COLOURS) {
        ApplyColours();
        return 0;
    }
    if (message == WM_COMMAND) {
        const int id = int(wParam & 0xFFFF);
        if (id >= CmdConfigureColour && id <= CmdHeader) {
            OnMenuCommand(id);
            return 1;
        }
    }
    return CMDIChildView::WindowProc(message, wParam, lParam);
}

// The low byte of wParam names the market. A message shorter than the host header is dropped. One
// carrying an error code is shown for either market, before the market test, and only market 0
// reaches HandleMessage. The return is 1 whatever the block held.
LRESULT CMBO::OnDataBlock(WPARAM wParam, LPARAM lParam)
{
    // A window made without criteria is told what to leave out by its first message.
    if (!m_RouteFilter.IsFor(GetSafeHwnd()))
        PublishRouteFilter();
    const int market = int(wParam & 0xFF);
    CUtilBlocks::ConsumeDataBlock(wParam, lParam, [&](const unsigned char* message, std::size_t length) {
        if (length < std::size_t(hostmsg::kHeaderSize))
            return;
        if (hostmsg::GetErrorCode(message) != 0) {
            ShowHostError(message, length, market);
            return;
        }
        // The lending market's broadcasts reach this window too; their layout is not ours.
        if (market != 0)
            return;
        HandleMessage(message, length);
    });
    return 1;
}

// CUtilSession builds the host's error text for this reply and market, and it is shown in a
// message box with only an OK button.
void CMBO::ShowHostError(const uint8_t* message, std::size_t length, int market)
{
    QString text;
    CUtilSession::GetReplyErrorTextString(reinterpret_cast<const char*>(message), length, text, i16(market), 1);
    kz::MessageBox(text, QStringLiteral("KOVAZORA"), MB_OK | MB_ICONEXCLAMATION);
}

// True means the message is not this window's to apply. Anything IsDepthBroadcast rejects is never
// passed over, while a broadcast shorter than the layout's size always is, so no field is read
// past the end. With criteria, the big-endian token, the book type and, in the auction book only,
// the auction number are compared at the layout's offsets: a window on auction 7 passes over a
// broadcast for auction 8 of the same token and book.
bool CMBO::PassesOver(const uint8_t* message, std::size_t length) const
{
    if (!depth::IsDepthBroadcast(hostmsg::GetTransactionCode(message)))
        return false;
    const mbomsg::Layout& l = mbomsg::BroadcastLayout();
    if (length < l.size)
        return false;
    if (!HasCriteria())
        return true;
    const uint32_t token = hostmsg::LoadBE<uint32_t>(message + l.token);
    const int16_t book = static_cast<int16_t>(hostmsg::LoadBE<uint16_t>(message + l.bookType));
    const uint16_t auction = hostmsg::LoadBE<uint16_t>(message + l.auctionNo);
    return token != m_nToken || book != m_nBookType ||
           (m_nBookType == mbomsg::kAuctionBook && auction != uint16_t(m_nAuctionNo));
}

void CMBO::HandleMessage(const uint8_t* message, std::size_t length)
{
    // Every security's depth reaches the window; most of a busy feed is someone else's.
    if (PassesOver(message, length)) {
        // A skipped broadcast also counts as proof that depth now comes from the host, so the
        // first one narrows the route filter.
        MarkRepliesFromHost();
        return;
    }
    switch (hostmsg::GetTransactionCode(message)) {
    case TC_MBO_INQUIRY_RESPONSE:
    case TC_BCAST_MBO_MBP_UPDATE:
    case TC_BCAST_MBO_MBP_UPDATE_2: {
        mbomsg::MBODecoded decoded;
        // A message that fails to decode is not applied but still marks replies as the host's.
        if (mbomsg::DecodeMBOMessage(message, length, &decoded))
            ApplyMessage(decoded);
        // Every 1011 after the first is the host's.
        MarkRepliesFromHost();
        break;
    }
    case TC_BCAST_AUCTION_STATUS: OnAuctionStatus(message, length); break;
    case depth::kSecurityOpenCM:
    case depth::kSecurityOpenZORA: SetOpenStatus(message, length); break;
    // Trading status messages are ignored here and take effect only through the handler's posts in
    // OnMBOData.
    case depth::kTradingStatusCM:
    case depth::kTradingStatusZORA:
    default: break;
    }
}

// Acts once: the first call sets m_bSwapReply and republishes the filter, and later calls return
// at once while the flag stays set.
void CMBO::MarkRepliesFromHost()
{
    if (m_bSwapReply)
        return;
    m_bSwapReply = 1;
    PublishRouteFilter();
}

void CMBO::PublishRouteFilter()
{
    // Until a depth broadcast has marked later replies as the host's, every one is wanted.
    if (!m_bSwapReply) {
        m_RouteFilter.SetNone(GetSafeHwnd());
        return;
    }
    // Market 0's entry holds whether criteria exist, the token's offset and the size a broadcast
    // must reach. Market 1's entry is switched off.
    const mbomsg::Layout& l = mbomsg::BroadcastLayout();
    ROUTE_FILTER filter;
    filter.codes[0] = TC_BCAST_MBO_MBP_UPDATE;
    filter.codes[1] = TC_BCAST_MBO_MBP_UPDATE_2;
    filter.token = m_nToken;
    // Without criteria every whole broadcast is passed over; the book type and the auction are
    // still the window's to compare. The lending market's are never read.
    filter.market[0] = {HasCriteria(), static_cast<u16>(l.token), static_cast<u16>(l.size)};
    filter.market[1] = {false, 0, 0};
    m_RouteFilter.Set(GetSafeHwnd(), filter);
}

// Clears the header and the display rows but leaves m_OrderRows as they were.
void CMBO::ResetBook()
{
    m_Header = MBO_HEADER{};
    std::fill(std::begin(m_DisplayRows), std::end(m_DisplayRows), MBO_ROW{});
}

void CMBO::ApplyMessage(const mbomsg::MBODecoded& d)
{
    // The auction number tells auctions apart in the auction book only.
    if (!HasCriteria() || d.token != m_nToken || d.bookType != m_nBookType ||
        (m_nBookType == mbomsg::kAuctionBook && d.auctionNo != uint16_t(m_nAuctionNo)))
        return;
    // The reset comes after the match test, so only a matching message can clear the book.
    ResetBook();
    CKovaPlusDB* db = GetKovaPlusDB();
    ldb_security_info sec{};
    // With no database or an unknown security, the book stays cleared in memory while the grids
    // keep what they last showed, since ShowBook is not reached.
    if (!db || db->GetSecurityData(int32_t(d.token), &sec) != 0)
        return;
    m_Header = d.header;
    // Copies one byte less than the field, leaving the last byte as the decoded header had it.
    // MboFixed bounds every later read of these fields.
    std::memcpy(m_Header.szInstrument, sec.instrument_name, sizeof m_Header.szInstrument - 1);
    std::memcpy(m_Header.szSymbol, sec.symbol, sizeof m_Header.szSymbol - 1);
    // The series copy takes the smaller of the field size less one and the record's series size.
    std::memcpy(m_Header.szSeries, sec.series, std::min(sizeof m_Header.szSeries - 1, sizeof sec.series));
    const int book = d.bookType;
    // Book types 1 to 4 share slot 0, and 5, 6 and 7 take slots 1, 2 and 3. Any other book gets
    // status 0. Book 6, for example, reads sec.market[2].status.
    const int slot = book >= 1 && book <= 4 ? 0 : book == 5 ? 1 : book == 6 ? 2 : book == 7 ? 3 : -1;
    m_Header.nTradingStatus = slot >= 0 ? uint16_t(sec.market[slot].status) : 0;
    // The previous letter goes in with the number, so the helper can hand it back when the status
    // carries none.
    m_cTradingStatus = mbomsg::TradingStatusLetter(m_Header.nTradingStatus, m_cTradingStatus);
    for (int r = 0; r < kMBORows; ++r) {
        // Both copies take the decoded rows, but ShowOrderRow and BlankUnusedRows read only the
        // display rows.
        m_OrderRows[r] = d.rows[r];
        m_DisplayRows[r] = d.rows[r];
    }
    ShowBook();
}

void CMBO::ShowBook()
{
    // The header comes first, then the blanking of unused levels, then every entry with the
    // kMBORows buy indexes before the sell ones, then the totals.
    ShowHeader();
    BlankUnusedRows();
    for (int i = 0; i < 2 * kMBORows; ++i)
        ShowOrderRow(i);
    ShowTotals();
    // The order grids do not draw a changed cell themselves (no auto redraw): their owner
    // invalidates them once the whole book is written, or the orders would stay as first shown
    // until something else repainted them.
    m_pBuyGrid->viewport()->update();
    m_pSellGrid->viewport()->update();
}

// Sets both the text and the background highlight to the pair and records it in m_Pairs, keyed by
// the grid's control id, row and column.
void CMBO::GivePair(CGridCtrl* grid, int row, int col, int pair)
{
    grid->SetCellHighlightText(row, col, pair);
    grid->SetCellHighlightBk(row, col, pair);
    m_Pairs[{int(grid->GetDlgCtrlID()), row, col}] = pair;
}

// The pair is 0 when the cell read 0 (blank, first fill or special text) or the value is
// unchanged. Otherwise it is 2 for a rise and 1 for a fall, swapped when lowerIsRise. A sell price
// moving from 10050 to 10025 with lowerIsRise gets 2, and the same move on the buy side gets 1.
// The pair is given before the text is written.
void CMBO::WriteCompared(CGridCtrl* grid, int row, int col, const QString& text, int64_t value, bool hundredths,
                         bool lowerIsRise)
{
    const int64_t old = ReadCellNumber(grid->GetCellText(row, col), hundredths);
    int pair = 0;
    if (old != 0 && old != value) {
        const bool rose = value > old;
        pair = rose != lowerIsRise ? 2 : 1;
    }
    GivePair(grid, row, col, pair);
    grid->SetCellText(row, col, text, 1);
}

void CMBO::WritePlain(CGridCtrl* grid, int row, int col, const QString& text) { grid->SetCellText(row, col, text, 1); }

void CMBO::ShowHeader()
{
    CGridCtrl* h = m_pHeaderGrid;
    // The status cell is written only when its letter differs, so a pair already given to it
    // stays.
    const QString status = QString(QChar::fromLatin1(m_cTradingStatus));
    if (h->GetCellText(0, 4) != status)
        WritePlain(h, 0, 4, status);
    WriteCompared(h, 0, 5, QString::number(m_Header.nTotalTradedQty), m_Header.nTotalTradedQty, false);
    WriteCompared(h, 0, 6, MboHundredths(m_Header.nHighPrice), m_Header.nHighPrice, true);
    WriteCompared(h, 0, 7, MboHundredths(m_Header.nLowPrice), m_Header.nLowPrice, true);
    WriteCompared(h, 0, 8, MboHundredths(m_Header.nLastPrice), m_Header.nLastPrice, true);
    WriteCompared(h, 0, 9, MboHundredths(m_Header.nAvgPrice), m_Header.nAvgPrice, true);
    WritePlain(h, 0, 10, QString(QChar::fromLatin1(m_Header.cNetChangeInd)));
    WriteCompared(h, 0, 11, MboHundredths(m_Header.nPercentChange), m_Header.nPercentChange, true);
    char book[16] = {};
    UtilVocab::GetBookName(m_Header.nBookType, book);
    WritePlain(h, 0, 0, QString::fromLatin1(book));
    WritePlain(h, 0, 1, MboFixed(m_Header.szInstrument, sizeof m_Header.szInstrument));
    WritePlain(h, 0, 2, MboFixed(m_Header.szSymbol, sizeof m_Header.szSymbol));
    // Only the first two series characters show, and "XX" appears as two blanks.
    const QString series = MboFixed(m_Header.szSeries, 2);
    WritePlain(h, 0, 3, series == QLatin1String("XX") ? QStringLiteral("  ") : series);

    // The auction grid is written only for a window on the auction book.
    if (m_nBookType != mbomsg::kAuctionBook)
        return;
    CGridCtrl* a = m_pAuctionGrid;
    const QString letter = QString(QChar::fromLatin1(m_Header.cAuctionStatus));
    const QString was = a->GetCellText(0, 1);
    // Pair 3 goes to the status cell only when its old text was exactly one blank, that is, when
    // the first letter arrives.
    if (was != letter && was == QLatin1String(" "))
        GivePair(a, 0, 1, 3);
    WritePlain(a, 0, 1, letter);
    WritePlain(a, 0, 0, QString::number(m_Header.nAuctionNo));
    // Any initiator side other than 'B' shows as SELL.
    WritePlain(a, 0, 2, m_Header.cInitiatorSide == 'B' ? QStringLiteral("BUY") : QStringLiteral("SELL"));
    // A zero initiator price shows the text ATA with pair 3 instead of a compared figure.
    if (m_Header.nInitiatorPrice == 0) {
        GivePair(a, 0, 3, 3);
        WritePlain(a, 0, 3, QStringLiteral("ATA"));
    } else {
        WriteCompared(a, 0, 3, MboHundredths(m_Header.nInitiatorPrice), m_Header.nInitiatorPrice, true);
    }
    WriteCompared(a, 0, 4, QString::number(m_Header.nInitiatorQty), m_Header.nInitiatorQty, false);
    WriteCompared(a, 0, 5, MboHundredths(m_Header.nAuctionPrice), m_Header.nAuctionPrice, true);
    WriteCompared(a, 0, 6, MboHundredths(m_Header.nAvgPrice), m_Header.nAvgPrice, true);
    WriteCompared(a, 0, 7, QString::number(m_Header.nAuctionQty), m_Header.nAuctionQty, false);
}

// Counts the used entries on each side, those with a nonzero quantity or price, and blanks every
// row from that count on. With three used buy entries, rows 3 to kMBORows-1 of the buy grid become
// single blanks, which read 0 when the next value is compared.
void CMBO::BlankUnusedRows()
{
    for (int side = 0; side < 2; ++side) {
        int used = 0;
        for (int r = 0; r < kMBORows; ++r) {
            const MBO_ENTRY& e = side == 0 ? m_DisplayRows[r].Buy : m_DisplayRows[r].Sell;
            if (e.nQty != 0 || e.nPrice != 0)
                ++used;
        }
        CGridCtrl* g = side == 0 ? m_pBuyGrid : m_pSellGrid;
        for (int r = used; r < kMBORows; ++r)
            for (int c = 0; c < 5; ++c)
                g->SetCellText(r, c, QStringLiteral(" "), 0);
    }
}

void CMBO::ShowOrderRow(int index)
{
    // Indexes below kMBORows are buy rows, and the rest map to the same rows of the sell grid.
    const bool buy = index < kMBORows;
    const int row = buy ? index : index - kMBORows;
    const MBO_ENTRY& e = buy ? m_DisplayRows[row].Buy : m_DisplayRows[row].Sell;
    // An entry with trader id 0 or side 0 is skipped, and its cells keep their text.
    if (e.nTraderId == 0 || e.nSide == 0)
        return;
    CGridCtrl* g = buy ? m_pBuyGrid : m_pSellGrid;
    // The two grids mirror each other: the price sits in the buy grid's last column and the sell
    // grid's first, with the quantity in the middle.
    const int priceCol = buy ? 4 : 0, minFillCol = buy ? 3 : 1, qtyCol = 2, termsCol = buy ? 1 : 3, traderCol = buy ? 0 : 4;
    // Price -1 shows ATO and 0 shows ATA, both with pair 3. For a real sell price, a fall counts
    // as a rise.
    if (e.nPrice == -1 || e.nPrice == 0) {
        GivePair(g, row, priceCol, 3);
        WritePlain(g, row, priceCol, e.nPrice == -1 ? QStringLiteral("ATO") : QStringLiteral("ATA"));
    } else {
        WriteCompared(g, row, priceCol, MboAmount(e.nPrice), e.nPrice, true, !buy);
    }
    WriteCompared(g, row, minFillCol, MboAmount(int32_t(e.nMinFillQty)), int32_t(e.nMinFillQty), true);
    WriteCompared(g, row, qtyCol, MboQuantity(e.nQty), e.nQty, false);
    WritePlain(g, row, termsCol, MboFixed(e.szTerms, sizeof e.szTerms));
    // Only the first row gets a trader mark: an asterisk when the trader id is 1, blanks
    // otherwise.
    if (row == 0)
        WritePlain(g, row, traderCol, e.nTraderId == 1 ? QStringLiteral("*    ") : QStringLiteral("     "));
}

void CMBO::ShowTotals()
{
    // A total written with mark 1 begins with an asterisk, so it reads 0 next time and the
    // following total gets pair 0.
    WriteCompared(m_pBuyTotalGrid, 0, 0, MboTotal(m_Header.nTotalBuyQty, m_Header.nTotalBuyMark), m_Header.nTotalBuyQty,
                  false);
    WriteCompared(m_pSellTotalGrid, 0, 1, MboTotal(m_Header.nTotalSellQty, m_Header.nTotalSellMark),
                  m_Header.nTotalSellQty, false);
    m_pBuyTotalGrid->SetCellText(0, 1, QStringLiteral("Total Buy"), 0);
    m_pSellTotalGrid->SetCellText(0, 0, QStringLiteral("Total Sell"), 0);
}

// Needs 54 bytes, and the big-endian token at offset 50 must be the window's. Only books 1 to 4
// are set to status 2 and letter 'O' with pair 3. Any other book just redraws its header.
void CMBO::SetOpenStatus(const uint8_t* message, std::size_t length)
{
    if (length < 54 || hostmsg::LoadBE<uint32_t>(message + 50) != m_nToken || !HasCriteria())
        return;
    if (m_Header.nBookType >= 1 && m_Header.nBookType <= 4) {
        m_Header.nTradingStatus = 2;
        m_cTradingStatus = 'O';
        GivePair(m_pHeaderGrid, 0, 4, 3);
    }
    ShowHeader();
}

void CMBO::OnAuctionStatus(const uint8_t* message, std::size_t length)
{
    // Needs 53 bytes: the big-endian auction number at offset 50 must match, and the status letter
    // is byte 52. The token is not compared.
    if (length < 53 || !HasCriteria() || hostmsg::LoadBE<uint16_t>(message + 50) != uint16_t(m_nAuctionNo))
        return;
    m_Header.cAuctionStatus = static_cast<char>(message[52]);
    GivePair(m_pAuctionGrid, 0, 1, 3);
    ShowHeader();
}

LRESULT CMBO::OnMBOData(WPARAM wParam, LPARAM lParam)
{
    // The handler posts its own copy as a data block; the window frees it.
    MBO_THRDHNDLR_MEMBDATA rec;
    bool have = false;
    CUtilBlocks::ConsumeDataBlock(wParam, lParam, [&](const unsigned char* data, std::size_t length) {
        // A block shorter than the record is ignored, and the call returns 0.
        if (length >= sizeof rec) {
            std::memcpy(static_cast<void*>(&rec), data, sizeof rec);
            have = true;
        }
    });
    if (!have || !HasCriteria())
        return 0;
    switch (rec.nCode) {
    case TC_MBO_INQUIRY_RESPONSE:
    case TC_BCAST_MBO_MBP_UPDATE:
    case TC_BCAST_MBO_MBP_UPDATE_2:
        // Matched as in ApplyMessage. The header, rows and status letter are then taken whole from
        // the record, with no security lookup.
        if (rec.nToken != m_nToken || int16_t(rec.nBookType) != m_nBookType ||
            (m_nBookType == mbomsg::kAuctionBook && rec.nAuctionNo != uint16_t(m_nAuctionNo)))
            return 0;
        m_cTradingStatus = rec.cTradingStatus;
        m_Header = rec.Header;
        std::copy(std::begin(rec.OrderRows), std::end(rec.OrderRows), std::begin(m_OrderRows));
        std::copy(std::begin(rec.DisplayRows), std::end(rec.DisplayRows), std::begin(m_DisplayRows));
        ShowBook();
        return 1;
    case depth::kTradingStatusCM:
    case depth::kTradingStatusZORA:
    case depth::kSecurityOpenCM:
    case depth::kSecurityOpenZORA: {
        // Status and opening posts are matched on the registered token only.
        if (rec.nRegToken != m_nToken)
            return 0;
        // The opening always marks the status; a status message only when the status changes.
        const bool opening = rec.nCode == depth::kSecurityOpenCM || rec.nCode == depth::kSecurityOpenZORA;
        if (opening || rec.Header.nTradingStatus != m_Header.nTradingStatus) {
            m_Header.nTradingStatus = rec.Header.nTradingStatus;
            m_cTradingStatus = rec.cTradingStatus;
            GivePair(m_pHeaderGrid, 0, 4, 3);
        }
        ShowHeader();
        return 1;
    }
    case TC_BCAST_AUCTION_STATUS:
        // An auction status for another auction still returns 1, without drawing.
        if (rec.nRegAuctionNo == uint16_t(m_nAuctionNo)) {
            m_Header.cAuctionStatus = rec.Header.cAuctionStatus;
            GivePair(m_pAuctionGrid, 0, 1, 3);
            ShowHeader();
        }
        return 1;
    default: return 0;
    }
}
