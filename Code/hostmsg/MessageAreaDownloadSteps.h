#pragma once
// The half that both markets' message stores share (worker thread 3): one host message of the
// market from its arrival to the message server and the individual database, and the thread side
// of the market's message-area download: the header reply (7011) opens it, each data reply (7021)
// carries one stored message, each trailer (7031) ends a stream and asks for the next one or ends
// the download. The two markets differ only in what MessageAreaMarket describes, so a mend made
// here holds for both.
#include "platform/KzTypes.h"

#include <cstddef>
#include <memory>

class CMessage;
class LdbWriteGroup;
struct MESSAGE_LINE_RECORD;

struct MessageAreaMarket {
    // 0 capital market, 1 lending market: its session, stream counter, individual database and
    // interactive window.
    int market = 0;
    // The market as the application log names it ("CM", "ZORA").
    const char* name = "";
    // The markets differ here: the capital market's download holds the database's message-line
    // and internal-sequence records exclusively from the header to each trailer, so its inserts
    // take no lock of their own; the lending market's download takes no exclusive lock, so other
    // threads can read its lines meanwhile and every insert locks for itself. Set: the box shown
    // when the first exclusive lock is refused (the download goes on without it). Null: no
    // exclusive lock is taken.
    const char* lockRefusedText = nullptr;
    // Online slip printing stays off while the day's replies are replayed.
    void (*suspendOnlinePrint)() = nullptr;
    void (*reloadOnlinePrint)() = nullptr;
};

class MessageAreaDownloadSteps {
public:
    explicit MessageAreaDownloadSteps(const MessageAreaMarket& market);
    ~MessageAreaDownloadSteps();

    static bool IsStep(i16 code);
    // The ten market-control broadcasts (system, market state, auction status, member notices):
    // they never move the internal sequence, and a download does not store them twice.
    static bool IsControlBroadcast(i16 code);

    // One host message of the market, `length` bytes received (header in processor order), read
    // by the market's message class `messageClass`; `broadcast`: it came on the broadcast channel.
    // A download step is carried out here; any other message goes through the class's handler,
    // then to the message servers and the database as the handler's disposition says. Without a
    // class the message is dropped (and logged).
    void Handle(CMessage* messageClass, unsigned char* message, size_t length, bool broadcast);

    // The application-log line for a message of the market that is dropped.
    void LogDrop(i16 code, size_t length, const char* what) const;

    // When the individual database is closed during a download its locks go with it: the inserts
    // that follow must lock for themselves. ReleaseLocks frees what this thread holds; ForgetLocks
    // is for a caller that frees them itself.
    void ReleaseLocks();
    void ForgetLocks();
    // No further message waits for now: the stored messages so far are committed.
    void EndOfDelivery();
    bool HoldsMessageLock() const { return m_bHoldsMsgLock; }
    bool HoldsSequenceLock() const { return m_bHoldsSeqLock; }

    // The stream a message is filed under (the next stream's request resumes from the last
    // message stored for it): the decimal text in the header's time-stamp area for a broadcast,
    // else the stream digit of an interactive reply. `header` holds a whole message header.
    static i16 MessageStream(const unsigned char* header, bool broadcast);

private:
    void HandleAt(CMessage& messageClass, unsigned char* message, size_t length, bool broadcast, int depth);
    void Carry(CMessage& messageClass, i16 code, unsigned char* message, size_t length, bool broadcast, int depth,
               u16* flags);
    void OnHeader(CMessage& messageClass);
    void OnData(CMessage& messageClass, unsigned char* message, size_t length, bool broadcast, int depth);
    void OnTrailer(CMessage& messageClass, u16* flags);
    void RequestStream(int stream);

    // In a download: a message the database already holds is not handled again.
    bool AlreadyStored(const unsigned char* message, i16 code, int depth) const;
    void FanOut(const unsigned char* message, size_t length, const MESSAGE_LINE_RECORD& record) const;
    void Store(u32 time, const unsigned char* sequence, MESSAGE_LINE_RECORD& record, i16 code, i16 stream, bool broadcast,
               bool downloading);
    void WriteSequence(u32 low, u32 high, bool downloading);
    // The internal sequence moves past a message of `code` (not a control broadcast) that was
    // received, whether or not its line was stored.
    void PassSequence(const unsigned char* sequence, i16 code, bool downloading);
    void WritePendingSequence();
    void MessageDone();
    void EndGroup();

    MessageAreaMarket m_market;
    // The stored messages and their sequence numbers are committed in groups, not one by one;
    // a crash loses at most one group, which the next download asks for again.
    std::unique_ptr<LdbWriteGroup> m_group;
    // Within a group the internal sequence is written with the group's first message and then
    // once more before the group commits, not after every message: the last one written wins.
    bool m_bSequencePending = false;
    u32 m_pendingSequence[2] = {0, 0};
    bool m_bHoldsMsgLock = false;
    bool m_bHoldsSeqLock = false;
};
