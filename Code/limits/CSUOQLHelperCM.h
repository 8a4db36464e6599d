#pragma once
// The SUOQL helper the window uses: it serves the lending market.
#include "limits/CSUOQLHelper.h"

class CSUOQLHelperCM : public CSUOQLHelper
{
public:
    CSUOQLHelperCM() : CSUOQLHelper(1) {}
};
