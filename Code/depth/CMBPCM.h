#pragma once
// The market-by-price inquiry of the capital market (market 0).
#include "depth/CMBPInquiry.h"

class CMBPCM : public CMBPInquiry
{
public:
    CMBPCM() : CMBPInquiry(0) {}
};
