#pragma once
// The thread side of one market's message-area download, shared by both markets' message stores:
// the header reply (7011) opens it, each data reply (7021) carries one stored message, each
// trailer (7031) ends a stream and asks for the next one or ends the download. The two markets
// differ only in what MessageAreaMarket describes, so a mend made here holds for both.
#include "platform/KzTypes.h"

#include <cstddef>
#include <functional>
#include <memory>

class LdbWriteGroup;

struct MessageAreaMarket {
    // 0 capital market, 1 lending market: its session, stream counter, individual database and
    // interactive window.
    int market = 0;
    // Set when the download holds the database's message-line and internal-sequence records
    // exclusively from the header to each trailer; the text is the box shown when the first lock
    // is refused (the download goes on without it). Null: every insert locks for itself.
    const char* lockRefusedText = nullptr;
    // Online slip printing stays off while the day's replies are replayed.
    void (*suspendOnlinePrint)() = nullptr;
    void (*reloadOnlinePrint)() = nullptr;
    // The application-log line for a refused data reply of `length` bytes: `declared` is the
    // embedded message's length as the host counts it and `room` the bytes from its start;
    // `declared` is -1 when no whole embedded header could be read, or when a data reply is found
    // inside a data reply: the host never nests them, so such a message is refused, not unpacked.
    void (*logRefusedData)(size_t length, int declared, size_t room) = nullptr;
    // Logged when the next stream's request cannot be posted.
    const char* requestNotPostedText = nullptr;
};

class MessageAreaDownloadSteps {
public:
    using ModeSwitch = std::function<void(u32)>;
    using EmbeddedHandler = std::function<void(unsigned char* message, size_t length, int depth)>;

    explicit MessageAreaDownloadSteps(const MessageAreaMarket& market);
    ~MessageAreaDownloadSteps();

    static bool IsStep(i16 code);

    // Carries out one reply of the download (`IsStep`). `setDownloadMode` switches the market's
    // message class, whose flag the handlers read; the message that a data reply carries goes to
    // `handleEmbedded` at `depth` + 1, at its own length and never past the `length` received.
    // `flags` gets the reply's own disposition: only the last trailer is shown.
    void Carry(i16 code, unsigned char* message, size_t length, int depth, u16* flags,
               const ModeSwitch& setDownloadMode, const EmbeddedHandler& handleEmbedded);

    // When the individual database is closed during a download its locks go with it: the inserts
    // that follow must lock for themselves.
    void ReleaseLocks();
    // No further message waits for now: the stored messages so far are committed.
    void EndOfDelivery();
    bool HoldsMessageLock() const { return m_bHoldsMsgLock; }
    bool HoldsSequenceLock() const { return m_bHoldsSeqLock; }

    // The stream a message is filed under (the next stream's request resumes from the last
    // message stored for it): the decimal text in the header's time-stamp area for a broadcast,
    // else the stream digit of an interactive reply. `header` holds a whole message header.
    static i16 MessageStream(const unsigned char* header, bool broadcast);

private:
    void OnHeader(const ModeSwitch& setDownloadMode);
    void OnData(unsigned char* message, size_t length, int depth, const EmbeddedHandler& handleEmbedded);
    void OnTrailer(u16* flags, const ModeSwitch& setDownloadMode);
    void RequestStream(int stream);

    void EndGroup();

    MessageAreaMarket m_market;
    // The stored messages and their sequence numbers are committed in groups, not one by one;
    // a crash loses at most one group, which the next download asks for again.
    std::unique_ptr<LdbWriteGroup> m_group;
    bool m_bHoldsMsgLock = false;
    bool m_bHoldsSeqLock = false;
};
