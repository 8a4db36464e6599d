#pragma once
// One order of the order status window: the record, the text of each of its grid cells, its
// reading from the market's own database and the inquiry 1030 / reply 1031 with the host.
// The object lives for one inquiry and runs in the thread of the window that owns it.
#include "orderstatus/OrderStatusRecords.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class CKovaPlusDB;

class COrderStatus
{
public:
    static constexpr std::size_t kRequestSize = 68;
    static constexpr std::size_t kActivitiesAt = 118;
    static constexpr std::size_t kActivitySize = 30;
    // Where an error reply carries the host's text: the capital market's side (market 0) puts it
    // at 50, the lending market's side (market 1) at 52.
    static constexpr std::size_t kErrorTextAtCM = 50;
    static constexpr std::size_t kErrorTextAtZORA = 52;
    static constexpr std::size_t kErrorTextSize = 128;

    // The session fields of the market the inquiry goes to.
    struct Session
    {
        uint16_t userType = 0;
        char brokerId[5] = {};
        int16_t branchId = 0;
        bool loggedOn = false;
    };
    // Hands a finished request to the market's interactive window; false when it could not.
    using Poster = std::function<bool(const uint8_t* data, std::size_t size)>;

    // db: the database object to read (the program's one when null).
    explicit COrderStatus(int market, CKovaPlusDB* db = nullptr);
    virtual ~COrderStatus();

    int Market() const { return m_nMarket; }
    const ORDER_STATUS_RECORD& Record() const { return m_Record; }
    void SetRecord(const ORDER_STATUS_RECORD* record);

    void FormatStrikePrice(char* text);
    void FormatOrderNumber(char* text);
    void FormatOrderTypeIndicator(char* text);
    void FormatOpenClose(char* text);
    void FormatPrice(char* text);
    virtual void FormatProCli(char* text);
    void FormatDisclosedQty(char* text);
    void FormatOrderTerms(char* text);
    void FormatMinFillQty(char* text);
    void FormatTriggerPrice(char* text);
    void FormatValidity(char* text);
    void FormatGtdDate(char* text);
    virtual void FormatIndicators(char* modified, char* cancelled, char* traded, char* rejected);
    void FormatTradedToday(char* text);
    void FormatPendingQty(char* text);
    void FormatTradePrice(int32_t amount, char* text);

    virtual void LoadTrades(std::vector<ORDER_STATUS_ACTIVITY_REC>* rows, char* text);
    int GetOrderInfo(double orderNo, uint16_t market, ORDER_STATUS_RECORD* record);

    virtual int CheckMarketLogon(const Session& session, int* message);
    virtual int SendStatusRequest(const Session& session, double orderNo, const Poster& post);
    // 1 a good reply (the record now holds it), 0 an error reply, -1 a reply that is not a
    // well-formed 1031 (a count that does not fit the received bytes among them): dropped.
    virtual int CheckReply(const uint8_t* reply, std::size_t size);
    virtual void AddReplyActivities(const uint8_t* reply, std::size_t size,
                                    std::vector<ORDER_STATUS_ACTIVITY_REC>* rows);

    // The error text of an error reply that reached the window from `market`'s side, up to its
    // first '.', bounded by the received bytes; empty for a market other than 0 and 1.
    static void ReplyErrorText(const uint8_t* reply, std::size_t size, int market, char* text, std::size_t textSize);
    // The number of activity entries of a reply, or -1 when the reply cannot hold them.
    static int ActivityCount(const uint8_t* reply, std::size_t size);

protected:
    ORDER_STATUS_RECORD m_Record{};
    int m_nMarket = 0;
    CKovaPlusDB* m_pDB = nullptr;
};
