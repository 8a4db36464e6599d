// kz_testhost: the test host as a program, for running the terminal against it by hand.
//   kz_testhost [--markets N] [--invite N] [--group 239.x.x.x] [--port-file PATH]
//               [--securities N] [--participants N]
// Listens on 127.0.0.1 with ports chosen by the system, prints them (and writes them to the
// port file, as shell assignments, when one is named) and runs until interrupted. It answers
// both markets' logon for the demo users printed at start, with a local-database update of
// demo securities and participants, and message-area downloads with a few demo messages.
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

#include "AdminService.h"
#include "HostMessage.h"
#include "LogonService.h"
#include "MessageAreaDownload.h"
#include "TestHost.h"
#include "TestUsers.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

// A system message (6501) with a free text, as the host broadcasts it and keeps it in the area.
testhost::MessageAreaDownload::Stored DemoMessage(uint64_t sequence, const char* text)
{
    const size_t n = std::strlen(text);
    auto s = testhost::MessageAreaDownload::MakeStored(6501, int(56 + n), sequence);
    std::memcpy(s.message.data() + 40, "     ", 5); // for every member
    std::memcpy(s.message.data() + 45, "SYS", 3);
    s.message[52] = 0x80;                          // to be shown
    hostmsg::PutU16BE(s.message.data() + 54, uint16_t(n));
    std::memcpy(s.message.data() + 56, text, n);
    return s;
}

// The demo users of both markets: a dealer, a user who must change the default initial
// password at the first sign-on, a manager and the dealer the manager signs on for; on the
// lending market also a corporate manager for the user-administration dialogs.
void AddDemoUsers(testhost::TestUsers& users)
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
        testhost::TestUser u;
        u.market = d.market;
        u.userId = d.id;
        u.memberId = "DEMO1";
        u.password = d.password;
        u.name = d.name;
        u.userType = d.type;
        u.mustChangePassword = d.mustChange;
        users.Add(u);
    }
    // A user locked by wrong passwords, for the unlock dialog.
    users.Update(1, 2006, [](testhost::TestUser& u) { u.locked = true; });
}

// A UDP port free at this moment on 127.0.0.1, for the broadcast group.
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
    int markets = 2;
    int invite = 5;
    int securities = 300;
    int participants = 200;
    std::string group = "239.255.42.1";
    std::string portFile;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--markets") == 0)
            markets = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--invite") == 0)
            invite = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--group") == 0)
            group = argv[i + 1];
        else if (std::strcmp(argv[i], "--port-file") == 0)
            portFile = argv[i + 1];
        else if (std::strcmp(argv[i], "--securities") == 0)
            securities = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--participants") == 0)
            participants = std::atoi(argv[i + 1]);
    }
    if (markets < 1 || markets > 2) {
        std::fprintf(stderr, "kz_testhost: --markets takes 1 or 2\n");
        return 2;
    }
    in_addr parsed{};
    if (::inet_pton(AF_INET, group.c_str(), &parsed) != 1 || (ntohl(parsed.s_addr) >> 24) != 239) {
        std::fprintf(stderr, "kz_testhost: the broadcast group must be a 239.x.x.x address\n");
        return 2;
    }

    testhost::TestHost host(markets);
    testhost::TestUsers users;
    AddDemoUsers(users);
    testhost::MessageAreaDownload download(host);
    testhost::LogonService logon(host, users);
    testhost::AdminService admin(users, 1);
    admin.Install(host);
    const uint32_t updated = testhost::logon::HostNow() - 3600;
    for (int m = 0; m < 2 && m < markets; ++m) {
        download.SetMessages(m, {DemoMessage(1001, "Demo host: market open in five minutes"),
                                 DemoMessage(1002, "Demo host: message area download test line"),
                                 DemoMessage(1003, "Demo host: end of the demo messages")});
        logon.ChangeMarket(m, [&](testhost::LogonService::MarketSetup& s) {
            s.securities = testhost::LogonService::MakeSecurities(m, securities, updated);
            s.participants = testhost::LogonService::MakeParticipants(participants, updated);
            s.envelopeEvery = 10;
            s.suoql = {{m == 0 ? "DEMO00001" : "ZDEMO00001", {1000, 5000, 100000, 500000}, 'N'}};
        });
    }
    host.SetBroadcastGroup(group);
    if (!host.Start()) {
        std::fprintf(stderr, "kz_testhost: cannot listen on 127.0.0.1\n");
        return 1;
    }
    const uint16_t broadcastPort = FreeUdpPort();
    std::string ports;
    static const char* const kNames[2] = {"CM", "ZORA"};
    for (int m = 0; m < markets; ++m) {
        host.SetInvitationPolicy(m, uint16_t(invite), uint16_t(invite));
        std::printf("market %d: interactive TCP 127.0.0.1:%u, XOT 127.0.0.1:%u\n", m, host.InteractivePort(m),
                    host.XotPort(m));
        ports += std::string(kNames[m]) + "_PORT=" + std::to_string(host.InteractivePort(m)) + "\n";
        ports += std::string(kNames[m]) + "_XOT_PORT=" + std::to_string(host.XotPort(m)) + "\n";
    }
    ports += "BROADCAST_GROUP=" + group + "\nBROADCAST_PORT=" + std::to_string(broadcastPort) + "\n";
    std::printf("broadcast group %s port %u on interface 127.0.0.1\n", group.c_str(), broadcastPort);
    std::printf("demo users (member DEMO1): CM 1001 / ZORA 2001 password Demo@123; CM 1002 / ZORA 2002 "
                "with the default initial password, to be changed; managers CM 1003 / ZORA 2003 password "
                "Mgr@1234 signing on for dealers 1004 / 2004; ZORA corporate manager 2005 password Corp@123, ZORA 2006 locked\n");
    std::fflush(stdout);
    if (!portFile.empty() && !WritePortFile(portFile, ports)) {
        std::fprintf(stderr, "kz_testhost: cannot write the port file %s\n", portFile.c_str());
        host.Stop();
        return 1;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    while (!g_stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    host.Stop();
    return 0;
}
