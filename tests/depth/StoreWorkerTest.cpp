// The broadcast stores live in the store worker: a burst routed as the broadcast window routes it
// is stored by windows of that worker (the GUI thread is handed none of it), with the worker's
// own database handles, and the database ends with the last values of every security and index.
#include "depth/CInqDBHandler.h"
#include "marketwatch/CMktWatchDBHandler.h"
#include "tickers/CIndexDBHandler.h"

#include "MBOFixture.h"
#include "core/WindowTypes.h"
#include "hostcomm/CBroadcast.h"
#include "hostcomm/HostMessage.h"
#include "hostcomm/LaggingReceivers.h"
#include "localdb/LdbWriteGroup.h"
#include "localdb/CRDMDB.h"
#include "localdb/ldb_records.h"
#include "localdb/ldb_records_clients.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzWindow.h"
#include "platform/KzWindowMessages.h"
#include "platform/recordstore/Task.h"
#include "session/CAppSession.h"
#include "session/CKPlusThread.h"
#include "shell/CAppFactory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

namespace {

using namespace kztest::mbo;

constexpr int kSecurities = 40;
constexpr int kRounds = 12;

// A best-price message of the capital market: one record for `token` with its last price and the
// first buy level's price.
std::vector<uint8_t> BestPrice(uint32_t token, int32_t last, int32_t level)
{
    auto m = Message(7208, 40 + 258);
    hostmsg::PutU16BE(m.data() + 38, 1);
    uint8_t* r = m.data() + 40;
    hostmsg::PutU32BE(r, token);
    hostmsg::PutU16BE(r + 4, 1);
    hostmsg::PutU32BE(r + 16, uint32_t(last));
    hostmsg::PutU32BE(r + 60 + 8, uint32_t(level)); // level 0: quantity (8), price
    return m;
}

// The same for one book of `token`: its book type and auction number.
std::vector<uint8_t> BestPrice(uint32_t token, int16_t book, uint16_t auction, int32_t last, int32_t level)
{
    auto m = BestPrice(token, last, level);
    hostmsg::PutU16BE(m.data() + 40 + 4, uint16_t(book));
    hostmsg::PutU16BE(m.data() + 40 + 38, auction);
    return m;
}

// An order-depth broadcast of the capital market for `token`, with its last price; the first
// order entry (at 98, kept as it arrives) starts with `order`.
std::vector<uint8_t> Depth(uint32_t token, int32_t last, uint32_t order = 0, int16_t book = 1, uint16_t auction = 0)
{
    auto m = Broadcast(7200, token, uint16_t(book), auction);
    hostmsg::PutU32BE(m.data() + 54, uint32_t(last));
    hostmsg::PutU32BE(m.data() + 98, order);
    return m;
}

std::vector<uint8_t> Indices(int32_t first, int32_t second)
{
    auto m = Message(7207, 40 + 2 * 72);
    hostmsg::PutU16BE(m.data() + 38, 2);
    const char* names[] = {"KESTA ALPHA", "KESTA BETA"};
    const int32_t values[] = {first, second};
    for (int i = 0; i < 2; ++i) {
        uint8_t* r = m.data() + 40 + 72 * i;
        std::memcpy(r, names[i], std::strlen(names[i]));
        hostmsg::PutU32BE(r + 22, uint32_t(values[i]));
        r[70] = '+';
    }
    return m;
}

// Open interest (7130): the record count in the error-code field, in processor order.
std::vector<uint8_t> OpenInterest(uint32_t token, int32_t oi)
{
    auto m = Message(7130, 38 + 8);
    const int16_t count = 1;
    std::memcpy(m.data() + hostmsg::kOffErrorCode, &count, 2);
    hostmsg::PutU32BE(m.data() + 38, token);
    hostmsg::PutU32BE(m.data() + 42, uint32_t(oi));
    return m;
}

class StoreWorkerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/kz_storeworker_XXXXXX";
        folder = mkdtemp(tmpl);
        kz::recordstore::Task::SetLockWait(std::chrono::milliseconds(2000));
        old = GetKovaPlusDB();
        SetKovaPlusDB(&db);
        db.InitTFS(folder.c_str());
        ASSERT_EQ(OpenCommon(), 0);
        for (int t = 1; t <= kSecurities; ++t) {
            ldb_security_info s{};
            s.token = t;
            std::snprintf(s.instrument_name, sizeof s.instrument_name, "%s", "EQUITY");
            std::snprintf(s.symbol, sizeof s.symbol, "DEMO%05d", t);
            std::snprintf(s.series, sizeof s.series, "%s", "EQ");
            s.expiry_date = -1;
            ASSERT_EQ(db.UpdtSecInLDB(s, 0), 0);
        }
        // No market is current: the watch-file side of the market-watch store stays out of it.
        market = gApp.m_nCurrentMarket;
        gApp.m_nCurrentMarket = -1;
        RegisterInqDBHandler();
        RegisterIndexDBHandler();
        RegisterMktWatchDBHandler();
        worker = CKPlusThread::StartWorker(CAppFactory::kStoreWorker);
        ASSERT_NE(worker, nullptr);
        // The worker's own handle on the common database, opened in the worker.
        std::atomic<int> opened{-1};
        ASSERT_TRUE(kz::SendCall(gApp.GetThreadWindow(CAppFactory::kStoreWorker),
                                 [&](KzWindow&) { opened = OpenCommon(); }));
        ASSERT_EQ(opened.load(), 0);
        CAppFactory factory;
        ASSERT_TRUE(factory.CreateInqDBHandler(TRUE));
        ASSERT_TRUE(factory.CreateIndexDBHandler(TRUE));
        ASSERT_TRUE(factory.CreateMktWatchDBHandler(TRUE));
        blocks = kz::LiveBlockCount();
    }
    void TearDown() override
    {
        if (worker)
            EXPECT_TRUE(CKPlusThread::StopWorker(CAppFactory::kStoreWorker));
        for (int type : WindowType::kStores)
            EXPECT_EQ(gApp.GetTaskCount(type), 0) << "the stores went with their worker";
        EXPECT_EQ(kz::LiveBlockCount(), blocks);
        gApp.m_nCurrentMarket = market;
        db.CloseThreadDatabases();
        SetKovaPlusDB(old);
        std::filesystem::remove_all(folder);
    }
public:
    int16_t OpenCommonForTest() { return OpenCommon(); }

protected:
    int16_t OpenCommon() { return db.OpenDatabase(folder.c_str(), folder.c_str(), 0, "ComKovaZoraDB", "s", "Comm0", folder.c_str(), -1); }
    static void Route(const std::vector<uint8_t>& m, int market = 0)
    {
        EXPECT_EQ(gApp.RouteMessage(hostmsg::GetTransactionCode(m.data()), u16(market), m.data(), i16(m.size())), 1);
    }
    // Waits until the worker has carried out everything routed to it.
    void Drain()
    {
        const HWND inq = gApp.GetTaskInfo(WindowType::InqDBHandler, 0).hWnd;
        ASSERT_TRUE(kz::PumpUntil([&] { return kz::PostedCount(inq) == 0; }, 60000));
        // A send is served between posted messages: once it has run, the last one has ended.
        ASSERT_TRUE(kz::SendCall(inq, [](KzWindow&) {}));
        // Over a dry queue the stores' group stays open until its time is up, then its timer
        // commits it: until then other connections see the last commit.
        ASSERT_TRUE(kz::PumpUntil(
            [&] {
                bool open = true;
                kz::SendCall(inq, [&](KzWindow&) { open = LdbBlockStreamGroup::ForThread(-1).Open(); });
                return !open;
            },
            60000));
    }

    std::string folder;
    CRDMDB db;
    CKovaPlusDB* old = nullptr;
    CKPlusThread* worker = nullptr;
    int market = 0;
    long long blocks = 0;
};

} // namespace

TEST_F(StoreWorkerTest, ABurstThroughTheRoutingIsStoredByTheWorkerWithTheLastValues)
{
    for (int type : WindowType::kStores) {
        const TASK_INFO info = gApp.GetTaskInfo(type, 0);
        EXPECT_EQ(info.dwThreadId, worker->ThreadId()) << type;
        EXPECT_NE(info.dwThreadId, kz::GetCurrentThreadId()) << "not a window of the GUI thread";
    }
    // The GUI thread's queue, seen through a window of its own: the burst puts nothing in it.
    KzWindow gui;
    gui.CreateEndpoint();
    for (int round = 0; round < kRounds; ++round) {
        for (uint32_t t = 1; t <= kSecurities; ++t) {
            Route(Depth(t, 500000 + round * 1000 + int32_t(t), uint32_t(700000 + round * 1000) + t));
            Route(BestPrice(t, 100000 + round * 1000 + int32_t(t), 90000 + round * 1000 + int32_t(t)));
            Route(Message(7201, 120)); // a watch record: taken off the queue, kept by no store
        }
        Route(OpenInterest(7, 3000 + round));
        Route(Indices(1500000 + round, 2500000 - round));
        EXPECT_EQ(kz::PostedCount(gui.GetSafeHwnd()), 0u) << "round " << round;
    }
    Drain();
    EXPECT_EQ(g_bMBPStored.load(), 1);

    // Read with the test thread's own handle: only what the worker committed is seen.
    const int last = kRounds - 1;
    for (uint32_t t = 1; t <= kSecurities; ++t) {
        ldb_market_key key{};
        key.token = int32_t(t);
        key.book_type = 1;
        ldb_market_info info{};
        ASSERT_EQ(db.GetMktInfoTokBook(key, &info), 0) << t;
        EXPECT_EQ(info.last_traded_price, 100000 + last * 1000 + int32_t(t)) << t;
        EXPECT_EQ(info.levels[0].price, 90000 + last * 1000 + int32_t(t)) << t;
        // The depth's orders stay through the best prices stored after them, and the reverse.
        EXPECT_EQ(hostmsg::GetU32BE(reinterpret_cast<const uint8_t*>(info.orders[0].body)), uint32_t(700000 + last * 1000) + t) << t;
    }
    LdbList<ldb_index_info> alpha, beta;
    ASSERT_EQ(db.ReadIndexInfo("KESTA ALPHA", alpha), 0);
    ASSERT_EQ(alpha.size(), 1u);
    EXPECT_EQ(alpha[0]->current_index, 1500000 + last);
    ASSERT_EQ(db.ReadIndexInfo("KESTA BETA", beta), 0);
    ASSERT_EQ(beta.size(), 1u);
    EXPECT_EQ(beta[0]->current_index, 2500000 - last);
    ldb_oi_info oi{};
    ASSERT_EQ(db.GetOIInfo(7, &oi), 0);
    EXPECT_EQ(oi.current_oi, 3000 + last);
    gui.DestroyWindow();
}

// The store worker stops taking posts while the broadcast window routes on: the window keeps the
// store's latest pictures, one per security, book and auction, and once the worker goes on every
// book's and every auction's record holds the last figures broadcast for it.
TEST_F(StoreWorkerTest, AStoreThatLagsStoresTheLatestOfEveryBookAndEveryAuctionOfASecurity)
{
    struct BookId {
        int16_t type;
        uint16_t auction;
    };
    const BookId books[] = {{1, 0}, {5, 0}, {7, 1}, {7, 2}};
    constexpr uint32_t kTokens = 6;
    const std::size_t savedLimit = kz::PostQueueLimit();
    kz::SetPostQueueLimit(40); // the store lags from its tenth waiting post
    struct Restore {
        std::size_t limit;
        ~Restore() { kz::SetPostQueueLimit(limit); }
    } restore{savedLimit};

    ROUTING_TABLE tables[kRoutingTableCount] = {};
    i32 counts[kRoutingTableCount] = {};
    const u32 store = u32{1} << ((WindowType::InqDBHandler % 30) + 1);
    tables[0][counts[0]++] = ROUTE_ENTRY{TC_BCAST_MBO_MBP_UPDATE, store, 1};
    tables[0][counts[0]++] = ROUTE_ENTRY{TC_BCAST_ONLY_MBP, store, 1};
    CONNECTION_SETTINGS none{};
    u8 streams[2] = {1, 4};
    auto window = std::make_unique<CBroadcast>(0, tables, counts, streams, &none, 'P');
    ASSERT_TRUE(window->Create(QStringLiteral("broadcast"), 2));

    // The worker is held inside a call until the feed is over.
    const HWND inq = gApp.GetTaskInfo(WindowType::InqDBHandler, 0).hWnd;
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false, letGo = false;
    std::thread holder([&] {
        kz::SendCall(inq, [&](KzWindow&) {
            std::unique_lock lk(mutex);
            held = true;
            changed.notify_all();
            changed.wait(lk, [&] { return letGo; });
        });
    });
    const auto release = [&] {
        {
            std::lock_guard lk(mutex);
            letGo = true;
        }
        changed.notify_all();
        if (holder.joinable())
            holder.join();
    };
    {
        std::unique_lock lk(mutex);
        ASSERT_TRUE(changed.wait_for(lk, std::chrono::seconds(60), [&] { return held; }));
    }

    std::map<std::pair<uint32_t, int>, std::pair<int32_t, uint32_t>> last; // (token, book) -> (price, order)
    for (int round = 0; round < 8; ++round)
        for (uint32_t t = 1; t <= kTokens; ++t)
            for (int b = 0; b < 4; ++b) {
                const int32_t price = 100000 + round * 1000 + b * 100 + int32_t(t);
                const uint32_t order = uint32_t(700000 + round * 1000 + b * 100) + t;
                auto depth = Depth(t, price, order, books[b].type, books[b].auction);
                window->Dispatch(depth.data(), int(depth.size()), -1);
                auto best = BestPrice(t, books[b].type, books[b].auction, price + 1, price);
                window->Dispatch(best.data(), int(best.size()), -1);
                last[{t, b}] = {price + 1, order};
            }
    ASSERT_NE(window->Lagging(), nullptr);
    EXPECT_TRUE(window->Lagging()->AnyKept()) << "the store lagged behind the feed";
    release();
    // The window hands over what it kept on its timer, as the worker takes its queue.
    ASSERT_TRUE(kz::PumpUntil([&] { return !window->Lagging()->AnyKept(); }, 60000));
    Drain();
    EXPECT_EQ(window->Lagging()->Dropped(), 0);

    for (const auto& [id, want] : last) {
        const BookId& b = books[id.second];
        SCOPED_TRACE("token " + std::to_string(id.first) + " book " + std::to_string(b.type) + " auction " +
                     std::to_string(b.auction));
        ldb_market_key key{};
        key.token = int32_t(id.first);
        key.book_type = b.type;
        key.auction_word = int16_t(b.type == 7 ? b.auction : 0);
        ldb_market_info info{};
        ASSERT_EQ(db.GetMktInfoTokBook(key, &info), 0);
        EXPECT_EQ(info.last_traded_price, want.first);
        EXPECT_EQ(hostmsg::GetU32BE(reinterpret_cast<const uint8_t*>(info.orders[0].body)), want.second);
    }
    window.reset();
}

// Another thread with a handle of its own, opened before the store's group: it reads token 5's
// regular book on request.
class Reader
{
public:
    explicit Reader(StoreWorkerTest* test, CRDMDB& db) : m_db(db), m_thread([this, test] { Run(test); })
    {
        std::unique_lock lk(m_mutex);
        m_changed.wait(lk, [&] { return m_opened != 0; });
    }
    ~Reader()
    {
        {
            std::lock_guard lk(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    bool Open() const { return m_opened == 1; }
    // 0 and the last price when the record is there.
    int16_t Read(int32_t* last)
    {
        std::unique_lock lk(m_mutex);
        const int asked = ++m_asked;
        m_changed.notify_all();
        m_changed.wait(lk, [&] { return m_answered == asked; });
        *last = m_last;
        return m_result;
    }

private:
    void Run(StoreWorkerTest* test);
    CRDMDB& m_db;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_opened = 0, m_asked = 0, m_answered = 0;
    int16_t m_result = -1;
    int32_t m_last = 0;
    bool m_stop = false;
    std::thread m_thread;
};

// What a store holds uncommitted when the log-off ends it is committed: another thread's handle
// does not see it before, and does after.
TEST_F(StoreWorkerTest, AGroupOpenAtTheLogOffIsCommitted)
{
    const HWND threadWindow = gApp.GetThreadWindow(CAppFactory::kStoreWorker);
    const HWND inq = gApp.GetTaskInfo(WindowType::InqDBHandler, 0).hWnd;
    Reader reader(this, db);
    ASSERT_TRUE(reader.Open());
    int16_t before = 0, after = -1;
    int32_t price = 0;
    ASSERT_TRUE(kz::SendCall(threadWindow, [&](KzWindow&) {
        // Inside the worker: one best price stored while another waits keeps the group open.
        const auto waiting = BestPrice(6, 1, 1);
        HGLOBAL queued = kz::GlobalAlloc(static_cast<long long>(waiting.size()));
        std::memcpy(kz::GlobalLock(queued), waiting.data(), waiting.size());
        kz::GlobalUnlock(queued);
        ASSERT_TRUE(kz::PostMessage(inq, WM_DATA_BLOCK, WPARAM(waiting.size()) << 16, reinterpret_cast<LPARAM>(queued)));
        const auto m = BestPrice(5, 4242, 4200);
        HGLOBAL block = kz::GlobalAlloc(static_cast<long long>(m.size()));
        std::memcpy(kz::GlobalLock(block), m.data(), m.size());
        kz::GlobalUnlock(block);
        ASSERT_EQ(kz::SendMessage(inq, WM_DATA_BLOCK, WPARAM(m.size()) << 16, reinterpret_cast<LPARAM>(block)), 1);
        before = reader.Read(&price);
        // The log-off ends the store in its worker (the block still queued goes with it).
        kz::SendMessage(threadWindow, WM_THREAD_DESTROY_WINDOW, WPARAM(WindowType::InqDBHandler), 0);
        after = reader.Read(&price);
    }));
    EXPECT_NE(before, 0) << "uncommitted while the group was open";
    ASSERT_EQ(after, 0);
    EXPECT_EQ(price, 4242);
    EXPECT_EQ(gApp.GetTaskCount(WindowType::InqDBHandler), 0);
}

void Reader::Run(StoreWorkerTest* test)
{
    const int16_t opened = test->OpenCommonForTest();
    {
        std::lock_guard lk(m_mutex);
        m_opened = opened == 0 ? 1 : -1;
    }
    m_changed.notify_all();
    std::unique_lock lk(m_mutex);
    for (;;) {
        m_changed.wait(lk, [&] { return m_stop || m_asked != m_answered; });
        if (m_stop)
            break;
        ldb_market_key key{};
        key.token = 5;
        key.book_type = 1;
        ldb_market_info info{};
        m_result = m_db.GetMktInfoTokBook(key, &info);
        m_last = info.last_traded_price;
        m_answered = m_asked;
        m_changed.notify_all();
    }
    lk.unlock();
    m_db.CloseThreadDatabases();
}
