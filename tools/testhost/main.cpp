// kz_testhost: the test host as a program, for running the terminal against it by hand.
//   kz_testhost [--markets N] [--invite N] [--group 239.x.x.x]
// Prints the ports it listens on and runs until interrupted. Message-area download requests are
// answered with a few demo system messages per market.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "HostMessage.h"
#include "MessageAreaDownload.h"
#include "TestHost.h"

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
} // namespace

int main(int argc, char** argv)
{
    int markets = 2;
    int invite = 5;
    const char* group = "239.255.42.1";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--markets") == 0)
            markets = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--invite") == 0)
            invite = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--group") == 0)
            group = argv[i + 1];
    }
    testhost::TestHost host(markets);
    testhost::MessageAreaDownload download(host);
    for (int m = 0; m < 2 && m < markets; ++m)
        download.SetMessages(m, {DemoMessage(1001, "Demo host: market open in five minutes"),
                                 DemoMessage(1002, "Demo host: message area download test line"),
                                 DemoMessage(1003, "Demo host: end of the demo messages")});
    host.SetBroadcastGroup(group);
    if (!host.Start()) {
        std::fprintf(stderr, "kz_testhost: cannot listen on 127.0.0.1\n");
        return 1;
    }
    for (int m = 0; m < markets; ++m) {
        host.SetInvitationPolicy(m, uint16_t(invite), uint16_t(invite));
        std::printf("market %d: interactive TCP 127.0.0.1:%u, XOT 127.0.0.1:%u\n", m, host.InteractivePort(m),
                    host.XotPort(m));
    }
    std::printf("broadcast group %s on interface 127.0.0.1\n", group);
    std::fflush(stdout);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    while (!g_stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    host.Stop();
    return 0;
}
