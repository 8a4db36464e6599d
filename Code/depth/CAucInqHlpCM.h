#pragma once
// The capital market's auction helper: the auction inquiry is a capital-market inquiry only.
#include "depth/CAucInqHelper.h"

class CAucInqHlpCM : public CAucInqHelper {
public:
    struct SymbolSeries {
        char symbol[11];
        char series[3];
    };
    static constexpr int kColumns = 12;
    static const char* const kTitles[kColumns];
    static const int kWidths[kColumns];
    // Right-aligned (6) or centred (2), per column.
    static const int kAlignments[kColumns];

    int ConvertRecords(auction::AUCTION_INQ_RECORD* records, int count) override;
    void FillGrid(CGridCtrl* grid, const auction::AUCTION_INQ_RECORD* records, int count) override;
    void UpdateRow(CGridCtrl* grid, const auction::AUCTION_INQ_RECORD& record, unsigned rowCount, int append) override;

    // Symbol and series of a capital-market token; both empty when the database does not know it.
    static SymbolSeries GetSymbolSeries(int16_t token);
    // Titles, widths (times the session's x factor) and alignments of the twelve columns.
    static void LayoutGrid(CGridCtrl* grid, int* widthsOut = nullptr);

private:
    static void WriteRow(CGridCtrl* grid, int row, const auction::AUCTION_INQ_RECORD& r, bool keepUnknownSymbol);
};
