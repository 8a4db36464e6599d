#pragma once
// The branch limits helper of market 1.
#include "limits/CBranchLimitsHelper.h"

class CBranchLimitsHelperZORA : public CBranchLimitsHelper
{
public:
    CBranchLimitsHelperZORA() : CBranchLimitsHelper(1) {}
};
