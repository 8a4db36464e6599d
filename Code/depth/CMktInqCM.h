#pragma once
// The market inquiry of the capital market (market 0): answered from the local database only.
#include "depth/CMktInqGlue.h"

class CMktInqCM : public CMktInqGlue
{
public:
    CMktInqCM() : CMktInqGlue(0) {}
};
