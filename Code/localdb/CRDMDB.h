#pragma once
// The local database over the record store: every operation runs on the calling thread's own
// slots (one task per database per thread), under record-type locks and transactions.
#include "localdb/CKovaPlusDB.h"
#include "localdb/CRDMAppDatabase.h"
#include "localdb/LdbKeyedRead.h"
#include "localdb/LdbWriteScope.h"

#include <map>
#include <memory>
#include <mutex>
#include <thread>

// The positive host dates, ascending, as calendar dates; equal dates are all kept.
std::vector<ExpiryDate> PrepareExpiryDateInfoData(const std::vector<int32_t>& hostDates);

// A stop-loss book key value (key 8067, 72 bytes) from a contract image: instrument (0, 7
// bytes), symbol (7, 11), expiry and strike (28, 32), option type (36, 3), the 16-bit values at
// 40, 54 and 42 and the 32-bit values at 44 and 48; the series is always "XX". An image shorter
// than the 56 bytes read leaves the key cleared and answers false.
bool FillIndexForStopLossBookFO(unsigned char (&key)[72], const void* source, size_t sourceSize);

class CRDMDB : public CKovaPlusDB
{
public:
    CRDMDB();
    ~CRDMDB() override;

    // The calling thread's slot of a database: -1 common, 0 CM, 1 ZORA; null for another index.
    DBSLOT* GetDBSlot(int16_t dbIndex);
    // Whether the calling thread has that database open.
    bool IsDatabaseOpen(int16_t dbIndex);
    // Closes every database of the calling thread (a thread that ends gives its tasks back).
    void CloseThreadDatabases();
    using CKovaPlusDB::RewriteOrdTrdLDB;

    // The lending market's expiry dates the last PrepareSearchData found.
    std::vector<ExpiryDate> ExpiryDates() override;

    // The contract's parts of a security into another: the instrument, symbol, series and
    // option-type texts (each up to its terminator, the rest of the field kept), expiry, strike.
    static void CopyContractParts(ldb_security_info* out, const ldb_security_info& r);

    // The wrapper, for its transaction count.
    const CRDMAppDatabase& Wrapper() const { return m_db; }

    // Fills an index-info record from entry i of an index broadcast message of msgLength bytes.
    void CopyData(ldb_index_info* record, const unsigned char* message, size_t msgLength, int16_t entry);

    int16_t OpenDatabase(const char* dbdPath, const char* dbfPath, int16_t dbNumber, const char* dbName, const char* openMode, const char* userId, const char* tafPath, int16_t dbIndex, DBSLOT* slot = nullptr) override;
    int16_t CloseDatabase(int16_t dbIndex, DBSLOT* slot = nullptr) override;
    int16_t InitTFS(const char* folder) override;
    int16_t TermTFS() override;
    int16_t BeginTransaction(int16_t dbIndex) override;
    int16_t EndTransaction(int16_t dbIndex) override;
    int16_t AbortTransaction(int16_t dbIndex) override;
    int16_t LDBRecLock(int recordType, const char* mode, int16_t dbIndex) override;
    int16_t LDBRecFree(int recordType, int16_t dbIndex) override;
    int16_t BeginWriteGroup(int16_t dbIndex) override;
    int16_t SetStreamStorage(int16_t dbIndex, int cacheKiB, int checkpointPages) override;
    int16_t CommitWriteGroup(int16_t dbIndex) override;
    int16_t EndWriteGroup(int16_t dbIndex) override;
    void DumpTraceToLog() override;
    int16_t InitializeMktInfo() override;
    int16_t InitializeHighLowInfo() override;
    int16_t InitializeIndexInfo() override;
    int16_t InitializeIndexData() override;
    void InitializeRptLDB(int16_t unused) override;
    void InitialiseSpdContractInfo() override;
    void InitialiseFiles(int32_t unused) override;
    void InitialiseDB(int mode, int market) override;
    int16_t InitialiseIndexDB(ldb_index_info record) override;
    int16_t InitializeMessageInfo(int16_t dbIndex) override;
    int16_t InitializeWatchInfo(int16_t dbIndex) override;
    int16_t InitializeTmpOrdInfo(int16_t dbIndex) override;
    int16_t InitializeIdvDb(int16_t dbIndex) override;
    int16_t InitializeFile(int16_t fileNumber, int one, int16_t dbIndex, int lockAll, int recordType) override;
    int16_t InitializeAtLogon(int16_t dbIndex) override;
    int16_t InitialiseFilesAndIdvDB(int32_t storedDay, int32_t currentDay, int16_t dbIndex) override;
    int16_t CheckDatabaseIntegrity(int16_t dbIndex) override;
    int16_t AddMessageToLDB(const MESSAGE_LINE_RECORD* record, int16_t dbIndex) override;
    int16_t AddMessageToLDB(const MESSAGE_LINE_RECORD* record, int16_t dbIndex, int16_t lockFlag) override;
    int16_t IsMsgRecordPresent(const unsigned char* sequence8, int16_t dbIndex) override;
    int16_t IsMsgRecordPresent(const unsigned char* sequence8, int16_t dbIndex, int16_t lockFlag) override;
    int16_t IsPacketDuplicate(const unsigned char* sequence8, int16_t stream, int16_t dbIndex, int16_t checkFlag) override;
    int16_t AnyNewMessage(uint32_t logTime, int16_t dbIndex) override;
    int16_t AnyNewMessage(uint32_t seqLow, uint32_t seqHigh, int16_t dbIndex) override;
    int16_t GetFirstLDBMessageTime(uint32_t* time, int16_t dbIndex) override;
    int16_t GetLastLDBMessageTime(uint32_t* time, int16_t dbIndex) override;
    int16_t GetLastSeqNo(ldb_seq_no* out, int16_t dbIndex) override;
    int16_t GetLastSeqNo(ldb_seq_no* out, int16_t stream, int16_t dbIndex) override;
    int16_t GetLastSeqNoForDwnloadReq(ldb_seq_no* out, int16_t dbIndex) override;
    int16_t GetLastIntSeqNo(ldb_seq_no* out, int16_t dbIndex) override;
    int16_t SetIntSeq(uint32_t seqLow, uint32_t seqHigh, int16_t dbIndex) override;
    int16_t SetIntSeq(uint32_t seqLow, uint32_t seqHigh, int16_t dbIndex, int16_t lockFlag) override;
    int ReadLDBMessages(uint32_t logTime, int wanted, std::vector<MessageData>& out, int* topReached, uint32_t seqLow, uint32_t seqHigh, int mode, int16_t dbIndex) override;
    int16_t GetLatestLDBMessages(std::vector<std::string>& first, std::vector<std::string>& second, int wanted, int16_t dbIndex) override;
    int GetAllFilteredMsgLines(std::vector<std::string>& out, int16_t dbIndex) override;
    int16_t ReadNewLDBMessageCodes(std::map<std::string, int>& codes, int16_t txnCode, int16_t dbIndex, std::vector<std::string>& added) override;
    void LoadDBObjectSecurity(ldb_security_info* out, const ZoraSecurityEntry* entry, int market) override;
    void LoadDBObjectSecurity(ldb_security_info* out, const CMSecurityEntry* entry, int market) override;
    // entry: a ContractSecurityImage (ldb_master_entry.h).
    void LoadDBObjectContract(ldb_security_info* out, const ContractMasterEntry* entry) override;
    int16_t GetInstrument(ldb_symbol_series_key key, char* instrumentName) override;
    int16_t GetSecurityAssetToken(int32_t token, ldb_security_info* out) override;
    int16_t GetSecurityInfo(int32_t token, ldb_security_info* out) override;
    // The first security at or after the contract key: its token, the first character of its
    // symbol and its ticker selection into out (the rest of out untouched). 0, 1 none, -3.
    int16_t SecInfoExists(const ldb_security_key* contract, ldb_security_info* out) override;
    // Inside the caller's transaction on the common database: the status of the market type of
    // a book type (1-4: market type 1, 5: 2, 6: 3, 7: 4; others rewrite unchanged). 0 written,
    // 1 not found or not written, -2 lock refused.
    int16_t UpdateSecurityInfo(int32_t token, int16_t bookType, int16_t status) override;
    int16_t SecurityExists() override;
    int16_t UpdtSecInLDB(ldb_security_info record, int16_t deleteFlag) override;
    int16_t UpdtHostSecInLDB(ldb_security_info record, int16_t deleteFlag, bool mayBeStored) override;
    bool SecurityChangeMark(std::uint64_t& mark) override;

    // Security status, validation and indicators.
    int16_t ChangeCMSecurityStatus(ldb_security_key contract, const unsigned char* orderKey44, int32_t price, int16_t dbIndex) override;
    int16_t ChangeFOSecurityStatus(int32_t token, ldb_security_key contract, int32_t keyParts, int32_t price, int16_t dbIndex) override;
    int16_t MakeAllLDBSecStat(int16_t status, int32_t market) override;
    int16_t CheckSecurity(const ldb_security_key* contract, const ldb_security_info* record) override;
    int16_t IsValidSecurity(ldb_security_key key, ldb_security_info* out) override;
    int16_t LDBSecurityStatusInfo(const ldb_security_key* contract, ldb_security_info* out) override;
    int16_t GetSecurityStatus(const ldb_security_key* contract, ldb_security_info* out) override;
    int16_t GetSecurityForNetPos(ldb_security_key contract, ldb_security_info* out) override;
    int16_t GetSecurityIndicator(int32_t token, char* indicator4) override;
    int16_t GetAllSecurityIndicator(int32_t token, char* indicator8) override;
    // Security look-ups.
    int16_t GetContractInfo(int32_t token, ldb_security_info* out) override;
    int16_t GetSecInfo(int32_t token, ldb_security_info* out) override;
    int16_t GetSecInfobLock(int32_t token, ldb_security_info* out, int32_t lockFlag) override;
    int16_t GetSecInfoTok(int32_t token, ldb_security_info* out) override;
    int16_t GetSecurityData(int32_t token, ldb_security_info* out) override;
    int16_t GetAssetTokenWithStrike(int32_t token, ldb_security_info* out) override;
    int16_t GetAssetTokenWithLTP(int32_t token, ldb_market_info* out) override;
    int16_t IsSecurityValid(int32_t token) override;
    int16_t IsSecurityValid(int32_t token, int32_t mode) override;
    int32_t GetTickerSelection(int32_t token) override;
    int16_t ReadNextSecurityInfoByToken(ldb_security_info* out) override;
    int16_t ReadSecurityInfoByInstru(const ldb_security_key* contract, ldb_security_info* out) override;
    int16_t GetSecurityToken(ldb_security_key contract, int32_t* token) override;
    int16_t GetSecurityMaturityDate(ldb_security_key contract, int32_t* date) override;
    int16_t GetCMSecurityInfo(ldb_symbol_series_key key, ldb_security_info* out) override;
    int16_t GetTokenNo(ldb_symbol_series_key key, int32_t* token) override;
    int16_t CheckSymbolInLDB(ldb_symbol_series_key key) override;
    int16_t GetFutureSameAssetTokenExpDate(int32_t assetToken, int32_t expiry, int32_t unused, int32_t* token) override;
    uint32_t GetSecUpdateTime(int32_t market) override;
    int16_t GetMarketInfo(int32_t token, ldb_market_info* out) override;
    int16_t GetSpotFromToken(int32_t token, ldb_index_info* out) override;
    // Security lists and search data.
    int16_t GetMultipleSecurity(const char* namePrefix, LdbList<ldb_security_info>& out) override;
    int16_t GetMultipleSecurity(ldb_security_key unused, LdbList<ldb_security_info>& out) override;
    int16_t GetMultipleSecBySelection(ldb_security_key key, LdbList<ldb_security_info>& out) override;
    int16_t GetMultipleSecBySelection(const char* namePrefix, ldb_security_key selection, LdbList<ldb_security_info>& out) override;
    int16_t GetMultipleSecRecord(ldb_security_key unused, LdbList<ldb_security_info>& out, int32_t* stop) override;
    int16_t GetMultipleSecurities(ldb_security_key selection, LdbList<ldb_security_info>& out, int32_t expiryFlag, int32_t strikeFlag) override;
    int16_t GetMultipleSecByPorf(const char* portfolioName12, LdbList<ldb_security_info>& out, const char* portfolioName, LdbList<ldb_portf_info>& entries, int16_t dbIndex) override;
    int16_t GetSecListedToday(uint32_t listingDate, LdbList<ldb_security_info>& out) override;
    int16_t GetISIN(const char* isin16, LdbList<ldb_security_info>& out) override;
    int16_t PrepareSearchData(LdbTextMap& first, LdbTextMap& second, int32_t tokenLimit) override;
    // Instruments.
    int16_t GetInstrumentInfo(int16_t instrumentId, ldb_instrument_info* out) override;
    int16_t GetInstrumentInfo(const char* instrumentName, ldb_instrument_info* out) override;
    int16_t InstrumentExists() override;
    uint32_t GetInstrUpdateTime() override;
    int16_t GetAllInstruments(LdbList<ldb_instrument_info>& out) override;
    int16_t ReadMultipleInstrument(LdbList<ldb_instrument_info>& out) override;
    // Year high-low, status and CM market information.
    int16_t UpdateYearHighLowData(uint32_t token, const ldb_year_high_low_info* source) override;
    int16_t YearHighLowExistingInLDB(uint32_t token, ldb_year_high_low_info* out) override;
    int16_t UpdateStatusInfo(uint16_t status) override;
    int16_t ReadCMMktInfoByToken(const int32_t* token, ldb_cm_market_info* out, int16_t dbIndex) override;
    int16_t ReadCMMktInfoByToken(int32_t token, ldb_cm_market_info* out, int16_t dbIndex) override;
    int16_t AddCMMktInfoRecord(const ldb_cm_market_info* record, int16_t dbIndex) override;
    // Participants.
    int16_t GetParticpantInfo(const unsigned char* key20, ldb_participant_info* out) override;
    uint32_t GetParUpdateTime(int32_t market) override;
    int16_t AddOrdConOutLDB(const ldb_order_info* row, int16_t dbIndex) override;
    int16_t AddOrdConOutLDB(const ldb_order_info* row, int16_t dbIndex, int16_t ownTransaction) override;
    int16_t AddOrdErrOutLDB(const ldb_order_info* row, ldb_order_key key, int32_t errorCode, int16_t dbIndex) override;
    int16_t AddAucCnclConfLDB(const ldb_order_info* row, const ldb_order_info* change, ldb_order_key key, int16_t changeFlag, int16_t dbIndex) override;
    int16_t AddAucCnclRejLDB(const ldb_order_info* row, const ldb_order_info* change, ldb_order_key key, int16_t changeFlag, int16_t dbIndex) override;
    int16_t AddOrderInfoLDB(int16_t dbIndex, int32_t unused1, int32_t unused2, const ldb_order_info* row) override;
    int16_t ReadTrdInfoOnPcptMod(int16_t dbIndex, ldb_trade_key key, const char* borrowingParticipant, const char* lendingParticipant) override;
    int16_t RewriteOrdTrdLDB(const ldb_order_key* key, const ldb_order_info* row, int16_t dbIndex) override;
    int16_t RewriteOrdTrdLDB_Ptr_sIndexB(const ldb_order_key* key, const ldb_order_info* row, int16_t dbIndex, int16_t ownTransaction) override;
    int16_t ReadOrderTradeIndexB(const ldb_order_key* key, ldb_order_info* out, int16_t dbIndex) override;
    int16_t ReadOrderTradeIndexB(const ldb_order_key* key, ldb_order_info* out, int16_t dbIndex, int16_t lockFlag) override;
    int16_t GetOrderInfo(ldb_order_key key, ldb_order_info* out, int16_t dbIndex) override;
    int16_t GetOrderInfo(const unsigned char (&key8065)[44], ldb_order_info* out, int16_t dbIndex) override;
    int16_t GetGEOrder(ldb_order_key key, ldb_order_info* out, int16_t dbIndex) override;
    int16_t GetGTOrder(ldb_order_key key, ldb_order_info* out, int16_t dbIndex) override;
    int16_t GetLDBOrderStatusInfo(const ldb_order_key* key, ldb_order_info* out, int16_t dbIndex) override;
    int16_t GetLDBOrderStatusData(const ldb_order_key* key, ldb_order_info* out, int16_t dbIndex) override;
    int16_t ReadTrdInfoLE(ldb_order_key key, ldb_order_info* out, int16_t dbIndex) override;
    int16_t ReadOrderTradeIndexG(const unsigned char* key8065, ldb_order_info* out, int16_t dbIndex) override;
    int16_t ReadOrderTradeNxtIndexG(const unsigned char* unusedKey, ldb_order_info* out, int16_t dbIndex) override;
    int16_t GetLTOrder(const unsigned char (&key8063)[64], ldb_order_info* out, int16_t dbIndex) override;
    int16_t GetTradeGT(const ldb_trade_list_key* key, ldb_order_info* out, int16_t dbIndex) override;
    int16_t GetTradeLT(const ldb_trade_list_key* key, ldb_order_info* out, int16_t dbIndex) override;
    int16_t GetTradeNext(const ldb_trade_list_key* unusedKey, ldb_order_info* out, int16_t dbIndex) override;
    int16_t GetTradePrev(const ldb_trade_list_key* unusedKey, ldb_order_info* out, int16_t dbIndex) override;
    int16_t ReadOrderTradeIndexZ(const ldb_trade_key* key, ldb_order_info* out, int16_t dbIndex) override;
    int16_t ReadOrderTradeIndexL(const ldb_trade_side_key* key, ldb_order_info* out, int16_t dbIndex) override;
    int16_t ReadOrderTrade(ldb_order_info* out, int16_t dbIndex) override;
    int16_t CheckForDuplicateTrade(ldb_trade_side_key key, int16_t dbIndex) override;
    int16_t ReadOrderTradeIndexForRTO(const ldb_order_key* key, LdbList<ldb_order_info>& out, int16_t dbIndex) override;
    int16_t ReadTradeIndexB(int16_t dbIndex, ldb_order_key key, ldb_order_info* out) override;
    int16_t ReadTrdIdxFillNo(int16_t dbIndex, int32_t tradeNo, ldb_order_info* rowA, ldb_order_info* rowB, int16_t* found) override;
    int16_t GetOSInd(ldb_order_key key, std::string* modified, std::string* cancelled, std::string* unused, std::string* rejected, int16_t dbIndex) override;
    int16_t GetAllZORALDBOORecords(int mode, ldb_price_order_key* key, std::vector<OSOrderDisplayRow>& rows, int pageSize, int side, IOutstandingOrdersFilter* filter, ldb_order_info (&firstRows)[2], ldb_order_info (&lastRows)[2]) override;
    int16_t GetZORAOOTotals(const ldb_price_order_key* key, double (&totals)[2], IOutstandingOrdersFilter* filter) override;
    int16_t GetNewSecurityZORA(int direction, ldb_price_order_key key, ldb_security_descriptor* out, int* messageId, IOutstandingOrdersFilter* filter) override;
    uint64_t ContentMark(int16_t dbIndex) override;
    int16_t GetCMLDBOORecords(int mode, const ldb_price_order_key* key, ldb_order_info* out) override;
    int16_t GetFOLDBOORecords(int mode, const unsigned char (&key8061)[56], ldb_order_info* out) override;
    int16_t GetFOLDBOORecords(int mode, const unsigned char (&key8067)[72], ldb_order_info* out) override;
    int16_t GetActivityRecord(const unsigned char (&key8063)[64], int direction, int16_t dbIndex, IActivityRowFilter* filter) override;
    void GetDisplayRecordsFromDB(int mode, ldb_order_info* buffer, IPrevTradesDisplay* display, int16_t dbIndex) override;
    void GetTotalRecordsFromDB(const unsigned char (&key8065)[44], ldb_order_info* buffer, ITradeTotals* totals, int16_t dbIndex) override;
    int16_t GetClientWiseNetPosDetails(const ldb_client_key* key, LdbList<ldb_netpos_row>& out, double (&totals)[5], int16_t dbIndex) override;
    int16_t GetNetPosDetails(const unsigned char (&key8065)[44], std::vector<ldb_order_info>& out, int16_t dbIndex) override;
    int16_t GetMultipleOrdInfo(const unsigned char (&key8065)[44], std::vector<ldb_order_info>& out, int16_t dbIndex) override;
    int16_t GetMultipleOrderTradeStatus(std::vector<ldb_order_info>& out, int16_t dbIndex) override;
    int16_t GetAllTrdInfo(const ldb_trade_key* key, std::vector<ldb_order_info>& out, int16_t dbIndex) override;
    int16_t GetAllOrderTradeNum(std::vector<double>& out, int kind, int16_t dbIndex) override;
    int16_t GetOrderTradeInfo(LdbList<ldb_order_info>& out, int16_t dbIndex) override;
    int16_t ReadOfflnPrintOrderTrade(LdbList<ldb_order_info>& out, int confirmation, int modification, int cancellation, int rejection, int kind, int16_t dbIndex, double lowest, double highest) override;
    int16_t GetOrderNoForSymSer(ldb_price_order_key key, std::map<double, double>& orders) override;
    int16_t GetUniqueSeqNo(int32_t* value, uint16_t market) override;
    int16_t GetLastGeneratedSequenceNumber(int32_t* value, int16_t dbIndex) override;
    int16_t GetAllUnconfirmedOrdersFromLDB(std::vector<ldb_unconford_info>& out, int16_t dbIndex) override;
    int16_t DeleteUnconformedOrder(int32_t number, int16_t dbIndex) override;
    int16_t StoreUniqueSeqNo(int32_t number, int16_t dbIndex) override;
    int16_t UpdateLDBUnconfOrder(ldb_unconford_info record, int16_t dbIndex) override;
    int16_t GetUserInfo(USER_RECORD* image, int16_t dbIndex) override;
    int16_t AddPWDToLDB(const std::string& password, int16_t dbIndex) override;
    int16_t ReadPWDFromLDB(std::string* out, int16_t dbIndex) override;
    int16_t CheckPWDInLDB(const std::string& password, int16_t dbIndex) override;
    int16_t SetUserStatus(int16_t inUse, int16_t dbIndex) override;
    int16_t WriteUserRecord(int32_t dayValue, int16_t dbIndex) override;

    // Operation groups declared in their own files, one per group of records.
#include "localdb/CRDMDB_MarketData.inc"
#include "localdb/CRDMDB_Clients.inc"
#include "localdb/CRDMDB_OrdersLimits.inc"
#include "localdb/CRDMDB_MasterUpdates.inc"
#include "localdb/CRDMDB_Restore.inc"

private:
    struct ThreadSlots
    {
        DBSLOT common;
        DBSLOT idv[2];
    };

    DBSLOT* OpenSlot(int16_t dbIndex);
    // UpdtSecInLDB, the stored ticker choice kept when keepTicker; compared with the stored
    // record first when compareFirst.
    int16_t StoreSecurity(ldb_security_info record, int16_t deleteFlag, bool keepTicker, bool compareFirst);
    // The common slot read-locked on the record type around body(slot), the lock freed right
    // after it; notOpen when the calling thread has no common database, refused when the lock is
    // not granted (body() does not run then).
    template <class F>
    int16_t CommonRead(int recordType, int16_t notOpen, int16_t refused, F&& body)
    {
        DBSLOT* s = OpenSlot(-1);
        if (!s)
            return notOpen;
        return LdbLockedRead(m_db, s, recordType, refused, [&] { return body(s); });
    }
    // One entry of a key of the common database read into *row under the record type's read
    // lock (lock false: the caller holds what it needs): 0 read; -2 no database, no row or no such
    // entry; -3 refused.
    int16_t ReadRecordBy(int recordType, int field, const void* key, void* row, bool lock = true,
                         LdbFrom from = LdbFrom::Equal);
    int16_t ReadSecurityBy(int field, const void* key, ldb_security_info* out, bool lock,
                           LdbFrom from = LdbFrom::Equal)
    {
        return ReadRecordBy(ldb::LDB_SECURITY, field, key, out, lock, from);
    }
    // One field of the security found by a key into *out (zero when none is found); the read's
    // status.
    template <class T>
    int16_t ReadSecurityField(int field, const void* key, T ldb_security_info::*member, T* out)
    {
        ldb_security_info rec{};
        const int16_t r = ReadSecurityBy(field, key, &rec, true);
        if (out)
            *out = r == 0 ? rec.*member : T{};
        return r;
    }
    // The same into *out, which keeps what it held unless the record is read.
    template <class Rec>
    int16_t ReadRecordInto(int recordType, int field, const void* key, Rec* out)
    {
        return LdbReadInto(out, [&](Rec* rec) { return ReadRecordBy(recordType, field, key, rec); });
    }
    // 0 when the common database holds a record of the type, -2 when not (or it cannot be read).
    template <class Rec>
    int16_t AnyCommonRecord(int recordType)
    {
        return CommonRead(recordType, -2, -2, [&](DBSLOT* s) -> int16_t {
            Rec rec{};
            return m_db.RecFrstRead(recordType, 0, &rec, s) == 0 ? 0 : -2;
        });
    }
    // The security of the greatest contract not above the key (only when it is that very
    // contract, with sameContract) into *out: 0 read, -2 none or no database, -3 refused.
    int16_t ReadContractAtOrBefore(const ldb_security_key& key, ldb_security_info* out, bool sameContract);
    // The token's security for an indicator area of the given width: the area blanked, then
    // fill(area, mark, record) with the ex-date's 'C' or 'X' when an indicator is shown.
    int16_t WriteIndicator(int32_t token, char* area, size_t width,
                           void (*fill)(char* area, char mark, const ldb_security_info& rec));
    void DisplayForwards(DBSLOT* s, int mode, ldb_order_info* buffer, IPrevTradesDisplay* display);
    void DisplayBackwards(DBSLOT* s, int mode, ldb_order_info* buffer, IPrevTradesDisplay* display);
    int16_t ChangeSecurityStatus(const ldb_security_key* contract, const int32_t* token, const unsigned char* orderKey,
                                 int32_t price, int16_t dbIndex, bool bySeries, int32_t keyParts = 0);
    int16_t WalkByName(const char* namePrefix, const ldb_security_key* selection, LdbList<ldb_security_info>& out);
    int16_t WalkEqual(int field, const void* key, size_t keySize, size_t offset, LdbList<ldb_security_info>& out);
    int16_t OrderWalkRead(int16_t dbIndex, int field, const void* key, ldb_order_info* out, int how,
                          bool lock, int16_t lockRefused, int16_t notFound);

    CRDMAppDatabase m_db;
    const uint64_t m_instance; // never the same for two objects of a run
    std::mutex m_slotsMutex;
    std::map<std::thread::id, std::unique_ptr<ThreadSlots>> m_slots;
    std::mutex m_expiryMutex;
    std::vector<ExpiryDate> m_expiryDates;
};
