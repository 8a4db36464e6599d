/*
 * Turns the capital market's auction records from host order into processor order and writes them
 * into the twelve-column, five-row auction grid, either as a whole page or one record at a time.
 * ConvertRecords must run on a record before FillGrid or UpdateRow reads it, since both read the
 * numeric fields as they stand. Both writers go through WriteRow, which looks up each token's
 * symbol and series in the local database and formats quantities and prices. LayoutGrid sets the
 * headings, widths and alignments once and can hand the widths back so the list can restore a
 * hidden column or narrow the columns later.
 */
#include "depth/CAucInqHlpCM.h"

#include "controls/CGridCtrl.h"
#include "core/UtilByteOrder.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/ldb_records.h"
#include "session/CAppSession.h"

#include <algorithm>
#include <cstring>

using auction::AUCTION_INQ_RECORD;

const char* const CAucInqHlpCM::kTitles[kColumns] = {"Auc. No.",      "Status",       "Init. Type",    "Symbol",
                                                     "Series",        "Total Buy Qty", "Best Buy Prc", "Best Sell Prc",
                                                     "Total Sell Qty", "Auc. Qty.",   "Auc. Prc.",     "Sett. Period"};
const int CAucInqHlpCM::kWidths[kColumns] = {40, 30, 45, 110, 30, 75, 90, 90, 75, 75, 90, 30};
const int CAucInqHlpCM::kAlignments[kColumns] = {6, 2, 2, 2, 2, 6, 6, 6, 6, 6, 6, 2};

// Works in place on `count` consecutive records and returns `count` unchanged; a count of 0 leaves
// the buffer untouched.
int CAucInqHlpCM::ConvertRecords(AUCTION_INQ_RECORD* records, int count)
{
    for (int i = 0; i < count; ++i) {
        auto* b = reinterpret_cast<uint8_t*>(records + i);
        // The byte offsets of the record's 16-bit fields, each reversed on its own, followed by
        // those of its 32-bit fields; running this twice on the same record would restore host
        // order.
        for (int at : {0, 2, 4, 6, 32})
            UtilByteOrder::SwapBytes(b + at, 2);
        for (int at : {8, 12, 16, 20, 24, 28})
            UtilByteOrder::SwapBytes(b + at, 4);
    }
    return count;
}

// The value-initialised result stays all zeros when there is no database or the lookup fails, so
// both strings are then empty.
CAucInqHlpCM::SymbolSeries CAucInqHlpCM::GetSymbolSeries(int16_t token)
{
    SymbolSeries out{};
    CKovaPlusDB* db = GetKovaPlusDB();
    ldb_security_info info{};
    if (db && db->GetSecurityInfo(token, &info) == 0) {
        // At most 10 and 2 characters are copied, so the last byte of each array keeps its zero
        // and both strings stay terminated.
        std::memcpy(out.symbol, info.symbol, sizeof out.symbol - 1);
        std::memcpy(out.series, info.series, sizeof out.series - 1);
    }
    return out;
}

// With `keepUnknownSymbol` set, a token the database does not know leaves the row's symbol and
// series cells as they were instead of blanking them.
void CAucInqHlpCM::WriteRow(CGridCtrl* grid, int row, const AUCTION_INQ_RECORD& r, bool keepUnknownSymbol)
{
    const auto auctionNo = int16_t(r.AuctionNo);
    grid->SetCellShort(row, 0, auctionNo, 0);
    grid->SetCellChar(row, 1, GetStatusLetter(r.AuctionStatus), 0);
    grid->SetCellText(row, 2, GetInitiatorText(r.InitiatorType), 0);
    const SymbolSeries s = GetSymbolSeries(r.Token);
    if (!keepUnknownSymbol || s.symbol[0]) {
        grid->SetCellText(row, 3, QString::fromLatin1(s.symbol), 0);
        grid->SetCellText(row, 4, QString::fromLatin1(s.series), 0);
    }
    // Prices arrive in hundredths: 12345 is shown as 123.45 with two decimals.
    auto price = [&](int col, uint32_t qty, int32_t p) {
        // A quantity without a price is an at-the-auction order.
        if (qty != 0 && p == 0)
            grid->SetCellText(row, col, QStringLiteral("ATA"), 0);
        else
            grid->SetCellDouble(row, col, p / 100.0, 0, 2);
    };
    grid->SetCellText(row, 5, QString::number(r.TotalBuyQty), 0);
    price(6, r.TotalBuyQty, r.BestBuyPrice);
    price(7, r.TotalSellQty, r.BestSellPrice);
    grid->SetCellText(row, 8, QString::number(r.TotalSellQty), 0);
    grid->SetCellText(row, 9, QString::number(r.AuctionQty), 0);
    grid->SetCellDouble(row, 10, r.AuctionPrice / 100.0, 0, 2);
    grid->SetCellShort(row, 11, int16_t(r.SettlementPeriod), 0);
}

void CAucInqHlpCM::FillGrid(CGridCtrl* grid, const AUCTION_INQ_RECORD* records, int count)
{
    // Every cell is cleared first, so rows beyond a short page are left empty rather than showing
    // the previous page.
    grid->ClearCells(QString(), -1, 3);
    grid->update();
    // Records beyond the grid's row count are dropped.
    for (int i = 0; i < count && i < grid->GetRowCount(); ++i)
        WriteRow(grid, i, records[i], false);
}

// With `append` set the record goes into row `rowCount`, the first row after those filled;
// otherwise it replaces the filled row that shows the same auction number, and a record whose
// number no filled row shows is dropped.
void CAucInqHlpCM::UpdateRow(CGridCtrl* grid, const AUCTION_INQ_RECORD& record, unsigned rowCount, int append)
{
    grid->update();
    int row = -1;
    if (append) {
        row = int(rowCount);
    } else {
        for (int r = 0; r < int(rowCount) && r < grid->GetRowCount(); ++r) {
            int16_t shown = 0;
            // An empty cell is skipped even if it reads as the same number, so a cleared row never
            // matches.
            if (grid->GetCellShort(r, 0, &shown) >= 0 && shown == int16_t(record.AuctionNo) &&
                !grid->GetCellText(r, 0).isEmpty()) {
                row = r;
                break;
            }
        }
    }
    // Also drops an append once all five rows are filled.
    if (row < 0 || row >= grid->GetRowCount())
        return;
    WriteRow(grid, row, record, true);
}

void CAucInqHlpCM::LayoutGrid(CGridCtrl* grid, int* widthsOut)
{
    for (int c = 0; c < kColumns; ++c) {
        grid->SetColumnHeading(c, QString::fromLatin1(kTitles[c]));
        // At least as wide as its heading at the grid's font ("Sett. Period" outgrew its 30).
        const int width = std::max(int(kWidths[c] * gApp.m_fXFactor), grid->HeadingFitWidth(c));
        // The widths handed back are what the list later restores a hidden column to and narrows
        // from.
        if (widthsOut)
            widthsOut[c] = width;
        grid->SetColumnWidth(c, width, 1);
        for (int r = 0; r < grid->GetRowCount(); ++r)
            grid->SetCellAlignment(r, c, kAlignments[c]);
    }
}
