#pragma once
// The user limits helper of market 0.
#include "limits/CUserLimitsHelper.h"

class CUserLimitsHelperCM : public CUserLimitsHelper
{
public:
    CUserLimitsHelperCM() : CUserLimitsHelper(0) {}
};
