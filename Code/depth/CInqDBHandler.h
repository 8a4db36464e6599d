#pragma once
// The inquiry database handler (window type 16): a hidden view of the GUI thread that keeps
// the market information of the common database from the market-by-price and market-by-order
// broadcasts and the auction-status message, so that depth inquiries can be answered locally.
#include "shell/CMDIChildView.h"
#include "platform/KzTypes.h"
#include "core/WindowTypes.h"

#include <atomic>
#include <chrono>
#include <cstddef>

struct ldb_market_info;

// Set at the first best-price store of either market and never cleared: from then on the
// regular books follow the host, and only auction books are answered from the database.
extern std::atomic<int> g_bMBPStored;

class CInqDBHandler : public CMDIChildView {
public:
    static constexpr int kWindowType = WindowType::InqDBHandler;
    // Best-price and order-depth broadcasts that follow each other in the queue share one
    // transaction (and one commit to the disk), up to this many or this long: at the market's
    // open a commit a message kept the GUI thread in the disk's flush for most of its time.
    static constexpr int kBatchLimit = 64;
    static constexpr std::chrono::milliseconds kBatchTime{20};

    CInqDBHandler();
    ~CInqDBHandler() override;

    void GetDefaultPlacement() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // 1 when the block was stored or deliberately discarded, 0 on any failure.
    LRESULT OnDataBlock(WPARAM wParam, LPARAM lParam);

    // Each reads only what lies inside `length`; market 0 or 1 selects the layout. 1 on success.
    static int StoreOrderDepth(const unsigned char* message, size_t length, int market)
    {
        return StoreOrderDepth(message, length, market, 1);
    }
    // ownTransaction 0: inside the caller's transaction and lock.
    static int StoreOrderDepth(const unsigned char* message, size_t length, int market, int ownTransaction);
    static int StoreAuctionStatus(const unsigned char* message, size_t length);
    // The records of one best-price message, inside the caller's transaction and lock. Records
    // of securities the database does not know are skipped; a failed write ends it with 0.
    static int StoreBestPrices(const unsigned char* message, size_t length, int market);

    // The update record of one best-price record or one order-depth broadcast (host order in).
    static void FillFromBestPriceRecord(ldb_market_info* out, const unsigned char* record, int market);
    static void FillFromOrderDepth(ldb_market_info* out, const unsigned char* message, int market);

    bool InBatch() const { return m_bBatchOpen; }
    int BatchCount() const { return m_nBatched; }

private:
    // A best-price (bestPrices) or order-depth broadcast stored in the open group, which it
    // opens when none is.
    LRESULT StoreInGroup(const unsigned char* message, size_t length, int market, bool bestPrices);
    // True when the next message waiting for this view is a best-price or order-depth block
    // without an error.
    bool NextIsGrouped() const;
    void EndBatch(bool commit);

    bool m_bBatchOpen = false;
    int m_nBatched = 0;
    std::chrono::steady_clock::time_point m_BatchStart;
};

void RegisterInqDBHandlerView();
