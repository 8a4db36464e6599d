#pragma once
// What the auction windows share of a market's auction records: their conversion from host order
// and the writing of a page, or of one record, into the five-row auction grid.
#include "depth/CAuctionFormats.h"

#include <QString>

class CGridCtrl;

class CAucInqHelper {
public:
    virtual ~CAucInqHelper() = default;
    virtual int ConvertRecords(auction::AUCTION_INQ_RECORD* records, int count) = 0;
    virtual void FillGrid(CGridCtrl* grid, const auction::AUCTION_INQ_RECORD* records, int count) = 0;
    virtual void UpdateRow(CGridCtrl* grid, const auction::AUCTION_INQ_RECORD& record, unsigned rowCount,
                           int append) = 0;

    static QString GetInitiatorText(unsigned initiatorType);
    // The auction's status letter (1 A, 2 P, 3 C, 4 S, 5 M, 6 F, 7 X); 0 for any other status.
    static char GetStatusLetter(int status);
};
