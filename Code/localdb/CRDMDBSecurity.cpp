// Security record: loading from master entries and the look-ups the lower layers need.
#include "localdb/CRDMDB.h"
#include "localdb/LdbSecurityChanges.h"
#include "platform/recordstore/Task.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

void ParseSecurityMasterLine(std::string_view line, SecurityMasterEntry& entry, int fieldCount)
{
    for (auto& f : entry.field)
        f.clear();
    int n = 1;
    size_t start = 0;
    while (n <= fieldCount && n <= SecurityMasterEntry::kMaxFields)
    {
        const size_t bar = line.find('|', start);
        entry.field[n] = std::string(line.substr(start, bar == std::string_view::npos ? line.npos : bar - start));
        ++n;
        if (bar == std::string_view::npos)
            break;
        start = bar + 1;
    }
}

namespace
{
long long Number(const std::string& text)
{
    return std::strtoll(text.c_str(), nullptr, 10); // skips leading blanks; 0 when no number
}

int32_t N32(const std::string& text)
{
    return static_cast<int32_t>(static_cast<uint32_t>(Number(text)));
}

int16_t N16(const std::string& text)
{
    return static_cast<int16_t>(static_cast<uint16_t>(Number(text)));
}

int32_t Whole(const std::string& text)
{
    const double d = std::strtod(text.c_str(), nullptr);
    if (!std::isfinite(d) || d >= 2147483648.0 || d <= -2147483649.0)
        return 0;
    return static_cast<int32_t>(std::trunc(d));
}

// Copied at the field's full width into the zeroed field, then trailing blanks cut; the last
// byte always stays a terminator.
void CopyTrim(char* dst, size_t width, const std::string& src)
{
    std::memset(dst, 0, width);
    const size_t n = std::min(src.size(), width - 1);
    std::memcpy(dst, src.data(), n);
    for (size_t i = n; i > 0 && dst[i - 1] == ' '; --i)
        dst[i - 1] = 0;
}

void SetInstrument(ldb_security_info* r, const std::string& code, int market)
{
    const char* name;
    switch (Number(code))
    {
    case 0:
        name = market == 0 ? "EQUITY" : (market == 1 ? "ZORINS" : "");
        break;
    case 1:
        name = "PREFSH";
        break;
    case 2:
        name = "DEBNTR";
        break;
    case 3:
        name = "WARRNT";
        break;
    case 4:
        name = "MISC";
        break;
    default:
        name = "XXXX";
    }
    std::memset(r->instrument_name, 0, sizeof r->instrument_name);
    std::strncpy(r->instrument_name, name, sizeof r->instrument_name - 1);
}

void SetCode(char& code, const std::string& first, const std::string& second)
{
    const char a = first.empty() ? 0 : first[0];
    const char b = second.empty() ? 0 : second[0];
    if ((a == '0' || a == '1') && (b == '0' || b == '1'))
        code = static_cast<char>('0' + (a == '1') + 2 * (b == '1'));
}

struct FieldMap
{
    int rate, lot, tick, company, extra, ip, maturity, wholeA, listing, periodStart, periodEnd, ex, record, ndStart,
        ndEnd, wholeB, bcStart, bcEnd, remarks, update, face, isin;
    int caA1, caA2, id1, id2, rb1, rb2, caB1, caB2;
    size_t dprBytes;
};

constexpr FieldMap kCM{23, 20, 21, 22, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 38, 39, 40, 50, 51, 53, 54,
                       46, 45, 44, 41, 42, 43, 37, 36, 20};
constexpr FieldMap kZora{19, 16, 17, 18, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 34, 35, 36, 43, 44, 46, 47,
                         42, 41, 40, 37, 38, 39, 33, 32, 18};

void LoadCommon(ldb_security_info* r, const SecurityMasterEntry& e, const FieldMap& m, int market)
{
    r->token = N32(e.F(1));
    r->asset_token = 0;
    SetInstrument(r, e.F(4), market);
    CopyTrim(r->symbol, sizeof r->symbol, e.F(2));
    CopyTrim(r->series, sizeof r->series, e.F(3));
    std::memset(r->reserved29, 0, sizeof r->reserved29);
    r->strike_price = -1;
    std::memcpy(r->option_type, "XX", 3);
    r->reserved43 = ' ';
    r->contract_qualifier = 0;
    std::memset(r->reserved46, 0, sizeof r->reserved46);
    r->value1 = N16(e.F(6));
    r->rate = N16(e.F(m.rate));
    for (int i = 0; i < 4; ++i)
    {
        r->market[i].status = N16(e.F(8 + 2 * i));
        const std::string& elig = e.F(9 + 2 * i);
        r->market[i].eligibility = elig.empty() ? 0 : elig[0];
        r->market[i].reserved = 0;
    }
    r->extra_date = N32(e.F(m.extra));
    r->ip_date = N32(e.F(m.ip));
    r->initial_margin = 0;
    r->value2 = 0;
    r->regular_lot = N32(e.F(m.lot));
    r->tick_size = N32(e.F(m.tick));
    r->amount = std::strtod(e.F(5).c_str(), nullptr);
    r->whole_a = Whole(e.F(m.wholeA));
    r->whole_b = Whole(e.F(m.wholeB));
    r->listing_date = static_cast<uint32_t>(N32(e.F(m.listing)));
    r->period_start = N32(e.F(m.periodStart));
    r->period_end = N32(e.F(m.periodEnd));
    r->ex_date = N32(e.F(m.ex));
    r->record_date = N32(e.F(m.record));
    r->nd_start = N32(e.F(m.ndStart));
    r->nd_end = N32(e.F(m.ndEnd));
    r->value3 = r->value4 = 0;
    r->bc_start = N32(e.F(m.bcStart));
    r->bc_end = N32(e.F(m.bcEnd));
    r->update_time = static_cast<uint32_t>(N32(e.F(m.update)));
    r->value5 = r->value6 = 0;
    r->ticker_selection = 15;
    r->value7 = 0;
    // The DPR text fills its field; the record keeps no terminator only when the master's
    // text is that long, so readers bound it by the field width.
    std::memset(r->dpr, 0, sizeof r->dpr);
    std::memcpy(r->dpr, e.F(7).data(), std::min(e.F(7).size(), m.dprBytes));
    CRDMDB::CopyWithoutBlanks(r->company_name, sizeof r->company_name, e.F(m.company));
    SetCode(r->ca_code_a, e.F(m.caA1), e.F(m.caA2));
    SetCode(r->int_div_code, e.F(m.id1), e.F(m.id2));
    SetCode(r->rights_bonus_code, e.F(m.rb1), e.F(m.rb2));
    SetCode(r->ca_code_b, e.F(m.caB1), e.F(m.caB2));
    CRDMDB::CopyWithoutBlanks(r->remarks, sizeof r->remarks, e.F(m.remarks));
    std::memset(r->six_flags, ' ', sizeof r->six_flags);
    std::memset(r->reserved258, 0, sizeof r->reserved258);
    std::memset(r->reserved269, 0, sizeof r->reserved269);
    r->face_value = N32(e.F(m.face));
    CopyTrim(r->isin, sizeof r->isin, e.F(m.isin));
}
} // namespace

void CRDMDB::LoadDBObjectSecurity(ldb_security_info* out, const ZoraSecurityEntry* entry, int market)
{
    m_db.Trace("LoadDBObjectSecurity");
    if (!out || !entry)
        return;
    LoadCommon(out, *entry, kZora, market);
    if (market == 0)
    {
        out->expiry_date = -1;
        out->maturity_date = 0;
        out->recall_allowed = out->repay_allowed = ' ';
    }
    else if (market == 1)
    {
        out->expiry_date = N32(entry->F(22));
        out->maturity_date = N32(entry->F(22));
        const std::string& rc = entry->F(48);
        const std::string& rp = entry->F(49);
        if (!rc.empty() && (rc[0] == '0' || rc[0] == '1'))
            out->recall_allowed = rc[0];
        if (!rp.empty() && (rp[0] == '0' || rp[0] == '1'))
            out->repay_allowed = rp[0];
    }
    else
        out->recall_allowed = out->repay_allowed = ' ';
}

void CRDMDB::LoadDBObjectSecurity(ldb_security_info* out, const CMSecurityEntry* entry, int market)
{
    m_db.Trace("LoadDBObjectSecurity");
    if (!out || !entry)
        return;
    LoadCommon(out, *entry, kCM, market);
    out->expiry_date = -1;
    out->maturity_date = N32(entry->F(26));
}

namespace
{
// A field of the contract image up to its first zero, never past its width.
template <size_t N>
std::string Field(const char (&f)[N])
{
    return std::string(f, strnlen(f, N));
}

// A 32-bit number of the contract image (its text at `at`, `width` bytes) and the security's
// field of the same name that keeps it.
struct ContractNumber
{
    int32_t ldb_security_info::*field;
    size_t at;
    size_t width;
};

#define KZ_CONTRACT_NUMBER(name) \
    ContractNumber{&ldb_security_info::name, offsetof(ContractSecurityImage, name), sizeof ContractSecurityImage::name}
constexpr ContractNumber kContractNumbers[] = {
    KZ_CONTRACT_NUMBER(token),         KZ_CONTRACT_NUMBER(asset_token),    KZ_CONTRACT_NUMBER(expiry_date),
    KZ_CONTRACT_NUMBER(strike_price),  KZ_CONTRACT_NUMBER(extra_date),     KZ_CONTRACT_NUMBER(ip_date),
    KZ_CONTRACT_NUMBER(maturity_date), KZ_CONTRACT_NUMBER(initial_margin), KZ_CONTRACT_NUMBER(value2),
    KZ_CONTRACT_NUMBER(regular_lot),   KZ_CONTRACT_NUMBER(tick_size),      KZ_CONTRACT_NUMBER(period_start),
    KZ_CONTRACT_NUMBER(period_end),    KZ_CONTRACT_NUMBER(record_date),    KZ_CONTRACT_NUMBER(nd_start),
    KZ_CONTRACT_NUMBER(nd_end),        KZ_CONTRACT_NUMBER(value3),         KZ_CONTRACT_NUMBER(value4),
    KZ_CONTRACT_NUMBER(ex_date),       KZ_CONTRACT_NUMBER(bc_start),       KZ_CONTRACT_NUMBER(bc_end),
    KZ_CONTRACT_NUMBER(value5),        KZ_CONTRACT_NUMBER(value6),         KZ_CONTRACT_NUMBER(value7),
    KZ_CONTRACT_NUMBER(face_value),
};
#undef KZ_CONTRACT_NUMBER
} // namespace

void CRDMDB::LoadDBObjectContract(ldb_security_info* out, const ContractMasterEntry* entry)
{
    m_db.Trace("LoadDBObjectContract");
    if (!out || !entry)
        return;
    const auto& e = *reinterpret_cast<const ContractSecurityImage*>(entry);
    ldb_security_info& r = *out;
    const char* image = reinterpret_cast<const char*>(&e);
    for (const ContractNumber& n : kContractNumbers)
        r.*n.field = N32(std::string(image + n.at, strnlen(image + n.at, n.width)));
    CopyTrim(r.instrument_name, sizeof r.instrument_name, Field(e.instrument_name));
    CopyTrim(r.symbol, sizeof r.symbol, Field(e.symbol));
    CopyTrim(r.series, sizeof r.series, Field(e.series));
    CopyTrim(r.reserved29, sizeof r.reserved29, Field(e.reserved29));
    CopyTrim(r.option_type, sizeof r.option_type, Field(e.option_type));
    r.reserved43 = 0;
    r.contract_qualifier = N16(Field(e.contract_qualifier));
    CopyTrim(r.reserved46, sizeof r.reserved46, Field(e.reserved46));
    r.value1 = N16(Field(e.value1));
    r.rate = N16(Field(e.rate));
    for (int i = 0; i < 4; ++i)
    {
        r.market[i].status = N16(Field(e.market[i].status));
        r.market[i].eligibility = e.market[i].eligibility;
        r.market[i].reserved = 0;
    }
    r.amount = std::strtod(Field(e.amount).c_str(), nullptr);
    r.whole_a = Whole(Field(e.whole_a));
    r.whole_b = Whole(Field(e.whole_b));
    r.listing_date = static_cast<uint32_t>(N32(Field(e.listing_date)));
    r.update_time = static_cast<uint32_t>(N32(Field(e.update_time)));
    r.ticker_selection = 15;
    // The DPR text as the entry has it (its 18 bytes), the rest of the field zero.
    std::memset(r.dpr, 0, sizeof r.dpr);
    std::memcpy(r.dpr, e.dpr, sizeof e.dpr);
    CRDMDB::CopyWithoutBlanks(r.company_name, sizeof r.company_name, Field(e.company_name));
    r.ca_code_a = e.codes[0];
    r.int_div_code = e.codes[1];
    r.rights_bonus_code = e.codes[2];
    r.ca_code_b = e.codes[3];
    CRDMDB::CopyWithoutBlanks(r.remarks, sizeof r.remarks, Field(e.remarks));
    std::memcpy(r.six_flags, e.six_flags, sizeof r.six_flags);
    CopyTrim(r.reserved258, sizeof r.reserved258, Field(e.reserved258));
    CopyTrim(r.reserved269, sizeof r.reserved269, Field(e.reserved269));
    std::memset(r.isin, 0, sizeof r.isin);
}

void CRDMDB::CopyWithoutBlanks(char* dst, size_t width, const std::string& src)
{
    std::memset(dst, 0, width);
    size_t k = 0;
    for (char c : src)
        if (c != ' ' && k + 1 < width)
            dst[k++] = c;
}

int16_t CRDMDB::SecInfoExists(const ldb_security_key* contract, ldb_security_info* out)
{
    m_db.Trace("SecInfoExists");
    if (!contract || !out)
        return 1;
    ldb_security_info rec{};
    const int16_t r = ReadSecurityBy(ldb::KEY_SEC_CONTRACT, contract, &rec, true, LdbFrom::AtOrAfter);
    if (r != 0)
        return r == -3 ? -3 : 1;
    out->token = rec.token;
    out->symbol[0] = rec.symbol[0];
    out->ticker_selection = rec.ticker_selection;
    return 0;
}

int16_t CRDMDB::UpdateSecurityInfo(int32_t token, int16_t bookType, int16_t status)
{
    m_db.Trace("UpdateSecurityInfo");
    DBSLOT* s = OpenSlot(-1);
    if (!s)
        return 1;
    // The caller's transaction holds the lock until it ends.
    if (m_db.RecLock(ldb::LDB_SECURITY, 0, "w", s) != 0)
        return -2;
    ldb_security_info rec{};
    if (m_db.KeyFindRead(0, ldb::KEY_SEC_TOKEN, &token, &rec, s) != 0)
        return 1;
    int marketType = -1;
    if (bookType >= 1 && bookType <= 4)
        marketType = 0;
    else if (bookType >= 5 && bookType <= 7)
        marketType = bookType - 4;
    if (marketType >= 0)
        rec.market[marketType].status = status;
    return m_db.RecWrite(0, &rec, s) == 0 ? 0 : 1;
}

int16_t CRDMDB::GetInstrument(ldb_symbol_series_key key, char* instrumentName)
{
    m_db.Trace("GetInstrument");
    if (!instrumentName)
        return -2;
    ldb_security_info rec{};
    const int16_t r = CommonRead(ldb::LDB_SECURITY, -2, -3, [&](DBSLOT* s) -> int16_t {
        if (m_db.KeyFindRead(0, ldb::KEY_SEC_SYMBOL_SERIES, &key, &rec, s) != 0)
            return -2;
        // Only lending orders and trades ask, and a lending market lists the capital market's
        // symbols and series too: the capital market's record would give the order a contract of
        // the wrong market, which nothing could find again. The lending record is taken when
        // there is one.
        constexpr int32_t kFirstLendingToken = 150001;
        ldb_security_info next{};
        while (rec.token < kFirstLendingToken && m_db.KeyNextRead(0, ldb::KEY_SEC_SYMBOL_SERIES, &next, s) == 0 &&
               std::strncmp(next.symbol, key.symbol, sizeof key.symbol) == 0 &&
               std::strncmp(next.series, key.series, sizeof key.series) == 0)
        {
            if (next.token >= kFirstLendingToken)
                rec = next;
        }
        return 0;
    });
    if (r != 0)
        return r;
    std::memcpy(instrumentName, rec.instrument_name, sizeof rec.instrument_name);
    instrumentName[sizeof rec.instrument_name - 1] = 0;
    return 0;
}

int16_t CRDMDB::GetSecurityInfo(int32_t token, ldb_security_info* out)
{
    m_db.Trace("GetSecurityInfo");
    return ReadSecurityBy(ldb::KEY_SEC_TOKEN, &token, out, true);
}

int16_t CRDMDB::GetSecurityAssetToken(int32_t token, ldb_security_info* out)
{
    m_db.Trace("GetSecurityAssetToken");
    return GetSecurityInfo(token, out);
}

bool CRDMDB::SecurityChangeMark(std::uint64_t& mark)
{
    // Every write of a security record takes the record type's write lock, which moves the count.
    mark = ldb::SecurityChanges();
    return true;
}

int16_t CRDMDB::SecurityExists()
{
    m_db.Trace("SecurityExists");
    return AnyCommonRecord<ldb_security_info>(ldb::LDB_SECURITY);
}

// The host's security record ends every text inside its field before it is stored.
static void TerminateTexts(ldb_security_info& r)
{
    r.instrument_name[sizeof r.instrument_name - 1] = 0;
    r.symbol[sizeof r.symbol - 1] = 0;
    r.series[sizeof r.series - 1] = 0;
    r.option_type[sizeof r.option_type - 1] = 0;
    r.company_name[sizeof r.company_name - 1] = 0;
    r.remarks[sizeof r.remarks - 1] = 0;
    r.isin[sizeof r.isin - 1] = 0;
}

int16_t CRDMDB::UpdtSecInLDB(ldb_security_info record, int16_t deleteFlag)
{
    m_db.Trace("UpdtSecInLDB");
    return StoreSecurity(record, deleteFlag, false, false);
}

int16_t CRDMDB::UpdtHostSecInLDB(ldb_security_info record, int16_t deleteFlag, bool mayBeStored)
{
    m_db.Trace("UpdtHostSecInLDB");
    return StoreSecurity(record, deleteFlag, true, mayBeStored);
}

int16_t CRDMDB::StoreSecurity(ldb_security_info record, int16_t deleteFlag, bool keepTicker, bool compareFirst)
{
    DBSLOT* s = OpenSlot(-1);
    if (!s)
        return -2;
    TerminateTexts(record);
    // An update that brings the securities as they are stored (the whole master again, the deleted
    // ones too): such a record is only read, under a read lock, so nothing is written and the
    // readers that keep security fields (ldb::SecurityChanges) have no reason to read them again.
    // Inside the thread's write group (a logon's update) the look-up's transaction joins the
    // group's: it reads inside the group's storage transaction instead of opening a read of its
    // own. A record known to be newer than the stored one skips it: the write reads it anyway.
    if (compareFirst)
    {
        LdbWriteScope look(m_db, s, {LdbLock{ldb::LDB_SECURITY, "r"}});
        if (!look)
            return -3;
        ldb_security_info stored{};
        const bool found = m_db.KeyFindRead(0, ldb::KEY_SEC_TOKEN, &record.token, &stored, s) == 0;
        if (found && keepTicker)
            record.ticker_selection = stored.ticker_selection;
        const bool same = found && deleteFlag == 0 && record.contract_qualifier == 0 &&
                          std::memcmp(&record, &stored, sizeof record) == 0;
        if (look.Commit() != 0)
            return -2;
        if (!found && deleteFlag != 0)
            return -2; // nothing to delete
        if (same)
        {
            // What the rewrite of a security not eligible in the normal market would do.
            if (record.market[0].eligibility == '0')
                CheckForSpdMstrUpdate(record, record, deleteFlag);
            return 0;
        }
    }
    LdbWriteScope tx(m_db, s, ldb::LDB_SECURITY);
    if (!tx)
        return -3;
    ldb_security_info stored{};
    const bool found = m_db.KeyFindRead(0, ldb::KEY_SEC_TOKEN, &record.token, &stored, s) == 0;
    // A change that spread contracts of this token must follow: the normal market no longer
    // eligible, a changed lot, tick or the word before the lot, or a deletion.
    bool spreadChange = false;
    int16_t r;
    if (found)
    {
        if (keepTicker)
            record.ticker_selection = stored.ticker_selection;
        spreadChange = record.market[0].eligibility == '0' || record.value2 != stored.value2 ||
                       record.regular_lot != stored.regular_lot || record.tick_size != stored.tick_size ||
                       deleteFlag == 1;
        // The word at the delete mark's place set by the host deletes the security too.
        r = deleteFlag != 0 || record.contract_qualifier != 0 ? m_db.Delete(0, s) : m_db.RecWrite(0, &record, s);
    }
    else if (deleteFlag == 0)
    {
        record.ticker_selection = 15;
        r = m_db.FillNew(ldb::LDB_SECURITY, 0, &record, s);
    }
    else
        r = 1; // nothing to delete
    if (r != 0)
        return -2;
    if (tx.Commit() != 0)
        return -2;
    if (spreadChange)
        CheckForSpdMstrUpdate(record, record, deleteFlag);
    return 0;
}
