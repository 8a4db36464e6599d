#pragma once
// The inquiry database handler (window type 16): a hidden window of the store worker (not the GUI
// thread: at the market's open its writes would take the thread that paints and reads the keys)
// that keeps the market information of the common database from the market-by-price and
// market-by-order broadcasts and the auction-status message, so that depth inquiries can be
// answered locally.
#include "platform/KzWindow.h"
#include "platform/KzTypes.h"
#include "core/WindowTypes.h"

#include <atomic>
#include <chrono>
#include <cstddef>

struct ldb_market_info;
class LdbBlockStreamGroup;

// Set at the first best-price store of either market and never cleared: from then on the
// regular books follow the host, and only auction books are answered from the database. Written
// by the store worker, read by the depth inquiries of the GUI thread.
extern std::atomic<int> g_bMBPStored;

class CInqDBHandler : public KzWindow {
public:
    static constexpr int kWindowType = WindowType::InqDBHandler;
    // The broadcasts that follow each other in the store worker's queue are committed together
    // (one commit to the disk), up to this many or this long: a commit a message kept the
    // storing thread in the disk's flush for most of its time. Each message still has its own
    // transaction and write lock, so a writer in another thread waits one message at most.
    static constexpr int kBatchLimit = 65536;
    static constexpr std::chrono::milliseconds kBatchTime{250};

    CInqDBHandler();
    ~CInqDBHandler() override;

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

    // The group of the store worker's common database is open, and how many messages it holds
    // uncommitted.
    bool InBatch() const;
    int BatchCount() const;

private:
    // A best-price message under its own transaction and write lock of the market information.
    LRESULT StoreBestPricesLocked(const unsigned char* message, size_t length, int market);
    LdbBlockStreamGroup& Group() const;
};

// Registers the store's maker with the worker that holds it (the window factory asks for it there).
void RegisterInqDBHandler();
