#pragma once
// What other threads may ask of a market-by-price window (window type 5): the security it
// shows. The market-by-price window implements it; the UI helper forwards broadcasts through it.
#include "platform/KzTypes.h"

class IMBPWindowInfo {
public:
    virtual ~IMBPWindowInfo() = default;
    // Token of the security the window shows (0 when none).
    virtual u32 GetToken() const = 0;
    // Market-type word of that security.
    virtual i16 GetMarketType() const = 0;
};
