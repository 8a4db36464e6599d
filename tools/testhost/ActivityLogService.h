#pragma once
// The host's side of the activity log: it keeps the activities of each contract token and answers
// request 1050 with one page (reply 1051) of up to four of them, in the order of order number and
// paging key, positioned by the row and the direction letter of the request.
#include "TestHost.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace testhost {

class ActivityLogService
{
public:
    static constexpr int16_t kActivityLog = 1050, kActivityLogReply = 1051;
    static constexpr int16_t kInvalidContract = 16279;

    struct Activity
    {
        uint32_t userId = 0;
        double orderNo = 0;
        int16_t buySell = 1;     // 1 buy, 2 sell
        uint32_t qty = 0;
        int32_t price = 0;       // hundredths, positive; sent negated for a buy
        uint8_t terms = 0;       // 1 MF, 2 AON, 4 IOC, 8 GTC, 16 DAY, 64 market, 128 ATO
        uint32_t gtdDate = 0;
        int32_t disclosedQty = 0;
        int32_t minFillQty = 0;
        int32_t triggerPrice = 0;
        uint32_t tradeNo = 0;
        std::string activity = "  ";
        uint32_t time = 0;
        std::string key;         // up to 8 characters; unique within the token
    };

    ActivityLogService() = default;
    ActivityLogService(const ActivityLogService&) = delete;
    ActivityLogService& operator=(const ActivityLogService&) = delete;

    void Install(TestHost& host);
    void AddActivity(uint32_t token, const Activity& activity);
    // Sets the record count of the next page to this value whatever its records.
    void LieAboutCountOnce(int16_t count);

    std::vector<Bytes> OnRequest(const ReceivedRequest& request);

private:
    std::mutex m_mutex;
    std::map<uint32_t, std::vector<Activity>> m_activities;
    bool m_lie = false;
    int16_t m_lieCount = 0;
};

} // namespace testhost
