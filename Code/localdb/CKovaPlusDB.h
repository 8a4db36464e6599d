#pragma once
// The local database as every subsystem sees it: one abstract interface, one shared instance.
// Operations run on the calling thread's own database slots; the db index selects the database
// (-1 common, 0 CM individual, 1 ZORA individual). Results: 0 success, -2 not found or failed,
// -3 record lock refused, further values per operation.
//
// Operations that are implemented later are declared virtual with a default body that answers
// kNotImplemented (-2, "failed") and touches nothing, so later work adds bodies, not interfaces.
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

    // ---- Securities (common database) ----------------------------------------------------
    // Security master look-up by symbol and series: copies the 7-byte instrument name.
    virtual int16_t GetInstrument(ldb_symbol_series_key key, char* instrumentName) = 0;
    virtual int16_t IsValidSecurity(ldb_security_key key, ldb_security_info* out) = 0;
    virtual int16_t GetSecurityAssetToken(int32_t token, ldb_security_info* out) = 0;
    virtual int16_t GetSecurityInfo(int32_t token, ldb_security_info* out) { return ldb::kNotImplemented; }
    virtual int16_t SecurityExists() = 0;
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

    // ---- Orders and trades (individual database) -----------------------------------------
    virtual int16_t ReadOrderTradeIndexB(const ldb_order_key* key, ldb_order_info* out, int16_t dbIndex) = 0;
    virtual int16_t ReadOrderTradeIndexB(const ldb_order_key* key, ldb_order_info* out, int16_t dbIndex,
                                         int16_t lockFlag) = 0;

    // ---- User data (individual database) -------------------------------------------------
    virtual int16_t GetOrdEntDef(ldb_ord_ent_def* out, uint16_t market) { return ldb::kNotImplemented; }
    virtual int16_t AddOrdEntDef(ldb_ord_ent_def record, int16_t market) { return ldb::kNotImplemented; }
    virtual int16_t GetAllShortDesc(LdbList<ldb_shortdescriptor_info>& out, int16_t market)
    {
        return ldb::kNotImplemented;
    }
    virtual int16_t GetUniqueSeqNo(int32_t* value, uint16_t market) = 0;

    // ---- Clients (common database) -------------------------------------------------------
    // Key: account text from byte 0, broker id from byte 11, zero-filled (17 bytes).
    virtual int16_t IsClientAccNoInDB(const char* clientKey17) { return ldb::kNotImplemented; }
    virtual int16_t IsDebCliDBEmpty(uint16_t market) { return ldb::kNotImplemented; }

    // ---- Initialisations -----------------------------------------------------------------
    virtual int16_t InitializeMktInfo() = 0;
    virtual int16_t InitializeHighLowInfo() = 0;
    virtual int16_t InitializeIndexInfo() = 0;
    virtual int16_t InitializeMessageInfo(int16_t dbIndex) = 0;
    virtual int16_t InitializeWatchInfo(int16_t dbIndex) = 0;
};

// The one shared instance (the session object's m_pDB is the same pointer).
CKovaPlusDB* GetKovaPlusDB();
void SetKovaPlusDB(CKovaPlusDB* db);
