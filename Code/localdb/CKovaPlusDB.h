#pragma once
// The local database as every subsystem sees it: one abstract interface, one shared instance.
// Operations run on the calling thread's own database slots; the db index selects the database
// (-1 common, 0 CM individual, 1 ZORA individual). Results: 0 success, -2 not found or failed,
// -3 record lock refused, further values per operation.
//
// Operations that are implemented later are declared virtual with a default body that answers
// kNotImplemented (-2, "failed") and touches nothing, so later work adds bodies, not interfaces.
#include "ldb_callbacks.h"
#include "ldb_master_entry.h"
#include "ldb_records.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kz::recordstore
{
class Task;
}

// One open database of one thread.
struct DBSLOT
{
    kz::recordstore::Task* task = nullptr;
    // Wide enough for every name the restores use ("TempComKovaZoraDB" has 17 characters).
    char name[32] = {};
    int16_t dbNumber = 0;
};

// Lists hand out owned copies; the caller's vector owns them.
template <class T>
using LdbList = std::vector<std::unique_ptr<T>>;

using LdbTextMap = std::map<std::string, std::string>;

namespace ldb
{
inline constexpr int16_t kOk = 0;
inline constexpr int16_t kNotFound = -2;
inline constexpr int16_t kLockRefused = -3;
inline constexpr int16_t kBadDbIndex = -44;
inline constexpr int16_t kNotImplemented = -2;
} // namespace ldb

class CKovaPlusDB
{
public:
    virtual ~CKovaPlusDB() = default;

    // ---- Frame: databases, transactions, locks -------------------------------------------
    virtual int16_t OpenDatabase(const char* dbdPath, const char* dbfPath, int16_t dbNumber,
                                 const char* dbName, const char* openMode, const char* userId,
                                 const char* tafPath, int16_t dbIndex, DBSLOT* slot = nullptr) = 0;
    virtual int16_t CloseDatabase(int16_t dbIndex, DBSLOT* slot = nullptr) = 0;
    virtual int16_t InitTFS(const char* folder) = 0;
    virtual int16_t TermTFS() = 0;
    virtual int16_t BeginTransaction(int16_t dbIndex) = 0;
    virtual int16_t EndTransaction(int16_t dbIndex) = 0;
    virtual int16_t AbortTransaction(int16_t dbIndex) = 0;
    virtual int16_t LDBRecLock(int recordType, const char* mode, int16_t dbIndex) = 0;
    virtual int16_t LDBRecFree(int recordType, int16_t dbIndex) = 0;
    virtual void DumpTraceToLog() = 0;

    // ---- Initialisation and integrity ----------------------------------------------------
    virtual int16_t InitializeMktInfo() = 0;
    virtual int16_t InitializeHighLowInfo() = 0;
    virtual int16_t InitializeIndexInfo() = 0;
    virtual int16_t InitializeIndexData() = 0;
    virtual void InitializeRptLDB(int16_t unused) = 0;
    virtual void InitialiseSpdContractInfo() = 0;
    virtual void InitialiseFiles(int32_t unused) = 0;
    virtual void InitialiseDB(int mode, int market) = 0;
    virtual int16_t InitialiseIndexDB(ldb_index_info record) = 0;
    virtual int16_t InitializeMessageInfo(int16_t dbIndex) = 0;
    virtual int16_t InitializeWatchInfo(int16_t dbIndex) = 0;
    virtual int16_t InitializeTmpOrdInfo(int16_t dbIndex) = 0;
    virtual int16_t InitializeIdvDb(int16_t dbIndex) = 0;
    virtual int16_t InitializeFile(int16_t fileNumber, int one, int16_t dbIndex, int lockAll, int recordType) = 0;
    virtual int16_t InitializeAtLogon(int16_t dbIndex) = 0;
    virtual int16_t InitialiseFilesAndIdvDB(int32_t storedDay, int32_t currentDay, int16_t dbIndex) = 0;
    virtual int16_t CheckDatabaseIntegrity(int16_t dbIndex) = 0;

    // ---- Message lines and sequence numbers (individual database) --------------------------
    virtual int16_t AddMessageToLDB(const MESSAGE_LINE_RECORD* record, int16_t dbIndex) = 0;
    virtual int16_t AddMessageToLDB(const MESSAGE_LINE_RECORD* record, int16_t dbIndex, int16_t lockFlag) = 0;
    // The 8 sequence bytes of a message header (most significant first): 0 a message with that
    // sequence number is stored, 1 none, -2 lock refused.
    virtual int16_t IsMsgRecordPresent(const unsigned char* sequence8, int16_t dbIndex) = 0;
    virtual int16_t IsMsgRecordPresent(const unsigned char* sequence8, int16_t dbIndex, int16_t lockFlag) = 0;
    virtual int16_t IsPacketDuplicate(const unsigned char* sequence8, int16_t stream, int16_t dbIndex,
                                      int16_t checkFlag) = 0;
    virtual int16_t AnyNewMessage(uint32_t logTime, int16_t dbIndex) = 0;
    virtual int16_t AnyNewMessage(uint32_t seqLow, uint32_t seqHigh, int16_t dbIndex) = 0;
    virtual int16_t GetFirstLDBMessageTime(uint32_t* time, int16_t dbIndex) = 0;
    virtual int16_t GetLastLDBMessageTime(uint32_t* time, int16_t dbIndex) = 0;
    virtual int16_t GetLastSeqNo(ldb_seq_no* out, int16_t dbIndex) = 0;
    virtual int16_t GetLastSeqNo(ldb_seq_no* out, int16_t stream, int16_t dbIndex) = 0;
    virtual int16_t GetLastSeqNoForDwnloadReq(ldb_seq_no* out, int16_t dbIndex) = 0;
    virtual int16_t GetLastIntSeqNo(ldb_seq_no* out, int16_t dbIndex) = 0;
    virtual int16_t SetIntSeq(uint32_t seqLow, uint32_t seqHigh, int16_t dbIndex) = 0;
    virtual int16_t SetIntSeq(uint32_t seqLow, uint32_t seqHigh, int16_t dbIndex, int16_t lockFlag) = 0;
    virtual int ReadLDBMessages(uint32_t logTime, int wanted, std::vector<MessageData>& out, int* topReached,
                                uint32_t seqLow, uint32_t seqHigh, int mode, int16_t dbIndex) = 0;
    virtual int16_t GetLatestLDBMessages(std::vector<std::string>& first, std::vector<std::string>& second,
                                         int wanted, int16_t dbIndex) = 0;
    virtual int GetAllFilteredMsgLines(std::vector<std::string>& out, int16_t dbIndex) = 0;
    virtual int16_t ReadNewLDBMessageCodes(std::map<std::string, int>& codes, int16_t txnCode, int16_t dbIndex,
                                           std::vector<std::string>& added) = 0;

    // ---- Securities (common database) ----------------------------------------------------
    virtual void LoadDBObjectSecurity(ldb_security_info* out, const ZoraSecurityEntry* entry, int market) = 0;
    virtual void LoadDBObjectSecurity(ldb_security_info* out, const CMSecurityEntry* entry, int market) = 0;
    // Security master look-up by symbol and series: copies the 7-byte instrument name.
    virtual int16_t GetInstrument(ldb_symbol_series_key key, char* instrumentName) = 0;
    virtual int16_t IsValidSecurity(ldb_security_key key, ldb_security_info* out) { return ldb::kNotImplemented; }
    virtual int16_t GetSecurityAssetToken(int32_t token, ldb_security_info* out) = 0;
    virtual int16_t GetSecurityInfo(int32_t token, ldb_security_info* out) = 0;
    virtual int16_t SecurityExists() = 0;
    // The logon's security download: rewrite, insert or delete by token.
    virtual int16_t UpdtSecInLDB(ldb_security_info record, int16_t deleteFlag) = 0;
    virtual int16_t GetMultipleSecBySelection(ldb_security_key key, LdbList<ldb_security_info>& out)
    {
        return ldb::kNotImplemented;
    }
    virtual int16_t PrepareSearchData(LdbTextMap& first, LdbTextMap& second, int32_t tokenLimit)
    {
        return ldb::kNotImplemented;
    }

    // ---- Instruments, market pictures, indices, spreads (common database) -----------------
    virtual int16_t GetInstrumentInfo(int16_t instrumentId, ldb_instrument_info* out)
    {
        return ldb::kNotImplemented;
    }
    virtual int16_t GetInstrumentInfo(const char* instrumentName, ldb_instrument_info* out)
    {
        return ldb::kNotImplemented;
    }
    // The underlying price: the market picture's last traded price for a security...
    virtual int16_t GetMarketInfo(int32_t token, ldb_market_info* out) { return ldb::kNotImplemented; }
    // ...and the index's current value for an index.
    virtual int16_t GetSpotFromToken(int32_t token, ldb_index_info* out) { return ldb::kNotImplemented; }
    virtual int16_t GetSpdContractInfo(int32_t leg1Token, int32_t leg2Token, ldb_spread_contract_info* out)
    {
        return ldb::kNotImplemented;
    }

    // ---- Orders and trades: inserts (individual database) --------------------------------
    virtual int16_t AddOrdConOutLDB(const ldb_order_info* row, int16_t dbIndex) = 0;
    virtual int16_t AddOrdConOutLDB(const ldb_order_info* row, int16_t dbIndex, int16_t ownTransaction) = 0;
    virtual int16_t AddOrdErrOutLDB(const ldb_order_info* row, ldb_order_key key, int32_t errorCode,
                                    int16_t dbIndex) = 0;
    virtual int16_t AddAucCnclConfLDB(const ldb_order_info* row, const ldb_order_info* change, ldb_order_key key,
                                      int16_t changeFlag, int16_t dbIndex) = 0;
    virtual int16_t AddAucCnclRejLDB(const ldb_order_info* row, const ldb_order_info* change, ldb_order_key key,
                                     int16_t changeFlag, int16_t dbIndex) = 0;
    virtual int16_t AddOrderInfoLDB(int16_t dbIndex, int32_t unused1, int32_t unused2, const ldb_order_info* row) = 0;
    virtual int16_t ReadTrdInfoOnPcptMod(int16_t dbIndex, ldb_trade_key key, const char* borrowingParticipant,
                                         const char* lendingParticipant) = 0;
    virtual int16_t RewriteOrdTrdLDB(const ldb_order_key* key, const ldb_order_info* row, int16_t dbIndex) = 0;
    virtual int16_t RewriteOrdTrdLDB_Ptr_sIndexB(const ldb_order_key* key, const ldb_order_info* row,
                                                 int16_t dbIndex, int16_t ownTransaction) = 0;

    // ---- Orders and trades: look-ups -------------------------------------------------------
    virtual int16_t ReadOrderTradeIndexB(const ldb_order_key* key, ldb_order_info* out, int16_t dbIndex) = 0;
    virtual int16_t ReadOrderTradeIndexB(const ldb_order_key* key, ldb_order_info* out, int16_t dbIndex,
                                         int16_t lockFlag) = 0;
    virtual int16_t GetOrderInfo(ldb_order_key key, ldb_order_info* out, int16_t dbIndex) = 0;
    virtual int16_t GetOrderInfo(const unsigned char (&key8065)[44], ldb_order_info* out, int16_t dbIndex) = 0;
    virtual int16_t GetGEOrder(ldb_order_key key, ldb_order_info* out, int16_t dbIndex) = 0;
    virtual int16_t GetGTOrder(ldb_order_key key, ldb_order_info* out, int16_t dbIndex) = 0;
    virtual int16_t GetLDBOrderStatusInfo(const ldb_order_key* key, ldb_order_info* out, int16_t dbIndex) = 0;
    virtual int16_t GetLDBOrderStatusData(const ldb_order_key* key, ldb_order_info* out, int16_t dbIndex) = 0;
    virtual int16_t ReadTrdInfoLE(ldb_order_key key, ldb_order_info* out, int16_t dbIndex) = 0;
    virtual int16_t ReadOrderTradeIndexG(const unsigned char* key8065, ldb_order_info* out, int16_t dbIndex) = 0;
    virtual int16_t ReadOrderTradeNxtIndexG(const unsigned char* unusedKey, ldb_order_info* out, int16_t dbIndex) = 0;
    virtual int16_t GetLTOrder(const unsigned char (&key8063)[64], ldb_order_info* out, int16_t dbIndex) = 0;
    virtual int16_t GetTradeGT(const ldb_trade_list_key* key, ldb_order_info* out, int16_t dbIndex) = 0;
    virtual int16_t GetTradeLT(const ldb_trade_list_key* key, ldb_order_info* out, int16_t dbIndex) = 0;
    virtual int16_t GetTradeNext(const ldb_trade_list_key* unusedKey, ldb_order_info* out, int16_t dbIndex) = 0;
    virtual int16_t GetTradePrev(const ldb_trade_list_key* unusedKey, ldb_order_info* out, int16_t dbIndex) = 0;
    virtual int16_t ReadOrderTradeIndexZ(const ldb_trade_key* key, ldb_order_info* out, int16_t dbIndex) = 0;
    virtual int16_t ReadOrderTradeIndexL(const ldb_trade_side_key* key, ldb_order_info* out, int16_t dbIndex) = 0;
    virtual int16_t ReadOrderTrade(ldb_order_info* out, int16_t dbIndex) = 0;
    virtual int16_t CheckForDuplicateTrade(ldb_trade_side_key key, int16_t dbIndex) = 0;
    virtual int16_t ReadOrderTradeIndexForRTO(const ldb_order_key* key, LdbList<ldb_order_info>& out,
                                              int16_t dbIndex) = 0;
    virtual int16_t ReadTradeIndexB(int16_t dbIndex, ldb_order_key key, ldb_order_info* out) = 0;
    virtual int16_t ReadTrdIdxFillNo(int16_t dbIndex, int32_t tradeNo, ldb_order_info* rowA, ldb_order_info* rowB,
                                     int16_t* found) = 0;
    virtual int16_t GetOSInd(ldb_order_key key, std::string* modified, std::string* cancelled,
                             std::string* unused, std::string* rejected, int16_t dbIndex) = 0;

    // ---- Orders and trades: lists and totals ----------------------------------------------
    virtual int16_t GetAllZORALDBOORecords(int mode, ldb_price_order_key* key, std::vector<OSOrderDisplayRow>& rows,
                                           int pageSize, int side, IOutstandingOrdersFilter* filter,
                                           ldb_order_info (&firstRows)[2], ldb_order_info (&lastRows)[2]) = 0;
    virtual int16_t GetZORAOOTotals(const ldb_price_order_key* key, double (&totals)[2],
                                    IOutstandingOrdersFilter* filter) = 0;
    virtual int16_t GetNewSecurityZORA(int direction, ldb_price_order_key key, ldb_security_descriptor* out,
                                       int* messageId, IOutstandingOrdersFilter* filter) = 0;
    virtual int16_t GetCMLDBOORecords(int mode, const ldb_price_order_key* key, ldb_order_info* out) = 0;
    virtual int16_t GetFOLDBOORecords(int mode, const unsigned char (&key8061)[56], ldb_order_info* out) = 0;
    virtual int16_t GetFOLDBOORecords(int mode, const unsigned char (&key8067)[72], ldb_order_info* out) = 0;
    virtual int16_t GetActivityRecord(const unsigned char (&key8063)[64], int direction, int16_t dbIndex,
                                      IActivityRowFilter* filter) = 0;
    virtual void GetDisplayRecordsFromDB(int mode, ldb_order_info* buffer, IPrevTradesDisplay* display,
                                         int16_t dbIndex) = 0;
    virtual void GetTotalRecordsFromDB(const unsigned char (&key8065)[44], ldb_order_info* buffer,
                                       ITradeTotals* totals, int16_t dbIndex) = 0;
    virtual int16_t GetClientWiseNetPosDetails(const ldb_client_key* key, LdbList<ldb_netpos_row>& out,
                                               double (&totals)[5], int16_t dbIndex) = 0;
    virtual int16_t GetNetPosDetails(const unsigned char (&key8065)[44], std::vector<ldb_order_info>& out,
                                     int16_t dbIndex) = 0;
    virtual int16_t GetMultipleOrdInfo(const unsigned char (&key8065)[44], std::vector<ldb_order_info>& out,
                                       int16_t dbIndex) = 0;
    virtual int16_t GetMultipleOrderTradeStatus(std::vector<ldb_order_info>& out, int16_t dbIndex) = 0;
    virtual int16_t GetAllTrdInfo(const ldb_trade_key* key, std::vector<ldb_order_info>& out, int16_t dbIndex) = 0;
    virtual int16_t GetAllOrderTradeNum(std::vector<double>& out, int kind, int16_t dbIndex) = 0;
    virtual int16_t GetOrderTradeInfo(LdbList<ldb_order_info>& out, int16_t dbIndex) = 0;
    virtual int16_t ReadOfflnPrintOrderTrade(LdbList<ldb_order_info>& out, int confirmation, int modification,
                                             int cancellation, int rejection, int kind, int16_t dbIndex,
                                             double lowest, double highest) = 0;
    virtual int16_t GetOrderNoForSymSer(ldb_price_order_key key, std::map<double, double>& orders) = 0;

    // ---- Unconfirmed orders and the order counter ------------------------------------------
    virtual int16_t GetUniqueSeqNo(int32_t* value, uint16_t market) = 0;
    virtual int16_t GetLastGeneratedSequenceNumber(int32_t* value, int16_t dbIndex) = 0;
    virtual int16_t GetAllUnconfirmedOrdersFromLDB(std::vector<ldb_unconford_info>& out, int16_t dbIndex) = 0;
    virtual int16_t DeleteUnconformedOrder(int32_t number, int16_t dbIndex) = 0;
    virtual int16_t StoreUniqueSeqNo(int32_t number, int16_t dbIndex) = 0;
    virtual int16_t UpdateLDBUnconfOrder(ldb_unconford_info record, int16_t dbIndex) = 0;

    // ---- User record and password ------------------------------------------------------------
    virtual int16_t GetUserInfo(USER_RECORD* image, int16_t dbIndex) = 0;
    // Stores a salted digest of the whole text, never the text itself.
    virtual int16_t AddPWDToLDB(const std::string& password, int16_t dbIndex) = 0;
    // The stored digest as text ("md5:<salt>:<digest>", hex); never a password.
    virtual int16_t ReadPWDFromLDB(std::string* out, int16_t dbIndex) = 0;
    // 0 when the text matches the stored digest, 1 when not, -2 no row or lock refused.
    virtual int16_t CheckPWDInLDB(const std::string& password, int16_t dbIndex) = 0;
    virtual int16_t SetUserStatus(int16_t inUse, int16_t dbIndex) = 0;
    virtual int16_t WriteUserRecord(int32_t dayValue, int16_t dbIndex) = 0;

    // ---- User data (individual database) -------------------------------------------------
    virtual int16_t GetOrdEntDef(ldb_ord_ent_def* out, uint16_t market) { return ldb::kNotImplemented; }
    virtual int16_t AddOrdEntDef(ldb_ord_ent_def record, int16_t market) { return ldb::kNotImplemented; }
    virtual int16_t GetAllShortDesc(LdbList<ldb_shortdescriptor_info>& out, int16_t market)
    {
        return ldb::kNotImplemented;
    }

    // ---- Clients (common database) -------------------------------------------------------
    // Key: account text from byte 0, broker id from byte 11, zero-filled (17 bytes).
    virtual int16_t IsClientAccNoInDB(const char* clientKey17) { return ldb::kNotImplemented; }
    virtual int16_t IsDebCliDBEmpty(uint16_t market) { return ldb::kNotImplemented; }
};

// The one shared instance (the session object's m_pDB is the same pointer).
CKovaPlusDB* GetKovaPlusDB();
void SetKovaPlusDB(CKovaPlusDB* db);
