// Received host messages through every handler that reads them: both markets' message stores
// (with the message-area download's envelope) and message classes, both logon conversations, and
// the database handlers of market depth, best prices, auction status, indices and open interest.
// They run over a real local database in a temporary folder, logged on as a terminal is. Every
// count, length and offset a message carries is a lie until checked against the bytes received.
//
// Input: see HostHandlerList.h, where a new handler is one line (and its header here).
// The session records are set afresh for each input; the databases keep what earlier inputs
// stored, as a terminal's do over a day, so a fault may need the inputs before it to show again.
#include "HostHandlerList.h"

#include "depth/CInqDBHandler.h"
#include "hostcomm/HostMessage.h"
#include "hostmsg/CCMMessage.h"
#include "hostmsg/CCMMessageTH.h"
#include "hostmsg/CMessageSession.h"
#include "hostmsg/CZORAMessage.h"
#include "hostmsg/CZORAMessageTH.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/CRDMDB.h"
#include "localdb/LdbHooks.h"
#include "logon/LogonConversation.h"
#include "marketwatch/CMktWatchDBHandler.h"
#include "marketwatch/CMktWatchThrdHndlr.h"
#include "printing/CPrintThrdHndlr.h"
#include "ordertrade/OrderTradeHooks.h"
#include "platform/KzAppLog.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzServices.h"
#include "platform/KzWindow.h"
#include "platform/KzWindowMessages.h"
#include "platform/recordstore/Task.h"
#include "settings/CAppRegistry.h"
#include "settings/KzSettings.h"
#include "session/CAppSession.h"
#include "session/CUtilBlocks.h"
#include "session/SessionDatabase.h"
#include "tickers/CIndexDBHandler.h"
#include "core/WindowTypes.h"
#include "settings/AppSettingsFields.h"

#include <QApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The messages of one input, in order.
std::vector<Bytes> SplitMessages(const uint8_t* data, size_t size)
{
    std::vector<Bytes> out;
    size_t pos = 0;
    while (pos + 2 <= size && out.size() < 64) {
        const size_t n = (size_t(data[pos]) << 8) | data[pos + 1];
        pos += 2;
        const size_t take = n < size - pos ? n : size - pos;
        out.emplace_back(data + pos, data + pos + take);
        pos += take;
    }
    return out;
}

// Each message in a heap buffer of exactly its size, so that a read behind it is caught.
template <class Handle>
void ForEachMessage(const std::vector<Bytes>& messages, Handle&& handle)
{
    for (const Bytes& m : messages) {
        const size_t n = m.size();
        std::unique_ptr<uint8_t[]> copy(new uint8_t[n ? n : 1]);
        if (n)
            std::memcpy(copy.get(), m.data(), n);
        handle(copy.get(), n);
    }
}

CMessage* g_classes[2] = {};

// Stands in for the windows the handlers post to: the message windows, the message server, the
// interactive and broadcast windows and the main frame. Data blocks are freed as their receivers
// free them; the message server's blocks go through the market's message class first, as the
// message server hands them on.
class SinkWindow : public KzWindow
{
public:
    explicit SinkWindow(bool server) : m_server(server) { CreateEndpoint(QStringLiteral("fuzz sink")); }
    ~SinkWindow() override { DestroyWindow(); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_DATA_BLOCK && m_server && wParam != 0) {
            auto* heap = reinterpret_cast<MESSAGE_SERVER_BLOCK*>(wParam);
            CUtilBlocks::ConsumeDataBlock(0, lParam, [&](const unsigned char* p, size_t n) {
                CMessage* cls = heap->market < 2 ? g_classes[heap->market] : nullptr;
                if (cls)
                    cls->ProcessMessage(p, n, heap);
            });
            delete heap;
            return 1;
        }
        if (message == WM_DATA_BLOCK || message == WM_HOST_REQUEST) {
            if (lParam)
                kz::GlobalFree(reinterpret_cast<HGLOBAL>(lParam));
            return 1;
        }
        if (message == WM_MESSAGE_LINE)
            return 1;
        return KzWindow::WindowProc(message, wParam, lParam);
    }

private:
    bool m_server;
};

struct World {
    QTemporaryDir dir;
    std::string folder;
    CRDMDB db;
    std::unique_ptr<SinkWindow> windows[2], server, network[4], frame;

    int16_t OpenCommon()
    {
        return db.OpenDatabase(folder.c_str(), folder.c_str(), 0, "ComKovaZoraDB", "s", "Comm0", folder.c_str(), -1);
    }
    int16_t OpenIdv(int16_t market)
    {
        return db.OpenDatabase(folder.c_str(), folder.c_str(), 0, market == 0 ? "User101" : "User202", "s", "x",
                               folder.c_str(), market);
    }
};
World* g_world = nullptr;

// What a logged-on terminal has in its session records before each input.
void ResetSession()
{
    gApp.m_bMsgDownloadInProgress = 0;
    for (int m = 0; m < 2; ++m) {
        CMarketSession& s = gApp.m_MarketSession[m];
        s.Initialise();
        s.m_lUserId = s.m_lSignOnUserId = m == 0 ? 101 : 202;
        s.m_bLoggedOn = 1;
        s.m_bDownloadDone = 1;
        std::memcpy(s.m_szBrokerId, m == 0 ? "CB001" : "ZB001", 6);
        std::memset(s.m_szUserName, ' ', sizeof s.m_szUserName);
        std::memcpy(s.m_szUserName, "ZENA DOR", 8);
        s.m_chBrokerStatus = 'A';
        gApp.m_nMessageStreams[m] = 0;
        gApp.m_bMultiStream[m] = 0;
    }
}

// --- How each kind of handler is fed (HostHandlerList.h names one per handler) ---------------

// A market's message store, as the message server's thread handler runs it, with the market's
// class; what the store posts to the message server goes through the class's ProcessMessage.
template <class Class, class Store, int Market>
void FeedMessageStore(const std::vector<Bytes>& messages)
{
    auto cls = std::make_unique<Class>(nullptr);
    g_classes[Market] = cls.get();
    // A download's data replies are unpacked until the download is done.
    gApp.m_MarketSession[Market].m_bDownloadDone = 0;
    {
        Store store(cls.get());
        ForEachMessage(messages, [&](uint8_t* m, size_t n) { store.OnHostMessage(m, n); });
        kz::PumpMessages();
    }
    g_classes[Market] = nullptr;
}

// The message class alone: its table by the message's own code, then the line in the message
// server's thread.
template <class Class, int Market>
void FeedMessageClass(const std::vector<Bytes>& messages)
{
    Class cls(nullptr);
    ForEachMessage(messages, [&](uint8_t* m, size_t n) {
        MESSAGE_SERVER_BLOCK block{};
        block.market = u32(Market);
        u16 disposition = 0;
        int handled = 0;
        const i16 code = n >= 10 ? hostmsg::GetTransactionCode(m) : 0;
        cls.DispatchByCode(&handled, m, n, code, &block.record, &disposition);
        cls.ProcessMessage(m, n, &block);
    });
    kz::PumpMessages();
}

// A market's logon conversation from its first reply on.
template <int Market>
void FeedLogon(const std::vector<Bytes>& messages)
{
    // The logon window's state before the sign-on reply: not logged on yet.
    gApp.m_MarketSession[Market].Initialise();
    gApp.m_MarketSession[Market].m_bLoggedOn = 0;
    std::unique_ptr<CLogonHelper> helper = CreateLogonHelper(Market);
    ForEachMessage(messages, [&](uint8_t* m, size_t n) { helper->ProcessReply(m, n); });
    kz::PumpMessages();
}

// A database handler that takes the market whose record layout it reads.
template <int (*Handler)(const unsigned char*, size_t, int), int Market>
void FeedMarketStore(const std::vector<Bytes>& messages)
{
    ForEachMessage(messages, [](uint8_t* m, size_t n) { Handler(m, n, Market); });
}

// Any handler of the form int (message, length).
template <int (*Handler)(const unsigned char*, size_t)>
void FeedStore(const std::vector<Bytes>& messages)
{
    ForEachMessage(messages, [](uint8_t* m, size_t n) { Handler(m, n); });
}

// The market watches' broadcast handler: what it decodes goes to no pane (none is open).
template <int Market>
void FeedMarketWatch(const std::vector<Bytes>& messages)
{
    static CMktWatchThrdHndlr handler;
    ForEachMessage(messages, [](uint8_t* m, size_t n) { handler.HandleMessage(Market, m, n); });
    kz::PumpMessages();
}

class QuietLog : public kz::AppLog
{
public:
    void Write(const QString&) override {}
};

using Feed = void (*)(const std::vector<Bytes>&);
constexpr Feed kFeeds[] = {
#define KZ_FUZZ_FEED(name, ...) &__VA_ARGS__,
    KZ_FUZZ_HOST_HANDLERS(KZ_FUZZ_FEED)
#undef KZ_FUZZ_FEED
};
static_assert(std::size(kFeeds) == size_t(kzfuzz::HostHandler::count));

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // No box may wait for an answer: each is recorded and answered with its first button.
    setenv("KZ_SCRIPTED_DIALOGS", "1", 1);
    static QApplication app(*argc, *argv);
    // The handlers' log lines go nowhere (their boxes are recorded, as above).
    static QuietLog quietLog;
    static kz::Installed<kz::AppLog> log(&quietLog);

    g_world = new World;
    World& w = *g_world;
    if (!w.dir.isValid())
        std::abort();
    // The world itself stays for the process (its windows and databases outlive every input);
    // only its folder goes when the run ends.
    std::atexit([] { g_world->dir.remove(); });
    w.folder = w.dir.path().toStdString() + "/db";
    kz::Settings::setStorageFolder(w.dir.path());
    InstallRestoreHooks();
    RegisterDataBlockMessages();
    InstallOrderTradeHooks();
    gApp.ResetForTest();
    for (int m = 0; m < 2; ++m)
        kz::Settings::createKey(CAppRegistry::MarketUserKey(m));

    LdbEnvironment env;
    env.openIndividualDb = [](int m) { return g_world->OpenIdv(int16_t(m)) == 0 ? 1 : 0; };
    env.closeIndividualDb = [](int m) { return g_world->db.CloseDatabase(int16_t(m)) == 0 ? 1 : 0; };
    env.openCommonDb = [](int) { return g_world->OpenCommon() == 0 ? 1 : 0; };
    SetLdbEnvironment(env);
    kz::recordstore::Task::SetLockWait(std::chrono::milliseconds(50));
    std::filesystem::create_directories(w.folder);
    w.db.InitTFS(w.folder.c_str());
    if (w.OpenCommon() != 0 || w.OpenIdv(0) != 0 || w.OpenIdv(1) != 0)
        std::abort();
    gApp.m_pDB = &w.db;
    SetKovaPlusDB(&w.db);
    // The databases are open in this thread already, as a logon leaves them.
    kz::logon::SetLogonDatabaseOpener({[](int) { return 1; }, [](int) { return 1; }});

    for (auto& window : w.windows) {
        window = std::make_unique<SinkWindow>(false);
        gApp.RegisterWindow(WindowType::MessageWindow, window.get());
    }
    w.server = std::make_unique<SinkWindow>(true);
    gApp.RegisterWindow(WindowType::MessageServer, w.server.get());
    for (int slot = 0; slot < 4; ++slot) {
        w.network[slot] = std::make_unique<SinkWindow>(false);
        gApp.SetNetworkWindow(slot, w.network[slot].get());
    }
    w.frame = std::make_unique<SinkWindow>(false);
    gApp.m_pMainFrame = w.frame.get();
    for (int m = 0; m < 2; ++m)
        SetRecordField(gApp.m_Config[m].m_ConnectionSettings.LocalAddress, QStringLiteral("KZTERM07"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || data[0] >= std::size(kFeeds))
        return 0;
    ResetSession();
    kFeeds[data[0]](SplitMessages(data + 1, size - 1));
    CPrintThrdHndlr::TakeQueuedSlips();
    return 0;
}
