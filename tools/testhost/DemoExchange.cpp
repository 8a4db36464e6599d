#include "DemoExchange.h"
#include "OrderWindowInquiries.h"

#include "hostcomm/HostMessage.h"
#include "TickerFeed.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <thread>

namespace testhost {

namespace {

// With KZ_DEMO_TICKERS=<milliseconds> the demo sends both markets' trade tickers and the index
// values at that period (tests that start a demo exchange get none).
struct DemoTickerRun
{
    std::atomic<bool> stop{false};
    std::thread thread;
};
std::map<const DemoExchange*, std::unique_ptr<DemoTickerRun>>& DemoTickerRuns()
{
    static std::map<const DemoExchange*, std::unique_ptr<DemoTickerRun>> runs;
    return runs;
}

constexpr const char* kDemoLines[3] = {"Demo host: market open in five minutes",
                                       "Demo host: message area download test line",
                                       "Demo host: end of the demo messages"};

// The demo users of both markets: a dealer, a user who must change the default initial
// password at the first sign-on, a manager and the dealer the manager signs on for; on the
// lending market also a corporate manager for the user-administration dialogs and a user
// locked by wrong passwords, for the unlock dialog.
void AddDemoUsers(TestUsers& users)
{
    struct Demo
    {
        int market;
        int32_t id;
        const char* password;
        const char* name;
        int16_t type;
        bool mustChange;
    };
    const Demo demos[] = {
        {0, 1001, "Demo@123", "DEMO TRADER CM", 0, false},
        {0, 1002, "QWPRZD", "NEW USER CM", 0, true},
        {0, 1003, "Mgr@1234", "DEMO MANAGER CM", 1, false},
        {0, 1004, "Demo@123", "DEMO DEALER CM", 0, false},
        {1, 2001, "Demo@123", "DEMO TRADER ZORA", 0, false},
        {1, 2002, "Bimo@TR4", "NEW USER ZORA", 0, true},
        {1, 2003, "Mgr@1234", "DEMO MANAGER ZORA", 2, false},
        {1, 2004, "Demo@123", "DEMO DEALER ZORA", 0, false},
        {1, 2005, "Corp@123", "DEMO CORP MANAGER ZORA", 4, false},
        {1, 2006, "Demo@123", "DEMO LOCKED ZORA", 0, false},
    };
    for (const Demo& d : demos) {
        TestUser u;
        u.market = d.market;
        u.userId = d.id;
        u.memberId = "DEMO1";
        u.password = d.password;
        u.name = d.name;
        u.userType = d.type;
        u.mustChangePassword = d.mustChange;
        users.Add(u);
    }
    users.Update(1, 2006, [](TestUser& u) { u.locked = true; });
}

} // namespace

uint16_t FreeUdpPort()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    uint16_t port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

MessageAreaDownload::Stored DemoExchange::SystemMessage(uint64_t sequence, const std::string& text)
{
    const size_t n = std::min<size_t>(text.size(), 200);
    auto s = MessageAreaDownload::MakeStored(6501, int(56 + n), sequence);
    std::memcpy(s.message.data() + 40, "     ", 5); // for every member
    std::memcpy(s.message.data() + 45, "SYS", 3);
    s.message[52] = 0x80;                          // to be shown
    hostmsg::ByteWriter(s.message).U16(54, uint16_t(n));
    std::memcpy(s.message.data() + 56, text.data(), n);
    return s;
}

std::string DemoExchange::MessageText(int market, int n)
{
    if (n >= 0 && n < 3)
        return kDemoLines[n];
    return std::string(market == 0 ? "CM" : "ZORA") + " demo message " + std::to_string(n + 1);
}

DemoExchange::DemoExchange(const Options& options) : m_options(options), m_host(options.markets)
{
    AddDemoUsers(m_users);
    m_download = std::make_unique<MessageAreaDownload>(m_host);
    m_logon = std::make_unique<LogonService>(m_host, m_users);
    m_admin = std::make_unique<AdminService>(m_users, 1);
    m_admin->Install(m_host);
    const uint32_t updated = logon::HostNow() - 3600;
    for (int m = 0; m < 2 && m < options.markets; ++m) {
        std::vector<MessageAreaDownload::Stored> area;
        for (int i = 0; i < options.messages; ++i)
            area.push_back(SystemMessage(uint64_t(1001 + i), MessageText(m, i)));
        m_download->SetMessages(m, std::move(area));
        m_logon->ChangeMarket(m, [&](LogonService::MarketSetup& s) {
            s.securities = LogonService::MakeSecurities(m, options.securities, updated);
            s.participants = LogonService::MakeParticipants(options.participants, updated);
            s.envelopeEvery = 10;
            s.suoql = {{m == 0 ? "DEMO00001" : "ZDEMO00001", {1000, 5000, 100000, 500000}, 'N'}};
        });
    }
    m_feed.Install(m_host);
    m_securities.Install(m_host);
    OrderWindowInquiries::InstallFor(m_host);
    m_inquiries.Install(m_host);
    m_activityLog.Install(m_host);
    m_trades.AddTrade(TradeService::DemoTrade());
    m_trades.Install(m_host);
    // Every demo security of the capital market has an order book in the regular lot.
    m_mbo.SetDemoTokens(1, uint32_t(std::max(options.securities, 0)));
    m_mbo.Install(m_host);
    m_reports.Install(m_host);
    // Every demo security trades at 100.00 unless a price is set for it.
    m_netPosition.SetDefaultPrice(10000);
    m_netPosition.Install(m_host);
    // Each market's first demo security has a regular-lot book the depth inquiry can ask for.
    for (int m = 0; m < 2; ++m)
        m_depth.SetBook(m, DepthService::DemoBook(m));
    m_depth.Install(m_host);
    // The market inquiry answers the first demo securities in full and leaves every other token
    // to the net position's price answer, which shares code 1000.
    for (int m = 0; m < 2; ++m)
        m_marketInquiry.SetQuote(m, MarketInquiryService::DemoQuote(m));
    m_marketInquiry.SetFallback([this](const ReceivedRequest& r) { return m_netPosition.Answer(r); });
    m_marketInquiry.Install(m_host);
    // Seven auctions on the capital market's first demo security: a full page and a second one.
    m_auctions.SetAuctions(AuctionService::DemoAuctions(7));
    m_auctions.Install(m_host);
    m_orderStatus.Install(m_host);
    m_host.SetBroadcastGroup(options.group);
    m_host.SetReplyDelay(options.replyDelayMs);
}

DemoExchange::~DemoExchange()
{
    Stop();
}

bool DemoExchange::Start()
{
    if (!m_host.Start())
        return false;
    // The terminal listens on the byte-swapped value of the port its settings name: the port
    // handed out for the settings is the swap of a port free here, and broadcasts go to that.
    const uint16_t listening = FreeUdpPort();
    m_broadcastPort = uint16_t((listening >> 8) | (listening << 8));
    for (int m = 0; m < m_options.markets; ++m)
        m_host.SetInvitationPolicy(m, uint16_t(m_options.invite), uint16_t(m_options.invite));
    if (const char* period = std::getenv("KZ_DEMO_TICKERS"); period && std::atoi(period) > 0 && m_broadcastPort) {
        auto run = std::make_unique<DemoTickerRun>();
        run->thread = std::thread([this, r = run.get(), ms = std::atoi(period)] {
            for (int step = 0; !r->stop; ++step) {
                // Host time: seconds since 1980 on the exchange's clock (UTC+05:30).
                const uint32_t now = uint32_t(std::time(nullptr) - 315532800 + 19800);
                for (int m = 0; m < m_options.markets; ++m)
                    Broadcast(m, {TickerFeed::Tickers(m, TickerFeed::DemoTrades(m, step))});
                Broadcast(0, {TickerFeed::Indices(TickerFeed::DemoIndices(step), now)});
                if (Bytes depth = m_mbo.DepthBroadcast(1, 1, 0); !depth.empty())
                    Broadcast(0, {depth});
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            }
        });
        DemoTickerRuns()[this] = std::move(run);
    }
    return m_broadcastPort != 0;
}

bool DemoExchange::Broadcast(int market, const std::vector<Bytes>& messages)
{
    return MarketWatchFeed::Broadcast(m_host, uint16_t((m_broadcastPort >> 8) | (m_broadcastPort << 8)), market, messages);
}

void DemoExchange::Stop()
{
    if (auto it = DemoTickerRuns().find(this); it != DemoTickerRuns().end()) {
        it->second->stop = true;
        it->second->thread.join();
        DemoTickerRuns().erase(it);
    }
    m_host.Stop();
}

} // namespace testhost
