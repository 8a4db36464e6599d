#pragma once
// A limits page's conversation with one market's host: the list of ids (branches or users), the
// limits of one of them, setting them, and one upload line. What the branch and user helpers
// share: the requests go to the market's interactive window, the list arrives as a count and
// ids of one width, bounded by the page's list limit and by the bytes received, and a refusal's
// text is kept for the status line. Each helper says its codes, lengths and layouts.
#include "limits/LimitsUploadChecks.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

class CLimitsHelper
{
public:
    // The codes, lengths and list bounds of one page's messages.
    struct Layout
    {
        int16_t listRequest, listReply;
        int16_t queryRequest, queryReply;
        int16_t setRequest, setReply;
        int listRequestLength;
        int limitMsgLength;
        int maxListed;   // a longer list is not read
        int listIdWidth; // bytes per listed id: 2 or 4
        // Where the record lies in the query, set and reply messages: the branch id (2 bytes),
        // the name (25), the user id (4; 0: the page has none, its queries name the branch) and
        // the limits (8 bytes each, limitCount of them).
        std::size_t branchAt, nameAt, userAt, limitsAt;
        int limitCount;
        // An upload line: the request's alpha char pair and where its buy and sell limits go.
        const char* uploadAlpha;
        std::size_t uploadBuyAt, uploadSellAt;
    };

    virtual ~CLimitsHelper() = default;
    CLimitsHelper(const CLimitsHelper&) = delete;
    CLimitsHelper& operator=(const CLimitsHelper&) = delete;

    // The requests as they are posted.
    // The list request: the own member id, blank-padded.
    virtual std::vector<uint8_t> BuildListRequest() const;
    // The query names the user, or on a page without users the branch (two bytes).
    std::vector<uint8_t> BuildQuery(uint32_t id) const;
    virtual std::vector<uint8_t> BuildSet() const = 0;
    std::vector<uint8_t> BuildUpload(const LIMITS_UPLOAD_RECORD& record) const;

    // 1 when posted to the market's interactive window, else 0.
    int SendListRequest();
    int SendLimitsQuery(uint32_t id);
    int SendLimitsSet();
    int SendUploadRecord(const LIMITS_UPLOAD_RECORD& record);

    // 1 when a query or set reply of the own member, whole, was taken into the record; 0 for any
    // other message.
    int ParseLimitsReply(const uint8_t* message, std::size_t length);
    // 1 and the ids of a list reply; 0 when its count exceeds the list limit or its ids did not
    // all arrive.
    int ParseList(const uint8_t* message, std::size_t length, std::vector<uint32_t>& ids) const;
    void LoadErrorText(const uint8_t* message, std::size_t length);

    int Market() const { return m_nMarket; }
    const Layout& Codes() const { return m_layout; }

    QString m_strErrorText;

protected:
    CLimitsHelper(int market, const Layout& layout) : m_nMarket(market), m_layout(layout) {}

    // A request of the page's limits length headed by the own member id (zero-padded).
    std::vector<uint8_t> LimitsRequest(int16_t code) const;
    // Reads the record from a reply already known to be a whole one of the own member.
    virtual void ReadLimits(const uint8_t* message, std::size_t length) = 0;
    // The set request and the reading of a reply for the record's fields (userId null on a page
    // without users; name 26 bytes, the last one always 0 after reading).
    std::vector<uint8_t> SetRequest(uint16_t branchId, const char* name, uint32_t userId, const double* limits) const;
    void ReadRecord(const uint8_t* message, std::size_t length, uint16_t& branchId, char* name, uint32_t* userId,
                    double* limits) const;

private:
    const int m_nMarket;
    const Layout m_layout;
};
