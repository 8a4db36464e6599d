#pragma once
// The market-by-price inquiry of the lending market (market 1).
#include "depth/CMBPInquiry.h"

class CMBPZORA : public CMBPInquiry
{
public:
    CMBPZORA() : CMBPInquiry(1) {}
};
