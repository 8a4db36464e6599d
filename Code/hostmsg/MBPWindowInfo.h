#pragma once
// What other threads may ask of a market-by-price window (window type 5): the security it
// shows. The market-by-price window implements it, safe to call from any thread; the UI helper
// forwards broadcasts through it.
#include "platform/KzTypes.h"

class IMBPWindowInfo {
public:
    virtual ~IMBPWindowInfo() = default;
    // Token of the security the window shows (0 when none).
    virtual u32 GetToken() const = 0;
    // Market-type word of that security.
    virtual i16 GetMarketType() const = 0;
    // Both at once, as the window last set them together: another thread reads this while the
    // window's own thread changes the security.
    struct Shown {
        u32 token = 0;
        i16 marketType = 0;
    };
    virtual Shown GetShown() const { return {GetToken(), GetMarketType()}; }
};
