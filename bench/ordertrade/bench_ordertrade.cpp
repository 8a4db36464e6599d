// A busy member's day on the lending market: order replies (entry confirmed, modified,
// cancelled) and trade confirmations arriving on the interactive TCP link, at 1,000, 10,000 and
// 100,000 replies, each order answered in turn by 2073, 2074, 2222 and 2075.
//  - socket to database and window: the test host sends them; the interactive window (worker 2)
//    reads, checks and routes each to the message-server handler, whose lending-market store
//    hands it to CZORAMessage and the order-and-trade helper (order versions and trades written
//    to the individual database), files the message line and posts it to the message server,
//    which sends it to the message windows. Done when the last reply's sequence is stored and
//    every block handed along the way has been consumed.
//  - the yardstick, in the same run: a thread writes the same frames on a loopback TCP pair, a
//    plain loop reads them off the socket by their length field and writes the same rows with
//    plain SQLite in the same transactions the terminal uses (per reply: the order's versions or
//    the trade, the message line, the last sequence), into tables of the same layout.
#include <benchmark/benchmark.h>

#include "TcpPair.h"
#include "benchmain.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QThread>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "MessageAreaDownload.h"
#include "OrderReplies.h"
#include "TestHost.h"
#include "core/ByteReader.h"
#include "hostcomm/HostMessage.h"
#include "hostcomm/NetworkWindows.h"
#include "hostmsg/CMessageServer.h"
#include "hostmsg/CMsgServerTH.h"
#include "localdb/CRDMDB.h"
#include "localdb/LdbSchemas.h"
#include "msgwindows/CMessageWindow.h"
#include "ordertrade/COrderRequestBuilder.h"
#include "ordertrade/OrderTradeHooks.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzServices.h"
#include "platform/KzWindowMessages.h"
#include "platform/recordstore/Task.h"
#include "session/CAppSession.h"
#include "session/CKPlusThread.h"
#include "session/CThreadWnd.h"
#include "session/CUtility.h"
#include "settings/AppSettingsFields.h"
#include "settings/KzSettings.h"
#include "settings/UtilLog.h"

#include <sqlite3.h>

namespace {

using testhost::TestHost;
using Bytes = std::vector<uint8_t>;
namespace th = testhost::orders;

constexpr int kLending = 1;
constexpr int kRepliesPerOrder = 4;

void Set(char* dst, std::size_t n, const char* src)
{
    std::memset(dst, 0, n);
    std::memcpy(dst, src, strnlen(src, n - 1));
}
#define SET(field, text) Set(field, sizeof(field), text)

void PutSequence(Bytes& m, u64 sequence)
{
    for (int i = 7; i >= 0; --i)
        m[size_t(20 + i)] = uint8_t(sequence >> (8 * (7 - i)));
}

// The request every benchmark order answers: a regular-lot BORROW of 100 ECHO SL at 12.50 for
// client AC1, as the lending session builds it.
Bytes OrderRequest()
{
    ORDER_RECORD r{};
    r.nMode = 5;
    SET(r.szInstrument, "ZORINS");
    SET(r.szSymbol, "ECHO");
    SET(r.szSeries, "SL");
    SET(r.szExpiryDate, "-1");
    SET(r.szStrikePrice, "-1");
    SET(r.szOptionType, "XX");
    SET(r.szQuantity, "100");
    SET(r.szPrice, "12.50");
    SET(r.szAccount, "AC1");
    SET(r.szParticipant, "P1");
    SET(r.szRemarks, "REMARKS");
    r.cPriceType = 'L';
    r.nSide = 1;
    r.nOrderKind = 1;
    r.nProCli = 2;
    r.nValidity = 1;
    u8 msg[kOrderMsgSize];
    COrderRequestBuilder::BuildOrderRequest(r, nullptr, gApp.m_MarketSession[kLending], 0, msg);
    return Bytes(msg, msg + sizeof msg);
}

// `orders` orders from number `firstOrder` on, each confirmed, modified to 80, traded 30 and
// cancelled, with sequences from `firstSequence` on.
std::vector<Bytes> Replies(double firstOrder, int orders, u64 firstSequence, i32 firstTrade)
{
    const Bytes request = OrderRequest();
    std::vector<Bytes> out;
    out.reserve(size_t(orders) * kRepliesPerOrder);
    u64 sequence = firstSequence;
    for (int i = 0; i < orders; ++i) {
        th::OrderState s;
        s.orderNumber = firstOrder + i;
        s.entryTime = 5000;
        s.lastModified = 5000;
        s.expiry = 1'500'000'000u;
        const Bytes confirmed = th::OrderReply(2073, request.data(), request.size(), s);
        s.remaining = 80;
        s.lastModified = 5100;
        const Bytes modified = th::OrderReply(2074, request.data(), request.size(), s);
        th::TradeFill fill;
        fill.tradeNumber = firstTrade + i;
        fill.quantity = 30;
        fill.price = 1250;
        fill.remainingAfter = 50;
        fill.tradeTime = 5200;
        const Bytes traded = th::TradeMessage(2222, modified.data(), modified.size(), fill);
        s.remaining = 50;
        s.lastModified = 5300;
        const Bytes cancelled = th::OrderReply(2075, request.data(), request.size(), s);
        for (const Bytes* m : {&confirmed, &modified, &traded, &cancelled}) {
            out.push_back(*m);
            PutSequence(out.back(), sequence++);
        }
    }
    return out;
}

// The terminal's side of the lending market's interactive link, its order processing and its
// message windows, set up once.
struct Terminal {
    QTemporaryDir dir;
    NetworkWindowFactory networkWindows;
    kz::Installed<kz::ThreadWindowFactory> networkWindowsIn{&networkWindows};
    TestHost host{2};
    CRDMDB db;
    std::unique_ptr<CMessageWindow> windows[2];
    std::unique_ptr<CMessageServer> server;
    std::unique_ptr<CMsgServerTH> handler;
    std::unique_ptr<testhost::MessageAreaDownload> area;
    u64 nextSequence = 1;
    double nextOrder = 100001;
    i32 nextTrade = 1;

    Terminal()
    {
        RegisterDataBlockMessages();
        kz::Settings::setStorageFolder(dir.path());
        UtilLog::SetAppLogFile(dir.filePath("appln.log"));
        gApp.ResetForTest();
        host.Start();
        area = std::make_unique<testhost::MessageAreaDownload>(host);
        gApp.BuildRoutingTables();
        CONNECTION_SETTINGS& s = gApp.m_Config[kLending].m_ConnectionSettings;
        s = CONNECTION_SETTINGS{};
        SetRecordField(s.InteractiveProtocol, QStringLiteral("TCP"));
        SetRecordField(s.InteractiveIPAddress, QStringLiteral("127.0.0.1"));
        SetRecordField(s.InteractiveTCPPort, QString::number(host.InteractivePort(kLending)));
        SetRecordField(s.LocalIPAddress, QStringLiteral("127.0.0.1"));
        host.SetInvitationPolicy(kLending, 50, 50);
        const std::string folder = dir.path().toStdString();
        db.InitTFS(folder.c_str());
        db.OpenDatabase(folder.c_str(), folder.c_str(), 0, "ComKovaZoraDB", "s", "Comm0", folder.c_str(), -1);
        db.OpenDatabase(folder.c_str(), folder.c_str(), 0, "User202", "s", "x", folder.c_str(), kLending);
        SetKovaPlusDB(&db);
        gApp.m_pDB = &db;
        SeedSecurity();
        gApp.SetThreadSlot(3, QThread::currentThread(), kz::GetCurrentThreadId());
        gApp.m_ThreadUserDBOpen[3][kLending] = 1;
        CMarketSession& session = gApp.m_MarketSession[kLending];
        session.m_lUserId = 202;
        session.m_lSignOnUserId = 202;
        session.m_bLoggedOn = 1;
        session.m_bDownloadDone = 1;
        SET(session.m_szBrokerId, "BRK01");
        InstallOrderTradeHooks();
        for (auto& w : windows) {
            w = std::make_unique<CMessageWindow>();
            w->CreateEndpoint(QStringLiteral("message window"));
            gApp.RegisterWindow(4, w.get());
        }
        InstallMessageWindowHooks();
        server = std::make_unique<CMessageServer>();
        server->CreateEndpoint(QStringLiteral("message server"));
        gApp.RegisterWindow(19, server.get());
        handler = std::make_unique<CMsgServerTH>();
        handler->CreateEndpoint(QStringLiteral("message server handler"));
        gApp.RegisterWindow(27, handler.get());
        CKPlusThread::StartWorker(2);
        kz::SendMessage(gApp.GetThreadWindow(2), WM_THREAD_START_INTERACTIVE, 0, 0);
        // The interactive channel opens with the first request.
        const Bytes hello = TestHost::MakeMessage(1000, 40);
        gApp.m_Utility.PostBlockToWindow(gApp.GetNetworkWindow(kLending).hWnd, WM_HOST_REQUEST, 0, hello.data(),
                                         i16(hello.size()));
        host.WaitForConnection(kLending, false, 10000);
    }

    // The security the replies name, so that the order rows find their instrument.
    void SeedSecurity()
    {
        ldb_security_info s{};
        s.token = 150010;
        SET(s.instrument_name, "ZORINS");
        SET(s.symbol, "ECHO");
        SET(s.series, "SL");
        SET(s.option_type, "XX");
        s.strike_price = -1;
        for (auto& m : s.market) {
            m.eligibility = '1';
            m.status = 2;
        }
        s.regular_lot = 10;
        s.tick_size = 5;
        db.UpdtSecInLDB(s, 0);
        db.UpdtInstrLDB(51, 0, "ZORINS", "Securities lending", 0);
    }

    ~Terminal()
    {
        for (int i = 1; i < kThreadSlotCount; ++i)
            if (gApp.GetThread(i))
                CKPlusThread::StopWorker(i);
        CThreadWnd::ClearCreators();
        host.Stop();
        area.reset();
        kz::PumpMessages();
        handler->DestroyWindow();
        server->DestroyWindow();
        for (auto& w : windows)
            w->DestroyWindow();
        db.CloseThreadDatabases();
        SetKovaPlusDB(nullptr);
        gApp.m_pDB = nullptr;
    }

    // The next `count` replies (whole orders).
    std::vector<Bytes> NextReplies(int count)
    {
        const int orders = count / kRepliesPerOrder;
        std::vector<Bytes> r = Replies(nextOrder, orders, nextSequence, nextTrade);
        nextOrder += orders;
        nextTrade += orders;
        nextSequence += u64(orders) * kRepliesPerOrder;
        return r;
    }
};

Terminal* g_terminal = nullptr;

void BM_OrderTradeRepliesSocketToDatabaseAndWindow(benchmark::State& state)
{
    Terminal& t = *g_terminal;
    const int count = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<Bytes> replies = t.NextReplies(count);
        const u64 last = t.nextSequence - 1;
        const long long before = kz::LiveBlockCount();
        state.ResumeTiming();
        for (const Bytes& m : replies)
            t.host.SendMessage(kLending, m);
        const bool done = kz::PumpUntil(
            [&] {
                ldb_seq_no seq{};
                return t.db.GetLastSeqNo(&seq, kLending) == 0 && ((u64(seq.high) << 32) | seq.low) == last &&
                       kz::LiveBlockCount() <= before;
            },
            600000);
        if (!done) {
            state.SkipWithError("the last reply was not stored");
            break;
        }
        // The replies were processed, not merely filed: the last order stands cancelled with the
        // 50 left after its trade.
        state.PauseTiming();
        ldb_order_key key{};
        key.order_no = t.nextOrder - 1;
        key.marker = 1;
        ldb_order_info stored{};
        const bool cancelled = t.db.ReadOrderTradeIndexB(&key, &stored, kLending) == 0 && stored.state == 5 &&
                               stored.qty_remaining == 50;
        state.ResumeTiming();
        if (!cancelled) {
            state.SkipWithError("the last order was not stored as cancelled");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_OrderTradeRepliesSocketToDatabaseAndWindow)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrderTradeRepliesSocketToDatabaseAndWindow)
    ->Arg(100000)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// --- The yardstick ------------------------------------------------------------------------------

// Plain SQLite on tables of the individual database's layout: a record image and its key
// columns, one statement per kind of step, prepared once.
class PlainTables {
public:
    explicit PlainTables(const std::string& path)
    {
        {
            kz::recordstore::Task task;
            task.Open(path, &ldb::IndividualSchema());
        }
        sqlite3_open(path.c_str(), &m_db);
        sqlite3_exec(m_db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA temp_store=MEMORY", nullptr,
                     nullptr, nullptr);
        m_orders = ldb::IndividualSchema().record(ldb::LDB_ORDER_TRADE);
        m_lines = ldb::IndividualSchema().record(ldb::LDB_MESSAGE_LINE);
        m_seq = ldb::IndividualSchema().record(ldb::LDB_INT_SEQ);
        for (const auto& k : m_orders->keys)
            if (k.field == ldb::KEY_OT_ORDER)
                m_orderKey = &k;
        m_insertOrder = Insert(*m_orders);
        m_insertLine = Insert(*m_lines);
        m_insertSeq = Insert(*m_seq);
        m_updateOrder = Update(*m_orders);
        m_updateSeq = Update(*m_seq);
        const std::string c = "k" + std::to_string(ldb::KEY_OT_ORDER);
        sqlite3_prepare_v2(m_db,
                           ("SELECT id,img FROM " + Table(*m_orders) + " WHERE " + c + "=?1 ORDER BY " + c +
                            ",id LIMIT 1")
                               .c_str(),
                           -1, &m_findOrder, nullptr);
        sqlite3_prepare_v2(m_db, ("SELECT id FROM " + Table(*m_seq) + " ORDER BY id LIMIT 1").c_str(), -1, &m_findSeq,
                           nullptr);
    }
    ~PlainTables()
    {
        for (sqlite3_stmt* s : {m_insertOrder, m_insertLine, m_insertSeq, m_updateOrder, m_updateSeq, m_findOrder, m_findSeq})
            sqlite3_finalize(s);
        sqlite3_close(m_db);
    }

    void Begin() { sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr); }
    void Commit() { sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr); }

    // The current version of an order: its row id and image; 0 when there is none.
    sqlite3_int64 FindCurrent(double orderNumber, ldb_order_info& out)
    {
        ldb_order_info probe{};
        probe.order_no = orderNumber;
        probe.marker = 1;
        const std::string key = kz::recordstore::EncodeKeyFromRecord(*m_orderKey, &probe, sizeof probe);
        sqlite3_bind_blob(m_findOrder, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
        sqlite3_int64 id = 0;
        if (sqlite3_step(m_findOrder) == SQLITE_ROW) {
            id = sqlite3_column_int64(m_findOrder, 0);
            std::memcpy(&out, sqlite3_column_blob(m_findOrder, 1), sizeof out);
        }
        sqlite3_reset(m_findOrder);
        return id;
    }
    void AddOrder(const ldb_order_info& o) { Run(m_insertOrder, *m_orders, &o, sizeof o, 0); }
    void RewriteOrder(sqlite3_int64 id, const ldb_order_info& o) { Run(m_updateOrder, *m_orders, &o, sizeof o, id); }
    void AddLine(const MESSAGE_LINE_RECORD& r) { Run(m_insertLine, *m_lines, &r, sizeof r, 0); }
    void SetSequence(const INT_SEQ_RECORD& r)
    {
        sqlite3_int64 id = 0;
        if (sqlite3_step(m_findSeq) == SQLITE_ROW)
            id = sqlite3_column_int64(m_findSeq, 0);
        sqlite3_reset(m_findSeq);
        if (id != 0)
            Run(m_updateSeq, *m_seq, &r, sizeof r, id);
        else
            Run(m_insertSeq, *m_seq, &r, sizeof r, 0);
    }

private:
    static std::string Table(const kz::recordstore::RecordDef& r) { return "r" + std::to_string(r.type); }
    sqlite3_stmt* Insert(const kz::recordstore::RecordDef& r)
    {
        std::string cols = "img", vals = "?1";
        int n = 2;
        for (const auto& k : r.keys) {
            cols += ",k" + std::to_string(k.field);
            vals += ",?" + std::to_string(n++);
        }
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(m_db, ("INSERT INTO " + Table(r) + "(" + cols + ") VALUES(" + vals + ")").c_str(), -1, &s,
                           nullptr);
        return s;
    }
    sqlite3_stmt* Update(const kz::recordstore::RecordDef& r)
    {
        std::string sql = "UPDATE " + Table(r) + " SET img=?1";
        int n = 2;
        for (const auto& k : r.keys)
            sql += ",k" + std::to_string(k.field) + "=?" + std::to_string(n++);
        sql += " WHERE id=?" + std::to_string(n);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(m_db, sql.c_str(), -1, &s, nullptr);
        return s;
    }
    // Binds the image and its keys (and the row id of an update) and runs the statement.
    void Run(sqlite3_stmt* s, const kz::recordstore::RecordDef& r, const void* image, std::size_t size, sqlite3_int64 id)
    {
        sqlite3_bind_blob(s, 1, image, int(size), SQLITE_STATIC);
        int n = 2;
        for (const auto& k : r.keys) {
            const std::string key = kz::recordstore::EncodeKeyFromRecord(k, image, size);
            sqlite3_bind_blob(s, n++, key.data(), int(key.size()), SQLITE_TRANSIENT);
        }
        if (id != 0)
            sqlite3_bind_int64(s, n, id);
        sqlite3_step(s);
        sqlite3_reset(s);
    }

    sqlite3* m_db = nullptr;
    const kz::recordstore::RecordDef* m_orders = nullptr;
    const kz::recordstore::RecordDef* m_lines = nullptr;
    const kz::recordstore::RecordDef* m_seq = nullptr;
    const kz::recordstore::KeyDef* m_orderKey = nullptr;
    sqlite3_stmt* m_insertOrder = nullptr;
    sqlite3_stmt* m_insertLine = nullptr;
    sqlite3_stmt* m_insertSeq = nullptr;
    sqlite3_stmt* m_updateOrder = nullptr;
    sqlite3_stmt* m_updateSeq = nullptr;
    sqlite3_stmt* m_findOrder = nullptr;
    sqlite3_stmt* m_findSeq = nullptr;
};

// One reply read off the socket, written as the terminal's transactions write it: the order's
// current version superseded and its next version added (a confirmation of a new order adds
// only), a trade with its order's versions in one transaction; then the message line and the
// last sequence, each in its own.
void PlainStore(PlainTables& plain, const u8* m, std::size_t n)
{
    i16 code = 0;
    std::memcpy(&code, m + 8, 2);
    hostmsg::ByteReader r(m, n);
    ldb_order_info next{};
    ldb_order_info current{};
    if (code == 2222) {
        next.order_no = r.F64(38);
        plain.Begin();
        if (const sqlite3_int64 id = plain.FindCurrent(next.order_no, current)) {
            current.marker = 0;
            plain.RewriteOrder(id, current);
            current.marker = 1;
            current.qty_remaining = r.I32(78);
            plain.AddOrder(current);
        }
        next.marker = 2;
        next.trade_no = r.I32(96);
        next.trade_qty = r.I32(100);
        plain.AddOrder(next);
        plain.Commit();
    } else {
        next.order_no = r.F64(72);
        next.marker = 1;
        next.qty_remaining = r.I32(102);
        next.total_qty = r.I32(106);
        if (const sqlite3_int64 id = plain.FindCurrent(next.order_no, current)) {
            current.marker = 0;
            plain.Begin();
            plain.RewriteOrder(id, current);
            plain.Commit();
        }
        plain.Begin();
        plain.AddOrder(next);
        plain.Commit();
    }
    MESSAGE_LINE_RECORD line{};
    std::memcpy(&line.log_time, m + 2, 4);
    const u64 sequence = r.U64(20);
    line.seq_low = u32(sequence);
    line.seq_high = u32(sequence >> 32);
    line.txn_code = code;
    line.line_count = 2;
    std::snprintf(line.lines[0], sizeof line.lines[0], "ORDER %.0f %d", next.order_no, int(code));
    plain.Begin();
    plain.AddLine(line);
    plain.Commit();
    plain.Begin();
    plain.SetSequence(INT_SEQ_RECORD{line.seq_low, line.seq_high});
    plain.Commit();
}

void BM_PlainSocketReadAndSqliteWrites(benchmark::State& state)
{
    Terminal& t = *g_terminal;
    const int count = int(state.range(0));
    static std::unique_ptr<PlainTables> plain;
    if (!plain)
        plain = std::make_unique<PlainTables>(t.dir.path().toStdString() + "/plain/plain.db");
    // Its own order numbers and sequences, far from the terminal's.
    static double nextOrder = 900000001;
    static u64 nextSequence = 1'000'000'000;
    for (auto _ : state) {
        state.PauseTiming();
        const int orders = count / kRepliesPerOrder;
        std::vector<Bytes> frames;
        frames.reserve(size_t(count));
        std::size_t total = 0;
        for (const Bytes& m : Replies(nextOrder, orders, nextSequence, i32(nextOrder))) {
            frames.push_back(TestHost::Frame(TestHost::ToWire(m), u32(frames.size() + 1)));
            total += frames.back().size();
        }
        nextOrder += orders;
        nextSequence += u64(orders) * kRepliesPerOrder;
        kzbench::TcpPair pair;
        state.ResumeTiming();
        std::thread writer([&] {
            for (const Bytes& f : frames)
                ::send(pair.a, f.data(), f.size(), 0);
        });
        std::vector<u8> buffer(1 << 16);
        std::size_t have = 0;
        std::size_t consumed = 0;
        while (consumed < total) {
            const ssize_t got = ::recv(pair.b, buffer.data() + have, buffer.size() - have, 0);
            if (got <= 0)
                break;
            have += std::size_t(got);
            std::size_t at = 0;
            while (have - at >= 2) {
                const std::size_t size = std::size_t(buffer[at]) << 8 | buffer[at + 1];
                if (size < 24 || have - at < size)
                    break;
                // The frame's wire message: two leading bytes, then the header as the host sent it.
                Bytes message = TestHost::FromWire(Bytes(buffer.begin() + long(at + 22), buffer.begin() + long(at + size)));
                PlainStore(*plain, message.data(), message.size());
                at += size;
                consumed += size;
            }
            std::memmove(buffer.data(), buffer.data() + at, have - at);
            have -= at;
        }
        writer.join();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_PlainSocketReadAndSqliteWrites)->Arg(1000)->Arg(10000)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSocketReadAndSqliteWrites)->Arg(100000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// One terminal for the whole run.
const bool g_registered = kzbench::ForTheRun(g_terminal);

} // namespace
