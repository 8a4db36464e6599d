#pragma once
// The user limits helper of market 1.
#include "limits/CUserLimitsHelper.h"

class CUserLimitsHelperZORA : public CUserLimitsHelper
{
public:
    CUserLimitsHelperZORA() : CUserLimitsHelper(1) {}
};
