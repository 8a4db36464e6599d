#pragma once
// The demo exchange: a test host with the demo users of both markets, a local-database update
// of demo securities and participants, demo messages in each market's message area and the
// user-administration answers. kz_testhost runs one for people; the story tests run one in
// their own process, with the options a story needs.
#include "ActivityLogService.h"
#include "AdminService.h"
#include "AuctionService.h"
#include "DemoFeed.h"
#include "DemoOrders.h"
#include "DepthService.h"
#include "InquiryService.h"
#include "LimitsService.h"
#include "TradeService.h"
#include "MarketByOrderService.h"
#include "LogonService.h"
#include "MarketInquiryService.h"
#include "OrderStatusService.h"
#include "NetPositionService.h"
#include "MarketWatchFeed.h"
#include "MessageAreaDownload.h"
#include "ReportService.h"
#include "SecuritiesService.h"
#include "TestHost.h"
#include "TestUsers.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testhost {

class DemoExchange
{
public:
    struct Options
    {
        int markets = 2;
        int invite = 5;
        int securities = 300;
        int participants = 200;
        // Messages in each market's message area: the three demo lines, then numbered ones.
        int messages = 3;
        // Every answer leaves this long after its request (a slow host); 0 answers at once.
        int replyDelayMs = 0;
        std::string group = "239.255.42.1";
        // Market data: a round of broadcasts every feedPeriodMs (0: none) for the first
        // feedSecurities demo securities of each market.
        int feedPeriodMs = 0;
        int feedSecurities = 5;
        // The lending market's order service with its house orders (off: order requests go
        // unanswered, for tests that answer them by hand).
        bool orderService = false;
        DemoOrderService::Options house;
        // The exchange's clock runs inside the trading session of the machine's day, whatever the
        // hour (democlock::SessionOffset); off: the machine's clock on the exchange's wall clock.
        bool sessionClock = false;
        // The folder the exchange keeps its day in (kDayFile): the market's books, the order
        // book with its numbers, the trades and the indices' course, written after every round
        // and every order request. An exchange started with a folder that holds a day of the
        // same date and options carries on that day; any other starts a fresh one. Empty: the
        // day lives and ends with the exchange.
        std::string dayFolder;
    };
    // The day's file in the day folder.
    static constexpr const char* kDayFile = "demo-exchange.day";

    // What kz_testhost (and so scripts/run.sh) starts: the stream at one round a second, the
    // order service on, with its check of the host's references, and the session clock.
    static Options AsRunShStarts();

    explicit DemoExchange(const Options& options);
    ~DemoExchange();
    DemoExchange(const DemoExchange&) = delete;
    DemoExchange& operator=(const DemoExchange&) = delete;

    // Listens on 127.0.0.1 with ports chosen by the system and picks a free broadcast port.
    bool Start();
    void Stop();

    // Whether the exchange carries on a day it found in its day folder.
    bool CarriesOnADay() const { return m_dayCarried; }
    // Writes the day into the day folder now (what every round and order request does); false
    // when it could not be written or there is no folder.
    bool SaveDay();

    uint16_t InteractivePort(int market) const { return m_host.InteractivePort(market); }
    uint16_t XotPort(int market) const { return m_host.XotPort(market); }
    // The port to write into the terminal's broadcast settings (the terminal listens on its
    // byte-swapped value, where Broadcast sends).
    uint16_t BroadcastPort() const { return m_broadcastPort; }
    const std::string& Group() const { return m_options.group; }
    int Markets() const { return m_options.markets; }

    TestHost& Host() { return m_host; }
    LogonService& Logon() { return *m_logon; }
    MessageAreaDownload& Download() { return *m_download; }
    TestUsers& Users() { return m_users; }
    // The member's branches and the order value limits of branches and users.
    LimitsService& Limits() { return *m_limits; }
    MarketWatchFeed& Feed() { return m_feed; }
    SecuritiesService& Securities() { return m_securities; }
    InquiryService& Inquiries() { return m_inquiries; }
    ActivityLogService& ActivityLog() { return m_activityLog; }
    TradeService& Trades() { return m_trades; }
    MarketByOrderService& MarketByOrder() { return m_mbo; }
    ReportService& Reports() { return m_reports; }
    NetPositionService& NetPosition() { return m_netPosition; }
    DepthService& Depth() { return m_depth; }
    MarketInquiryService& MarketInquiry() { return m_marketInquiry; }
    AuctionService& Auctions() { return m_auctions; }
    OrderStatusService& OrderStatus() { return m_orderStatus; }
    // Null unless the options turn them on.
    DemoOrderService* Orders() { return m_orders.get(); }
    DemoFeed* Stream() { return m_stream.get(); }
    // Sends market watch broadcasts of a market to the terminal's broadcast group and port.
    bool Broadcast(int market, const std::vector<Bytes>& messages);

    // The stream held still, for comparing windows at one moment: PauseStream returns once the
    // round being broadcast (if any) has gone out and no other will until ResumeStream; it
    // gives the number of rounds broadcast so far. Orders are still answered meanwhile, and the
    // market's answers stay those of the last round broadcast. Both do nothing without a stream.
    int PauseStream();
    void ResumeStream();
    // Rounds broadcast so far.
    int StreamRounds() const;
    // A security's figures as the stream last broadcast them (a listed security the stream does
    // not follow: yesterday's close alone); nullopt for a token the market does not list.
    std::optional<DemoFeed::Quote> LastBroadcast(int market, uint32_t token) const;
    // One book of a security as the stream last broadcast it: a book the security does not have
    // is empty; nullopt for a token the market does not list, or an auction it does not hold.
    std::optional<DemoFeed::Quote> LastBroadcast(int market, uint32_t token, int16_t book, uint16_t auction) const;
    // The auctions the stream broadcasts, under the names the market lists their securities by.
    std::vector<Auction> LiveAuctions() const;
    // The token of a listed symbol and series (an empty series: the symbol's one listing); 0 when
    // the market lists none.
    uint32_t TokenOf(int market, const std::string& symbol, const std::string& series) const;

    // The text of the n-th message (from 0) of a market's message area.
    static std::string MessageText(int market, int n);
    // A system message (6501) for every member with a free text, as the host keeps it.
    static MessageAreaDownload::Stored SystemMessage(uint64_t sequence, const std::string& text);

private:
    Options m_options;
    TestHost m_host;
    TestUsers m_users;
    std::unique_ptr<MessageAreaDownload> m_download;
    std::unique_ptr<LogonService> m_logon;
    std::unique_ptr<AdminService> m_admin;
    std::unique_ptr<LimitsService> m_limits;
    MarketWatchFeed m_feed;
    SecuritiesService m_securities;
    InquiryService m_inquiries;
    ActivityLogService m_activityLog;
    TradeService m_trades;
    MarketByOrderService m_mbo;
    ReportService m_reports;
    NetPositionService m_netPosition;
    DepthService m_depth;
    MarketInquiryService m_marketInquiry;
    AuctionService m_auctions;
    OrderStatusService m_orderStatus;
    uint16_t m_broadcastPort = 0;
    std::vector<logon::HostSecurity> m_lending;
    std::vector<std::vector<uint32_t>> m_streamTokens;
    std::unique_ptr<DemoOrderService> m_orders;
    std::unique_ptr<DemoFeed> m_stream;
    std::thread m_streamThread;
    mutable std::mutex m_streamMutex;
    std::condition_variable m_streamWake;
    bool m_streamStop = false;
    bool m_streamPaused = false;
    bool m_streamParked = false;
    bool m_roundDue = false;
    int m_rounds = 0;
    std::vector<uint32_t> m_newBooks;
    // Guards the stream's figures: a round is made and sent under it, answers read under it.
    mutable std::mutex m_marketMutex;
    std::map<std::pair<std::string, std::string>, uint32_t> m_symbols[2];
    int64_t m_clockBefore = 0;
    std::unique_ptr<DemoFeed> m_carriedFeed;
    bool m_dayCarried = false;
    std::mutex m_saveMutex;
    bool m_saveFailed = false;

    // One book of a security as the market holds it now, in the forms of the market-by-order
    // and market-by-price answers.
    struct LiveBook
    {
        std::vector<MarketByOrderService::Order> orders;
        MarketByOrderService::Figures figures;
        DepthBook depth;
    };
    // The books the stream broadcasts (the regular lots, the capital market's odd lots,
    // retail-debt books and auctions) as last broadcast; the lending market's other books are
    // the member's orders resting in them; a book a security does not have is empty. nullopt: a
    // security or auction the market does not have.
    std::optional<LiveBook> BookOf(int market, uint32_t token, int16_t book, uint16_t auction) const;

    void RunStream();
    void BroadcastRound(const std::vector<uint32_t>& newBooks);
    // The day of the day folder, when it is one this exchange carries on: its feed into
    // m_carriedFeed, its order book into the order service; the clock set to go on from it.
    void CarryOnTheDay();
    // With m_marketMutex held.
    bool SaveDayLocked();
    // The trades held for the day to be written first, sent.
    void SendHeldNews();
    bool Listed(int market, uint32_t token) const;
    void InstallMarketAnswers();
    std::vector<Bytes> IndexCourse() const;
};

// A UDP port free at this moment on 127.0.0.1.
uint16_t FreeUdpPort();

} // namespace testhost
