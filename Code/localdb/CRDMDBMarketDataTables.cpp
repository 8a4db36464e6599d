// The small tables of the common database: participant and on/off presence checks, the
// industry, sector and sub-sector report tables, and the spread contract master.
#include "localdb/CRDMDB.h"
#include "localdb/CRDMDBMarketDataText.h"
#include "localdb/LdbHooks.h"
#include "core/UtilPrintText.h"
#include "platform/recordstore/Task.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

// ---- Participants and on/off ---------------------------------------------------------------------

int16_t CRDMDB::ParticipantExists()
{
    m_db.Trace("ParticipantExists");
    // Slot -1 is opened for both steps below; a missing slot or write scope gives -2 before
    // anything is read or reset.
    DBSLOT* s = OpenSlot(-1);
    if (!s)
        return -2;
    {
        // The first read runs in a write scope over all common files. It commits before the early
        // return on a hit, and its block ends before the narrower participant scope is taken, so
        // the two scopes are never held at once.
        LdbWriteScope all(m_db, s, LdbWriteScope::All::Common);
        if (!all)
            return -2;
        ldb_participant_info rec{};
        const bool any = m_db.RecFrstRead(ldb::LDB_PARTICIPANT, 0, &rec, s) == 0;
        all.Commit();
        if (any)
            return 0;
    }
    // No participant: the participant files are made empty so the next logon asks for all.
    LdbWriteScope tx(m_db, s, ldb::LDB_PARTICIPANT);
    if (!tx)
        return -2;
    // Both resets share one participant write scope. If that scope cannot be taken, -2 comes back
    // with neither file touched.
    m_db.InitFile(5, 0, s);
    m_db.InitFile(27, 0, s);
    tx.Commit();
    // The answer stays -2 after a reset, so the caller sees "no participant" either way; 0 comes
    // only from a successful first read above.
    return -2;
}

int16_t CRDMDB::OnoffExists()
{
    m_db.Trace("OnoffExists");
    // Besides checking, this marks the record: the first on/off record has its value set to 1 and
    // is rewritten. No record gives -2 with abort left unset. A failed rewrite sets abort and also
    // gives -2.
    return MdWrite(ldb::LDB_ONOFF, -2, -3, [&](DBSLOT* s, bool& abort) -> int16_t {
        ldb_onoff_info rec{};
        if (m_db.RecFrstRead(ldb::LDB_ONOFF, 0, &rec, s) != 0)
            return -2;
        rec.value = 1;
        abort = m_db.RecWrite(0, &rec, s) != 0;
        return abort ? -2 : 0;
    });
}

// ---- Industry, sector and sub-sector tables ------------------------------------------------------

namespace
{
// How ReadReportRecord positions the read. kFirst ignores the key and reads the first record on
// the field. kAtOrAfter returns what KeyFindNextRead finds for the key. kAfter then steps on with
// KeyNextRead for as long as the record's key equals the key value.
enum ReportRead
{
    kFirst = 0,
    kAtOrAfter = 1,
    kAfter = 2
};

// Whether a record's key equals the key value, part by part (texts within their widths).
bool SameReportKey(const ldb_industry_info& r, const void* key)
{
    // The industry key is a bare 24-byte text rather than a record image, so it is cast to char
    // and compared directly.
    return ldbmd::SameText(r.industry_name, 24, static_cast<const char*>(key), 24);
}

// The sector key is a whole ldb_sector_info image; both names must match within 24 bytes each.
bool SameReportKey(const ldb_sector_info& r, const void* key)
{
    const auto* k = static_cast<const ldb_sector_info*>(key);
    return ldbmd::SameText(r.industry_name, 24, k->industry_name, 24) &&
           ldbmd::SameText(r.sector_name, 24, k->sector_name, 24);
}

// Sub-sector names are compared at 22 bytes each, so the three names make up the 66-byte key the
// sub-sector reads pass in (3 × 22 = 66).
bool SameReportKey(const ldb_subsector_info& r, const void* key)
{
    const auto* k = static_cast<const ldb_subsector_info*>(key);
    return ldbmd::SameText(r.industry_name, 22, k->industry_name, 22) &&
           ldbmd::SameText(r.sector_name, 22, k->sector_name, 22) &&
           ldbmd::SameText(r.subsector_name, 22, k->subsector_name, 22);
}
} // namespace

// A null out gives -2. A null key also gives -2 unless how is kFirst. The read runs inside
// CommonRead on recordType, and the store's non-zero status is returned as it is.
template <class Rec>
int16_t CRDMDB::ReadReportRecord(int recordType, int field, const void* key, size_t keyBytes, Rec* out, int how)
{
    if (!out || (how != kFirst && !key))
        return -2;
    // The caller's key value is copied into a buffer of the record's size, so the store never
    // reads past what the caller laid out.
    Rec keyValue{};
    // Only kFirst may reach this with a null key; keyValue then stays zeroed and is never used.
    // Otherwise, for example, a sub-sector read copies 66 bytes and a sector read copies the whole
    // record, so the caller's buffer must hold at least keyBytes bytes.
    if (key)
        std::memcpy(&keyValue, key, std::min(keyBytes, sizeof keyValue));
    Rec rec{};
    const int16_t r = CommonRead(recordType, 1, -3, [&](DBSLOT* s) -> int16_t {
        if (how == kFirst)
            return m_db.KeyFrstRead(0, field, &rec, s);
        int16_t st = m_db.KeyFindNextRead(0, field, &keyValue, &rec, s);
        // With kAfter the loop ends at the first record whose key differs, or at the first
        // non-zero status, which then becomes the result.
        if (how == kAfter)
            while (st == 0 && SameReportKey(rec, &keyValue))
                st = m_db.KeyNextRead(0, field, &rec, s);
        return st;
    });
    // out is written only on success, so a failed or exhausted read leaves the caller's record as
    // it was.
    if (r == 0)
        *out = rec;
    return r;
}

int16_t CRDMDB::AddSubSectorIndexToLDB(const ldb_subsector_info* record, int16_t)
{
    m_db.Trace("AddSubSectorIndexToLDB");
    if (!record)
        return -4;
    // The unnamed int16_t argument is ignored. A null record gives -4 before any lock is taken.
    ldb_subsector_info rec = *record;
    // Names sized to their fields and terminated.
    ldbmd::PutText(rec.industry_name, sizeof rec.industry_name, record->industry_name, sizeof record->industry_name);
    ldbmd::PutText(rec.sector_name, sizeof rec.sector_name, record->sector_name, sizeof record->sector_name);
    ldbmd::PutText(rec.subsector_name, sizeof rec.subsector_name, record->subsector_name,
                   sizeof record->subsector_name);
    // The record is always added as new with FillNew, with no check for an existing equal key. A
    // failed add sets abort and gives -4.
    return MdWrite(ldb::LDB_SUBSECTOR, -4, -3, [&](DBSLOT* s, bool& abort) -> int16_t {
        abort = m_db.FillNew(ldb::LDB_SUBSECTOR, 0, &rec, s) != 0;
        return abort ? -4 : 0;
    });
}

int16_t CRDMDB::ReadIndustryIndexFirstRecord(ldb_industry_info* out, int16_t)
{
    m_db.Trace("ReadIndustryIndexFirstRecord");
    // All three industry reads use field 4006. The first-record read passes no key at all.
    return ReadReportRecord(ldb::LDB_INDUSTRY, 4006, nullptr, 0, out, kFirst);
}

int16_t CRDMDB::ReadIndustryRecordGE(const char* name, ldb_industry_info* out, int16_t)
{
    m_db.Trace("ReadIndustryRecordGE");
    // The key is zero-filled to 24 bytes before the name is put in. A null name passes a null key,
    // which ReadReportRecord rejects with -2.
    char key[24] = {};
    if (name)
        ldbmd::PutText(key, sizeof key, name, sizeof key, false);
    return ReadReportRecord(ldb::LDB_INDUSTRY, 4006, name ? key : nullptr, sizeof key, out, kAtOrAfter);
}

int16_t CRDMDB::ReadIndustryRecordGT(const char* name, ldb_industry_info* out, int16_t)
{
    m_db.Trace("ReadIndustryRecordGT");
    char key[24] = {};
    if (name)
        ldbmd::PutText(key, sizeof key, name, sizeof key, false);
    return ReadReportRecord(ldb::LDB_INDUSTRY, 4006, name ? key : nullptr, sizeof key, out, kAfter);
}

int16_t CRDMDB::ReadSectorRecordGE(const unsigned char* key5003, ldb_sector_info* out, int16_t)
{
    m_db.Trace("ReadSectorRecordGE");
    // The caller's bytes are copied for the full size of ldb_sector_info, so the buffer must be a
    // complete sector record image.
    return ReadReportRecord(ldb::LDB_SECTOR, ldb::KEY_SECTOR, key5003, sizeof(ldb_sector_info), out, kAtOrAfter);
}

int16_t CRDMDB::ReadSectorRecordGT(const unsigned char* key5003, ldb_sector_info* out, int16_t)
{
    m_db.Trace("ReadSectorRecordGT");
    return ReadReportRecord(ldb::LDB_SECTOR, ldb::KEY_SECTOR, key5003, sizeof(ldb_sector_info), out, kAfter);
}

int16_t CRDMDB::ReadSubSectorRecordGE(const unsigned char* key6004, ldb_subsector_info* out, int16_t)
{
    m_db.Trace("ReadSubSectorRecordGE");
    // 66 bytes, the three 22-byte names, are copied from the caller's key.
    return ReadReportRecord(ldb::LDB_SUBSECTOR, 6004, key6004, 66, out, kAtOrAfter);
}

int16_t CRDMDB::ReadSubSectorRecordGT(const unsigned char* key6004, ldb_subsector_info* out, int16_t)
{
    m_db.Trace("ReadSubSectorRecordGT");
    return ReadReportRecord(ldb::LDB_SUBSECTOR, 6004, key6004, 66, out, kAfter);
}

// ---- Spread contracts ------------------------------------------------------------------------------

namespace
{
// Selection by instrument and symbol of leg 1 (28 bytes).
struct SpreadSelection
{
    char instrument[7];
    char symbol[11];
    // The two fill bytes bring the texts to 20 bytes, so the expiries sit at offsets 20 and 24
    // with no compiler padding; the size check then holds at 7 + 11 + 2 + 4 + 4 = 28.
    char fill[2];
    int32_t leg1_expiry; // 0 any
    int32_t leg2_expiry; // 0 any
};
static_assert(sizeof(SpreadSelection) == 28);
static_assert(offsetof(SpreadSelection, symbol) == 7); // its start is a key value of the selection key

// The returned entry is a fresh heap record, and its ownership passes to the list on push_back.
// Fields not copied here, such as the legs' series, strike, option and code, stay zero from
// make_unique's value-initialisation. When full is false, the figures, flags and name also stay
// zero.
std::unique_ptr<ldb_spread_contract_info> SelectionEntry(const ldb_spread_contract_info& r, bool full)
{
    auto e = std::make_unique<ldb_spread_contract_info>();
    e->leg1_token = r.leg1_token;
    e->leg2_token = r.leg2_token;
    e->spread_figure = r.spread_figure;
    std::memcpy(e->leg1_instrument, r.leg1_instrument, sizeof e->leg1_instrument);
    std::memcpy(e->leg1_symbol, r.leg1_symbol, sizeof e->leg1_symbol);
    std::memcpy(e->leg2_instrument, r.leg2_instrument, sizeof e->leg2_instrument);
    std::memcpy(e->leg2_symbol, r.leg2_symbol, sizeof e->leg2_symbol);
    e->leg1_expiry = r.leg1_expiry;
    e->leg2_expiry = r.leg2_expiry;
    if (full)
    {
        std::memcpy(e->spread_figures, r.spread_figures, sizeof e->spread_figures);
        std::memcpy(e->leg1_figures, r.leg1_figures, sizeof e->leg1_figures);
        std::memcpy(e->leg2_figures, r.leg2_figures, sizeof e->leg2_figures);
        e->flag1 = r.flag1;
        e->flag2 = r.flag2;
        std::memcpy(e->spread_name, r.spread_name, sizeof e->spread_name);
    }
    return e;
}

// The three figures a leg takes from its security record (bytes 88, 84 and 92 of it).
void LegFigures(int32_t (&dst)[3], const ldb_security_info& sec)
{
    // Each figure is copied byte-wise from its fixed offset, in the order 88, 84, 92, not in
    // ascending order. The security record must therefore span at least 96 bytes.
    const auto* b = reinterpret_cast<const unsigned char*>(&sec);
    std::memcpy(&dst[0], b + 88, 4);
    std::memcpy(&dst[1], b + 84, 4);
    std::memcpy(&dst[2], b + 92, 4);
}
} // namespace

namespace
{
// A find's own status, negated as the contract reads answer it. Not found is an ordinary
// answer; any other failure is also said in a box, after the read lock is given back.
int16_t SpreadFindResult(int16_t found, int status, const char* box)
{
    // A successful find gives 0 whatever status holds. Otherwise status is negated: for example,
    // status 1 gives -1 with no box, while a status of 5 would show the box and give -5.
    if (found == 0)
        return 0;
    if (status != kz::recordstore::S_NOTFOUND && status != 1)
        LdbMessageBox(box, "KovaZORA");
    return static_cast<int16_t>(-status);
}
} // namespace

int16_t CRDMDB::GetSpdContractInfo(int32_t leg1Token, int32_t leg2Token, ldb_spread_contract_info* out)
{
    m_db.Trace("GetSpdContractInfo");
    if (!out)
        return -2;
    // The key is the pair of leg tokens, in order.
    const int32_t key[2] = {leg1Token, leg2Token};
    ldb_spread_contract_info rec{};
    int status = 0;
    const int16_t r = CommonRead(ldb::LDB_SPREAD_CONTRACT, -2, -3, [&](DBSLOT* s) -> int16_t {
        const int16_t found = m_db.KeyFindRead(0, ldb::KEY_SPD_LEGS, key, &rec, s);
        // LastStatus is taken right after the find, while still inside the read, so that it
        // belongs to this find.
        status = CRDMAppDatabase::LastStatus();
        return found;
    });
    // -3 and -2 from CommonRead are passed back unchanged and show no box. Any other non-zero
    // result goes through SpreadFindResult after the read lock has been given back.
    if (r == -3 || r == -2)
        return r;
    if (r == 0)
        *out = rec;
    return SpreadFindResult(r, status, "Error in Positioning and Updating the Database");
}

int16_t CRDMDB::GetSpdContractInfo(const unsigned char* description36, ldb_spread_contract_info* out)
{
    m_db.Trace("GetSpdContractInfo");
    if (!description36 || !out)
        return -2;
    // Instrument and symbol, then the 16 bytes laid out as leg 1's series to option type.
    ldb_spread_contract_info found{};
    int status = 0;
    const int16_t r = CommonRead(ldb::LDB_SPREAD_CONTRACT, -2, -3, [&](DBSLOT* s) -> int16_t {
        // The caller's bytes go straight to the store as the key value, with no copy, so they must
        // already be laid out as that key expects.
        const int16_t f = m_db.KeyFindRead(0, ldb::KEY_SPD_LEG1_CONTRACT, description36, &found, s);
        status = CRDMAppDatabase::LastStatus();
        return f;
    });
    if (r == -3 || r == -2)
        return r;
    if (r == 0)
        *out = found;
    return SpreadFindResult(r, status, "Error in reading from the Database");
}

int16_t CRDMDB::GetSpreadBySelection(const unsigned char* selection28, LdbList<ldb_spread_contract_info>& out)
{
    m_db.Trace("GetSpreadBySelection");
    if (!selection28)
        return -2;
    SpreadSelection sel{};
    // Exactly 28 bytes are read from the caller's selection.
    std::memcpy(&sel, selection28, sizeof sel);
    // appended counts only this call's entries, because out is not cleared first. Entries already
    // in the list do not turn a miss into success.
    size_t appended = 0;
    const int16_t r = CommonRead(ldb::LDB_SPREAD_CONTRACT, -2, -3, [&](DBSLOT* s) -> int16_t {
        const bool anyInstrument = ldbmd::FieldLength(sel.instrument, 7) == 0;
        const bool anySymbol = ldbmd::FieldLength(sel.symbol, 11) == 0;
        // From the selection's key (leg 1 instrument and symbol) onwards.
        ldb_spread_contract_info rec{};
        for (LdbCursor walk(m_db, s, ldb::KEY_SPD_SELECTION, LdbFrom::AtOrAfter, &sel, &rec); walk; walk.Step())
        {
            // This ends the walk once the leg 1 symbol no longer begins with the selection's
            // symbol, so only the symbol's range of the key is scanned.
            if (!ldbmd::BeginsWith(rec.leg1_symbol, 11, sel.symbol, 11))
                break;
            if (!anyInstrument && !ldbmd::BeginsWith(rec.leg1_instrument, 7, sel.instrument, 7))
                continue;
            if (!anySymbol && !ldbmd::BeginsWith(rec.leg1_symbol, 11, sel.symbol, 11))
                continue;
            // An expiry of 0 in the selection matches any expiry; a non-zero expiry must equal the
            // record's exactly.
            if ((sel.leg1_expiry != 0 && sel.leg1_expiry != rec.leg1_expiry) ||
                (sel.leg2_expiry != 0 && sel.leg2_expiry != rec.leg2_expiry))
                continue;
            out.push_back(SelectionEntry(rec, true));
            ++appended;
        }
        return 0;
    });
    if (r != 0)
        return r;
    // Nothing matched gives -2, even though the read itself succeeded.
    return appended > 0 ? 0 : -2;
}

int16_t CRDMDB::GetAllSpreadBySelection(const unsigned char* selection28, LdbList<ldb_spread_contract_info>& out)
{
    m_db.Trace("GetAllSpreadBySelection");
    if (!selection28)
        return -2;
    SpreadSelection sel{};
    std::memcpy(&sel, selection28, sizeof sel);
    const size_t n = ldbmd::FieldLength(sel.instrument, 7);
    // The instrument counts as "all" when it is blank or is a prefix of "ALL" of up to 3 bytes.
    // For example, "AL" (n = 2) matches, while "ALLX" (n = 4) does not.
    const bool all = n == 0 || (n <= 3 && std::memcmp(sel.instrument, "ALL", n) == 0);
    size_t appended = 0;
    const int16_t r = CommonRead(ldb::LDB_SPREAD_CONTRACT, -2, -3, [&](DBSLOT* s) -> int16_t {
        // Without "all", nothing is read, appended stays 0 and the call returns -2.
        if (!all)
            return 0;
        ldb_spread_contract_info rec{};
        // Every record from the selection key to the end of the key is taken unfiltered. Entries
        // carry no figures, flags or name, because full is false.
        for (LdbCursor walk(m_db, s, ldb::KEY_SPD_SELECTION, LdbFrom::AtOrAfter, &sel, &rec); walk; walk.Step())
        {
            out.push_back(SelectionEntry(rec, false));
            ++appended;
        }
        return 0;
    });
    if (r != 0)
        return r;
    return appended > 0 ? 0 : -2;
}

int16_t CRDMDB::CheckForSpdMstrUpdate(ldb_security_info, ldb_security_info second, int32_t deleteFlag)
{
    m_db.Trace("CheckForSpdMstrUpdate");
    // The first security argument is ignored. Token, figures and the flag at byte 52 all come from
    // the second one.
    const int32_t token = second.token;
    int32_t figures[3];
    LegFigures(figures, second);
    const char flag = reinterpret_cast<const char*>(&second)[52];
    return MdWrite(ldb::LDB_SPREAD_CONTRACT, -2, -3, [&](DBSLOT* s, bool&) -> int16_t {
        ldb_spread_contract_info rec{};
        // Leg 1: the pairs (token, any).
        const int32_t from[2] = {token, INT32_MIN};
        // With deleteFlag 1, records naming token as leg 1 are removed first, then records naming
        // it as leg 2. Either loop stops early if a delete fails.
        if (deleteFlag == 1)
        {
            // Each deletion looks the next one up afresh.
            while (m_db.KeyFindNextRead(0, ldb::KEY_SPD_LEGS, from, &rec, s) == 0 && rec.leg1_token == token)
                if (m_db.Delete(0, s) != 0)
                    break;
            while (m_db.KeyFindRead(0, ldb::KEY_SPD_LEG2, &token, &rec, s) == 0)
                if (m_db.Delete(0, s) != 0)
                    break;
            // The lambda returns 1 on every path, and abort is never set here.
            return 1;
        }
        // Any other deleteFlag refreshes the figures and flag in place: leg 1's for records where
        // token is leg 1, then leg 2's for records where token is leg 2. RecWrite results are not
        // checked.
        for (LdbCursor walk(m_db, s, ldb::KEY_SPD_LEGS, LdbFrom::AtOrAfter, from, &rec); walk && rec.leg1_token == token; walk.Step())
        {
            std::memcpy(rec.leg1_figures, figures, sizeof figures);
            rec.flag1 = flag;
            m_db.RecWrite(0, &rec, s);
        }
        for (LdbCursor walk(m_db, s, ldb::KEY_SPD_LEG2, LdbFrom::Equal, &token, &rec); walk && rec.leg2_token == token; walk.Step())
        {
            std::memcpy(rec.leg2_figures, figures, sizeof figures);
            rec.flag2 = flag;
            m_db.RecWrite(0, &rec, s);
        }
        return 1;
    });
}

int16_t CRDMDB::FillSpdContDetFromContMaster(ldb_spread_contract_info* record)
{
    m_db.Trace("FillSpdContDetFromContMaster");
    // A null record gives 1 with nothing read.
    if (!record)
        return 1;
    return CommonRead(ldb::LDB_SECURITY, -3, -3, [&](DBSLOT* s) -> int16_t {
        ldb_security_info sec{};
        // If leg 1's security is missing, neither leg's figures change. Leg 2's figures are filled
        // only when leg 1 was found and leg 2 is found too. The lambda returns 1 on every path.
        if (m_db.KeyFindRead(0, ldb::KEY_SEC_TOKEN, &record->leg1_token, &sec, s) != 0)
            return 1;
        LegFigures(record->leg1_figures, sec);
        if (m_db.KeyFindRead(0, ldb::KEY_SEC_TOKEN, &record->leg2_token, &sec, s) == 0)
            LegFigures(record->leg2_figures, sec);
        return 1;
    });
}

// ---- Loading a spread contract from its master entry ---------------------------------------------

namespace
{
// A decimal number from a field of the entry (its text ends at a zero or the field's end).
int32_t EntryNumber(const char* entry, size_t at, size_t width)
{
    // At most 15 bytes are copied into the zeroed buffer, so the text is always terminated. strtol
    // skips leading blanks and stops at the first non-digit, so a blank or non-numeric field gives
    // 0. For example, "0001250" gives 1250.
    char text[16] = {};
    std::memcpy(text, entry + at, std::min(width, sizeof text - 1));
    return static_cast<int32_t>(std::strtol(text, nullptr, 10));
}

void EntryText(char* dst, size_t n, const char* entry, size_t at, size_t width)
{
    ldbmd::PutText(dst, n, entry + at, width);
}
} // namespace

void CRDMDB::LoadDBObjectContract(ldb_spread_contract_info* out, const ContractMasterEntry* entry)
{
    m_db.Trace("LoadDBObjectContract");
    if (!out || !entry)
        return;
    // The entry is the master line's 236-byte image of fixed-width fields.
    const char* e = reinterpret_cast<const char*>(entry);
    // The offsets chain without gaps. Leg 2's code ends at 112 + 7 = 119, where the five 11-byte
    // spread figures start and run to 174. Leg 1's three 10-byte figures then run from 174 to 204,
    // leg 2's from 204 to 234, and the two flags sit at 234 and 235.
    out->leg1_token = EntryNumber(e, 0, 7);
    out->leg2_token = EntryNumber(e, 7, 7);
    EntryText(out->leg1_instrument, sizeof out->leg1_instrument, e, 14, 7);
    EntryText(out->leg1_symbol, sizeof out->leg1_symbol, e, 21, 11);
    EntryText(out->leg1_series, sizeof out->leg1_series, e, 32, 3);
    out->leg1_expiry = EntryNumber(e, 35, 11);
    out->leg1_strike = EntryNumber(e, 46, 10);
    EntryText(out->leg1_option, sizeof out->leg1_option, e, 56, 3);
    out->leg1_code = static_cast<int16_t>(EntryNumber(e, 59, 8));
    EntryText(out->leg2_instrument, sizeof out->leg2_instrument, e, 67, 7);
    EntryText(out->leg2_symbol, sizeof out->leg2_symbol, e, 74, 11);
    EntryText(out->leg2_series, sizeof out->leg2_series, e, 85, 3);
    out->leg2_expiry = EntryNumber(e, 88, 11);
    out->leg2_strike = EntryNumber(e, 99, 10);
    EntryText(out->leg2_option, sizeof out->leg2_option, e, 109, 3);
    out->leg2_code = static_cast<int16_t>(EntryNumber(e, 112, 7));
    for (int i = 0; i < 5; ++i)
        out->spread_figures[i] = EntryNumber(e, 119 + size_t(i) * 11, 11);
    for (int i = 0; i < 3; ++i)
    {
        out->leg1_figures[i] = EntryNumber(e, 174 + size_t(i) * 10, 10);
        out->leg2_figures[i] = EntryNumber(e, 204 + size_t(i) * 10, 10);
    }
    out->flag1 = e[234];
    out->flag2 = e[235];
    std::string name;
    UtilPrintText::FormatSpreadExpiry(name, out->leg1_expiry, out->leg2_expiry);
    // size() + 1 includes the terminator of the formatted name.
    ldbmd::PutText(out->spread_name, sizeof out->spread_name, name.c_str(), name.size() + 1, false);
}

// ---- Writers of the spread contract master --------------------------------------------------------

int16_t CRDMDB::UpdtSpdInLDB(ldb_spread_contract_info record, int32_t deleteFlag)
{
    m_db.Trace("UpdtSpdInLDB");
    // The legs' details from the security master, read before the write lock is taken.
    ldb_spread_contract_info details = record;
    // legsKnown ends true only when both legs' securities are found. Only a -3 from this read
    // stops the update; any other result goes on to the write.
    bool legsKnown = true;
    if (CommonRead(ldb::LDB_SECURITY, -2, -3, [&](DBSLOT* s) -> int16_t {
            ldb_security_info sec{};
            legsKnown = m_db.KeyFindRead(0, ldb::KEY_SEC_TOKEN, &record.leg1_token, &sec, s) == 0;
            if (legsKnown)
                LegFigures(details.leg1_figures, sec);
            const bool leg2 = m_db.KeyFindRead(0, ldb::KEY_SEC_TOKEN, &record.leg2_token, &sec, s) == 0;
            if (leg2)
                LegFigures(details.leg2_figures, sec);
            legsKnown = legsKnown && leg2;
            return 0;
        }) == -3)
        return -3;
    const int32_t key[2] = {record.leg1_token, record.leg2_token};
    bool added = false;
    const int16_t r = MdWrite(ldb::LDB_SPREAD_CONTRACT, -2, -3, [&](DBSLOT* s, bool& abort) -> int16_t {
        ldb_spread_contract_info stored{};
        int16_t w;
        if (m_db.KeyFindRead(0, ldb::KEY_SPD_LEGS, key, &stored, s) == 0)
        {
            // For an existing pair, deleteFlag removes it. Otherwise the incoming record is
            // written, but the stored figures and flags are kept, so the looked-up details are
            // used only for a new record.
            if (deleteFlag)
                w = m_db.Delete(0, s);
            else
            {
                ldb_spread_contract_info next = record;
                std::memcpy(next.leg1_figures, stored.leg1_figures, sizeof next.leg1_figures);
                std::memcpy(next.leg2_figures, stored.leg2_figures, sizeof next.leg2_figures);
                next.flag1 = stored.flag1;
                next.flag2 = stored.flag2;
                w = m_db.RecWrite(0, &next, s);
            }
        }
        else if (deleteFlag)
            return -2;
        else
        {
            ldb_spread_contract_info next = details;
            // A new record gets spread_figure 1000, the legs' security figures and a name
            // formatted from the expiries.
            next.spread_figure = 1000;
            std::string name;
            UtilPrintText::FormatSpreadExpiry(name, next.leg1_expiry, next.leg2_expiry);
            ldbmd::PutText(next.spread_name, sizeof next.spread_name, name.c_str(), name.size() + 1, false);
            w = m_db.FillNew(ldb::LDB_SPREAD_CONTRACT, 0, &next, s);
            added = true;
        }
        abort = w != 0;
        return w == 0 ? 0 : -2;
    });
    // The log line is written only after a successful add of a new pair whose leg securities were
    // not both found.
    if (r == 0 && added && !legsKnown)
        LdbWriteAppLog("Token in spread contract not found in contract master");
    return r;
}

int16_t CRDMDB::SpreadFromMaster(const ContractMasterEntry* entry, char deleteFlag, bool deleteMarked)
{
    if (!entry)
        return -2;
    ldb_spread_contract_info rec{};
    // The entry is always decoded first. A 'Y' entry without deleteMarked then returns 0 with
    // nothing written.
    LoadDBObjectContract(&rec, entry);
    if (deleteFlag == 'Y' && !deleteMarked)
        return 0;
    const int32_t key[2] = {rec.leg1_token, rec.leg2_token};
    return MdWrite(ldb::LDB_SPREAD_CONTRACT, -2, -3, [&](DBSLOT* s, bool& abort) -> int16_t {
        int16_t w;
        if (deleteFlag == 'Y')
        {
            // 'Y' deletes the stored pair if KeyFind positions on it. Any other flag adds a new
            // record with FillNew, with no check for an existing pair. A failure of either sets
            // abort and gives -2.
            w = m_db.KeyFind(0, ldb::KEY_SPD_LEGS, key, s);
            if (w == 0)
                w = m_db.Delete(0, s);
        }
        else
            w = m_db.FillNew(ldb::LDB_SPREAD_CONTRACT, 0, &rec, s);
        abort = w != 0;
        return w == 0 ? 0 : -2;
    });
}

int16_t CRDMDB::RewriteSpdContractInfo(const ContractMasterEntry* entry, char deleteFlag)
{
    m_db.Trace("RewriteSpdContractInfo");
    // Passing false means 'Y' entries are skipped here. The box appears only for -2; -3 passes
    // back with no box.
    const int16_t r = SpreadFromMaster(entry, deleteFlag, false);
    if (r == -2)
        LdbMessageBox("Error in Adding Record in  Database", "KovaZORA");
    return r;
}

int16_t CRDMDB::UpdateContractData(const ContractMasterEntry* entry, char deleteFlag)
{
    m_db.Trace("UpdateContractData");
    // Passing true means 'Y' entries delete their stored pair.
    return SpreadFromMaster(entry, deleteFlag, true);
}

// ---- Net positions stored from a file -----------------------------------------------------------

int16_t CRDMDB::UpdateNetPos(const unsigned char* key16, const ldb_netpos_info* record, int16_t dbIndex)
{
    m_db.Trace("UpdateNetPos");
    // A dbIndex of -1 opens no slot and so gives -2, as does a null key or record.
    DBSLOT* s = dbIndex == -1 ? nullptr : OpenSlot(dbIndex);
    if (!s || !key16 || !record)
        return -2;
    // Key value: the security number, then the symbol (at most 11 bytes of a 12-byte text).
    int32_t securityNo;
    std::memcpy(&securityNo, key16, sizeof securityNo);
    const char* symbol = reinterpret_cast<const char*>(key16 + 4);
    LdbWriteScope tx(m_db, s, ldb::LDB_NETPOS);
    if (!tx)
        return -3;
    ldb_netpos_info rec{};
    bool found = false;
    // The match is a linear scan in file order on the security number and the symbol's first 11
    // bytes. The break leaves the cursor on the matching record, which RecWrite then replaces.
    for (auto walk = LdbCursor::InFileOrder(m_db, s, ldb::LDB_NETPOS, &rec); walk; walk.Step())
        if (rec.security_no == securityNo && ldbmd::SameText(rec.symbol, sizeof rec.symbol, symbol, 11))
        {
            found = true;
            break;
        }
    // The caller's record is written as given, so its own security number and symbol replace the
    // stored ones. A failed write gives -2 without committing.
    const int16_t w = found ? m_db.RecWrite(0, record, s) : m_db.FillNew(ldb::LDB_NETPOS, 0, record, s);
    if (w != 0)
        return -2;
    tx.Commit();
    return 0;
}
