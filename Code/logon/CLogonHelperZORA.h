#pragma once
// The lending market's logon conversation (market 1): the capital market's conversation with
// the sign-on request and its reply enciphered, its own versions, the lending market's security
// messages (7305, 7320) and one token range for the security status step.
#include "logon/LogonConversation.h"

class CLogonHelperZORA : public LogonConversation
{
public:
    // The sign-on request as posted: the header (length 214) and the enciphered body.
    static constexpr int kPostedSignOnLength = 214;
    static constexpr int kEncipheredBodyLength = 176;

    CLogonHelperZORA();

protected:
    int PostSignOn(std::vector<uint8_t>& request) override;
    bool PlainSignOnReply(const uint8_t* reply, std::size_t length, std::vector<uint8_t>& plain) override;
    void RunSecurityStatusStep() override;
};
