/*
 * Declares the COrderStatus variant that is built for one market index, with an optional database
 * handle, and overrides how the pro/client and activity indicators are formatted, how trades are
 * loaded, the logon check, how a status request is sent through a poster, and how host replies are
 * checked and unpacked.
 */
#pragma once
// The order status of the markets' individual databases and interactive hosts.
#include "orderstatus/COrderStatus.h"

class COrderStatusCM : public COrderStatus
{
public:
    explicit COrderStatusCM(int market, CKovaPlusDB* db = nullptr);
    ~COrderStatusCM() override;

    void FormatProCli(char* text) override;
    void FormatIndicators(char* modified, char* cancelled, char* traded, char* rejected) override;
    void LoadTrades(std::vector<ORDER_STATUS_ACTIVITY_REC>* rows, char* text) override;
    int CheckMarketLogon(const Session& session, int* message) override;
    int SendStatusRequest(const Session& session, double orderNo, const Poster& post) override;
    int CheckReply(const uint8_t* reply, std::size_t size) override;
    void AddReplyActivities(const uint8_t* reply, std::size_t size,
                            std::vector<ORDER_STATUS_ACTIVITY_REC>* rows) override;
};
