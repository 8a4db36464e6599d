#pragma once
// The lending market's ticker (window type 3): tokens from 150001 up; the text shows the expiry.
#include "tickers/CGTicker.h"
#include "core/WindowTypes.h"

class CZORATicker : public CGTicker {
    Q_OBJECT
public:
    static constexpr int kWindowType = WindowType::ZORATicker;
    CZORATicker();

protected:
    bool TakesToken(uint32_t token) const override;
    bool ShowsExpiry() const override { return true; }
};
