// kz_testhost: the test host as a program, for running the terminal against it by hand.
//   kz_testhost [--markets N] [--invite N] [--group 239.x.x.x] [--port-file PATH]
//               [--securities N] [--participants N] [--messages N] [--delay MS]
//               [--feed MS] [--feed-securities N] [--day FOLDER]
//   kz_testhost --lay-out DRIVE-FOLDER
// Listens on 127.0.0.1 with ports chosen by the system, prints them (and writes them to the
// port file, as shell assignments, when one is named) and runs until interrupted. It answers
// both markets' logon for the demo users printed at start, with a local-database update of
// demo securities and participants, and message-area downloads with a few demo messages.
// It streams market data for the first demo securities of both markets: market watch
// updates, best prices, depth with the order book, trade tickers, index values and the
// auctions' records and status, one round every --feed milliseconds (default 1000; 0 sends
// none) for the first --feed-securities securities of each market (default 5, at most 50) and
// their books (the first capital-market securities also have odd lots, a retail-debt book and
// auctions, each with its own orders and trades). House orders rest on both sides of the
// first five lending securities (buy 30 at 100.00, sell 30 at 100.50): a member's lending
// order is confirmed, trades against the resting orders it crosses (an order of the same user
// under self-trade prevention) and leaves the rest outstanding; a house order that traded comes
// back 30 seconds later and first trades with the member's orders resting beyond its price
// (while one rests at its very price it stays away). The member DEMO1 has three branches with
// order value limits for the managers' limits sheet. Its clock runs inside the day's session
// whatever the hour, and every answer about a security's market is what it last broadcast.
// With --day it keeps its day (books, orders with their numbers, trades, the indices' course) in
// FOLDER and, started again there on the same date, carries that day on.
// docs/demo-exchange.md lists everything it sends.
// --lay-out writes the demo's databases (the instrument master) into the folder a drive letter
// of the terminal maps to, as an installation lays them out, and ends (docs/instruments.md).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "DemoClock.h"
#include "DemoExchange.h"
#include "DemoLayout.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

// Written whole under a temporary name and renamed, so a reader never sees half of it.
bool WritePortFile(const std::string& path, const std::string& text)
{
    const std::string temporary = path + ".part";
    FILE* f = std::fopen(temporary.c_str(), "w");
    if (!f)
        return false;
    const bool written = std::fputs(text.c_str(), f) >= 0;
    if (std::fclose(f) != 0 || !written) {
        std::remove(temporary.c_str());
        return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--lay-out") == 0) {
        QString error;
        if (!testhost::layout::LayOutDemoDatabases(QString::fromLocal8Bit(argv[2]), &error)) {
            std::fprintf(stderr, "kz_testhost: %s\n", error.toLocal8Bit().constData());
            return 1;
        }
        return 0;
    }
    std::string portFile;
    testhost::DemoExchange::Options options = testhost::DemoExchange::AsRunShStarts();
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--markets") == 0)
            options.markets = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--invite") == 0)
            options.invite = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--group") == 0)
            options.group = argv[i + 1];
        else if (std::strcmp(argv[i], "--port-file") == 0)
            portFile = argv[i + 1];
        else if (std::strcmp(argv[i], "--securities") == 0)
            options.securities = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--participants") == 0)
            options.participants = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--messages") == 0)
            options.messages = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--delay") == 0)
            options.replyDelayMs = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--feed") == 0)
            options.feedPeriodMs = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--feed-securities") == 0)
            options.feedSecurities = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--day") == 0)
            options.dayFolder = argv[i + 1];
    }
    if (options.markets < 1 || options.markets > 2) {
        std::fprintf(stderr, "kz_testhost: --markets takes 1 or 2\n");
        return 2;
    }
    if (options.messages < 0 || options.messages > 100000 || options.replyDelayMs < 0 || options.replyDelayMs > 60000) {
        std::fprintf(stderr, "kz_testhost: --messages takes 0 to 100000, --delay 0 to 60000 milliseconds\n");
        return 2;
    }
    if (options.feedPeriodMs < 0 || options.feedPeriodMs > 3600000 || options.feedSecurities < 1 ||
        options.feedSecurities > 50) {
        std::fprintf(stderr, "kz_testhost: --feed takes 0 (no stream) to 3600000 milliseconds, --feed-securities 1 to 50\n");
        return 2;
    }
    in_addr parsed{};
    if (::inet_pton(AF_INET, options.group.c_str(), &parsed) != 1 || (ntohl(parsed.s_addr) >> 24) != 239) {
        std::fprintf(stderr, "kz_testhost: the broadcast group must be a 239.x.x.x address\n");
        return 2;
    }

    testhost::DemoExchange demo(options);
    if (!demo.Start()) {
        std::fprintf(stderr, "kz_testhost: cannot listen on 127.0.0.1\n");
        return 1;
    }
    const uint16_t broadcastPort = demo.BroadcastPort();
    std::string ports;
    static const char* const kNames[2] = {"CM", "ZORA"};
    for (int m = 0; m < options.markets; ++m) {
        std::printf("market %d: interactive TCP 127.0.0.1:%u, XOT 127.0.0.1:%u\n", m, demo.InteractivePort(m),
                    demo.XotPort(m));
        ports += std::string(kNames[m]) + "_PORT=" + std::to_string(demo.InteractivePort(m)) + "\n";
        ports += std::string(kNames[m]) + "_XOT_PORT=" + std::to_string(demo.XotPort(m)) + "\n";
    }
    ports += "BROADCAST_GROUP=" + options.group + "\nBROADCAST_PORT=" + std::to_string(broadcastPort) + "\n";
    std::printf("broadcast group %s port %u on interface 127.0.0.1\n", options.group.c_str(), broadcastPort);
    std::printf("demo users (member DEMO1): CM 1001 / ZORA 2001 password Demo@123; CM 1002 / ZORA 2002 "
                "with the default initial password, to be changed; managers CM 1003 / ZORA 2003 password "
                "Mgr@1234 signing on for dealers 1004 / 2004; ZORA corporate manager 2005 password Corp@123, ZORA 2006 locked\n");
    if (options.feedPeriodMs > 0)
        std::printf("market data: a round every %d ms for the first %d securities of each market\n",
                    options.feedPeriodMs, options.feedSecurities);
    {
        const uint32_t t = testhost::democlock::TimeOfDay(testhost::logon::HostNow());
        std::printf("exchange clock %02u:%02u:%02u; the session runs 09:55 to 15:30\n", t / 3600, t / 60 % 60, t % 60);
    }
    if (!options.dayFolder.empty())
        std::printf("the day is kept in %s/%s: %s\n", options.dayFolder.c_str(), testhost::DemoExchange::kDayFile,
                    demo.CarriesOnADay() ? "carried on from there" : "a new day");
    std::printf("house orders: buy %d at %.2f and sell %d at %.2f in the first %d lending securities, "
                "back %d seconds after they trade\n",
                options.house.quantity, options.house.buyPrice / 100.0, options.house.quantity,
                options.house.sellPrice / 100.0, options.house.securities, options.house.refillMs / 1000);
    std::fflush(stdout);
    if (!portFile.empty() && !WritePortFile(portFile, ports)) {
        std::fprintf(stderr, "kz_testhost: cannot write the port file %s\n", portFile.c_str());
        return 1;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    while (!g_stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    demo.Stop();
    return 0;
}
