// Security look-ups by token, contract, symbol and series, asset and expiry; the newest update
// time per market; the market picture and index value the price helpers ask for.
#include "localdb/CRDMDB.h"
#include "localdb/CRDMDBMarketDataText.h"

#include "localdb/UtilVocab.h"

#include <cstring>

// Only the contract fields are written: instrument, symbol, series and option type up to their
// terminators, then expiry and strike. Every other field of out keeps its value.
void CRDMDB::CopyContractParts(ldb_security_info* out, const ldb_security_info& r)
{
    ldbmd::CopyUpToTerminator(out->instrument_name, r.instrument_name, sizeof r.instrument_name);
    ldbmd::CopyUpToTerminator(out->symbol, r.symbol, sizeof r.symbol);
    ldbmd::CopyUpToTerminator(out->series, r.series, sizeof r.series);
    ldbmd::CopyUpToTerminator(out->option_type, r.option_type, sizeof r.option_type);
    out->expiry_date = r.expiry_date;
    out->strike_price = r.strike_price;
}

namespace
{
// The contract fields plus the token, for the look-ups that answer with both.
void CopyContract(ldb_security_info* out, const ldb_security_info& r)
{
    out->token = r.token;
    CRDMDB::CopyContractParts(out, r);
}
} // namespace

int16_t CRDMDB::GetContractInfo(int32_t token, ldb_security_info* out)
{
    m_db.Trace("GetContractInfo");
    ldb_security_info rec{};
    // The last argument asks for the read to be locked, as GetSecInfobLock shows by passing its
    // lockFlag there.
    const int16_t r = ReadSecurityBy(ldb::KEY_SEC_TOKEN, &token, &rec, true);
    // A null out still answers whether the token exists.
    if (r == 0 && out)
        *out = rec;
    // A refused lock is its own answer, never "found".
    return r == 0 ? 0 : (r == -3 ? -3 : -1);
}

int16_t CRDMDB::GetSecInfobLock(int32_t token, ldb_security_info* out, int32_t lockFlag)
{
    m_db.Trace("GetSecInfobLock");
    ldb_security_info rec{};
    // With lockFlag 0 the record is read without a lock.
    const int16_t r = ReadSecurityBy(ldb::KEY_SEC_TOKEN, &token, &rec, lockFlag != 0);
    if (r == -3)
        return -3;
    // A missing security and a null out both answer 1; out is filled only on 0.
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
    // The look-up's own code is passed back unchanged.
    return r;
}

int16_t CRDMDB::GetSecurityData(int32_t token, ldb_security_info* out)
{
    m_db.Trace("GetSecurityData");
    ldb_security_info rec{};
    const int16_t r = ReadSecurityBy(ldb::KEY_SEC_TOKEN, &token, &rec, true);
    if (r != 0 || !out)
        return r;
    // The token is not copied: only contract fields, company name and each market's status.
    CopyContractParts(out, rec);
    ldbmd::CopyUpToTerminator(out->company_name, rec.company_name, sizeof rec.company_name);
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
    ldb_market_key key{};
    key.token = sec.asset_token;
    key.book_type = 1;
    ldb_market_info mkt{};
    // The regular book's picture, whatever auction number it was stored with.
    const int16_t r = ReadMarketPicture(key, &mkt, -3);
    if (r == -2 || r == -3)
        return r;
    if (r == 0)
    {
        out->token = mkt.token;
        out->book_type = mkt.book_type;
        out->auction_no = mkt.auction_no;
        out->last_traded_price = mkt.last_traded_price;
        return 0;
    }
    // When the asset has no picture, out still names the asset token, book 1 and auction 0, and
    // its last traded price is left alone.
    out->token = sec.asset_token;
    out->book_type = 1;
    out->auction_no = 0;
    return -2;
}

int16_t CRDMDB::IsSecurityValid(int32_t token)
{
    m_db.Trace("IsSecurityValid");
    // Only whether the token is listed: the record itself is not read.
    return CommonRead(ldb::LDB_SECURITY, -2, -3,
                      [&](DBSLOT* s) -> int16_t { return m_db.KeyExists(0, ldb::KEY_SEC_TOKEN, &token, s) == 0 ? 0 : -2; });
}

int16_t CRDMDB::IsSecurityValid(int32_t token, int32_t mode)
{
    m_db.Trace("IsSecurityValid");
    // mode is only range-checked; 0 and 1 do the same thing.
    if (mode != 0 && mode != 1)
        return -1;
    DBSLOT* s = OpenSlot(-1);
    if (!s)
        return -2;
    // No lock: the caller holds its own transaction and locks.
    return m_db.KeyExists(0, ldb::KEY_SEC_TOKEN, &token, s) == 0 ? 0 : -2;
}

int32_t CRDMDB::GetTickerSelection(int32_t token)
{
    m_db.Trace("GetTickerSelection");
    ldb_security_info rec{};
    // A missing security and a stored ticker selection of 0 give the same answer.
    return ReadSecurityBy(ldb::KEY_SEC_TOKEN, &token, &rec, true) == 0 ? rec.ticker_selection : 0;
}

int16_t CRDMDB::ReadNextSecurityInfoByToken(ldb_security_info* out)
{
    m_db.Trace("ReadNextSecurityInfoByToken");
    if (!out)
        return 1;
    ldb_security_info rec{};
    // No key is given: the Next mode of ReadSecurityBy decides which row is read.
    const int16_t r = ReadSecurityBy(ldb::KEY_SEC_TOKEN, nullptr, &rec, true, LdbFrom::Next);
    if (r != 0)
        return r == -3 ? -3 : 1;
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
    // Every failure other than a refused lock is reported as 1.
    return r == 0 ? 0 : (r == -3 ? -3 : 1);
}

int16_t CRDMDB::GetSecurityToken(ldb_security_key contract, int32_t* token)
{
    m_db.Trace("GetSecurityToken");
    // ReadSecurityField copies the named member of the found record into the output.
    return ReadSecurityField(ldb::KEY_SEC_CONTRACT, &contract, &ldb_security_info::token, token);
}

int16_t CRDMDB::GetSecurityMaturityDate(ldb_security_key contract, int32_t* date)
{
    m_db.Trace("GetSecurityMaturityDate");
    return ReadSecurityField(ldb::KEY_SEC_CONTRACT, &contract, &ldb_security_info::maturity_date, date);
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
    // Symbol and series are copied only up to their terminators into a zeroed key, so any bytes
    // after a terminator reach the find as zero.
    std::memcpy(value.symbol, key.symbol, strnlen(key.symbol, sizeof key.symbol));
    std::memcpy(value.series, key.series, strnlen(key.series, sizeof key.series));
    return ReadSecurityField(ldb::KEY_SEC_SYMBOL_SERIES, &value, &ldb_security_info::token, token);
}

int16_t CRDMDB::CheckSymbolInLDB(ldb_symbol_series_key key)
{
    m_db.Trace("CheckSymbolInLDB");
    ldb_security_info rec{};
    // The first row at or after the key answers. For example, a symbol listed only under another
    // series still matches here, because only the symbol is compared below.
    if (ReadSecurityBy(ldb::KEY_SEC_SYMBOL_SERIES, &key, &rec, true, LdbFrom::AtOrAfter) != 0)
        return 1;
    // 0 needs both the same symbol and an upper-range token, -1 means a row was found that fails
    // either test, and 1 means no row at or after the key.
    return std::strncmp(rec.symbol, key.symbol, sizeof key.symbol) == 0 && UtilVocab::IsUpperRangeToken(rec.token)
               ? 0
               : -1;
}

int16_t CRDMDB::GetFutureSameAssetTokenExpDate(int32_t assetToken, int32_t expiry, int32_t, int32_t* token)
{
    m_db.Trace("GetFutureSameAssetTokenExpDate");
    // The third argument is not used. The key is the asset token followed by the expiry.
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
    // Only markets 0 and 1 are answered; any other market gets 0, the same value as a market with
    // no securities.
    if (market != 0 && market != 1)
        return 0;
    uint32_t result = 0;
    CommonRead(ldb::LDB_SECURITY, 0, 0, [&](DBSLOT* s) -> int16_t {
        const uint32_t top = 2147483647u;
        ldb_security_info rec{};
        // The newest security of the asked market, wherever the other market's securities stand
        // in between: answering 0 because the very newest row belongs to the other market would
        // make the logon treat the database as empty and put the common database back from its
        // backup.
        LdbCursor walk(m_db, s, ldb::KEY_SEC_UPDATE_TIME, LdbFrom::Before, &top, &rec);
        for (; walk; walk.Step())
            if (market == 0 ? UtilVocab::IsSecurityToken(rec.token) : UtilVocab::IsUpperRangeToken(rec.token))
            {
                result = rec.update_time;
                break;
            }
        return 0;
    });
    return result;
}

int16_t CRDMDB::GetMarketInfo(int32_t token, ldb_market_info* out)
{
    m_db.Trace("GetMarketInfo");
    // The market picture comes from the token key of the market-info table, copied into out by
    // ReadRecordInto.
    return ReadRecordInto(ldb::LDB_MARKET_INFO, ldb::KEY_MKT_TOKEN, &token, out);
}

int16_t CRDMDB::GetSpotFromToken(int32_t token, ldb_index_info* out)
{
    m_db.Trace("GetSpotFromToken");
    return ReadRecordInto(ldb::LDB_INDEX_INFO, ldb::KEY_INDEX_TOKEN, &token, out);
}
