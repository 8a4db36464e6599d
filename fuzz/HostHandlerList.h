#pragma once
// The host message handlers the host-handler fuzz target feeds, in the order of the selector
// byte that starts each input: X(name, feed), `feed` being how fuzz_host_handlers.cpp hands an
// input's messages to the handler (its FeedStore<&Class::Function> takes any handler of the form
// int (const unsigned char* message, size_t length)). The seed writer names its seeds after the
// same list, so a seed keeps its handler when the list grows: add a handler at the end only, one
// line here (and its header in fuzz_host_handlers.cpp).
//
// An input is the selector byte, then messages, each as a two-byte big-endian byte count and
// that many bytes (the last one cut to what is left): the handler gets them in order, each in a
// buffer of exactly its size. A message is in the form the handler receives: header in processor
// order, body as the host sends it.
#define KZ_FUZZ_HOST_HANDLERS(X)                                          \
    X(cm_store, FeedMessageStore<CCMMessage, CCMMessageTH, 0>)            \
    X(zora_store, FeedMessageStore<CZORAMessage, CZORAMessageTH, 1>)      \
    X(cm_class, FeedMessageClass<CCMMessage, 0>)                          \
    X(zora_class, FeedMessageClass<CZORAMessage, 1>)                      \
    X(cm_logon, FeedLogon<0>)                                             \
    X(zora_logon, FeedLogon<1>)                                           \
    X(depth_cm, FeedMarketStore<&CInqDBHandler::StoreOrderDepth, 0>)      \
    X(depth_zora, FeedMarketStore<&CInqDBHandler::StoreOrderDepth, 1>)    \
    X(best_price_cm, FeedMarketStore<&CInqDBHandler::StoreBestPrices, 0>) \
    X(best_price_zora, FeedMarketStore<&CInqDBHandler::StoreBestPrices, 1>) \
    X(auction_status, FeedStore<&CInqDBHandler::StoreAuctionStatus>)      \
    X(index_map, FeedStore<&CIndexDBHandler::StoreBroadcastMap>)          \
    X(index_broadcast, FeedStore<&CIndexDBHandler::StoreIndexBroadcast>)  \
    X(open_interest, FeedStore<&CMktWatchDBHandler::StoreOpenInterest>)   \
    X(market_watch_cm, FeedMarketWatch<0>)                                \
    X(market_watch_zora, FeedMarketWatch<1>)

namespace kzfuzz {

enum class HostHandler : unsigned char {
#define KZ_FUZZ_ENUM(name, ...) name,
    KZ_FUZZ_HOST_HANDLERS(KZ_FUZZ_ENUM)
#undef KZ_FUZZ_ENUM
    count
};

} // namespace kzfuzz
