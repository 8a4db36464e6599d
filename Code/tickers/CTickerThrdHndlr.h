#pragma once
// The ticker feed (window type 58): a hidden window of worker thread 5. The broadcast windows
// route the ticker broadcasts (18703 capital market, 7202 lending market) to it; it hands each
// trade record to its market's ticker, holding the read lock of the security records once per
// batch of 10 records so that the tickers look securities up without locking each one.
#include "platform/KzWindow.h"
#include "core/WindowTypes.h"
#include "tickers/TickerRecord.h"

#include <cstddef>
#include <functional>

class CKovaPlusDB;

class CTickerThrdHndlr : public KzWindow {
public:
    static constexpr int kWindowType = WindowType::TickerThrdHndlr;
    static constexpr int kBatch = 10;

    CTickerThrdHndlr();
    ~CTickerThrdHndlr() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // WM_DATA_BLOCK: wParam low byte the market. Returns 1.
    LRESULT OnTickerBroadcast(WPARAM wParam, LPARAM lParam);

    using Sink = std::function<void(const TICKER_RECORD&)>;
    // Walks one broadcast of `market`: the records that lie inside `length` (the count from the
    // host is never trusted further), locking per batch through `db`. The number handed on.
    static int WalkBroadcast(int market, const unsigned char* message, std::size_t length, CKovaPlusDB* db,
                             const Sink& sink);
};
