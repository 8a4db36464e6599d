/*
 * Provides the default record reader, which passes each look-up to the process's database object,
 * and the atomic pointer that picks the reader in use. Each method fetches GetKovaPlusDB() on
 * every call and answers ldb::kNotFound while no database is set. Install swaps the pointer; null
 * puts the default back.
 */
#include "localdb/CoreRecordReader.h"

#include "localdb/CKovaPlusDB.h"

#include <atomic>

namespace {

// Individual database of the lending market, where the order messages of this kind are stored.
constexpr int16_t kOrderDbIndex = 1;

class KovaPlusRecordReader final : public CoreRecordReader
{
public:
    int16_t GetInstrument(const ldb_symbol_series_key& key, char* instrumentName) override
    {
        CKovaPlusDB* db = GetKovaPlusDB();
        return db ? db->GetInstrument(key, instrumentName) : ldb::kNotFound;
    }
    int16_t ReadOrderTradeIndexB(const ldb_order_key& key, ldb_order_info* out) override
    {
        CKovaPlusDB* db = GetKovaPlusDB();
        // Stored orders are read from individual database 1, not from the common one.
        return db ? db->ReadOrderTradeIndexB(&key, out, kOrderDbIndex) : ldb::kNotFound;
    }
    int16_t IsValidSecurity(const ldb_security_key& key, ldb_security_info* out) override
    {
        CKovaPlusDB* db = GetKovaPlusDB();
        return db ? db->IsValidSecurity(key, out) : ldb::kNotFound;
    }
    int16_t GetMultipleSecBySelection(const ldb_security_key& key, std::vector<ldb_security_info>& out) override
    {
        // Cleared first, so a missing database or an empty selection leaves out empty.
        out.clear();
        CKovaPlusDB* db = GetKovaPlusDB();
        if (!db)
            return ldb::kNotFound;
        LdbList<ldb_security_info> list;
        // The returned status is the database's own; null entries of the list are skipped and not
        // counted.
        const int16_t status = db->GetMultipleSecBySelection(key, list);
        for (const auto& record : list)
            if (record)
                out.push_back(*record);
        return status;
    }
    int16_t GetSecurityAssetToken(int32_t token, ldb_security_info* out) override
    {
        CKovaPlusDB* db = GetKovaPlusDB();
        return db ? db->GetSecurityAssetToken(token, out) : ldb::kNotFound;
    }
    int16_t GetSpotFromToken(int32_t token, ldb_index_info* out) override
    {
        CKovaPlusDB* db = GetKovaPlusDB();
        return db ? db->GetSpotFromToken(token, out) : ldb::kNotFound;
    }
    int16_t GetMarketInfo(int32_t token, ldb_market_info* out) override
    {
        CKovaPlusDB* db = GetKovaPlusDB();
        return db ? db->GetMarketInfo(token, out) : ldb::kNotFound;
    }
    int16_t GetInstrumentInfo(const char* instrumentName, ldb_instrument_info* out) override
    {
        CKovaPlusDB* db = GetKovaPlusDB();
        return db ? db->GetInstrumentInfo(instrumentName, out) : ldb::kNotFound;
    }
};

KovaPlusRecordReader g_databaseReader;
// Starts at the default reader, so Get never dereferences null.
std::atomic<CoreRecordReader*> g_reader{&g_databaseReader};

} // namespace

CoreRecordReader& CoreRecordReader::Get()
{
    return *g_reader.load(std::memory_order_acquire);
}

void CoreRecordReader::Install(CoreRecordReader* reader)
{
    // The release store pairs with Get's acquire load, so a thread that sees the new pointer also
    // sees the reader built before it.
    g_reader.store(reader ? reader : &g_databaseReader, std::memory_order_release);
}
