#pragma once
// The data block a market watch receives from the broadcast handler (WM_MW_UPDATE): what one
// host message said, already decoded, and the handler's results for it. The receiver checks
// every count against the block's size before it reads.
#include "marketwatch/MarketWatchRecords.h"
#include "platform/KzTypes.h"

#include <cstddef>
#include <vector>

class CMwUpdateBlock {
public:
    struct Content {
        i16 code = 0;
        i16 market = 0;
        std::vector<mw::CMWThrdHndResult> results;
        std::vector<mw::MWWATCHRECORD> watch;   // 7201 / 18702
        std::vector<mw::MWBESTPRICE> best;      // 7208 / 18705
        std::vector<mw::MWSNAPSHOT> snapshots;  // 1131
    };

    // A new block holding the content; null when it cannot be allocated.
    static HGLOBAL Make(const Content& content);
    // Bytes of a block as Make writes them.
    static std::vector<unsigned char> Pack(const Content& content);
    // Reads a block's bytes; false (content untouched) when they are not a whole update block.
    static bool Read(const unsigned char* data, std::size_t size, Content& out);
};
