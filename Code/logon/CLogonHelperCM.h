#pragma once
#include "logon/LogonConversation.h"

// The capital market's conversation (market 0).
class CLogonHelperCM : public LogonConversation
{
public:
    CLogonHelperCM();

protected:
    uint32_t SignOnVersion() const override;
    uint32_t SystemInfoVersion() const override;
    uint32_t DealerSignOnVersion() const override;
    int16_t SecurityRecordCode() const override { return 18720; }
    int16_t SecurityStatusCode() const override { return 18130; }
    void RunSecurityStatusStep() override;
};
