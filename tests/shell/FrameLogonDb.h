/*
 * Stands in for the local database so that shell code calling CKovaPlusDB can run with no database
 * behind it. OpenDatabase and CloseDatabase report 0. Every other operation declared here that
 * returns a value reports -2, and the void ones do nothing. No method here writes through its out
 * parameters or keeps its arguments, so a caller reads back whatever it put there before the call.
 * ScriptDB in FrameLogonTest.cpp derives from this class and scripts the few answers a logon
 * depends on, leaving the rest at these defaults.
 */
#pragma once
// A local database that answers every operation "not found" (-2); tests override the few
// operations they script.
#include "localdb/CKovaPlusDB.h"

// Holds no state of its own, so a deriving test class adds whatever fields its scripted answers
// need.
class NotFoundDB : public CKovaPlusDB {
public:
    // These two are the only operations here that report 0, so opening or closing through this
    // stub looks successful although nothing is opened; the slot argument is ignored, null or not.
    int16_t OpenDatabase(const char* dbdPath, const char* dbfPath, int16_t dbNumber, const char* dbName, const char* openMode, const char* userId, const char* tafPath, int16_t dbIndex, DBSLOT* slot = nullptr) override { return 0; }
    int16_t CloseDatabase(int16_t dbIndex, DBSLOT* slot = nullptr) override { return 0; }
    // Both the file service's start and its stop report -2; ScriptDB turns TermTFS into a counted
    // 0.
    int16_t InitTFS(const char* folder) override { return -2; }
    int16_t TermTFS() override { return -2; }
    // Transactions and record locks report -2 and take no lock, so nothing is held that a later
    // call would have to free.
    int16_t BeginTransaction(int16_t dbIndex) override { return -2; }
    int16_t EndTransaction(int16_t dbIndex) override { return -2; }
    int16_t AbortTransaction(int16_t dbIndex) override { return -2; }
    int16_t LDBRecLock(int recordType, const char* mode, int16_t dbIndex) override { return -2; }
    int16_t LDBRecFree(int recordType, int16_t dbIndex) override { return -2; }
    // Writes nothing anywhere.
    void DumpTraceToLog() override {}
    // The market, high-low and index set-ups report -2 and build nothing.
    int16_t InitializeMktInfo() override { return -2; }
    int16_t InitializeHighLowInfo() override { return -2; }
    int16_t InitializeIndexInfo() override { return -2; }
    int16_t InitializeIndexData() override { return -2; }
    // The void initialisers return at once, whatever their arguments hold.
    void InitializeRptLDB(int16_t unused) override {}
    void InitialiseSpdContractInfo() override {}
    void InitialiseFiles(int32_t unused) override {}
    void InitialiseDB(int mode, int market) override {}
    // The record arrives by value and is dropped unread.
    int16_t InitialiseIndexDB(ldb_index_info record) override { return -2; }
    // The per-database set-ups and the integrity check report -2 for any dbIndex, valid or not.
    int16_t InitializeMessageInfo(int16_t dbIndex) override { return -2; }
    int16_t InitializeWatchInfo(int16_t dbIndex) override { return -2; }
    int16_t InitializeTmpOrdInfo(int16_t dbIndex) override { return -2; }
    int16_t InitializeIdvDb(int16_t dbIndex) override { return -2; }
    int16_t InitializeFile(int16_t fileNumber, int one, int16_t dbIndex, int lockAll, int recordType) override { return -2; }
    int16_t InitializeAtLogon(int16_t dbIndex) override { return -2; }
    int16_t InitialiseFilesAndIdvDB(int32_t storedDay, int32_t currentDay, int16_t dbIndex) override { return -2; }
    int16_t CheckDatabaseIntegrity(int16_t dbIndex) override { return -2; }
    // Both overloads of each message call report -2 and keep nothing, so a message added here is
    // still not found by a later presence check.
    int16_t AddMessageToLDB(const MESSAGE_LINE_RECORD* record, int16_t dbIndex) override { return -2; }
    int16_t AddMessageToLDB(const MESSAGE_LINE_RECORD* record, int16_t dbIndex, int16_t lockFlag) override { return -2; }
    int16_t IsMsgRecordPresent(const unsigned char* sequence8, int16_t dbIndex) override { return -2; }
    int16_t IsMsgRecordPresent(const unsigned char* sequence8, int16_t dbIndex, int16_t lockFlag) override { return -2; }
    // -2 whatever stream and checkFlag hold; the sequence bytes are never read.
    int16_t IsPacketDuplicate(const unsigned char* sequence8, int16_t stream, int16_t dbIndex, int16_t checkFlag) override { return -2; }
    // The time queries leave *time as the caller set it.
    int16_t AnyNewMessage(uint32_t logTime, int16_t dbIndex) override { return -2; }
    int16_t AnyNewMessage(uint32_t seqLow, uint32_t seqHigh, int16_t dbIndex) override { return -2; }
    int16_t GetFirstLDBMessageTime(uint32_t* time, int16_t dbIndex) override { return -2; }
    int16_t GetLastLDBMessageTime(uint32_t* time, int16_t dbIndex) override { return -2; }
    // The sequence-number reads leave *out untouched, and SetIntSeq keeps nothing, so a later read
    // still reports -2.
    int16_t GetLastSeqNo(ldb_seq_no* out, int16_t dbIndex) override { return -2; }
    int16_t GetLastSeqNo(ldb_seq_no* out, int16_t stream, int16_t dbIndex) override { return -2; }
    int16_t GetLastSeqNoForDwnloadReq(ldb_seq_no* out, int16_t dbIndex) override { return -2; }
    int16_t GetLastIntSeqNo(ldb_seq_no* out, int16_t dbIndex) override { return -2; }
    int16_t SetIntSeq(uint32_t seqLow, uint32_t seqHigh, int16_t dbIndex) override { return -2; }
    int16_t SetIntSeq(uint32_t seqLow, uint32_t seqHigh, int16_t dbIndex, int16_t lockFlag) override { return -2; }
    // The int-returning readers report -2 as well; the out vector stays as passed in and
    // *topReached is never written.
    int ReadLDBMessages(uint32_t logTime, int wanted, std::vector<MessageData>& out, int* topReached, uint32_t seqLow, uint32_t seqHigh, int mode, int16_t dbIndex) override { return -2; }
    int16_t GetLatestLDBMessages(std::vector<std::string>& first, std::vector<std::string>& second, int wanted, int16_t dbIndex) override { return -2; }
    int GetAllFilteredMsgLines(std::vector<std::string>& out, int16_t dbIndex) override { return -2; }
    // Both codes and added are left exactly as the caller passed them.
    int16_t ReadNewLDBMessageCodes(std::map<std::string, int>& codes, int16_t txnCode, int16_t dbIndex, std::vector<std::string>& added) override { return -2; }
    // Neither overload fills *out, whichever security entry or market is given.
    void LoadDBObjectSecurity(ldb_security_info* out, const ZoraSecurityEntry* entry, int market) override {}
    void LoadDBObjectSecurity(ldb_security_info* out, const CMSecurityEntry* entry, int market) override {}
    // instrumentName and *out are left unwritten.
    int16_t GetInstrument(ldb_symbol_series_key key, char* instrumentName) override { return -2; }
    int16_t GetSecurityAssetToken(int32_t token, ldb_security_info* out) override { return -2; }
    int16_t GetSecurityInfo(int32_t token, ldb_security_info* out) override { return -2; }
    // Reports -2 here; ScriptDB counts each call and answers 1 instead.
    int16_t SecurityExists() override { return -2; }
    // Nothing is updated or deleted, whatever deleteFlag holds.
    int16_t UpdtSecInLDB(ldb_security_info record, int16_t deleteFlag) override { return -2; }
    // The order adds, including the overloads that take ownTransaction, keep nothing, so a later
    // order read still reports -2.
    int16_t AddOrdConOutLDB(const ldb_order_info* row, int16_t dbIndex) override { return -2; }
    int16_t AddOrdConOutLDB(const ldb_order_info* row, int16_t dbIndex, int16_t ownTransaction) override { return -2; }
    int16_t AddOrdErrOutLDB(const ldb_order_info* row, ldb_order_key key, int32_t errorCode, int16_t dbIndex) override { return -2; }
    int16_t AddAucCnclConfLDB(const ldb_order_info* row, const ldb_order_info* change, ldb_order_key key, int16_t changeFlag, int16_t dbIndex) override { return -2; }
    int16_t AddAucCnclRejLDB(const ldb_order_info* row, const ldb_order_info* change, ldb_order_key key, int16_t changeFlag, int16_t dbIndex) override { return -2; }
    int16_t AddOrderInfoLDB(int16_t dbIndex, int32_t unused1, int32_t unused2, const ldb_order_info* row) override { return -2; }
    int16_t ReadTrdInfoOnPcptMod(int16_t dbIndex, ldb_trade_key key, const char* borrowingParticipant, const char* lendingParticipant) override { return -2; }
    // The rewrites keep nothing either, with or without their own transaction.
    int16_t RewriteOrdTrdLDB(const ldb_order_key* key, const ldb_order_info* row, int16_t dbIndex) override { return -2; }
    int16_t RewriteOrdTrdLDB_Ptr_sIndexB(const ldb_order_key* key, const ldb_order_info* row, int16_t dbIndex, int16_t ownTransaction) override { return -2; }
    // Each order and trade reader reports -2 and leaves its out record unwritten, for every key
    // form, including the fixed-size array references.
    int16_t ReadOrderTradeIndexB(const ldb_order_key* key, ldb_order_info* out, int16_t dbIndex) override { return -2; }
    int16_t ReadOrderTradeIndexB(const ldb_order_key* key, ldb_order_info* out, int16_t dbIndex, int16_t lockFlag) override { return -2; }
    int16_t GetOrderInfo(ldb_order_key key, ldb_order_info* out, int16_t dbIndex) override { return -2; }
    int16_t GetOrderInfo(const unsigned char (&key8065)[44], ldb_order_info* out, int16_t dbIndex) override { return -2; }
    int16_t GetGEOrder(ldb_order_key key, ldb_order_info* out, int16_t dbIndex) override { return -2; }
    int16_t GetGTOrder(ldb_order_key key, ldb_order_info* out, int16_t dbIndex) override { return -2; }
    int16_t GetLDBOrderStatusInfo(const ldb_order_key* key, ldb_order_info* out, int16_t dbIndex) override { return -2; }
    int16_t GetLDBOrderStatusData(const ldb_order_key* key, ldb_order_info* out, int16_t dbIndex) override { return -2; }
    int16_t ReadTrdInfoLE(ldb_order_key key, ldb_order_info* out, int16_t dbIndex) override { return -2; }
    int16_t ReadOrderTradeIndexG(const unsigned char* key8065, ldb_order_info* out, int16_t dbIndex) override { return -2; }
    int16_t ReadOrderTradeNxtIndexG(const unsigned char* unusedKey, ldb_order_info* out, int16_t dbIndex) override { return -2; }
    int16_t GetLTOrder(const unsigned char (&key8063)[64], ldb_order_info* out, int16_t dbIndex) override { return -2; }
    int16_t GetTradeGT(const ldb_trade_list_key* key, ldb_order_info* out, int16_t dbIndex) override { return -2; }
    int16_t GetTradeLT(const ldb_trade_list_key* key, ldb_order_info* out, int16_t dbIndex) override { return -2; }
    int16_t GetTradeNext(const ldb_trade_list_key* unusedKey, ldb_order_info* out, int16_t dbIndex) override { return -2; }
    int16_t GetTradePrev(const ldb_trade_list_key* unusedKey, ldb_order_info* out, int16_t dbIndex) override { return -2; }
    int16_t ReadOrderTradeIndexZ(const ldb_trade_key* key, ldb_order_info* out, int16_t dbIndex) override { return -2; }
    int16_t ReadOrderTradeIndexL(const ldb_trade_side_key* key, ldb_order_info* out, int16_t dbIndex) override { return -2; }
    int16_t ReadOrderTrade(ldb_order_info* out, int16_t dbIndex) override { return -2; }
    int16_t CheckForDuplicateTrade(ldb_trade_side_key key, int16_t dbIndex) override { return -2; }
    // The LdbList passed in gets no rows.
    int16_t ReadOrderTradeIndexForRTO(const ldb_order_key* key, LdbList<ldb_order_info>& out, int16_t dbIndex) override { return -2; }
    int16_t ReadTradeIndexB(int16_t dbIndex, ldb_order_key key, ldb_order_info* out) override { return -2; }
    // rowA, rowB and *found are all left as passed in.
    int16_t ReadTrdIdxFillNo(int16_t dbIndex, int32_t tradeNo, ldb_order_info* rowA, ldb_order_info* rowB, int16_t* found) override { return -2; }
    // All four strings are left as the caller passed them.
    int16_t GetOSInd(ldb_order_key key, std::string* modified, std::string* cancelled, std::string* unused, std::string* rejected, int16_t dbIndex) override { return -2; }
    // rows, firstRows and lastRows are untouched, and the filter is never called.
    int16_t GetAllZORALDBOORecords(int mode, ldb_price_order_key* key, std::vector<OSOrderDisplayRow>& rows, int pageSize, int side, IOutstandingOrdersFilter* filter, ldb_order_info (&firstRows)[2], ldb_order_info (&lastRows)[2]) override { return -2; }
    // The totals array keeps its incoming values.
    int16_t GetZORAOOTotals(const ldb_price_order_key* key, double (&totals)[2], IOutstandingOrdersFilter* filter) override { return -2; }
    int16_t GetNewSecurityZORA(int direction, ldb_price_order_key key, ldb_security_descriptor* out, int* messageId, IOutstandingOrdersFilter* filter) override { return -2; }
    int16_t GetCMLDBOORecords(int mode, const ldb_price_order_key* key, ldb_order_info* out) override { return -2; }
    int16_t GetFOLDBOORecords(int mode, const unsigned char (&key8061)[56], ldb_order_info* out) override { return -2; }
    int16_t GetFOLDBOORecords(int mode, const unsigned char (&key8067)[72], ldb_order_info* out) override { return -2; }
    int16_t GetActivityRecord(const unsigned char (&key8063)[64], int direction, int16_t dbIndex, IActivityRowFilter* filter) override { return -2; }
    // The display and totals interfaces are never called, and the buffer is not written.
    void GetDisplayRecordsFromDB(int mode, ldb_order_info* buffer, IPrevTradesDisplay* display, int16_t dbIndex) override {}
    void GetTotalRecordsFromDB(const unsigned char (&key8065)[44], ldb_order_info* buffer, ITradeTotals* totals, int16_t dbIndex) override {}
    // The net-position and multiple-record reads leave out and the totals array as given.
    int16_t GetClientWiseNetPosDetails(const ldb_client_key* key, LdbList<ldb_netpos_row>& out, double (&totals)[5], int16_t dbIndex) override { return -2; }
    int16_t GetNetPosDetails(const unsigned char (&key8065)[44], std::vector<ldb_order_info>& out, int16_t dbIndex) override { return -2; }
    int16_t GetMultipleOrdInfo(const unsigned char (&key8065)[44], std::vector<ldb_order_info>& out, int16_t dbIndex) override { return -2; }
    int16_t GetMultipleOrderTradeStatus(std::vector<ldb_order_info>& out, int16_t dbIndex) override { return -2; }
    int16_t GetAllTrdInfo(const ldb_trade_key* key, std::vector<ldb_order_info>& out, int16_t dbIndex) override { return -2; }
    int16_t GetAllOrderTradeNum(std::vector<double>& out, int kind, int16_t dbIndex) override { return -2; }
    int16_t GetOrderTradeInfo(LdbList<ldb_order_info>& out, int16_t dbIndex) override { return -2; }
    // The lowest and highest bounds and the selection flags are ignored.
    int16_t ReadOfflnPrintOrderTrade(LdbList<ldb_order_info>& out, int confirmation, int modification, int cancellation, int rejection, int kind, int16_t dbIndex, double lowest, double highest) override { return -2; }
    // The orders map gets no entries.
    int16_t GetOrderNoForSymSer(ldb_price_order_key key, std::map<double, double>& orders) override { return -2; }
    // Reports -2 and leaves *value unwritten; ScriptDB scripts this call and StoreUniqueSeqNo.
    int16_t GetUniqueSeqNo(int32_t* value, uint16_t market) override { return -2; }
    int16_t GetLastGeneratedSequenceNumber(int32_t* value, int16_t dbIndex) override { return -2; }
    // The unconfirmed-order calls keep nothing, so a stored or updated record is never read back.
    int16_t GetAllUnconfirmedOrdersFromLDB(std::vector<ldb_unconford_info>& out, int16_t dbIndex) override { return -2; }
    int16_t DeleteUnconformedOrder(int32_t number, int16_t dbIndex) override { return -2; }
    int16_t StoreUniqueSeqNo(int32_t number, int16_t dbIndex) override { return -2; }
    int16_t UpdateLDBUnconfOrder(ldb_unconford_info record, int16_t dbIndex) override { return -2; }
    // The user-record and password calls report -2; no password is kept or compared, and *image
    // and *out are left as passed in.
    int16_t GetUserInfo(USER_RECORD* image, int16_t dbIndex) override { return -2; }
    int16_t AddPWDToLDB(const std::string& password, int16_t dbIndex) override { return -2; }
    int16_t ReadPWDFromLDB(std::string* out, int16_t dbIndex) override { return -2; }
    int16_t CheckPWDInLDB(const std::string& password, int16_t dbIndex) override { return -2; }
    // The status flag and the day value are dropped.
    int16_t SetUserStatus(int16_t inUse, int16_t dbIndex) override { return -2; }
    int16_t WriteUserRecord(int32_t dayValue, int16_t dbIndex) override { return -2; }
};
