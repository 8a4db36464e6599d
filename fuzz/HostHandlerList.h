#pragma once
// The host message handlers the host-handler fuzz target feeds, in the order of the selector
// byte that starts each input. The seed writer names its seeds after the same list, so a seed
// keeps its handler when the list grows: add a handler at the end only (one line here and its
// feed function in fuzz_host_handlers.cpp).
//
// An input is the selector byte, then messages, each as a two-byte big-endian byte count and
// that many bytes (the last one cut to what is left): the handler gets them in order, each in a
// buffer of exactly its size. A message is in the form the handler receives: header in processor
// order, body as the host sends it.
#define KZ_FUZZ_HOST_HANDLERS(X) \
    X(cm_store)                  \
    X(zora_store)                \
    X(cm_class)                  \
    X(zora_class)                \
    X(cm_logon)                  \
    X(zora_logon)                \
    X(depth_cm)                  \
    X(depth_zora)                \
    X(best_price_cm)             \
    X(best_price_zora)           \
    X(auction_status)            \
    X(index_map)                 \
    X(index_broadcast)           \
    X(open_interest)

namespace kzfuzz {

enum class HostHandler : unsigned char {
#define KZ_FUZZ_ENUM(name) name,
    KZ_FUZZ_HOST_HANDLERS(KZ_FUZZ_ENUM)
#undef KZ_FUZZ_ENUM
    count
};

} // namespace kzfuzz
