#pragma once
// The inquiry database handler (window type 16): a hidden view of the GUI thread that keeps
// the market information of the common database from the market-by-price and market-by-order
// broadcasts and the auction-status message.
#include "shell/CMDIChildView.h"
#include "platform/KzTypes.h"
#include "core/WindowTypes.h"

#include <cstddef>
#include <memory>

struct ldb_market_info;

class LdbWriteGroup;

class CInqDBHandler : public CMDIChildView {
public:
    static constexpr int kWindowType = WindowType::InqDBHandler;
    static constexpr i16 kDepthCM = 7200;      // market by order and price
    static constexpr i16 kDepthZORA = 18701;
    static constexpr i16 kBestPriceCM = 7208;  // market by price, up to two securities
    static constexpr i16 kBestPriceZORA = 18705;
    static constexpr i16 kAuctionStatus = 6581;
    static constexpr size_t kRecordSizeCM = 258;
    static constexpr size_t kRecordSizeZORA = 214;

    CInqDBHandler();
    ~CInqDBHandler() override;

    void GetDefaultPlacement() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT OnDataBlock(WPARAM wParam, LPARAM lParam);

    // Each reads only what lies inside `length`; market 0 or 1 selects the record layout.
    // The number of records stored (stops at the first failure).
    static int StoreBestPrices(const unsigned char* message, size_t length, int market);
    static int StoreDepth(const unsigned char* message, size_t length, int market);
    static int StoreAuctionStatus(const unsigned char* message, size_t length);

    // The market-information source of one best-price record (wire order in, processor order out).
    static void FillFromBestPriceRecord(ldb_market_info* out, const unsigned char* record, int market);

private:
    // The broadcasts' writes are committed in groups (see LdbWriteGroup), ended when no further
    // broadcast waits for this view.
    void EndWriteGroup();
    std::unique_ptr<LdbWriteGroup> m_writeGroup;
};

void RegisterInqDBHandlerView();
