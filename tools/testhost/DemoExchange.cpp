#include "DemoExchange.h"
#include "DemoClock.h"
#include "MarketAnswers.h"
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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <map>
#include <thread>

namespace testhost {

namespace {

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

// The demo member's branches with their order value limits (hundredths of the currency unit;
// -1 unlimited), and every demo user's limits inside them; nothing used yet.
void AddDemoBranches(LimitsService& limits, const TestUsers& users)
{
    constexpr double kLakh = 10000000.0;
    limits.AddBranch({"DEMO1", 1, "DEMO MAIN BRANCH", 500 * kLakh, 0.0, 500 * kLakh, 0.0});
    limits.AddBranch({"DEMO1", 2, "DEMO SECOND BRANCH", 250 * kLakh, 0.0, 250 * kLakh, 0.0});
    limits.AddBranch({"DEMO1", 3, "DEMO THIRD BRANCH", -1.0, 0.0, -1.0, 0.0});
    for (int market = 0; market < 2; ++market)
        users.ForEach(market, [&](const TestUser& u) {
            limits.SetUserLimits(market, u.userId, {100 * kLakh, 0.0, 100 * kLakh, 0.0});
        });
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
    m_clockBefore = logon::HostClockOffset();
    if (options.sessionClock)
        logon::SetHostClockOffset(democlock::SessionOffset(logon::MachineHostNow()));
    AddDemoUsers(m_users);
    m_download = std::make_unique<MessageAreaDownload>(m_host);
    m_logon = std::make_unique<LogonService>(m_host, m_users);
    m_admin = std::make_unique<AdminService>(m_users, 1);
    m_admin->Install(m_host);
    m_limits = std::make_unique<LimitsService>(m_users);
    AddDemoBranches(*m_limits, m_users);
    m_limits->Install(m_host);
    const uint32_t updated = logon::HostNow() - 3600;
    for (int m = 0; m < 2 && m < options.markets; ++m) {
        std::vector<MessageAreaDownload::Stored> area;
        for (int i = 0; i < options.messages; ++i)
            area.push_back(SystemMessage(uint64_t(1001 + i), MessageText(m, i)));
        m_download->SetMessages(m, std::move(area));
        m_logon->ChangeMarket(m, [&](LogonService::MarketSetup& s) {
            s.securities = LogonService::MakeSecurities(m, options.securities, updated);
            for (const logon::HostSecurity& security : s.securities)
                m_symbols[m][{security.symbol, security.series}] = uint32_t(security.token);
            std::vector<uint32_t> tokens;
            for (size_t i = 0; i < s.securities.size() && int(i) < options.feedSecurities; ++i)
                tokens.push_back(uint32_t(s.securities[i].token));
            m_streamTokens.push_back(std::move(tokens));
            if (m == 1)
                m_lending = s.securities;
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
    // With the order service the trade details are the trades its orders make, and nothing else.
    if (!options.orderService)
        m_trades.AddTrade(TradeService::DemoTrade());
    m_trades.Install(m_host);
    // Every demo security of the capital market has an order book in the regular lot.
    m_mbo.SetDemoTokens(1, uint32_t(std::max(options.securities, 0)));
    m_mbo.Install(m_host);
    m_reports.Install(m_host);
    // Without a stream every demo security trades at 100.00 unless a price is set for it; with
    // one, the market answers every security it lists, and a token it does not list has none.
    m_netPosition.SetDefaultPrice(options.feedPeriodMs > 0 ? -1 : 10000);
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
    // Seven auctions on the capital market's first demo security: a full page and a second one,
    // under the symbol and series the market lists it by, so that an inquiry by its name finds them.
    std::vector<Auction> auctions = AuctionService::DemoAuctions(7);
    for (Auction& a : auctions)
        for (const auto& [name, token] : m_symbols[0])
            if (token == uint32_t(a.token)) {
                a.symbol = name.first;
                a.series = name.second;
            }
    m_auctions.SetAuctions(std::move(auctions));
    m_auctions.Install(m_host);
    m_orderStatus.Install(m_host);
    if (options.orderService) {
        DemoOrderService::Inquiries told;
        told.outstanding = &m_inquiries;
        told.status = &m_orderStatus;
        told.activity = &m_activityLog;
        told.prices = &m_netPosition;
        told.details = OrderWindowInquiries::For(m_host);
        told.trades = &m_trades;
        m_orders = std::make_unique<DemoOrderService>(m_lending, options.house, told);
        m_orders->Install(m_host);
        // The day is written before the answers go out; a changed book is broadcast at once,
        // not at the next round's time.
        m_orders->SetNewsHeld(!options.dayFolder.empty());
        m_orders->SetBookListener([this](uint32_t token) {
            SaveDay();
            {
                std::lock_guard lock(m_streamMutex);
                m_newBooks.push_back(token);
                m_roundDue = true;
            }
            m_streamWake.notify_all();
        });
    }
    if (options.feedPeriodMs > 0)
        InstallMarketAnswers();
    m_host.SetBroadcastGroup(options.group);
    m_host.SetReplyDelay(options.replyDelayMs);
    CarryOnTheDay();
}

namespace {

// The form of the day's file; a file of another form is not read.
constexpr int64_t kDayVersion = 1;

} // namespace

void DemoExchange::CarryOnTheDay()
{
    if (m_options.dayFolder.empty())
        return;
    const std::optional<std::string> text = day::ReadWhole(m_options.dayFolder + "/" + kDayFile);
    if (!text)
        return;
    day::Reader in(*text);
    int64_t reached = 0;
    int64_t shape[5] = {};
    if (!in.Tag("kovazora-demo-day") || !in.Int(shape[0], kDayVersion, kDayVersion) || !in.Int(reached, 1, day::kU32Max))
        return;
    for (int i = 1; i < 5; ++i)
        if (!in.Int(shape[i], 0, day::kI32Max))
            return;
    // A day of other markets, securities or services is not this exchange's.
    const bool stream = m_options.feedPeriodMs > 0, orders = m_orders != nullptr;
    if (shape[1] != m_options.markets || shape[2] != m_options.securities || shape[3] != (stream ? m_options.feedSecurities : 0) ||
        shape[4] != (orders ? 1 : 0))
        return;
    // Another calendar day starts afresh.
    if (democlock::Midnight(uint32_t(reached)) != democlock::Midnight(logon::HostNow()))
        return;
    std::unique_ptr<DemoFeed> feed;
    if (stream) {
        feed = std::make_unique<DemoFeed>(m_streamTokens, 48, DemoFeed::BookPlan{});
        if (!feed->Load(in))
            return;
    }
    if (orders && !m_orders->Load(in))
        return;
    // The clock goes on from the moment the day reached, never back before it.
    if (m_options.sessionClock && logon::HostNow() < uint32_t(reached))
        logon::SetHostClockOffset(reached - int64_t(logon::MachineHostNow()));
    m_carriedFeed = std::move(feed);
    m_dayCarried = true;
}

bool DemoExchange::SaveDay()
{
    std::lock_guard market(m_marketMutex);
    return SaveDayLocked();
}

bool DemoExchange::SaveDayLocked()
{
    if (m_options.dayFolder.empty())
        return false;
    const bool stream = m_options.feedPeriodMs > 0;
    // Before the stream's day is made there is no day to keep.
    if (stream && !m_stream)
        return false;
    std::lock_guard lock(m_saveMutex);
    day::Writer out;
    out.Tag("kovazora-demo-day").Int(kDayVersion).Int(std::max(logon::HostNow(), m_stream ? m_stream->LastTime() : 0u));
    out.Int(m_options.markets).Int(m_options.securities).Int(stream ? m_options.feedSecurities : 0).Int(m_orders ? 1 : 0).Line();
    if (m_stream)
        m_stream->Save(out);
    if (m_orders)
        m_orders->Save(out);
    out.Tag("end-day").Line();
    const bool written = day::WriteWhole(m_options.dayFolder + "/" + kDayFile, out.Str());
    if (!written && !m_saveFailed)
        std::fprintf(stderr, "demo exchange: the day cannot be written into %s\n", m_options.dayFolder.c_str());
    m_saveFailed = !written;
    return written;
}

void DemoExchange::SendHeldNews()
{
    if (!m_orders)
        return;
    for (const Bytes& m : m_orders->TakeNews())
        m_host.SendMessage(1, m);
}

DemoExchange::~DemoExchange()
{
    Stop();
    logon::SetHostClockOffset(m_clockBefore);
}

bool DemoExchange::Listed(int market, uint32_t token) const
{
    const uint32_t first = market == 0 ? 1u : 150001u;
    return market >= 0 && market < m_options.markets && market < 2 && token >= first &&
           token < first + uint32_t(std::max(m_options.securities, 0));
}

uint32_t DemoExchange::TokenOf(int market, const std::string& symbol, const std::string& series) const
{
    if (market < 0 || market > 1)
        return 0;
    const auto it = m_symbols[market].find({symbol, series});
    if (it != m_symbols[market].end())
        return it->second;
    // A lending contract's movement is asked without its series (the window leaves it empty):
    // the symbol alone names it when the market lists it once.
    if (!series.empty())
        return 0;
    uint32_t found = 0;
    for (auto s = m_symbols[market].lower_bound({symbol, std::string()});
         s != m_symbols[market].end() && s->first.first == symbol; ++s) {
        if (found)
            return 0;
        found = s->second;
    }
    return found;
}

std::optional<DemoFeed::Quote> DemoExchange::LastBroadcast(int market, uint32_t token) const
{
    return LastBroadcast(market, token, DemoFeed::kRegularLot, 0);
}

std::optional<DemoFeed::Quote> DemoExchange::LastBroadcast(int market, uint32_t token, int16_t book, uint16_t auction) const
{
    if (!Listed(market, token))
        return std::nullopt;
    std::lock_guard lock(m_marketMutex);
    if (m_stream)
        if (const DemoFeed::Quote* q = m_stream->Find(market, token, book, auction))
            return *q;
    // An auction is only the auctions the market holds.
    if (book == DemoFeed::kAuction)
        return std::nullopt;
    return answers::QuietQuote(market, token, book, auction);
}

std::vector<Auction> DemoExchange::LiveAuctions() const
{
    std::vector<Auction> out;
    std::lock_guard lock(m_marketMutex);
    if (!m_stream)
        return out;
    for (const DemoFeed::Quote& b : m_stream->OtherBooks(0)) {
        if (b.book != DemoFeed::kAuction)
            continue;
        Auction a = DemoFeed::AuctionOf(b);
        for (const auto& [name, token] : m_symbols[0])
            if (token == b.token) {
                a.symbol = name.first;
                a.series = name.second;
            }
        out.push_back(a);
    }
    return out;
}

void DemoExchange::InstallMarketAnswers()
{
    // Every answer about a security's market is the figures of the last round broadcast.
    // Those that name a market type answer from its book.
    m_marketInquiry.SetSource([this](int market, uint32_t token, uint16_t type) -> std::optional<MarketQuote> {
        auto q = LastBroadcast(market, token, answers::BookOfMarketType(type), 0);
        return q ? std::optional(answers::MarketInquiryOf(*q)) : std::nullopt;
    });
    m_feed.SetSource([this](int market, int32_t token, int16_t type) -> std::optional<SnapshotQuote> {
        auto q = LastBroadcast(market, uint32_t(token), answers::BookOfMarketType(type), 0);
        return q ? std::optional(answers::SnapshotOf(*q)) : std::nullopt;
    });
    m_depth.SetSource([this](int market, uint32_t token, int16_t book, uint16_t auction) -> std::optional<DepthBook> {
        auto b = BookOf(market, token, book, auction);
        return b ? std::optional(b->depth) : std::nullopt;
    });
    m_mbo.SetSource([this](uint32_t token, uint16_t book, uint16_t auction, std::vector<MarketByOrderService::Order>& orders,
                           MarketByOrderService::Figures& figures) {
        auto b = BookOf(0, token, int16_t(book), auction);
        if (!b)
            return false;
        orders = std::move(b->orders);
        figures = b->figures;
        return true;
    });
    // Previous trades show the contract's market as the market watch does.
    m_inquiries.SetMarketSource([this](uint32_t token) -> std::optional<InquiryService::Market> {
        auto q = LastBroadcast(1, token);
        if (!q)
            return std::nullopt;
        InquiryService::Market m;
        m.lastPrice = q->last;
        m.lastQty = uint32_t(std::max(q->lastQty, 0));
        m.lastTime = q->lastTime;
        m.totalQty = uint32_t(q->traded);
        return m;
    });
    SecuritiesService::Sources sources;
    sources.snapQuote = [this](int market, int32_t token, int16_t type) -> std::optional<HostSnapQuote> {
        auto q = LastBroadcast(market, uint32_t(token), answers::BookOfMarketType(type), 0);
        return q ? std::optional(answers::SnapQuoteOf(*q)) : std::nullopt;
    };
    sources.active = [this](int market) -> std::optional<std::vector<HostActiveSecurity>> {
        std::vector<HostActiveSecurity> active;
        std::lock_guard lock(m_marketMutex);
        if (!m_stream)
            return active;
        for (const DemoFeed::Quote& q : m_stream->Quotes(market))
            if (q.traded > 0)
                active.push_back(answers::ActiveOf(q));
        // The most traded first.
        std::stable_sort(active.begin(), active.end(),
                         [](const HostActiveSecurity& a, const HostActiveSecurity& b) { return a.tradedValue > b.tradedValue; });
        return active;
    };
    sources.movement = [this](int market, const std::string& symbol, const std::string& series) -> std::optional<HostMovement> {
        const uint32_t token = TokenOf(market, symbol, series);
        auto q = token ? LastBroadcast(market, token) : std::nullopt;
        if (!q)
            return std::nullopt;
        uint32_t open = democlock::OpenOf(logon::HostNow());
        {
            std::lock_guard lock(m_marketMutex);
            if (m_stream && m_stream->SessionOpen())
                open = m_stream->SessionOpen();
        }
        return answers::MovementOf(*q, open);
    };
    m_securities.SetSources(std::move(sources));
    // The auction inquiry lists the auctions the stream broadcasts.
    m_auctions.SetSource([this] { return LiveAuctions(); });
    // Once a market's message area is down, every index's day so far.
    m_download->SetFollowUp([this](int) { return IndexCourse(); });
}

std::optional<DemoExchange::LiveBook> DemoExchange::BookOf(int market, uint32_t token, int16_t book, uint16_t auction) const
{
    if (!Listed(market, token) || book < 1 || book > 7)
        return std::nullopt;
    LiveBook b;
    if (market == 1 && book != DemoFeed::kRegularLot) {
        // The lending market's other books are the member's orders resting in them; nothing
        // trades there, and nothing of them is broadcast.
        if (m_orders)
            for (const DemoOrderService::RestingOrder& o : m_orders->Resting(token, book))
                b.orders.push_back({o.side, o.trader, uint32_t(o.quantity), o.price, 0, 0});
        b.figures.netChange = ' ';
        b.depth = answers::DepthOfOrders(token, book, auction, b.orders);
        return b;
    }
    // Every other book is the book the stream last broadcast (a book the security does not have
    // is empty, an auction the market does not hold is none).
    auto q = LastBroadcast(market, token, book, auction);
    if (!q)
        return std::nullopt;
    b.orders = answers::OrdersOf(*q);
    b.figures = answers::FiguresOf(*q);
    b.depth = DemoFeed::BookOf(*q);
    return b;
}

std::vector<Bytes> DemoExchange::IndexCourse() const
{
    std::vector<std::pair<uint32_t, int32_t>> points;
    std::vector<Bytes> others;
    {
        std::lock_guard lock(m_marketMutex);
        if (m_stream && !m_stream->Indices().empty()) {
            points = m_stream->Indices().front().points;
            others = m_stream->IndexCourse();
        }
    }
    // A reply holds at most 100 points, so that it fits one frame.
    constexpr size_t kPointsPerReply = 100;
    std::vector<Bytes> out;
    for (size_t first = 0; first < points.size(); first += kPointsPerReply) {
        const auto from = points.begin() + std::ptrdiff_t(first);
        const auto to = points.begin() + std::ptrdiff_t(std::min(points.size(), first + kPointsPerReply));
        out.push_back(TickerFeed::IndexReply({from, to}));
        hostmsg::SetLogTime(out.back().data(), logon::HostNow());
    }
    // The index reply carries the flagship alone; every index's minutes go as the index
    // broadcasts of their times, whose log time is each value's time (the flagship's again, so
    // that a window that follows the broadcasts keeps the indices in their order; the terminal
    // keeps one value of an index a time).
    out.insert(out.end(), std::make_move_iterator(others.begin()), std::make_move_iterator(others.end()));
    return out;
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
    if (m_options.feedPeriodMs > 0 && m_broadcastPort && !m_streamThread.joinable()) {
        {
            std::lock_guard lock(m_marketMutex);
            const bool carried = m_carriedFeed != nullptr;
            m_stream = carried ? std::move(m_carriedFeed) : std::make_unique<DemoFeed>(m_streamTokens, 48, DemoFeed::BookPlan{});
            for (int m = 0; m < 2; ++m)
                for (const auto& [name, token] : m_symbols[m])
                    m_stream->SetName(m, token, name.first, name.second);
            if (m_orders) {
                m_stream->SetBookSource([this](uint32_t token, FeedBook& book) { return m_orders->Book(token, book); });
                // Every lending security with a book is broadcast, moved by the feed or not.
                FeedBook book;
                for (const logon::HostSecurity& s : m_lending)
                    if (m_orders->Book(uint32_t(s.token), book))
                        m_stream->Track(1, uint32_t(s.token));
            }
            // A day carried on goes on from where it was; a new one makes its morning up.
            if (carried)
                m_stream->Resume(logon::HostNow());
            else
                m_stream->Open(logon::HostNow());
            SaveDayLocked();
        }
        m_streamStop = false;
        m_streamThread = std::thread([this] { RunStream(); });
    }
    return m_broadcastPort != 0;
}

bool DemoExchange::Broadcast(int market, const std::vector<Bytes>& messages)
{
    return MarketWatchFeed::Broadcast(m_host, uint16_t((m_broadcastPort >> 8) | (m_broadcastPort << 8)), market, messages);
}

DemoExchange::Options DemoExchange::AsRunShStarts()
{
    Options o;
    o.feedPeriodMs = 1000;
    o.orderService = true;
    o.house.checkReferences = true;
    o.sessionClock = true;
    return o;
}

void DemoExchange::BroadcastRound(const std::vector<uint32_t>& newBooks)
{
    {
        std::lock_guard market(m_marketMutex);
        for (uint32_t token : newBooks)
            m_stream->Track(1, token);
        const uint32_t now = logon::HostNow();
        m_stream->Step(now);
        for (int m = 0; m < m_options.markets && m < 2; ++m)
            for (const auto& datagram : DemoFeed::Datagrams(m_stream->Messages(m, now)))
                Broadcast(m, datagram);
        SaveDayLocked();
    }
    // The member hears of the round's trades once the day that holds them is written.
    SendHeldNews();
}

void DemoExchange::RunStream()
{
    std::unique_lock lock(m_streamMutex);
    while (!m_streamStop) {
        if (m_streamPaused) {
            m_streamParked = true;
            m_streamWake.notify_all();
            m_streamWake.wait(lock, [this] { return m_streamStop || !m_streamPaused; });
            m_streamParked = false;
            continue;
        }
        std::vector<uint32_t> newBooks;
        newBooks.swap(m_newBooks);
        m_roundDue = false;
        lock.unlock();
        BroadcastRound(newBooks);
        lock.lock();
        ++m_rounds;
        m_streamWake.notify_all();
        m_streamWake.wait_for(lock, std::chrono::milliseconds(m_options.feedPeriodMs),
                              [this] { return m_streamStop || m_streamPaused || m_roundDue; });
    }
    m_streamParked = true;
    m_streamWake.notify_all();
}

int DemoExchange::PauseStream()
{
    std::unique_lock lock(m_streamMutex);
    if (!m_streamThread.joinable())
        return m_rounds;
    m_streamPaused = true;
    m_streamWake.notify_all();
    m_streamWake.wait(lock, [this] { return m_streamParked; });
    return m_rounds;
}

void DemoExchange::ResumeStream()
{
    {
        std::lock_guard lock(m_streamMutex);
        m_streamPaused = false;
    }
    m_streamWake.notify_all();
}

int DemoExchange::StreamRounds() const
{
    std::lock_guard lock(m_streamMutex);
    return m_rounds;
}

void DemoExchange::Stop()
{
    {
        std::lock_guard lock(m_streamMutex);
        m_streamStop = true;
    }
    m_streamWake.notify_all();
    if (m_streamThread.joinable())
        m_streamThread.join();
    // The day as the exchange leaves it.
    SaveDay();
    m_host.Stop();
}

} // namespace testhost
