#pragma once
// The capital market's ticker (window type 2): tokens below 150001.
#include "tickers/CGTicker.h"
#include "core/WindowTypes.h"

class CCMTicker : public CGTicker {
    Q_OBJECT
public:
    static constexpr int kWindowType = WindowType::CMTicker;
    CCMTicker();

protected:
    bool TakesToken(uint32_t token) const override;
    bool ShowsExpiry() const override { return false; }
};
