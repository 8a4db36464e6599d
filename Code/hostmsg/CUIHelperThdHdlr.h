#pragma once
// The UI helper handler: a hidden window of worker thread 5 (window type 61) that takes the
// best-price broadcasts (7208 capital market, 18705 lending market) off the broadcast windows.
// Each goes first to the market-watch thread handler, then to every market-by-price window
// that shows one of the message's two securities.
#include "platform/KzWindow.h"
#include "core/WindowTypes.h"

#include <cstddef>

class CUIHelperThdHdlr : public KzWindow {
public:
    static constexpr int kWindowType = WindowType::UIHelperThdHdlr;

    CUIHelperThdHdlr() = default;
    ~CUIHelperThdHdlr() override = default;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // WM_DATA_BLOCK: lParam the data block, wParam low byte the market, high word the length.
    LRESULT OnHostMessage(WPARAM wParam, LPARAM lParam);

    // Posts the market's message to the market-by-price windows showing one of its securities;
    // the number of windows posted to. Only records that lie wholly inside `length` are looked at.
    int ForwardToMBPWindows(const unsigned char* message, size_t length, WPARAM wParam, int market);
};
