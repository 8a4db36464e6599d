#pragma once
// The few local-database reads the shared utilities make (UtilOrderRecord, UtilVocab: security
// master, instruments, market pictures, index values, stored orders). The default reader forwards
// to the process's database object (GetKovaPlusDB); tests install a reader of their own, so the
// utilities are tried without a database. Only the record images are named here: the database
// interface stays in the reader's own file.
#include "localdb/ldb_records.h"

#include <cstdint>
#include <vector>

class CoreRecordReader
{
public:
    virtual ~CoreRecordReader() = default;

    // Each returns 0 when the record was found and filled, nonzero otherwise.
    virtual int16_t GetInstrument(const ldb_symbol_series_key& key, char* instrumentName) = 0;
    virtual int16_t ReadOrderTradeIndexB(const ldb_order_key& key, ldb_order_info* out) = 0;
    virtual int16_t IsValidSecurity(const ldb_security_key& key, ldb_security_info* out) = 0;
    virtual int16_t GetMultipleSecBySelection(const ldb_security_key& key, std::vector<ldb_security_info>& out) = 0;
    virtual int16_t GetSecurityAssetToken(int32_t token, ldb_security_info* out) = 0;
    virtual int16_t GetSpotFromToken(int32_t token, ldb_index_info* out) = 0;
    virtual int16_t GetMarketInfo(int32_t token, ldb_market_info* out) = 0;
    virtual int16_t GetInstrumentInfo(const char* instrumentName, ldb_instrument_info* out) = 0;

    // The installed reader (never null) and its replacement; null restores the database's.
    static CoreRecordReader& Get();
    static void Install(CoreRecordReader* reader);
};
