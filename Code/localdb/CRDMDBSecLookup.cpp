// Security look-ups by token, contract, symbol and series, asset and expiry; the newest update
// time per market; the market picture and index value the price helpers ask for.
#include "localdb/CRDMDB.h"

#include "core/UtilVocab.h"

#include <cstring>

namespace
{
void CopyLookupText(char* dst, const char* src, size_t width)
{
    const size_t n = strnlen(src, width);
    std::memcpy(dst, src, n);
    if (n < width)
        dst[n] = 0;
}

void CopyContract(ldb_security_info* out, const ldb_security_info& r)
{
    out->token = r.token;
    CopyLookupText(out->instrument_name, r.instrument_name, sizeof r.instrument_name);
    CopyLookupText(out->symbol, r.symbol, sizeof r.symbol);
    CopyLookupText(out->series, r.series, sizeof r.series);
    out->expiry_date = r.expiry_date;
    out->strike_price = r.strike_price;
    CopyLookupText(out->option_type, r.option_type, sizeof r.option_type);
}
} // namespace

// One read of record type 10002 of the common database by a key; -3 refused, -2 not found.
int16_t CRDMDB::ReadSecurityBy(int field, const void* key, ldb_security_info* out, bool lock)
{
    DBSLOT* s = OpenSlot(-1);
    if (!s || !out)
        return -2;
    LdbReadLock readLock(m_db, s, ldb::LDB_SECURITY, lock != 0);
    if (!readLock)
        return -3;
    const int16_t r = m_db.KeyFindRead(0, field, key, out, s);
    return r == 0 ? 0 : -2;
}

int16_t CRDMDB::GetContractInfo(int32_t token, ldb_security_info* out)
{
    m_db.Trace("GetContractInfo");
    ldb_security_info rec{};
    const int16_t r = ReadSecurityBy(ldb::KEY_SEC_TOKEN, &token, &rec, true);
    if (r == 0 && out)
        *out = rec;
    // A refused lock is its own answer, never "found".
    return r == 0 ? 0 : (r == -3 ? -3 : -1);
}

int16_t CRDMDB::GetSecInfobLock(int32_t token, ldb_security_info* out, int32_t lockFlag)
{
    m_db.Trace("GetSecInfobLock");
    ldb_security_info rec{};
    const int16_t r = ReadSecurityBy(ldb::KEY_SEC_TOKEN, &token, &rec, lockFlag != 0);
    if (r == -3)
        return -3;
    if (r != 0 || !out)
        return 1;
    CopyContract(out, rec);
    out->ticker_selection = rec.ticker_selection;
    return 0;
}

int16_t CRDMDB::GetSecInfo(int32_t token, ldb_security_info* out)
{
    m_db.Trace("GetSecInfo");
    return GetSecInfobLock(token, out, 1);
}

int16_t CRDMDB::GetSecInfoTok(int32_t token, ldb_security_info* out)
{
    m_db.Trace("GetSecInfoTok");
    ldb_security_info rec{};
    const int16_t r = ReadSecurityBy(ldb::KEY_SEC_TOKEN, &token, &rec, true);
    if (r == 0 && out)
        CopyContract(out, rec);
    return r;
}

int16_t CRDMDB::GetSecurityData(int32_t token, ldb_security_info* out)
{
    m_db.Trace("GetSecurityData");
    ldb_security_info rec{};
    const int16_t r = ReadSecurityBy(ldb::KEY_SEC_TOKEN, &token, &rec, true);
    if (r != 0 || !out)
        return r;
    CopyLookupText(out->instrument_name, rec.instrument_name, sizeof rec.instrument_name);
    CopyLookupText(out->symbol, rec.symbol, sizeof rec.symbol);
    CopyLookupText(out->series, rec.series, sizeof rec.series);
    CopyLookupText(out->option_type, rec.option_type, sizeof rec.option_type);
    out->expiry_date = rec.expiry_date;
    out->strike_price = rec.strike_price;
    CopyLookupText(out->company_name, rec.company_name, sizeof rec.company_name);
    for (int i = 0; i < 4; ++i)
        out->market[i].status = rec.market[i].status;
    return 0;
}

int16_t CRDMDB::GetAssetTokenWithStrike(int32_t token, ldb_security_info* out)
{
    m_db.Trace("GetAssetTokenWithStrike");
    ldb_security_info rec{};
    const int16_t r = ReadSecurityBy(ldb::KEY_SEC_TOKEN, &token, &rec, true);
    if (r == 0 && out)
    {
        out->asset_token = rec.asset_token;
        out->strike_price = rec.strike_price;
    }
    return r;
}

int16_t CRDMDB::GetAssetTokenWithLTP(int32_t token, ldb_market_info* out)
{
    m_db.Trace("GetAssetTokenWithLTP");
    if (!out)
        return -2;
    ldb_security_info sec{};
    const int16_t found = ReadSecurityBy(ldb::KEY_SEC_TOKEN, &token, &sec, true);
    if (found != 0)
        return found == -3 ? -3 : -2; // no asset token to look up
    DBSLOT* s = OpenSlot(-1);
    if (!s)
        return -2;
    ldb_market_key key{};
    key.token = sec.asset_token;
    key.book_type = 1;
    LdbReadLock lock(m_db, s, ldb::LDB_MARKET_INFO);
    if (!lock)
        return -3;
    ldb_market_info mkt{};
    // The regular book's picture, whatever auction number it was stored with.
    const int16_t r = FindMarketPicture(s, key, &mkt);
    lock.Free();
    if (r == 0)
    {
        out->token = mkt.token;
        out->book_type = mkt.book_type;
        out->auction_no = mkt.auction_no;
        out->last_traded_price = mkt.last_traded_price;
        return 0;
    }
    out->token = sec.asset_token;
    out->book_type = 1;
    out->auction_no = 0;
    return -2;
}

int16_t CRDMDB::IsSecurityValid(int32_t token)
{
    m_db.Trace("IsSecurityValid");
    ldb_security_info rec{};
    return ReadSecurityBy(ldb::KEY_SEC_TOKEN, &token, &rec, true);
}

int16_t CRDMDB::IsSecurityValid(int32_t token, int32_t mode)
{
    m_db.Trace("IsSecurityValid");
    if (mode != 0 && mode != 1)
        return -1;
    DBSLOT* s = OpenSlot(-1);
    if (!s)
        return -2;
    // No lock: the caller holds its own transaction and locks.
    if (mode == 1)
        return m_db.KeyFind(0, ldb::KEY_SEC_TOKEN, &token, s) == 0 ? 0 : -2;
    ldb_security_info rec{};
    return m_db.KeyFindRead(0, ldb::KEY_SEC_TOKEN, &token, &rec, s) == 0 ? 0 : -2;
}

int32_t CRDMDB::GetTickerSelection(int32_t token)
{
    m_db.Trace("GetTickerSelection");
    ldb_security_info rec{};
    return ReadSecurityBy(ldb::KEY_SEC_TOKEN, &token, &rec, true) == 0 ? rec.ticker_selection : 0;
}

int16_t CRDMDB::ReadNextSecurityInfoByToken(ldb_security_info* out)
{
    m_db.Trace("ReadNextSecurityInfoByToken");
    DBSLOT* s = OpenSlot(-1);
    if (!s || !out)
        return 1;
    LdbReadLock lock(m_db, s, ldb::LDB_SECURITY);
    if (!lock)
        return -3;
    ldb_security_info rec{};
    const int16_t r = m_db.KeyNextRead(0, ldb::KEY_SEC_TOKEN, &rec, s);
    lock.Free();
    if (r != 0)
        return 1;
    *out = rec;
    return 0;
}

int16_t CRDMDB::ReadSecurityInfoByInstru(const ldb_security_key* contract, ldb_security_info* out)
{
    m_db.Trace("ReadSecurityInfoByInstru");
    if (!contract)
        return 1;
    ldb_security_info rec{};
    const int16_t r = ReadSecurityBy(ldb::KEY_SEC_CONTRACT, contract, &rec, true);
    if (r == 0 && out)
        *out = rec;
    return r == 0 ? 0 : (r == -3 ? -3 : 1);
}

int16_t CRDMDB::GetSecurityToken(ldb_security_key contract, int32_t* token)
{
    m_db.Trace("GetSecurityToken");
    ldb_security_info rec{};
    const int16_t r = ReadSecurityBy(ldb::KEY_SEC_CONTRACT, &contract, &rec, true);
    if (token)
        *token = r == 0 ? rec.token : 0;
    return r;
}

int16_t CRDMDB::GetSecurityMaturityDate(ldb_security_key contract, int32_t* date)
{
    m_db.Trace("GetSecurityMaturityDate");
    ldb_security_info rec{};
    const int16_t r = ReadSecurityBy(ldb::KEY_SEC_CONTRACT, &contract, &rec, true);
    if (date)
        *date = r == 0 ? rec.maturity_date : 0;
    return r;
}

int16_t CRDMDB::GetCMSecurityInfo(ldb_symbol_series_key key, ldb_security_info* out)
{
    m_db.Trace("GetCMSecurityInfo");
    ldb_security_info rec{};
    const int16_t r = ReadSecurityBy(ldb::KEY_SEC_SYMBOL_SERIES, &key, &rec, true);
    if (r == 0 && out)
        *out = rec;
    return r;
}

int16_t CRDMDB::GetTokenNo(ldb_symbol_series_key key, int32_t* token)
{
    m_db.Trace("GetTokenNo");
    ldb_symbol_series_key value{};
    std::memcpy(value.symbol, key.symbol, strnlen(key.symbol, sizeof key.symbol));
    std::memcpy(value.series, key.series, strnlen(key.series, sizeof key.series));
    ldb_security_info rec{};
    const int16_t r = ReadSecurityBy(ldb::KEY_SEC_SYMBOL_SERIES, &value, &rec, true);
    if (token)
        *token = r == 0 ? rec.token : 0;
    return r;
}

int16_t CRDMDB::CheckSymbolInLDB(ldb_symbol_series_key key)
{
    m_db.Trace("CheckSymbolInLDB");
    DBSLOT* s = OpenSlot(-1);
    if (!s)
        return 1;
    LdbReadLock lock(m_db, s, ldb::LDB_SECURITY);
    if (!lock)
        return 1;
    ldb_security_info rec{};
    const int16_t r = m_db.KeyFindNextRead(0, ldb::KEY_SEC_SYMBOL_SERIES, &key, &rec, s);
    lock.Free();
    if (r != 0)
        return 1;
    return std::strncmp(rec.symbol, key.symbol, sizeof key.symbol) == 0 && UtilVocab::IsUpperRangeToken(rec.token)
               ? 0
               : -1;
}

int16_t CRDMDB::GetFutureSameAssetTokenExpDate(int32_t assetToken, int32_t expiry, int32_t, int32_t* token)
{
    m_db.Trace("GetFutureSameAssetTokenExpDate");
    const int32_t key[2] = {assetToken, expiry};
    ldb_security_info rec{};
    const int16_t r = ReadSecurityBy(ldb::KEY_SEC_ASSET_EXPIRY, key, &rec, true);
    if (r == 0 && token)
        *token = rec.token;
    return r;
}

uint32_t CRDMDB::GetSecUpdateTime(int32_t market)
{
    m_db.Trace("GetSecUpdateTime");
    DBSLOT* s = OpenSlot(-1);
    if (!s)
        return 0;
    LdbReadLock lock(m_db, s, ldb::LDB_SECURITY);
    if (!lock)
        return 0;
    uint32_t result = 0;
    const uint32_t top = 2147483647u;
    ldb_security_info rec{};
    int16_t r = m_db.KeyFindPrevReadLT(0, ldb::KEY_SEC_UPDATE_TIME, &top, &rec, s);
    // The newest security of the asked market, wherever the other market's securities stand in
    // between: answering 0 because the very newest row belongs to the other market would make
    // the logon treat the database as empty and put the common database back from its backup.
    if (market == 0 || market == 1)
    {
        while (r == 0)
        {
            if (market == 0 ? UtilVocab::IsSecurityToken(rec.token) : UtilVocab::IsUpperRangeToken(rec.token))
            {
                result = rec.update_time;
                break;
            }
            r = m_db.KeyPrevRead(0, ldb::KEY_SEC_UPDATE_TIME, &rec, s);
        }
    }
    return result;
}

int16_t CRDMDB::GetMarketInfo(int32_t token, ldb_market_info* out)
{
    m_db.Trace("GetMarketInfo");
    DBSLOT* s = OpenSlot(-1);
    if (!s || !out)
        return -2;
    LdbReadLock lock(m_db, s, ldb::LDB_MARKET_INFO);
    if (!lock)
        return -3;
    ldb_market_info rec{};
    const int16_t r = m_db.KeyFindRead(0, ldb::KEY_MKT_TOKEN, &token, &rec, s);
    lock.Free();
    if (r != 0)
        return -2;
    *out = rec;
    return 0;
}

int16_t CRDMDB::GetSpotFromToken(int32_t token, ldb_index_info* out)
{
    m_db.Trace("GetSpotFromToken");
    DBSLOT* s = OpenSlot(-1);
    if (!s || !out)
        return -2;
    LdbReadLock lock(m_db, s, ldb::LDB_INDEX_INFO);
    if (!lock)
        return -3;
    ldb_index_info rec{};
    const int16_t r = m_db.KeyFindRead(0, ldb::KEY_INDEX_TOKEN, &token, &rec, s);
    lock.Free();
    if (r != 0)
        return -2;
    *out = rec;
    return 0;
}
