// Client master and debarred clients of the common database: add, change, delete, look-ups,
// lists and the searches by what the user typed; the client-wise net position arithmetic.
#include "localdb/CRDMDB.h"
#include "localdb/LdbNetPosition.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace
{
LdbClientSession g_session;
std::mutex g_sessionMutex;

// The two client tables share one layout; each has its own record type and keys.
template <class Rec>
struct ClientTable;
template <>
struct ClientTable<ldb_client_info>
{
    static constexpr int kType = ldb::LDB_CLIENT;
    static constexpr int kByName = 15006;
    static constexpr int kByAccount = 15007;
};
template <>
struct ClientTable<ldb_debarredcli_info>
{
    static constexpr int kType = ldb::LDB_DEBARRED_CLIENT;
    static constexpr int kByName = 18006;
    static constexpr int kByAccount = 18007;
};

LdbClientSession SessionCopy()
{
    return CopyLdbClientSession();
}

std::string SessionBroker(int market)
{
    LdbClientSession s = SessionCopy();
    if (!s.brokerId)
        return {};
    std::string b = s.brokerId(market);
    return b.substr(0, std::min<size_t>(strnlen(b.c_str(), b.size()), 5));
}

int SessionMarket()
{
    LdbClientSession s = SessionCopy();
    return s.currentMarket ? s.currentMarket() : 0;
}

// A text field as stored: at most width - 1 characters, zero after them.
void Clean(char* field, size_t width)
{
    const size_t n = strnlen(field, width - 1);
    std::memset(field + n, 0, width - n);
}

template <size_t N>
void Put(char (&dst)[N], const char* src, size_t srcWidth)
{
    std::memset(dst, 0, N);
    std::memcpy(dst, src, std::min(strnlen(src, srcWidth), N - 1));
}

template <size_t N>
std::string Text(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

// Byte-for-byte prefix test: upper and lower case differ, no pattern characters.
bool BeginsWith(const char* text, size_t width, const std::string& prefix)
{
    return prefix.size() <= strnlen(text, width) && std::memcmp(text, prefix.data(), prefix.size()) == 0;
}

template <class Rec>
Rec Cleaned(const Rec& in)
{
    Rec r = in;
    Clean(r.account_number, sizeof r.account_number);
    Clean(r.client_name, sizeof r.client_name);
    Clean(r.participant_id, sizeof r.participant_id);
    Clean(r.broker_id, sizeof r.broker_id);
    Clean(r.pan, sizeof r.pan);
    return r;
}

ldb_client_acc_key AccountKey(const char* account, size_t accWidth, const char* broker, size_t brokerWidth)
{
    ldb_client_acc_key k{};
    Put(k.account_number, account, accWidth);
    Put(k.broker_id, broker, brokerWidth);
    return k;
}

// The 17 bytes of a caller's client key: account from byte 0, member from byte 11.
ldb_client_acc_key AccountKey(const char* key17)
{
    return AccountKey(key17, 11, key17 + 11, 6);
}

template <class Rec>
bool SameDetails(const Rec& a, const Rec& b)
{
    return std::strncmp(a.client_name, b.client_name, sizeof a.client_name) == 0 &&
           std::strncmp(a.participant_id, b.participant_id, sizeof a.participant_id) == 0 &&
           std::strncmp(a.pan, b.pan, sizeof a.pan) == 0;
}
} // namespace

LdbClientSession& GetLdbClientSession()
{
    return g_session;
}

void SetLdbClientSession(const LdbClientSession& session)
{
    std::lock_guard lock(g_sessionMutex);
    g_session = session;
}

LdbClientSession CopyLdbClientSession()
{
    std::lock_guard lock(g_sessionMutex);
    return g_session;
}

// ---- Writers ----------------------------------------------------------------------------------

namespace
{
// One write of a client row, the operation `op` (its name for the trace): under its table's write
// lock, the stored row with the cleaned record's account is looked up and act(rec, stored)
// answers, with the cleaned record and the stored row (nullptr when there is none). -2 no open
// slot or no record, -3 the lock was refused.
template <class Rec, class Act>
int16_t WriteClient(CRDMAppDatabase& db, DBSLOT* s, const Rec* record, const char* op, Act act)
{
    using T = ClientTable<Rec>;
    db.Trace(op);
    if (!s || !record)
        return -2;
    // The key fields are as wide as the record's: the cleaned record gives the key the raw one
    // would.
    const Rec rec = Cleaned(*record);
    const ldb_client_acc_key key = AccountKey(rec.account_number, sizeof rec.account_number, rec.broker_id,
                                              sizeof rec.broker_id);
    LdbWriteScope tx(db, s, T::kType);
    if (!tx)
        return -3;
    Rec stored{};
    const bool found = db.KeyFindRead(0, T::kByAccount, &key, &stored, s) == 0;
    const int16_t r = act(rec, found ? &stored : nullptr);
    tx.Commit();
    return r;
}

// A store status as the writers answer it.
int16_t Done(int16_t status)
{
    return status == 0 ? 0 : -2;
}

template <class Rec>
int16_t AddClientRecord(CRDMAppDatabase& db, DBSLOT* s, const Rec* record, const char* op)
{
    return WriteClient(db, s, record, op, [&](const Rec& rec, const Rec* stored) -> int16_t {
        return stored ? -5 : Done(db.FillNew(ClientTable<Rec>::kType, 0, &rec, s));
    });
}

template <class Rec>
int16_t ModifyClientRecord(CRDMAppDatabase& db, DBSLOT* s, const Rec* record, const char* op)
{
    return WriteClient(db, s, record, op, [&](const Rec& rec, const Rec* stored) -> int16_t {
        if (!stored)
            return -2;
        // The user id alone is no change worth writing.
        return SameDetails(*stored, rec) ? -5 : Done(db.RecWrite(0, &rec, s));
    });
}

template <class Rec>
int16_t DeleteClientRecord(CRDMAppDatabase& db, DBSLOT* s, const Rec* record, const char* op)
{
    return WriteClient(db, s, record, op, [&](const Rec&, const Rec* stored) -> int16_t {
        return stored ? Done(db.Delete(0, s)) : -3;
    });
}

template <class Rec, class Db>
int16_t ClientKnown(Db& db, DBSLOT* s, const char* key17)
{
    using T = ClientTable<Rec>;
    if (!s || !key17)
        return -2;
    const ldb_client_acc_key key = AccountKey(key17);
    LdbReadLock lock(db, s, T::kType);
    if (!lock)
        return -3;
    Rec stored{};
    const int16_t r = db.KeyFindRead(0, T::kByAccount, &key, &stored, s);
    return r == 0 ? -5 : -2;
}
} // namespace

int16_t CRDMDB::AddClient(const ldb_client_info* record)
{
    return AddClientRecord(m_db, OpenSlot(-1), record, "AddClient");
}

int16_t CRDMDB::ModifyClientDB(const ldb_client_info* record)
{
    return ModifyClientRecord(m_db, OpenSlot(-1), record, "ModifyClientDB");
}

int16_t CRDMDB::DeleteClient(const ldb_client_info* record)
{
    return DeleteClientRecord(m_db, OpenSlot(-1), record, "DeleteClient");
}

int16_t CRDMDB::AddDebClient(const ldb_debarredcli_info* record)
{
    // Order entry checks debarred accounts from now on, whatever the add reports.
    if (LdbClientSession s = SessionCopy(); s.debarredClientsPresent)
        s.debarredClientsPresent();
    return AddClientRecord(m_db, OpenSlot(-1), record, "AddDebClient");
}

int16_t CRDMDB::ModifyDebClientDB(const ldb_debarredcli_info* record)
{
    return ModifyClientRecord(m_db, OpenSlot(-1), record, "ModifyDebClientDB");
}

int16_t CRDMDB::DeleteDebClient(const ldb_debarredcli_info* record)
{
    return DeleteClientRecord(m_db, OpenSlot(-1), record, "DeleteDebClient");
}

// ---- Look-ups ---------------------------------------------------------------------------------

int16_t CRDMDB::IsClientAccNoInDB(const char* clientKey17)
{
    m_db.Trace("IsClientAccNoInDB");
    return ClientKnown<ldb_client_info>(m_db, OpenSlot(-1), clientKey17);
}

int16_t CRDMDB::IsClientAccNoInDebCliDB(const char* clientKey17)
{
    m_db.Trace("IsClientAccNoInDebCliDB");
    return ClientKnown<ldb_debarredcli_info>(m_db, OpenSlot(-1), clientKey17);
}

int16_t CRDMDB::GetClientInfo(const char* clientKey17, ldb_debarredcli_info* out)
{
    m_db.Trace("GetClientInfo");
    DBSLOT* s = OpenSlot(-1);
    if (!s || !clientKey17 || !out)
        return -2;
    // Order entry passes the account as typed, blank-padded.
    ldb_client_acc_key key = AccountKey(clientKey17);
    for (size_t n = strnlen(key.account_number, sizeof key.account_number); n > 0 && key.account_number[n - 1] == ' ';)
        key.account_number[--n] = 0;
    LdbReadLock lock(m_db, s, ldb::LDB_DEBARRED_CLIENT);
    if (!lock)
        return -3;
    ldb_debarredcli_info rec{};
    const int16_t r = m_db.KeyFindRead(0, 18007, &key, &rec, s);
    lock.Free();
    if (r != 0)
        return -2;
    *out = Cleaned(rec);
    return 0;
}

int16_t CRDMDB::IsDebCliDBEmpty(uint16_t)
{
    m_db.Trace("IsDebCliDBEmpty");
    DBSLOT* s = OpenSlot(-1);
    if (!s)
        return -2;
    // An unreadable list is an error, never "nobody is debarred".
    LdbReadLock lock(m_db, s, ldb::LDB_DEBARRED_CLIENT);
    if (!lock)
        return -3;
    ldb_debarredcli_info rec{};
    const int16_t r = m_db.RecFrstRead(ldb::LDB_DEBARRED_CLIENT, 0, &rec, s);
    return r == 0 ? 0 : 1;
}

// ---- Lists ------------------------------------------------------------------------------------

namespace
{
// A list entry: account, name and participant of a client row, its other fields zero.
ldb_client_info* ListEntry(const ldb_client_info& rec)
{
    auto* e = new ldb_client_info{};
    Put(e->account_number, rec.account_number, sizeof rec.account_number);
    Put(e->client_name, rec.client_name, sizeof rec.client_name);
    Put(e->participant_id, rec.participant_id, sizeof rec.participant_id);
    return e;
}

// The client rows along `field` from `from` (with `key`) under the read lock, visit(rec) for
// each: -3 the lock was refused, 7 no row to start from, -2 walked to the end.
template <class Visit>
int16_t WalkClients(CRDMAppDatabase& db, DBSLOT* s, int field, LdbFrom from, const void* key, Visit visit)
{
    LdbReadLock lock(db, s, ldb::LDB_CLIENT);
    if (!lock)
        return -3;
    ldb_client_info rec{};
    LdbCursor walk(db, s, field, from, key, &rec);
    if (!walk)
        return 7;
    for (; walk; walk.Step())
        visit(rec);
    return -2;
}
} // namespace

int16_t CRDMDB::GetClientAccInfo(const char* clientKey17, std::vector<const ldb_client_info*>& out, int32_t market)
{
    m_db.Trace("GetClientAccInfo");
    DBSLOT* s = OpenSlot(-1);
    if (!s || !clientKey17)
        return -2;
    const ldb_client_acc_key arg = AccountKey(clientKey17);
    const std::string account = Text(arg.account_number);
    const std::string member = Text(arg.broker_id);
    const std::string own = SessionBroker(market);
    // Start at the first entry of the account prefix, whatever its member: the member test
    // below decides, not the position.
    const ldb_client_acc_key start = AccountKey(arg.account_number, sizeof arg.account_number, "", 1);
    bool any = false;
    const int16_t r = WalkClients(m_db, s, 15007, LdbFrom::AtOrAfter, &start, [&](const ldb_client_info& rec) {
        const std::string recMember = Text(rec.broker_id);
        if (!own.empty() && recMember == own && member.compare(0, recMember.size(), recMember) == 0 &&
            BeginsWith(rec.account_number, sizeof rec.account_number, account))
        {
            out.push_back(ListEntry(rec));
            any = true;
        }
    });
    return r == -3 ? -3 : any ? 0 : -2;
}

int16_t CRDMDB::ReadClientInfo(const char* clientKey17, std::vector<const ldb_client_info*>& out, int32_t)
{
    m_db.Trace("ReadClientInfo");
    DBSLOT* s = OpenSlot(-1);
    if (!s || !clientKey17)
        return -2;
    const std::string member = Text(AccountKey(clientKey17).broker_id);
    const int16_t r = WalkClients(m_db, s, 15007, LdbFrom::First, nullptr, [&](const ldb_client_info& rec) {
        // The member's own clients, and those kept without a member.
        const std::string recMember = Text(rec.broker_id);
        if (!recMember.empty() && recMember != member)
            return;
        auto* e = ListEntry(rec);
        Put(e->pan, rec.pan, sizeof rec.pan);
        out.push_back(e);
    });
    return r == -3 ? -3 : 0;
}

int16_t CRDMDB::ReadAllCliAcc(std::vector<const ldb_client_info*>& out)
{
    m_db.Trace("ReadAllCliAcc");
    DBSLOT* s = OpenSlot(-1);
    if (!s)
        return -2;
    const std::string own = SessionBroker(SessionMarket());
    return WalkClients(m_db, s, 15007, LdbFrom::First, nullptr, [&](const ldb_client_info& rec) {
        if (own.empty() || Text(rec.broker_id) != own)
            return;
        auto* e = ListEntry(rec);
        Put(e->broker_id, rec.broker_id, sizeof rec.broker_id);
        out.push_back(e);
    });
}

int16_t CRDMDB::ReadMultipleClient(std::vector<const ldb_client_info*>& out)
{
    m_db.Trace("ReadMultipleClient");
    DBSLOT* s = OpenSlot(-1);
    if (!s)
        return -2;
    return WalkClients(m_db, s, 15006, LdbFrom::First, nullptr, [&](const ldb_client_info& rec) {
        auto* e = new ldb_client_info(Cleaned(rec));
        std::memset(e->pan, 0, sizeof e->pan);
        out.push_back(e);
    });
}

// ---- Searches ---------------------------------------------------------------------------------

namespace
{
template <class Rec, class Db>
int16_t SearchClients(Db& db, DBSLOT* s, const std::string& participant, const unsigned char* searchKey,
                      std::vector<const Rec*>& out, int32_t market, const std::string& pan)
{
    using T = ClientTable<Rec>;
    if (!s || !searchKey)
        return -2;
    CLIENT_SEARCH_KEY typed{};
    std::memcpy(&typed, searchKey, sizeof typed);
    // Key value of (account, name); the typed texts are only compared, never interpreted.
    struct
    {
        char account[11];
        char name[26];
        char fill[3];
    } key{};
    Put(key.account, typed.account_number, sizeof typed.account_number);
    Put(key.name, typed.client_name, sizeof typed.client_name);
    const std::string account = Text(key.account);
    const std::string name = Text(key.name);
    const std::string own = SessionBroker(market);
    LdbReadLock lock(db, s, T::kType);
    if (!lock)
        return -3;
    Rec rec{};
    int16_t r = db.KeyFindNextRead(0, T::kByName, &key, &rec, s);
    if (r != 0)
        return -2;
    for (; r == 0; r = db.KeyNextRead(0, T::kByName, &rec, s))
    {
        if (own.empty() || Text(rec.broker_id) != own)
            continue;
        if (!BeginsWith(rec.account_number, sizeof rec.account_number, account) ||
            !BeginsWith(rec.client_name, sizeof rec.client_name, name) ||
            !BeginsWith(rec.participant_id, sizeof rec.participant_id, participant) ||
            !BeginsWith(rec.pan, sizeof rec.pan, pan))
            continue;
        auto* e = new Rec(Cleaned(rec));
        out.push_back(e);
    }
    return 0;
}
} // namespace

int16_t CRDMDB::SearchClientDB(const std::string& participantFilter, const unsigned char* searchKey,
                               std::vector<const ldb_client_info*>& out, int32_t market, const std::string& pan)
{
    m_db.Trace("SearchClientDB");
    return SearchClients(m_db, OpenSlot(-1), participantFilter, searchKey, out, market, pan);
}

int16_t CRDMDB::SearchClientiDebCliDB(const std::string& participantFilter, const unsigned char* searchKey,
                                      std::vector<const ldb_debarredcli_info*>& out, int32_t market,
                                      const std::string& pan)
{
    m_db.Trace("SearchClientiDebCliDB");
    return SearchClients(m_db, OpenSlot(-1), participantFilter, searchKey, out, market, pan);
}

// ---- Net position -----------------------------------------------------------------------------

void CRDMDB::AccumulateNetPosition(const ldb_order_info* trade, ldb_netpos_row* row, NETPOS_TOTALS* totals)
{
    if (!trade || !row || !totals)
        return;
    if (!LdbOpensPosition(*trade))
        return;
    const double qty = trade->trade_qty;
    const double value = LdbTradeValue(*trade);
    LdbAddToPosition(*row, trade->side, qty, value);
    if (trade->side == 1)
    {
        totals->buy_qty += qty;
        totals->buy_value += value;
    }
    else if (trade->side == 2)
    {
        totals->sell_qty += qty;
        totals->sell_value += value;
    }
    totals->net_value = totals->sell_value - totals->buy_value;
}
