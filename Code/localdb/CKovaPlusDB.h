/*
 * Declares the interface through which the program reaches its local databases; GetKovaPlusDB and
 * SetKovaPlusDB hold the shared instance. Most operations answer an int16_t code from the ldb
 * namespace and take a db index. Lists come back in caller-owned vectors, either as owned copies
 * through LdbList or as plain values or pointers. Pure virtual operations are what every
 * implementation must supply; the KZ_LDB_LATER groups answer -2 and change nothing until
 * overridden. A few concrete bodies are built only from other virtual calls, so overriding those
 * calls changes them as well.
 */
#pragma once
// The local database as every subsystem sees it: one abstract interface, one shared instance.
// Operations run on the calling thread's own database slots; the db index selects the database
// (-1 common, 0 CM individual, 1 ZORA individual). Results: 0 success, -2 not found or failed,
// -3 record lock refused, further values per operation.
//
// Operations that are implemented later are declared virtual with a default body that answers
// kNotImplemented (-2, "failed") and touches nothing, so later work adds bodies, not interfaces.
#include "localdb/ldb_callbacks.h"
#include "localdb/ldb_master_entry.h"
#include "localdb/ldb_records.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kz::recordstore
{
// Named only by pointer in DBSLOT, so a forward declaration is enough here.
class Task;
}

// Record images whose layouts are declared with the operations that use them (later work adds
// them to ldb_records.h); the interface names them by pointer only.
struct ldb_participant_info;
// A forward declaration is enough for the pointer and reference parameters that name these types
// below.
struct ldb_client_info;
struct ldb_debarredcli_info;
struct ldb_portf_info;
struct ldb_watch_composition;
struct ldb_watch_info;
struct ldb_oi_info;
struct ldb_year_high_low_info;
struct ldb_spread_market_info;
struct ldb_bcastmap_info;
struct ldb_industry_info;
struct ldb_sector_info;
struct ldb_subsector_info;
struct ldb_buyback_info;
struct ldb_cm_market_info;
struct ldb_spd_order_info;
struct ldb_expl_info;
struct ldb_gvup_info;
struct ldb_netpos_info;
struct ldb_pro_netpos_info;
struct ldb_ord_ent_lim;
struct ldb_ord_prc_lim;
struct ldb_int_div_info;
struct SUOQL_RECORD;
struct SUOQL_SUMMARY;
struct INDEX_DATA;
// These master entries are the inputs of the contract, participant and security status writers
// further down.
struct ContractMasterEntry;
struct ParticipantEntry;
struct SecurityStatusEntry;
class CLogFile; // the upload's log file

using CM_SECURITY_ENTRY = CMSecurityEntry;
using ZORA_SECURITY_ENTRY = ZoraSecurityEntry;

// Body of an operation whose implementation comes later: it changes nothing and fails.
#define KZ_LDB_LATER { return ldb::kNotImplemented; }
// The void form for operations that return nothing: its body is empty, so a call without an
// override has no effect and gives no sign of that.
#define KZ_LDB_LATER_VOID {}

// One expiry date of the search lists, from its calendar parts.
struct ExpiryDate
{
    // Each part is a separate number that starts at 0, so a default-built date compares before any
    // date with a nonzero year.
    uint16_t year = 0;
    uint16_t month = 0;
    uint16_t day = 0;
    // The defaulted three-way comparison goes through the members in declaration order: year
    // first, then month, then day. That is calendar order, the order in which ExpiryDates is
    // ascending.
    auto operator<=>(const ExpiryDate&) const = default;
};

// One open database of one thread.
struct DBSLOT
{
    // Null in a fresh slot; a slot can be handed to OpenDatabase and CloseDatabase, whose slot
    // argument defaults to null.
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
// The codes are plain int16_t constants, so they compare directly with the int16_t that the
// operations answer.
inline constexpr int16_t kOk = 0;
inline constexpr int16_t kNotFound = -2;
inline constexpr int16_t kLockRefused = -3;
// No default body in this interface answers -3 or -44, so those codes can only come from an
// implementation.
inline constexpr int16_t kBadDbIndex = -44;
// Equal to kNotFound, so a caller that tests for -2 cannot tell a missing record from an operation
// that has no body yet.
inline constexpr int16_t kNotImplemented = -2;
} // namespace ldb

// An instance can exist only once every pure virtual below is overridden; operations that have
// bodies may be left as they are.
class CKovaPlusDB
{
public:
    // Virtual, so deleting an implementation through a CKovaPlusDB pointer runs the
    // implementation's own destructor.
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
    // The record type is an int and the lock mode is text; LDBRecFree takes only the type and the
    // db index, with no mode.
    virtual int16_t LDBRecLock(int recordType, const char* mode, int16_t dbIndex) = 0;
    virtual int16_t LDBRecFree(int recordType, int16_t dbIndex) = 0;
    // Write groups of the calling thread (see LdbWriteGroup): while one is open on a database,
    // the thread's transactions there join one transaction that CommitWriteGroup makes durable.
    virtual int16_t BeginWriteGroup(int16_t) { return 1; }
    // Without an override the write-group calls do nothing: BeginWriteGroup above answers 1, while
    // CommitWriteGroup and EndWriteGroup answer 0.
    virtual int16_t CommitWriteGroup(int16_t) { return 0; }
    virtual int16_t EndWriteGroup(int16_t) { return 0; }
    // The calling thread's connection to a database serves streams of rewrites of the same
    // records (see kz::recordstore::Task::SetStreamStorage); 0, or 1 when it could not be set.
    virtual int16_t SetStreamStorage(int16_t, int /*cacheKiB*/, int /*checkpointPages*/) { return 0; }
    virtual void DumpTraceToLog() = 0;

    // ---- Initialisation and integrity ----------------------------------------------------
    virtual int16_t InitializeMktInfo() = 0;
    // Like InitializeMktInfo above, these initialisers take no db index; from
    // InitializeMessageInfo down, the initialisers name the database they act on.
    virtual int16_t InitializeHighLowInfo() = 0;
    virtual int16_t InitializeIndexInfo() = 0;
    virtual int16_t InitializeIndexData() = 0;
    // The parameter named unused is still part of the signature, so callers pass a value and
    // overrides must declare it.
    virtual void InitializeRptLDB(int16_t unused) = 0;
    virtual void InitialiseSpdContractInfo() = 0;
    virtual void InitialiseFiles(int32_t unused) = 0;
    // Returns nothing, so this initialiser cannot report a failure through its result; mode and
    // market are plain ints.
    virtual void InitialiseDB(int mode, int market) = 0;
    // The index record is taken by value, so the implementation works on a copy and the caller's
    // record stays as it was.
    virtual int16_t InitialiseIndexDB(ldb_index_info record) = 0;
    virtual int16_t InitializeMessageInfo(int16_t dbIndex) = 0;
    virtual int16_t InitializeWatchInfo(int16_t dbIndex) = 0;
    virtual int16_t InitializeTmpOrdInfo(int16_t dbIndex) = 0;
    virtual int16_t InitializeIdvDb(int16_t dbIndex) = 0;
    // The two int16_t arguments and the three ints convert into one another implicitly, so a call
    // that swaps them still compiles; the order has to be checked at each call.
    virtual int16_t InitializeFile(int16_t fileNumber, int one, int16_t dbIndex, int lockAll, int recordType) = 0;
    virtual int16_t InitializeAtLogon(int16_t dbIndex) = 0;
    // The stored and current day are adjacent int32_t arguments, so swapping them still compiles.
    virtual int16_t InitialiseFilesAndIdvDB(int32_t storedDay, int32_t currentDay, int16_t dbIndex) = 0;
    virtual int16_t CheckDatabaseIntegrity(int16_t dbIndex) = 0;

    // ---- Message lines and sequence numbers (individual database) --------------------------
    virtual int16_t AddMessageToLDB(const MESSAGE_LINE_RECORD* record, int16_t dbIndex) = 0;
    // Each overload with a trailing lockFlag is a separate pure virtual, so an implementation has
    // to supply both forms; the short form does not forward to the long one here.
    virtual int16_t AddMessageToLDB(const MESSAGE_LINE_RECORD* record, int16_t dbIndex, int16_t lockFlag) = 0;
    // The 8 sequence bytes of a message header (most significant first): 0 a message with that
    // sequence number is stored, 1 none, -2 lock refused.
    virtual int16_t IsMsgRecordPresent(const unsigned char* sequence8, int16_t dbIndex) = 0;
    virtual int16_t IsMsgRecordPresent(const unsigned char* sequence8, int16_t dbIndex, int16_t lockFlag) = 0;
    // Takes the same eight sequence bytes as IsMsgRecordPresent, plus a stream and a check flag.
    virtual int16_t IsPacketDuplicate(const unsigned char* sequence8, int16_t stream, int16_t dbIndex,
                                      int16_t checkFlag) = 0;
    virtual int16_t AnyNewMessage(uint32_t logTime, int16_t dbIndex) = 0;
    // One overload asks by log time, the other by a pair of 32-bit sequence values named low and
    // high; both are pure, so both must be implemented.
    virtual int16_t AnyNewMessage(uint32_t seqLow, uint32_t seqHigh, int16_t dbIndex) = 0;
    virtual int16_t GetFirstLDBMessageTime(uint32_t* time, int16_t dbIndex) = 0;
    virtual int16_t GetLastLDBMessageTime(uint32_t* time, int16_t dbIndex) = 0;
    virtual int16_t GetLastSeqNo(ldb_seq_no* out, int16_t dbIndex) = 0;
    // The stream overload is a separate pure virtual; it does not fall back to the form without a
    // stream.
    virtual int16_t GetLastSeqNo(ldb_seq_no* out, int16_t stream, int16_t dbIndex) = 0;
    virtual int16_t GetLastSeqNoForDwnloadReq(ldb_seq_no* out, int16_t dbIndex) = 0;
    // GetLastSeqNoForDwnloadReq and GetLastIntSeqNo fill the same ldb_seq_no type as GetLastSeqNo.
    virtual int16_t GetLastIntSeqNo(ldb_seq_no* out, int16_t dbIndex) = 0;
    virtual int16_t SetIntSeq(uint32_t seqLow, uint32_t seqHigh, int16_t dbIndex) = 0;
    virtual int16_t SetIntSeq(uint32_t seqLow, uint32_t seqHigh, int16_t dbIndex, int16_t lockFlag) = 0;
    // Returns int rather than the usual int16_t, and also reports through topReached; the mode and
    // the sequence range are passed on every call.
    virtual int ReadLDBMessages(uint32_t logTime, int wanted, std::vector<MessageData>& out, int* topReached,
                                uint32_t seqLow, uint32_t seqHigh, int mode, int16_t dbIndex) = 0;
    // Fills two caller-owned vectors of text; wanted is passed alongside them.
    virtual int16_t GetLatestLDBMessages(std::vector<std::string>& first, std::vector<std::string>& second,
                                         int wanted, int16_t dbIndex) = 0;
    virtual int GetAllFilteredMsgLines(std::vector<std::string>& out, int16_t dbIndex) = 0;
    // codes is a std::map, so each code text appears in it at most once; the added lines come back
    // in a separate vector.
    virtual int16_t ReadNewLDBMessageCodes(std::map<std::string, int>& codes, int16_t txnCode, int16_t dbIndex,
                                           std::vector<std::string>& added) = 0;

    // ---- Securities (common database) ----------------------------------------------------
    virtual void LoadDBObjectSecurity(ldb_security_info* out, const ZoraSecurityEntry* entry, int market) = 0;
    // Overloaded on the entry type, so whether the caller passes the CM or the ZORA master entry
    // picks the conversion at compile time; both forms also take the market.
    virtual void LoadDBObjectSecurity(ldb_security_info* out, const CMSecurityEntry* entry, int market) = 0;
    // Security master look-up by symbol and series: copies the 7-byte instrument name.
    virtual int16_t GetInstrument(ldb_symbol_series_key key, char* instrumentName) = 0;
    // The default answers kNotImplemented and leaves out untouched, so until it is overridden
    // IsValidUndatedSecurity fails as well.
    virtual int16_t IsValidSecurity(ldb_security_key key, ldb_security_info* out) { return ldb::kNotImplemented; }
    // IsValidSecurity for a key that may name no date: a key without one (-1) also finds a
    // security stored with 0, which is how the lending market stores a security that has no
    // maturity date (its settlement date is its maturity date).
    int16_t IsValidUndatedSecurity(ldb_security_key key, ldb_security_info* out)
    {
        // key was taken by value, so changing its expiry below does not reach the caller.
        const int16_t r = IsValidSecurity(key, out);
        // A hit, or a key that names a date, returns the first result unchanged; only an undated
        // key (-1) that failed is tried again.
        if (r == 0 || key.expiry_date != -1)
            return r;
        key.expiry_date = 0;
        // For example, expiry -1 gives -2, the retry with 0 gives 0, and 0 is returned. If the
        // retry fails too, the first call's code comes back, not the retry's.
        return IsValidSecurity(key, out) == 0 ? int16_t(0) : r;
    }
    virtual int16_t GetSecurityAssetToken(int32_t token, ldb_security_info* out) = 0;
    virtual int16_t GetSecurityInfo(int32_t token, ldb_security_info* out) = 0;
    virtual int16_t SecurityExists() = 0;
    // The logon's security download: rewrite, insert or delete by token.
    virtual int16_t UpdtSecInLDB(ldb_security_info record, int16_t deleteFlag) = 0;
    // UpdtSecInLDB for the host's record: a security it replaces keeps the user's ticker choice,
    // of which the host knows nothing. mayBeStored: the record may repeat the stored one (false
    // when it is known to be newer); the database may then compare it first and leave it.
    virtual int16_t UpdtHostSecInLDB(ldb_security_info record, int16_t deleteFlag, bool mayBeStored)
    {
        (void)mayBeStored;
        // The stored row is read only for a write (deleteFlag 0), and only its ticker_selection is
        // kept. When no stored row is found, the host record goes through as it arrived.
        if (ldb_security_info stored{}; deleteFlag == 0 && GetSecurityInfo(record.token, &stored) == 0)
            record.ticker_selection = stored.ticker_selection;
        // The default ignores mayBeStored and always writes, so the compare-and-leave that the
        // parameter allows is up to an override.
        return UpdtSecInLDB(record, deleteFlag);
    }
    // One of two GetMultipleSecBySelection overloads: this one takes a key, a later one takes a
    // name prefix and a key. Both answer -2 until overridden.
    virtual int16_t GetMultipleSecBySelection(ldb_security_key key, LdbList<ldb_security_info>& out)
    {
        return ldb::kNotImplemented;
    }
    // Without an override this answers -2 and fills neither map, and ExpiryDates answers an empty
    // list.
    virtual int16_t PrepareSearchData(LdbTextMap& first, LdbTextMap& second, int32_t tokenLimit)
    {
        return ldb::kNotImplemented;
    }
    // The expiry dates, ascending, that the last PrepareSearchData found.
    virtual std::vector<ExpiryDate> ExpiryDates() { return {}; }
    // A mark that moves whenever the security records may have changed (written, or their
    // database opened, closed or emptied), taken before a read of the table: while it stands, the
    // same read would find the same. False when the database keeps no such mark.
    virtual bool SecurityChangeMark(std::uint64_t& mark)
    {
        (void)mark;
        // False means the mark tells nothing, and mark is left as the caller set it, so the result
        // must be checked before marks are compared.
        return false;
    }

    // ---- Instruments, market pictures, indices, spreads (common database) -----------------
    virtual int16_t GetInstrumentInfo(int16_t instrumentId, ldb_instrument_info* out)
    {
        // Both GetInstrumentInfo forms, by id here and by name below, answer -2 and leave out
        // untouched until overridden.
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
    // Looks a spread up by its two leg tokens; a later overload looks one up by a 36-byte
    // description and has no body yet.
    virtual int16_t GetSpdContractInfo(int32_t leg1Token, int32_t leg2Token, ldb_spread_contract_info* out)
    {
        return ldb::kNotImplemented;
    }

    // ---- Orders and trades: inserts (individual database) --------------------------------
    virtual int16_t AddOrdConOutLDB(const ldb_order_info* row, int16_t dbIndex) = 0;
    // ownTransaction is an int16_t here but an int32_t on the by-value RewriteOrdTrdLDB overloads
    // further down, so the flag's type differs between operations.
    virtual int16_t AddOrdConOutLDB(const ldb_order_info* row, int16_t dbIndex, int16_t ownTransaction) = 0;
    virtual int16_t AddOrdErrOutLDB(const ldb_order_info* row, ldb_order_key key, int32_t errorCode,
                                    int16_t dbIndex) = 0;
    // AddAucCnclConfLDB and AddAucCnclRejLDB share one signature: a row, a change row, the key by
    // value and a changeFlag.
    virtual int16_t AddAucCnclConfLDB(const ldb_order_info* row, const ldb_order_info* change, ldb_order_key key,
                                      int16_t changeFlag, int16_t dbIndex) = 0;
    virtual int16_t AddAucCnclRejLDB(const ldb_order_info* row, const ldb_order_info* change, ldb_order_key key,
                                     int16_t changeFlag, int16_t dbIndex) = 0;
    // Takes the db index first, unlike most operations here. ReadTrdInfoOnPcptMod, ReadTradeIndexB
    // and ReadTrdIdxFillNo do the same, so the argument order needs checking at each call.
    virtual int16_t AddOrderInfoLDB(int16_t dbIndex, int32_t unused1, int32_t unused2, const ldb_order_info* row) = 0;
    virtual int16_t ReadTrdInfoOnPcptMod(int16_t dbIndex, ldb_trade_key key, const char* borrowingParticipant,
                                         const char* lendingParticipant) = 0;
    // The key goes by pointer here. The RewriteOrdTrdLDB overloads further down take it by value
    // and have no body yet, so which family a call reaches depends on how its key is passed.
    virtual int16_t RewriteOrdTrdLDB(const ldb_order_key* key, const ldb_order_info* row, int16_t dbIndex) = 0;
    // The ownTransaction form has its own name here rather than being an overload.
    virtual int16_t RewriteOrdTrdLDB_Ptr_sIndexB(const ldb_order_key* key, const ldb_order_info* row,
                                                 int16_t dbIndex, int16_t ownTransaction) = 0;

    // ---- Orders and trades: look-ups -------------------------------------------------------
    virtual int16_t ReadOrderTradeIndexB(const ldb_order_key* key, ldb_order_info* out, int16_t dbIndex) = 0;
    virtual int16_t ReadOrderTradeIndexB(const ldb_order_key* key, ldb_order_info* out, int16_t dbIndex,
                                         int16_t lockFlag) = 0;
    virtual int16_t GetOrderInfo(ldb_order_key key, ldb_order_info* out, int16_t dbIndex) = 0;
    // A reference to an array of exactly 44 bytes, so only an array of that size binds to this
    // form; the other GetOrderInfo takes a key struct by value.
    virtual int16_t GetOrderInfo(const unsigned char (&key8065)[44], ldb_order_info* out, int16_t dbIndex) = 0;
    virtual int16_t GetGEOrder(ldb_order_key key, ldb_order_info* out, int16_t dbIndex) = 0;
    virtual int16_t GetGTOrder(ldb_order_key key, ldb_order_info* out, int16_t dbIndex) = 0;
    virtual int16_t GetLDBOrderStatusInfo(const ldb_order_key* key, ldb_order_info* out, int16_t dbIndex) = 0;
    virtual int16_t GetLDBOrderStatusData(const ldb_order_key* key, ldb_order_info* out, int16_t dbIndex) = 0;
    virtual int16_t ReadTrdInfoLE(ldb_order_key key, ldb_order_info* out, int16_t dbIndex) = 0;
    // Takes the key by plain pointer, unlike GetOrderInfo's 44-byte array reference, so its size
    // is not checked at compile time.
    virtual int16_t ReadOrderTradeIndexG(const unsigned char* key8065, ldb_order_info* out, int16_t dbIndex) = 0;
    // The key is named unusedKey, as in GetTradeNext and GetTradePrev below, yet every call still
    // has to pass one.
    virtual int16_t ReadOrderTradeNxtIndexG(const unsigned char* unusedKey, ldb_order_info* out, int16_t dbIndex) = 0;
    // A reference to exactly 64 bytes, the same key size that GetActivityRecord takes below.
    virtual int16_t GetLTOrder(const unsigned char (&key8063)[64], ldb_order_info* out, int16_t dbIndex) = 0;
    virtual int16_t GetTradeGT(const ldb_trade_list_key* key, ldb_order_info* out, int16_t dbIndex) = 0;
    virtual int16_t GetTradeLT(const ldb_trade_list_key* key, ldb_order_info* out, int16_t dbIndex) = 0;
    virtual int16_t GetTradeNext(const ldb_trade_list_key* unusedKey, ldb_order_info* out, int16_t dbIndex) = 0;
    virtual int16_t GetTradePrev(const ldb_trade_list_key* unusedKey, ldb_order_info* out, int16_t dbIndex) = 0;
    virtual int16_t ReadOrderTradeIndexZ(const ldb_trade_key* key, ldb_order_info* out, int16_t dbIndex) = 0;
    virtual int16_t ReadOrderTradeIndexL(const ldb_trade_side_key* key, ldb_order_info* out, int16_t dbIndex) = 0;
    virtual int16_t ReadOrderTrade(ldb_order_info* out, int16_t dbIndex) = 0;
    // Takes the trade side key by value and answers with a code only; no record comes back.
    virtual int16_t CheckForDuplicateTrade(ldb_trade_side_key key, int16_t dbIndex) = 0;
    // Rows are owned copies in an LdbList, released when the caller's vector is destroyed or
    // cleared.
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
    // totals must be an array of exactly two doubles, since the parameter is a reference to
    // double[2].
    virtual int16_t GetZORAOOTotals(const ldb_price_order_key* key, double (&totals)[2],
                                    IOutstandingOrdersFilter* filter) = 0;
    virtual int16_t GetNewSecurityZORA(int direction, ldb_price_order_key key, ldb_security_descriptor* out,
                                       int* messageId, IOutstandingOrdersFilter* filter) = 0;
    // A number that moves whenever what the calling thread reads from a database may have
    // changed (another thread's commit, a write of its own): a reader that keeps what it
    // summed may keep it while the number stays. 0: cannot tell, read again.
    virtual uint64_t ContentMark(int16_t /*dbIndex*/) { return 0; }
    virtual int16_t GetCMLDBOORecords(int mode, const ldb_price_order_key* key, ldb_order_info* out) = 0;
    // The two overloads differ only in the key's array size, 56 or 72 bytes, and that size alone
    // decides which one is called.
    virtual int16_t GetFOLDBOORecords(int mode, const unsigned char (&key8061)[56], ldb_order_info* out) = 0;
    virtual int16_t GetFOLDBOORecords(int mode, const unsigned char (&key8067)[72], ldb_order_info* out) = 0;
    // Takes the same 64-byte key as GetLTOrder, plus a direction, the db index and a row filter.
    virtual int16_t GetActivityRecord(const unsigned char (&key8063)[64], int direction, int16_t dbIndex,
                                      IActivityRowFilter* filter) = 0;
    virtual void GetDisplayRecordsFromDB(int mode, ldb_order_info* buffer, IPrevTradesDisplay* display,
                                         int16_t dbIndex) = 0;
    // Like GetDisplayRecordsFromDB above, this returns nothing, so neither gives the caller a
    // result code; both take a caller buffer and an interface object.
    virtual void GetTotalRecordsFromDB(const unsigned char (&key8065)[44], ldb_order_info* buffer,
                                       ITradeTotals* totals, int16_t dbIndex) = 0;
    // totals must be exactly five doubles, and rows come back as owned copies in out.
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
    // Takes four int flags named for confirmations, modifications, cancellations and rejections,
    // then a kind, the db index and a lowest/highest pair. ReadOfflnPrintSpdOrder takes the same
    // flags in the same order, without a kind.
    virtual int16_t ReadOfflnPrintOrderTrade(LdbList<ldb_order_info>& out, int confirmation, int modification,
                                             int cancellation, int rejection, int kind, int16_t dbIndex,
                                             double lowest, double highest) = 0;
    // A std::map keeps its double keys sorted and unique, so a key met twice appears once.
    virtual int16_t GetOrderNoForSymSer(ldb_price_order_key key, std::map<double, double>& orders) = 0;

    // ---- Unconfirmed orders and the order counter ------------------------------------------
    virtual int16_t GetUniqueSeqNo(int32_t* value, uint16_t market) = 0;
    // GetUniqueSeqNo above takes a market, while this operation and the other unconfirmed-order
    // operations take a db index.
    virtual int16_t GetLastGeneratedSequenceNumber(int32_t* value, int16_t dbIndex) = 0;
    // Unconfirmed orders come back as plain values in the vector, not as owned pointers.
    virtual int16_t GetAllUnconfirmedOrdersFromLDB(std::vector<ldb_unconford_info>& out, int16_t dbIndex) = 0;
    virtual int16_t DeleteUnconformedOrder(int32_t number, int16_t dbIndex) = 0;
    virtual int16_t StoreUniqueSeqNo(int32_t number, int16_t dbIndex) = 0;
    // The record is taken by value, so the caller's copy is not changed by the call.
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
    // AddOrdEntDef takes the record by value and a signed market, while GetOrdEntDef above takes
    // an unsigned one. Both answer -2 without touching anything until overridden.
    virtual int16_t AddOrdEntDef(ldb_ord_ent_def record, int16_t market) { return ldb::kNotImplemented; }
    virtual int16_t GetAllShortDesc(LdbList<ldb_shortdescriptor_info>& out, int16_t market)
    {
        return ldb::kNotImplemented;
    }

    // ---- Clients (common database) -------------------------------------------------------
    // Key: account text from byte 0, broker id from byte 11, zero-filled (17 bytes).
    virtual int16_t IsClientAccNoInDB(const char* clientKey17) { return ldb::kNotImplemented; }
    // Takes a market, while IsClientAccNoInDB above takes a 17-byte key. Both answer -2 until
    // overridden, which a caller cannot tell from a missing record.
    virtual int16_t IsDebCliDBEmpty(uint16_t market) { return ldb::kNotImplemented; }

    // ==== Declared here, implemented with the records they use ============================
    // Security status, validation and indicators.
    virtual int16_t ChangeCMSecurityStatus(ldb_security_key contract, const unsigned char* orderKey44, int32_t price, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t ChangeFOSecurityStatus(int32_t token, ldb_security_key contract, int32_t keyParts, int32_t price, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t MakeAllLDBSecStat(int16_t status, int32_t market) KZ_LDB_LATER
    virtual int16_t CheckSecurity(const ldb_security_key* contract, const ldb_security_info* record) KZ_LDB_LATER
    virtual int16_t LDBSecurityStatusInfo(const ldb_security_key* contract, ldb_security_info* out) KZ_LDB_LATER
    virtual int16_t GetSecurityStatus(const ldb_security_key* contract, ldb_security_info* out) KZ_LDB_LATER
    virtual int16_t GetSecurityForNetPos(ldb_security_key contract, ldb_security_info* out) KZ_LDB_LATER
    virtual int16_t GetSecurityIndicator(int32_t token, char* indicator4) KZ_LDB_LATER
    virtual int16_t GetAllSecurityIndicator(int32_t token, char* indicator8) KZ_LDB_LATER
    // Security look-ups and lists.
    virtual int16_t GetContractInfo(int32_t token, ldb_security_info* out) KZ_LDB_LATER
    virtual int16_t GetSecInfo(int32_t token, ldb_security_info* out) KZ_LDB_LATER
    virtual int16_t GetSecInfobLock(int32_t token, ldb_security_info* out, int32_t lockFlag) KZ_LDB_LATER
    virtual int16_t GetSecInfoTok(int32_t token, ldb_security_info* out) KZ_LDB_LATER
    virtual int16_t GetSecurityData(int32_t token, ldb_security_info* out) KZ_LDB_LATER
    virtual int16_t GetAssetTokenWithStrike(int32_t token, ldb_security_info* out) KZ_LDB_LATER
    virtual int16_t GetAssetTokenWithLTP(int32_t token, ldb_market_info* out) KZ_LDB_LATER
    virtual int16_t IsSecurityValid(int32_t token) KZ_LDB_LATER
    virtual int16_t IsSecurityValid(int32_t token, int32_t mode) KZ_LDB_LATER
    virtual int32_t GetTickerSelection(int32_t token) KZ_LDB_LATER
    virtual int16_t ReadNextSecurityInfoByToken(ldb_security_info* out) KZ_LDB_LATER
    virtual int16_t ReadSecurityInfoByInstru(const ldb_security_key* contract, ldb_security_info* out) KZ_LDB_LATER
    virtual int16_t GetSecurityToken(ldb_security_key contract, int32_t* token) KZ_LDB_LATER
    virtual int16_t GetSecurityMaturityDate(ldb_security_key contract, int32_t* date) KZ_LDB_LATER
    virtual int16_t GetCMSecurityInfo(ldb_symbol_series_key key, ldb_security_info* out) KZ_LDB_LATER
    virtual int16_t GetTokenNo(ldb_symbol_series_key key, int32_t* token) KZ_LDB_LATER
    virtual int16_t CheckSymbolInLDB(ldb_symbol_series_key key) KZ_LDB_LATER
    virtual int16_t GetFutureSameAssetTokenExpDate(int32_t assetToken, int32_t expiry, int32_t unused, int32_t* token) KZ_LDB_LATER
    virtual uint32_t GetSecUpdateTime(int32_t market) { return 0; }
    // A name prefix selects this overload and a key the next one; neither has a body yet, so both
    // answer -2 and leave out as the caller passed it.
    virtual int16_t GetMultipleSecurity(const char* namePrefix, LdbList<ldb_security_info>& out) KZ_LDB_LATER
    virtual int16_t GetMultipleSecurity(ldb_security_key unused, LdbList<ldb_security_info>& out) KZ_LDB_LATER
    virtual int16_t GetMultipleSecBySelection(const char* namePrefix, ldb_security_key selection, LdbList<ldb_security_info>& out) KZ_LDB_LATER
    virtual int16_t GetMultipleSecRecord(ldb_security_key unused, LdbList<ldb_security_info>& out, int32_t* stop) KZ_LDB_LATER
    virtual int16_t GetMultipleSecurities(ldb_security_key selection, LdbList<ldb_security_info>& out, int32_t expiryFlag, int32_t strikeFlag) KZ_LDB_LATER
    virtual int16_t GetMultipleSecByPorf(const char* portfolioName12, LdbList<ldb_security_info>& out, const char* portfolioName, LdbList<ldb_portf_info>& entries, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t GetSecListedToday(uint32_t listingDate, LdbList<ldb_security_info>& out) KZ_LDB_LATER
    virtual int16_t GetISIN(const char* isin16, LdbList<ldb_security_info>& out) KZ_LDB_LATER
    virtual void LoadDBObjectContract(ldb_security_info* out, const ContractMasterEntry* entry) KZ_LDB_LATER_VOID
    virtual void LoadDBObjectContract(ldb_spread_contract_info* out, const ContractMasterEntry* entry) KZ_LDB_LATER_VOID
    // Instruments.
    virtual int16_t InstrumentExists() KZ_LDB_LATER
    virtual uint32_t GetInstrUpdateTime() { return 0; }
    // GetAllInstruments and ReadMultipleInstrument both fill an owned list; without an override
    // they answer -2 and add nothing to it.
    virtual int16_t GetAllInstruments(LdbList<ldb_instrument_info>& out) KZ_LDB_LATER
    virtual int16_t ReadMultipleInstrument(LdbList<ldb_instrument_info>& out) KZ_LDB_LATER
    virtual int16_t ValidateInstrument(const char* instrumentName8, ldb_instrument_info* out) KZ_LDB_LATER
    virtual int16_t UpdtInstrLDB(int16_t instrumentId, uint32_t updateTime, const char* name, const char* description, int32_t deleteFlag) KZ_LDB_LATER
    // Market pictures.
    virtual int16_t GetMktInfoTok(int32_t token, ldb_market_info* out) KZ_LDB_LATER
    virtual int16_t GetMktInfoTokBook(ldb_market_key key, ldb_market_info* out) KZ_LDB_LATER
    virtual int16_t MktInfoExistingInLDB(ldb_market_key key, ldb_market_info* out) KZ_LDB_LATER
    virtual int16_t GetMBOInfo(ldb_market_key key, ldb_market_info* out) KZ_LDB_LATER
    virtual int16_t GetPrvTrdStatusInfo(const ldb_market_key* key, ldb_market_info* out) KZ_LDB_LATER
    virtual int16_t GetBestTraderid(ldb_market_key key, ldb_market_info* out) KZ_LDB_LATER
    virtual int16_t GetSpotFromMarket(int32_t token, int32_t* price) KZ_LDB_LATER
    virtual int16_t GetSpotFromMktInfo(int32_t token, ldb_market_info* out) KZ_LDB_LATER
    virtual int16_t GetMBPInfoCM(ldb_market_key key, unsigned char* message, size_t size) KZ_LDB_LATER
    virtual int16_t GetMBPInfoZORA(ldb_market_key key, unsigned char* message, size_t size) KZ_LDB_LATER
    virtual int16_t GetMBPInfoFO(ldb_market_key key, unsigned char* message, size_t size) KZ_LDB_LATER
    virtual int16_t GetFullMarketInfo(LdbList<ldb_market_info>& out, const std::vector<ldb_market_key>& selection, int32_t useSelection) KZ_LDB_LATER
    virtual int16_t UpdateMktInfo(ldb_market_key key, const ldb_market_info* source, int32_t ownTransaction) KZ_LDB_LATER
    virtual int16_t UpdateMktInfo(ldb_market_key key, const ldb_market_info* source) KZ_LDB_LATER
    virtual int16_t UpdateMktInfoOnMBOUpdt(ldb_market_key key, const ldb_market_info* source) KZ_LDB_LATER
    // The same inside the caller's transaction and lock when ownTransaction is 0.
    virtual int16_t UpdateMktInfoOnMBOUpdt(ldb_market_key key, const ldb_market_info* source, int32_t ownTransaction)
    {
        (void)ownTransaction;
        // The default drops ownTransaction and calls the two-argument form. An implementation that
        // overrides only that form serves both calls, with the flag ignored.
        return UpdateMktInfoOnMBOUpdt(key, source);
    }
    // Takes a raw message and its byte length, as UpdateMarketInfo and the broadcast updaters do,
    // so an override can check the size before reading.
    virtual int16_t UpdateMktInfoAuctionStatus(ldb_market_key key, const unsigned char* message, size_t length) KZ_LDB_LATER
    virtual int16_t UpdateMarketInfo(const unsigned char* message, size_t length) KZ_LDB_LATER
    virtual int16_t UpdateYearHighLowData(uint32_t token, const ldb_year_high_low_info* source) KZ_LDB_LATER
    virtual int16_t YearHighLowExistingInLDB(uint32_t token, ldb_year_high_low_info* out) KZ_LDB_LATER
    virtual int16_t UpdateSpdMktInfo(uint32_t leg1, uint32_t leg2, const ldb_spread_market_info* source) KZ_LDB_LATER
    virtual int16_t GetSpdMktInfo(int32_t leg1, int32_t leg2, ldb_spread_market_info* out) KZ_LDB_LATER
    virtual int16_t UpdateStatusInfo(uint16_t status) KZ_LDB_LATER
    virtual int16_t ReadCMMktInfoByToken(const int32_t* token, ldb_cm_market_info* out, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t ReadCMMktInfoByToken(int32_t token, ldb_cm_market_info* out, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t AddCMMktInfoRecord(const ldb_cm_market_info* record, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t UpdateCMMktInfo(const ldb_cm_market_info* record, int16_t dbIndex) KZ_LDB_LATER
    // Indices and the broadcast map.
    virtual int16_t GetIndexInfo(int32_t token, ldb_index_info* out) KZ_LDB_LATER
    virtual int16_t GetSpotFromIndexInfo(int32_t token, ldb_index_info* out) KZ_LDB_LATER
    virtual int16_t IndexExists() KZ_LDB_LATER
    virtual int16_t IsIndexInfoConsistent() KZ_LDB_LATER
    virtual uint32_t GetIndexUpdateTime() { return 0; }
    // A std::map gives the index names sorted, each at most once; count comes back as a separate
    // value.
    virtual int16_t GetAllIndex(std::map<std::string, int32_t>& out, int16_t* count) KZ_LDB_LATER
    virtual int16_t GetAllIndexTokens(std::vector<std::pair<std::string, int32_t>>& out) KZ_LDB_LATER
    virtual int16_t ReadAllIndexInfo(std::vector<ldb_index_info>& out) KZ_LDB_LATER
    virtual int16_t ReadIndexInfo(const char* indexName24, LdbList<ldb_index_info>& out) KZ_LDB_LATER
    virtual int16_t ReadIndexInfo() KZ_LDB_LATER
    virtual int16_t GetFullIndexInfo(LdbList<ldb_index_info>& out, const std::vector<int32_t>& selection, int32_t useSelection) KZ_LDB_LATER
    virtual int16_t DeleteInvalidIndexInfoData(std::vector<INDEX_DATA*>& rows) KZ_LDB_LATER
    virtual int16_t AddIndexValuesToLDB(ldb_index_value_info record) KZ_LDB_LATER
    virtual int16_t GetIndexData(const char* indexName28, std::vector<std::pair<float, int64_t>>& points, int* count) KZ_LDB_LATER
    virtual int16_t GetLastIndexData(ldb_index_value_info* out) KZ_LDB_LATER
    virtual int16_t UpdtIndexOnBcast(const unsigned char* message, size_t length) KZ_LDB_LATER
    virtual int16_t UpdtIndexOnBcastIndices(ldb_index_info record) KZ_LDB_LATER
    virtual int16_t UpdateIndexInfoTable() KZ_LDB_LATER
    virtual int16_t BcastRecExists() KZ_LDB_LATER
    virtual int16_t IsBcastMapExists(const char* unused12, ldb_bcastmap_info* out) KZ_LDB_LATER
    virtual int16_t ReadBcastMapInfo(const char* indexName28, ldb_bcastmap_info* out) KZ_LDB_LATER
    virtual int16_t ReadBcastMapInfoByBcastName(const char* bcastName12, ldb_bcastmap_info* out) KZ_LDB_LATER
    virtual int16_t ReadBcastMapInfo1(const char* indexName28, ldb_bcastmap_info* out) KZ_LDB_LATER
    virtual int16_t UpdateBcastMapTable(const ldb_bcastmap_info* record) KZ_LDB_LATER
    // Spreads.
    virtual int16_t GetSpdContractInfo(const unsigned char* description36, ldb_spread_contract_info* out) KZ_LDB_LATER
    virtual int16_t GetSpreadBySelection(const unsigned char* selection28, LdbList<ldb_spread_contract_info>& out) KZ_LDB_LATER
    virtual int16_t GetAllSpreadBySelection(const unsigned char* selection28, LdbList<ldb_spread_contract_info>& out) KZ_LDB_LATER
    virtual int16_t CheckForSpdMstrUpdate(ldb_security_info first, ldb_security_info second, int32_t deleteFlag) KZ_LDB_LATER
    virtual int16_t UpdtSpdInLDB(ldb_spread_contract_info record, int32_t deleteFlag) KZ_LDB_LATER
    virtual int16_t RewriteSpdContractInfo(const ContractMasterEntry* entry, char deleteFlag) KZ_LDB_LATER
    virtual int16_t UpdateContractData(int32_t token, const ContractMasterEntry* entry, int16_t lookup, CLogFile* log) KZ_LDB_LATER
    virtual int16_t UpdateContractData(const ContractMasterEntry* entry, char deleteFlag) KZ_LDB_LATER
    // Clients and debarred clients.
    virtual int16_t AddClient(const ldb_client_info* record) KZ_LDB_LATER
    virtual int16_t ModifyClientDB(const ldb_client_info* record) KZ_LDB_LATER
    virtual int16_t DeleteClient(const ldb_client_info* record) KZ_LDB_LATER
    virtual int16_t GetClientAccInfo(const char* clientKey17, std::vector<const ldb_client_info*>& out, int32_t market) KZ_LDB_LATER
    virtual int16_t ReadClientInfo(const char* clientKey17, std::vector<const ldb_client_info*>& out, int32_t market) KZ_LDB_LATER
    virtual int16_t ReadAllCliAcc(std::vector<const ldb_client_info*>& out) KZ_LDB_LATER
    virtual int16_t ReadMultipleClient(std::vector<const ldb_client_info*>& out) KZ_LDB_LATER
    virtual int16_t SearchClientDB(const std::string& participantFilter, const unsigned char* searchKey, std::vector<const ldb_client_info*>& out, int32_t market, const std::string& pan) KZ_LDB_LATER
    virtual int16_t AddDebClient(const ldb_debarredcli_info* record) KZ_LDB_LATER
    virtual int16_t ModifyDebClientDB(const ldb_debarredcli_info* record) KZ_LDB_LATER
    virtual int16_t DeleteDebClient(const ldb_debarredcli_info* record) KZ_LDB_LATER
    virtual int16_t IsClientAccNoInDebCliDB(const char* clientKey17) KZ_LDB_LATER
    virtual int16_t GetClientInfo(const char* clientKey17, ldb_debarredcli_info* out) KZ_LDB_LATER
    virtual int16_t SearchClientiDebCliDB(const std::string& participantFilter, const unsigned char* searchKey, std::vector<const ldb_debarredcli_info*>& out, int32_t market, const std::string& pan) KZ_LDB_LATER
    virtual int16_t RestoreClients(const std::vector<const ldb_client_info*>& records) KZ_LDB_LATER
    virtual int16_t RestoreDebClients(const std::vector<const ldb_debarredcli_info*>& records) KZ_LDB_LATER
    virtual int16_t RestoreOldClientMasterFromFile(int32_t market) KZ_LDB_LATER
    // Portfolios and short descriptors.
    virtual int16_t AddPortfRecord(const ldb_portf_info* record, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t DeleteLDBPortfRecord(const char* name, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t OnPortfResponce(int32_t count, const unsigned char* entries, size_t length, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t PortfolioExists(const char* name, ldb_portf_info* out, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t PortfExists(int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t GetPortfUpdateTime(uint32_t* time, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t GetTotalPortfSecurities(const char* name, std::vector<const ldb_portf_info*>& out, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t ReadMultiplePortfName(const char* unused, std::vector<std::string>& out, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t ReLoadPortfList(const char* name, std::vector<std::string>& out, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t ReadMultiplePortf(const char* name, std::vector<const ldb_portf_info*>& out, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t ReadAllExchPortfsFull(const char* unused12, std::vector<const ldb_portf_info*>& out, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t ReadPortFolioRecord(const unsigned char* key2006, ldb_portf_info* out, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t GetPortfolioInfo(ldb_portf_info* out, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t ReadPortfolioInfo(ldb_portf_info* out, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t ReadPortfolioInfo1(ldb_portf_info* out, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t GetMultiplePortf(const char* unused12, std::vector<const ldb_portf_info*>& out, int16_t startStatus, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t ReadMultiplePortfAndSec() { return -2; }
    // Like ReadMultiplePortfAndSec just above, whose literal -2 equals kNotImplemented, this
    // answers -2 until it is overridden.
    virtual int16_t UpdtPortInfoInLDB(int32_t token, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t RestorePortf(const std::vector<const ldb_portf_info*>& records, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t RestoreOldPortfFromFile(int32_t market) KZ_LDB_LATER
    virtual int16_t GetShortInfoShort(const char* description16, ldb_shortdescriptor_info* out, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t GetShortInfoTok(uint32_t token, ldb_shortdescriptor_info* out, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t GetShortInfoRec(int16_t qualifier, uint32_t token, ldb_shortdescriptor_info* out, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t GetSDInfo(const char* description16, LdbList<ldb_shortdescriptor_info>& out, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t GetMultipleSDName(const std::vector<const ldb_security_info*>& securities, std::vector<std::string>& out, int16_t qualifier, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t GetAllSD(LdbList<ldb_security_info>& securities, LdbList<ldb_shortdescriptor_info>& descriptors, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t AddOrRewriteSecDes(int16_t qualifier, uint32_t token, const std::string& description, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t DeleteLDBSecDes(int16_t qualifier, uint32_t token, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t ShortDescExists(const char* description16, uint32_t token, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t UpdateShortDescriptorRecord(int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t RestoreShortDesc(const std::vector<const ldb_shortdescriptor_info*>& records, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t RestoreOldSDFromFile(int32_t market) KZ_LDB_LATER
    // Market-watch composition and watch records.
    virtual int16_t GetCompInfo(int16_t pane, int16_t row, ldb_watch_composition* out, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t GetCompInfoPane(int16_t pane, std::vector<const ldb_watch_composition*>& out, int16_t dbIndex, int16_t rowLimit) KZ_LDB_LATER
    virtual int16_t IsCompEmpty(ldb_watch_composition* out, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t GetWatchInfo(uint32_t token, int16_t marketType, uint32_t token2, ldb_watch_info* out, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t UpdateMktWatchDBOnInitiate(uint32_t position, const ldb_watch_composition* record, int16_t* status, int16_t dbIndex, int32_t insertFlag) KZ_LDB_LATER
    virtual int16_t WriteFoMktWatchCompDB(const ldb_watch_composition* record, int16_t dbIndex, int32_t insertFlag) KZ_LDB_LATER
    virtual int16_t UpdateWatchInfo(uint32_t token, int16_t marketType, uint32_t token2, const ldb_watch_info* record, int16_t dbIndex, int32_t insertFlag) KZ_LDB_LATER
    virtual int16_t WriteFoMktWatchDB(int32_t unused, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t UpdateFOMktWatchDBWatchInfo(uint32_t token, int16_t marketType, uint32_t token2, int16_t dbIndex, int32_t insertFlag) KZ_LDB_LATER
    virtual int16_t UpdateFOMktWatchDB(uint32_t token, const ldb_oi_info* source, int32_t flag) KZ_LDB_LATER
    virtual int16_t UpdateFOMktWatchDB(uint32_t token, const ldb_oi_info* source, int16_t* status) KZ_LDB_LATER
    virtual int16_t GetOIInfo(uint32_t token, ldb_oi_info* out) KZ_LDB_LATER
    virtual int16_t IsInfoInLDB(uint32_t token, ldb_oi_info* out) KZ_LDB_LATER
    // Order and trade updates.
    virtual int16_t RewriteOrdTrdLDB(ldb_order_key key, const ldb_order_info* row, int16_t dbIndex, int32_t ownTransaction) KZ_LDB_LATER
    virtual int16_t RewriteOrdTrdLDB(ldb_order_key key, const ldb_order_info* row, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t RewriteOrderInfoLDB(int16_t dbIndex, double orderNo, const ldb_order_info* row) KZ_LDB_LATER
    virtual int16_t UpdateLDBIndexBRec(const ldb_order_key* key, int32_t txnCode, int32_t value, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t UpdateOnStopNotfnLDB(ldb_order_key key, int32_t market, int32_t deleteFlag, uint16_t bookType, uint32_t modifiedTime, int32_t price, uint32_t activityTime) KZ_LDB_LATER
    virtual int16_t UpdateTrdIdxFillNoLastTrdStatus(uint32_t tradeNo, int16_t* status, ldb_order_info* row, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t ValidateNextPrevTradeRecordIndexZ(uint32_t tradeNo, int16_t* status, ldb_order_info* row, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t UpdateOrderLDBForPostClose(const unsigned char* message, size_t length) KZ_LDB_LATER
    virtual int16_t UpdateTmpOrdInfo(int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t AddSpdOrdTrdLDB(const ldb_spd_order_info* record, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t AddSpdOrdTrdLDB(const ldb_spd_order_info* record, int16_t dbIndex, int16_t ownTransaction) KZ_LDB_LATER
    virtual int16_t RewriteSpdOrdTrdLDB(const unsigned char* key16, const ldb_spd_order_info* record, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t RewriteSpdOrdTrdLDB(const unsigned char* key16, const ldb_spd_order_info* record, int16_t dbIndex, int16_t ownTransaction) KZ_LDB_LATER
    virtual int16_t ReadSpdOrderTradeIndexB(const unsigned char* key16, ldb_spd_order_info* out, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t ReadSpdOrderTradeIndexB(const unsigned char* key16, ldb_spd_order_info* out, int16_t dbIndex, int16_t lockFlag) KZ_LDB_LATER
    virtual int16_t GetOrderInfo_SPD(const unsigned char* key16, ldb_spd_order_info* out, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t GetSpreadInfo(std::vector<const ldb_spd_order_info*>& out) KZ_LDB_LATER
    virtual int16_t GetSpdActivityLog(const unsigned char* key64, std::vector<const ldb_spd_order_info*>& out) KZ_LDB_LATER
    virtual int16_t ReadOfflnPrintSpdOrder(std::vector<const ldb_spd_order_info*>& out, int confirmation, int modification, int cancellation, int rejection, int16_t dbIndex, double lowest, double highest) KZ_LDB_LATER
    // Unconfirmed orders (the other writers).
    virtual int16_t UpdateConfRespLDB(int32_t seqNo, double orderNo, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t UpdateCxlModConfRespLDB(const unsigned char* reply, size_t length, int32_t txnCode, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t RestoreUncOrd(const std::vector<const ldb_unconford_info*>& rows, int16_t dbIndex) KZ_LDB_LATER
    // User record (the other writers).
    virtual int16_t UpdateUserStatus(USER_RECORD record, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t WritePWDToLDB(const std::string& password, int16_t dbIndex) KZ_LDB_LATER
    // Order-entry defaults and limits, price limits.
    virtual int16_t GetOrdEntLim(const unsigned char* contractKey32, ldb_ord_ent_lim* out, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t GetOrdEntLmts(const unsigned char* contractKey32, ldb_ord_ent_lim* out, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t GetOrdEntLim(const unsigned char* filter96, std::vector<const ldb_ord_ent_lim*>& out) KZ_LDB_LATER
    virtual int16_t FetchEntryLimit(ldb_ord_prc_lim* out, const char* instrumentSide8) KZ_LDB_LATER
    virtual int16_t InitOrderPriceLimits(ldb_ord_prc_lim* out) KZ_LDB_LATER
    virtual int16_t UpdateOrderPriceLimit(const ldb_ord_prc_lim* record) KZ_LDB_LATER
    virtual int16_t UpdtLDBUserPriceLimits(int32_t token, int32_t lowPrice, int32_t highPrice) KZ_LDB_LATER
    virtual int16_t RestoreOED(const ldb_ord_ent_def* record, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t RestoreOldOEDFromFile(int32_t market) KZ_LDB_LATER
    // Quantity limits (SUOQL).
    virtual int16_t GetSUOQLInfo(const char* symbol12, SUOQL_RECORD* out, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t GetSUOQLInfo(SUOQL_SUMMARY* out, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t CheckSymbolInSUOQLLDB(const char* symbol, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t ReadSUOQLFirstRecord(SUOQL_RECORD* out, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t ReadSUOQLRecordEQ(const char* symbol, SUOQL_RECORD* out, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t ReadSUOQLRecordGT(const char* symbol, SUOQL_RECORD* out, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t AddOrdConOutSUOQLLDB(const char* symbol12, int32_t buyChange, int32_t sellChange, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t UpdateSUOQLDB(const unsigned char* message, size_t length, uint16_t market) KZ_LDB_LATER
    virtual int16_t UpdateSUOQLDB(const unsigned char* message, size_t length, uint16_t market, int32_t flag) KZ_LDB_LATER
    virtual int16_t UpdateSUOQLLDBOnResponse(const SUOQL_RECORD* record, const char* symbol12, const unsigned char* reply, size_t length, uint16_t market) KZ_LDB_LATER
    virtual int16_t RewriteSUOQLLDB(uint16_t dbIndex, const char* symbol12, const SUOQL_RECORD* record) KZ_LDB_LATER
    // Net positions, exercise/position, give-ups, interest and dividend.
    virtual int16_t GetOpNpInfo(int32_t securityNo, const char* symbol12, ldb_netpos_info* out, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t GetOpNpDetails(int32_t securityNo, const char* symbol12, std::vector<const ldb_netpos_info*>& out, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t GetMultipleOpNpInfo(std::vector<const ldb_netpos_info*>& out, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t GetOpNpProDetails(const unsigned char* key36, std::vector<const void*>& out, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t GetMultipleProOpNpInfo(std::vector<const void*>& out, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t GetOpNpInSeq(std::vector<const ldb_pro_netpos_info*>& out, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t UpdateNetPos(const unsigned char* key16, const ldb_netpos_info* record, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t AddExPlRec(const ldb_expl_info* record, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t RewriteExPlRec(const ldb_expl_info* record, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t GetAllExPlNum(std::vector<double>& out, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t GetExPLOnExplNo(const int32_t* requestNo, ldb_expl_info* out, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t GetExPlInfo(std::vector<const ldb_expl_info*>& out) KZ_LDB_LATER
    virtual int16_t AddGiveUpInfoLDB(int16_t dbIndex, const ldb_gvup_info* record) KZ_LDB_LATER
    virtual int16_t ReadGiveUpInfo(int16_t dbIndex, double orderNo, int32_t tradeNo, char qualifier, ldb_gvup_info* out) KZ_LDB_LATER
    virtual int16_t GetGiveupStruct(double orderNo, int32_t tradeNo, char qualifier, ldb_gvup_info* out, double matchOrder, int32_t matchTrade, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t GetMultipleGvUpInfo(int16_t dbIndex, const unsigned char* unusedKey16, std::vector<const ldb_gvup_info*>& out) KZ_LDB_LATER
    virtual int16_t ReadMultipleGvUpInfo(std::vector<const ldb_gvup_info*>& out, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t GetGvUpInfo(std::vector<const ldb_gvup_info*>& out, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t RewriteGiveUpInfoLDB(int16_t dbIndex, const unsigned char* key13, const ldb_gvup_info* record) KZ_LDB_LATER
    virtual int16_t GetDivIrate(int32_t token, ldb_int_div_info* image, int16_t dbIndex) KZ_LDB_LATER
    virtual int16_t StoreInterestDividendInLDB(int32_t token, int32_t first, int32_t second, int16_t dbIndex) KZ_LDB_LATER
    // Participants, on/off, open interest, buy-back, industry tables.
    virtual int16_t GetParticpantInfo(const unsigned char* key20, ldb_participant_info* out) KZ_LDB_LATER
    virtual uint32_t GetParUpdateTime(int32_t market) { return 0; }
    // GetParUpdateTime just above answers 0 by default, as do the other update-time getters in
    // this interface.
    virtual int16_t ParticipantExists() KZ_LDB_LATER
    virtual int16_t OnoffExists() KZ_LDB_LATER
    virtual int16_t UpdateParLDB(const unsigned char* key20, const ldb_participant_info* record, int32_t deleteFlag) KZ_LDB_LATER
    virtual int16_t UpdateParticipantData(const unsigned char* key20, const ParticipantEntry* entry, int16_t lookup, CLogFile* log) KZ_LDB_LATER
    virtual int16_t GetAllBuyBackRecs(std::vector<const ldb_buyback_info*>& out) KZ_LDB_LATER
    virtual int16_t UpdateBuyBackLDB(const ldb_buyback_info* record) KZ_LDB_LATER
    virtual int16_t AddSubSectorIndexToLDB(const ldb_subsector_info* record, int16_t unused) KZ_LDB_LATER
    virtual int16_t ReadIndustryIndexFirstRecord(ldb_industry_info* out, int16_t unused) KZ_LDB_LATER
    virtual int16_t ReadIndustryRecordGE(const char* name, ldb_industry_info* out, int16_t unused) KZ_LDB_LATER
    virtual int16_t ReadIndustryRecordGT(const char* name, ldb_industry_info* out, int16_t unused) KZ_LDB_LATER
    virtual int16_t ReadSectorRecordGE(const unsigned char* key5003, ldb_sector_info* out, int16_t unused) KZ_LDB_LATER
    virtual int16_t ReadSectorRecordGT(const unsigned char* key5003, ldb_sector_info* out, int16_t unused) KZ_LDB_LATER
    virtual int16_t ReadSubSectorRecordGE(const unsigned char* key6004, ldb_subsector_info* out, int16_t unused) KZ_LDB_LATER
    virtual int16_t ReadSubSectorRecordGT(const unsigned char* key6004, ldb_subsector_info* out, int16_t unused) KZ_LDB_LATER
    // Security master writers (uploads and downloads).
    virtual int16_t UpdateSecurityData(int32_t token, const CM_SECURITY_ENTRY* entry, int16_t lookup, CLogFile* log) KZ_LDB_LATER
    virtual int16_t UpdateZORASecurityData(int32_t token, const ZORA_SECURITY_ENTRY* entry, int16_t lookup, CLogFile* log) KZ_LDB_LATER
    virtual int16_t UpdateSecStatus(int16_t status, int32_t market, int32_t firstToken, int32_t endToken) KZ_LDB_LATER
    virtual int16_t UpdateSecStatusLDB(uint32_t token, ldb_security_info record) KZ_LDB_LATER
    virtual int16_t WriteSecurityStatus(const std::vector<SecurityStatusEntry>* entries) KZ_LDB_LATER
    // The statuses of market types 1 to 3 of each listed security (status[3] is not used), as
    // UpdateSecStatusLDB gives them one at a time (the auction status and the eligibilities
    // stay): 0 when every entry was applied, -2 when one was not (a token the master does not
    // hold, a failed write), the others applied all the same.
    virtual int16_t UpdateSecStatusList(const std::vector<SecurityStatusEntry>& entries)
    {
        // The result starts at success and can only move to -2, so one failed entry makes the
        // whole call -2 while later entries are still tried.
        int16_t result = 0;
        // An empty list never enters the loop and answers 0.
        for (const SecurityStatusEntry& e : entries)
        {
            ldb_security_info record{};
            // Only the token and the three statuses are filled; every other field of the record
            // stays zero.
            record.token = static_cast<int32_t>(e.token);
            // status[k] goes to market[k] for k = 0, 1 and 2, the record's places for market types
            // 1 to 3.
            for (int k = 0; k < 3; ++k)
                record.market[k].status = e.status[k];
            // Only whether the call answered 0 is kept; the exact failure code is dropped.
            if (UpdateSecStatusLDB(e.token, record) != 0)
                result = -2;
        }
        return result;
    }
    // WriteSecInfo, SecInfoExists and UpdateSecurityInfo answer -2 until overridden, like the
    // other writers in this group.
    virtual int16_t WriteSecInfo(uint32_t token, const void* unused, const unsigned char* tickerItem) KZ_LDB_LATER
    virtual int16_t SecInfoExists(const ldb_security_key* contract, ldb_security_info* out) KZ_LDB_LATER
    virtual int16_t UpdateSecurityInfo(int32_t token, int16_t bookType, int16_t status) KZ_LDB_LATER
    // Other restores and stubs.
    virtual int16_t ReservedOperationA() { return -1; }
    // ReservedOperationA above answers -1 and these answer 1. None of them touches anything, and
    // neither value is one of the ldb codes.
    virtual int16_t ReservedOperationB() { return 1; }
    virtual int16_t ReservedOperationC() { return 1; }
    virtual int16_t ReservedOperationD() { return 1; }
    virtual int16_t ReservedOperationE() { return 1; }
    virtual int16_t ReservedOperationF() { return 1; }
};

// The one shared instance (the session object's m_pDB is the same pointer).
CKovaPlusDB* GetKovaPlusDB();
// GetKovaPlusDB returns the instance passed in here; the interface does not say who owns or
// deletes it.
void SetKovaPlusDB(CKovaPlusDB* db);
