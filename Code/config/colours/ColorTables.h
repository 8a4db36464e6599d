#pragma once
// The colour tables of a colour scheme: one table of records per colour-capable window kind,
// indexed like the window registry (the market-watch table: see CColorScheme). Every record
// starts black.
#include "core/ColourRecords.h"

#include <cstddef>
#include <vector>

struct COLOR_TABLES {
    std::vector<COLOR_MESSAGE> message;                 // kind 4
    std::vector<COLOR_MKTWATCH> marketWatch;            // 7
    std::vector<COLOR_MBP> mbp;                         // 5
    std::vector<COLOR_INQUIRY> commonInquiry;           // 9
    std::vector<COLOR_LOGON> logon;                     // 1
    std::vector<COLOR_FULLMSGDISPLAY> fullMessage;      // 10
    std::vector<COLOR_TICKER> cmTicker;                 // 2
    std::vector<COLOR_TICKER> zoraTicker;               // 3
    std::vector<COLOR_INDEX> index;                     // 6
    std::vector<COLOR_SECMKTINQUIRY> marketInquiry;     // 11
    std::vector<COLOR_MBO> mbo;                         // 12
    std::vector<COLOR_SPREAD_MBP> spreadMbp;            // 8
    std::vector<COLOR_INDEX_GRAPH> indexGraph;          // 13
    COLORREF m_crFramePicture = 0;                      // 101, the frame's second colour
    COLORREF m_crFrame = 0;                             // 0
    std::vector<COLOR_PREVTRD> previousTradesUnused;    // no kind
    std::vector<COLOR_ACTIVITY_LOG> activityLogUnused;  // no kind
    std::vector<COLOR_INQUIRY> previousTrades;          // 33
    std::vector<COLOR_INQUIRY> activityLog;             // 37
    std::vector<COLOR_SPD_ACTIVITY_LOG> spdActivityLog; // 39
    std::vector<COLOR_ORDSTAT> orderStatus;             // 40
    std::vector<COLOR_ORDSTAT> spdOrderStatus;          // 41
    std::vector<COLOR_TRADE> trade;                     // 22
    std::vector<COLOR_SPREAD_ORDER> spreadOrder;        // 21
    std::vector<COLOR_ORDER> order;                     // 20
    std::vector<COLOR_ACTIVITY_LOG> activityLogUnused2; // no kind
    std::vector<COLOR_INQUIRY> auctionInquiry;          // 47
    std::vector<COLOR_INQUIRY> outstandingOrders;       // 28
    std::vector<COLOR_OUTORD> outstandingUnused;        // no kind
    std::vector<COLOR_SPD_OUT_ORD> spdOutOrders;        // 31
    std::vector<COLOR_SNAPQUOTE> snapQuote;             // 30
    std::vector<COLOR_ZCYC> zcycUnused;                 // no kind

    // The sizes a new colour scheme gives its tables; the market-watch table gets `watches`.
    void Init(std::size_t watches);
    // Record `index` of the kind's table (kind 0: the frame colour whatever the index), or null
    // when the kind has no table or the table is shorter.
    void* Record(int kind, std::size_t index);
    const void* Record(int kind, std::size_t index) const;
    // Records in the kind's table (1 for kind 0), 0 for a kind without a table.
    std::size_t Size(int kind) const;
    // Grows the kind's table to `count` black records when it is shorter.
    void Grow(int kind, std::size_t count);
};
