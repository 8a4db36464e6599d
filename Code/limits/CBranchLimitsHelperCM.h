#pragma once
// The branch limits helper of market 0.
#include "limits/CBranchLimitsHelper.h"

class CBranchLimitsHelperCM : public CBranchLimitsHelper
{
public:
    CBranchLimitsHelperCM() : CBranchLimitsHelper(0) {}
};
