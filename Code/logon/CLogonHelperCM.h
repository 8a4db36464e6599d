#pragma once
#include "logon/LogonConversation.h"

// The capital market's conversation (market 0).
class CLogonHelperCM : public LogonConversation
{
public:
    CLogonHelperCM();

protected:
    void RunSecurityStatusStep() override;
};
