#pragma once
// The UI helper handler: a hidden window of worker thread 5 (window type 61) that takes the
// best-price broadcasts (7208 capital market, 18705 lending market) off the broadcast windows.
// Each goes first to the market-watch thread handler, then to every market-by-price window
// that shows one of the message's two securities. The depth broadcasts (7200, 18701) of a
// security a market-by-price window shows come here too, in the order they were received
// among the best prices, and go on to the windows that show that security and book: each
// window then takes both in the order the host sent them.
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
    // The same for a depth broadcast: its one security, never to the market watch.
    int ForwardDepthToMBPWindows(const unsigned char* message, size_t length, WPARAM wParam);

private:
    struct Security {
        u32 token;
        i16 marketType;
    };
    // Posts to every market-by-price window showing one of `keys`; the number posted to.
    int PostToShowingWindows(const Security* keys, size_t count, const unsigned char* message, size_t length,
                             WPARAM wParam);
};
