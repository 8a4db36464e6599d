#pragma once
// The market inquiry of the lending market (market 1): from the local database when both the
// market information and the lifetime high and low are stored, else from the host.
#include "depth/CMktInqGlue.h"

class CMktInqZORA : public CMktInqGlue
{
public:
    CMktInqZORA() : CMktInqGlue(1) {}
};
