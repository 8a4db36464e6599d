#pragma once
// The security-wise user order quantity limits (SUOQL) of the lending market: every request the
// SUOQL window sends and every reply it reads, the error texts of the host's refusals, the
// session user's own limits read from the local database, the printed lines, and the bulk
// upload of a file of limits (one request at a time, through the send credit).
#include "hostcomm/TransactionCodes.h"
#include "limits/CSUOQLBulkFile.h"
#include "session/CUtilBlocks.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// One symbol's limits as the host's record messages carry them (1063/1064, 5114/5115, 5730/5731).
struct SUOQL_LIMIT_MSG
{
    int32_t userId = 0;
    char action = 0;   // 'A' add, 'M' modify, 'D' delete
    char bulk = 0;     // 'Y' in bulk requests
    std::string symbol; // at most 10 characters
    int32_t buySet = 0, buyUsed = 0, sellSet = 0, sellUsed = 0; // -1 unlimited set limits
};

// One row of the list: a symbol and its four limits.
struct SUOQL_ROW
{
    std::string symbol;
    int32_t buySet = 0, buyUsed = 0, sellSet = 0, sellUsed = 0;
};

// A query reply (5113) as read.
struct SUOQL_QUERY_REPLY
{
    uint32_t userId = 0;
    char state = 0;          // 'D': more messages follow
    bool limitTrading = false;
    bool indexTrading = true;
    int16_t recordCount = 0; // in this message
    int16_t symbolCount = 0; // set for the user in all
    std::vector<SUOQL_ROW> rows;
};

class CSUOQLHelper
{
public:
    static constexpr int kMarket = 1;
    // The page's names for its host codes.
    static constexpr int16_t kUserList = TC_SUOQL_REQUEST_5110, kUserListReply = TC_SUOQL_RESPONSE_5111;
    static constexpr int16_t kQuery = TC_SUOQL_REQUEST_5112, kQueryReply = TC_SUOQL_RESPONSE_5113;
    static constexpr int16_t kAddDetails = TC_SUOQL_LIST_REQUEST, kAddDetailsReply = TC_SUOQL_LIST_RESPONSE;
    static constexpr int16_t kModifyDetails = TC_SUOQL_REQUEST_5114, kModifyDetailsReply = TC_SUOQL_RESPONSE_5115;
    static constexpr int16_t kSet = TC_SUOQL_BULK_REQUEST, kSetReply = TC_SUOQL_BULK_RESPONSE;
    static constexpr int16_t kOptions = TC_LIMITS_UPDATE_REQUEST, kOptionsReply = TC_LIMITS_UPDATE_RESPONSE;
    static constexpr int kUserListLength = 46, kQueryLength = 492, kLimitMsgLength = 96, kOptionsLength = 54;
    static constexpr int kMaxQueryRecords = 17;
    static constexpr int kMaxUsers = 999;
    // Results of the details request besides 0 and 1.
    static constexpr int kInvalidSymbol = -1213, kAlreadySet = -1214, kNoOwnRecords = -1212;

    virtual ~CSUOQLHelper();
    CSUOQLHelper(const CSUOQLHelper&) = delete;
    CSUOQLHelper& operator=(const CSUOQLHelper&) = delete;

    int Market() const { return m_nMarket; }

    // --- Requests: 1 when posted, 0 when the post failed ---------------------------------------
    virtual int SendUserListRequest();
    // -1 and nothing sent for an empty user text.
    virtual int SendQueryRequest(const QString& user, const QString& symbol);
    // kInvalidSymbol, kAlreadySet (an add of a symbol the session user already has locally).
    virtual int SendDetailsRequest(const QString& user, const QString& symbol, int16_t code);
    virtual int SendSetRequest(const SUOQL_LIMIT_MSG& record);
    virtual int SendTradingOptions(int limitTrading, int indexTrading, const QString& user);

    static std::vector<uint8_t> BuildUserList();
    static std::vector<uint8_t> BuildQuery(uint32_t userId, const std::string& symbol);
    static std::vector<uint8_t> BuildLimitMsg(int16_t code, const SUOQL_LIMIT_MSG& record);
    static std::vector<uint8_t> BuildOptions(uint32_t userId, bool limitTrading, bool indexTrading);

    // --- Replies ------------------------------------------------------------------------------
    // 1 and the texts of the user ids other than the session user's; kMaxUsers when the count
    // exceeds 999; 0 when the ids announced did not all arrive.
    int ParseUserList(const uint8_t* message, std::size_t length, QStringList& users) const;
    // A 5113 whose records all arrived; nothing for more than 17 records or a short message.
    static std::optional<SUOQL_QUERY_REPLY> ParseQueryReply(const uint8_t* message, std::size_t length);
    // A 1064, 5115 or 5731 that arrived whole.
    static std::optional<SUOQL_LIMIT_MSG> ParseRecordReply(const uint8_t* message, std::size_t length);
    // The text of a host error code; empty for a code without one.
    static QString ErrorText(int code);

    // --- The session user's own limits --------------------------------------------------------
    // Symbol "ALL": every record in symbol order (kNoOwnRecords when there is none); another
    // symbol: its record (0 when it has none). `rows` receives them in order.
    virtual int LoadOwnRecords(const QString& symbol, std::vector<SUOQL_ROW>& rows);
    virtual bool IsSymbolInMaster(const QString& symbol);
    static bool IsAllDigits(const QString& text);

    // --- Printed lines ------------------------------------------------------------------------
    static QString FormatTitleLine(const QString& time, const QString& date);
    static QString FormatEndOfReportLine();
    static QString FormatColumnHeadLine();

    // --- Bulk upload --------------------------------------------------------------------------
    CSUOQLBulkFile& Bulk() { return m_bulk; }
    CPendingMsgQ& PendingQueue() { return m_queue; }
    // Checks the bulk record in work and fills the request; 0 with its code when it fails.
    int ParseBulkRecord(const std::string& record, SUOQL_LIMIT_MSG& message, int* code);
    // Sends the next record, or writes its code and goes on; false at the end of the file.
    // `sent` tells whether a request left (or waits for credit).
    bool SendNextBulkRecord(bool* sent);
    // Request 5730 of a bulk record, through the send credit on a TCP channel.
    int SendBulkRecord(const SUOQL_LIMIT_MSG& message);
    int ErrorCount() const { return m_nErrorCount; }
    bool ErrorFlag() const { return m_bErrorFlag; }
    void CountError() { ++m_nErrorCount; m_bErrorFlag = true; }
    void ClearErrorFlag() { m_bErrorFlag = false; }
    void ResetErrors() { m_nErrorCount = 0; m_bErrorFlag = false; }

    static std::string SymbolKey(const QString& symbol);

protected:
    explicit CSUOQLHelper(int market);

private:
    int m_nMarket;
    CPendingMsgQ m_queue;
    CSUOQLBulkFile m_bulk;
    int m_nErrorCount = 0;
    bool m_bErrorFlag = false;
};
