// Security status changes, contract validation and the corporate-action indicators.
#include "localdb/CRDMDB.h"

#include "core/UtilTime.h"
#include "localdb/UtilVocab.h"

#include <cstring>

namespace
{
bool SameText(const char* a, const char* b, size_t width)
{
    return std::strncmp(a, b, width) == 0;
}

// Host seconds of today's 00:00 on the exchange clock.
int32_t HostToday()
{
    char date[16] = {};
    UtilTime::FormatHostDate(0, date);
    return static_cast<int32_t>(UtilTime::ParseHostDateText(date));
}

// 'C' before the ex-date, 'X' on it, 0 when no indicator is shown.
char CumOrEx(int32_t exDate)
{
    if (exDate == 0)
        return 0;
    const int32_t today = HostToday();
    if (today < exDate)
        return 'C';
    if (today == exDate)
        return 'X';
    return 0;
}

// The indicator letter of a code: the first or second letter for '1' or '2', '*' for both ('3'),
// 0 for none.
char CodeLetter(char code, char first, char second)
{
    return code == '1' ? first : code == '2' ? second : code == '3' ? '*' : 0;
}

char InterestLetter(char intDivCode)
{
    return CodeLetter(intDivCode, 'I', 'D');
}

char RightsLetter(char rightsBonusCode)
{
    return CodeLetter(rightsBonusCode, 'R', 'B');
}
} // namespace

int16_t CRDMDB::CheckSecurity(const ldb_security_key* contract, const ldb_security_info* record)
{
    m_db.Trace("CheckSecurity");
    if (!contract || !record)
        return 0;
    return SameText(record->instrument_name, contract->instrument_name, sizeof contract->instrument_name) &&
                   SameText(record->symbol, contract->symbol, sizeof contract->symbol) &&
                   SameText(record->series, contract->series, sizeof contract->series) &&
                   SameText(record->option_type, contract->option_type, sizeof contract->option_type) &&
                   record->expiry_date == contract->expiry_date && record->strike_price == contract->strike_price
               ? 1
               : 0;
}

int16_t CRDMDB::ReadContractAtOrBefore(const ldb_security_key& key, ldb_security_info* out, bool sameContract)
{
    ldb_security_info rec{};
    const int16_t r = ReadSecurityBy(ldb::KEY_SEC_CONTRACT, &key, &rec, true, LdbFrom::AtOrBefore);
    if (r != 0)
        return r;
    if (sameContract && CheckSecurity(&key, &rec) != 1)
        return -2;
    *out = rec;
    return 0;
}

int16_t CRDMDB::IsValidSecurity(ldb_security_key key, ldb_security_info* out)
{
    m_db.Trace("IsValidSecurity");
    if (!out)
        return -2;
    // The greatest qualifier not above the one asked for answers.
    if (key.contract_qualifier < 0 || key.contract_qualifier > 99)
        key.contract_qualifier = 99;
    return ReadContractAtOrBefore(key, out, true);
}

int16_t CRDMDB::LDBSecurityStatusInfo(const ldb_security_key* contract, ldb_security_info* out)
{
    m_db.Trace("LDBSecurityStatusInfo");
    if (!out)
        return -2;
    std::memset(out, 0, sizeof *out);
    return contract ? ReadContractAtOrBefore(*contract, out, true) : -2;
}

int16_t CRDMDB::GetSecurityStatus(const ldb_security_key* contract, ldb_security_info* out)
{
    m_db.Trace("GetSecurityStatus");
    return contract ? GetSecurityForNetPos(*contract, out) : -2;
}

int16_t CRDMDB::GetSecurityForNetPos(ldb_security_key contract, ldb_security_info* out)
{
    m_db.Trace("GetSecurityForNetPos");
    return out ? ReadContractAtOrBefore(contract, out, false) : -2;
}

int16_t CRDMDB::ChangeCMSecurityStatus(ldb_security_key contract, const unsigned char* orderKey44, int32_t price,
                                       int16_t dbIndex)
{
    m_db.Trace("ChangeCMSecurityStatus");
    if (!orderKey44)
        return 1;
    unsigned char orderKey[44];
    std::memcpy(orderKey, orderKey44, sizeof orderKey);
    return ChangeSecurityStatus(&contract, nullptr, orderKey, price, dbIndex, true);
}

int16_t CRDMDB::ChangeFOSecurityStatus(int32_t token, ldb_security_key, int32_t keyParts, int32_t price,
                                       int16_t dbIndex)
{
    m_db.Trace("ChangeFOSecurityStatus");
    return ChangeSecurityStatus(nullptr, &token, nullptr, price, dbIndex, false, keyParts);
}

// Both status changers: the security's normal market opens, and the user's at-the-open rows of
// that contract become limit rows at the given price. Locks are taken common first, then
// individual, the one order every operation that holds both keeps.
int16_t CRDMDB::ChangeSecurityStatus(const ldb_security_key* contract, const int32_t* token,
                                     const unsigned char* orderKey, int32_t price, int16_t dbIndex, bool bySeries,
                                     int32_t keyParts)
{
    DBSLOT* idv = OpenSlot(dbIndex);
    DBSLOT* com = OpenSlot(-1);
    if (!idv || !com || dbIndex == -1)
        return 1;
    LdbWriteScope comTx(m_db, com, ldb::LDB_SECURITY);
    if (!comTx)
        return -3;
    LdbWriteScope idvTx(m_db, idv, ldb::LDB_ORDER_TRADE);
    if (!idvTx)
        return -3;
    ldb_security_info sec{};
    int16_t r = token ? m_db.KeyFindRead(0, ldb::KEY_SEC_TOKEN, token, &sec, com)
                      : m_db.KeyFindRead(0, ldb::KEY_SEC_CONTRACT, contract, &sec, com);
    if (r == 0)
    {
        sec.market[0].status = 2;
        m_db.RecWrite(0, &sec, com);
        unsigned char key[44] = {};
        if (orderKey)
            std::memcpy(key, orderKey, sizeof key);
        else
        {
            // The order key of the contract found: symbol, series, then the caller's parts.
            std::memcpy(key, sec.symbol, sizeof sec.symbol);
            std::memcpy(key + 11, sec.series, sizeof sec.series);
            const int16_t high = static_cast<int16_t>(static_cast<uint32_t>(keyParts) >> 16);
            const int16_t low = static_cast<int16_t>(keyParts & 0xFFFF);
            std::memcpy(key + 38, &high, 2);
            std::memcpy(key + 40, &low, 2);
        }
        char symbol[12] = {}, series[4] = {};
        std::memcpy(symbol, key, 11);
        std::memcpy(series, key + 11, 3);
        ldb_order_info row{};
        r = m_db.KeyFindRead(0, 8065, key, &row, idv);
        while (r == 0)
        {
            const bool same = (row.marker == 0 || row.marker == 1) && (row.book_group == 0 || row.book_group == 1) &&
                              SameText(row.symbol, symbol, sizeof row.symbol) &&
                              (!bySeries || SameText(row.series, series, sizeof row.series));
            if (!same)
                break;
            if (row.price_kind == '1')
            {
                row.price_kind = '0';
                row.price = row.side == 1 ? -price : price;
                m_db.RecWrite(0, &row, idv);
            }
            r = m_db.KeyNextRead(0, 8065, &row, idv);
        }
    }
    comTx.Commit();
    idvTx.Commit();
    return r == 0 ? 0 : 1;
}

int16_t CRDMDB::MakeAllLDBSecStat(int16_t status, int32_t market)
{
    m_db.Trace("MakeAllLDBSecStat");
    if (market != 0 && market != 1)
        return 1;
    DBSLOT* s = OpenSlot(-1);
    if (!s)
        return 1;
    LdbWriteScope tx(m_db, s, ldb::LDB_SECURITY);
    if (!tx)
        return 1;
    // Only the market's own tokens: the lending market from its first token, the capital market
    // its own ranges (which include 750001 to 999999, above the lending market's first token).
    const int32_t start = market == 1 ? 150001 : 0;
    ldb_security_info rec{};
    int16_t r = m_db.KeyFindNextRead(0, ldb::KEY_SEC_TOKEN, &start, &rec, s);
    while (r == 0)
    {
        const bool cm = UtilVocab::IsSecurityToken(rec.token) != 0;
        const bool own = market == 1 ? UtilVocab::IsUpperRangeToken(rec.token) != 0 && !cm : cm;
        if (own)
        {
            rec.market[0].status = status;
            m_db.RecWrite(0, &rec, s);
        }
        r = m_db.KeyNextRead(0, ldb::KEY_SEC_TOKEN, &rec, s);
    }
    tx.Commit();
    return 1;
}

int16_t CRDMDB::WriteIndicator(int32_t token, char* area, size_t width,
                               void (*fill)(char* area, char mark, const ldb_security_info& rec))
{
    if (!area)
        return -2;
    ldb_security_info rec{};
    const int16_t r = ReadSecurityBy(ldb::KEY_SEC_TOKEN, &token, &rec, true);
    if (r != 0)
        return r;
    // The whole area is blanked, so no earlier security's indicator stays.
    std::memset(area, ' ', width);
    if (const char mark = CumOrEx(rec.ex_date))
        fill(area, mark, rec);
    return 0;
}

int16_t CRDMDB::GetSecurityIndicator(int32_t token, char* indicator4)
{
    m_db.Trace("GetSecurityIndicator");
    return WriteIndicator(token, indicator4, 4, [](char* area, char mark, const ldb_security_info& rec) {
        // One letter: the code's own, or '*' when both codes name one.
        const char interest = InterestLetter(rec.int_div_code);
        const char rights = RightsLetter(rec.rights_bonus_code);
        if (interest || rights)
            area[0] = mark, area[1] = interest && rights ? '*' : interest ? interest : rights;
    });
}

int16_t CRDMDB::GetAllSecurityIndicator(int32_t token, char* indicator8)
{
    m_db.Trace("GetAllSecurityIndicator");
    return WriteIndicator(token, indicator8, 8, [](char* area, char mark, const ldb_security_info& rec) {
        // Interest or dividend at 0, rights at 3, bonus at 6, each after the mark.
        if (const char interest = InterestLetter(rec.int_div_code))
            area[0] = mark, area[1] = interest;
        if (rec.rights_bonus_code == '1' || rec.rights_bonus_code == '3')
            area[3] = mark, area[4] = 'R';
        if (rec.rights_bonus_code == '2' || rec.rights_bonus_code == '3')
            area[6] = mark, area[7] = 'B';
    });
}
