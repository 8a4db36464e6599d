// Writes the seed corpus of the host-handler fuzz target: the messages the test host sends (the
// logon conversation of each market, the message-area download with its demo lines, a message
// of every code the message classes handle, the database handlers' broadcasts), framed as
// HostHandlerList.h describes. The same program always writes the same files:
//   kz_fuzz_host_seeds <folder>
#include "HostHandlerList.h"

#include "DemoExchange.h"
#include "LogonMessages.h"
#include "MarketWatchFeed.h"
#include "MessageAreaDownload.h"
#include "TestHost.h"

#include "hostcomm/HostMessage.h"
#include "hostmsg/CCMMessage.h"
#include "hostmsg/CZORAMessage.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

using testhost::Bytes;
namespace lg = testhost::logon;
using testhost::MessageAreaDownload;

// The names are the first arguments of the same handler list that numbers HostHandler, stringized
// in the same order, so indexing by a handler's value gives the name that prefixes its seed files
// and matches the selector byte written into them.
constexpr const char* kHandlerNames[] = {
#define KZ_FUZZ_NAME(name, ...) #name,
    KZ_FUZZ_HOST_HANDLERS(KZ_FUZZ_NAME)
#undef KZ_FUZZ_NAME
};

// Set by main before any seed is written; g_written counts only the files actually opened and
// written, and main turns a count of zero into a failing exit status.
std::filesystem::path g_folder;
int g_written = 0;

// Frames a seed as the fuzz target splits it: the handler's value as the selector byte, then each
// message as a big-endian two-byte count followed by its bytes. For example, a 300-byte message
// adds 0x01, 0x2C and then the 300 bytes.
void WriteSeed(kzfuzz::HostHandler handler, const std::string& name, const std::vector<Bytes>& messages)
{
    Bytes seed{static_cast<uint8_t>(handler)};
    for (const Bytes& m : messages) {
        // The count field holds at most 0xFFFF, so a longer message is cut to its first 0xFFFF
        // bytes rather than letting its count wrap.
        const size_t n = m.size() > 0xFFFF ? 0xFFFF : m.size();
        seed.push_back(uint8_t(n >> 8));
        seed.push_back(uint8_t(n));
        seed.insert(seed.end(), m.begin(), m.begin() + long(n));
    }
    // The file is named "<handler>-<name>", so a later seed with the same handler and name
    // replaces an earlier one, and a file that cannot be opened is skipped without being counted.
    const auto path = g_folder / (std::string(kHandlerNames[size_t(handler)]) + "-" + name);
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(seed.data(), 1, seed.size(), f);
        std::fclose(f);
        ++g_written;
    }
}

// Only the token and symbol vary; the company name is built from the symbol, so Security(11,
// "ALPHA") gets "ALPHA LIMITED".
lg::HostSecurity Security(int token, const char* symbol)
{
    lg::HostSecurity s;
    s.token = token;
    s.symbol = symbol;
    s.series = "EQ";
    s.companyName = std::string(symbol) + " LIMITED";
    s.priceRange = "100.00-120.00";
    s.isin = "INE000A01010";
    s.lastUpdateTime = 1000;
    return s;
}

// The host's replies of one market's logon, in the order it sends them.
std::vector<Bytes> LogonReplies(int market)
{
    const uint32_t now = 1000000;
    std::vector<Bytes> out;
    // The later limits and order-limit replies use this reply's userId, so the whole conversation
    // refers to one user.
    lg::SignOnReply reply;
    reply.logTime = now;
    reply.hostSequence = 0x4142434445464748ull;
    reply.userId = market == 0 ? 1001 : 2001;
    reply.userName = "DEMO DEALER";
    reply.memberId = "DEMO1";
    reply.branchId = 7;
    reply.batch1EndTime = now + 3600;
    reply.messageAreaStart = 1;
    reply.traderName = "DEMO DESK";
    out.push_back(lg::BuildSignOnReply(market, reply));
    lg::SystemInfo info;
    out.push_back(lg::BuildSystemInfoReply(info));
    out.push_back(lg::BuildControl(lg::kUpdateStart));
    const std::vector<lg::HostSecurity> securities{Security(11, "ALPHA"), Security(12, "BETA")};
    for (const auto& s : securities)
        out.push_back(lg::BuildEnvelope(lg::BuildSecurity(market, s)));
    lg::HostParticipant p;
    p.id = "PART01";
    p.name = "DEMO PARTICIPANT";
    p.lastUpdateTime = 1000;
    out.push_back(lg::BuildEnvelope(lg::BuildParticipant(p)));
    for (Bytes& list : lg::BuildStatusLists(market, securities))
        out.push_back(std::move(list));
    out.push_back(lg::BuildControl(lg::kUpdateEnd));
    const std::array<uint8_t, 8> stamp{1, 2, 3, 4, 5, 6, 7, 8};
    lg::SuoqlEntry e;
    e.symbol = "ALPHA";
    e.limits = {100, 200, 300, 400};
    out.push_back(lg::BuildSuoql(reply.userId, stamp, {e}));
    out.push_back(lg::BuildControl(lg::kUpdateComplete));
    out.push_back(lg::BuildLogonList({{1, "TURNOVER LIMIT", 1000000}, {2, "ORDER LIMIT", 50000}}));
    out.push_back(lg::BuildOrderLimitsReply(reply.userId, 1000, 5000000, 'Y', 'N'));
    return out;
}

// The whole conversation goes in one seed. Each reply also gets a seed of its own named
// "<index>-<code>", and the index keeps those names apart when two replies carry the same code.
// The error, market-status and dealer sign-on replies follow.
void WriteLogonSeeds(kzfuzz::HostHandler handler, int market)
{
    const std::vector<Bytes> replies = LogonReplies(market);
    WriteSeed(handler, "conversation", replies);
    for (size_t i = 0; i < replies.size(); ++i) {
        const int16_t code = hostmsg::GetTransactionCode(replies[i].data());
        WriteSeed(handler, std::to_string(i) + "-" + std::to_string(code), {replies[i]});
    }
    WriteSeed(handler, "sign-on-error",
              {lg::BuildSignOnError(market, lg::kSignOnReply, 16053, "Invalid user or password", 1000000, 7)});
    WriteSeed(handler, "market-status", {lg::BuildMarketStatus({2, 2, 1, 3})});
    lg::SignOnReply dealer;
    dealer.userId = market == 0 ? 1004 : 2004;
    dealer.memberId = "DEMO1";
    WriteSeed(handler, "dealer-sign-on", {lg::BuildSignOnReply(market, dealer, lg::kDealerSignOnReply)});
}

// A message of every code the market's class handles, as the message area keeps it.
template <class Class>
std::vector<MessageAreaDownload::Stored> ClassMessages()
{
    // Collecting the codes from the class's handler table into a set drops duplicates and orders
    // them ascending, so each code yields exactly one stored message. The sequence numbers run
    // from 101 upward, in code order.
    Class cls(nullptr);
    std::set<int16_t> codes;
    for (int i = 0; i < cls.GetHandlerCount(); ++i)
        codes.insert(cls.GetHandlerEntry(i).code);
    std::vector<MessageAreaDownload::Stored> out;
    uint64_t sequence = 100;
    for (int16_t code : codes)
        out.push_back(MessageAreaDownload::MakeStored(code, 300, ++sequence));
    return out;
}

// Three demo system messages make up a message area, which is answered as a stream-1 download to
// the store. The first of them also goes alone to both the store and the class. Each class code
// then gets a seed of the same name for the store and the class, plus a download that wraps just
// that message.
template <class Class>
void WriteMessageSeeds(kzfuzz::HostHandler store, kzfuzz::HostHandler klass, int market)
{
    std::vector<MessageAreaDownload::Stored> area;
    for (int n = 0; n < 3; ++n)
        area.push_back(testhost::DemoExchange::SystemMessage(uint64_t(n + 1),
                                                             testhost::DemoExchange::MessageText(market, n)));
    MessageAreaDownload::Request request;
    request.market = market;
    request.stream = 1;
    WriteSeed(store, "download", MessageAreaDownload::Answer(request, area));
    WriteSeed(store, "system-message", {area.front().message});
    WriteSeed(klass, "system-message", {area.front().message});
    for (const auto& s : ClassMessages<Class>()) {
        const std::string name = "code-" + std::to_string(hostmsg::GetTransactionCode(s.message.data()));
        WriteSeed(store, name, {s.message});
        WriteSeed(klass, name, {s.message});
        WriteSeed(store, "download-" + name, MessageAreaDownload::Answer(request, {s}));
    }
}

// A broadcast of `records` records of `size` bytes from offset 40, the count at 38.
Bytes Records(int16_t code, int records, size_t size)
{
    // The length is 40 plus records times size. Records(7208, 2, 258), for example, gives 556
    // bytes with a count of 2 at offset 38, token 11 at offset 40 and token 12 at offset 298.
    Bytes m = testhost::TestHost::MakeMessage(code, int(40 + records * size));
    hostmsg::PutU16BE(&m[38], uint16_t(records));
    for (int r = 0; r < records; ++r)
        hostmsg::PutU32BE(&m[40 + size_t(r) * size], uint32_t(11 + r));
    return m;
}

void WriteDatabaseHandlerSeeds()
{
    using H = kzfuzz::HostHandler;
    WriteSeed(H::depth_cm, "7200", {testhost::TestHost::MakeMessage(7200, 476)});
    WriteSeed(H::depth_zora, "18701", {testhost::TestHost::MakeMessage(18701, 432)});
    WriteSeed(H::best_price_cm, "7208", {Records(7208, 2, 258)});
    WriteSeed(H::best_price_zora, "18705", {Records(18705, 2, 214)});
    // The body past the header stays as MakeMessage builds it, apart from the two text fields at
    // offsets 38 and 48.
    Bytes auction = testhost::TestHost::MakeMessage(6581, 60);
    lg::PutText(&auction[38], 10, "ALPHA");
    lg::PutText(&auction[48], 2, "EQ");
    WriteSeed(H::auction_status, "6581", {auction});
    Bytes map = Records(7326, 2, 42);
    lg::PutText(&map[40], 26, "DEMO INDEX");
    lg::PutText(&map[66], 10, "DEMOIDX");
    WriteSeed(H::index_map, "7326", {map});
    WriteSeed(H::index_broadcast, "7207", {Records(7207, 2, 72)});
    // The open-interest seed is 56 bytes: two pairs of a four-byte token and a four-byte value (11
    // with 5000, 12 with 7000), with the header's error code set to 2.
    Bytes oi = testhost::TestHost::MakeMessage(7130, 40 + 2 * 8);
    hostmsg::SetErrorCode(oi.data(), 2);
    hostmsg::PutU32BE(&oi[40], 11);
    hostmsg::PutU32BE(&oi[44], 5000);
    hostmsg::PutU32BE(&oi[48], 12);
    hostmsg::PutU32BE(&oi[52], 7000);
    WriteSeed(H::open_interest, "7130", {oi});

    using testhost::MarketWatchFeed;
    // Token 11 and its prices appear in both the watch record and the best-price record, so these
    // broadcasts name the same security as the logon seeds.
    testhost::WatchRecord watch;
    watch.token = 11;
    watch.quote[0].buyPrice = 10100;
    watch.quote[0].sellPrice = 10200;
    testhost::BestPriceRecord best;
    best.token = 11;
    best.lastTradedPrice = 10150;
    for (int market = 0; market < 2; ++market) {
        const H h = market == 0 ? H::market_watch_cm : H::market_watch_zora;
        WriteSeed(h, market == 0 ? "7201" : "18702", {MarketWatchFeed::WatchUpdate(market, {watch})});
        WriteSeed(h, market == 0 ? "7208" : "18705", {MarketWatchFeed::BestPrices(market, {best})});
        WriteSeed(h, market == 0 ? "7200" : "18701", {MarketWatchFeed::Depth(market, 11, 1)});
        WriteSeed(h, "7130", {MarketWatchFeed::OpenInterest({{11, 5000}})});
    }
    // The snapshot reply is written for the second market's watch handler only.
    WriteSeed(H::market_watch_zora, "1131", {MarketWatchFeed::SnapshotReply(11, 1, testhost::SnapshotQuote{})});
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kz_fuzz_host_seeds <folder>\n");
        return 2;
    }
    g_folder = argv[1];
    // A failure to create the folder is ignored here; in that case every fopen fails, g_written
    // stays zero and the program exits with 1.
    std::error_code ec;
    std::filesystem::create_directories(g_folder, ec);
    using H = kzfuzz::HostHandler;
    WriteLogonSeeds(H::cm_logon, 0);
    WriteLogonSeeds(H::zora_logon, 1);
    WriteMessageSeeds<CCMMessage>(H::cm_store, H::cm_class, 0);
    WriteMessageSeeds<CZORAMessage>(H::zora_store, H::zora_class, 1);
    WriteDatabaseHandlerSeeds();
    std::printf("%d seeds written to %s\n", g_written, argv[1]);
    return g_written > 0 ? 0 : 1;
}
